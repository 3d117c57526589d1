// The launcher's pictures: the embedded covers, the grey copy, the ambient
// grid and the size check before decoding.
#include <SDL3/SDL.h>

#include <cstring>

#include "covers.h"
#include "launcherTestSupport.h"

namespace {

TEST(LauncherCovers, EmbeddedCoversAreBaselineJpegsWithTheirCentreColour)
{
    // The expected red, green and blue of each cover's centre pixel, in game order.
    const unsigned char centres[3][3] = {{70, 120, 60}, {50, 90, 150}, {170, 80, 40}};
    for (uint32_t game = 0; game < 3; ++game) {
        const EmbeddedPicture picture = embeddedCover(game);
        ASSERT_GT(picture.size, 4u);
        EXPECT_EQ(picture.data[0], 0xFF);
        EXPECT_EQ(picture.data[1], 0xD8);
        bool baseline = false, progressive = false;
        // Scans every 0xFF byte for the frame marker after it: 0xC0 starts a baseline frame and
        // 0xC2 a progressive one.
        for (size_t i = 0; i + 1 < picture.size; ++i)
            if (picture.data[i] == 0xFF) {
                baseline = baseline || picture.data[i + 1] == 0xC0;
                progressive = progressive || picture.data[i + 1] == 0xC2;
            }
        EXPECT_TRUE(baseline && !progressive) << game;
        const DecodedPicture decoded = decodePicture(picture.data, picture.size, 16384);
        ASSERT_EQ(decoded.width, 684);
        ASSERT_EQ(decoded.height, 964);
        // Row 482 and column 342 are half of 964 and 684, and each pixel takes four bytes (RGBA).
        const unsigned char* p = &decoded.pixels[(482 * 684 + 342) * 4];
        // Lossy JPEG coding may shift a channel slightly, so a difference of up to 3 is allowed.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], centres[game][c], 3) << game << " channel " << c;
        EXPECT_EQ(p[3], 255);
    }
    // Only games 0 to 2 have a cover, so a fourth index gives no data.
    EXPECT_EQ(embeddedCover(3).data, nullptr);
}

// A PNG signature and header chunk claiming a size; stb reads no further.
std::vector<unsigned char> pngHeader(uint32_t width, uint32_t height)
{
    // The eight signature bytes, then the big-endian chunk length 13 and the chunk type IHDR.
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
    // Bit depth 8, colour type 6 (RGBA), zero compression, filter and interlace, then four zero
    // bytes where the chunk's CRC would be.
    for (unsigned char b : {8, 6, 0, 0, 0, 0, 0, 0, 0}) out.push_back(b);
    return out;
}

TEST(LauncherCovers, SizeIsCheckedBeforeDecoding)
{
    struct Case {
        std::vector<unsigned char> data;
        int32_t maxSide;
        bool tooLarge;
    } cases[] = {
        {pngHeader(100000, 100000), 16384, true},   // 40 GB
        {pngHeader(20000, 10), 16384, true},
        {pngHeader(10, 20000), 8192, true},
        {pngHeader(16, 16), 16384, false},          // claims a fitting size, but no pixel data follows
        {{0x12, 0x34, 0x56}, 16384, false},
        {{}, 16384, false},
    };
    for (const Case& c : cases) {
        const DecodedPicture d = decodePicture(c.data.data(), c.data.size(), c.maxSide);
        // Every case fails to decode: one is too large, one is truncated, and the others are not
        // pictures at all.
        EXPECT_TRUE(d.pixels.empty());
        EXPECT_EQ(d.tooLarge, c.tooLarge) << c.data.size();
    }
    const EmbeddedPicture cover = embeddedCover(0);
    // The limit of 900 is below the cover's height of 964, so the real cover is refused before its
    // pixels are decoded.
    const DecodedPicture small = decodePicture(cover.data, cover.size, 900);   // 964 high
    EXPECT_TRUE(small.tooLarge);
    EXPECT_TRUE(small.pixels.empty());
}

TEST(LauncherCovers, GreyscaleWeights)
{
    // Pure red, green and blue pixels with alphas 7, 8 and 9, then an opaque white pixel.
    unsigned char pixels[] = {255, 0, 0, 7, 0, 255, 0, 8, 0, 0, 255, 9, 255, 255, 255, 255};
    makeGreyscale(pixels, 4);
    // Red, green and blue alone give 76, 149 and 29; white stays at 255; and the alpha values pass
    // through unchanged.
    const unsigned char expected[] = {76, 76, 76, 7, 149, 149, 149, 8, 29, 29, 29, 9, 255, 255, 255, 255};
    EXPECT_EQ(0, memcmp(pixels, expected, sizeof pixels));
}

TEST(LauncherCovers, AmbientGrid)
{
    struct Case {
        int32_t width, height;
        unsigned char value;
        int32_t rows;
        unsigned char r, g, b;
    } cases[] = {
        {684, 964, 255, 135, 113, 114, 116},
        {684, 964, 0, 135, 6, 6, 9},
        {200, 1, 255, 1, 113, 114, 116},     // wider than 96 times its height: one row
        {96, 96, 255, 96, 113, 114, 116},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> picture(static_cast<size_t>(c.width * c.height) * 4, c.value);
        int32_t rows = 0;
        const std::vector<unsigned char> grid = computeAmbientGrid(picture.data(), c.width, c.height, rows);
        // The grid is always 96 cells wide and keeps the picture's shape: 684 x 964 gives 135
        // rows, and 200 x 1 still gets one row.
        ASSERT_EQ(rows, c.rows);
        ASSERT_EQ(grid.size(), static_cast<size_t>(96 * rows * 4));
        for (size_t i = 0; i < grid.size(); i += 4) {
            ASSERT_EQ(grid[i], c.r) << i;
            ASSERT_EQ(grid[i + 1], c.g);
            ASSERT_EQ(grid[i + 2], c.b);
            ASSERT_EQ(grid[i + 3], 255);
        }
    }
    int32_t rows = -1;
    EXPECT_TRUE(computeAmbientGrid(nullptr, 10, 10, rows).empty());
    // A null picture or a zero width gives an empty grid.
    EXPECT_TRUE(computeAmbientGrid(reinterpret_cast<const unsigned char*>("abcd"), 0, 1, rows).empty());
}

TEST(LauncherCovers, AmbientGridSpreadsABrightEdgeAndDarkens)
{
    // One white column at the left of a black picture: after the blur its
    // light reaches inward and fades, the edge cell the brightest.
    std::vector<unsigned char> picture(96 * 4 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int c = 0; c < 3; ++c) picture[static_cast<size_t>(y * 96 * 4 + c)] = 255;
    int32_t rows = 0;
    const std::vector<unsigned char> grid = computeAmbientGrid(picture.data(), 96, 4, rows);
    ASSERT_EQ(rows, 4);
    // Each cell is 4 bytes, so these indexes are cells 0, 4 and 8 of the first row.
    EXPECT_GT(grid[0], grid[4 * 4]);
    EXPECT_GT(grid[4 * 4], grid[8 * 4]);
    EXPECT_EQ(grid[20 * 4], 6);   // beyond three passes of four cells: the darkened black
    EXPECT_LT(grid[0], 113);
}

using LauncherCoverTextures = LauncherFolderTest;

TEST_F(LauncherCoverTextures, ThreeTexturesPerCoverAndNoneForAFourthGame)
{
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    // A software renderer drawing to a surface needs no window.
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    CoverTextures cover;
    loadCoverTextures(renderer, 1, cover);
    EXPECT_NE(cover.colour, nullptr);
    EXPECT_NE(cover.grey, nullptr);
    ASSERT_NE(cover.glow, nullptr);
    EXPECT_EQ(cover.width, 684);
    EXPECT_EQ(cover.height, 964);
    float w = 0, h = 0;
    SDL_GetTextureSize(cover.glow, &w, &h);
    EXPECT_EQ(w, 96.0f);
    // The glow texture is the ambient grid itself: 96 cells wide and 135 rows high for a 684 x 964
    // cover.
    EXPECT_EQ(h, 135.0f);
    releaseCoverTextures(cover);
    EXPECT_EQ(cover.colour, nullptr);
    EXPECT_EQ(cover.width, 0);

    // Game 3 has no cover, so the released fields stay cleared.
    loadCoverTextures(renderer, 3, cover);
    EXPECT_EQ(cover.colour, nullptr);
    EXPECT_EQ(cover.width, 0);

    float aspect = 0.0f;
    SDL_Texture* drawing = loadControllerDrawingTexture(renderer, aspect);
    EXPECT_NE(drawing, nullptr);
    EXPECT_FLOAT_EQ(aspect, 862.0f / 1400.0f);
    SDL_DestroyTexture(drawing);
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
    // None of the pictures loaded above may have been logged as undecodable.
    EXPECT_EQ(log().find("could not be decoded"), std::string::npos) << log();
}

}  // namespace
