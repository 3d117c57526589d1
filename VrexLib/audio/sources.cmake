set(VREX_AUDIO_SOURCES
  fmopl.cpp
  voc.cpp
)
