# What the suites that join the test command from a build of their own (the
# Windows suite, the web suite) share.

# Ends the including suite when `missing` (the things not found) is not
# empty: with a configure error if the suite's option `option` is ON, and
# otherwise with a warning and a test `name` that reports itself skipped, so
# that the summary says so plainly. `packages` says what to install.
macro(btree_suite_require option name missing packages)
  if(NOT "${missing}" STREQUAL "")
    set(btree_suite_why "${name} suite skipped: not found:${missing} (${packages})")
    if(${option} STREQUAL "ON")
      message(FATAL_ERROR "${btree_suite_why}")
    endif()
    message(WARNING "${btree_suite_why}")
    string(TOLOWER "${name}" btree_suite_test)
    add_test(NAME ${btree_suite_test} COMMAND ${CMAKE_COMMAND} -E echo "${btree_suite_why}")
    set_tests_properties(${btree_suite_test} PROPERTIES
      SKIP_REGULAR_EXPRESSION "${name} suite skipped" TIMEOUT 60)
    return()
  endif()
endmacro()

# The suite's own build has one configuration whatever this build's
# generator, so that its files and tests are where this build looks for
# them: sets `out` to the ExternalProject arguments for that.
function(btree_suite_generator out)
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    set(${out} CMAKE_GENERATOR Ninja PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
