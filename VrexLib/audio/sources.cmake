set(VREX_AUDIO_SOURCES
  voc.cpp
)
