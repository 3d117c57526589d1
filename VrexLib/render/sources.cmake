set(VREX_RENDER_SOURCES
  frame.cpp
  shaders.cpp
  services.cpp
  rotate.cpp
  fades.cpp
  snapshot.cpp
)
