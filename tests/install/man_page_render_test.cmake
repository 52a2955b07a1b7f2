# The manual page renders without a single warning, all warnings enabled.
# `-k` runs the page through preconv, which its Japanese texts need.
#
# Variables: MAN_PAGE, the configured page; GROFF, the groff program.
if(NOT GROFF)
  message("Skipped: groff was not found (Debian: groff-base)")
  return()
endif()
execute_process(COMMAND ${GROFF} -k -man -Tutf8 -ww -z ${MAN_PAGE}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT status STREQUAL "0" OR NOT out STREQUAL "")
  message(FATAL_ERROR "groff exit status ${status}:\n${out}")
endif()
