# lintian, Debian's package checker, finds no error in the package that
# Install.DebianPackage built; its warnings and notes are shown.
#
# Variables: PACKAGE_DIR, the folder the package was built in; LINTIAN, the
# lintian program.
if(NOT LINTIAN)
  message("Skipped: lintian was not found (Debian: lintian)")
  return()
endif()
file(GLOB package ${PACKAGE_DIR}/*.deb)
list(LENGTH package count)
if(count EQUAL 0)
  message("Skipped: Install.DebianPackage built no package")
  return()
elseif(NOT count EQUAL 1)
  message(FATAL_ERROR "expected the one package of Install.DebianPackage, "
                      "found: ${package}")
endif()

# Notes (-I) too, so that every finding is on record; only errors fail.
execute_process(COMMAND ${LINTIAN} -I --fail-on error ${package}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "lintian exit status ${status}:\n${out}${err}")
endif()
message("${out}")
