# The program's place on a freedesktop.org desktop: its menu entry, its icon
# in the hicolor theme, the file type of its books and its AppStream
# metainfo, made from the templates in res/linux.

include(GNUInstallDirs)

# The book types the menu entry opens. shared-mime-info has no type for AZW,
# so the program registers application/vnd.amazon.ebook with these
# extensions (each in both letter cases). Extensions of types that
# shared-mime-info knows already need no globs of ours, which would take
# those files from the programs that open them now: .azw3 is
# application/vnd.amazon.mobi8-ebook, .mobi application/x-mobipocket-ebook,
# and so is a .prc book by its content (.prc alone names any Palm database);
# their globs match in either letter case.
set(TARNWICK_BOOK_EXTENSIONS azw)
set(TARNWICK_BOOK_MIME_TYPE application/vnd.amazon.ebook)
set(TARNWICK_OPENED_MIME_TYPES ${TARNWICK_BOOK_MIME_TYPE} application/vnd.amazon.mobi8-ebook
    application/x-mobipocket-ebook)
# The release this tree makes, for the metainfo and the package's changelog.
set(TARNWICK_RELEASE_DATE 2026-12-14)
set(TARNWICK_RELEASE_STAMP "Mon, 14 Dec 2026 12:00:00 +0000")
set(TARNWICK_MAINTAINER "Brimlow <tarnwick@brimlow.example>" CACHE STRING
    "Who answers for the package (name <address>)")

set(TARNWICK_MIME_GLOBS "")
foreach(extension ${TARNWICK_BOOK_EXTENSIONS})
    string(TOLOWER ${extension} lower)
    string(TOUPPER ${extension} upper)
    string(APPEND TARNWICK_MIME_GLOBS
        "    <glob pattern=\"*.${lower}\"/>\n    <glob pattern=\"*.${upper}\"/>\n")
endforeach()
string(STRIP "${TARNWICK_MIME_GLOBS}" TARNWICK_MIME_GLOBS)
set(TARNWICK_MIME_GLOBS "    ${TARNWICK_MIME_GLOBS}")
list(JOIN TARNWICK_OPENED_MIME_TYPES ";" TARNWICK_DESKTOP_MIME_TYPES)
string(APPEND TARNWICK_DESKTOP_MIME_TYPES ";")
set(TARNWICK_METAINFO_MEDIATYPES "")
foreach(type ${TARNWICK_OPENED_MIME_TYPES})
    list(APPEND TARNWICK_METAINFO_MEDIATYPES "    <mediatype>${type}</mediatype>")
endforeach()
list(JOIN TARNWICK_METAINFO_MEDIATYPES "\n" TARNWICK_METAINFO_MEDIATYPES)
set(TARNWICK_DESKTOP_EXEC tarnwick)

set(desktop ${CMAKE_BINARY_DIR}/desktop)
set(TARNWICK_DESKTOP_FILE ${desktop}/${TARNWICK_APP_ID}.desktop)
set(TARNWICK_METAINFO_FILE ${desktop}/${TARNWICK_APP_ID}.metainfo.xml)
set(TARNWICK_MIME_FILE ${desktop}/${TARNWICK_APP_ID}.xml)
configure_file(${CMAKE_SOURCE_DIR}/res/linux/tarnwick.desktop.in ${TARNWICK_DESKTOP_FILE} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/res/linux/metainfo.xml.in ${TARNWICK_METAINFO_FILE} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/res/linux/mime.xml.in ${TARNWICK_MIME_FILE} @ONLY)

install(FILES ${TARNWICK_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TARNWICK_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TARNWICK_MIME_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# The icon as the build draws it for the window, at every size that the
# artwork's table draws it.
file(STRINGS ${CMAKE_SOURCE_DIR}/res/artworktable.h icon_sizes REGEX "kIconSizes = ")
string(REGEX REPLACE ".*{(.*)}.*" "\\1" icon_sizes "${icon_sizes}")
string(REGEX REPLACE "[ ,]+" ";" icon_sizes "${icon_sizes}")
if(NOT icon_sizes)
    message(FATAL_ERROR "No icon sizes found in res/artworktable.h")
endif()
foreach(size ${icon_sizes})
    install(FILES ${TARNWICK_ARTWORK_DIR}/icon/128/${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME ${TARNWICK_APP_ID}.png)
endforeach()
