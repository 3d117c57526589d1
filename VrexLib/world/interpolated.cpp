#include "world/interpolated.h"

#include "world/gameTime.h"

void initInterpolatedValue(int16_t from, int16_t to, int16_t duration, InterpolatedValue& value)
{
    value.from = from;
    value.to = to;
    value.duration = duration;
    value.start = gameTimer;
}

int32_t getInterpolatedValue(InterpolatedValue& value)
{
    if (value.duration == 0)
        return value.to;
    // Unsigned on purpose: a start after gameTimer (time moved back by a load)
    // reads as long past, so the ramp ends.
    const uint32_t elapsed = gameTimer - value.start;
    if (elapsed > uint32_t(int32_t(value.duration))) {
        value.duration = 0;
        return value.to;
    }
    // Safety: 64-bit, as a negative duration lets elapsed reach 2^32
    // (GameTime.ExtremeRampsDoNotOverflow).
    return static_cast<int32_t>(value.from + (int64_t(value.to) - value.from) * int64_t(elapsed) / value.duration);
}

int16_t getInterpolatedAngle(InterpolatedValue& value)
{
    if (value.duration == 0)
        return value.to;
    const int64_t elapsed = int32_t(gameTimer - value.start);
    if (elapsed > value.duration) {
        value.duration = 0;
        return value.to;
    }
    const int32_t from = value.from & 1023;
    int64_t delta = (value.to & 1023) - from;
    if (delta > 512)
        delta -= 1024;
    else if (delta < -512)
        delta += 1024;
    return int16_t(from + delta * elapsed / value.duration);
}
