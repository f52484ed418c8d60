# The web suite: the page btree.html built with emscripten into <build>/web,
# as `cmake --workflow --preset web` builds it, and tested in Debian's
# headless Chromium through puppeteer-core (tests/web), against the console
# program of this build: the page's report must be the program's own.
#
# BTREE_WEB is AUTO by default (run the suite when emcc, node-acorn, the
# browser, node and the npm modules are on the machine, and report it skipped
# when they are not), ON (they are required: a missing one is a configure
# error), or OFF. Its default can be set from the environment variable of the
# same name, so that CI can require the suite without changing the test
# command.

if(DEFINED ENV{BTREE_WEB})
  set(btree_web_default "$ENV{BTREE_WEB}")
else()
  set(btree_web_default AUTO)
endif()
set(BTREE_WEB "${btree_web_default}" CACHE STRING
    "Build the web page with emscripten and test it in headless Chromium: AUTO, ON or OFF")
set_property(CACHE BTREE_WEB PROPERTY STRINGS AUTO ON OFF)

if(BTREE_WEB STREQUAL "OFF")
  return()
endif()

find_program(BTREE_EMCC emcc)
find_program(BTREE_NODE NAMES node nodejs)
find_program(BTREE_BROWSER NAMES chromium-headless-shell chromium)
# emscripten's optimizer needs acorn, which Debian puts in its node folder.
find_path(BTREE_NODE_ACORN acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs NO_DEFAULT_PATH)
set(btree_web_modules "${PROJECT_SOURCE_DIR}/tests/web/node_modules")

set(btree_web_missing "")
if(BTREE_EMCC)
  # Debian's emcc is a link into emscripten's folder, which holds its
  # toolchain file.
  get_filename_component(btree_emscripten_dir "${BTREE_EMCC}" REALPATH)
  get_filename_component(btree_emscripten_dir "${btree_emscripten_dir}" DIRECTORY)
  set(btree_emscripten_toolchain "${btree_emscripten_dir}/cmake/Modules/Platform/Emscripten.cmake")
  if(NOT EXISTS "${btree_emscripten_toolchain}")
    string(APPEND btree_web_missing " ${btree_emscripten_toolchain}")
  endif()
else()
  string(APPEND btree_web_missing " emcc")
endif()
if(NOT BTREE_NODE_ACORN)
  string(APPEND btree_web_missing " acorn")
endif()
if(BTREE_NODE)
  execute_process(COMMAND "${BTREE_NODE}" --version OUTPUT_VARIABLE btree_node_version
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE btree_node_status)
  string(REGEX MATCH "^v([0-9]+)" btree_node_major "${btree_node_version}")
  if(NOT btree_node_status EQUAL 0 OR NOT CMAKE_MATCH_1 OR CMAKE_MATCH_1 LESS 18)
    string(APPEND btree_web_missing " node-18-or-newer(found:${btree_node_version})")
  endif()
else()
  string(APPEND btree_web_missing " node")
endif()
if(NOT BTREE_BROWSER)
  string(APPEND btree_web_missing " chromium-headless-shell")
endif()
foreach(module puppeteer-core axe-core)
  if(NOT EXISTS "${btree_web_modules}/${module}/package.json")
    string(APPEND btree_web_missing " ${btree_web_modules}/${module}")
  endif()
endforeach()

include(BtreeSuite)
btree_suite_require(BTREE_WEB Web "${btree_web_missing}"
  "Debian packages emscripten, node-acorn, chromium-headless-shell, nodejs, npm; then npm ci --prefix tests/web")

# The page is built as the web preset builds it, in a folder of this build,
# and anew with every build of this one, so that the tests never see a page
# older than its sources. It takes none of the build machine's flags from the
# environment (a packager's CXXFLAGS or LDFLAGS are for this build, not for
# WebAssembly), as the Windows toolchain takes none.
set(web "${PROJECT_BINARY_DIR}/web")
get_property(btree_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(btree_multi_config)
  set(web_generator Ninja)
else()
  set(web_generator "${CMAKE_GENERATOR}")
endif()
set(web_env ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS
            "NODE_PATH=${BTREE_NODE_ACORN}")
include(ExternalProject)
ExternalProject_Add(web_build
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${web}"
  CONFIGURE_COMMAND ${web_env} ${CMAKE_COMMAND} -S "${PROJECT_SOURCE_DIR}" -B "${web}" -G "${web_generator}"
    "-DCMAKE_TOOLCHAIN_FILE=${btree_emscripten_toolchain}"
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DBTREE_TESTS=OFF
    "-DBTREE_WARNINGS_AS_ERRORS=${BTREE_WARNINGS_AS_ERRORS}"
  BUILD_COMMAND ${web_env} ${CMAKE_COMMAND} --build "${web}"
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)

set(BTREE_WEB_PAGE "${web}/btree.html")
add_subdirectory("${PROJECT_SOURCE_DIR}/tests/web" "${PROJECT_BINARY_DIR}/tests/web")
