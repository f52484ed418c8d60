cmake_minimum_required(VERSION 3.25)

# The suite's own checks (check_*.cmake) on small made-up builds in WORK:
# each must pass on what it guards and fail, saying why, when that is gone,
# since on a good build they only ever pass. POSIX hosts (touch -d, sh).
#   cmake -DCTEST=<ctest> -DSOURCE_DIR=<sources> -DWORK=<scratch folder> -DGENERATOR=<generator>
#         -P harness_test.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failed "")

# Runs the check tests/check_<check>.cmake with the -D arguments after
# 'expected': "pass", or a regular expression its failure must print, with
# every run of blanks and line ends in it one blank (cmake wraps and indents
# a message).
function(expect name check expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" ${ARGN} -P "${SOURCE_DIR}/tests/check_${check}.cmake"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out}")
  string(STRIP "${flat}" flat)
  if(expected STREQUAL "pass")
    if(NOT rc EQUAL 0)
      set(failed "${failed}\n--- ${name}: check_${check} failed:\n${out}" PARENT_SCOPE)
    endif()
  elseif(rc EQUAL 0)
    set(failed "${failed}\n--- ${name}: check_${check} passed:\n${out}" PARENT_SCOPE)
  elseif(NOT flat MATCHES "${expected}")
    set(failed "${failed}\n--- ${name}: check_${check} failed without [${expected}]:\n${out}"
        PARENT_SCOPE)
  endif()
endfunction()

# A test folder holding the tests in 'text', a CTestTestfile.cmake.
function(tests dir text)
  file(MAKE_DIRECTORY "${WORK}/${dir}")
  file(WRITE "${WORK}/${dir}/CTestTestfile.cmake" "${text}")
endfunction()

# check_timeouts: a test without a TIMEOUT of its own, or with TIMEOUT 0
# (ctest's default then), is unbounded; a TIMEOUT among other properties
# counts.
set(run "-DCTEST=${CTEST}" -DCONFIG=Release)
tests(bounded "add_test(a true)\nset_tests_properties(a PROPERTIES LABELS x TIMEOUT 5)\n")
tests(bare "add_test(a true)\nset_tests_properties(a PROPERTIES TIMEOUT 5)\nadd_test(b true)\n")
tests(other "add_test(a true)\nset_tests_properties(a PROPERTIES LABELS x)\n")
tests(zero "add_test(a true)\nset_tests_properties(a PROPERTIES TIMEOUT 0)\n")
expect("every test bounded" timeouts pass ${run} "-DBUILD_DIR=${WORK}/bounded")
expect("a test with no property" timeouts "TIMEOUT of their own: b$" ${run} "-DBUILD_DIR=${WORK}/bare")
expect("a test with other properties" timeouts "TIMEOUT of their own: a$" ${run}
       "-DBUILD_DIR=${WORK}/other")
expect("TIMEOUT 0" timeouts "TIMEOUT of their own: a$" ${run} "-DBUILD_DIR=${WORK}/zero")

# check_joined: the cross build's tests, its expected ones among them, all
# in the build's run, as listed directly or as a test preset runs them.
tests(cross "add_test(windows.a true)\nadd_test(windows.b true)\n")
tests(joined "add_test(native true)\nsubdirs(\"${WORK}/cross\")\n")
tests(apart "add_test(native true)\n")
tests(presets/build "subdirs(\"${WORK}/cross\")\n")
file(WRITE "${WORK}/presets/CMakePresets.json" [=[
{"version": 6, "configurePresets": [{"name": "c", "binaryDir": "${sourceDir}/build"}],
 "testPresets": [{"name": "all", "configurePreset": "c"},
                 {"name": "some", "configurePreset": "c", "filter": {"exclude": {"name": "^windows\\.b$"}}}]}
]=])
set(run "-DCTEST=${CTEST}" -DCONFIG=Release "-DCROSS_DIR=${WORK}/cross")
expect("joined" joined pass ${run} "-DBUILD_DIR=${WORK}/joined" -DEXPECTED=windows.a,windows.b)
expect("not joined" joined "not run with the tests of [^ ]*/apart: windows.a windows.b$" ${run}
       "-DBUILD_DIR=${WORK}/apart" -DEXPECTED=windows.a,windows.b)
expect("an expected test the cross build lacks" joined "lacks the tests: windows.c$" ${run}
       "-DBUILD_DIR=${WORK}/joined" -DEXPECTED=windows.a,windows.b,windows.c)
expect("a test of the cross build not expected" joined "has tests not in EXPECTED: windows.b$" ${run}
       "-DBUILD_DIR=${WORK}/joined" -DEXPECTED=windows.a)
