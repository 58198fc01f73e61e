# Installs twigsweep the way Git tools are installed: the program, its
# manual page, and the same under the name git-twigsweep, so that
# `git twigsweep` runs it and `git help twigsweep` shows its page; on
# POSIX systems also the shell completions and the package's documents.
include(GNUInstallDirs)
# Folders made by an installation, and so those in the packages, get the
# same modes whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)

# The manual page and the Debian changelog carry the version and the
# source's date.
set(staged ${PROJECT_BINARY_DIR}/staged)
configure_file(doc/twigsweep.1.in ${staged}/twigsweep.1 @ONLY)
configure_file(packaging/changelog.Debian.in ${staged}/changelog.Debian @ONLY)
if(WIN32)
    # A Windows program lives in a folder of its own, its documents beside
    # it. Git for Windows finds git-twigsweep.exe on PATH; links are not at
    # home there, so it is a copy, stripped when linked like the original.
    install(TARGETS twigsweep RUNTIME DESTINATION .)
    target_link_options(twigsweep PRIVATE $<$<CONFIG:Release>:-s>)
    install(PROGRAMS $<TARGET_FILE:twigsweep> DESTINATION . RENAME git-twigsweep.exe)
    install(FILES LICENSE README.md DESTINATION .)
else()
    set(man1 ${CMAKE_INSTALL_MANDIR}/man1)
    set(bash_completions ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    set(zsh_completions ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
    set(fish_completions ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
    set(fish_snippets ${CMAKE_INSTALL_DATADIR}/fish/vendor_conf.d)
    # Before anything is copied: which folders this install makes, so that
    # the uninstall can take them away again and leave those that were
    # there before, /usr/local/bin say, to their owners.
    install(CODE "
        set(TWIGSWEEP_FOLDERS_RECORD [[${PROJECT_BINARY_DIR}/install_folders.txt]])
        set(TWIGSWEEP_FOLDERS [[${CMAKE_INSTALL_BINDIR};${man1};${CMAKE_INSTALL_DOCDIR};${bash_completions};${zsh_completions};${fish_completions};${fish_snippets}]])
        include([[${PROJECT_SOURCE_DIR}/cmake/record_folders.cmake]])")
    configure_file(cmake/uninstall.cmake.in ${PROJECT_BINARY_DIR}/uninstall.cmake @ONLY)

    install(TARGETS twigsweep RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Manual pages and changelogs are kept gzip-compressed, without a name or
    # time stamp inside, so that the same source gives the same package.
    find_program(GZIP gzip REQUIRED)
    foreach(name IN ITEMS twigsweep.1 changelog.Debian)
        add_custom_command(OUTPUT ${staged}/${name}.gz
            COMMAND ${GZIP} -9nc ${staged}/${name} > ${staged}/${name}.gz
            DEPENDS ${staged}/${name} VERBATIM)
    endforeach()
    add_custom_target(compressed_documents ALL DEPENDS ${staged}/twigsweep.1.gz ${staged}/changelog.Debian.gz)
    file(CREATE_LINK twigsweep ${staged}/git-twigsweep SYMBOLIC)
    file(CREATE_LINK twigsweep.1.gz ${staged}/git-twigsweep.1.gz SYMBOLIC)
    install(FILES ${staged}/git-twigsweep DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${staged}/twigsweep.1.gz ${staged}/git-twigsweep.1.gz DESTINATION ${man1})
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

    # Completions where each shell looks by default under the prefix. Git's
    # bash completion loads git-twigsweep for `git twigsweep`; zsh's calls
    # _git-twigsweep; fish's knows no outside commands, so a snippet that
    # fish reads at start teaches it `git twigsweep`.
    set(completions ${PROJECT_SOURCE_DIR}/completions)
    install(FILES ${completions}/twigsweep.bash DESTINATION ${bash_completions} RENAME twigsweep)
    file(CREATE_LINK twigsweep ${staged}/git-twigsweep-completion SYMBOLIC)
    install(FILES ${staged}/git-twigsweep-completion DESTINATION ${bash_completions} RENAME git-twigsweep)
    install(FILES ${completions}/_twigsweep ${completions}/_git-twigsweep DESTINATION ${zsh_completions})
    install(FILES ${completions}/twigsweep.fish DESTINATION ${fish_completions})
    install(FILES ${completions}/twigsweep-git.fish DESTINATION ${fish_snippets} RENAME twigsweep.fish)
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
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The Windows program is stripped as it is linked; stripping it again
# would give it a time stamp.
if(NOT WIN32)
    set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/per-generator.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/staged-files.cmake)
set(CPACK_TWIGSWEEP_STAGED ${staged})
set(CPACK_TWIGSWEEP_SOURCE ${PROJECT_SOURCE_DIR})
# Archives are named for the machine they run on: twigsweep-0.1.0-x86_64-linux.
string(TOLOWER ${CMAKE_SYSTEM_NAME} system)
set(CPACK_TWIGSWEEP_ARCHIVE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}-${system})
set(CPACK_PACKAGE_FILE_NAME ${CPACK_TWIGSWEEP_ARCHIVE_NAME})

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_DEPENDS git)
set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(NOT TWIGSWEEP_STATIC)
    # A program linked to shared libraries needs them named as dependencies.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
# RPM's summaries begin with a capital letter, Debian's do not.
set(CPACK_RPM_PACKAGE_SUMMARY "Delete local Git branches whose upstream is gone")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Development/Tools")
set(CPACK_RPM_PACKAGE_URL "https://github.com/twigsweep/twigsweep")
set(CPACK_RPM_PACKAGE_REQUIRES git)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/twigsweep/LICENSE")
# Folders that the system or the shells own are not the package's.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/bash-completion /usr/share/bash-completion/completions /usr/share/zsh /usr/share/zsh/site-functions
    /usr/share/fish /usr/share/fish/vendor_completions.d /usr/share/fish/vendor_conf.d /usr/share/licenses
    /usr/share/man /usr/share/man/man1)
# The same source makes the same package: file times, build time and build
# host come from the source's date, not from the machine or the clock.
set(CPACK_RPM_SPEC_MORE_DEFINE
    "%define packager ${CPACK_PACKAGE_CONTACT}
%define _buildhost reproducible
%define source_date_epoch_from_changelog 0
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none")
set(CPACK_RPM_CHANGELOG_FILE ${staged}/changelog.rpm)
string(TIMESTAMP rpm_day "%a %b %d %Y" UTC)
file(WRITE ${staged}/changelog.rpm
    "* ${rpm_day} twigsweep developers <twigsweep@example.com> - ${PROJECT_VERSION}-1\n"
    "- twigsweep ${PROJECT_VERSION}; what changed is in CHANGELOG.md of its source.\n")

if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    # CPack would otherwise ask dpkg, which names the build machine's.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    set(CPACK_RPM_PACKAGE_ARCHITECTURE aarch64)
endif()
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR "TGZ;DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
