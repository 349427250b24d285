# Reads the table of targets (packaging/targets): sumliststargets, the
# targets' names in the table's order, and for each target T its fields
# T_triplet, T_rpm, T_tests, T_runner, T_suite, T_presets and T_release,
# each empty where the table has -. Where SUMLISTS_TARGET names a target,
# its fields are also SUMLISTS_TRIPLET, SUMLISTS_RPM_ARCH, SUMLISTS_TESTS,
# SUMLISTS_RUNNER and SUMLISTS_SUITE. Included by the toolchain files,
# before the project, and by the packaging.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../packaging/targets sumliststargetrows REGEX "^[a-z0-9]")
set(sumliststargets)
foreach(row IN LISTS sumliststargetrows)
    string(REGEX REPLACE "[ \t]+" ";" row "${row}")
    list(POP_FRONT row target)
    list(APPEND sumliststargets ${target})
    foreach(field triplet rpm tests runner suite presets release)
        list(POP_FRONT row value)
        if(value STREQUAL "-")
            set(value)
        endif()
        set(${target}_${field} "${value}")
    endforeach()
endforeach()

if(SUMLISTS_TARGET)
    if(NOT SUMLISTS_TARGET IN_LIST sumliststargets)
        message(FATAL_ERROR "packaging/targets has no target '${SUMLISTS_TARGET}' (SUMLISTS_TARGET)")
    endif()
    set(SUMLISTS_TRIPLET ${${SUMLISTS_TARGET}_triplet})
    set(SUMLISTS_RPM_ARCH ${${SUMLISTS_TARGET}_rpm})
    set(SUMLISTS_TESTS ${${SUMLISTS_TARGET}_tests})
    set(SUMLISTS_RUNNER ${${SUMLISTS_TARGET}_runner})
    set(SUMLISTS_SUITE ${${SUMLISTS_TARGET}_suite})
endif()
