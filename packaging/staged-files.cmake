# Run by CPack for each package once the installed files are staged. The
# Debian package gets Debian's copyright file in place of the licence,
# Debian's changelog and lintian's overrides, and keeps the zsh completions
# where Debian's zsh looks for packaged ones; the RPM package keeps the
# licence where RPM-based systems keep licences; the tarball carries the
# README and the changelog beside the licence, and nothing at its top but
# bin/ and share/, since its folder is unpacked into a prefix.
# (Plain copies: file(INSTALL) here would be packed under its full path.)
set(top ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
if(CPACK_GENERATOR STREQUAL "DEB")
    set(doc ${top}/usr/share/doc/twigsweep)
    file(RENAME ${top}/usr/share/zsh/site-functions ${top}/usr/share/zsh/vendor-completions)
    file(RENAME ${doc}/LICENSE ${doc}/copyright)
    file(COPY_FILE ${CPACK_TWIGSWEEP_SOURCE}/packaging/copyright ${doc}/copyright)
    file(COPY_FILE ${CPACK_TWIGSWEEP_STAGED}/changelog.Debian.gz ${doc}/changelog.Debian.gz)
    file(MAKE_DIRECTORY ${top}/usr/share/lintian/overrides)
    file(COPY_FILE ${CPACK_TWIGSWEEP_SOURCE}/packaging/lintian-overrides ${top}/usr/share/lintian/overrides/twigsweep)
elseif(CPACK_GENERATOR STREQUAL "RPM")
    file(MAKE_DIRECTORY ${top}/usr/share/licenses/twigsweep)
    file(RENAME ${top}/usr/share/doc/twigsweep/LICENSE ${top}/usr/share/licenses/twigsweep/LICENSE)
    file(REMOVE_RECURSE ${top}/usr/share/doc/twigsweep)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
    foreach(name IN ITEMS README.md CHANGELOG.md)
        file(COPY_FILE ${CPACK_TWIGSWEEP_SOURCE}/${name} ${top}/share/doc/twigsweep/${name})
    endforeach()
endif()
