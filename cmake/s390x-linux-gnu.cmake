# Cross build for s390x Linux, the big-endian processor, with Debian's
# cross compiler:
#   cmake -S . -B build-s390x -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake \
#     [-DCALC_MATRIX_S390X_SYSROOT=DIR]
# The target's programs run under qemu-user, called explicitly, through
# the script s390x-emulator that configuring writes into the build folder:
# ctest goes through it (CMAKE_CROSSCOMPILING_EMULATOR), the end-to-end
# tests start the program through it, and tools/compare_platforms.py takes
# it as --emulator.
#
# The compiler links against its own C library (/usr/s390x-linux-gnu), but
# the programs run on the target's: that one brings the character-set
# conversion modules that the failure report needs. It is the multiarch
# libc6:s390x at the system root where that package can be installed, and
# otherwise a system root unpacked from the target's own packages, named in
# CALC_MATRIX_S390X_SYSROOT:
#   apt-get download libc6:s390x libstdc++6:s390x libgcc-s1:s390x
#   for p in *.deb; do dpkg-deb -x "$p" DIR; done
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

# Configuring's trial compilations read this file again, with these.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CALC_MATRIX_QEMU
     CALC_MATRIX_S390X_SYSROOT)

# The emulator: the one given in CALC_MATRIX_QEMU, or qemu-s390x-static
# (Debian's qemu-user-static) or qemu-s390x found on the path.
if(NOT CALC_MATRIX_QEMU)
  find_program(CALC_MATRIX_QEMU NAMES qemu-s390x-static qemu-s390x)
endif()
if(NOT CALC_MATRIX_QEMU)
  message(FATAL_ERROR "No s390x emulator found: install qemu-user-static "
                      "or give its path in CALC_MATRIX_QEMU")
endif()

set(emulator_options "")
if(CALC_MATRIX_S390X_SYSROOT)
  get_filename_component(sysroot "${CALC_MATRIX_S390X_SYSROOT}" ABSOLUTE)
  if(NOT EXISTS "${sysroot}/lib/ld64.so.1")
    message(FATAL_ERROR "CALC_MATRIX_S390X_SYSROOT (${sysroot}) holds no "
                        "s390x C library (lib/ld64.so.1)")
  endif()
  set(emulator_options "-L '${sysroot}'")
  # Packages of the target unpacked there too (libgtest-dev:s390x) are found.
  list(APPEND CMAKE_FIND_ROOT_PATH "${sysroot}")
elseif(NOT EXISTS /lib/ld64.so.1 OR
       NOT EXISTS /usr/lib/s390x-linux-gnu/gconv/gconv-modules)
  message(FATAL_ERROR "No s390x C library to run the programs on: install "
                      "libc6:s390x, or unpack it with libstdc++6:s390x and "
                      "libgcc-s1:s390x into a folder (apt-get download, "
                      "dpkg-deb -x) and give it in CALC_MATRIX_S390X_SYSROOT")
endif()

# One word for every caller, which the end-to-end tests need.
set(emulator_script "${CMAKE_BINARY_DIR}/s390x-emulator")
file(WRITE "${emulator_script}"
     "#!/bin/sh\nexec '${CALC_MATRIX_QEMU}' ${emulator_options} \"$@\"\n")
file(CHMOD "${emulator_script}" PERMISSIONS OWNER_READ OWNER_WRITE
     OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${emulator_script}")
