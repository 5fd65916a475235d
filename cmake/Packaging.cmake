# The Debian package made by `cpack -G DEB` (scripts/package.sh): corvane_<version>_<arch>.deb.
# The libraries it needs are found by dpkg-shlibdeps; what is loaded at run time without being
# linked (Qt's platform plugins) and what only looks better (fonts) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR Ombrel)
set(CPACK_PACKAGE_CONTACT "Corvane maintainers <corvane@ombrel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of custom scenery objects for RollerCoaster Tycoon 2 and OpenRCT2")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Corvane builds the object files (.DAT) that RollerCoaster Tycoon 2 and OpenRCT2 load: scenery\n"
    "groups with their member objects, sprites imported from 256-colour bitmaps, names in up to\n"
    "sixteen languages and fixed data edited in a hex editor. Work is kept as resumable template\n"
    "files (.dax), and a finished group can be exported with its members as one Zip archive.\n"
    "corvane-cli does the same from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-noto-cjk")
include(CPack)
