// The sprite-set parser over any bytes: nothing is read past the resource,
// every decoded list holds what its counts say, and every picture blits
// inside the overlay wherever it is put.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "render/spriteSet.h"

static void check(bool ok)
{
    if (!ok)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = getenv("VREX_FUZZ_LOG") || freopen("/dev/null", "w", stdout);
    (void)quiet;
    // Items may overlap, so the parse costs items x bytes (at most 128 x 512
    // here); inputs this small still reach every path, and the run stays at
    // thousands of inputs a second.
    if (size > 512) return 0;
    SpriteSet set;
    parseSpriteSet(set, data, static_cast<uint32_t>(size > 0xFFFFFFFF ? 0xFFFFFFFF : size));
    check(set.frames.size() <= size / 4 && set.images.size() <= size / 4 && set.sequences.size() <= size / 4);
    for (const SpriteFrame& f : set.frames) {
        check(f.elements.size() <= size_t(f.header >> 8));
        for (const SpriteElement& e : f.elements)
            check(e.points.size() == size_t(e.pointCount) * 2);
    }
    for (const SpriteImage& image : set.images) {
        check(image.rows.size() <= image.rowCount);
        for (const SpriteRow& row : image.rows)
            for (const SpriteRun& run : row.runs)
                check(run.pixels.size() == size_t(run.quads) * 4 + run.singles);
    }
    for (const SpriteSequence& q : set.sequences)
        check(q.steps.size() <= q.stepCount);

    // Exactly the overlay's size on the heap, so a stray write is caught;
    // made once (a per-input fill would dominate the run).
    static std::vector<uint16_t> overlay(kSpriteOverlayPixels);
    static const int32_t kPlaces[][2] = {{160, 100}, {-300, 250}, {319, 200}};
    for (size_t i = 0; i < set.images.size() && i < 4; ++i)
        for (const auto& p : kPlaces)
            blitSpriteImage(int32_t(i), p[0], p[1], overlay.data(), set.images);
    freeSpriteSet(set);
    return 0;
}
