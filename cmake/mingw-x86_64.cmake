# Cross-compiles the 64-bit x86 Windows program with Debian's MinGW-w64
# toolchain (package g++-mingw-w64-x86-64), and runs what it builds under
# Wine's 64-bit loader (package wine64).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(SUMLISTS_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
