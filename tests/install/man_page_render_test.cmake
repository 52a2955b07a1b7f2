# The manual page renders without a single warning, all warnings enabled,
# both as man renders it in a UTF-8 locale and as it does in the C locale,
# where the Japanese texts have no glyphs. `-k` runs the page through
# preconv, which its Japanese texts need.
#
# Variables: MAN_PAGE, the configured page; GROFF, the groff program.
if(NOT GROFF)
  message("Skipped: groff was not found (Debian: groff-base)")
  return()
endif()
foreach(case IN ITEMS "C.UTF-8 utf8" "C ascii")
  separate_arguments(case)
  list(GET case 0 locale)
  list(GET case 1 device)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=${locale}
                          ${GROFF} -k -man -T${device} -ww -z ${MAN_PAGE}
                  RESULT_VARIABLE status
                  OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT status STREQUAL "0" OR NOT out STREQUAL "")
    message(SEND_ERROR "LC_ALL=${locale}, groff -T${device}: "
                       "exit status ${status}:\n${out}")
  endif()
endforeach()
