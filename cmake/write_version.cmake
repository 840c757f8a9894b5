# Run at every build (cmake -P): writes OUTPUT from INPUT with the project's
# VERSION and, when SOURCE_DIR is a git checkout of its own, its description.
# configure_file leaves OUTPUT untouched when nothing changed, so nothing
# rebuilds needlessly.
set(TOVEXA_GIT_DESCRIPTION "")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # A source tree unpacked inside another repository is not a checkout.
  if(NOT failed)
    file(REAL_PATH ${top} top)
    file(REAL_PATH ${SOURCE_DIR} source)
  endif()
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} describe --always --dirty --tags
                    OUTPUT_VARIABLE TOVEXA_GIT_DESCRIPTION
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
set(TOVEXA_VERSION_LINE "tovexa ${VERSION}")
if(TOVEXA_GIT_DESCRIPTION)
  string(APPEND TOVEXA_VERSION_LINE " (${TOVEXA_GIT_DESCRIPTION})")
endif()
configure_file(${INPUT} ${OUTPUT} @ONLY)
