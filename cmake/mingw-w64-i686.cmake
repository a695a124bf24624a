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
# Doubles in SSE2 registers, as Microsoft's compiler computes them for 32-bit Windows by default: GCC's i686
# default, the x87 unit, keeps 80 bits between steps, and a mean exactly on a half can then round the other way.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_FIND_ROOT_PATH /usr/${KASPOTRD_MINGW_PREFIX})
# libpng and libtiff, cross-built by scripts/windows-deps.sh, are found in their own prefix.
if(KASPOTRD_WINDOWS_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KASPOTRD_WINDOWS_DEPS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# Debian's zlib for MinGW comes as a DLL and as a static library: the static one, like everything else.
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs run under 32-bit Wine. Their cases are listed when ctest runs, not at build time, so building
# needs no Wine.
find_program(KASPOTRD_WINE wine)
if(KASPOTRD_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KASPOTRD_WINE})
endif()
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
