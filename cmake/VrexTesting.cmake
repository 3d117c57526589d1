include(GoogleTest)

# Every test runs in its own process with the headless SDL drivers and a
# fresh user folder, so globals and files start clean.
function(vrex_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  vrex_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vrexFixtures GTest::gtest GTest::gmock GTest::gtest_main)
  set(labels unit ${T_LABELS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS "${labels}"
      TIMEOUT 300
      ENVIRONMENT "SDL_AUDIO_DRIVER=dummy;SDL_VIDEO_DRIVER=offscreen;VREX_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp;VREX_NO_MESSAGE_BOX=1")
endfunction()