expect("nothing expected" joined "No EXPECTED tests" ${run} "-DBUILD_DIR=${WORK}/joined")
expect("a test preset that runs them all" joined pass ${run} "-DBUILD_DIR=${WORK}/presets/build"
       -DEXPECTED=windows.a,windows.b -DPRESET=all "-DSOURCE_DIR=${WORK}/presets")
expect("a test preset that leaves one out" joined "not run with the tests of [^ ]*/presets/build: windows.b$" ${run}
       "-DBUILD_DIR=${WORK}/presets/build" -DEXPECTED=windows.a,windows.b -DPRESET=some
       "-DSOURCE_DIR=${WORK}/presets")

# check_current: each program against each source it is built from, that
# source alone made newer than it; a program as old as its sources is
# current (a checkout and a build can share a second).
set(programs
  "btree.exe=binary_tree.h binary_tree.cpp main.cpp console.h console.cpp cmake/btree.rc.in cmake/btree.exe.manifest.in"
  "tests/binary_tree_test.exe=binary_tree.h binary_tree.cpp tests/binary_tree_test.cpp tests/alloc_probe.h tests/alloc_probe.cpp tests/tree_shape.h"
  "tests/long_string_test.exe=binary_tree.h binary_tree.cpp tests/long_string_test.cpp tests/tree_shape.h"
  "tests/program_test.exe=tests/program_test.cpp tests/expected_texts.h"
  "tests/handle_probe.exe=tests/handle_probe.cpp"
  "tests/console_ctrl_test.exe=tests/console_ctrl_test.cpp tests/expected_texts.h")
