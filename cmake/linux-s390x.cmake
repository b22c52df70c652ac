# Cross build for big-endian 64-bit IBM Z Linux (Debian: g++-s390x-linux-gnu). The programs run
# under QEMU's user-mode emulation with the target's libraries.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(LINUX_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/${LINUX_TRIPLET})
