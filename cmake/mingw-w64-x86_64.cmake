# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZARVEX_WINDOWS_DEPS=<prefix>
# ZARVEX_WINDOWS_DEPS is the prefix holding our static libpng, zlib and expat; it is
# searched before the compiler's own folder so Debian's mingw zlib is never picked.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZARVEX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZARVEX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZARVEX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZARVEX_MINGW_PREFIX}-windres)
set(CMAKE_AR ${ZARVEX_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZARVEX_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

# try_compile projects re-read this file: hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZARVEX_WINDOWS_DEPS)
if(NOT ZARVEX_WINDOWS_DEPS AND DEFINED ENV{ZARVEX_WINDOWS_DEPS})
  set(ZARVEX_WINDOWS_DEPS $ENV{ZARVEX_WINDOWS_DEPS})
endif()

set(CMAKE_FIND_ROOT_PATH ${ZARVEX_WINDOWS_DEPS} /usr/${ZARVEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: the module must need nothing beside the system's DLLs.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# The C and C++ runtimes and winpthread go into every binary.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# M_PI and friends, as glibc offers them by default.
set(CMAKE_C_FLAGS_INIT "-D_USE_MATH_DEFINES")
set(CMAKE_CXX_FLAGS_INIT "-D_USE_MATH_DEFINES")

# Test programs run under Wine, through a wrapper that starts a program again
# when Wine could not start it at all.
find_program(ZARVEX_WINE NAMES wine wine64)
if(ZARVEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ${ZARVEX_WINE})
endif()

# pkg-config looks at our prefix only, never at the build machine's libraries.
if(ZARVEX_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${ZARVEX_WINDOWS_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
