include(GoogleTest)

# Every test runs in its own process; the test main picks the headless SDL
# drivers and a temporary folder in the build tree, so globals and files
# start clean.
function(vrex_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  vrex_target_defaults(${name})
  # GoogleTest's assertions are built to sit in an unbraced if.
  target_compile_options(${name} PRIVATE -Wno-dangling-else)
  target_link_libraries(${name} PRIVATE ${T_LIBS} vrexFixtures vrexTestMain GTest::gtest GTest::gmock)
  # One label per executable: discovered tests take a single label value
  # (a list would reach ctest cut at its first item).
  set(labels unit)
  if(T_LABELS)
    list(GET T_LABELS 0 labels)
  endif()
  # A skipped test shows as skipped in ctest's summary, not as passed.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
