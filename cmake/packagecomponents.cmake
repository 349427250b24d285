# Read by CPack: the components a Debian package holds (cmake/packaging.cmake),
# in one package: the program's and the debian component's files.
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL sumlists debian)
endif()
