# One ui_input row: ui_replay on the row's project and lines, its output compared with
# expected.txt (line ends aside).
execute_process(COMMAND ${EMULATOR} ${REPLAY} project.kpj lines.txt
                WORKING_DIRECTORY ${ROW} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
string(REPLACE "\r\n" "\n" out "${out}")
file(READ ${ROW}/expected.txt expected)
string(REPLACE "\r\n" "\n" expected "${expected}")
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "ui_replay exit ${rc}; output:\n${out}\nexpected:\n${expected}")
endif()
