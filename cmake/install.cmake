# Installs twigsweep the way Git tools are installed: the program, its
# manual page, and the same under the name git-twigsweep, so that
# `git twigsweep` runs it and `git help twigsweep` shows its page.
include(GNUInstallDirs)

set(manual_page ${PROJECT_SOURCE_DIR}/doc/twigsweep.1)
install(TARGETS twigsweep RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(WIN32)
    # Git for Windows finds git-twigsweep.exe on PATH; links are not at home
    # there, so it is a copy, stripped when linked like the original.
    target_link_options(twigsweep PRIVATE $<$<CONFIG:Release>:-s>)
    install(PROGRAMS $<TARGET_FILE:twigsweep> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME git-twigsweep.exe)
else()
    set(aliases ${PROJECT_BINARY_DIR}/aliases)
    file(MAKE_DIRECTORY ${aliases})
    file(CREATE_LINK twigsweep ${aliases}/git-twigsweep SYMBOLIC)
    file(CREATE_LINK twigsweep.1 ${aliases}/git-twigsweep.1 SYMBOLIC)
    install(FILES ${aliases}/git-twigsweep DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${aliases}/git-twigsweep.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME twigsweep)
set(CPACK_PACKAGE_VENDOR "twigsweep developers")
set(CPACK_PACKAGE_CONTACT "twigsweep developers <twigsweep@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delete local Git branches whose upstream is gone")
set(CPACK_PACKAGE_DESCRIPTION
    "twigsweep prunes the remote-tracking branches, lists the local branches whose upstream is gone, lets you choose which to delete, and deletes them with git branch -d.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS git)
set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR "TGZ;DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
