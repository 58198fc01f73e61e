# Installs twigsweep the way Git tools are installed: the program, its
# manual page, and the same under the name git-twigsweep, so that
# `git twigsweep` runs it and `git help twigsweep` shows its page; on
# POSIX systems also the shell completions and the package's documents.
include(GNUInstallDirs)

set(manual_page ${PROJECT_SOURCE_DIR}/doc/twigsweep.1)
install(TARGETS twigsweep RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32)
    install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    # Git for Windows finds git-twigsweep.exe on PATH; links are not at home
    # there, so it is a copy, stripped when linked like the original.
    target_link_options(twigsweep PRIVATE $<$<CONFIG:Release>:-s>)
    install(PROGRAMS $<TARGET_FILE:twigsweep> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME git-twigsweep.exe)
else()
    set(staged ${PROJECT_BINARY_DIR}/staged)
    file(MAKE_DIRECTORY ${staged})
    # Manual pages and changelogs are kept gzip-compressed, without a name or
    # time stamp inside, so that the same source gives the same package.
    find_program(GZIP gzip REQUIRED)
    foreach(document IN ITEMS doc/twigsweep.1 packaging/changelog.Debian)
        get_filename_component(name ${document} NAME)
        add_custom_command(OUTPUT ${staged}/${name}.gz
            COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/${document} > ${staged}/${name}.gz
            DEPENDS ${PROJECT_SOURCE_DIR}/${document} VERBATIM)
    endforeach()
    add_custom_target(compressed_documents ALL DEPENDS ${staged}/twigsweep.1.gz ${staged}/changelog.Debian.gz)
    file(CREATE_LINK twigsweep ${staged}/git-twigsweep SYMBOLIC)
    file(CREATE_LINK twigsweep.1.gz ${staged}/git-twigsweep.1.gz SYMBOLIC)
    install(FILES ${staged}/git-twigsweep DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${staged}/twigsweep.1.gz ${staged}/git-twigsweep.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

    # Completions where each shell looks by default under the prefix. Git's
    # bash completion loads git-twigsweep for `git twigsweep`; zsh's calls
    # _git-twigsweep; fish's knows no outside commands, so a snippet that
    # fish reads at start teaches it `git twigsweep`.
    set(completions ${PROJECT_SOURCE_DIR}/completions)
    set(bash_completions ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    install(FILES ${completions}/twigsweep.bash DESTINATION ${bash_completions} RENAME twigsweep)
    file(CREATE_LINK twigsweep ${staged}/git-twigsweep-completion SYMBOLIC)
    install(FILES ${staged}/git-twigsweep-completion DESTINATION ${bash_completions} RENAME git-twigsweep)
    install(FILES ${completions}/_twigsweep ${completions}/_git-twigsweep
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
    install(FILES ${completions}/twigsweep.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
    install(FILES ${completions}/twigsweep-git.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_conf.d
        RENAME twigsweep.fish)
endif()

set(CPACK_PACKAGE_NAME twigsweep)
set(CPACK_PACKAGE_VENDOR "twigsweep developers")
set(CPACK_PACKAGE_CONTACT "twigsweep developers <twigsweep@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delete local Git branches whose upstream is gone")
set(CPACK_PACKAGE_DESCRIPTION
    "twigsweep prunes the remote-tracking branches of a Git clone, lists the
local branches whose upstream is gone, lets you choose which of them to
delete, asks for confirmation and deletes them with git branch -d (or -D),
naming those that Git refused. It runs as twigsweep or git twigsweep.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_DEPENDS git)
set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    # CPack would otherwise ask dpkg, which names the build machine's.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR "TGZ;DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian-only.cmake)
set(CPACK_TWIGSWEEP_STAGED ${PROJECT_BINARY_DIR}/staged)
set(CPACK_TWIGSWEEP_SOURCE ${PROJECT_SOURCE_DIR})
include(CPack)
