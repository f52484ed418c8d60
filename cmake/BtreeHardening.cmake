# The hardening Debian gives the programs it ships (dpkg-buildflags with
# hardening=+all): fortified C library calls, the stack protector, format
# string checks, full RELRO with immediate binding, and position-independent
# code linked as PIE. GCC and Clang on ELF systems only (not WebAssembly).
#
# Debian's -Werror=format-security is a plain warning here: our own builds
# make every warning an error anyway (BtreeWarnings), and in a parent's
# build, or with warnings as errors turned off, it must stay a warning. All
# of it is private to our targets: none of it reaches a caller's code.
#
# Fortification works only in optimised builds (glibc warns otherwise, which
# -Werror would turn into a failure), so it is left out of Debug builds and of
# builds with no build type.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

function(btree_hardening target)
  if(WIN32 OR APPLE OR EMSCRIPTEN OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  target_compile_options(${target} PRIVATE
    -fstack-protector-strong -Wformat -Wformat-security)
  # A level that the flags already choose (a packager's -D_FORTIFY_SOURCE=3)
  # stands. Otherwise level 2; -U first, as some compilers (Ubuntu's) define
  # a level of their own.
  set(flags "${CMAKE_CXX_FLAGS}")
  foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
    string(APPEND flags " ${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
  if(NOT flags MATCHES "_FORTIFY_SOURCE")
    target_compile_options(${target} PRIVATE
      "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
  target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
endfunction()
