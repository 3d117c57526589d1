set(VREX_DATA_SOURCES
  paths.cpp
  cdImage.cpp
  playerCdImage.cpp
  gameFile.cpp
  folders.cpp
)
# Shared with the Launcher.
set(VREX_DATA_SHARED_SOURCES
  paths.cpp
  cdImage.cpp
  playerCdImage.cpp
  gameFile.cpp
  folders.cpp
)
