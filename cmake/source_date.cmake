# The date of the source, for whatever a build stamps with a date (the
# manual page, the Debian changelog, the packages' file times): the
# caller's SOURCE_DATE_EPOCH, else the time of the commit, which Git tells
# in a checkout and `git archive` writes into cmake/source-date of a source
# archive. Never the clock, so that one source always builds the same.
# Sets TWIGSWEEP_SOURCE_EPOCH, and SOURCE_DATE_EPOCH for CMake's own time
# stamps and for CPack.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(TWIGSWEEP_SOURCE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/source-date archived LIMIT_COUNT 1)
    if(archived MATCHES "^[0-9]+$")
        set(TWIGSWEEP_SOURCE_EPOCH ${archived})
    else()
        find_package(Git QUIET)
        if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
            execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE TWIGSWEEP_SOURCE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        endif()
        if(NOT TWIGSWEEP_SOURCE_EPOCH MATCHES "^[0-9]+$")
            # A copy of the files alone: their own date is the best there is.
            file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt TWIGSWEEP_SOURCE_EPOCH "%s" UTC)
        endif()
    endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} ${TWIGSWEEP_SOURCE_EPOCH})
string(TIMESTAMP TWIGSWEEP_SOURCE_DAY "%Y-%m-%d" UTC)
string(TIMESTAMP TWIGSWEEP_SOURCE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)
