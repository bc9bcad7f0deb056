# Cross-compiling for Windows x64 with MinGW-w64 (Debian:
# g++-mingw-w64-x86-64-win32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(FLUID_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FLUID_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${FLUID_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${FLUID_MINGW_PREFIX}-windres)

# Libraries built for Windows (GLFW, libpng) are installed under
# FLUID_WINDOWS_PREFIX and found there and in the MinGW-w64 tree, never in
# the build machine's /usr.
set(FLUID_WINDOWS_PREFIX "" CACHE PATH "Where libraries built for Windows are installed")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FLUID_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${FLUID_MINGW_PREFIX} ${FLUID_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The static zlib (libz.a), not the import library of zlib1.dll: the
# programs carry everything but the system's own DLLs.
set(ZLIB_USE_STATIC_LIBS ON)

# The programs and tests run here under wine (wine64), through a script that
# keeps wine's prefixes apart from the machine's.
find_program(FLUID_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(FLUID_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