set(src "${WORK}/current/source")
set(bin "${WORK}/current/build")
set(run "-DSOURCE_DIR=${src}" "-DBUILD_DIR=${bin}")
function(at time)
  foreach(path IN LISTS ARGN)
    get_filename_component(dir "${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    execute_process(COMMAND touch -d "@${time}" "${path}" RESULT_VARIABLE rc)
    if(rc)
      message(FATAL_ERROR "touch -d @${time} ${path}: ${rc}")
    endif()
  endforeach()
endfunction()
function(all_current)
  set(time 1000000100)
  if(ARGN)
    set(time ${ARGN})
  endif()
  foreach(row IN LISTS programs)
    string(REGEX MATCH "^[^=]+" program "${row}")
    string(REGEX REPLACE "^[^=]+=" "" sources "${row}")
    separate_arguments(sources UNIX_COMMAND "${sources}")
    list(TRANSFORM sources PREPEND "${src}/")
    at(1000000000 ${sources})
    at(${time} "${bin}/${program}")
  endforeach()
endfunction()
all_current()
expect("every program current" current pass ${run})
all_current(1000000000)
expect("every program as old as its sources" current pass ${run})
foreach(row IN LISTS programs)
  string(REGEX MATCH "^[^=]+" program "${row}")
  string(REGEX REPLACE "^[^=]+=" "" sources "${row}")
  separate_arguments(sources UNIX_COMMAND "${sources}")
  foreach(source IN LISTS sources)
    all_current()
    at(1000000200 "${src}/${source}")
    expect("${source} newer" current " ${program} is older than ${source}( |$)" ${run})
  endforeach()
endforeach()
all_current()
file(REMOVE "${bin}/tests/handle_probe.exe")
expect("a program missing" current "tests/handle_probe.exe is missing" ${run})

# check_standalone: objdump's listing of the program, made up; the check
# runs "OBJDUMP -p EXE", so a shell script in objdump's place prints EXE.
file(WRITE "${WORK}/objdump" "#!/bin/sh\ncat \"$2\"\n")
file(CHMOD "${WORK}/objdump" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(good "Magic\t\t020b\t(PE32+)\nSubsystem\t\t00000003\t(Windows CUI)\n\tDLL Name: KERNEL32.dll\n\tDLL Name: msvcrt.dll\n")
function(listing name text)
  file(WRITE "${WORK}/${name}.txt" "${text}")
endfunction()
listing(good "${good}")
string(REPLACE "020b" "010b" text "${good}")
listing(pe32 "${text}")
string(REPLACE "00000003" "00000002" text "${good}")
listing(gui "${text}")
listing(extra "${good}\tDLL Name: libstdc++-6.dll\n")
string(REGEX REPLACE "\tDLL Name: [^\n]*\n" "" text "${good}")
listing(none "${text}")
string(REPLACE "\tDLL Name: KERNEL32.dll\n" "" text "${good}")
listing(nokernel "${text}")
set(run "-DOBJDUMP=${WORK}/objdump")
expect("a standalone console program" standalone pass ${run} "-DEXE=${WORK}/good.txt")
expect("32-bit" standalone "not a 64-bit" ${run} "-DEXE=${WORK}/pe32.txt")
expect("a GUI program" standalone "not a console program" ${run} "-DEXE=${WORK}/gui.txt")
expect("a DLL that Windows lacks" standalone "needs libstdc\\+\\+-6.dll" ${run} "-DEXE=${WORK}/extra.txt")
expect("no imports listed" standalone "lists no import" ${run} "-DEXE=${WORK}/none.txt")
expect("no kernel32.dll" standalone "lists no kernel32.dll" ${run} "-DEXE=${WORK}/nokernel.txt")
expect("objdump failing" standalone "cannot read" ${run} "-DEXE=${WORK}/absent.txt")

# check_resources: windres's reading of the program's resources, made up;
# the check runs "WINDRES -i EXE -O rc", so a shell script in windres's
# place prints EXE. The version resource as windres writes it, then the
# manifest in its quoted lines.
file(WRITE "${WORK}/windres" "#!/bin/sh\ncat \"$2\"\n")
file(CHMOD "${WORK}/windres" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(version_rc [=[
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
set(manifest_rc [=[
1 24 /* RT_MANIFEST */
BEGIN
  "<assembly>\n"
  "  <assemblyIdentity type=""win32"" name=""btree"" version=""1.1.0.0""\n"
  "                    processorArchitecture=""amd64""/>\n"
  "        <requestedExecutionLevel level=""asInvoker"" uiAccess=""false""/>\n"
  "      <supportedOS Id=""{e2011457-1546-43c5-a5fe-008deee3d3f0}""/>\n"
  "      <supportedOS Id=""{35138b9a-5d96-4fbd-8e2d-a2440225f93a}""/>\n"
  "      <supportedOS Id=""{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}""/>\n"
  "      <supportedOS Id=""{1f676c76-80e1-4239-95bb-83d0f6d0da78}""/>\n"
  "      <supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""/>\n"
  "</assembly>"
END
]=])
function(resources name version manifest)
  file(WRITE "${WORK}/${name}.rc" "${version}\n${manifest}")
endfunction()
resources(good "${version_rc}" "${manifest_rc}")
string(REPLACE "1, 1, 0, 0" "1, 0, 0, 0" text "${version_rc}")
string(REPLACE "\"1.1.0\"" "\"1.0.0\"" text "${text}")
resources(old "${text}" "${manifest_rc}")
resources(unmanifested "${version_rc}" "")
string(REPLACE "amd64" "x86" text "${manifest_rc}")
resources(x86 "${version_rc}" "${text}")
string(REPLACE "asInvoker" "requireAdministrator" text "${manifest_rc}")
resources(elevated "${version_rc}" "${text}")
string(REPLACE "</assembly>" "<activeCodePage>UTF-8</activeCodePage></assembly>" text "${manifest_rc}")
resources(utf8 "${version_rc}" "${text}")
set(run "-DWINDRES=${WORK}/windres")
expect("the program's resources" resources pass ${run} "-DEXE=${WORK}/good.rc")
expect("the resource of 1.0.0" resources "has not the version resource" ${run} "-DEXE=${WORK}/old.rc")
expect("no manifest" resources "has no application manifest" ${run} "-DEXE=${WORK}/unmanifested.rc")
expect("a manifest for x86" resources "lacks processorArchitecture=\"amd64\"/>" ${run} "-DEXE=${WORK}/x86.rc")
expect("a manifest that asks for elevation" resources "lacks <requestedExecutionLevel level=\"asInvoker\""
       ${run} "-DEXE=${WORK}/elevated.rc")
expect("a code page of its own" resources "sets activeCodePage" ${run} "-DEXE=${WORK}/utf8.rc")
expect("windres failing" resources "cannot read the resources" ${run} "-DEXE=${WORK}/absent.rc")

# check_cross_flags: the Windows toolchain file with one of the build
# machine's flags let through, where MinGW's compilers are installed (the
# check builds with them).
find_program(mingw_cxx NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
if(mingw_cxx)
  file(READ "${SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake" toolchain)
  foreach(kept CXXFLAGS LDFLAGS)
    string(REPLACE " ${kept} " " " text "${toolchain}")
    file(WRITE "${WORK}/toolchain-${kept}.cmake" "${text}")
    expect("a toolchain that keeps ${kept}" cross_flags "with the build machine's flags in the environment failed"
           "-DTOOLCHAIN=${WORK}/toolchain-${kept}.cmake" "-DWORK=${WORK}/cross-${kept}" "-DGENERATOR=${GENERATOR}")
  endforeach()
endif()

if(failed)
  message(FATAL_ERROR "The suite's checks:${failed}")
endif()
