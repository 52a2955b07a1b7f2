# `cpack -G DEB` builds a Debian package that holds exactly the installed
# files under /usr, with sound permissions and control fields, and whose
# program runs once extracted.
#
# Variables: BUILD_DIR, the build tree; WORK_DIR, a folder of this test's own;
# EMULATOR, what runs the program in a cross build (else empty); VERSION,
# the project's version; ARCHITECTURE, the Debian name of the target's
# processor; FIXTURES, the folder of fixture files; CPACK, DPKG_DEB,
# DPKG_SHLIBDEPS and FILE_PROGRAM, the tools (the last two are what CPack
# needs to compute the package's dependencies).
include(${CMAKE_CURRENT_LIST_DIR}/expected_install.cmake)

if(NOT DPKG_DEB OR NOT DPKG_SHLIBDEPS OR NOT FILE_PROGRAM)
  message("Skipped: building the package needs dpkg-deb, dpkg-shlibdeps "
          "and file (Debian: dpkg-dev, file)")
  return()
endif()

function(run)
  execute_process(COMMAND ${ARGN}
                  RESULT_VARIABLE status
                  OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status STREQUAL "0")
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}: exit status ${status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run(${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -G DEB -B ${WORK_DIR})

# Control fields.
file(GLOB package ${WORK_DIR}/*.deb)
list(LENGTH package count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${package}")
endif()
run(${DPKG_DEB} -f ${package} Package Version Architecture Section Maintainer)
set(fields "${out}")
if(NOT fields MATCHES "^Package: calc-matrix\nVersion: ${VERSION}\nArchitecture: (${ARCHITECTURE})\nSection: math\nMaintainer: [^\n]+ <[^\n]+@[^\n]+>\n$")
  message(FATAL_ERROR "control fields:\n${fields}")
endif()
get_filename_component(name ${package} NAME)
if(NOT name STREQUAL "calc-matrix_${VERSION}_${CMAKE_MATCH_1}.deb")
  message(FATAL_ERROR "package file name: ${name}")
endif()
# A single field is printed without its name.
run(${DPKG_DEB} -f ${package} Depends)
if(NOT out MATCHES "^(.*, )?libc6( \\([^)]*\\))?(,|\n)")
  message(FATAL_ERROR "no dependency on libc6:\n${out}")
endif()
run(${DPKG_DEB} -f ${package} Description)
if(NOT out MATCHES "^[^\n]+\n( [^\n]+\n)+$")
  message(FATAL_ERROR "the description needs a summary and a long text:\n${out}")
endif()

# Contents: the installed files and the package's own, owned by root, the
# program executable and every other file read-only for all but root.
run(${DPKG_DEB} -c ${package})
string(REGEX MATCHALL "[^\n]+" entries "${out}")
set(found "")
foreach(entry IN LISTS entries)
  if(entry MATCHES "^d")
    continue()
  endif()
  if(NOT entry MATCHES "^(-[rwx-]+) root/root +[0-9]+ [0-9-]+ [0-9:]+ \\./usr/(.+)$")
    message(FATAL_ERROR "unexpected entry: ${entry}")
  endif()
  set(mode ${CMAKE_MATCH_1})
  set(path ${CMAKE_MATCH_2})
  if(path STREQUAL "bin/calc_matrix")
    set(expected_mode -rwxr-xr-x)
  else()
    set(expected_mode -rw-r--r--)
  endif()
  if(NOT mode STREQUAL expected_mode)
    message(FATAL_ERROR "${path} has mode ${mode}, not ${expected_mode}")
  endif()
  list(APPEND found ${path})
endforeach()
set(packed_files ${INSTALLED_FILES} ${PACKAGE_ONLY_FILES})
expect_files("packed under usr/" packed_files ${found})

# The extracted program is stripped: it must still solve, and still report
# an error that escapes the run.
set(root ${WORK_DIR}/root)
run(${DPKG_DEB} -x ${package} ${root})
expect_example_solved(${root}/usr/bin/calc_matrix ${root}/usr/${EXAMPLE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
                        ${EMULATOR} ${root}/usr/bin/calc_matrix
                        ${FIXTURES}/empty_first_line.txt
                RESULT_VARIABLE status
                ERROR_VARIABLE err)
if(NOT status STREQUAL "1"
   OR NOT err MATCHES "^EStringListError[^\n]* calc_matrix [^\n]* [0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F] [^\n]*\n[^\n]* \\(0\\)\\.\n$")
  message(FATAL_ERROR "empty first line: exit status ${status}, report:\n${err}")
endif()
