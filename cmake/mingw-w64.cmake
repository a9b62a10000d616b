# Cross-builds the programs for 64-bit Windows with Debian's MinGW-w64
# compiler (the -posix variant, which has std::thread and std::mutex):
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# The programs and tests are linked statically against libgcc, libstdc++ and
# winpthread, so each .exe runs on its own. ctest runs them through wine64
# (CMAKE_CROSSCOMPILING_EMULATOR); give -DCMAKE_CROSSCOMPILING_EMULATOR=...
# to run them some other way (scripts/test-windows.sh runs them as an
# ordinary user).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QZ_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QZ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QZ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QZ_MINGW_TRIPLE}-windres)

# Headers and libraries from the cross tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QZ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No DLLs beside the programs: libgcc, libstdc++ and winpthread go into each
# .exe (-static takes winpthread's static library too).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian installs wine64 in wine's library folder, not on PATH.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QZ_WINE64 NAMES wine64
               PATHS /usr/lib/wine /usr/lib64/wine /usr/lib/x86_64-linux-gnu/wine
               NO_CMAKE_FIND_ROOT_PATH)
  if(QZ_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QZ_WINE64} CACHE STRING
        "How the build runs a Windows program (tests)")
  endif()
endif()
