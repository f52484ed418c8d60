cmake_minimum_required(VERSION 3.20)

# Checks that every test of the cross build is part of the test run of the
# build that made it, so that Windows tests left out of the run fail it
# instead of passing unseen.
#   cmake -DCTEST=<ctest> -DBUILD_DIR=<build> -DCONFIG=<config> -DCROSS_DIR=<cross build> \
#         -P check_joined.cmake

function(test_names dir config out)
  execute_process(COMMAND "${CTEST}" --test-dir "${dir}" -C "${config}" -N
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ctest cannot list the tests of ${dir}:\n${listing}")
  endif()
  string(REGEX MATCHALL "Test +#[0-9]+: [^\r\n]+" lines "${listing}")
  list(TRANSFORM lines REPLACE "^Test +#[0-9]+: " "")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

test_names("${CROSS_DIR}" "${CONFIG}" cross)
test_names("${BUILD_DIR}" "${CONFIG}" joined)
if(NOT cross)
  message(FATAL_ERROR "The cross build in ${CROSS_DIR} has no tests")
endif()
set(missing "")
foreach(name IN LISTS cross)
  message(STATUS "${name}")
  if(NOT name IN_LIST joined)
    string(APPEND missing " ${name}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "Tests of ${CROSS_DIR} not run with the tests of ${BUILD_DIR}:${missing}")
endif()
