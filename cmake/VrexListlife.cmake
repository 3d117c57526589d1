# VREX_LISTLIFE: the player's first-game data folder, CD image or
# LISTLIFE.PAK. When set, lifegen turns it into native life scripts in the
# build tree (never the source tree) and Kesto is built with them; such a
# build carries the player's game data and is theirs alone.
set(VREX_LISTLIFE "" CACHE PATH "First-game data folder, CD image or LISTLIFE.PAK for the native life scripts")

if(VREX_LISTLIFE)
  get_filename_component(VREX_LISTLIFE_PATH "${VREX_LISTLIFE}" ABSOLUTE)
  if(NOT EXISTS "${VREX_LISTLIFE_PATH}")
    message(FATAL_ERROR "VREX_LISTLIFE: ${VREX_LISTLIFE_PATH} does not exist")
  endif()
  message(STATUS "Native life scripts: generated from ${VREX_LISTLIFE_PATH}")
else()
  message(STATUS "Native life scripts: none (VREX_LISTLIFE not set)")
endif()

# The generated pair, compiled once into the object library
# vrexGeneratedLifeScripts and linked into target (Kesto, the headless
# runner): objects go before the stand-ins of VrexLib on the link line.
# Regenerated when the archive, the image or lifegen changes; lifegen's exit
# code 2 (another game's data) fails the build with its message.
function(vrex_add_generated_native_life_scripts target)
  if(NOT VREX_LISTLIFE)
    return()
  endif()
  if(NOT TARGET vrexGeneratedLifeScripts)
    vrex_define_generated_life_scripts()
  endif()
  target_link_libraries(${target} PRIVATE vrexGeneratedLifeScripts)
endfunction()

function(vrex_define_generated_life_scripts)
  set(out ${CMAKE_BINARY_DIR}/nativeLifeScripts)
  set(sources ${out}/nativeLifeScripts_generated.cpp ${out}/nativeLifeReference_generated.cpp)
  set(inputs "")
  if(IS_DIRECTORY "${VREX_LISTLIFE_PATH}")
    set(args --data "${VREX_LISTLIFE_PATH}/")
    file(GLOB candidates LIST_DIRECTORIES false "${VREX_LISTLIFE_PATH}/*" "${VREX_LISTLIFE_PATH}/*/*")
    foreach(f IN LISTS candidates)
      get_filename_component(name "${f}" NAME)
      string(TOUPPER "${name}" name)
      if(name STREQUAL "LISTLIFE.PAK" OR name MATCHES "\\.(ISO|BIN|CUE|IMG)$")
        list(APPEND inputs "${f}")
      endif()
    endforeach()
  else()
    get_filename_component(name "${VREX_LISTLIFE_PATH}" NAME)
    if(name STREQUAL "LISTLIFE.PAK")
      set(args --pak "${VREX_LISTLIFE_PATH}")
    else()
      set(args --data "${VREX_LISTLIFE_PATH}")
    endif()
    list(APPEND inputs "${VREX_LISTLIFE_PATH}")
  endif()
  add_custom_command(OUTPUT ${sources}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND lifegen --first-game ${args} --out ${out}
    DEPENDS lifegen ${inputs}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Generating the native life scripts from ${VREX_LISTLIFE_PATH}"
    VERBATIM)
  add_library(vrexGeneratedLifeScripts OBJECT ${sources})
  vrex_target_defaults(vrexGeneratedLifeScripts)
  target_link_libraries(vrexGeneratedLifeScripts PUBLIC VrexLib)
endfunction()
