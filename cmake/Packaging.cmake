# The Debian package made by `cpack -G DEB` (scripts/package.sh): corvane_<version>-<revision>_<arch>.deb.
# The libraries it needs are found by dpkg-shlibdeps; what is loaded at run time without being
# linked (Qt's platform plugins) and what only looks better (fonts) is named here. The copyright
# file and the changelog come with the install (data/CMakeLists.txt).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR Ombrel)
set(CPACK_PACKAGE_CONTACT "${CORVANE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of custom scenery objects for RollerCoaster Tycoon 2 and OpenRCT2")
# Lines of at most 80 characters, as the package tools show them; "." alone is an empty line.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Corvane builds the object files (.DAT) that RollerCoaster Tycoon 2 and\n"
    "OpenRCT2 load: scenery groups with their member objects, sprites made from\n"
    "BMP or PNG pictures, names in up to sixteen languages and fixed data edited\n"
    "in a hex editor. Work is kept as resumable template files (.dax).\n"
    ".\n"
    "Before a group is shipped, its checks list what either game would mishandle,\n"
    "looking at the objects the player has installed. A finished group is exported\n"
    "with its members as one Zip archive, or for OpenRCT2 as an object package\n"
    "(.parkobj). Sprites can be saved as PNG or BMP pictures.\n"
    ".\n"
    "corvane-cli does the same from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's version is its changelog's newest entry: the program's version and the Debian
# revision.
set(changelog ${PROJECT_SOURCE_DIR}/data/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^corvane \\(([^ )]+)-([0-9]+)\\) ")
  message(FATAL_ERROR "${changelog} does not start with an entry \"corvane (VERSION-REVISION) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${changelog}'s newest entry is for ${CMAKE_MATCH_1}, the program is ${PROJECT_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-noto-cjk")
include(CPack)
