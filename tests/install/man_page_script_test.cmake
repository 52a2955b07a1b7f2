# The script under EXAMPLES that tells results, messages and errors apart
# does so: run as the page gives it, in a folder whose system.txt calls
# for each outcome, it is silent on results and names the message, the
# exit status or the signal otherwise. The last-resort statuses 217 and
# 234, which no equation file brings about, come from a stand-in program.
#
# Variables: MAN_PAGE, the configured page; PROGRAM, the program; EMULATOR,
# what runs it in a cross build (else empty); FIXTURES, the folder of
# fixture files; WORK_DIR, a folder of this test's own.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# The script: the example after "Tell results, messages and errors apart",
# from .EX to .EE, with the page's escapes read.
file(READ ${MAN_PAGE} page)
string(FIND "${page}" "\nTell results, messages and errors apart" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "${MAN_PAGE} has no script to tell outcomes apart")
endif()
string(SUBSTRING "${page}" ${begin} -1 page)
if(NOT page MATCHES "\n\\.EX\n(.*)\n\\.EE\n")
  message(FATAL_ERROR "the script is not in an .EX example")
endif()
string(FIND "${CMAKE_MATCH_1}" "\n.EE\n" end)
string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${end} script)
string(REPLACE "\\-" "-" script "${script}")
string(REPLACE "\\(aq" "'" script "${script}")
string(REPLACE "\\(dq" "\"" script "${script}")
if(script MATCHES "\\\\")
  message(FATAL_ERROR "cannot read the escapes in the script:\n${script}")
endif()
file(WRITE ${WORK_DIR}/tell_apart.sh "${script}\n")

# Runs the script in a folder of its own, with `system` as system.txt and
# `program` as the calc_matrix on the search path, and fails unless it
# ends with `expected_status` and writes `expected_err` on standard error
# (a regular expression).
function(expect_script name system program expected_status expected_err)
  set(dir ${WORK_DIR}/${name})
  file(MAKE_DIRECTORY ${dir}/bin)
  if(EMULATOR AND program STREQUAL PROGRAM)
    # The program under the emulator, by the name the script calls.
    file(WRITE ${dir}/bin/calc_matrix
         "#!/bin/sh\nexec '${EMULATOR}' '${program}' \"$@\"\n")
    file(CHMOD ${dir}/bin/calc_matrix
         PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  else()
    file(CREATE_LINK ${program} ${dir}/bin/calc_matrix SYMBOLIC)
  endif()
  file(COPY_FILE ${system} ${dir}/system.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env
                          "PATH=${dir}/bin:$ENV{PATH}" LC_ALL=C.UTF-8
                          sh ${WORK_DIR}/tell_apart.sh
                  WORKING_DIRECTORY ${dir}
                  RESULT_VARIABLE status
                  OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status STREQUAL expected_status OR NOT out STREQUAL ""
     OR NOT err MATCHES "${expected_err}")
    message(SEND_ERROR "${name}: exit status ${status}, expected "
                       "${expected_status}\nstandard output:\n${out}\n"
                       "standard error:\n${err}\nexpected: ${expected_err}")
  endif()
endfunction()

# Stand-ins that end with the last-resort statuses.
foreach(number 217 234)
  file(WRITE ${WORK_DIR}/exit_${number}
       "#!/bin/sh\necho 'Runtime error ${number} at 00401000' >&2\n"
       "exit ${number}\n")
  file(CHMOD ${WORK_DIR}/exit_${number}
       PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()

file(WRITE ${WORK_DIR}/results.txt "2\n1,2,5\n3,4,6\n")
expect_script(results ${WORK_DIR}/results.txt ${PROGRAM} 0 "^$")
expect_script(message ${FIXTURES}/singular.txt ${PROGRAM} 1
              "^入力された方程式は解けません\n$")
expect_script(error ${FIXTURES}/empty_first_line.txt ${PROGRAM} 1
              "EStringListError.*\nfailed with exit status 1\n$")
expect_script(signal ${FIXTURES}/field_overflow.txt ${PROGRAM} 1
              "EOverflow.*\nended by signal 8\n$")
expect_script(runtime_error_217 ${WORK_DIR}/results.txt ${WORK_DIR}/exit_217
              1 "^Runtime error 217 at 00401000\nfailed with exit status 217\n$")
expect_script(runtime_error_234 ${WORK_DIR}/results.txt ${WORK_DIR}/exit_234
              1 "^Runtime error 234 at 00401000\nfailed with exit status 234\n$")
