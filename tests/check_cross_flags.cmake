cmake_minimum_required(VERSION 3.20)

# Checks that a build with the Windows toolchain file takes none of the build
# machine's flags from the environment: a small program is configured and
# built with it while CFLAGS, CXXFLAGS and CPPFLAGS define a macro that stops
# its compilation and LDFLAGS holds ELF linker options that MinGW's ld
# refuses, as a packager's environment (dpkg-buildflags --export=sh) has.
#   cmake -DTOOLCHAIN=cmake/mingw-w64-x86_64.cmake -DWORK=<scratch folder>
#         -DGENERATOR=<generator> -P check_cross_flags.cmake

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/CMakeLists.txt" [=[
cmake_minimum_required(VERSION 3.20)
project(host_flags C CXX)
add_executable(probe probe.cpp)
]=])
file(WRITE "${WORK}/src/probe.cpp" [=[
#ifdef HOST_FLAGS_REACHED
#error a flag from the build machine's environment reached the Windows build
#endif
int main() { return 0; }
]=])

set(env "${CMAKE_COMMAND}" -E env
    "CFLAGS=-DHOST_FLAGS_REACHED" "CXXFLAGS=-DHOST_FLAGS_REACHED" "CPPFLAGS=-DHOST_FLAGS_REACHED"
    "LDFLAGS=-Wl,-z,relro -Wl,-z,now")
foreach(step configure build)
  if(step STREQUAL configure)
    set(command "${CMAKE_COMMAND}" -S "${WORK}/src" -B "${WORK}/build" -G "${GENERATOR}"
                "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
  else()
    set(command "${CMAKE_COMMAND}" --build "${WORK}/build")
  endif()
  execute_process(COMMAND ${env} ${command} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    message(FATAL_ERROR "the ${step} step with the build machine's flags in the environment "
                        "failed (${failed}):\n${out}")
  endif()
endforeach()
