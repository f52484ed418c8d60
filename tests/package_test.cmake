# btree as other CMake projects take it, with the small caller in caller/:
#
#   MODE=find_package      installs the build BUILD_DIR into a prefix (which
#                          leaves the library and program as built, LIBRARY
#                          and PROGRAM, where --strip strips them), moves the
#                          prefix, and builds and runs
#                          the caller against the moved one through
#                          find_package(btree 1.0); then asks the package for
#                          the versions and components it serves and refuses.
#   MODE=layout            configures and builds the sources anew with
#                          CMAKE_INSTALL_LIBDIR=lib64 and an absolute include
#                          folder, and again with lib/x86_64-linux-gnu;
#                          installs each, checks where each file went and
#                          what btree.pc says, moves the prefix, and builds
#                          the caller both ways, with find_package and
#                          with pkg-config (PKG_CONFIG, where there is one
#                          and WORK has no blank in it, as for pkg_config).
#   MODE=pkg_config        installs and moves the prefix likewise, checks
#                          what pkg-config says of btree there, and builds
#                          the caller with g++ app.cpp $(pkg-config --cflags
#                          --libs btree), as a caller without CMake would.
#   MODE=add_subdirectory  builds the project in parent/, which adds the
#                          source tree as a subproject with GoogleTest out of
#                          reach, links the library and adds a test of its own;
#                          then checks that the parent built no btree program,
#                          that only its own test is listed, that the library
#                          gives its callers its one header alone, and that
#                          btree wrote nothing in the parent's build folder
#                          outside its own binary folder; then installs the
#                          parent, whose exported library links btree's.
#
# Run as cmake -P, with SOURCE_DIR, WORK (a scratch folder, emptied first),
# CONFIG, and the outer build's GENERATOR, GENERATOR_PLATFORM, MAKE_PROGRAM,
# CXX and CXX_FLAGS, so that the caller is built as the library was; and
# BUILD_DIR for find_package and pkg_config, LIBRARY and PROGRAM (the build's
# files) for find_package, and PKG_CONFIG (the program) for pkg_config and
# layout, and LIBDIR (the install's library folder) for pkg_config. A failing
# step shows its own output.

cmake_minimum_required(VERSION 3.25)

# A build with no build type (a single-config build configured without
# CMAKE_BUILD_TYPE) has an empty CONFIG: the steps then name none, as
# --config "" is refused.
set(config_args "")
set(build_type_args "")
if(CONFIG)
  set(config_args --config "${CONFIG}")
  set(build_type_args "-DCMAKE_BUILD_TYPE=${CONFIG}")
endif()

# Fails unless the path 'path' lies in the folder 'dir'. Compared as paths,
# not as a pattern, so a folder whose name holds a regex character (a clone
# in "c++/btree", say) is no different.
function(expect_inside path dir what)
  cmake_path(IS_PREFIX dir "${path}" NORMALIZE inside)
  if(NOT inside)
    message(FATAL_ERROR "${what} is ${path}, outside ${dir}")
  endif()
endfunction()

# What the caller prints for A(B(D,E),C(F)).
set(expected "ABDECF\nDBEAFC\nDEBFCA\n3 6 3\n")

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

