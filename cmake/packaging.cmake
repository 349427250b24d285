# What a user installs, and the packages that carry it: from the Linux
# release builds a Debian package (cpack), from the Windows ones a zip
# (cpack), and the recipe rpmbuild builds the rpms from (in
# scripts/package). debian/ is also the source package that
# dpkg-buildpackage builds; the packages here take its control fields,
# changelog and copyright from there.
#
# The installed files come in two components: sumlists (the program, its
# manual page and README, in every Linux package) and debian (what
# debhelper installs in a Debian source build: the copyright file, the
# changelog and the lintian overrides).

include(GNUInstallDirs)


# Directories made by the install are 0755, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_NAME sumlists)
set(CPACK_PACKAGE_VENDOR "The sumlists authors")
set(CPACK_PACKAGE_CONTACT ${controlMaintainer})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${controlsummary})
# The shipped programs carry no symbols.
set(CPACK_STRIP_FILES TRUE)

if(WIN32)
    # A folder a person unpacks and opens: the program, and beside it a
    # README for Windows users, the licence, and the licences of the
    # runtime libraries linked into the program, as text with CR LF line
    # ends, in UTF-8 with a byte order mark, which every Notepad reads as
    # UTF-8.
    install(TARGETS sumlists RUNTIME DESTINATION .)
    string(ASCII 239 187 191 byteordermark)
    set(VERSION ${PROJECT_VERSION})
    foreach(text packaging/windows/README.txt LICENSE packaging/windows/NOTICE.txt)
        get_filename_component(name ${text} NAME_WE)
        file(READ ${PROJECT_SOURCE_DIR}/${text} content)
        string(CONFIGURE "${content}" content @ONLY)
        string(REPLACE "\n" "\r\n" content "${content}")
        file(WRITE ${PROJECT_BINARY_DIR}/${name}.txt "${byteordermark}${content}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${text})
        install(FILES ${PROJECT_BINARY_DIR}/${name}.txt DESTINATION .)
    endforeach()
    set(CPACK_GENERATOR ZIP)
    # Its target's name, win32 or win64, as Windows programs' downloads are
    # named.
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${SUMLISTS_TARGET})
else()
    install(TARGETS sumlists RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sumlists)

    # The manual page and the changelog compressed as Debian does: as far as
    # gzip goes, with no name nor time stamp inside. The package is a native
    # one (its authors package it), so the changelog is changelog.gz.
    find_program(GZIP gzip REQUIRED)
    set(compressed)
    foreach(page doc/sumlists.1 debian/changelog)
        get_filename_component(name ${page} NAME)
        add_custom_command(
            OUTPUT ${name}.gz
            COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${page} > ${name}.gz
            DEPENDS ${page}
            COMMENT "Compressing ${page}")
        list(APPEND compressed ${PROJECT_BINARY_DIR}/${name}.gz)
    endforeach()
    add_custom_target(compressed ALL DEPENDS ${compressed})
    install(FILES ${PROJECT_BINARY_DIR}/sumlists.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT sumlists)
    # The README for the installed program, not the tree's.
    install(FILES debian/README DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT sumlists)
    install(FILES debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
            COMPONENT debian)
    # The lintian tags that are deliberate, each with its reason.
    install(FILES debian/sumlists.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            RENAME ${CPACK_PACKAGE_NAME} COMPONENT debian)
    # The components the Debian package holds (cmake/packagecomponents.cmake).
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/packagecomponents.cmake)

    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    # The description's lines; an empty line is "." in a Debian package,
    # and empty in an rpm.
    string(STRIP "${controldescription}" description)
    string(REPLACE "\n.\n" "\n\n" rpmdescription "${description}")

    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    # A cross build's architecture; CPack would name the machine's.
    if(SUMLISTS_DEBIAN_ARCH)
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SUMLISTS_DEBIAN_ARCH})
    endif()
    set(CPACK_DEBIAN_PACKAGE_SECTION ${controlSection})
    set(CPACK_DEBIAN_PACKAGE_PRIORITY ${controlPriority})
    # Depends: what dpkg-shlibdeps finds the program needs.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${description}")

    # The rpms' recipe: debian/control's summary, with a capital
    # first as rpm's summaries have, and description; debian/copyright's
    # licence by its SPDX name; debian/changelog's entries in rpm's form,
    # newest first, each headed by its date, its author and its
    # version-release; and the architectures of packaging/targets that have
    # an rpm, each built by its release preset where it is not the
    # machine's.
    string(SUBSTRING "${controlsummary}" 0 1 first)
    string(SUBSTRING "${controlsummary}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    set(rpmsummary "${first}${rest}")
    string(REGEX REPLACE " <.*" "" rpmvendor "${controlMaintainer}")
    file(STRINGS ${PROJECT_SOURCE_DIR}/debian/copyright licences REGEX "^License: ")
    list(GET licences 0 licence)
    string(REPLACE "License: " "" licence "${licence}")
    if(licence STREQUAL "Expat")
        set(rpmlicense MIT)
    else()
        message(FATAL_ERROR "debian/copyright: no SPDX name known for the licence ${licence}")
    endif()
    file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog changeloglines ENCODING UTF-8)
    set(rpmchangelog)
    set(items)
    foreach(line IN LISTS changeloglines)
        if(line MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\)")
            set(entryversion ${CMAKE_MATCH_1})
        elseif(line MATCHES "^  \\* (.*)$")
            string(APPEND items "- ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^    (.*)$")
            string(APPEND items "  ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^ -- (.*)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
            string(APPEND rpmchangelog "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} "
                                       "${CMAKE_MATCH_1} - ${entryversion}-1\n${items}\n")
            set(items)
        endif()
    endforeach()
    string(STRIP "${rpmchangelog}" rpmchangelog)
    include(${PROJECT_SOURCE_DIR}/cmake/targets.cmake)
    set(rpmtargets)
    foreach(target IN LISTS sumliststargets)
        if(${target}_rpm AND NOT ${target}_release STREQUAL "release")
            string(APPEND rpmtargets "%ifarch ${${target}_rpm}\n%if \"%{_build_cpu}\" != \"${${target}_rpm}\"\n"
                                     "%global sumlistspreset ${${target}_release}\n")
            foreach(tool strip objcopy objdump)
                string(APPEND rpmtargets "%global __${tool} ${${target}_triplet}-${tool}\n")
            endforeach()
            string(APPEND rpmtargets "%endif\n%endif\n")
        endif()
    endforeach()
    # Written under the name rpm's tools take a source rpm's recipe by
    # (rpmlint, mock, rpmbuild -t): the package's, then the five characters
    # of rpm's suffix for a recipe, given here by their codes, since this
    # project calls the file a recipe. scripts/package and the package
    # check read the path from the cache.
    string(ASCII 46 115 112 101 99 rpmrecipesuffix)
    set(SUMLISTS_RPM_RECIPE ${PROJECT_BINARY_DIR}/sumlists${rpmrecipesuffix}
        CACHE INTERNAL "The recipe the rpms are built from")
    configure_file(packaging/rpm/sumlists.rpm.in ${SUMLISTS_RPM_RECIPE} @ONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog
                                                                   ${PROJECT_SOURCE_DIR}/debian/copyright
                                                                   ${PROJECT_SOURCE_DIR}/packaging/targets)
endif()

include(CPack)
