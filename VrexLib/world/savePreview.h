#pragma once
// Save previews: the scene snapshot shrunk to at most 320 pixels wide, stored
// as an 8-bit RGB PNG beside the save, and drawn back in palette colours.
#include <cstdint>
#include <cstdio>
#include <vector>

// RGB bytes (w x h x 3) of the preview of RGBA pixels; each output pixel is
// the mean of the source pixels it covers.
std::vector<uint8_t> downscalePreview(const uint8_t* pixels, int32_t width, int32_t height, int32_t& outWidth,
                                      int32_t& outHeight);
// Writes the RGB picture as a PNG (one IDAT at level 9, through the program's
// one encoder) atomically; false leaves an old file as it was.
bool writePng(const char* path, const uint8_t* rgb, int32_t width, int32_t height);
// RGBA pixels scaled bilinearly into x1..x2, y1..y2 (edges included) of
// screenBuffer, each pixel the nearest palette colour among 16..255.
void drawSavePreview(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* pixels, int32_t width,
                     int32_t height);
