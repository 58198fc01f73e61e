# Read by CPack once for each kind of package it makes.
if(CPACK_GENERATOR STREQUAL "TGZ")
    # The tarball's one folder is a prefix of its own, so that
    # `tar -xzf FILE --strip-components=1 -C ~/.local` installs it.
    set(CPACK_PACKAGING_INSTALL_PREFIX /)
elseif(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGE_FILE_NAME DEB-DEFAULT)
elseif(CPACK_GENERATOR STREQUAL "RPM")
    set(CPACK_PACKAGE_FILE_NAME RPM-DEFAULT)
endif()
