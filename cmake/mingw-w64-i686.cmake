# Cross-building for 32-bit Windows with MinGW-w64 (Debian's g++-mingw-w64-i686), tests run under Wine.
#
# The -posix compilers are used: GoogleTest needs the standard thread library, which the win32 thread model
# lacks. Everything is linked statically (libstdc++, libgcc, winpthread), so the DLL and the programs need
# nothing beyond the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(KASPOTRD_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KASPOTRD_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KASPOTRD_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KASPOTRD_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KASPOTRD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs run under 32-bit Wine. Their cases are listed when ctest runs, not at build time, so building
# needs no Wine.
find_program(KASPOTRD_WINE wine)
if(KASPOTRD_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KASPOTRD_WINE})
endif()
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
