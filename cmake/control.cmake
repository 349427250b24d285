# Reads the fields of debian/control that the Linux packages and the Windows
# program's version resource share, so that they are written once: Section,
# Priority, Maintainer, and the binary package's Description, its summary
# line in controlsummary and the rest in controldescription, its lines
# ended by line ends, with "." for an empty one.
# Its lines as a list, each semicolon held apart as a stand-in byte, so
# that it does not split a line.
file(READ ${PROJECT_SOURCE_DIR}/debian/control control)
string(ASCII 1 semicolon)
string(REPLACE ";" "${semicolon}" control "${control}")
string(REPLACE "\n" ";" controllines "${control}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/control)
set(controlfield)
set(controldescription)
foreach(line IN LISTS controllines)
    string(REPLACE "${semicolon}" ";" line "${line}")
    if(line MATCHES "^([A-Za-z-]+): *(.*)$")
        set(controlfield ${CMAKE_MATCH_1})
        set(control${controlfield} "${CMAKE_MATCH_2}")
    elseif(controlfield STREQUAL "Description" AND line MATCHES "^ (.*)$")
        string(APPEND controldescription "${CMAKE_MATCH_1}\n")
    endif()
endforeach()
set(controlsummary ${controlDescription})
# CPack splits a component's description at a semicolon, a list's separator.
if(controldescription MATCHES ";")
    message(FATAL_ERROR "debian/control: the description has a semicolon, which CPack would take for a line end")
endif()
foreach(field Section Priority Maintainer Description)
    if(NOT control${field})
        message(FATAL_ERROR "debian/control has no ${field} field")
    endif()
endforeach()
