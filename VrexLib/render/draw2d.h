#pragma once
// The 2D drawing into the 320x200 8-bit buffers: rectangles, the buffers of
// the rectangle copies, the scan-line polygon filler, and the byte counts of
// the loaded entries (fonts, sprite sets) the 2D drawing reads. Game thread.
#include <cstddef>
#include <cstdint>

// The buffers of the 2D drawing's rectangle copies (320x200 8-bit each).
extern uint8_t* copySource;
extern uint8_t* copyTarget;
void setScreenBuffers(uint8_t* source, uint8_t* target);

// Fills x1..x2, y1..y2 (both ends included, clamped to the screen) in both
// screenBuffer and uiLayer; nothing when the clamped rectangle is empty.
void fillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);

// The loader of an entry that fonts or sprite blits read notes its byte
// count; an entry never noted counts 0 bytes, so nothing of it is read.
void noteEntrySize(const void* entry, size_t size);
void forgetEntrySize(const void* entry);
size_t getEntrySize(const void* entry);

// The pixel and span primitives of the mask drawing, into maskDrawTarget
// (render/services.h), clipped to the screen. drawDebugHLine plots x1..x2
// inclusive, nothing when x2 < x1.
void plotDebugPixel(int32_t x, int32_t y, uint8_t colour);
void drawDebugHLine(int32_t x1, int32_t x2, int32_t y, uint8_t colour);
