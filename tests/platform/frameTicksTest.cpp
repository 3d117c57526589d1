/*
 * Checks how creditFrameTicks turns a nanosecond clock into whole 60 Hz ticks (16'666'666 ns
 * each). The first call only starts the clock, leftover time carries into the next frame, and a
 * long gap is capped at 15 ticks with no catch-up afterwards. Each test clears tickClockStarted so
 * its first call restarts the clock.
 */
#include "platform/platformMain.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FrameTicks, CreditsWholeTicksAndCarriesTheRemainder)
{
    tickClockStarted = false;
    uint64_t now = 5'000'000'000ull;
    EXPECT_EQ(creditFrameTicks(now), 0);
    std::vector<int32_t> got;
    for (int i = 0; i < 10; ++i) {
        now += 10'000'000;   // 10 ms frames: three ticks every five frames
        got.push_back(creditFrameTicks(now));
    }
    EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 0, 1, 1, 0, 1, 0, 1, 1}));
}

TEST(FrameTicks, StallIsCappedWithoutCatchUp)
{
    tickClockStarted = false;
    uint64_t now = 1'000;
    creditFrameTicks(now);
    now += 1'000'000'000;   // one second
    // One second is 60 ticks' worth, but only 15 are credited and the excess is dropped: the next
    // tick-long frame gives just 1.
    EXPECT_EQ(creditFrameTicks(now), 15);
    now += 16'666'666;
    EXPECT_EQ(creditFrameTicks(now), 1);
    // Exactly 15 ticks is not a stall.
    now += 15 * 16'666'666ull;
    EXPECT_EQ(creditFrameTicks(now), 15);
}

} // namespace
