# Read by CPack for each generator: the components each package holds
# (cmake/packaging.cmake), in one package. A Debian package holds the debian
# component's files with the program, an rpm the rpm component's.
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL sumlists debian)
elseif(CPACK_GENERATOR STREQUAL "RPM")
    set(CPACK_RPM_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL sumlists rpm)
endif()
