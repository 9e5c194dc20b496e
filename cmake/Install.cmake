# What `cmake --install` puts where: the programs, their data, the desktop files and the manuals.
# The programs find their helpers (zorvan-smbhelper, zorvan-imagetool), the
# excluded-folders list and the translations (transl.dt, with the translators' template ~transl.dt)
# beside their own executable, so all of them go into one private folder; the programs a user starts
# get links in bin.
include(GNUInstallDirs)
set(ZORVAN_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/zorvan-backup)
install(TARGETS zorvanbackup zorvanbackup-cli zorvan-imagetool zorvan-smbhelper
        RUNTIME DESTINATION ${ZORVAN_INSTALL_PROGRAM_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/excluded-directories.txt ${CMAKE_SOURCE_DIR}/data/transl.dt
              ${CMAKE_SOURCE_DIR}/data/~transl.dt DESTINATION ${ZORVAN_INSTALL_PROGRAM_DIR})
# The links and the policy name the folders of the prefix given at install time.
file(RELATIVE_PATH program_from_bin /${CMAKE_INSTALL_BINDIR} /${ZORVAN_INSTALL_PROGRAM_DIR})
foreach(program zorvanbackup zorvanbackup-cli zorvan-imagetool)
    install(CODE "set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(MAKE_DIRECTORY \"\${bin}\")
        message(STATUS \"Installing: \${bin}/${program} -> ${program_from_bin}/${program}\")
        file(CREATE_LINK \"${program_from_bin}/${program}\" \"\${bin}/${program}\" SYMBOLIC)")
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/data/zorvanbackup.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/zorvanbackup.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/data/org.example.zorvanbackup.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvan-backup)
# Manual pages and the changelog compressed as Debian wants them (gzip -9n: the same bytes every time).
foreach(compressed "man/zorvanbackup.1|${CMAKE_INSTALL_MANDIR}/man1"
                   "man/zorvanbackup-cli.1|${CMAKE_INSTALL_MANDIR}/man1"
                   "man/zorvan-imagetool.1|${CMAKE_INSTALL_MANDIR}/man1"
                   "debian/changelog|${CMAKE_INSTALL_DATADIR}/doc/zorvan-backup")
    string(REPLACE "|" ";" compressed "${compressed}")
    list(GET compressed 0 source)
    list(GET compressed 1 folder)
    get_filename_component(name ${source} NAME)
    install(CODE "set(folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}\")
        file(MAKE_DIRECTORY \"\${folder}\")
        message(STATUS \"Installing: \${folder}/${name}.gz\")
        execute_process(COMMAND gzip -9nc \"${CMAKE_SOURCE_DIR}/data/${source}\"
                        OUTPUT_FILE \"\${folder}/${name}.gz\" COMMAND_ERROR_IS_FATAL ANY)")
endforeach()
# The elevated restart goes through pkexec, which runs the program by its path with the links resolved
# (the real file in the private folder, never the link in bin) and applies the policy whose exec.path
# is exactly that path: the policy names it so, with the links of the folders resolved when installing
# in place (the private folder exists by now: the excluded-folders list went there).
install(CODE "set(ZORVAN_INSTALLED_PROGRAM_DIR \"${ZORVAN_INSTALL_PROGRAM_DIR}\")
    cmake_path(ABSOLUTE_PATH ZORVAN_INSTALLED_PROGRAM_DIR BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\"
               NORMALIZE OUTPUT_VARIABLE installed)
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND EXISTS \"\${installed}\")
        file(REAL_PATH \"\${installed}\" installed)
    endif()
    set(ZORVAN_INSTALLED_PROGRAM \"\${installed}/zorvanbackup\")
    set(actions \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/polkit-1/actions\")
    message(STATUS \"Installing: \${actions}/example.zorvanbackup.policy\")
    configure_file(\"${CMAKE_SOURCE_DIR}/data/polkit/example.zorvanbackup.policy.in\"
                   \"\${actions}/example.zorvanbackup.policy\" @ONLY)")
