# kw_man_page(target source.1.in): fills in the version, date and installed folders of a
# manual page, compresses it as Debian wants (gzip -9n, no name or time stored) and
# installs it into section 1. The page is made by `target`, built with ALL.
string(TIMESTAMP KW_MAN_DATE "%Y-%m-%d" UTC)  # honours SOURCE_DATE_EPOCH
find_program(KW_GZIP gzip)

function(kw_man_page target source)
    get_filename_component(name ${source} NAME_WLE)  # kwcli.1
    set(KW_MAN_SHIPPED_DIR ${CMAKE_INSTALL_FULL_DATADIR}/seekwright)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/${name})
    configure_file(${source} ${page} @ONLY)
    if(KW_GZIP)
        add_custom_command(OUTPUT ${page}.gz
            COMMAND ${KW_GZIP} -9n -c ${page} > ${page}.gz
            DEPENDS ${page}
            COMMENT "Compressing the manual page ${name}")
        set(page ${page}.gz)
    endif()
    add_custom_target(${target} ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
