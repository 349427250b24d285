# 64-bit little-endian POWER Linux, Debian's ppc64el (POWER8 and later
# servers), with Debian's g++-powerpc64le-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(SUMLISTS_TRIPLET powerpc64le-linux-gnu)
set(SUMLISTS_DEBIAN_ARCH ppc64el)
set(SUMLISTS_QEMU qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
