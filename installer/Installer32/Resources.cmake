# The installer's embedded files. Sources in resources/: the project, event, colour, font and
# string tables (in the engine's JSON form), the scene's layout table and the scripts. Made at
# build time into the build tree, never into the sources: the font (one face of Debian's Noto Sans
# CJK collection), the atlas page, its description and the icon (tools/make_atlas.py), the scene
# (tools/make_scene.py) and type_url.lua with the version API addresses.
include(${PROJECT_SOURCE_DIR}/cmake/FontFace.cmake)

set(KELVRA_NOTO_CJK_BOLD "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
    CACHE FILEPATH "Noto Sans CJK bold collection (Debian's fonts-noto-cjk)")
set(KELVRA_NOTO_CJK_LICENSE "/usr/share/doc/fonts-noto-cjk/copyright"
    CACHE FILEPATH "Licence text of the Noto Sans CJK package")

set(resource_sources ${CMAKE_CURRENT_SOURCE_DIR}/resources)
set(resource_tools ${CMAKE_CURRENT_SOURCE_DIR}/tools)
set(resource_output ${CMAKE_CURRENT_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${resource_output})

set(font ${resource_output}/NotoSansCJKkr-Bold.otf)
kelvra_font_face(OUTPUT ${font} COLLECTION ${KELVRA_NOTO_CJK_BOLD} FAMILY "Noto Sans CJK KR" STYLE Bold
                 LICENSE ${KELVRA_NOTO_CJK_LICENSE} LICENSE_OUTPUT ${resource_output}/NotoSansCJKkr-Bold.LICENSE.txt)

set(atlas_outputs ${resource_output}/main_ui.mad ${resource_output}/main_ui_0.png
    ${resource_output}/main_install.ico ${resource_output}/main_ui_sprites.json)
add_custom_command(
    OUTPUT ${atlas_outputs}
    COMMAND ${KELVRA_PYTHON} ${resource_tools}/make_atlas.py --font ${font}
            --mad ${resource_output}/main_ui.mad --png ${resource_output}/main_ui_0.png
            --ico ${resource_output}/main_install.ico --sprites ${resource_output}/main_ui_sprites.json
    DEPENDS ${resource_tools}/make_atlas.py ${resource_tools}/kjson.py ${font}
    COMMENT "Drawing the installer's atlas and icon"
    VERBATIM)

set(scene_outputs ${resource_output}/main_install.kss ${resource_output}/main_install_buttons.tsv)
add_custom_command(
    OUTPUT ${scene_outputs}
    COMMAND ${KELVRA_PYTHON} ${resource_tools}/make_scene.py --layout ${resource_sources}/main_install.layout
            --sprites ${resource_output}/main_ui_sprites.json --colors ${resource_sources}/color.json
            --scene ${resource_output}/main_install.kss --buttons ${resource_output}/main_install_buttons.tsv
    DEPENDS ${resource_tools}/make_scene.py ${resource_tools}/kjson.py ${resource_sources}/main_install.layout
            ${resource_sources}/color.json ${resource_output}/main_ui_sprites.json
    COMMENT "Building the installer's scene"
    VERBATIM)

# type_url.lua carries the version API addresses (build settings of kelvra/net) and the home page
# as Lua texts.
set(KELVRA_HOME_PAGE "" CACHE STRING "The platform's home page, opened by the Start-menu web link (none when empty)")
if(NOT KELVRA_HOME_PAGE STREQUAL "" AND NOT KELVRA_HOME_PAGE MATCHES "^https?://[^ \"\\]+$")
    message(FATAL_ERROR "KELVRA_HOME_PAGE must be an http or https address")
endif()
foreach(type ALPHA BETA QA CBT LIVE)
    if(KELVRA_VERSION_API_${type} MATCHES "[\"\\]")
        message(FATAL_ERROR "KELVRA_VERSION_API_${type} may hold no double quote and no backslash")
    endif()
endforeach()
configure_file(${resource_sources}/script/type_url.lua.in ${resource_output}/type_url.lua @ONLY NEWLINE_STYLE UNIX)

add_custom_target(installer_resources DEPENDS ${font} ${atlas_outputs} ${scene_outputs})

# The embedded files by name, for the resource script's dependencies and for the tests.
set(KELVRA_EMBEDDED_FILES
    ${resource_sources}/main_install.kpj ${resource_sources}/main_install.kse ${resource_output}/main_install.kss
    ${resource_output}/main_ui.mad ${resource_output}/main_ui_0.png ${resource_sources}/color.json
    ${resource_sources}/font.json ${resource_sources}/string.json ${font}
    ${resource_sources}/script/main_install.lua ${resource_sources}/script/download.lua
    ${resource_sources}/script/request_post.lua ${resource_sources}/script/registry_windows.lua
    ${resource_output}/type_url.lua
    CACHE INTERNAL "The installer's embedded files")
set(KELVRA_RESOURCE_OUTPUT ${resource_output} CACHE INTERNAL "Build folder of the generated installer resources")
set(KELVRA_RESOURCE_INCLUDES ${CMAKE_CURRENT_SOURCE_DIR} ${resource_sources} ${resource_sources}/script
    ${resource_output} CACHE INTERNAL "Where the resource compiler finds the embedded files")

# kelvra_embed_resources(<target> <.rc source>): the target's resource script includes
# EmbeddedFiles.rc; its object is remade when an embedded file changes.
function(kelvra_embed_resources target rc)
    get_filename_component(rc "${rc}" ABSOLUTE)
    target_include_directories(${target} PRIVATE ${KELVRA_RESOURCE_INCLUDES})
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
        "${KELVRA_EMBEDDED_FILES};${KELVRA_RESOURCE_OUTPUT}/main_install.ico;${PROJECT_SOURCE_DIR}/installer/Installer32/EmbeddedFiles.rc;${PROJECT_SOURCE_DIR}/installer/Installer32/EmbeddedFiles.h")
    add_dependencies(${target} installer_resources)
endfunction()
