# KELVRA_PYTHON: the build machine's python3 with fontTools and Pillow (Debian's python3-fonttools
# and python3-pil, which scripts/setup installs), for the build steps that make fonts and images.
if(NOT KELVRA_PYTHON)
    find_program(python_candidates NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CACHE)
    find_program(path_python NAMES python3 NO_CACHE)
    foreach(candidate ${python_candidates} ${path_python})
        execute_process(COMMAND ${candidate} -c "import fontTools, PIL"
                        RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
        if(missing EQUAL 0)
            set(KELVRA_PYTHON ${candidate} CACHE FILEPATH "python3 with fontTools and Pillow, for build steps")
            break()
        endif()
    endforeach()
    if(NOT KELVRA_PYTHON)
        message(FATAL_ERROR "No python3 with fontTools and Pillow: run scripts/setup (python3-fonttools, python3-pil)")
    endif()
endif()
