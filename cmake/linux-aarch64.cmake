# Cross build for 64-bit ARM Linux (Debian: g++-aarch64-linux-gnu). The programs run under
# QEMU's user-mode emulation with the target's libraries.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LINUX_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${LINUX_TRIPLET})
