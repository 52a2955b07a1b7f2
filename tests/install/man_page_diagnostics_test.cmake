# The messages that the manual page lists under DIAGNOSTICS are the bytes
# the program prints: each tag line of the "Messages" list, with its
# italic placeholders filled in and converted to EUC-JP, must equal the
# output of a run on a file that causes it.
#
# Variables: MAN_PAGE, the configured page; PROGRAM, the program; EMULATOR,
# what runs it in a cross build (else empty); FIXTURES, the folder of
# fixture files; ICONV, the iconv program; WORK_DIR, a folder of this
# test's own.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# The "Messages" subsection: from its heading to the next heading.
file(READ ${MAN_PAGE} page)
string(FIND "${page}" "\n.SS Messages\n" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "${MAN_PAGE} has no subsection \"Messages\"")
endif()
math(EXPR begin "${begin} + 1")
string(SUBSTRING "${page}" ${begin} -1 section)
string(FIND "${section}" "\n.S" end)
string(SUBSTRING "${section}" 0 ${end} section)

# Each tag line becomes a message with "<name>" for each placeholder: plain
# text, or `.IR` with placeholders and text in turn.
string(REGEX MATCHALL "\n\\.TP\n[^\n]*" tags "${section}")
set(messages "")
foreach(tag IN LISTS tags)
  string(REGEX REPLACE "^\n\\.TP\n" "" line "${tag}")
  if(line MATCHES "\\\\|\"")
    message(FATAL_ERROR "cannot read the escapes in the tag line: ${line}")
  elseif(line MATCHES "^\\.IR ")
    string(SUBSTRING "${line}" 4 -1 arguments)
    separate_arguments(arguments UNIX_COMMAND "${arguments}")
    set(text "")
    set(italic TRUE)
    foreach(argument IN LISTS arguments)
      if(italic)
        string(APPEND text "<${argument}>")
        set(italic FALSE)
      else()
        string(APPEND text "${argument}")
        set(italic TRUE)
      endif()
    endforeach()
  elseif(line MATCHES "^\\.")
    message(FATAL_ERROR "cannot read the request in the tag line: ${line}")
  else()
    set(text "${line}")
  endif()
  list(APPEND messages "${text}")
endforeach()
list(LENGTH messages count)
if(NOT count EQUAL 5)
  message(FATAL_ERROR "expected the five messages, found ${count}: ${messages}")
endif()

# Runs the program on `argument` and compares its output with message
# `index`, its placeholders replaced by the `name=value` pairs that follow.
function(expect_message index argument)
  list(GET messages ${index} text)
  foreach(pair IN LISTS ARGN)
    string(REGEX REPLACE "=.*" "" name "${pair}")
    string(REGEX REPLACE "^[^=]*=" "" value "${pair}")
    string(REPLACE "<${name}>" "${value}" text "${text}")
  endforeach()
  if(text MATCHES "<")
    message(FATAL_ERROR "message ${index} has an unexpected placeholder: ${text}")
  endif()
  file(WRITE ${WORK_DIR}/${index}.utf8 "${text}\n")
  execute_process(COMMAND ${ICONV} -f UTF-8 -t EUC-JP
                  INPUT_FILE ${WORK_DIR}/${index}.utf8
                  OUTPUT_FILE ${WORK_DIR}/${index}.expected
                  RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "iconv cannot convert message ${index}: ${text}")
  endif()
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${argument}
                  WORKING_DIRECTORY ${WORK_DIR}
                  OUTPUT_FILE ${WORK_DIR}/${index}.actual
                  ERROR_VARIABLE err
                  RESULT_VARIABLE status)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                          ${WORK_DIR}/${index}.expected
                          ${WORK_DIR}/${index}.actual
                  RESULT_VARIABLE differ)
  if(differ OR NOT status STREQUAL "0" OR NOT err STREQUAL "")
    execute_process(COMMAND ${ICONV} -f EUC-JP -t UTF-8
                    INPUT_FILE ${WORK_DIR}/${index}.actual
                    OUTPUT_VARIABLE actual)
    message(SEND_ERROR "calc_matrix ${argument}\n"
                       "manual page: ${text}\nprogram:     ${actual}"
                       "exit status ${status}, standard error: ${err}")
  endif()
endfunction()

expect_message(0 no_such_file.txt file=no_such_file.txt)
expect_message(1 ${FIXTURES}/too_few_lines.txt)
expect_message(2 ${FIXTURES}/too_few_columns.txt row=1)
expect_message(3 ${FIXTURES}/empty_field.txt row=0 column=1)
expect_message(4 ${FIXTURES}/singular.txt)
