// Pixels and lines into the caller's 320x200 buffer.
#include "render/debugLines.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "render/services.h"

namespace {

using Pixels = std::vector<std::pair<int, int>>;

// The pixels set in the buffer, row by row.
Pixels drawn(const std::vector<uint8_t>& buffer)
{
    Pixels p;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (buffer[y * 320 + x]) p.push_back({x, y});
    return p;
}

class DebugLinesTest : public ::testing::Test {
protected:
    // Row-major 320x200 buffer; pixel (x, y) is at index y * 320 + x, and zero means unset.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(320 * 200, 0);
    // Draw calls write through the global maskDrawTarget. TearDown clears it so no later code
    // writes into this vector after the fixture destroys it.
    void SetUp() override { maskDrawTarget = buffer.data(); }
    void TearDown() override { maskDrawTarget = nullptr; }
};

TEST_F(DebugLinesTest, LinesIncludeBothEndsAndStepByTheError)
{
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        Pixels pixels;   // row by row
    };
    // Expected pixels are listed in drawn()'s order: by row, then by column. So "shallow, falling"
    // starts with (4, 0), the one pixel in row 0. Endpoints are clipped per pixel: (-3, 10) to (3,
    // 10) keeps only x 0..3.
    const Case cases[] = {
        {"shallow: the error starts at 0, so y stays on the first step", 0, 0, 4, 2,
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"the same line drawn backwards", 4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"steep", 0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {"shallow, falling", 0, 2, 4, 0, {{4, 0}, {2, 1}, {3, 1}, {0, 2}, {1, 2}}},
        {"steep, falling", 2, 0, 0, 4, {{2, 0}, {2, 1}, {1, 2}, {1, 3}, {0, 4}}},
        {"diagonal", 3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"one point", 5, 5, 5, 5, {{5, 5}}},
        {"vertical, upwards", 7, 9, 7, 6, {{7, 6}, {7, 7}, {7, 8}, {7, 9}}},
        {"horizontal from off the left", -3, 10, 3, 10, {{0, 10}, {1, 10}, {2, 10}, {3, 10}}},
        {"off the right", 318, 50, 322, 50, {{318, 50}, {319, 50}}},
        {"below the picture", 0, 200, 5, 205, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is shared by every case, so it is cleared before each one.
        std::fill(buffer.begin(), buffer.end(), 0);
        drawDebugLine(c.x1, c.y1, c.x2, c.y2, 0x1FF);
        EXPECT_EQ(drawn(buffer), c.pixels);
        // The colour 0x1FF is passed, but each buffer byte keeps only its low byte, 0xFF.
        for (const auto& [x, y] : c.pixels) EXPECT_EQ(buffer[y * 320 + x], 0xFF) << "the colour's low byte";
    }
}

TEST_F(DebugLinesTest, PixelsAndRowsAreClippedOneByOne)
{
    drawDebugHLine(10, 5, 3, 9);
    EXPECT_EQ(drawn(buffer), Pixels{}) << "x2 < x1 draws nothing";
    // Only columns up to 319 are kept, so (317, 400) on row 199 sets 317, 318 and 319. Of the four
    // plots, only (0, 0) lies inside the buffer.
    drawDebugHLine(317, 400, 199, 9);
    plotDebugPixel(-1, 0, 9);
    plotDebugPixel(0, -1, 9);
    plotDebugPixel(320, 0, 9);
    plotDebugPixel(0, 0, 9);
    EXPECT_EQ(drawn(buffer), (Pixels{{0, 0}, {317, 199}, {318, 199}, {319, 199}}));

    maskDrawTarget = nullptr;
    drawDebugLine(0, 0, 10, 10, 3);   // no target: nothing, no crash
    plotDebugPixel(1, 1, 3);
    // With a null target the calls add nothing, so the four pixels from before remain.
    EXPECT_EQ(drawn(buffer).size(), 4u);

    int32_t a = 3, b = -7;
    swapInts(&a, &b);
    EXPECT_EQ(a, -7);
    EXPECT_EQ(b, 3);
}

} // namespace
