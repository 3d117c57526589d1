# Build options and the defaults every target of the project gets.
option(VREX_TESTS "Build the tests" ON)
option(VREX_BENCH "Build the benchmarks" ON)
option(VREX_FUZZ "Build libFuzzer targets (needs clang)" OFF)
option(VREX_WERROR "Treat warnings as errors" OFF)
set(VREX_SANITIZE "" CACHE STRING "Sanitizers: empty, address,undefined or thread")
set(VREX_GFX "gl" CACHE STRING "Renderer executor built into the programs: gl or noop")

# Debug and test builds check that SDL's window, mouse, cursor, message-box
# and event calls run on the main thread (VrexLib/platform/mainThreadCheck.cpp).
# AUTO follows the build each time it is configured (a cached ON or OFF
# would outlive a switch of VREX_TESTS in the same build folder).
set(VREX_MAIN_THREAD_CHECKS AUTO CACHE STRING "Check SDL's main-thread calls: AUTO, ON or OFF")
if(VREX_MAIN_THREAD_CHECKS STREQUAL "AUTO")
  if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR VREX_TESTS)
    set(VREX_CHECK_MAIN_THREAD ON)
  else()
    set(VREX_CHECK_MAIN_THREAD OFF)
  endif()
else()
  set(VREX_CHECK_MAIN_THREAD ${VREX_MAIN_THREAD_CHECKS})
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

function(vrex_target_defaults target)
  target_compile_features(${target} PRIVATE cxx_std_20)
  # Option structs are filled with designated initializers that name only
  # what matters; the rest keep their defaults.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wformat=2 -Wno-missing-field-initializers)
  if(VREX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(VREX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${VREX_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=${VREX_SANITIZE})
  endif()
endfunction()
