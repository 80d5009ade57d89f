# kelvra_font_face(OUTPUT <font file> COLLECTION <.ttc> FAMILY <family name> [STYLE <style>]
#                  [LICENSE <text file> LICENSE_OUTPUT <file>])
# A build step that writes one face of a font collection as a font file of its own, its tables as
# they are (cmake/font_face.py), and copies the collection's licence text beside it. The face is
# found by its family and style names; the output is the same from build to build.
include(${CMAKE_CURRENT_LIST_DIR}/HostPython.cmake)

function(kelvra_font_face)
    cmake_parse_arguments(F "" "OUTPUT;COLLECTION;FAMILY;STYLE;LICENSE;LICENSE_OUTPUT" "" ${ARGN})
    if(NOT F_STYLE)
        set(F_STYLE Bold)
    endif()
    foreach(input COLLECTION LICENSE)
        if(F_${input} AND NOT EXISTS "${F_${input}}")
            message(FATAL_ERROR "${F_${input}} not found: run scripts/setup (fonts-noto-cjk)")
        endif()
    endforeach()
    set(outputs "${F_OUTPUT}")
    set(license_args "")
    if(F_LICENSE)
        list(APPEND outputs "${F_LICENSE_OUTPUT}")
        set(license_args --license "${F_LICENSE}" --license-output "${F_LICENSE_OUTPUT}")
    endif()
    add_custom_command(
        OUTPUT ${outputs}
        COMMAND ${KELVRA_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/font_face.py
                --collection "${F_COLLECTION}" --family "${F_FAMILY}" --style "${F_STYLE}"
                --output "${F_OUTPUT}" ${license_args}
        DEPENDS ${PROJECT_SOURCE_DIR}/cmake/font_face.py "${F_COLLECTION}" ${F_LICENSE}
        COMMENT "Writing the ${F_FAMILY} ${F_STYLE} face"
        VERBATIM)
endfunction()
