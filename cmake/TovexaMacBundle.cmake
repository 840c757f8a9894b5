# Tovexa.app, and the disk image that holds it. The bundle is a second link
# of the program, so that build/app/tovexa stays where scripts look for it.
# macdeployqt copies Qt, its plugins and the QML modules the window imports
# into the bundle when it is installed (by CPack, for the disk image).
set(TOVEXA_BUNDLE_ID "org.tovexa.Tovexa" CACHE STRING "macOS bundle identifier")
set(TOVEXA_MACOS_MINIMUM "12.0" CACHE STRING "Oldest macOS the bundle declares")

set(mac_dir ${TOVEXA_PACKAGING_DIR}/macos)
set(icns ${CMAKE_CURRENT_BINARY_DIR}/Tovexa.icns)
add_custom_command(
  OUTPUT ${icns}
  COMMAND ${mac_dir}/make_icns.sh ${PROJECT_SOURCE_DIR}/ui/icon/icon.svg ${icns}
  DEPENDS ${mac_dir}/make_icns.sh ${PROJECT_SOURCE_DIR}/ui/icon/icon.svg
  VERBATIM)
set_source_files_properties(${icns} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)

get_target_property(program_dir tovexa SOURCE_DIR)
get_target_property(program_sources tovexa SOURCES)
get_target_property(program_libraries tovexa LINK_LIBRARIES)
list(TRANSFORM program_sources PREPEND ${program_dir}/)
add_executable(tovexa_bundle MACOSX_BUNDLE ${program_sources} ${icns})
target_link_libraries(tovexa_bundle PRIVATE ${program_libraries})
set_target_properties(tovexa_bundle PROPERTIES
  OUTPUT_NAME Tovexa
  MACOSX_BUNDLE_INFO_PLIST ${mac_dir}/Info.plist.in
  MACOSX_BUNDLE_BUNDLE_NAME Tovexa
  MACOSX_BUNDLE_GUI_IDENTIFIER ${TOVEXA_BUNDLE_ID}
  MACOSX_BUNDLE_ICON_FILE Tovexa.icns
  MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
  MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
  MACOSX_BUNDLE_COPYRIGHT "© Équipe Tovexa")

find_program(TOVEXA_MACDEPLOYQT macdeployqt HINTS ${QT6_INSTALL_PREFIX}/bin REQUIRED)
install(TARGETS tovexa_bundle BUNDLE DESTINATION .)
# The modules the program loads when first needed, in the folder it looks in
# (TOVEXA_MODULE_DIR_FROM_PROGRAM); macdeployqt is told of them so that it
# copies FFmpeg and Qt Multimedia in as well and points the modules at them.
install(TARGETS tovexa_ffmpeg tovexa_sound_output LIBRARY DESTINATION Tovexa.app/Contents/PlugIns)
set(bundle_modules "")
foreach(module tovexa_ffmpeg tovexa_sound_output)
  string(APPEND bundle_modules
    " \"-executable=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/Tovexa.app/Contents/PlugIns/${module}${CMAKE_SHARED_MODULE_SUFFIX}\"")
endforeach()
# "-codesign=-" signs the bundle again, ad hoc, after macdeployqt has
# rewritten its libraries: Apple silicon runs nothing unsigned.
install(CODE "
  execute_process(
    COMMAND \"${TOVEXA_MACDEPLOYQT}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/Tovexa.app\"
            \"-qmldir=${PROJECT_SOURCE_DIR}/ui/qml\" ${bundle_modules} -codesign=-
    COMMAND_ERROR_IS_FATAL ANY)
")

set(CPACK_GENERATOR DragNDrop)
set(CPACK_PACKAGE_FILE_NAME Tovexa-${PROJECT_VERSION})
set(CPACK_DMG_VOLUME_NAME Tovexa)
