set(VREX_AUDIO_SOURCES
  adlib.cpp
  fmopl.cpp
  output.cpp
  cdMusic.cpp
  music.cpp
  pageVoices.cpp
  voices.cpp
  samples.cpp
  voc.cpp
  narratorScan.cpp
)
# Shared with the Launcher.
set(VREX_AUDIO_SHARED_SOURCES
  narratorScan.cpp
)
# The OPL2 model renders on the audio thread in every build; -O3 unrolls its
# channel groups.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/fmopl.cpp PROPERTIES COMPILE_OPTIONS "-O3")
