# Cross-building the Windows program (x86-64) on Debian with mingw-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# (`make windows` does this). Needs the package g++-mingw-w64-x86-64; the
# posix thread model's compiler is used where it is installed, else the
# default one. The program is linked statically: it needs no DLL beyond
# those of Windows itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KETRIL_MINGW_PREFIX x86_64-w64-mingw32)
find_program(KETRIL_MINGW_CXX NAMES ${KETRIL_MINGW_PREFIX}-g++-posix ${KETRIL_MINGW_PREFIX}-g++)
if(NOT KETRIL_MINGW_CXX)
  message(FATAL_ERROR "${KETRIL_MINGW_PREFIX}-g++ not found: ./scripts/install-deps g++-mingw-w64-x86-64")
endif()
find_program(KETRIL_MINGW_CC NAMES ${KETRIL_MINGW_PREFIX}-gcc-posix ${KETRIL_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${KETRIL_MINGW_CXX})
set(CMAKE_C_COMPILER ${KETRIL_MINGW_CC})
set(CMAKE_RC_COMPILER ${KETRIL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KETRIL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run-time libraries and the thread library inside the .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
