cmake_minimum_required(VERSION 3.20)

# Checks that no line of a change in the changelog is wider than 80 columns,
# which lintian reports of the packages' changelog.gz
# (debian-changelog-line-too-long), so that it fails here, in the test
# command, and not only when the packages are checked. The trailer lines
# (" -- name <address>  date") are not changes and may be wider.
#   cmake -DCHANGELOG=<file> -P check_changelog.cmake

if(NOT EXISTS "${CHANGELOG}")
  message(FATAL_ERROR "no changelog at '${CHANGELOG}'")
endif()
file(STRINGS "${CHANGELOG}" wide LENGTH_MINIMUM 81 REGEX "^  ")
if(wide)
  set(shown "")
  foreach(line IN LISTS wide)
    string(APPEND shown "${line}\n")
  endforeach()
  message(FATAL_ERROR "lines of ${CHANGELOG} wider than 80 columns:\n${shown}")
endif()
