#pragma once
// Pictures compiled into the engine: the controller drawing of the controls
// window and "ControllerHint.png" of the main menu.
#include <cstddef>
#include <cstdint>

extern const unsigned char padDrawingData[];
extern const size_t padDrawingSize;
extern const unsigned char controllerHintData[];
extern const size_t controllerHintSize;

// Finds an embedded file by the last part of path (after "/" or "\"),
// compared without case; data and size may be null.
bool findEmbeddedFile(const char* path, const uint8_t** data, uint64_t* size);
