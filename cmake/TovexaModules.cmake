# tovexa_add_module(NAME SOURCES a.cpp ... LIBS lib ...)
# One of the program's own modules (common/own_module.h): loaded when first
# needed, written where the build tree mirrors the folder the installed
# program looks in, and showing nothing but its entry.
function(tovexa_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${TOVEXA_MODULE_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(NOT APPLE)
    # Its copies of our static helpers stay its own.
    target_link_options(${name} PRIVATE LINKER:--exclude-libs,ALL)
  endif()
  # The program refuses a module, or its folder, that others may write,
  # whatever the umask of whoever builds it (a group of one's own, 002).
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND chmod go-w $<TARGET_FILE:${name}> $<TARGET_FILE_DIR:${name}>
    VERBATIM)
endfunction()
