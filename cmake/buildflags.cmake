# The flags of the programs that ship, as a distribution builds them, set on
# their targets (each flag one argument, so that a path with a space in it
# stays one).
#
# On Linux: the flags that Debian's dpkg-buildflags gives every package, taken
# from it where it is present so that they follow the distribution (a fixed
# copy of Debian 12's where it is not), for the architecture built for, with
# two that Debian 13 adds to them.
# Its optimisation level is the one used: the release presets' build type
# adds none of CMake's own. Debian's stripping leaves no .comment section
# (the compilers' names and versions), nor does this (shipasdistributed).
#
# On Windows: the same optimisation level, and the stack protector and
# fortification that MinGW offers.
#
# On both: no path of the build tree inside the programs, and each function
# and datum in a section of its own, so that the link leaves out what the
# program never calls.

option(SUMLISTS_DISTRIBUTION_FLAGS "Build with the distribution's flags, as its packages are built" OFF)

if(SUMLISTS_DISTRIBUTION_FLAGS)
    # Paths in the debugging information and in assertions as if the tree
    # were the current directory, wherever it is: the tree as CMake was given
    # it and as the compiler finds it (the same, unless it is reached through
    # a symbolic link), and the build tree where it is elsewhere.
    set(distributioncompile)
    file(REAL_PATH ${PROJECT_SOURCE_DIR} realsource)
    set(mapped ${PROJECT_SOURCE_DIR} ${realsource})
    file(REAL_PATH ${PROJECT_BINARY_DIR} realbinary)
    cmake_path(IS_PREFIX realsource ${realbinary} insource)
    if(NOT insource)
        list(APPEND mapped ${PROJECT_BINARY_DIR} ${realbinary})
    endif()
    list(REMOVE_DUPLICATES mapped)
    foreach(dir ${mapped})
        list(APPEND distributioncompile "-ffile-prefix-map=${dir}=.")
    endforeach()
    list(APPEND distributioncompile -ffunction-sections -fdata-sections)
    set(distributionlink -Wl,--gc-sections)

    if(WIN32)
        # MinGW's linker already marks the program for address space layout
        # randomisation and data execution prevention (DYNAMIC_BASE,
        # NX_COMPAT). The stack protector and fortification come from libssp,
        # linked in as the other runtimes are; it seeds the stack guard
        # through ADVAPI32, a DLL of every Windows.
        list(APPEND distributioncompile -O2 -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
        # At the link too: the compiler driver then links libssp.
        list(APPEND distributionlink -fstack-protector-strong)
        # On 32-bit x86 the unwind tables (.eh_frame) serve only the C++
        # runtime's unwinder, which a program without exceptions does not
        # link; Windows itself unwinds there by SEH frames on the stack. On
        # x86-64 Windows unwinds by the tables (.pdata, .xdata): they stay.
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
            list(APPEND distributioncompile -fno-asynchronous-unwind-tables)
        endif()
    else()
        find_program(DPKG_BUILDFLAGS dpkg-buildflags)
        set(debian12flags_CPPFLAGS -Wdate-time -D_FORTIFY_SOURCE=2)
        set(debian12flags_CXXFLAGS -g -O2 -fstack-protector-strong -Wformat -Werror=format-security)
        set(debian12flags_LDFLAGS -Wl,-z,relro)
        foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
            if(DPKG_BUILDFLAGS)
                # For the architecture built for, which a cross build names.
                set(hostarch)
                if(SUMLISTS_DEBIAN_ARCH)
                    set(hostarch DEB_HOST_ARCH=${SUMLISTS_DEBIAN_ARCH})
                endif()
                execute_process(COMMAND ${CMAKE_COMMAND} -E env ${hostarch} ${DPKG_BUILDFLAGS} --get ${kind}
                                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
                separate_arguments(flags UNIX_COMMAND "${flags}")
                # Its prefix map is for the directory it ran in; the maps
                # above are the tree's.
                list(FILTER flags EXCLUDE REGEX "^-f(file|debug|macro)-prefix-map=")
                set(${kind} ${flags})
            else()
                set(${kind} ${debian12flags_${kind}})
            endif()
        endforeach()
        if(DPKG_BUILDFLAGS)
            set(from "from dpkg-buildflags")
        else()
            set(from "Debian 12's, without dpkg-buildflags")
        endif()
        list(APPEND distributioncompile ${CPPFLAGS} ${CXXFLAGS})
        list(APPEND distributionlink ${LDFLAGS})

        # What Debian 13's dpkg-buildflags adds: probes of the stack as it
        # grows, so that it cannot jump over its guard page, and control-flow
        # protection, on x86 -fcf-protection, on arm64 pointer authentication
        # and branch target identification.
        include(CheckCXXCompilerFlag)
        set(debian13flags -fstack-clash-protection)
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
            list(APPEND debian13flags -fcf-protection)
        elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
            list(APPEND debian13flags -mbranch-protection=standard)
        endif()
        foreach(flag ${debian13flags})
            string(MAKE_C_IDENTIFIER "has${flag}" known)
            check_cxx_compiler_flag(${flag} ${known})
            if(${known} AND NOT flag IN_LIST distributioncompile)
                list(APPEND distributioncompile ${flag})
            endif()
        endforeach()
        string(REPLACE ";" " " shown "${distributioncompile} ${distributionlink}")
        message(STATUS "Distribution flags, ${from}: ${shown}")

        # The link of a position-independent executable (-pie), for the
        # POSITION_INDEPENDENT_CODE of the programs.
        include(CheckPIESupported)
        check_pie_supported()
    endif()
endif()

# Compiles target, a part of a shipped program, with the distribution's
# flags.
function(builtasdistributed target)
    if(SUMLISTS_DISTRIBUTION_FLAGS)
        target_compile_options(${target} PRIVATE ${distributioncompile})
        # Code for a position-independent executable, which Debian's
        # compilers make by default: said here, so that it does not depend
        # on that (CMake would make a library's -fPIC).
        if(NOT WIN32)
            target_compile_options(${target} PRIVATE -fPIE)
        else()
            # What links it links libssp, the stack protector's runtime on
            # Windows, as the shipped program does.
            target_link_options(${target} INTERFACE -fstack-protector-strong)
        endif()
    endif()
endfunction()

# The program as the distribution ships it: built and linked with its flags,
# with the C++ runtime linked in. Stripped without the .comment and .note
# sections, which name the compilers that built it and their versions.
# Linked again when SOURCE_DATE_EPOCH changes, since MinGW's linker writes
# it into a Windows program as its link time.
function(shipasdistributed target)
    if(NOT SUMLISTS_DISTRIBUTION_FLAGS)
        return()
    endif()
    builtasdistributed(${target})
    target_link_options(${target} PRIVATE ${distributionlink})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(WIN32)
        set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.sourcedate)
        file(CONFIGURE OUTPUT ${stamp} CONTENT "$ENV{SOURCE_DATE_EPOCH}\n")
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${stamp})
    else()
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
        add_custom_command(
            TARGET ${target}
            POST_BUILD
            COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment --remove-section=.note $<TARGET_FILE:${target}>
            VERBATIM)
    endif()
endfunction()
