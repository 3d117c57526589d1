#pragma once
// The one PNG encoder of the program: 8-bit grey, RGB or RGBA pictures to
// the bytes of a PNG file (zlib for the picture data, CRC-32 per chunk).
#include <cstdint>
#include <string>

// channels: 1 grey, 3 RGB, 4 RGBA; stride in bytes (0: width x channels);
// level: zlib's compression level (-1 its default; save previews use 9).
// Empty on bad arguments or when compression fails.
std::string encodePng(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, int32_t stride = 0,
                      int32_t level = -1);
