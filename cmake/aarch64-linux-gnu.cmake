# Cross build for aarch64 Linux with Debian's cross compiler and multiarch
# libraries:
#   cmake -S . -B build-aarch64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# The tests run the target's programs under qemu-user, called explicitly:
# ctest goes through CMAKE_CROSSCOMPILING_EMULATOR, and the end-to-end tests
# start the program through the same emulator. The target's dynamic loader
# and shared libraries come from the multiarch packages at the system root
# (libc6:arm64, libstdc++6:arm64), where the emulator finds them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The emulator: the one given in CALC_MATRIX_QEMU, or qemu-aarch64-static
# (Debian's qemu-user-static) or qemu-aarch64 found on the path.
if(NOT CALC_MATRIX_QEMU)
  find_program(CALC_MATRIX_QEMU NAMES qemu-aarch64-static qemu-aarch64)
endif()
if(NOT CALC_MATRIX_QEMU)
  message(FATAL_ERROR "No aarch64 emulator found: install qemu-user-static "
                      "or give its path in CALC_MATRIX_QEMU")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CALC_MATRIX_QEMU})

# Libraries and packages are found in the target's multiarch folders
# (/usr/lib/aarch64-linux-gnu), which CMake searches by the compiler's
# library architecture; the cross compiler brings its own headers and C
# library under /usr/aarch64-linux-gnu.
