# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, posix thread
# model (std::thread and std::mutex work). The .exe carries libstdc++,
# libgcc and winpthread inside, so it needs no DLL beside it:
#
#   cmake -S . -B build/x -DCMAKE_TOOLCHAIN_FILE=windows/toolchain.cmake \
#     -DQUORVALENTI_WINDOWS_DEPS=$PWD/build/windows-deps
#
# QUORVALENTI_WINDOWS_DEPS names the prefix scripts/windows builds the
# libraries into (zlib, libpng, SDL2, libopenmpt, all static); CMake and
# pkg-config find them there and never take the host's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(pkg_config_dirs /usr/${triple}/lib/pkgconfig)
if(QUORVALENTI_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${QUORVALENTI_WINDOWS_DEPS})
  list(PREPEND pkg_config_dirs ${QUORVALENTI_WINDOWS_DEPS}/lib/pkgconfig)
endif()
# The compiler checks build projects of their own, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVALENTI_WINDOWS_DEPS)
string(REPLACE ";" ":" pkg_config_dirs "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")

# Programs (generators, pkg-config) are the host's; headers, libraries and
# packages only ever the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
