# The manual page, made from the program's own --help and --version by
# help2man, so that it never drifts from them. Without help2man there is no
# page, unless TOVEXA_REQUIRE_MAN_PAGE asks for one (the package does).
option(TOVEXA_REQUIRE_MAN_PAGE "Fail when help2man is missing" OFF)
if(TOVEXA_REQUIRE_MAN_PAGE)
  find_program(TOVEXA_HELP2MAN help2man REQUIRED)
else()
  find_program(TOVEXA_HELP2MAN help2man)
endif()

if(TOVEXA_HELP2MAN)
  set(man_include ${TOVEXA_PACKAGING_DIR}/tovexa.h2m)
  set(man_page ${CMAKE_CURRENT_BINARY_DIR}/tovexa.1)
  add_custom_command(
    OUTPUT ${man_page}.gz
    # help2man's own locale, C, would turn every accented letter into "?".
    COMMAND ${TOVEXA_HELP2MAN} --locale=C.UTF-8 --no-info --include=${man_include}
            --output=${man_page} $<TARGET_FILE:tovexa>
    COMMAND gzip -9nf ${man_page}
    DEPENDS tovexa ${man_include}
    COMMENT "Manual page tovexa.1"
    VERBATIM)
  add_custom_target(tovexa_man_page ALL DEPENDS ${man_page}.gz)
  install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual page")
endif()
