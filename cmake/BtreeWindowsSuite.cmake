# The Windows suite: the program and its tests cross-built for 64-bit Windows
# with mingw-w64 into <build>/windows, and that build's own tests, run under
# wine, made part of this build's: the unit tests and the end-to-end cases,
# both as Windows programs, against the btree.exe built beside them, and a
# check that btree.exe stands alone.
#
# BTREE_WINDOWS is AUTO by default (run the suite when the tools are on the
# machine, and report it skipped when they are not), ON (the tools are
# required), or OFF. Its default can be set from the environment variable of
# the same name, so that CI can require the suite without changing the test
# command.

if(DEFINED ENV{BTREE_WINDOWS})
  set(btree_windows_default "$ENV{BTREE_WINDOWS}")
else()
  set(btree_windows_default AUTO)
endif()
set(BTREE_WINDOWS "${btree_windows_default}" CACHE STRING
    "Cross-build for Windows and test under wine: AUTO, ON or OFF")
set_property(CACHE BTREE_WINDOWS PROPERTY STRINGS AUTO ON OFF)

if(BTREE_WINDOWS STREQUAL "OFF")
  return()
endif()

find_program(BTREE_MINGW_CXX x86_64-w64-mingw32-g++)
find_program(BTREE_MINGW_OBJDUMP x86_64-w64-mingw32-objdump)
find_program(BTREE_MINGW_WINDRES x86_64-w64-mingw32-windres)
find_program(BTREE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
set(btree_gtest_source "/usr/src/googletest")

set(btree_windows_missing "")
if(NOT BTREE_MINGW_CXX)
  string(APPEND btree_windows_missing " x86_64-w64-mingw32-g++")
endif()
if(NOT BTREE_MINGW_OBJDUMP)
  string(APPEND btree_windows_missing " x86_64-w64-mingw32-objdump")
endif()
if(NOT BTREE_MINGW_WINDRES)
  string(APPEND btree_windows_missing " x86_64-w64-mingw32-windres")
endif()
if(NOT BTREE_WINE)
  string(APPEND btree_windows_missing " wine64")
endif()
if(NOT EXISTS "${btree_gtest_source}/CMakeLists.txt")
  string(APPEND btree_windows_missing " ${btree_gtest_source}")
endif()

include(BtreeSuite)
btree_suite_require(BTREE_WINDOWS Windows "${btree_windows_missing}"
  "Debian packages g++-mingw-w64-x86-64, wine64, wine, googletest")

# The cross build is configured as a Windows user's would be: tests on,
# GoogleTest from its sources; its tests run under the wine found here.
set(win "${PROJECT_BINARY_DIR}/windows")
btree_suite_generator(win_generator)
include(ExternalProject)
ExternalProject_Add(windows_build
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${win}"
  ${win_generator}
  CMAKE_ARGS
    "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake"
    -DCMAKE_BUILD_TYPE=Release
    -DBTREE_TESTS=ON
    "-DBTREE_WARNINGS_AS_ERRORS=${BTREE_WARNINGS_AS_ERRORS}"
    "-DBTREE_WINE=${BTREE_WINE}"
    "-DFETCHCONTENT_SOURCE_DIR_GOOGLETEST=${btree_gtest_source}"
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)

add_test(NAME windows.standalone
  COMMAND ${CMAKE_COMMAND} "-DOBJDUMP=${BTREE_MINGW_OBJDUMP}" "-DEXE=${win}/btree.exe"
          -P "${PROJECT_SOURCE_DIR}/tests/check_standalone.cmake")

# btree.exe says what it is: its version resource and manifest.
add_test(NAME windows.resources
  COMMAND ${CMAKE_COMMAND} "-DWINDRES=${BTREE_MINGW_WINDRES}" "-DEXE=${win}/btree.exe"
          -P "${PROJECT_SOURCE_DIR}/tests/check_resources.cmake")

# btree.exe is built with the stack protector, as the Linux program is:
# each protected function reads the guard through the pointer the compiler
# emits beside it (.refptr.__stack_chk_guard), which objdump lists among
# the program's symbols; built without it, there is no such pointer.
add_test(NAME windows.stack_protector COMMAND ${BTREE_MINGW_OBJDUMP} -t "${win}/btree.exe")
set_tests_properties(windows.stack_protector PROPERTIES TIMEOUT 60
  PASS_REGULAR_EXPRESSION " \\.refptr\\.__stack_chk_guard\n")

# The toolchain file keeps the build machine's flags in the environment out
# of the Windows build, which ExternalProject starts with this build's
# environment (a packager's LDFLAGS=-Wl,-z,relro would stop MinGW's ld).
add_test(NAME windows.host_flags
  COMMAND ${CMAKE_COMMAND} "-DTOOLCHAIN=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake"
          "-DWORK=${PROJECT_BINARY_DIR}/windows-host-flags" "-DGENERATOR=${CMAKE_GENERATOR}"
          -P "${PROJECT_SOURCE_DIR}/tests/check_cross_flags.cmake")
set_tests_properties(windows.host_flags PROPERTIES TIMEOUT 120)

# The cross build's programs are those of the current sources: were it not
# rebuilt with this build, its tests would pass on the old code.
add_test(NAME windows.current
  COMMAND ${CMAKE_COMMAND} "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DBUILD_DIR=${win}"
          -P "${PROJECT_SOURCE_DIR}/tests/check_current.cmake")

# The cross build's tests are there and part of this build's run: left out,
# they would fail nothing. The build of the test preset lists its tests as
# the preset runs them, so that a filter in it that leaves them out fails
# too.
set(win_expected windows.wine_start windows.binary_tree_test windows.long_string_test
    windows.program_test windows.console_ctrl_test)
list(JOIN win_expected "," win_expected_text)
set(win_preset "")
if(PROJECT_BINARY_DIR STREQUAL "${PROJECT_SOURCE_DIR}/build/test")
  set(win_preset "-DPRESET=test" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}")
endif()
add_test(NAME windows.joined
  COMMAND ${CMAKE_COMMAND} "-DCTEST=${CMAKE_CTEST_COMMAND}" "-DBUILD_DIR=${PROJECT_BINARY_DIR}"
          "-DCROSS_DIR=${win}" "-DCONFIG=$<CONFIG>" "-DEXPECTED=${win_expected_text}" ${win_preset}
          -P "${PROJECT_SOURCE_DIR}/tests/check_joined.cmake")

# The cross build treats warnings as errors, or not, as this build does.
if(BTREE_WARNINGS_AS_ERRORS)
  set(win_werror ON)
else()
  set(win_werror OFF)
endif()
add_test(NAME windows.warnings COMMAND ${CMAKE_COMMAND} -N -L "${win}")
set_tests_properties(windows.warnings PROPERTIES
  PASS_REGULAR_EXPRESSION "\nBTREE_WARNINGS_AS_ERRORS:BOOL=${win_werror}\n")
set_tests_properties(windows.standalone windows.resources windows.current windows.joined
  windows.warnings PROPERTIES TIMEOUT 60)

# The cross build's tests (windows.wine_start, windows.binary_tree_test,
# windows.long_string_test, windows.program_test, windows.console_ctrl_test)
# join this build's: ctest reads the cross build's test file, which its build
# makes. Until then a test in their place fails, naming the missing file.
set(win_tests "${win}/CTestTestfile.cmake")
file(WRITE "${PROJECT_BINARY_DIR}/windows-tests.cmake"
  "if(EXISTS \"${win_tests}\")\n"
  "  subdirs(\"${win}\")\n"
  "else()\n"
  "  add_test(windows.tests \"${CMAKE_COMMAND}\" -E cat \"${win_tests}\")\n"
  "  set_tests_properties(windows.tests PROPERTIES TIMEOUT 60)\n"
  "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${PROJECT_BINARY_DIR}/windows-tests.cmake")
