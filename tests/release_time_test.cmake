cmake_minimum_required(VERSION 3.25)

# The release time a changelog without git gives the packages
# (BtreeReleaseTime.cmake), on changelogs written in WORK: the expected
# times are those `date -u -d '<the date>' +%s` prints.
#   cmake -DSOURCE_DIR=<sources> -DWORK=<scratch folder> -P release_time_test.cmake

include("${SOURCE_DIR}/cmake/BtreeReleaseTime.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(entry "btree (1.0.0) unstable; urgency=medium\n\n  * Release.\n\n")
set(by " -- btree maintainers <maintainer@btree.invalid>  ")

set(failed "")
# One row: its name, the time expected ("" for none), and the changelog's text.
function(row name expected text)
  file(WRITE "${WORK}/changelog" "${text}")
  btree_changelog_time("${WORK}/changelog" time)
  if(NOT time STREQUAL expected)
    set(failed "${failed}\n  ${name}: [${time}] instead of [${expected}]" PARENT_SCOPE)
  endif()
endfunction()

row("December, UTC" 1798164000
    "${entry}${by}Fri, 25 Dec 2026 02:00:00 +0000\n")
row("a leap day in February, behind UTC into the next day there" 1583049599
    "${entry}${by}Sat, 29 Feb 2020 23:59:59 -0800\n")
row("January, half an hour ahead of UTC into the year before there" 1735669800
    "${entry}${by}Wed, 01 Jan 2025 00:00:00 +0530\n")
row("June, 12:45 ahead" 1813016996
    "${entry}${by}Tue, 15 Jun 2027 12:34:56 +1245\n")
row("March, 3:30 behind" 1932726600
    "${entry}${by}Mon, 31 Mar 2031 09:00:00 -0330\n")
row("the first of March 2100, after a 28th of February: not a leap year" 4107542400
    "${entry}${by}Mon, 01 Mar 2100 00:00:00 +0000\n")
row("two entries: the latest, at the top" 1583049599
    "${entry}${by}Sat, 29 Feb 2020 23:59:59 -0800\n\n${entry}${by}Thu, 24 Dec 2026 04:00:00 +0000\n")
row("no trailer line" "" "${entry}")
row("a month that is none" "" "${entry}${by}Thu, 24 Dex 2026 04:00:00 +0000\n")

if(failed)
  message(FATAL_ERROR "Release times taken from the changelog:${failed}")
endif()
