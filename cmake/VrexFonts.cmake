# The two Inter fonts (fonts-inter, OFL 1.1), embedded at build time into
# both programs; the font files themselves are never committed.
set(VREX_INTER_DIR /usr/share/fonts/opentype/inter CACHE PATH "Folder of Inter's .otf files")
set(font_sources "")
foreach(pair "Regular;interRegular" "SemiBold;interSemiBold")
  list(GET pair 0 weight)
  list(GET pair 1 name)
  set(out ${CMAKE_BINARY_DIR}/fonts/${name}Font.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${VREX_INTER_DIR}/Inter-${weight}.otf -DOUTPUT=${out} -DNAME=${name}
      -P ${PROJECT_SOURCE_DIR}/cmake/embedFile.cmake
    DEPENDS ${VREX_INTER_DIR}/Inter-${weight}.otf ${PROJECT_SOURCE_DIR}/cmake/embedFile.cmake
    COMMENT "Embedding Inter ${weight}")
  list(APPEND font_sources ${out})
endforeach()
add_library(vrexFonts STATIC ${font_sources})

# The fonts' licence travels with each program that embeds them.
function(vrex_ship_font_licence target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/licences/Inter-OFL.txt
      $<TARGET_FILE_DIR:${target}>/licences/Inter-OFL.txt)
endfunction()
