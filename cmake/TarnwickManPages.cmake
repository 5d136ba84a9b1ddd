# The manual pages tarnwick(1) and tarnwick-cli(1), made by help2man from each
# program's own --help and --version, with the sections in res/linux/<page>.h2m;
# Tarnwick(1) is a link to tarnwick(1), as /usr/bin/Tarnwick is to the program.
# They run the programs, so a cross build makes none.

include(GNUInstallDirs)
find_program(HELP2MAN_EXECUTABLE help2man REQUIRED)
find_program(GZIP_EXECUTABLE gzip REQUIRED)

set(man_dir ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${man_dir})
set(man_pages "")
foreach(page tarnwick tarnwick-cli)
    if(page STREQUAL "tarnwick")
        set(program Tarnwick)
        set(summary "convert e-books (AZW, AZW3, MOBI, PRC) to PDF in a window")
    else()
        set(program tarnwick-cli)
        set(summary "convert e-books (AZW, AZW3, MOBI, PRC) to PDF from the command line")
    endif()
    set(sections ${CMAKE_SOURCE_DIR}/res/linux/${page}.h2m)
    add_custom_command(OUTPUT ${man_dir}/${page}.1 ${man_dir}/${page}.1.gz
        # A sanitizer build's program may not end on a leak report of the libraries it loads.
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${HELP2MAN_EXECUTABLE} --no-info --section=1
            --name=${summary} --include=${sections} --output=${man_dir}/${page}.1
            $<TARGET_FILE:${program}>
        COMMAND ${GZIP_EXECUTABLE} -9 -n -f -k ${man_dir}/${page}.1
        DEPENDS ${program} ${sections}
        VERBATIM)
    list(APPEND man_pages ${man_dir}/${page}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
file(CREATE_LINK tarnwick.1.gz ${man_dir}/Tarnwick.1.gz SYMBOLIC)
install(FILES ${man_pages} ${man_dir}/Tarnwick.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
