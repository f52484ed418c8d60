cmake_minimum_required(VERSION 3.20)

# Checks that every test of a build has a time limit of its own (its TIMEOUT
# property, above 0), so that a hung test ends in ctest however ctest is
# run, not only under a preset that sets a default.
#   cmake -DCTEST=<ctest> -DBUILD_DIR=<build> -DCONFIG=<config> -P check_timeouts.cmake

execute_process(COMMAND "${CTEST}" --test-dir "${BUILD_DIR}" -C "${CONFIG}" --show-only=json-v1
                OUTPUT_VARIABLE json RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ctest cannot list the tests of ${BUILD_DIR}")
endif()

set(unbounded "")
string(JSON last LENGTH "${json}" tests)
math(EXPR last "${last} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" tests ${i} name)
  set(bounded FALSE)
  string(JSON properties ERROR_VARIABLE no_properties GET "${json}" tests ${i} properties)
  if(NOT no_properties)
    string(JSON count LENGTH "${properties}")
    foreach(j RANGE ${count})
      if(j LESS count)
        string(JSON property GET "${properties}" ${j} name)
        string(JSON value GET "${properties}" ${j} value)
        # TIMEOUT 0 is ctest's default time, not a limit of the test's.
        if(property STREQUAL "TIMEOUT" AND value GREATER 0)
          set(bounded TRUE)
        endif()
      endif()
    endforeach()
  endif()
  if(NOT bounded)
    string(APPEND unbounded "\n  ${name}")
  endif()
endforeach()
if(unbounded)
  message(FATAL_ERROR "Tests without a TIMEOUT of their own:${unbounded}")
endif()
