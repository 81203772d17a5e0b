# Installation under a prefix (/usr in the package) and the Debian package made by CPack.
#   /usr/bin/boutiquier                        the program
#   /usr/lib/boutiquier/boutiquier_webengine.so the web engine module, found from the program
#   /usr/share/applications, metainfo, icons/hicolor, man/man1, doc/boutiquier
include(GNUInstallDirs)

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(generated_dir ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${generated_dir})

configure_file(${packaging_dir}/boutiquier.desktop.in ${generated_dir}/${BOUTIQUIER_APP_ID}.desktop @ONLY)
configure_file(${packaging_dir}/metainfo.xml.in ${generated_dir}/${BOUTIQUIER_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging_dir}/boutiquier.1.in ${generated_dir}/boutiquier.1 @ONLY)
# The fonts' licence texts come from the files kept beside the fonts.
file(READ ${PROJECT_SOURCE_DIR}/resources/fonts/LICENSE-Inter.txt inter_licence)
string(REGEX MATCH "License: OFL-1.1\n( [^\n]*\n)+" BOUTIQUIER_OFL_PARAGRAPH "${inter_licence}")
configure_file(${packaging_dir}/copyright.in ${generated_dir}/copyright @ONLY)

# Debian wants the manual page and the change log compressed, without a time stamp.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${generated_dir}/boutiquier.1.gz ${generated_dir}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${generated_dir}/boutiquier.1 > ${generated_dir}/boutiquier.1.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${packaging_dir}/changelog > ${generated_dir}/changelog.gz
    DEPENDS ${generated_dir}/boutiquier.1 ${packaging_dir}/changelog
    VERBATIM)
add_custom_target(boutiquier_packaging_files ALL
    DEPENDS ${generated_dir}/boutiquier.1.gz ${generated_dir}/changelog.gz)

install(TARGETS boutiquier RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET boutiquier_webengine)
    install(TARGETS boutiquier_webengine LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/boutiquier)
endif()
install(FILES ${generated_dir}/${BOUTIQUIER_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated_dir}/${BOUTIQUIER_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/share/icons/boutiquier.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${BOUTIQUIER_APP_ID}.svg)
install(FILES ${generated_dir}/boutiquier.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated_dir}/copyright ${generated_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/boutiquier)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME boutiquier)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Équipe Boutiquier")
set(CPACK_PACKAGE_CONTACT "Équipe Boutiquier <equipe@boutiquier.fr>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stock manager for small shops")
set(CPACK_PACKAGE_DESCRIPTION "Boutiquier keeps the stock of a company's shops: stock entries,
purchases and sales, the stock on hand of each article with its value, and
the articles to order. Each shop lives in its own SQLite file; the program
is in French and can be used from the keyboard alone.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/../package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The web engine runs its pages in a process of its own, which no library names; Qt's own texts
# (dialogs, calendar) in French come from Debian's catalogues.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://boutiquier.fr")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
