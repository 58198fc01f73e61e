# Run by `cmake --install` before it copies anything: adds to
# TWIGSWEEP_FOLDERS_RECORD each folder on the way to TWIGSWEEP_FOLDERS (under
# the prefix, or absolute) that does not exist yet. It keeps what earlier
# installs recorded, so that a second install over the first still leaves
# the uninstall every folder the first one made.
set(made "")
if(EXISTS "${TWIGSWEEP_FOLDERS_RECORD}")
    file(STRINGS "${TWIGSWEEP_FOLDERS_RECORD}" recorded)
    # Those gone since, a package's staging folder say, are no one's to remove.
    foreach(folder IN LISTS recorded)
        if(IS_DIRECTORY "${folder}")
            list(APPEND made "${folder}")
        endif()
    endforeach()
endif()
foreach(folder IN LISTS TWIGSWEEP_FOLDERS)
    if(NOT IS_ABSOLUTE "${folder}")
        set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    # An absolute destination lands under DESTDIR, as CMake's own copies do.
    set(folder "$ENV{DESTDIR}${folder}")
    while(NOT IS_DIRECTORY "${folder}" AND NOT EXISTS "${folder}")
        list(APPEND made "${folder}")
        get_filename_component(parent "${folder}" DIRECTORY)
        if(parent STREQUAL folder)
            break()
        endif()
        set(folder "${parent}")
    endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" lines)
if(made)
    string(APPEND lines "\n")
endif()
file(WRITE "${TWIGSWEEP_FOLDERS_RECORD}" "${lines}")
