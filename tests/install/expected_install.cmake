# Every file that installing the program writes, relative to the prefix:
# the program, its manual page and its documentation, in the folder named
# after the Debian package; nothing from tests/, bench/ or tools/.
set(INSTALLED_FILES
  bin/calc_matrix
  share/doc/calc-matrix/README.md
  share/doc/calc-matrix/examples/four_unknowns.txt
  share/doc/calc-matrix/examples/three_unknowns.txt
  share/doc/calc-matrix/examples/two_unknowns.txt
  share/man/man1/calc_matrix.1.gz
)

# The files that the Debian package holds besides those.
set(PACKAGE_ONLY_FILES
  share/doc/calc-matrix/changelog.gz
  share/doc/calc-matrix/copyright
  share/lintian/overrides/calc-matrix
)

# Fails unless the paths that follow `what` and `expected_files` are exactly
# the files of the list named by `expected_files`.
function(expect_files what expected_files)
  set(found ${ARGN})
  list(SORT found)
  set(expected ${${expected_files}})
  list(SORT expected)
  if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " found "${found}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "${what}:\n  ${found}\nexpected:\n  ${expected}")
  endif()
endfunction()

# The example the README shows, and what the program prints for it.
set(EXAMPLE share/doc/calc-matrix/examples/two_unknowns.txt)
set(EXAMPLE_OUTPUT "-4\n4.5\n")

# Runs PROGRAM on FILE (under EMULATOR, when set) and fails unless it
# prints EXAMPLE_OUTPUT, nothing on standard error, and exits with status 0.
function(expect_example_solved program file)
  execute_process(COMMAND ${EMULATOR} ${program} ${file}
                  RESULT_VARIABLE status
                  OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status STREQUAL "0" OR NOT out STREQUAL EXAMPLE_OUTPUT
     OR NOT err STREQUAL "")
    message(FATAL_ERROR "${program} ${file}: exit status ${status}\n"
                        "standard output:\n${out}\nstandard error:\n${err}")
  endif()
endfunction()
