# The release time a changelog gives: the date of its latest entry, the
# first trailer line in it,
#   " -- Name <address>  Thu, 24 Dec 2026 04:00:00 +0000"
# as seconds since 1970-01-01 00:00:00 UTC. Sets 'out' to "" when the
# changelog has no such line.
function(btree_changelog_time changelog out)
  set(${out} "" PARENT_SCOPE)
  file(STRINGS "${changelog}" trailer REGEX "^ -- " LIMIT_COUNT 1)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT trailer MATCHES
     "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
    return()
  endif()
  set(d ${CMAKE_MATCH_1})
  list(FIND months "${CMAKE_MATCH_2}" m)
  if(m LESS 0)
    return()
  endif()
  math(EXPR m "${m} + 1")
  set(y ${CMAKE_MATCH_3})
  # Days since 1970-01-01 of the civil date y-m-d (a year runs from March,
  # so that the leap day comes last).
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
    math(EXPR m "${m} + 9")
  else()
    math(EXPR m "${m} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR doy "(153 * ${m} + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  # The time in the line is local time at the offset after it: UTC is that
  # time less the offset.
  math(EXPR time
       "${days} * 86400 + ${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}
        - (${CMAKE_MATCH_7}1) * (${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  set(${out} "${time}" PARENT_SCOPE)
endfunction()
