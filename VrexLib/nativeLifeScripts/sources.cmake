set(VREX_NATIVELIFESCRIPTS_SOURCES
  nativeLifeScripts_generated.cpp
)
