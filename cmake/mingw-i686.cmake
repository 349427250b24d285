# Cross-compiles the 32-bit x86 Windows program with Debian's MinGW-w64
# toolchain (package g++-mingw-w64-i686), and runs what it builds under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(SUMLISTS_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
