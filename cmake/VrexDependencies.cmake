# Third-party libraries come from the system (Debian -dev packages) or from the
# prefix tools/setup.sh builds (SDL3; Dear ImGui and stb sources); nothing is
# copied in.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SDL3 3.2 REQUIRED CONFIG)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# Dear ImGui: compiled here from the unpacked Debian source package.
set(VREX_IMGUI_DIR "" CACHE PATH "Folder of the Dear ImGui sources")
if(NOT EXISTS "${VREX_IMGUI_DIR}/imgui.h")
  message(FATAL_ERROR "VREX_IMGUI_DIR must name the Dear ImGui sources (run tools/setup.sh)")
endif()
add_library(imgui STATIC
  ${VREX_IMGUI_DIR}/imgui.cpp ${VREX_IMGUI_DIR}/imgui_draw.cpp
  ${VREX_IMGUI_DIR}/imgui_tables.cpp ${VREX_IMGUI_DIR}/imgui_widgets.cpp
  ${VREX_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${VREX_IMGUI_DIR} ${VREX_IMGUI_DIR}/backends)
target_link_libraries(imgui PUBLIC SDL3::SDL3)
set_target_properties(imgui PROPERTIES POSITION_INDEPENDENT_CODE ON)

# Every program with ImGui's SDL back end gets the main-thread check of SDL's
# calls: the linker routes each checked function through its wrapper.
if(VREX_CHECK_MAIN_THREAD)
  set(check_source ${PROJECT_SOURCE_DIR}/VrexLib/platform/mainThreadCheck.cpp)
  add_library(vrex_main_thread_check STATIC ${check_source})
  vrex_target_defaults(vrex_main_thread_check)
  target_link_libraries(vrex_main_thread_check PUBLIC SDL3::SDL3)
  target_compile_definitions(vrex_main_thread_check INTERFACE VREX_MAIN_THREAD_CHECKS)
  # The list is read here: a change to it configures the build again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${check_source})
  file(STRINGS ${check_source} checked_lines REGEX "^CHECKED\\(")
  foreach(line IN LISTS checked_lines)
    string(REGEX REPLACE "^CHECKED\\(([A-Za-z0-9_]+),.*" "\\1" name "${line}")
    target_link_options(vrex_main_thread_check INTERFACE "LINKER:--wrap=${name}")
  endforeach()
  target_link_libraries(imgui PUBLIC vrex_main_thread_check)
endif()

add_library(imgui_sdlrenderer STATIC ${VREX_IMGUI_DIR}/backends/imgui_impl_sdlrenderer3.cpp)
target_link_libraries(imgui_sdlrenderer PUBLIC imgui)

# stb: the unpacked Debian source package. Its picture decoder must be 2.28 or
# later: the earlier ones have public faults on corrupt files.
set(VREX_STB_DIR "" CACHE PATH "Folder of the stb sources")
if(NOT EXISTS "${VREX_STB_DIR}/stb_image.h")
  message(FATAL_ERROR "VREX_STB_DIR must name the stb sources (run tools/setup.sh)")
endif()
file(STRINGS "${VREX_STB_DIR}/stb_image.h" stb_version_line LIMIT_COUNT 1 REGEX "stb_image - v[0-9.]+")
string(REGEX MATCH "[0-9]+\\.[0-9]+" stb_version "${stb_version_line}")
if(stb_version VERSION_LESS 2.28)
  message(FATAL_ERROR "stb_image ${stb_version} in ${VREX_STB_DIR}: 2.28 or later is needed")
endif()
add_library(stb INTERFACE)
target_include_directories(stb SYSTEM INTERFACE ${VREX_STB_DIR})

if(VREX_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VREX_BENCH)
  find_package(benchmark REQUIRED)
endif()

include(VrexFonts)
