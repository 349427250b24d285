# Cross-compiles the Linux program for the target SUMLISTS_TARGET of the
# table of targets (packaging/targets), a Debian architecture, with
# Debian's cross compiler for its triplet, and runs what it builds as the
# table says: on the machine itself, or under qemu-user (package
# qemu-user-static).
#
# The libraries the tests link (libvterm) and the C library they run with,
# gconv modules included, are the architecture's own Debian packages:
# installed beside the machine's through dpkg's multiarch (libc6:arm64,
# libvterm-dev:arm64), where qemu-user finds their dynamic loader as the
# architecture's packages put it; or, for a target whose tests run in a
# root, unpacked by scripts/sysroot into build/sysroot-TARGET, which
# qemu-user runs the programs in (-L).
set(CMAKE_SYSTEM_NAME Linux)
include(${CMAKE_CURRENT_LIST_DIR}/toolchaintarget.cmake)

# The processor as the kernel names it (uname -m), where the triplet's first
# word is not that name.
set(processors arm-linux-gnueabihf armv7l powerpc64le-linux-gnu ppc64le)
list(FIND processors ${SUMLISTS_TRIPLET} at)
if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET processors ${at} CMAKE_SYSTEM_PROCESSOR)
else()
    string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${SUMLISTS_TRIPLET})
endif()

set(CMAKE_C_COMPILER ${SUMLISTS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SUMLISTS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${SUMLISTS_TRIPLET})

# The machine's own programs; the architecture's libraries, headers and
# packages, which multiarch puts under /usr/lib/TRIPLET and /usr/include,
# or scripts/sysroot under the root.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Programs built here run under the table's runner, if any: the tests, and
# the program the end-to-end tests start; a root target's in its root.
set(CMAKE_CROSSCOMPILING_EMULATOR ${SUMLISTS_RUNNER})
if(SUMLISTS_TESTS STREQUAL "root")
    get_filename_component(SUMLISTS_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/sysroot-${SUMLISTS_TARGET} ABSOLUTE)
    if(NOT EXISTS ${SUMLISTS_SYSROOT}/versions)
        message(FATAL_ERROR "${SUMLISTS_SYSROOT} is not made yet: bash scripts/sysroots")
    endif()
    set(CMAKE_FIND_ROOT_PATH ${SUMLISTS_SYSROOT})
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -L ${SUMLISTS_SYSROOT})
endif()

# The Debian architecture the packages are for, and the one dpkg-buildflags
# gives the flags of.
set(SUMLISTS_DEBIAN_ARCH ${SUMLISTS_TARGET} CACHE STRING "The Debian architecture built for")
