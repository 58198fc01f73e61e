# Run by CPack for each package once the installed files are staged: the
# Debian package alone gets Debian's changelog and lintian's overrides, and
# keeps the zsh completions where Debian's zsh looks for packaged ones.
# (Plain copies: file(INSTALL) here would be packed under its full path.)
if(CPACK_GENERATOR STREQUAL "DEB")
    set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr)
    file(RENAME ${usr}/share/zsh/site-functions ${usr}/share/zsh/vendor-completions)
    file(MAKE_DIRECTORY ${usr}/share/lintian/overrides)
    file(COPY_FILE ${CPACK_TWIGSWEEP_STAGED}/changelog.Debian.gz ${usr}/share/doc/twigsweep/changelog.Debian.gz)
    file(COPY_FILE ${CPACK_TWIGSWEEP_SOURCE}/packaging/lintian-overrides ${usr}/share/lintian/overrides/twigsweep)
endif()
