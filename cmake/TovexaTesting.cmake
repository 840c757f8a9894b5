# tovexa_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV VAR=value ...])
# One GoogleTest executable, registered test by test with CTest.
function(tovexa_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  set(sanitizer_env
      "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0"
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  # gtest_discover_tests (CMake 3.25) splits a multi-entry ENVIRONMENT into
  # separate properties, so only the first variable would be set; `env` as the
  # launcher passes every one, to the discovery run as well.
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "env;${sanitizer_env};${ARG_ENV}")
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 60)
endfunction()
include(GoogleTest)
