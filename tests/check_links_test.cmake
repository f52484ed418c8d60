# check_links.cmake on a small set of documents, tests/links: the links that
# lead where they say pass (an anchor made from a heading with code and
# punctuation, a repeated heading's -1, a link with a scheme, a title),
# links in code are left alone, and each broken link is reported, with its
# line, and fails the check.
#
#   cmake -DCHECK=<check_links.cmake> -DFIXTURE=<tests/links> -P check_links_test.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DROOT=${FIXTURE}" "-DDOCS=doc/*.md" -DEXCLUDE=out -P "${CHECK}"
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT failed)
  message(FATAL_ERROR "check_links passed on broken links:\n${out}${err}")
endif()

get_filename_component(root "${FIXTURE}" REALPATH)
string(REPLACE "${root}" "<root>" err "${err}")
string(REGEX MATCHALL "    doc/[^\n]*" reported "${err}")
list(JOIN reported "\n" reported)
set(expected [[
    doc/a.md:17: (b.md#nope) names #nope, no heading of doc/b.md
    doc/a.md:17: (c.md) leads to doc/c.md, which is not there
    doc/a.md:17: (../../x.md) leads out of <root>
    doc/a.md:18: (#same-2) names #same-2, no heading of doc/a.md
    doc/a.md:18: (../out/x.txt) leads into out, which is no file of <root>
    doc/a.md:18: (b.txt#x) has an anchor, but doc/b.txt is no Markdown file]])
string(REGEX REPLACE "^\n" "" expected "${expected}")
if(NOT reported STREQUAL expected)
  message(FATAL_ERROR "check_links reported:\n${reported}\nexpected:\n${expected}\n"
                      "its whole output:\n${out}${err}")
endif()
