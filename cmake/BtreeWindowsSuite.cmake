# The Windows suite: the program and its unit tests cross-built for 64-bit
# Windows with mingw-w64 into <build>/windows, and run under wine against the
# same end-to-end cases as the native build.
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
find_program(BTREE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
set(btree_gtest_source "/usr/src/googletest")

set(btree_windows_missing "")
if(NOT BTREE_MINGW_CXX)
  string(APPEND btree_windows_missing " x86_64-w64-mingw32-g++")
endif()
if(NOT BTREE_MINGW_OBJDUMP)
  string(APPEND btree_windows_missing " x86_64-w64-mingw32-objdump")
endif()
if(NOT BTREE_WINE)
  string(APPEND btree_windows_missing " wine64")
endif()
if(NOT EXISTS "${btree_gtest_source}/CMakeLists.txt")
  string(APPEND btree_windows_missing " ${btree_gtest_source}")
endif()

if(btree_windows_missing)
  set(why "Windows suite skipped: not found:${btree_windows_missing} (Debian packages g++-mingw-w64-x86-64, wine64, wine, googletest)")
  if(BTREE_WINDOWS STREQUAL "ON")
    message(FATAL_ERROR "${why}")
  endif()
  message(WARNING "${why}")
  # A test that reports itself skipped, so the summary says so plainly.
  add_test(NAME windows COMMAND ${CMAKE_COMMAND} -E echo "${why}")
  set_tests_properties(windows PROPERTIES SKIP_REGULAR_EXPRESSION "Windows suite skipped")
  return()
endif()

include(ExternalProject)
set(win "${CMAKE_BINARY_DIR}/windows")
ExternalProject_Add(windows_build
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${win}"
  CMAKE_ARGS
    "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake"
    -DCMAKE_BUILD_TYPE=Release
    -DBTREE_TESTS=ON
    "-DBTREE_GTEST_SOURCE_DIR=${btree_gtest_source}"
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)

# Every Windows test runs in one wine prefix of the build tree. The first
# start of wine makes it, which takes long, so a fixture does that once.
set(wine_env
  "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix"
  "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml=")
add_test(NAME windows.wine_start COMMAND "${BTREE_WINE}" cmd /c exit)
set_tests_properties(windows.wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)

add_test(NAME windows.standalone
  COMMAND ${CMAKE_COMMAND} "-DOBJDUMP=${BTREE_MINGW_OBJDUMP}" "-DEXE=${win}/btree.exe"
          -P "${PROJECT_SOURCE_DIR}/tests/check_standalone.cmake")
add_test(NAME windows.binary_tree_test COMMAND "${BTREE_WINE}" "${win}/tests/binary_tree_test.exe")
add_test(NAME windows.program
  COMMAND program_test --crlf -- "${BTREE_WINE}" "${win}/btree.exe")
set_tests_properties(windows.binary_tree_test windows.program PROPERTIES
  FIXTURES_REQUIRED wine
  ENVIRONMENT "${wine_env}")
set_tests_properties(windows.wine_start PROPERTIES ENVIRONMENT "${wine_env}")
