#pragma once
// The save-slot screen shared by saving and loading. Game thread only.
#include <cstdint>
#include <string>

// Set by a screen that acted on an input; cleared once every input is released.
extern int32_t waitRelease;

// mode 1 saving, 0 loading: the chosen slot 0..8, or -1 on cancel.
int32_t chooseSaveSlot(int32_t mode);
// The file's last-write local time as "%d/%m/%y %H:%M"; "" when unknown.
std::string formatSaveTime(const char* path);
