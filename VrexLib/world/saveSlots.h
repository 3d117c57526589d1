#pragma once
// The save-slot screen shared by saving and loading. Game thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Set by a screen that acted on an input; cleared once every input is released.
extern int32_t waitRelease;

// mode 1 saving, 0 loading: the chosen slot 0..8, or -1 on cancel.
int32_t chooseSaveSlot(int32_t mode);
// The file's last-write local time as "%d/%m/%y %H:%M"; "" when unknown.
std::string formatSaveTime(const char* path);

// The largest preview side shown: the engine writes previews at most 320
// wide, from a view never taller than wide.
constexpr int32_t kPreviewMaxSide = 320;
// RGBA pixels of a preview file's bytes; false, and nothing, for a file that
// does not decode or whose header announces more than kPreviewMaxSide a side.
bool decodeSavePreview(const uint8_t* bytes, size_t size, std::vector<uint8_t>& rgba, int32_t& width,
                       int32_t& height);
