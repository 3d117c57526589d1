// Save previews: downscaling the snapshot, the engine's own PNG writer, and
// drawing a decoded preview into the 8-bit screen.
#include "world/savePreview.h"


#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

#include "data/atomicFile.h"
#include "data/pngWriter.h"
#include "data/detect.h"
#include "data/engineData.h"

// Box-filter shrink: the output width is min(w, 320) and the height keeps the aspect ratio, so
// 1280 x 720 gives 320 x 180. Each output pixel averages the block of source pixels that maps onto
// it, and the fourth byte of each source pixel is never read.
std::vector<uint8_t> downscalePreview(const uint8_t* pixels, int32_t w, int32_t h, int32_t& outWidth,
                                      int32_t& outHeight)
{
    // A rejected input therefore returns an empty vector with a 0 x 0 size, not stale sizes from
    // the caller.
    outWidth = outHeight = 0;
    if (!pixels || w <= 0 || h <= 0)
        return {};
    const int32_t W = std::min(w, 320);
    // The product is taken in 64 bits so W * h cannot overflow, and the height is held to at least
    // one row: a 1000 x 1 source gives 320 x 1.
    const int32_t H = std::max<int32_t>(static_cast<int32_t>(static_cast<int64_t>(W) * h / w), 1);
    std::vector<uint8_t> out(static_cast<size_t>(W) * H * 3, 0);
    for (int32_t oy = 0; oy < H; ++oy) {
        // Source rows y0 up to y1 (exclusive) feed output row oy. With h = 720 and H = 180, row 0
        // takes source rows 0..3 and row 1 takes rows 4..7.
        const int64_t y0 = static_cast<int64_t>(oy) * h / H, y1 = static_cast<int64_t>(oy + 1) * h / H;
        for (int32_t ox = 0; ox < W; ++ox) {
            const int64_t x0 = static_cast<int64_t>(ox) * w / W, x1 = static_cast<int64_t>(ox + 1) * w / W;
            uint32_t sum[3] = {0, 0, 0};
            uint32_t n = 0;
            for (int64_t y = y0; y < y1; ++y) {
                // The source stride is w * 4 bytes. The pointer starts at the block's first column
                // and steps one RGBA pixel at a time.
                const uint8_t* row = pixels + (static_cast<size_t>(y) * w + static_cast<size_t>(x0)) * 4;
                for (int64_t x = x0; x < x1; ++x, row += 4) {
                    sum[0] += row[0];
                    sum[1] += row[1];
                    sum[2] += row[2];
                    ++n;
                }
            }
            if (n == 0)
                continue;   // black
            uint8_t* o = &out[(static_cast<size_t>(oy) * W + ox) * 3];
            for (int c = 0; c < 3; ++c)
                o[c] = static_cast<uint8_t>(sum[c] / n);
        }
    }
    outWidth = W;
    outHeight = H;
    return out;
}

bool writePng(const char* path, const uint8_t* rgb, int32_t w, int32_t h)
{
    // The picture is encoded as three channels per pixel. An empty result is the encoder's
    // failure, and in that case no file is touched.
    const std::string file = encodePng(rgb, w, h, 3, 0, 9);
    if (file.empty())
        return false;
    return writeFileAtomically(path, file);
}

// Bilinear resampling into the inclusive rectangle of the 320 x 200 screen. Each pixel is then
// mapped to the nearest palette entry 16..255 by squared RGB distance.
void drawSavePreview(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* pixels, int32_t w, int32_t h)
{
    const int32_t W = x2 - x1 + 1, H = y2 - y1 + 1;
    if (W < 1 || H < 1 || !pixels || w < 1 || h < 1 || !screenBuffer)
        return;
    // This maps destination column 0 to source column 0 and the last column to w - 1, so both
    // edges sample exact pixels. For w = 320 into 183..286, sx = 319 / 103 ≈ 3.097. A one-column
    // target samples column 0 only.
    const float sx = W > 1 ? static_cast<float>(w - 1) / static_cast<float>(x2 - x1) : 0.0f;
    const float sy = H > 1 ? static_cast<float>(h - 1) / static_cast<float>(y2 - y1) : 0.0f;
    // Reads channel c of the RGBA pixel at (x, y) as a float.
    auto p = [&](int32_t x, int32_t y, int c) { return static_cast<float>(pixels[(static_cast<size_t>(y) * w + x) * 4 + c]); };
    for (int32_t i = 0; i < H; ++i) {
        const int32_t dy = y1 + i;
        // Off-screen rows are skipped, but i still advances, so the visible rows keep their place
        // in the picture.
        if (dy < 0 || dy >= 200)
            continue;
        const float fy = static_cast<float>(i) * sy;
        // The min guards against float rounding past the last row, and yb falls back to y0 on the
        // last row so the lower sample never leaves the picture.
        const int32_t y0 = std::min(static_cast<int32_t>(fy), h - 1);
        const int32_t yb = y0 + 1 < h ? y0 + 1 : y0;
        // ty is the weight of the lower row: fy = 2.75 gives y0 = 2 and ty = 0.75.
        const float ty = fy - static_cast<float>(y0);
        for (int32_t j = 0; j < W; ++j) {
            const int32_t dx = x1 + j;
            if (dx < 0 || dx >= 320)
                continue;
            const float fx = static_cast<float>(j) * sx;
            const int32_t x0 = std::min(static_cast<int32_t>(fx), w - 1);
            const int32_t xb = x0 + 1 < w ? x0 + 1 : x0;
            const float tx = fx - static_cast<float>(x0);
            int32_t rgb[3];
            for (int c = 0; c < 3; ++c) {
                const float top = p(x0, y0, c) * (1 - tx) + p(xb, y0, c) * tx;
                const float bottom = p(x0, yb, c) * (1 - tx) + p(xb, yb, c) * tx;
                // Adding 0.5 rounds to nearest. Both weights lie in 0..1, so each result stays
                // within the range of its source bytes.
                rgb[c] = static_cast<int32_t>(top * (1 - ty) + bottom * ty + 0.5f);
            }
            // Entries 0..15 are the interface's fixed colours.
            int32_t best = 16, bestDistance = INT32_MAX;
            // This is a linear search over 240 entries for each pixel. The strict < keeps the
            // lowest index on a tie.
            for (int32_t k = 16; k < 256; ++k) {
                const int32_t dr = rgb[0] - currentPalette[k * 3], dg = rgb[1] - currentPalette[k * 3 + 1],
                              db = rgb[2] - currentPalette[k * 3 + 2];
                const int32_t d = dr * dr + dg * dg + db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = k;
                }
            }
            // Only screenBuffer is written; the UI layer is left as it was.
            screenBuffer[dy * 320 + dx] = static_cast<uint8_t>(best);
        }
    }
}
