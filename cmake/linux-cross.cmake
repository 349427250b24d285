# Cross-compiles the Linux program for another architecture with Debian's
# cross compiler for the triplet SUMLISTS_TRIPLET, and runs what it builds
# under qemu-user (package qemu-user-static), set by the architecture's own
# toolchain file, which includes this one.
#
# The libraries the tests link (libvterm) and the C library they run with,
# gconv modules included, are the architecture's own Debian packages,
# installed beside the machine's through dpkg's multiarch (libc6:arm64,
# libvterm-dev:arm64): qemu-user finds their dynamic loader where the
# architecture's packages put it, so it needs no root of its own.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${SUMLISTS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SUMLISTS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${SUMLISTS_TRIPLET})

# The machine's own programs; the architecture's libraries, headers and
# packages, which multiarch puts under /usr/lib/TRIPLET and /usr/include.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Programs built here run under the emulator: the tests, and the program the
# end-to-end tests start.
set(CMAKE_CROSSCOMPILING_EMULATOR ${SUMLISTS_QEMU})

# The Debian architecture the packages are for, and the one dpkg-buildflags
# gives the flags of.
set(SUMLISTS_DEBIAN_ARCH ${SUMLISTS_DEBIAN_ARCH} CACHE STRING "The Debian architecture built for")
