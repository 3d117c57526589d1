#pragma once
// Decoders of compressed PAK entries: ZIP Imploding (method 6) with its
// options taken from the entry's info byte, and raw deflate through zlib.
// Both write into a buffer the caller allocated with the entry's
// uncompressedSize, report nothing and return 0: a damaged stream leaves the
// output holding what was decoded (the caller zeroes the buffer beforehand).
#include <cstdint>

// info bit 0x02: 8 KiB dictionary (7 low distance bits), else 4 KiB (6 bits).
// info bit 0x04: literal tree and minimum match 3, else raw literals and 2.
int32_t explodePakEntry(const uint8_t* stored, uint8_t* out, uint32_t compressedSize, int32_t uncompressedSize,
                        int16_t info);
int32_t inflatePakEntry(const uint8_t* stored, uint8_t* out, int32_t compressedSize, int32_t uncompressedSize);
