# What a user installs, and the packages that carry it: from the release
# build a Debian package (cpack -G DEB), from the windows-release build a zip
# (cpack -G ZIP).

include(GNUInstallDirs)

# Directories made by the install are 0755, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_NAME sumlists)
set(CPACK_PACKAGE_VENDOR "The sumlists authors")
set(CPACK_PACKAGE_CONTACT "The sumlists authors <sumlists@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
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
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32)
else()
    install(TARGETS sumlists RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

    # The manual page and the changelog compressed as Debian does: as far as
    # gzip goes, with no name nor time stamp inside. The package is a native
    # one (its authors package it), so the changelog is changelog.gz.
    find_program(GZIP gzip REQUIRED)
    set(compressed)
    foreach(page doc/sumlists.1 packaging/debian/changelog)
        get_filename_component(name ${page} NAME)
        add_custom_command(
            OUTPUT ${name}.gz
            COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${page} > ${name}.gz
            DEPENDS ${page}
            COMMENT "Compressing ${page}")
        list(APPEND compressed ${PROJECT_BINARY_DIR}/${name}.gz)
    endforeach()
    add_custom_target(compressed ALL DEPENDS ${compressed})
    install(FILES ${PROJECT_BINARY_DIR}/sumlists.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    # The README for the installed program, not the tree's.
    install(FILES packaging/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz packaging/debian/README
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # The lintian tags that are deliberate, each with its reason.
    install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            RENAME ${CPACK_PACKAGE_NAME})

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    # A cross build's architecture; CPack would name the machine's.
    if(SUMLISTS_DEBIAN_ARCH)
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SUMLISTS_DEBIAN_ARCH})
    endif()
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # Depends: what dpkg-shlibdeps finds the program needs.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "A small console program that builds two linked lists of ten sum records
each, a record holding two integers and their sum. It prints the sums of
each list under a Russian caption, merges the second list into the first in
ascending order of sums, prints the merged list and waits for one key press.
.
The captions are kept in the Windows-1251 code page and translated to code
page 866, the console code page of a Russian Windows system. A terminal shows
them in its own character set; a file or a pipe gets the 866 bytes.")
endif()

include(CPack)
