# cmake -DCOMMAND=<program;args...> -DEXIT_CODE=<n> [-DOUTPUT=<regex>] -P CheckRun.cmake
# Runs a program that is meant to end in a given way and fails unless its exit code
# is EXIT_CODE and its standard output matches OUTPUT. EXIT_CODE "killed" expects the process
# to be ended by SIGKILL (which CMake reports as text, not as a number).
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if("${code}" MATCHES "killed$")
    set(code killed)
endif()
if(NOT "${code}" STREQUAL "${EXIT_CODE}")
    message(FATAL_ERROR "exit code ${code}, expected ${EXIT_CODE}")
endif()
if(DEFINED OUTPUT AND NOT "${out}" MATCHES "${OUTPUT}")
    message(FATAL_ERROR "the output does not match: ${OUTPUT}")
endif()
