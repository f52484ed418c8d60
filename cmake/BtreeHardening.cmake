# The hardening Debian gives the programs it ships (dpkg-buildflags with
# hardening=+all): fortified C library calls, the stack protector, format
# string checks, full RELRO with immediate binding, and position-independent
# code linked as PIE. GCC and Clang on ELF systems (not WebAssembly); with
# MinGW-w64, whose C library and libssp have both, the stack protector and
# the fortified calls.
#
# Debian's -Werror=format-security is a plain warning here: our own builds
# make every warning an error anyway (BtreeWarnings), and in a parent's
# build, or with warnings as errors turned off, it must stay a warning. All
# of it is private to our targets: none of it reaches a caller's code.
#
# The packager's flags (CMAKE_CXX_FLAGS and the linker flags, which CMake
# takes from CXXFLAGS and LDFLAGS in the environment) come first on each
# command line, ours after them; where they choose a setting of their own, a
# stack protector, a fortification level, or lazy binding, it stands and
# ours is left out.
#
# Fortification works only in optimised builds (glibc warns otherwise, which
# -Werror would turn into a failure), so it is left out of Debug builds. A
# build of no type or of a type of its own (debhelper's None) is optimised
# when its flags say so (-O2 in a packager's CXXFLAGS).
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

function(btree_hardening target)
  if((WIN32 AND NOT MINGW) OR APPLE OR EMSCRIPTEN OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
  endif()
  if(NOT MINGW)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  set(flags "${CMAKE_CXX_FLAGS}")
  foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
    string(APPEND flags " ${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
  set(link_flags "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_STATIC_LINKER_FLAGS}")

  target_compile_options(${target} PRIVATE -Wformat -Wformat-security)
  if(NOT flags MATCHES "(^| )-f(no-)?stack-protector")
    target_compile_options(${target} PRIVATE -fstack-protector-strong)
  endif()

  # The optimised configurations, and any other whose flags optimise.
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  string(REGEX MATCHALL "(^| )-O[^ ]*" levels " ${CMAKE_CXX_FLAGS}")
  list(POP_BACK levels level)
  string(STRIP "${level}" level)
  if(level AND NOT level STREQUAL "-O0")
    set(optimised "$<OR:${optimised},$<NOT:$<CONFIG:Debug>>>")
  endif()
  # A level that the flags already choose (a packager's -D_FORTIFY_SOURCE=3)
  # stands. Otherwise level 2; -U first, as some compilers (Ubuntu's) define
  # a level of their own.
  if(NOT flags MATCHES "_FORTIFY_SOURCE")
    target_compile_options(${target} PRIVATE
      "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()

  # The rest is ELF's; a Windows program is relocatable (ASLR) as MinGW's
  # ld links it by default. There the checks' own functions are in libssp
  # (linked in whole by -static), which every program that links these
  # objects needs: the library's callers too.
  if(MINGW)
    target_link_libraries(${target} PUBLIC ssp)
    return()
  endif()
  if(NOT link_flags MATCHES "-z,?(no)?relro")
    target_link_options(${target} PRIVATE -Wl,-z,relro)
  endif()
  if(NOT link_flags MATCHES "-z,?(lazy|now)")
    target_link_options(${target} PRIVATE -Wl,-z,now)
  endif()
endfunction()
