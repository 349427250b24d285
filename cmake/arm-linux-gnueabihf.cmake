# 32-bit Arm Linux with hardware floating point, Debian's armhf (older
# Raspberry Pi), with Debian's g++-arm-linux-gnueabihf.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(SUMLISTS_TRIPLET arm-linux-gnueabihf)
set(SUMLISTS_DEBIAN_ARCH armhf)
set(SUMLISTS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
