# The target a toolchain file builds, SUMLISTS_TARGET, a row of the table of
# targets (cmake/targets.cmake): its fields as SUMLISTS_TRIPLET,
# SUMLISTS_TESTS and SUMLISTS_RUNNER. Included by the toolchain files,
# before the project.
# The checks' test projects read the toolchain file again, and need the
# target too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SUMLISTS_TARGET)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
if(NOT SUMLISTS_TARGET IN_LIST sumliststargets)
    message(FATAL_ERROR "${CMAKE_TOOLCHAIN_FILE} builds a target of packaging/targets: "
                        "SUMLISTS_TARGET ('${SUMLISTS_TARGET}') names none")
endif()
set(SUMLISTS_TRIPLET ${${SUMLISTS_TARGET}_triplet})
set(SUMLISTS_TESTS ${${SUMLISTS_TARGET}_tests})
set(SUMLISTS_RUNNER ${${SUMLISTS_TARGET}_runner})
