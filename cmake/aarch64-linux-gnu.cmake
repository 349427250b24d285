# 64-bit Arm Linux, Debian's arm64 (Raspberry Pi 4 and 5, Arm servers), with
# Debian's g++-aarch64-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SUMLISTS_TRIPLET aarch64-linux-gnu)
set(SUMLISTS_DEBIAN_ARCH arm64)
set(SUMLISTS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
