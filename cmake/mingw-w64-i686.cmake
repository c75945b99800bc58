# Cross-compiles for 32-bit Windows on Debian with mingw-w64 (POSIX threads,
# for std::thread and std::mutex), as the programs around the tool are built:
# a 32-bit program runs on every Windows a school has, and Windows redirects
# its writes beside Horvalen as it does Horvalen's. Every executable is linked
# statically, so it needs only Windows' own DLLs, and may use 4 GB of memory
# on 64-bit Windows (--large-address-aware). Programs built here run under
# Wine (see scripts/wine-run.sh), in a Wine prefix of the build tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(THP_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${THP_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${THP_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${THP_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${THP_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--large-address-aware")

set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh;${CMAKE_BINARY_DIR}/wine")
