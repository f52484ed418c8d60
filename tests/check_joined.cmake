cmake_minimum_required(VERSION 3.20)

# Checks that the cross build has the tests it should, EXPECTED, no more and
# no fewer, and that
# every test of it is part of the test run of the build that made it, so
# that Windows tests left out of the run, or no longer added by the cross
# build, fail it instead of passing unseen.
#   cmake -DCTEST=<ctest> -DBUILD_DIR=<build> -DCONFIG=<config> -DCROSS_DIR=<cross build> \
#         -DEXPECTED=<test,...> [-DPRESET=<test preset> -DSOURCE_DIR=<sources>] -P check_joined.cmake
# With PRESET, the build's tests are those that test preset runs, its
# filters applied, as `ctest --preset <PRESET>` lists them in SOURCE_DIR.

function(test_names out)
  execute_process(COMMAND "${CTEST}" ${ARGN} -N WORKING_DIRECTORY "${dir}"
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " args)
    message(FATAL_ERROR "ctest ${args} -N cannot list the tests:\n${listing}")
  endif()
  string(REGEX MATCHALL "Test +#[0-9]+: [^\r\n]+" lines "${listing}")
  list(TRANSFORM lines REPLACE "^Test +#[0-9]+: " "")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

set(dir "${CROSS_DIR}")
test_names(cross --test-dir "${CROSS_DIR}" -C "${CONFIG}")
if(PRESET)
  set(dir "${SOURCE_DIR}")
  test_names(joined --preset "${PRESET}")
else()
  set(dir "${BUILD_DIR}")
  test_names(joined --test-dir "${BUILD_DIR}" -C "${CONFIG}")
endif()
string(REPLACE "," ";" EXPECTED "${EXPECTED}")
if(NOT EXPECTED)
  message(FATAL_ERROR "No EXPECTED tests named for the cross build")
endif()
# Sets 'out' to the names in the list variable 'names' that are not in the
# list variable 'within', each after a blank.
function(not_in out names within)
  set(left "")
  foreach(name IN LISTS ${names})
    if(NOT name IN_LIST ${within})
      string(APPEND left " ${name}")
    endif()
  endforeach()
  set(${out} "${left}" PARENT_SCOPE)
endfunction()

not_in(absent EXPECTED cross)
if(absent)
  message(FATAL_ERROR "The cross build in ${CROSS_DIR} lacks the tests:${absent}")
endif()
# And no more: a test added to it is added to EXPECTED too, so that the
# list stays the whole of what must join.
not_in(unexpected cross EXPECTED)
if(unexpected)
  message(FATAL_ERROR "The cross build in ${CROSS_DIR} has tests not in EXPECTED:${unexpected}")
endif()
foreach(name IN LISTS cross)
  message(STATUS "${name}")
endforeach()
not_in(missing cross joined)
if(missing)
  message(FATAL_ERROR "Tests of ${CROSS_DIR} not run with the tests of ${BUILD_DIR}:${missing}")
endif()
