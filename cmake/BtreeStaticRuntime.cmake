# Links the C++ runtime (libstdc++ and libgcc) into a program instead of
# loading it at start-up. btree runs for a millisecond or so, and nearly all of
# that is the dynamic linker loading and relocating libstdc++.so with libm and
# libgcc_s; linked in, only the pieces the program uses come along and its
# start costs what a C program's does. GCC and Clang on ELF systems only: MSVC
# has no such flags, and elsewhere the C++ runtime is part of the system.
#
# A distribution turns it off (BTREE_STATIC_RUNTIME=OFF, as the package preset
# does for the .deb): it builds every program against the shared libstdc++,
# so that one fix to the runtime reaches them all. The tarball and a plain
# build keep it on.
include(CheckLinkerFlag)

option(BTREE_STATIC_RUNTIME "Link libstdc++ and libgcc into the program (GCC and Clang on ELF)" ON)

function(btree_static_runtime target)
  if(WIN32 OR APPLE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
  endif()
  if(BTREE_STATIC_RUNTIME)
    check_linker_flag(CXX "-static-libstdc++" BTREE_LINKS_STATIC_LIBSTDCXX)
    check_linker_flag(CXX "-static-libgcc" BTREE_LINKS_STATIC_LIBGCC)
    if(BTREE_LINKS_STATIC_LIBSTDCXX AND BTREE_LINKS_STATIC_LIBGCC)
      target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endif()
  # clang++ names libm on every link; loaded for nothing, it costs a run
  # about 5%. Only the libraries the program calls are kept.
  check_linker_flag(CXX "-Wl,--as-needed" BTREE_LINKS_AS_NEEDED)
  if(BTREE_LINKS_AS_NEEDED)
    target_link_options(${target} PRIVATE -Wl,--as-needed)
  endif()
endfunction()
