# The programs find their tools in core/ beside themselves, so the build tree
# and an installation share one layout: <dir>/Tarnwick, <dir>/tarnwick-cli,
# <dir>/core/mobi2html, <dir>/core/pdffinish and <dir>/core/wkhtmltopdf, a link
# to the system's.
# Installed, <dir> is lib/tarnwick with links to the programs in bin (on Linux
# also `tarnwick` for Tarnwick).

include(GNUInstallDirs)

find_program(WKHTMLTOPDF_EXECUTABLE wkhtmltopdf REQUIRED)
set(TARNWICK_CORE_DIR ${CMAKE_BINARY_DIR}/bin/core)
file(MAKE_DIRECTORY ${TARNWICK_CORE_DIR})
file(CREATE_LINK ${WKHTMLTOPDF_EXECUTABLE} ${TARNWICK_CORE_DIR}/wkhtmltopdf SYMBOLIC)

set(TARNWICK_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/tarnwick)
# On Linux the window program is also `tarnwick`, as commands are spelt there.
set(command_links Tarnwick:Tarnwick tarnwick-cli:tarnwick-cli)
if(UNIX AND NOT APPLE)
    list(APPEND command_links tarnwick:Tarnwick)
endif()
foreach(link ${command_links})
    string(REPLACE ":" ";" link ${link})
    list(GET link 0 command)
    list(GET link 1 program)
    if(TARGET ${program})
        if(command STREQUAL program)
            install(TARGETS ${program} RUNTIME DESTINATION ${TARNWICK_INSTALL_DIR})
        endif()
        install(CODE "
            file(MAKE_DIRECTORY \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR})
            file(CREATE_LINK ../${TARNWICK_INSTALL_DIR}/${program}
                 \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${command} SYMBOLIC)")
    endif()
endforeach()
# The advertisement panel's web view, loaded from beside the program.
if(TARGET tarnwick_webview)
    install(TARGETS tarnwick_webview LIBRARY DESTINATION ${TARNWICK_INSTALL_DIR})
endif()
foreach(tool mobi2html pdffinish)
    install(TARGETS ${tool} RUNTIME DESTINATION ${TARNWICK_INSTALL_DIR}/core)
endforeach()
# Into the prefix that holds the system's wkhtmltopdf (/usr for the package,
# also while the package is staged), the link is relative, as links within
# one folder tree should be; anywhere else it names the tool by its full path.
set(tool_link ${WKHTMLTOPDF_EXECUTABLE})
string(FIND "${WKHTMLTOPDF_EXECUTABLE}" "${CMAKE_INSTALL_PREFIX}/" tool_in_prefix)
if(tool_in_prefix EQUAL 0)
    file(RELATIVE_PATH tool_link ${CMAKE_INSTALL_PREFIX}/${TARNWICK_INSTALL_DIR}/core
        ${WKHTMLTOPDF_EXECUTABLE})
endif()
install(CODE "
    set(link ${WKHTMLTOPDF_EXECUTABLE})
    if(\"\${CMAKE_INSTALL_PREFIX}\" MATCHES \"${CMAKE_INSTALL_PREFIX}\$\")
        set(link ${tool_link})
    endif()
    file(MAKE_DIRECTORY \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TARNWICK_INSTALL_DIR}/core)
    file(CREATE_LINK \${link}
         \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TARNWICK_INSTALL_DIR}/core/wkhtmltopdf SYMBOLIC)")
