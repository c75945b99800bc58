# Cross-compiles for Windows x64 on Debian with mingw-w64 (POSIX threads, for
# std::thread and std::mutex). Every executable is linked statically, so it
# needs only Windows' own DLLs; programs built here run under Wine (see
# scripts/wine-run.sh), in a Wine prefix of the build tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(THP_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${THP_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${THP_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${THP_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${THP_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh;${CMAKE_BINARY_DIR}/wine")
