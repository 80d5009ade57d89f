# kelvra_module(<name> [DEPS <modules or libraries>...])
# One static library per module folder: kelvra_<name>, from the folder's sources.
# A folder with no sources yet is an interface library, so dependants link all the same.
function(kelvra_module name)
    cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    if(sources)
        add_library(kelvra_${name} STATIC ${sources})
        target_include_directories(kelvra_${name} PUBLIC ${PROJECT_SOURCE_DIR}/kelvra)
        target_link_libraries(kelvra_${name} PUBLIC ${M_DEPS})
    else()
        add_library(kelvra_${name} INTERFACE)
        target_include_directories(kelvra_${name} INTERFACE ${PROJECT_SOURCE_DIR}/kelvra)
        target_link_libraries(kelvra_${name} INTERFACE ${M_DEPS})
    endif()
endfunction()

# kelvra_test(<name> [LIBS <libraries>...] [WINDOWED] [ARGS <test arguments>...])
# One test executable per folder tests/<name>, one CTest entry per executable
# (each Wine start costs time). WINDOWED tests need the X display scripts/test starts.
# Resource scripts (*.rc) in the folder are compiled into the executable.
function(kelvra_test name)
    cmake_parse_arguments(T "WINDOWED" "" "LIBS;ARGS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.rc)
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE ${T_LIBS} kelvra::gtest_main)
    # Shared helpers are included as "support/...".
    target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1 ${T_ARGS}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
    if(T_WINDOWED)
        set_tests_properties(${name} PROPERTIES LABELS windowed)
    endif()
endfunction()

# kelvra_lua_test(<name> <file.lua> [ARGS <arguments>...] [OPTIONS <script_run options>...]
#                 [NET] [EXIT_CODE <n>] [OUTPUT <regex>] [WINDOWED])
# A Lua file as one CTest entry: script_run (tests/script/run) runs it under Wine
# from the file's own folder, so that `require` finds the modules beside it. The
# entry passes when script_run exits 0: the file ran to its end, a check ran and
# none failed (see ScriptRun.cpp for check, check_eq, check_error, main and
# wait_until). With EXIT_CODE or OUTPUT it passes instead when the exit code is
# EXIT_CODE (default 0) and the standard output matches the regular expression.
# OPTIONS go before the file (such as --test-ca); NET runs the entry with the network fixture
# server (tests/net/NetServer.cmake) and gives its addresses to the file (--net).
function(kelvra_lua_test name file)
    cmake_parse_arguments(L "WINDOWED;NET" "EXIT_CODE;OUTPUT" "ARGS;OPTIONS" ${ARGN})
    if(L_NET)
        list(PREPEND L_OPTIONS --net)
    endif()
    get_filename_component(path "${file}" ABSOLUTE)
    get_filename_component(folder "${path}" DIRECTORY)
    get_filename_component(base "${path}" NAME)
    if(DEFINED L_EXIT_CODE OR DEFINED L_OUTPUT)
        if(NOT DEFINED L_EXIT_CODE)
            set(L_EXIT_CODE 0)
        endif()
        set(check -DEXIT_CODE=${L_EXIT_CODE})
        if(DEFINED L_OUTPUT)
            list(APPEND check "-DOUTPUT=${L_OUTPUT}")
        endif()
        add_test(NAME ${name}
                 COMMAND ${CMAKE_COMMAND}
                         "-DCOMMAND=${CMAKE_CROSSCOMPILING_EMULATOR};$<TARGET_FILE:script_run>;${L_OPTIONS};${base};${L_ARGS}"
                         ${check} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckRun.cmake
                 WORKING_DIRECTORY ${folder})
    else()
        add_test(NAME ${name} COMMAND script_run ${L_OPTIONS} ${base} ${L_ARGS} WORKING_DIRECTORY ${folder})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    if(L_NET)
        kelvra_use_net_server(${name})
    endif()
    if(L_WINDOWED)
        set_tests_properties(${name} PROPERTIES LABELS windowed)
    endif()
endfunction()
