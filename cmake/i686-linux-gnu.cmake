# Build for i386 (32-bit x86) Linux on an x86-64 Debian machine, with
# Debian's i686 compiler and the i386 multiarch libraries:
#   cmake -S . -B build-i386 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
# An x86-64 kernel runs i386 programs itself, so there is no emulator: ctest
# and the end-to-end tests run the target's programs directly. The dynamic
# loader and shared libraries come from the multiarch packages at the
# system root (libc6:i386, libstdc++6:i386, libgtest-dev:i386).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# Libraries and packages are found in the target's multiarch folders
# (/usr/lib/i386-linux-gnu), which CMake searches by the compiler's library
# architecture; the cross compiler brings its own headers and C library
# under /usr/i686-linux-gnu.
