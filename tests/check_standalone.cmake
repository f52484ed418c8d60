cmake_minimum_required(VERSION 3.20)

# Checks that EXE is a standalone 64-bit Windows console program: a PE32+
# image for the console subsystem that imports only DLLs every Windows has.
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DEXE=btree.exe -P check_standalone.cmake

# advapi32.dll: MinGW's stack protector takes its random guard from it.
set(system_dlls kernel32.dll msvcrt.dll advapi32.dll)

execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE headers ERROR_VARIABLE errors
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${EXE} (${rc}); it printed:\n${headers}\n"
                      "and on its standard error:\n${errors}")
endif()

if(NOT headers MATCHES "Magic[ \t]+020b")
  message(FATAL_ERROR "${EXE} is not a 64-bit (PE32+) image")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+00000003")
  message(FATAL_ERROR "${EXE} is not a console program")
endif()

# Every Windows program imports kernel32.dll, directly or through its C
# runtime: a listing without it (or without any import) means objdump did not
# show the imports, not that there are none, and nothing could be checked.
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
set(seen "")
foreach(line IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  list(APPEND seen "${dll}")
  message(STATUS "imports ${dll}")
  if(NOT dll IN_LIST system_dlls)
    message(FATAL_ERROR "${EXE} needs ${dll}, which Windows does not ship")
  endif()
endforeach()
if(NOT seen)
  message(FATAL_ERROR "${OBJDUMP} lists no import of ${EXE}, so which DLLs it needs is unknown")
endif()
if(NOT "kernel32.dll" IN_LIST seen)
  list(JOIN seen ", " seen_text)
  message(FATAL_ERROR "${OBJDUMP} lists no kernel32.dll among the imports of ${EXE} "
                      "(it lists ${seen_text}), so the listing is not to be trusted")
endif()
