# The Debian package: the program, its menu entry and icon, the manual page,
# bash completion, the udev rule for the TOVEX, and the files lintian expects
# in /usr/share/doc.
include(TovexaQmlPackages)
include(TovexaManPage)

set(linux_dir ${TOVEXA_PACKAGING_DIR}/linux)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tovexa)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(FILES ${linux_dir}/tovexa.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/ui/icon/icon.svg RENAME tovexa.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/ui/icon/icon.png RENAME tovexa.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${TOVEXA_DOCS_DIR}/tovexa.bash RENAME tovexa
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${linux_dir}/60-tovexa.rules DESTINATION lib/udev/rules.d)
install(FILES ${linux_dir}/copyright DESTINATION ${doc_dir})

set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND gzip -9nc ${linux_dir}/changelog > ${changelog}
  DEPENDS ${linux_dir}/changelog
  VERBATIM)
add_custom_target(tovexa_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION [=[
Tovexa trouve le bruiteur derrière son boîtier de programmation TOVEX
(puce USB-série WCH CH340, CH340K ou CH341), lit son numéro de série, ses
sons et sa mémoire, y écrit un nouveau son pris dans un fichier audio (WAV,
MP3, M4A, AIFF, FLAC…), formate sa mémoire et met à jour son firmware.

Il s'utilise dans une fenêtre, ou en ligne de commande avec les verbes
%VERBS%.
Sa règle udev donne le boîtier à l'utilisateur connecté, sans passer par le
groupe dialout.]=])
set(CPACK_TOVEXA_VERBS_FILE ${TOVEXA_DOCS_DIR}/verbs.txt)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/TovexaCPackVerbs.cmake)

# Libraries come from the program and its modules (FFmpeg's and the audio
# output's, in /usr/lib/<architecture>/tovexa); the QML modules the window loads at run time
# come from its QML files. Qt Multimedia's backend plugins are also loaded at
# run time, but Debian ships them inside libqt6multimedia6, which
# dpkg-shlibdeps finds through the audio output's module.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
file(GLOB_RECURSE qml_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*.qml)
tovexa_qml_module_packages(qml_packages ${qml_files})
list(JOIN qml_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
