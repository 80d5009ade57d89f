# Imported targets for the dependencies that scripts/setup built into the cache.

function(kelvra_import name prefix)
    cmake_parse_arguments(I "" "INCLUDE" "LIBS;LINK;DEFINES" ${ARGN})
    if(NOT prefix OR NOT EXISTS "${prefix}")
        message(FATAL_ERROR "dependency ${name} is missing (${prefix}): run scripts/setup")
    endif()
    if(NOT I_INCLUDE)
        set(I_INCLUDE include)
    endif()
    set(libs)
    foreach(lib ${I_LIBS})
        if(NOT EXISTS "${prefix}/lib/${lib}")
            message(FATAL_ERROR "dependency ${name}: ${prefix}/lib/${lib} not found")
        endif()
        list(APPEND libs "${prefix}/lib/${lib}")
    endforeach()
    add_library(kelvra::${name} INTERFACE IMPORTED GLOBAL)
    set_target_properties(kelvra::${name} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${prefix}/${I_INCLUDE}"
        INTERFACE_LINK_LIBRARIES "${libs};${I_LINK}"
        INTERFACE_COMPILE_DEFINITIONS "${I_DEFINES}")
endfunction()

# zlib comes from Debian's libz-mingw-w64-dev, inside the toolchain's root.
find_library(KELVRA_ZLIB NAMES libz.a REQUIRED)
find_path(KELVRA_ZLIB_INCLUDE zlib.h REQUIRED)
add_library(kelvra::zlib INTERFACE IMPORTED GLOBAL)
set_target_properties(kelvra::zlib PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${KELVRA_ZLIB_INCLUDE}"
    INTERFACE_LINK_LIBRARIES "${KELVRA_ZLIB}")

kelvra_import(png ${KELVRA_DEP_LIBPNG1_6} INCLUDE include/libpng16 LIBS libpng16.a LINK kelvra::zlib)
kelvra_import(jpeg ${KELVRA_DEP_LIBJPEG_TURBO} LIBS libjpeg.a)
kelvra_import(freetype ${KELVRA_DEP_FREETYPE} INCLUDE include/freetype2 LIBS libfreetype.a LINK kelvra::zlib)
kelvra_import(mbedcrypto ${KELVRA_DEP_MBEDTLS} LIBS libmbedcrypto.a LINK bcrypt)
kelvra_import(glew ${KELVRA_DEP_GLEW} LIBS libglew32.a LINK opengl32 DEFINES GLEW_STATIC GLEW_NO_GLU)
kelvra_import(openssl ${KELVRA_DEP_OPENSSL} LIBS libssl.a libcrypto.a LINK ws2_32 crypt32 bcrypt)
kelvra_import(curl ${KELVRA_DEP_CURL} LIBS libcurl.a
    LINK kelvra::openssl kelvra::zlib ws2_32 crypt32 bcrypt wldap32 DEFINES CURL_STATICLIB)
kelvra_import(lua ${KELVRA_DEP_LUA5_1} LIBS liblua.a)
kelvra_import(lzma ${KELVRA_DEP_XZ_UTILS} LIBS liblzma.a DEFINES LZMA_API_STATIC)
kelvra_import(xdelta3 ${KELVRA_DEP_XDELTA3} LIBS libxdelta3.a LINK kelvra::lzma)

if(KELVRA_TESTS)
    find_package(Threads REQUIRED)
    kelvra_import(gtest ${KELVRA_DEP_GOOGLETEST} LIBS libgtest.a LINK Threads::Threads)
    kelvra_import(gmock ${KELVRA_DEP_GOOGLETEST} LIBS libgmock.a LINK kelvra::gtest)
    kelvra_import(gtest_main ${KELVRA_DEP_GOOGLETEST} LIBS libgtest_main.a LINK kelvra::gmock kelvra::gtest)
endif()
