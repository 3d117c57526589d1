#pragma once
// A value moving linearly from one 16-bit value to another over game ticks,
// read as a plain value or as a 10-bit angle taking the shorter way round.
#include <cstdint>

#include "world/interpolatedValue.h"

// start = gameTimer; duration 0 makes an idle ramp.
void initInterpolatedValue(int16_t from, int16_t to, int16_t duration, InterpolatedValue& value);
// The current value; clears duration once the ramp has ended.
int32_t getInterpolatedValue(InterpolatedValue& value);
// The current angle, not reduced to 0..1023 (callers mask it); clears duration
// once the ramp has ended.
int16_t getInterpolatedAngle(InterpolatedValue& value);
