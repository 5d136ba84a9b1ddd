# The programs find their tools in core/ beside themselves, so the build tree
# and an installation share one layout: <dir>/Tarnwick, <dir>/tarnwick-cli,
# <dir>/core/mobi2html, <dir>/core/pdffinish, <dir>/core/html2pdf (the Chromium
# renderer, where Qt WebEngine is found) and <dir>/core/wkhtmltopdf, a link to
# the system's.
# Installed, <dir> is lib/tarnwick with links to the programs in bin (on Linux
# also `tarnwick` for Tarnwick).

include(GNUInstallDirs)

# wkhtmltopdf is gone from newer systems (Debian 13): without it the Chromium
# renderer converts. The build tree links it only where it is; an installation
# always does, to where the system would put it, and the engine takes a link
# that leads nowhere for a renderer that is not installed.
find_program(WKHTMLTOPDF_EXECUTABLE wkhtmltopdf)
set(TARNWICK_CORE_DIR ${CMAKE_BINARY_DIR}/bin/core)
file(MAKE_DIRECTORY ${TARNWICK_CORE_DIR})
if(WKHTMLTOPDF_EXECUTABLE)
    file(CREATE_LINK ${WKHTMLTOPDF_EXECUTABLE} ${TARNWICK_CORE_DIR}/wkhtmltopdf SYMBOLIC)
    set(installed_wkhtmltopdf ${WKHTMLTOPDF_EXECUTABLE})
else()
    message(STATUS "wkhtmltopdf not found: the programs will convert with the Chromium renderer")
    file(REMOVE ${TARNWICK_CORE_DIR}/wkhtmltopdf)
    set(installed_wkhtmltopdf /usr/bin/wkhtmltopdf)
endif()
if(NOT TARGET html2pdf AND NOT WKHTMLTOPDF_EXECUTABLE)
    message(WARNING "Neither wkhtmltopdf nor the Chromium renderer (html2pdf, on Qt WebEngine) "
        "is here: the programs built here have no renderer and cannot convert a book.")
endif()
# Where the Chromium renderer is built, it comes with the programs as their other tools do.
if(TARGET html2pdf)
    foreach(program Tarnwick tarnwick-cli)
        if(TARGET ${program})
            add_dependencies(${program} html2pdf)
        endif()
    endforeach()
endif()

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
foreach(tool mobi2html pdffinish html2pdf)
    if(TARGET ${tool})
        install(TARGETS ${tool} RUNTIME DESTINATION ${TARNWICK_INSTALL_DIR}/core)
    endif()
endforeach()
# Into the prefix that holds the system's wkhtmltopdf (/usr for the package,
# also while the package is staged), the link is relative, as links within
# one folder tree should be; anywhere else it names the tool by its full path.
set(tool_link ${installed_wkhtmltopdf})
string(FIND "${installed_wkhtmltopdf}" "${CMAKE_INSTALL_PREFIX}/" tool_in_prefix)
if(tool_in_prefix EQUAL 0)
    file(RELATIVE_PATH tool_link ${CMAKE_INSTALL_PREFIX}/${TARNWICK_INSTALL_DIR}/core
        ${installed_wkhtmltopdf})
endif()
install(CODE "
    set(link ${installed_wkhtmltopdf})
    if(\"\${CMAKE_INSTALL_PREFIX}\" MATCHES \"${CMAKE_INSTALL_PREFIX}\$\")
        set(link ${tool_link})
    endif()
    file(MAKE_DIRECTORY \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TARNWICK_INSTALL_DIR}/core)
    file(CREATE_LINK \${link}
         \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TARNWICK_INSTALL_DIR}/core/wkhtmltopdf SYMBOLIC)")
