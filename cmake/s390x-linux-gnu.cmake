# 64-bit IBM Z Linux, Debian's s390x, the one big-endian architecture of
# Debian's, with Debian's g++-s390x-linux-gnu. The architecture's libraries
# that the tests link and run with (its C library, gconv modules included,
# the C++ runtime and libvterm) are unpacked by scripts/sysroot into
# build/sysroot-s390x, rather than installed through multiarch, where
# Debian 12's mirror has held s390x's C library at an older version than
# the machine's; qemu-user runs the programs in that root (-L).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(SUMLISTS_TRIPLET s390x-linux-gnu)
set(SUMLISTS_DEBIAN_ARCH s390x)
get_filename_component(SUMLISTS_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/sysroot-s390x ABSOLUTE)
if(NOT EXISTS ${SUMLISTS_SYSROOT}/versions)
    message(FATAL_ERROR "${SUMLISTS_SYSROOT} is not made yet: "
                        "bash scripts/sysroot s390x build/sysroot-s390x $(grep -v '^#' scripts/s390xpackages)")
endif()
set(CMAKE_FIND_ROOT_PATH ${SUMLISTS_SYSROOT})
set(SUMLISTS_QEMU qemu-s390x-static -L ${SUMLISTS_SYSROOT})
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
