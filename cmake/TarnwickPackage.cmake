# The Debian package (scripts/package.sh): cpack -G DEB in a Release tree
# configured for /usr makes tarnwick_<version>_<arch>.deb. The libraries the
# programs load are found by dpkg-shlibdeps, so the dependencies follow the
# build; only what the programs start (a renderer) and the fonts are named here.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR Brimlow)
set(CPACK_PACKAGE_CONTACT "${TARNWICK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "AZW and MOBI e-book to PDF converter")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnwick converts AZW, AZW3, MOBI and PRC e-books into PDF documents.\n"
    "Collect books in a list (add them, drop them on the window or open them\n"
    "with Tarnwick from a file manager), choose where the PDFs go and convert\n"
    "them one after another while the window shows each book's status and the\n"
    "overall progress. tarnwick-cli does the same from a terminal. Encrypted\n"
    "(DRM) and KFX books are refused.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARNWICK_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts mobi2html names: DejaVu for Latin, Greek and Cyrillic, whose proportions the
# reading size is set for; Noto for every other script (without it, their letters print only
# where the system happens to have a font for them); Symbola for emoji, in black and white.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-dejavu-extra, fonts-noto-core, fonts-noto-cjk, fonts-symbola")
# The Chromium renderer converts where the system has no wkhtmltopdf (Debian 13 has none), so
# with it the package only recommends wkhtmltopdf. Qt WebEngine runs its pages in a process
# of its own, QtWebEngineProcess, which no library of the renderer's links.
if(TARGET html2pdf)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6webenginecore6-bin")
    string(PREPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS "wkhtmltopdf, ")
else()
    string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS "wkhtmltopdf, ")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian asks of every package: its copyright and its changelog.
set(doc ${CMAKE_BINARY_DIR}/package-doc)
configure_file(${CMAKE_SOURCE_DIR}/res/linux/changelog.in ${doc}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/res/linux/copyright.in ${doc}/copyright @ONLY)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(OUTPUT ${doc}/changelog.gz
    COMMAND ${GZIP_EXECUTABLE} -9 -n -f -k ${doc}/changelog
    DEPENDS ${doc}/changelog
    VERBATIM)
add_custom_target(package_doc ALL DEPENDS ${doc}/changelog.gz)
install(FILES ${doc}/changelog.gz ${doc}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

include(CPack)
