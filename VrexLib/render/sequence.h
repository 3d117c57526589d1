#pragma once
// Cut-scene sequences ("<name>.PAK": a first picture with its palette, then
// whole pictures or run-length deltas) and the first game's ending. Both run
// their own frame loop on the game thread and return when done.
#include <cstddef>
#include <cstdint>
#include <string>

// The PAK name of sequence index in the running game, or "" for none.
std::string getSequenceName(int32_t index);

// fadeFlags: 1 fades out first, 2 or 4 fade the first frame in. times: passes,
// 0 repeats until a key or the last entry. Any key skips the rest.
void playSequence(int32_t index, int32_t fadeFlags, int32_t times);
// The first game's ending (the burning tree); nothing in the others.
void playEnding();

// Applies one delta to a 64,000-byte picture, cursor from the first pixel:
//   0 end | 1 v: one pixel | 2 v: two | 3 n8 v: n | 4..255 n16le v: n
// A value of 0 leaves the pixels covered. Stops at the picture's end and at
// the delta's last byte (size).
void decodeSequenceDelta(const uint8_t* delta, size_t size, uint8_t* picture);

// out = trunc((colour - palette) x t + palette), per component.
void blendPalette(const uint8_t palette[768], const uint8_t colour[3], float t, uint8_t out[768]);
