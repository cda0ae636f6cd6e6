# Cross-building for Windows with Debian's mingw-w64 compilers. QUARNEL_TEST_MINGW_ARCH is
# x86_64 (the default) or i686. The posix thread model gives std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT QUARNEL_TEST_MINGW_ARCH)
    set(QUARNEL_TEST_MINGW_ARCH x86_64)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUARNEL_TEST_MINGW_ARCH)
set(CMAKE_SYSTEM_PROCESSOR "${QUARNEL_TEST_MINGW_ARCH}")
set(triplet "${QUARNEL_TEST_MINGW_ARCH}-w64-mingw32")

set(CMAKE_C_COMPILER "${triplet}-gcc-posix")
set(CMAKE_CXX_COMPILER "${triplet}-g++-posix")
set(CMAKE_RC_COMPILER "${triplet}-windres")

set(CMAKE_FIND_ROOT_PATH "/usr/${triplet}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's C, C++ and thread runtimes inside every program and library, so that a folder
# of our .exe and .dll files needs nothing beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Programs built here run under wine: the 64-bit loader for x86_64, the 32-bit one for i686.
if(QUARNEL_TEST_MINGW_ARCH STREQUAL "i686")
    find_program(QUARNEL_TEST_WINE NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
else()
    find_program(QUARNEL_TEST_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
endif()
if(QUARNEL_TEST_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine.sh"
        "${QUARNEL_TEST_WINE}")
endif()
