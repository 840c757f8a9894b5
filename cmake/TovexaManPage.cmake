# The manual page, written from the command line's table by tovexa_docs
# (app/CMakeLists.txt), compressed as Debian installs pages.
set(man_page ${TOVEXA_DOCS_DIR}/tovexa.1)
add_custom_command(
  OUTPUT ${man_page}.gz
  COMMAND gzip -9nc ${man_page} > ${man_page}.gz
  DEPENDS ${man_page}
  COMMENT "Manual page tovexa.1.gz"
  VERBATIM)
add_custom_target(tovexa_man_page ALL DEPENDS ${man_page}.gz)
add_dependencies(tovexa_man_page tovexa_docs_files)
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
