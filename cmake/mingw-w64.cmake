# Cross-compiles a Windows program, the target SUMLISTS_TARGET of the table
# of targets (packaging/targets), with Debian's MinGW-w64 toolchain for its
# triplet (package g++-mingw-w64-i686 or g++-mingw-w64-x86-64), and runs
# what it builds under Wine (the 64-bit one under its 64-bit loader, package
# wine64).
set(CMAKE_SYSTEM_NAME Windows)
include(${CMAKE_CURRENT_LIST_DIR}/toolchaintarget.cmake)
# The processor as Windows names it.
if(SUMLISTS_TRIPLET MATCHES "^x86_64-")
    set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
    set(CMAKE_SYSTEM_PROCESSOR x86)
endif()

# The posix flavour: its C++ library has std::mutex and std::thread, which
# GoogleTest uses.
set(CMAKE_C_COMPILER ${SUMLISTS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SUMLISTS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SUMLISTS_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SUMLISTS_TRIPLET})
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
