# The test builds are made again and again from the same sources, by
# tools/test and by each step of CI: through ccache, when the machine has
# it, a file is compiled once until it changes. Paths under the source
# folder count relative to it, so that another clone in another folder
# finds the same results. A release goes through it only for its tests
# (tools/release --compiler-cache), and CI compares that one with a release
# compiled without it.
option(TWIGSWEEP_COMPILER_CACHE "Compile through ccache when the machine has it" OFF)
if(TWIGSWEEP_COMPILER_CACHE)
    find_program(TWIGSWEEP_CCACHE ccache)
    if(TWIGSWEEP_CCACHE)
        set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
            "${TWIGSWEEP_CCACHE}")
    else()
        message(STATUS "No ccache: every file is compiled")
    endif()
endif()
