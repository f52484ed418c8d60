cmake_minimum_required(VERSION 3.20)

# Checks that EXE is a standalone 64-bit Windows console program: a PE32+
# image for the console subsystem that imports only DLLs every Windows has.
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DEXE=btree.exe -P check_standalone.cmake

set(system_dlls kernel32.dll msvcrt.dll)

execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${EXE}")
endif()

if(NOT headers MATCHES "Magic[ \t]+020b")
  message(FATAL_ERROR "${EXE} is not a 64-bit (PE32+) image")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+00000003")
  message(FATAL_ERROR "${EXE} is not a console program")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
foreach(line IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(TOLOWER "${dll}" dll)
  message(STATUS "imports ${dll}")
  if(NOT dll IN_LIST system_dlls)
    message(FATAL_ERROR "${EXE} needs ${dll}, which Windows does not ship")
  endif()
endforeach()
