cmake_minimum_required(VERSION 3.20)

# Checks that the programs of a build are not older than the sources they are
# built from, so that tests run against a stale program fail instead of
# passing on old code (as when the cross build is not rebuilt with the build
# that runs its tests).
#   cmake -DSOURCE_DIR=<sources> -DBUILD_DIR=<build> -P check_current.cmake

set(stale "")

# Notes 'program' as stale if any of the sources after it is newer.
function(check program)
  if(NOT EXISTS "${BUILD_DIR}/${program}")
    message(FATAL_ERROR "${BUILD_DIR}/${program} is missing")
  endif()
  foreach(source IN LISTS ARGN)
    # IS_NEWER_THAN holds for equal times too: the source is newer only when
    # the program is not.
    if(NOT "${BUILD_DIR}/${program}" IS_NEWER_THAN "${SOURCE_DIR}/${source}")
      string(APPEND stale "\n  ${program} is older than ${source}")
    endif()
  endforeach()
  set(stale "${stale}" PARENT_SCOPE)
endfunction()

set(core binary_tree.h binary_tree.cpp)
check(btree.exe ${core} main.cpp console.h console.cpp cmake/btree.rc.in cmake/btree.exe.manifest.in)
check(tests/binary_tree_test.exe ${core} tests/binary_tree_test.cpp tests/alloc_probe.h
      tests/alloc_probe.cpp tests/tree_shape.h)
check(tests/long_string_test.exe ${core} tests/long_string_test.cpp tests/tree_shape.h)
check(tests/program_test.exe tests/program_test.cpp tests/expected_texts.h)
check(tests/handle_probe.exe tests/handle_probe.cpp)
check(tests/console_ctrl_test.exe tests/console_ctrl_test.cpp tests/expected_texts.h)

if(stale)
  message(FATAL_ERROR "${BUILD_DIR} was not rebuilt from the current sources:${stale}")
endif()
