# The Debian package (./dev package): what `cmake --install` puts in place, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME boxtest)
set(CPACK_PACKAGE_VENDOR "Zelk")
set(CPACK_PACKAGE_CONTACT "${BOXTEST_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test tool for a gauge interface box on an RS232 port")
set(CPACK_PACKAGE_DESCRIPTION
    "boxtest searches the serial ports for a measurement-interface box (a\n"
    "multiplexer that links gauges on numbered channels to a PC), identifies the\n"
    "box and its data format, sends prepared and composed commands and shows the\n"
    "decoded replies and everything else the box sends. Its window speaks German.\n"
    "\n"
    "The package also holds boxtest-check, which runs the same connection,\n"
    "identification and commands without a window, for test benches and scripts\n"
    "(a report as text or JSON, and an exit status), and boxtest-sim, which plays\n"
    "such a box on a pseudo-terminal, for demonstrations and training without a\n"
    "box.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zelk.example/")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The Qt libraries and the C++ runtime, as dpkg-shlibdeps reads them off the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's layout is measured in Arial's metrics: without fonts of the same metrics
# (Liberation Sans stands in for Arial) captions are cut off. Qt loads its SQL drivers as
# plugins, which dpkg-shlibdeps does not see: the one for the local SQLite file is needed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, libqt6sql6-sqlite")
# Qt's own German words for the message boxes' buttons; without them the program has its own.
# A plant's PostgreSQL server needs Qt's driver for it; without it the parts stay on the PC.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libqt6sql6-psql")
# A native window in a Wayland session; without it, the program runs through XWayland.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
include(CPack)
