# Cross build for 32-bit x86 Linux (Debian: g++-i686-linux-gnu). The arithmetic runs on the x87
# unit alone, as the compiler's default has it: no SSE. The x86-64 kernel runs the programs
# directly.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LINUX_TRIPLET i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)

# -fno-ipa-modref: with link-time optimization, GCC 12 for this target reads structures that
# functions return by value before the stores that fill them, now in one test, now in another as
# the code around them changes, when its interprocedural mod/ref analysis is on
# (number_reader_test shows it). The analysis is turned off for everything built here.
set(CMAKE_CXX_FLAGS_INIT "-march=i686 -mfpmath=387 -fno-ipa-modref")
