set(VREX_PLATFORM_SOURCES
  platformMain.cpp
  log.cpp
  crashHandler.cpp
  messageBox.cpp
  jobSystem.cpp
  hooks.cpp
  config.cpp
  bindings.cpp
  input.cpp
  rumble.cpp
  renderer.cpp
  window.cpp
  imguiBgfx.cpp
  pendingServices.cpp
)
# Shared with the Launcher. optionsStyle.cpp joins the list above once the
# renderer's own gamepad navigation has moved there.
set(VREX_PLATFORM_SHARED_SOURCES
  bindings.cpp
  optionsStyle.cpp
)
