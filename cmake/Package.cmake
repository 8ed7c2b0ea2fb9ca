# The Debian package (scripts/package): the installed program under /usr, its run-time
# libraries (Qt, libcurl, GIO, libxml2, libsqlite3) found by dpkg-shlibdeps, plus what it loads
# or runs without linking it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mosswick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarnholt")
set(CPACK_PACKAGE_CONTACT "Tarnholt <mosswick@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Check and tidy a folder of Internet shortcuts")
set(CPACK_PACKAGE_DESCRIPTION
    "Mosswick shows a folder of Internet shortcut files (.url) as a multi-select tree, checks
in the background whether each bookmarked address still answers, remembers the verdicts, and
renames, deletes, moves and edits the bookmarks on disk.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.org/software/freeware.shtml")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 platform plugin is loaded, not linked; TLS checks need the CA certificates. The
# libraries the program links (libcurl, OpenSSL, libxml2 for pages and bookmark files, Qt, GIO) come from
# dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, ca-certificates")
# Opening addresses goes through the desktop's opener (xdg-open).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-dejavu-core")
include(CPack)
