# The Debian package (scripts/package.sh): the program, the data-file tool,
# their manuals, the desktop files, the licence and the changelog, with
# dependencies computed from the shared libraries plus what the program loads
# without linking it (the windowing plugins and the fonts its windows use).
set(FILBRAC_MAINTAINER "Filbrac <filbrac@filbrac.example.org>" CACHE STRING "The package's maintainer")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME filbrac)
set(CPACK_PACKAGE_VENDOR Filbrac)
set(CPACK_PACKAGE_CONTACT "${FILBRAC_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "household shopping list, in French")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Filbrac keeps a household shopping list: a catalogue of categories and of"
  "products with their prices, a list with quantities, line totals and a total"
  "in euros, a printed list through a print preview, and a backup and restore"
  "of its data folder. Its windows are in French.")
# The program knows itself installed by the folder it was built for, so the
# package installs exactly where the build was configured to.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FILBRAC_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcups2 is opened at the first print, and libqt6svg6 (Qt's SVG image plugin)
# at the first picture drawn, so the shared-library scan cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wine, fonts-liberation2, fonts-dejavu-core, libcups2, libqt6svg6")
# Qt's own French texts: context menus and standard dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# What Debian asks of every package's documentation folder: the licence in
# its machine-readable copyright format and the changelog, compressed.
include(GNUInstallDirs)
set(package_doc ${CMAKE_BINARY_DIR}/package-doc)
configure_file(${PROJECT_SOURCE_DIR}/dist/copyright.in ${package_doc}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/dist/changelog.in ${package_doc}/changelog @ONLY)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(OUTPUT ${package_doc}/changelog.gz
  COMMAND ${GZIP_EXECUTABLE} -9nkf ${package_doc}/changelog
  DEPENDS ${package_doc}/changelog
  COMMENT "Package changelog"
  VERBATIM)
add_custom_target(filbrac-package-doc ALL DEPENDS ${package_doc}/changelog.gz)
install(FILES ${package_doc}/copyright ${package_doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/filbrac)
include(CPack)
