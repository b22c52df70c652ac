# Cross build for 32-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-i686-posix): the x87
# arithmetic of the program's own platform. The programs are linked statically and need no DLL
# beyond the system's; they run under 32-bit Wine (Debian: wine32), in the Wine prefix that
# WINEPREFIX names (see tests/windows/).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program statically linked, the test programs too: Wine finds no MinGW DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The 32-bit Wine loader (the 64-bit one cannot start a 32-bit program).
set(DOLLAR_EURO_WINE_LOADER /usr/lib/wine/wine CACHE FILEPATH "The Wine loader of the target")
set(CMAKE_CROSSCOMPILING_EMULATOR ${DOLLAR_EURO_WINE_LOADER})
