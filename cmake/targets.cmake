# Reads the table of targets (packaging/targets): sumliststargets, the
# targets' names in the table's order, and for each target T its fields
# T_triplet, T_rpm, T_tests, T_runner, T_suite, T_presets and T_release,
# each empty where the table has -. Included by the packaging, and by the
# toolchain files through cmake/toolchaintarget.cmake.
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

