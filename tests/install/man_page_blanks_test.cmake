# The blank bytes that the manual page names under FILE FORMAT are those
# that separate fields: for every byte b of a line but NUL, CR, LF and the
# comma, the equation line "2<b>5" of a system of one unknown is solved
# (2.5) when the page calls b a blank, and is one field, so too few
# columns, when it does not.
#
# Variables: MAN_PAGE, the configured page; PROGRAM, the program; EMULATOR,
# what runs it in a cross build (else empty); ICONV, the iconv program;
# WORK_DIR, a folder of this test's own.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

file(READ ${MAN_PAGE} page)
if(NOT page MATCHES "A blank is any byte from 0x([0-9A-F][0-9A-F])[ \n]to[ \n]0x([0-9A-F][0-9A-F])")
  message(FATAL_ERROR "${MAN_PAGE} names no range of blank bytes")
endif()
math(EXPR first "0x${CMAKE_MATCH_1}")
math(EXPR last "0x${CMAKE_MATCH_2}")

# The message for a first equation with too few fields, in EUC-JP.
file(WRITE ${WORK_DIR}/too_few_columns.utf8 "0行目の列の数が足りません\n")
execute_process(COMMAND ${ICONV} -f UTF-8 -t EUC-JP
                INPUT_FILE ${WORK_DIR}/too_few_columns.utf8
                OUTPUT_VARIABLE too_few_columns
                RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "iconv cannot convert the message")
endif()

set(wrong "")
foreach(byte RANGE 1 255)
  if(byte EQUAL 10 OR byte EQUAL 13 OR byte EQUAL 44)
    continue()
  endif()
  string(ASCII ${byte} character)
  file(WRITE ${WORK_DIR}/system.txt "1\n2${character}5\n")
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${WORK_DIR}/system.txt
                  OUTPUT_VARIABLE out
                  ERROR_VARIABLE err
                  RESULT_VARIABLE status)
  if(byte GREATER_EQUAL first AND byte LESS_EQUAL last)
    set(expected "2.5\n")
  else()
    set(expected "${too_few_columns}")
  endif()
  if(NOT out STREQUAL expected OR NOT err STREQUAL "" OR NOT status STREQUAL "0")
    math(EXPR hex "${byte}" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND wrong " ${hex}")
  endif()
endforeach()
if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "the manual page's blanks are 0x${CMAKE_MATCH_1} to "
                      "0x${CMAKE_MATCH_2}; the program disagrees on:${wrong}")
endif()
