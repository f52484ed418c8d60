cmake_minimum_required(VERSION 3.20)

# Checks the resources of a built btree.exe as Windows reads them: its
# version resource (the numbers and texts Explorer's Details tab shows) and
# its application manifest, read back out of the program by windres.
#   cmake -DWINDRES=x86_64-w64-mingw32-windres -DEXE=btree.exe -P check_resources.cmake

execute_process(COMMAND "${WINDRES}" -i "${EXE}" -O rc OUTPUT_VARIABLE rc ERROR_VARIABLE errors
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${WINDRES} cannot read the resources of ${EXE} (${failed}):\n${errors}")
endif()

# The version resource, as windres writes it back.
set(expected_version [=[
1 VERSIONINFO
 FILEVERSION 1, 1, 0, 0
 PRODUCTVERSION 1, 1, 0, 0
 FILEFLAGSMASK 0x3f
 FILEOS 0x40004
 FILETYPE 0x1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "btree"
      VALUE "FileDescription", "Builds a linked binary tree from bracket notation and reports its traversals and measures"
      VALUE "FileVersion", "1.1.0"
      VALUE "InternalName", "btree"
      VALUE "LegalCopyright", "Copyright 2026 the authors of btree."
      VALUE "OriginalFilename", "btree.exe"
      VALUE "ProductName", "btree"
      VALUE "ProductVersion", "1.1.0"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]=])
string(FIND "${rc}" "${expected_version}" at)
if(at LESS 0)
  message(FATAL_ERROR "${EXE} has not the version resource\n${expected_version}\nwindres reads:\n${rc}")
endif()

# The manifest: resource type 24, id 1, which windres writes as quoted
# lines ("" for a quote, \n for a line end). Joined back into its XML text.
if(NOT rc MATCHES "\n1 24 /\\* RT_MANIFEST \\*/\nBEGIN\n(.*)\nEND")
  message(FATAL_ERROR "${EXE} has no application manifest (type 24, id 1); windres reads:\n${rc}")
endif()
string(REGEX MATCHALL "\n  \"[^\n]*\"" pieces "\n${CMAKE_MATCH_1}")
set(manifest "")
foreach(piece IN LISTS pieces)
  string(REGEX REPLACE "^\n  \"(.*)\"$" "\\1" piece "${piece}")
  string(REPLACE "\"\"" "\"" piece "${piece}")
  string(REPLACE "\\n" "\n" piece "${piece}")
  string(APPEND manifest "${piece}")
endforeach()

set(wanted
  "<assemblyIdentity type=\"win32\" name=\"btree\" version=\"1.1.0.0\""
  "processorArchitecture=\"amd64\"/>"
  "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"
  "<supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>"
  "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>"
  "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>"
  "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>"
  "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>")
foreach(text IN LISTS wanted)
  string(FIND "${manifest}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the manifest of ${EXE} lacks\n  ${text}\nIt reads:\n${manifest}")
  endif()
endforeach()
# The program takes the system's code pages: no code page of its own.
if(manifest MATCHES "activeCodePage")
  message(FATAL_ERROR "the manifest of ${EXE} sets activeCodePage:\n${manifest}")
endif()
