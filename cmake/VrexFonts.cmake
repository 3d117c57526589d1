# The two Inter fonts (fonts-inter, OFL 1.1) of the menus, embedded at build time into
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

# The ImGui renderer's own fonts, from Debian packages: Roboto Regular
# (fonts-roboto, Apache 2.0), DejaVu Sans Mono standing in for Roboto Mono,
# which Debian does not package (fonts-dejavu-core), and FontAwesome 4.7
# (fonts-font-awesome, OFL 1.1).
set(VREX_ROBOTO_FILE /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf
  CACHE FILEPATH "Roboto Regular .ttf")
set(VREX_MONO_FILE /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf CACHE FILEPATH "Monospace .ttf")
set(VREX_ICON_FILE /usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf CACHE FILEPATH "FontAwesome 4.7 .ttf")
foreach(pair "${VREX_ROBOTO_FILE};robotoRegular" "${VREX_MONO_FILE};monoRegular" "${VREX_ICON_FILE};fontAwesome")
  list(GET pair 0 file)
  list(GET pair 1 name)
  set(out ${CMAKE_BINARY_DIR}/fonts/${name}Font.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DNAME=${name}
      -P ${PROJECT_SOURCE_DIR}/cmake/embedFile.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/embedFile.cmake
    COMMENT "Embedding ${name}")
  list(APPEND font_sources ${out})
endforeach()
# The engine's two pictures, drawn by the project as SVG and rasterised at
# build time (librsvg2-bin); the PNGs are never committed.
find_program(VREX_RSVG_CONVERT rsvg-convert REQUIRED)
foreach(entry "controllerDrawing;padDrawing;1400;862" "controllerHint;controllerHint;421;144")
  list(GET entry 0 file)
  list(GET entry 1 name)
  list(GET entry 2 width)
  list(GET entry 3 height)
  set(svg ${PROJECT_SOURCE_DIR}/tools/pictures/${file}.svg)
  set(png ${CMAKE_BINARY_DIR}/pictures/${file}.png)
  set(out ${CMAKE_BINARY_DIR}/pictures/${name}Picture.cpp)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/pictures
    COMMAND ${VREX_RSVG_CONVERT} -w ${width} -h ${height} -o ${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Drawing ${file}.png")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${png} -DOUTPUT=${out} -DNAME=${name}
      -P ${PROJECT_SOURCE_DIR}/cmake/embedFile.cmake
    DEPENDS ${png} ${PROJECT_SOURCE_DIR}/cmake/embedFile.cmake
    COMMENT "Embedding ${file}.png")
  list(APPEND font_sources ${out})
endforeach()

add_library(vrexFonts STATIC ${font_sources})

# The fonts' licence travels with each program that embeds them.
function(vrex_ship_font_licence target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/licences/Inter-OFL.txt
      $<TARGET_FILE_DIR:${target}>/licences/Inter-OFL.txt)
endfunction()

# The engine's ImGui renderer fonts carry their Debian copyright files.
function(vrex_ship_imgui_font_licences target)
  foreach(pair "fonts-roboto-unhinted;Roboto" "fonts-dejavu-core;DejaVu" "fonts-font-awesome;FontAwesome")
    list(GET pair 0 package)
    list(GET pair 1 name)
    if(EXISTS /usr/share/doc/${package}/copyright)
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different /usr/share/doc/${package}/copyright
          $<TARGET_FILE_DIR:${target}>/licences/${name}-copyright.txt)
    endif()
  endforeach()
endfunction()
