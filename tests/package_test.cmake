# btree as other CMake projects take it, with the small caller in caller/:
#
#   MODE=find_package      installs the build BUILD_DIR into a prefix, moves
#                          the prefix, and builds and runs the caller against
#                          the moved one through find_package(btree 1.0).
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
# BUILD_DIR for find_package and pkg_config, and for pkg_config PKG_CONFIG
# (the program) and LIBDIR (the install's library folder). A failing step
# shows its own output.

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
  # Nothing may point into the prefix as it was installed.
  file(RENAME "${prefix}" "${moved}")
  configure_and_build("${SOURCE_DIR}/tests/caller" "${WORK}/caller" "-DCMAKE_PREFIX_PATH=${moved}")
  file(STRINGS "${WORK}/caller/CMakeCache.txt" found REGEX "^btree_DIR:")
  string(REGEX REPLACE "^btree_DIR:[A-Z]*=" "" found "${found}")
  expect_inside("${found}" "${moved}" "the btree package the caller found")
  check_app("${WORK}/caller")

elseif(MODE STREQUAL "add_subdirectory")
  set(parent "${WORK}/parent")
  # GoogleTest out of reach: neither installed nor downloadable nor given as
  # sources, so a subproject that looks for it fails to configure.
  configure_and_build("${SOURCE_DIR}/tests/parent" "${parent}" "-DBTREE_SOURCE_DIR=${SOURCE_DIR}"
                      -DFETCHCONTENT_TRY_FIND_PACKAGE_MODE=NEVER -DFETCHCONTENT_FULLY_DISCONNECTED=ON
                      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
  check_app("${parent}")
  # No warning of btree's is an error in the parent's build, whichever flag
  # made it one (the generators that write no compile commands aside).
  if(EXISTS "${parent}/compile_commands.json")
    file(READ "${parent}/compile_commands.json" commands)
    string(REGEX MATCH "[^\n]*(-Werror|/WX)[^\n]*" werror "${commands}")
    if(werror)
      message(FATAL_ERROR "a warning is an error in the parent's build:\n${werror}")
    endif()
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
  set(prefix "${WORK}/prefix")
  set(moved "${WORK}/moved")
  step("installing ${BUILD_DIR}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
       ${config_args})
  file(RENAME "${prefix}" "${moved}")
  set(env "${CMAKE_COMMAND}" -E env "PKG_CONFIG_LIBDIR=${moved}/${LIBDIR}/pkgconfig"
      --unset=PKG_CONFIG_PATH)
  step("pkg-config --modversion btree" ${env} "${PKG_CONFIG}" --modversion btree)
  if(NOT step_output STREQUAL "1.1.0\n")
    message(FATAL_ERROR "pkg-config --modversion btree says [${step_output}], not 1.1.0")
  endif()
  step("pkg-config --cflags --libs btree" ${env} "${PKG_CONFIG}" --cflags --libs btree)
  string(STRIP "${step_output}" flags)
  # The paths go through the .pc file's own folder (lib/pkgconfig/../..).
  if(flags MATCHES "^-I([^ ]+) -L([^ ]+) -lbinary_tree$")
    file(REAL_PATH "${CMAKE_MATCH_1}" include_dir)
    file(REAL_PATH "${CMAKE_MATCH_2}" lib_dir)
  endif()
  if(NOT include_dir STREQUAL "${moved}/include" OR NOT lib_dir STREQUAL "${moved}/${LIBDIR}")
    message(FATAL_ERROR "pkg-config gives [${flags}], not the folders of the moved prefix ${moved}")
  endif()
  file(MAKE_DIRECTORY "${WORK}/caller")
  step("building the caller with pkg-config's flags" ${env} sh -c
       "cd \"$3\" && \"$0\" ${CXX_FLAGS} app.cpp $(\"$1\" --cflags --libs btree) -o \"$2\""
       "${CXX}" "${PKG_CONFIG}" "${WORK}/caller/app" "${SOURCE_DIR}/tests/caller")
  check_app("${WORK}/caller")

else()
  message(FATAL_ERROR "MODE is find_package, add_subdirectory or pkg_config, not [${MODE}]")
endif()