# Configures and builds the project in 'source' into 'binary' with the outer
# build's tools and configuration, and any further -D arguments.
function(configure_and_build source binary)
  set(args -S "${source}" -B "${binary}" -G "${GENERATOR}" ${build_type_args})
  if(GENERATOR_PLATFORM)
    list(APPEND args -A "${GENERATOR_PLATFORM}")
  endif()
  if(MAKE_PROGRAM)
    list(APPEND args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
  endif()
  if(NOT GENERATOR MATCHES "^Visual Studio")
    list(APPEND args "-DCMAKE_CXX_COMPILER=${CXX}")
  endif()
  step("configuring ${source}" "${CMAKE_COMMAND}" ${args} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
       ${ARGN})
  step("building ${source}" "${CMAKE_COMMAND}" --build "${binary}" ${config_args})
endfunction()

# Runs the caller built in 'binary' and compares what it prints with the
# expected bytes. A Windows program writes a line feed as CR LF.
function(check_app binary)
  set(app "")
  set(candidates "${binary}/app${EXE_SUFFIX}")
  if(CONFIG)
    list(APPEND candidates "${binary}/${CONFIG}/app${EXE_SUFFIX}")
  endif()
  foreach(candidate IN LISTS candidates)
    if(EXISTS "${candidate}")
      set(app "${candidate}")
      break()
    endif()
  endforeach()
  if(NOT app)
    message(FATAL_ERROR "no app${EXE_SUFFIX} built in ${binary}")
  endif()
  step("running ${app}" "${app}")
  string(REPLACE "\r\n" "\n" printed "${step_output}")
  if(NOT printed STREQUAL expected)
    message(FATAL_ERROR "${app} printed\n[${printed}]\ninstead of\n[${expected}]")
  endif()
endfunction()

# Fails unless the folder 'dir' holds exactly the one header btree/binary_tree.h.
function(check_header_folder dir)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*")
  if(NOT found STREQUAL "btree/binary_tree.h")
    message(FATAL_ERROR "${dir} holds [${found}] instead of btree/binary_tree.h alone")
  endif()
endfunction()

# Builds and runs the caller in 'binary' through find_package(btree) with
# the prefix 'moved' alone to look in (and any further -D arguments), and
# checks that the package it found lies there.
function(caller_with_find_package moved binary)
  configure_and_build("${SOURCE_DIR}/tests/caller" "${binary}" "-DCMAKE_PREFIX_PATH=${moved}" ${ARGN})
  file(STRINGS "${binary}/CMakeCache.txt" found REGEX "^btree_DIR:")
  string(REGEX REPLACE "^btree_DIR:[A-Z]*=" "" found "${found}")
  expect_inside("${found}" "${moved}" "the btree package the caller found")
  check_app("${binary}")
endfunction()

# Checks what pkg-config says of btree with the .pc file in 'pc_dir' alone
# to read, its include and library folders 'include_dir' and 'lib_dir',
# then builds the caller in 'binary' with those flags, as the README shows
# for a build without CMake. Further arguments are NAME=VALUE settings for
# pkg-config's environment.
function(caller_with_pkg_config pc_dir include_dir lib_dir binary)
  set(env "${CMAKE_COMMAND}" -E env "PKG_CONFIG_LIBDIR=${pc_dir}" --unset=PKG_CONFIG_PATH ${ARGN})
  step("pkg-config --modversion btree" ${env} "${PKG_CONFIG}" --modversion btree)
  if(NOT step_output STREQUAL "1.1.0\n")
    message(FATAL_ERROR "pkg-config --modversion btree says [${step_output}], not 1.1.0")
  endif()
  step("pkg-config --cflags --libs btree" ${env} "${PKG_CONFIG}" --cflags --libs btree)
  string(STRIP "${step_output}" flags)
  set(found_include "")
  set(found_lib "")
  if(flags MATCHES "^-I([^ ]+) -L([^ ]+) -lbinary_tree$")
    file(REAL_PATH "${CMAKE_MATCH_1}" found_include)
    file(REAL_PATH "${CMAKE_MATCH_2}" found_lib)
  endif()
  if(NOT found_include STREQUAL include_dir OR NOT found_lib STREQUAL lib_dir)
    message(FATAL_ERROR "pkg-config gives [${flags}], not -I${include_dir} -L${lib_dir} -lbinary_tree")
  endif()
  file(MAKE_DIRECTORY "${binary}")
  step("building the caller with pkg-config's flags" ${env} sh -c
       "cd \"$3\" && \"$0\" ${CXX_FLAGS} app.cpp $(\"$1\" --cflags --libs btree) -o \"$2\""
       "${CXX}" "${PKG_CONFIG}" "${binary}/app" "${SOURCE_DIR}/tests/caller")
  check_app("${binary}")
endfunction()

# Fails unless the files under 'dir' are those listed after it, by their
# paths relative to it.
function(expect_files dir)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*")
  list(SORT found)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " found "${found}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "${dir} holds\n  ${found}\ninstead of\n  ${expected}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

if(MODE STREQUAL "find_package")
  set(prefix "${WORK}/prefix")
  set(moved "${WORK}/moved")
  step("installing ${BUILD_DIR}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
       ${config_args})
  check_header_folder("${prefix}/include")
  if(NOT EXISTS "${prefix}/bin/btree${EXE_SUFFIX}")
    message(FATAL_ERROR "the install put no bin/btree${EXE_SUFFIX}:\n${step_output}")
  endif()
  # A plain install copies; only --strip strips.
  get_filename_component(library_name "${LIBRARY}" NAME)
  file(GLOB_RECURSE installed_library "${prefix}/*/${library_name}")
  foreach(pair "${LIBRARY};${installed_library}" "${PROGRAM};${prefix}/bin/btree${EXE_SUFFIX}")
    list(GET pair 0 built)
    list(GET pair 1 copy)
    file(SHA256 "${built}" built_sum)
    file(SHA256 "${copy}" copy_sum)
    if(NOT built_sum STREQUAL copy_sum)
      message(FATAL_ERROR "a plain install changed ${built} into ${copy}")
    endif()
  endforeach()
  # --strip drops the debug sections and the compiler's version notes of
  # both, where the build has them (ELF files: the section names are plain
  # text in them).
  set(stripped "${WORK}/stripped")
  step("installing ${BUILD_DIR} stripped" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --strip
       --prefix "${stripped}" ${config_args})
  file(GLOB_RECURSE stripped_library "${stripped}/*/${library_name}")
  foreach(pair "${LIBRARY};${stripped_library}" "${PROGRAM};${stripped}/bin/btree${EXE_SUFFIX}")
    list(GET pair 0 built)
    list(GET pair 1 copy)
    foreach(section .debug_info .comment)
      file(STRINGS "${built}" in_built REGEX "\\${section}" LIMIT_COUNT 1)
      file(STRINGS "${copy}" in_copy REGEX "\\${section}" LIMIT_COUNT 1)
      if(in_built AND in_copy)
        message(FATAL_ERROR "cmake --install --strip left ${section} in ${copy}")
      endif()
    endforeach()
  endforeach()
  # Nothing may point into the prefix as it was installed.
  file(RENAME "${prefix}" "${moved}")
  caller_with_find_package("${moved}" "${WORK}/caller")

  # The versions the package serves, 1.x up to its own, and the components
  # it has: none.
  file(WRITE "${WORK}/versions/CMakeLists.txt" [=[
cmake_minimum_required(VERSION 3.25)
project(versions LANGUAGES NONE)
string(REPLACE "," ";" REQUESTS "${REQUESTS}")
foreach(request IN LISTS REQUESTS)
  separate_arguments(arguments UNIX_COMMAND "${request}")
  find_package(btree ${arguments} CONFIG QUIET)
  message("[${request}] ${btree_FOUND}")
endforeach()
]=])
  set(requests "1.0" "1.1" "1.1.0 EXACT" "1.2" "0.9" "2.0" "1.0 COMPONENTS nosuch" "1.0 EXACT")
  list(JOIN requests "," requests)
  # A project without languages knows no multiarch folder: it is told the
  # outer build's, where a library folder such as lib/x86_64-linux-gnu
  # holds the package.
  step("asking for versions and components" "${CMAKE_COMMAND}" -S "${WORK}/versions"
       -B "${WORK}/versions/build" "-DCMAKE_PREFIX_PATH=${moved}" "-DREQUESTS=${requests}"
       "-DCMAKE_LIBRARY_ARCHITECTURE=${LIBRARY_ARCHITECTURE}")
  string(REGEX MATCHALL "\\[[^]\n]*\\] [01]" answers "${step_output}")
  string(JOIN "\n" answers ${answers})
  set(expected_answers [=[
[1.0] 1
[1.1] 1
[1.1.0 EXACT] 1
[1.2] 0
[0.9] 0
[2.0] 0
[1.0 COMPONENTS nosuch] 0
[1.0 EXACT] 0]=])
  if(NOT answers STREQUAL expected_answers)
    message(FATAL_ERROR "find_package(btree ...) found, 1, or refused, 0:\n${answers}\n"
                        "instead of\n${expected_answers}")
  endif()

elseif(MODE STREQUAL "layout")
  # Two layouts, each configured, built and installed anew. One has the
  # library in lib64, as on Fedora, and the header in a folder outside the
  # prefix, named absolutely, which moving the prefix leaves where it is;
  # CMake refuses such a folder inside the source or build tree, where WORK
  # may lie, so it is one in the temporary folder, named for WORK, emptied
  # before and removed after. The other has the library two folders deep,
  # in lib/x86_64-linux-gnu, so btree.pc climbs three to its prefix.
  set(tmp "$ENV{TMPDIR}")
  if(NOT tmp)
    set(tmp /tmp)
  endif()
  string(MD5 tag "${WORK}")
  set(absolute_include "${tmp}/btree-include-${tag}")
  foreach(layout "lib64;${absolute_include};../.." "lib/x86_64-linux-gnu;include;../../..")
    list(GET layout 0 libdir)
    list(GET layout 1 includedir)
    list(GET layout 2 up)
    string(MAKE_C_IDENTIFIER "${libdir}" name)
    set(work "${WORK}/${name}")
    set(prefix "${work}/prefix")
    set(moved "${work}/moved")
    if(IS_ABSOLUTE "${includedir}")
      set(include "${includedir}")
      set(moved_include "${includedir}")
      set(pc_include "${includedir}")
    else()
      set(include "${prefix}/${includedir}")
      set(moved_include "${moved}/${includedir}")
      set(pc_include "\${prefix}/${includedir}")
    endif()
    file(REMOVE_RECURSE "${absolute_include}")
    configure_and_build("${SOURCE_DIR}" "${work}/build" -DBTREE_TESTS=OFF "-DCMAKE_INSTALL_LIBDIR=${libdir}"
                        "-DCMAKE_INSTALL_INCLUDEDIR=${includedir}")
    step("installing ${work}/build" "${CMAKE_COMMAND}" --install "${work}/build" --prefix "${prefix}"
         ${config_args})
    # The library's files all in its folder (the documents and the program
    # are the packaging's), none in lib or include beside it.
    file(GLOB targets_files RELATIVE "${prefix}/${libdir}"
         "${prefix}/${libdir}/cmake/btree/btreeTargets-*.cmake")
    if(NOT targets_files)
      message(FATAL_ERROR "the install put no ${libdir}/cmake/btree/btreeTargets-<config>.cmake")
    endif()
    expect_files("${prefix}/${libdir}" libbinary_tree.a pkgconfig/btree.pc cmake/btree/btreeConfig.cmake
                 cmake/btree/btreeConfigVersion.cmake cmake/btree/btreeTargets.cmake ${targets_files})
    file(GLOB top RELATIVE "${prefix}/lib" "${prefix}/lib/*")
    if(NOT top STREQUAL "" AND NOT "lib/${top}" STREQUAL libdir)
      message(FATAL_ERROR "the install put [${top}] in ${prefix}/lib")
    endif()
    if(IS_ABSOLUTE "${includedir}" AND EXISTS "${prefix}/include")
      message(FATAL_ERROR "the install made ${prefix}/include")
    endif()
    check_header_folder("${include}")
    file(READ "${prefix}/${libdir}/pkgconfig/btree.pc" pc)
    set(expected_pc "# pkg-config file of btree's library, for callers that build without CMake:
#   g++ app.cpp $(pkg-config --cflags --libs btree)
# Outside /usr every path is relative to this file's folder, so that a moved
# install works.
prefix=\${pcfiledir}/${up}
includedir=${pc_include}
libdir=\${prefix}/${libdir}

Name: btree
Description: Binary tree built from bracket notation: traversals, height, node and leaf counts
Version: 1.1.0
Cflags: -I\${includedir}
Libs: -L\${libdir} -lbinary_tree
")
    if(NOT pc STREQUAL expected_pc)
      message(FATAL_ERROR "btree.pc says\n[${pc}]\ninstead of\n[${expected_pc}]")
    endif()
    file(RENAME "${prefix}" "${moved}")
    # find_package looks in lib64 only on systems that use such folders,
    # which Debian does not: the caller names the package's folder.
    caller_with_find_package("${moved}" "${work}/caller" "-Dbtree_DIR=${moved}/${libdir}/cmake/btree")
    if(PKG_CONFIG AND NOT WORK MATCHES " ")
      caller_with_pkg_config("${moved}/${libdir}/pkgconfig" "${moved_include}" "${moved}/${libdir}"
                             "${work}/pc-caller")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${absolute_include}")

elseif(MODE STREQUAL "add_subdirectory")
  set(parent "${WORK}/parent")
  # GoogleTest out of reach: neither installed nor downloadable nor given as
  # sources, so a subproject that looks for it fails to configure.
  # The parent's flags make a warning an error of their own, as a
  # packager's do (Debian's -Werror=format-security): that is the parent's
  # choice, which btree's code must build under, not one of btree's.
  set(parent_flags "${CXX_FLAGS}")
  if(NOT GENERATOR MATCHES "^Visual Studio" AND NOT CXX MATCHES "cl(\\.exe)?$")
    string(APPEND parent_flags " -Wformat -Werror=format-security")
  endif()
  configure_and_build("${SOURCE_DIR}/tests/parent" "${parent}" "-DBTREE_SOURCE_DIR=${SOURCE_DIR}"
                      -DFETCHCONTENT_TRY_FIND_PACKAGE_MODE=NEVER -DFETCHCONTENT_FULLY_DISCONNECTED=ON
                      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "-DCMAKE_CXX_FLAGS=${parent_flags}")
  check_app("${parent}")
  # No flag btree adds makes a warning an error in the parent's build (the
  # generators that write no compile commands aside). What btree adds is
  # what its files' commands hold beyond the command of the parent's own
  # app.cpp, which has the parent's flags, from its cache, its environment
  # and its add_compile_options: each of those words is taken off once.
  # Makefiles and Ninja write the commands: without them nothing is checked.
  if(GENERATOR MATCHES "Makefiles|Ninja" AND NOT EXISTS "${parent}/compile_commands.json")
    message(FATAL_ERROR "the ${GENERATOR} build in ${parent} wrote no compile_commands.json, "
                        "so the flags btree adds there cannot be read")
  endif()
  if(EXISTS "${parent}/compile_commands.json")
    file(READ "${parent}/compile_commands.json" commands)
    string(JSON count LENGTH "${commands}")
    math(EXPR last "${count} - 1")
    set(reference "")
    foreach(i RANGE ${last})
      string(JSON file GET "${commands}" ${i} file)
      if(file MATCHES "/tests/caller/app\\.cpp$")
        string(JSON reference GET "${commands}" ${i} command)
      endif()
    endforeach()
    if(NOT reference)
      message(FATAL_ERROR "no command for app.cpp in ${parent}/compile_commands.json")
    endif()
    separate_arguments(reference_words NATIVE_COMMAND "${reference}")
    foreach(i RANGE ${last})
      string(JSON file GET "${commands}" ${i} file)
      cmake_path(IS_PREFIX SOURCE_DIR "${file}" NORMALIZE ours)
      if(NOT ours OR file MATCHES "/tests/")
        continue()
      endif()
      string(JSON command GET "${commands}" ${i} command)
      separate_arguments(words NATIVE_COMMAND "${command}")
      foreach(word IN LISTS reference_words)
        list(FIND words "${word}" at)
        if(at GREATER_EQUAL 0)
          list(REMOVE_AT words ${at})
        endif()
      endforeach()
      list(FILTER words INCLUDE REGEX "^(-Werror|[-/]WX)")
      if(words)
        message(FATAL_ERROR "btree makes a warning an error in the parent's build with "
                            "[${words}] in:\n${command}")
      endif()
    endforeach()
  endif()
  foreach(program "${parent}/btree/btree${EXE_SUFFIX}" "${parent}/btree/${CONFIG}/btree${EXE_SUFFIX}")
    if(EXISTS "${program}")
      message(FATAL_ERROR "the parent's build made ${program}, which it does not link")
    endif()
  endforeach()

  step("listing the parent's tests" "${CMAKE_CTEST_COMMAND}" -N --test-dir "${parent}" -C "${CONFIG}")
  string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" listed "${step_output}")
  if(NOT listed MATCHES "^Test +#1: parent_app$")
    message(FATAL_ERROR "ctest lists more or other than the parent's test:\n${step_output}")
  endif()

  file(READ "${parent}/btree-includes.txt" includes)
  if(NOT includes STREQUAL "${parent}/btree/include")
    message(FATAL_ERROR "btree::binary_tree gives its callers [${includes}] to include "
                        "instead of ${parent}/btree/include")
  endif()
  check_header_folder("${parent}/btree/include")

  # The parent's build folder holds what CMake makes for any project (of
  # Makefiles, Ninja, Ninja Multi-Config or Visual Studio, with a folder per
  # configuration where there are several), the parent's own files, and
  # btree/, the subproject's binary folder.
  set(generated "CMakeCache\\.txt|CMakeFiles|cmake_install\\.cmake|CTestTestfile\\.cmake|Testing"
      "Makefile|build(-[A-Za-z]+)?\\.ninja|\\.ninja_(deps|log)|compile_commands\\.json"
      "[^/]*\\.(sln|vcxproj|vcxproj\\.filters)|x64|app\\.dir|parent_tree\\.dir"
      "Debug|Release|RelWithDebInfo|MinSizeRel")
  if(CONFIG)
    list(APPEND generated "${CONFIG}")
  endif()
  string(REPLACE "." "\\." exe "app${EXE_SUFFIX}")
  list(APPEND generated "${exe}|app\\.pdb|(lib)?parent_tree\\.(a|lib)|btree-includes\\.txt|btree")
  string(JOIN "|" generated ${generated})
  file(GLOB entries RELATIVE "${parent}" "${parent}/*" "${parent}/.*")
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^(${generated})$")
      message(FATAL_ERROR "${parent}/${entry} is not the parent's: btree wrote outside its folder")
    endif()
  endforeach()

  # The parent's install holds its exported library and, for its callers,
  # btree's library and CMake package, which its export refers to; but no
  # btree program, which it did not ask for.
  set(prefix "${WORK}/parent-prefix")
  step("installing ${parent}" "${CMAKE_COMMAND}" --install "${parent}" --prefix "${prefix}"
       ${config_args})
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${prefix}" "${prefix}/*")
  foreach(wanted "lib/cmake/parent/parentTargets.cmake" "[^;]*/cmake/btree/btreeConfig.cmake"
          "[^;]*/(lib)?binary_tree\\.(a|lib)" "include/btree/binary_tree.h")
    if(NOT installed MATCHES "(^|;)${wanted}(;|$)")
      message(FATAL_ERROR "the parent's install lacks ${wanted}; it holds:\n${installed}")
    endif()
  endforeach()
  if(installed MATCHES "(^|;)bin/")
    message(FATAL_ERROR "the parent's install holds a btree program:\n${installed}")
  endif()

elseif(MODE STREQUAL "pkg_config")
  # pkg-config writes a blank in a path as "\ ", which the shell's $(...)
  # does not undo: no caller can build so from a prefix with a blank in it.
  if(WORK MATCHES " ")
    message("pkg_config skipped: pkg-config's flags cannot name the folder ${WORK}, "
            "which holds a blank, through a shell")
    return()
  endif()
  # The caller built as the README shows for a build without CMake, with
  # pkg-config finding btree.pc in the moved prefix and nowhere else.
  file(STRINGS "${BUILD_DIR}/btree.pc" pc_prefix REGEX "^prefix=" LIMIT_COUNT 1)
  if(pc_prefix MATCHES "^prefix=[$][{]pcfiledir[}]/")
    set(prefix "${WORK}/prefix")
    set(moved "${WORK}/moved")
    step("installing ${BUILD_DIR}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
         ${config_args})
    file(RENAME "${prefix}" "${moved}")
    # The paths go through the .pc file's own folder (lib/pkgconfig/../..).
    caller_with_pkg_config("${moved}/${LIBDIR}/pkgconfig" "${moved}/include" "${moved}/${LIBDIR}"
                           "${WORK}/caller")
  elseif(pc_prefix MATCHES "^prefix=(/.*)$")
    # A build for the system's prefix (/usr) names it as it is: staged under
    # DESTDIR, as a package is, and read with that folder as pkg-config's
    # system root, which it puts in front of every path; the system's
    # folders are kept in its output, as they are what is checked.
    set(system_prefix "${CMAKE_MATCH_1}")
    set(root "${WORK}/root")
    step("installing ${BUILD_DIR} under DESTDIR" "${CMAKE_COMMAND}" -E env "DESTDIR=${root}"
         "${CMAKE_COMMAND}" --install "${BUILD_DIR}" ${config_args})
    caller_with_pkg_config("${root}${system_prefix}/${LIBDIR}/pkgconfig" "${root}${system_prefix}/include"
                           "${root}${system_prefix}/${LIBDIR}" "${WORK}/caller"
                           "PKG_CONFIG_SYSROOT_DIR=${root}" PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1
                           PKG_CONFIG_ALLOW_SYSTEM_LIBS=1)
  else()
    message(FATAL_ERROR "${BUILD_DIR}/btree.pc has no prefix line: [${pc_prefix}]")
  endif()

else()
  message(FATAL_ERROR "MODE is find_package, layout, add_subdirectory or pkg_config, not [${MODE}]")
endif()
