# 32-bit PC Linux, Debian's i386, with Debian's g++-i686-linux-gnu. An x86-64
# machine runs what it builds itself, with the architecture's libraries
# installed beside its own: no emulator.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SUMLISTS_TRIPLET i686-linux-gnu)
set(SUMLISTS_DEBIAN_ARCH i386)
set(SUMLISTS_QEMU "")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
