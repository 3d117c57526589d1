set(VREX_RENDER_SOURCES
  services.cpp
)
