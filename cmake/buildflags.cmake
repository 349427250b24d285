# The flags of the programs that ship, as a distribution builds them.
#
# On Linux: the flags that Debian's dpkg-buildflags gives every package, taken
# from it where it is present so that they follow the distribution (a fixed
# copy of Debian 12's where it is not), with two that Debian 13 adds to them.
# The preset's own CMAKE_CXX_FLAGS hides CXXFLAGS in the environment, and
# CMake reads no CPPFLAGS, so they are asked for here. Debian's stripping
# leaves no .comment section (the compilers' names and versions), nor does
# this (shipasdistributed).
#
# On Windows: the stack protector and fortification that MinGW offers.
#
# On both: no path of the build tree inside the program.

option(SUMLISTS_DISTRIBUTION_FLAGS "Build with the distribution's flags, as its packages are built" OFF)

# The program as the distribution ships it. Stripped without the .comment and
# .note sections, which name the compilers that built it and their versions.
# Linked again when SOURCE_DATE_EPOCH changes, since MinGW's linker writes
# it into a Windows program as its link time.
function(shipasdistributed target)
    if(NOT SUMLISTS_DISTRIBUTION_FLAGS)
        return()
    endif()
    if(WIN32)
        set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.sourcedate)
        file(CONFIGURE OUTPUT ${stamp} CONTENT "$ENV{SOURCE_DATE_EPOCH}\n")
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${stamp})
    else()
        add_custom_command(
            TARGET ${target}
            POST_BUILD
            COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment --remove-section=.note $<TARGET_FILE:${target}>
            VERBATIM)
    endif()
endfunction()

if(NOT SUMLISTS_DISTRIBUTION_FLAGS)
    return()
endif()

# Paths in the debugging information and in assertions as if the tree were
# the current directory, wherever it is; dpkg-buildflags gives the same.
set(prefixmap "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")

if(WIN32)
    # MinGW's linker already marks the program for address space layout
    # randomisation and data execution prevention (DYNAMIC_BASE, NX_COMPAT).
    # The stack protector and fortification come from libssp, linked in as
    # the other runtimes are; it seeds the stack guard through ADVAPI32, a
    # DLL of every Windows.
    string(APPEND CMAKE_CXX_FLAGS " ${prefixmap} -D_FORTIFY_SOURCE=2 -fstack-protector-strong")
    return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
set(debian12flags_CPPFLAGS "-Wdate-time -D_FORTIFY_SOURCE=2")
set(debian12flags_CXXFLAGS "-g -O2 ${prefixmap} -fstack-protector-strong -Wformat -Werror=format-security")
set(debian12flags_LDFLAGS "-Wl,-z,relro")
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    if(DPKG_BUILDFLAGS)
        # From the top of the tree, so that the prefix map it gives is the
        # tree's.
        execute_process(
            COMMAND ${DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE ${kind}
            OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    else()
        set(${kind} ${debian12flags_${kind}})
    endif()
endforeach()
if(DPKG_BUILDFLAGS)
    set(from "from dpkg-buildflags")
else()
    set(from "Debian 12's, without dpkg-buildflags")
endif()
message(STATUS "Distribution flags, ${from}: CPPFLAGS=${CPPFLAGS} CXXFLAGS=${CXXFLAGS} LDFLAGS=${LDFLAGS}")

# CMake's Release flags (-O3 -DNDEBUG) come after these, and win.
string(APPEND CMAKE_CXX_FLAGS " ${CPPFLAGS} ${CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${LDFLAGS}")

# What Debian 13's dpkg-buildflags adds: probes of the stack as it grows, so
# that it cannot jump over its guard page, and control-flow protection.
include(CheckCXXCompilerFlag)
foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "has${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    string(FIND " ${CMAKE_CXX_FLAGS} " " ${flag} " already)
    if(${known} AND already EQUAL -1)
        string(APPEND CMAKE_CXX_FLAGS " ${flag}")
    endif()
endforeach()

# A position-independent executable, which Debian's compilers make by
# default: said here, so that it does not depend on that.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
