set(VREX_AUDIO_SOURCES
  fmopl.cpp
  output.cpp
  pendingParts.cpp
  voc.cpp
)
