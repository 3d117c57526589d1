#pragma once
// A ramp from one 16-bit value to another over game ticks (turns, vertical
// moves, speed changes of actors).
#include <cstdint>

struct InterpolatedValue {
    int16_t from = 0;
    int16_t to = 0;
    int16_t duration = 0;   // ticks; 0 idle, -1 apply at once (yMove only)
    uint32_t start = 0;     // gameTimer when the ramp started
};
