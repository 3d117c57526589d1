# Fails when git tracks an output of the native life script generator: those
# are made from the player's game data and stay in their build tree. The
# stand-ins of the same names hold no generated banner.
execute_process(COMMAND git ls-files -z WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE listed RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0)
  message("skipped: ${SOURCE_DIR} is not a git checkout")
  return()
endif()
string(REPLACE "\0" ";" listed "${listed}")
set(found "")
foreach(f IN LISTS listed)
  get_filename_component(name "${f}" NAME)
  if(name MATCHES "^(nativeLifeScripts_generated|nativeLifeReference_generated)" OR name MATCHES "^LISTLIFE_dump")
    file(READ ${SOURCE_DIR}/${f} text)
    if(name MATCHES "^LISTLIFE_dump" OR text MATCHES "DO NOT EDIT")
      list(APPEND found ${f})
    endif()
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "generated from game data, must not be in git: ${found}")
endif()
