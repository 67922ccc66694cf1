# What `cmake --install` puts under the prefix besides the three programs
# (installed by their own folders): the sensor catalogue where the programs
# look for it (bin/../share/corvinasetup), the desktop entry, icons, AppStream
# metainfo, the udev rule and the command-line tool's man page; and the Debian
# package CPack makes of it (cpack -G DEB in the build folder).
set(CORVINA_APP_ID org.corvinasetup.CorvinaSetup)
set(desktop ${CMAKE_SOURCE_DIR}/resources/desktop)

install(FILES ${CMAKE_SOURCE_DIR}/resources/sensor.ini
        DESTINATION ${CMAKE_INSTALL_DATADIR}/corvinasetup)
install(FILES ${desktop}/${CORVINA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/${CORVINA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${desktop}/corvinasetup.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Drawn from corvinasetup.svg: rsvg-convert -w 128 -h 128 corvinasetup.svg
install(FILES ${desktop}/corvinasetup-128.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
        RENAME corvinasetup.png)
# lib/udev/rules.d under the prefix: /usr/lib/udev/rules.d for the package.
install(FILES ${CMAKE_SOURCE_DIR}/resources/udev/60-corvinasetup.rules
        DESTINATION lib/udev/rules.d)

# Man pages are installed compressed, as Debian keeps them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(manpage ${CMAKE_BINARY_DIR}/corvinasetup-cli.1.gz)
add_custom_command(OUTPUT ${manpage}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${desktop}/corvinasetup-cli.1 > ${manpage}
    DEPENDS ${desktop}/corvinasetup-cli.1
    VERBATIM)
add_custom_target(corvina_manpage ALL DEPENDS ${manpage})
install(FILES ${manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME corvinasetup)
set(CPACK_PACKAGE_VENDOR "The CorvinaSetup developers")
set(CPACK_PACKAGE_CONTACT "The CorvinaSetup developers <corvinasetup@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for data loggers on a serial port")
set(CPACK_PACKAGE_DESCRIPTION
    "Edits a data logger's configuration in nine forms, keeps it as a configuration\n"
    "script, sends it to the logger over a serial port, retrieves it, resets the\n"
    "logger and shows its live measurements. Includes the command-line tool\n"
    "corvinasetup-cli and the simulated logger loggersim.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The library packages the programs link against (libqt6widgets6 and so on)
# are found by dpkg-shlibdeps from the binaries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Plugins are loaded at run time, which dpkg-shlibdeps cannot see: the X11
# one comes with libqt6gui6, the Wayland one only with qt6-wayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-dejavu-core")
set(CPACK_GENERATOR DEB)
include(CPack)
