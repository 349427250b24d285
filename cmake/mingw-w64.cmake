# Cross-compiles a Windows program with Debian's MinGW-w64 toolchain for the
# triplet SUMLISTS_MINGW_TRIPLET, set by the architecture's own toolchain
# file, which includes this one, and runs what it builds under Wine.
set(CMAKE_SYSTEM_NAME Windows)

# The posix flavour: its C++ library has std::mutex and std::thread, which
# GoogleTest uses.
set(CMAKE_C_COMPILER ${SUMLISTS_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SUMLISTS_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SUMLISTS_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SUMLISTS_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthreads are linked in where anything uses
# them; the C runtime is the system's msvcrt.dll. The program needs nothing
# beyond the system's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs built here run under Wine, all in one prefix of this build tree, so
# that its slow first start happens once.
set(CMAKE_CROSSCOMPILING_EMULATOR env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix"
    "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
