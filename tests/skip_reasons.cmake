# Prints, after a ctest run, why each skipped test was skipped: ctest shows
# a skip as "***Skipped" alone, even with --output-on-failure, and keeps the
# test's own words in its log. A test counts as skipped when its output has
# the line that marks a skip ("Skipped: REASON", or GoogleTest's
# "[  SKIPPED ]", whose reason is the line after "FILE:LINE: Skipped").
#
# Variables: LOG, ctest's log of the run. While the run lasts, and so when
# ctest runs this script after its tests, ctest writes its log line by line
# into Testing/Temporary/LastTest.log.tmp, and LastTest.log is still the
# last run's; without the log of this run there is nothing to say.
if(NOT EXISTS "${LOG}")
  return()
endif()
file(STRINGS "${LOG}" lines)
set(test "")
set(reasons "")
set(skipped OFF)
set(reason_follows OFF)
# One test's part of the log at a time, from its "N/M Test: NAME" line.
macro(report_test)
  if(skipped)
    if(reasons STREQUAL "")
      set(reasons "no reason given")
    endif()
    list(JOIN reasons "; " text)
    message("Skipped: ${test}: ${text}")
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9]+/[0-9]+ Test: (.*)$")
    report_test()
    set(test "${CMAKE_MATCH_1}")
    set(reasons "")
    set(skipped OFF)
    set(reason_follows OFF)
  elseif(reason_follows)
    list(APPEND reasons "${line}")
    set(reason_follows OFF)
  elseif(line MATCHES "^Skipped: (.*)$")
    list(APPEND reasons "${CMAKE_MATCH_1}")
    set(skipped ON)
  elseif(line MATCHES ":[0-9]+: Skipped$")
    set(reason_follows ON)
  elseif(line MATCHES "^\\[  SKIPPED \\] ")
    set(skipped ON)
  endif()
endforeach()
report_test()
