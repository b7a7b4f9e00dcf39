# The Debian package: `cpack -G DEB` in the build folder (README).
# Its files are the install rules' (the program in the library-exec folder,
# the command, the desktop entry, metainfo and icons); the desktop's own
# triggers refresh the icon cache and the application menu. Its maintainer
# scripts take away what the panel installed from it: the wake helper
# (prerm, through the package's own uninstall script) and, on purge, the
# helper's data folder (postrm).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME solvane)
set(CPACK_PACKAGE_VENDOR "The Solvane Developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bedside alarm clock with a weekly programme")
set(CPACK_PACKAGE_DESCRIPTION "Solvane draws a glowing digital clock between wooden side panels and rings \
alarms with synthesised tones. Alarms have a weekly programme, ten tones, fade-in and snooze; the clock \
dims at night, keeps the computer awake, wakes the screen before an alarm, and an optional helper wakes \
the computer from sleep for the next alarm.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Solvane Developers <developers@solvane.app>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SOLVANE_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Library dependencies come from the executables themselves (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The stand-ins hold the machine awake and wake the screen with these (gdbus
# in a Wayland session), and the wake helper's installation asks for the
# password through pkexec; the clock itself runs without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd, x11-xserver-utils, libglib2.0-bin, pkexec")

set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/prerm ${CMAKE_CURRENT_LIST_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
