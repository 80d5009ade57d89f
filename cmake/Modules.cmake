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
