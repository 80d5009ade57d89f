# Shared part of the MinGW-w64 toolchain files. The -posix compilers carry
# std::thread and std::mutex, which GoogleTest needs.
set(CMAKE_C_COMPILER ${KELVRA_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVRA_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVRA_TRIPLE}-windres)
set(CMAKE_AR ${KELVRA_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${KELVRA_TRIPLE}-ranlib CACHE FILEPATH "")
# KELVRA_FIND_ROOTS names the dependency prefixes of the cache (set by the
# setup script while it builds one dependency on top of another).
set(CMAKE_FIND_ROOT_PATH /usr/${KELVRA_TRIPLE} $ENV{KELVRA_FIND_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
