# `cmake --install` into a fresh prefix inside the build tree writes exactly
# the files of the table, and the installed program solves the installed
# example.
#
# Variables: BUILD_DIR, the build tree; WORK_DIR, a folder of this test's own;
# EMULATOR, what runs the program in a cross build (else empty).
include(${CMAKE_CURRENT_LIST_DIR}/expected_install.cmake)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
expect_files("installed" INSTALLED_FILES ${found})

# Debian's manual pages are gzip files.
file(READ ${prefix}/share/man/man1/calc_matrix.1.gz magic LIMIT 2 HEX)
if(NOT magic STREQUAL "1f8b")
  message(FATAL_ERROR "the installed manual page is not compressed with gzip")
endif()

expect_example_solved(${prefix}/bin/calc_matrix ${prefix}/${EXAMPLE})
