# SPDX-License-Identifier: AGPL-3.0-or-later
# Debian's cross compiler for 64-bit ARM (g++-aarch64-linux-gnu), with the ARM libraries that
# Debian installs beside the machine's own (the packages of architecture arm64, which
# scripts/setup.sh adds). The tests run under the user-mode emulator; ctest and the test
# discovery start them through it:
#   cmake -B build-arm64 --toolchain cmake/aarch64-linux-gnu.toolchain.cmake -DVYRE_CHAIN_TESTS_ONLY=ON
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(vyre_target_triple aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${vyre_target_triple}-gcc)
set(CMAKE_CXX_COMPILER ${vyre_target_triple}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${vyre_target_triple})
# Debian's wrapper reads the ARM libraries' package descriptions, never the machine's own.
set(PKG_CONFIG_EXECUTABLE ${vyre_target_triple}-pkg-config CACHE FILEPATH "pkg-config for the target")

# The machine's own programs (the emulator, Python, the framework's helper) stay usable.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

find_program(VYRE_QEMU_AARCH64 qemu-aarch64 REQUIRED)
# The program starts with the cross compiler's dynamic loader, and it must find the C library of
# the same build first: the machine's library cache points to the arm64 package's libc, a later
# revision, whose private state the loader lays out otherwise, and the first thread a program
# starts then never returns. The libraries of the arm64 packages come after.
set(CMAKE_CROSSCOMPILING_EMULATOR "${VYRE_QEMU_AARCH64};-L;/usr/${vyre_target_triple}"
    "-E;LD_LIBRARY_PATH=/usr/${vyre_target_triple}/lib:/usr/lib/${vyre_target_triple}")
