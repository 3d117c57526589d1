set(VREX_WORLD_SOURCES
  gameTime.cpp
  interpolated.cpp
)
