#pragma once
// 1,024 steps a turn: sineTable[i] = round(32767 sin(2 pi i / 1024)), except
// entry 0, which holds 4; the cosine of i is entry (i + 256) & 1023.
#include <array>
#include <cstdint>

extern const std::array<int16_t, 1024> sineTable;
