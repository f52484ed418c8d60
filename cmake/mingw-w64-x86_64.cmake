# Cross build for 64-bit Windows with Debian's mingw-w64 compilers, for
# example:
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DFETCHCONTENT_SOURCE_DIR_GOOGLETEST=/usr/src/googletest
# The build's tests run under wine, its emulator, when wine is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The build flags in the environment are the build machine's, for its own
# compiler and linker: a packager's (dpkg-buildflags --export=sh) carry ELF
# linker options such as -Wl,-z,relro, which MinGW's ld refuses, and
# Linux-only ones. CMake would take CFLAGS, CXXFLAGS, LDFLAGS and RCFLAGS
# into this build's flags, so none of them reaches it: flags for the cross
# build are given as -DCMAKE_CXX_FLAGS=... and the like.
foreach(btree_host_flags CFLAGS CXXFLAGS CPPFLAGS LDFLAGS RCFLAGS)
  unset(ENV{${btree_host_flags}})
endforeach()

# The POSIX thread model: GoogleTest needs std::mutex, which Debian's default
# win32-thread compilers lack. With -static nothing of it is left to ship.
find_program(CMAKE_C_COMPILER NAMES x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc)
find_program(CMAKE_CXX_COMPILER NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(BTREE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(BTREE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${BTREE_WINE}")
endif()
