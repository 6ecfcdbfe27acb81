# The Debian package (cpack -G DEB in a build folder): veltrane_<version>_<arch>.deb installing
# under /usr, with its dependencies found from the shared libraries the program links
# (dpkg-shlibdeps, from dpkg-dev, and the file utility).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veltrane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ends the session or turns the machine off at planned times")
set(CPACK_PACKAGE_DESCRIPTION
    "Veltrane keeps ten numbered shutdown programs: on which days, at which time, what to do
(shut down, reboot, power off or log off), whether applications are forced to close and how
long a countdown runs first. One small window with a clock and a tray icon; the plan is kept
in each user's own settings folder.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install scripts write the installed path into the desktop entries: they must see /usr as
# the prefix, with the staging folder as DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Veltrane developers <veltrane@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The faces the window is drawn with; without them it falls back to the desktop's sans serif.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, fonts-liberation2")
# The autostart entry under /etc is the administrator's to edit: an upgrade keeps the edit.
file(WRITE ${PROJECT_BINARY_DIR}/packaging/conffiles "/etc/xdg/autostart/veltrane-autostart.desktop\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/conffiles)
include(CPack)
