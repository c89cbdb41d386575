# What `cmake --install` lays out, and the Debian package CPack makes of it:
#   bin/pipora
#   share/pipora/            the icon files the windows read, and the empty database the first
#                            start copies into the user's data folder
#   share/applications/      the desktop entry
#   share/icons/hicolor/     the application icon, PNG at the usual sizes and scalable SVG
#   share/metainfo/          the AppStream description for software centres
#   share/doc/pipora/        copyright and changelog
include(GNUInstallDirs)

set(PIPORA_APP_ID org.pipora.Pipora)

install(TARGETS pipora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(icon Misc26.ico Misc27.ico Misc28.ico Secur02a.ico Secur02b.ico)
    install(FILES ${PIPORA_PROGRAM_DIR}/${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/pipora)
endforeach()
install(FILES ${PIPORA_DATA_DIR}/Memora.mdb DESTINATION ${CMAKE_INSTALL_DATADIR}/pipora)
install(FILES resources/${PIPORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/${PIPORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PIPORA_ICON_THEME_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES resources/${PIPORA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Debian wants the changelog compressed, reproducibly (changelog.gz: the package is its own
# upstream).
set(PIPORA_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${PIPORA_CHANGELOG}
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/resources/debian/changelog > ${PIPORA_CHANGELOG}
    DEPENDS resources/debian/changelog
    COMMENT "Compressing the package's changelog")
add_custom_target(package_changelog ALL DEPENDS ${PIPORA_CHANGELOG})
install(FILES resources/debian/copyright ${PIPORA_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pipora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pipora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION}.0)
set(CPACK_PACKAGE_CONTACT "ピポラ帳 maintainers <maintainers@pipora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "address book in Japanese for the people you have met")
set(CPACK_PACKAGE_DESCRIPTION
    "Keeps the people its user has met, online or elsewhere: nickname, where\n\
they met, name and its kana reading, phone numbers, mail and homepage\n\
addresses, address, birthday, remarks and photos. Search as you type, order\n\
by reading, readings suggested from the name, coming birthdays, vCard and CSV\n\
import and export, a password lock, backup and restore.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links are found from the binary; the rest is loaded at run time
# and named here: Qt's SQLite driver (a plug-in), Qt's own words in Japanese, the fonts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-translations-l10n, fonts-noto-cjk")
# The dictionaries of the suggested readings: the program works without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mecab-naist-jdic, enamdict")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
