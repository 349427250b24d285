# Reads the row of the target SUMLISTS_TARGET from the table of targets
# (packaging/targets) into SUMLISTS_TRIPLET, SUMLISTS_RPM_ARCH,
# SUMLISTS_TESTS, SUMLISTS_RUNNER and SUMLISTS_SUITE, each empty where the
# table has -. Included by the toolchain files, before the project, and by
# the packaging.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../packaging/targets sumliststargetrows REGEX "^[a-z0-9]")
set(SUMLISTS_TRIPLET)
foreach(row IN LISTS sumliststargetrows)
    string(REGEX REPLACE "[ \t]+" ";" row "${row}")
    list(GET row 0 target)
    if(target STREQUAL "${SUMLISTS_TARGET}")
        set(at 1)
        foreach(field TRIPLET RPM_ARCH TESTS RUNNER SUITE)
            list(GET row ${at} SUMLISTS_${field})
            if(SUMLISTS_${field} STREQUAL "-")
                set(SUMLISTS_${field})
            endif()
            math(EXPR at "${at} + 1")
        endforeach()
    endif()
endforeach()
if(NOT SUMLISTS_TRIPLET)
    message(FATAL_ERROR "packaging/targets has no target '${SUMLISTS_TARGET}' (SUMLISTS_TARGET)")
endif()
