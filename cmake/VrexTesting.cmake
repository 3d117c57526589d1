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
  # The limits hold on a machine whose cores all build or test something
  # else (each step 5 to 10 times slower) and cost nothing otherwise: a
  # test's own waits for a program allow two minutes each.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS "${labels}" TIMEOUT 600 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()

# Another limit for one test of an executable of this folder, given after
# vrex_add_gtest: its tests are listed when ctest runs, so the limit is set
# by a file ctest reads after their list.
function(vrex_gtest_timeout test seconds)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${test}.timeout.cmake)
  file(WRITE ${file} "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT ${seconds})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
