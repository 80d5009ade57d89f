# Runs ui_dump twice with --save and compares the two files byte for byte.
foreach(run a b)
    execute_process(COMMAND ${EMULATOR} ${TOOL} --save ${OUT}/dump_${run}.kss
                    RESULT_VARIABLE result OUTPUT_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "ui_dump run ${run} failed (${result}):\n${output}")
    endif()
endforeach()
message("${output}")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/dump_a.kss ${OUT}/dump_b.kss RESULT_VARIABLE same)
if(NOT same EQUAL 0)
    message(FATAL_ERROR "the two saved scenes differ")
endif()
