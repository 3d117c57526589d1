# The generator's two outputs (lifegen, or debug.generateNativeLifeScripts):
# the functions with their registration, and the reference listing.
set(VREX_NATIVELIFESCRIPTS_SOURCES
  nativeLifeScripts_generated.cpp
  nativeLifeReference_generated.cpp
)
