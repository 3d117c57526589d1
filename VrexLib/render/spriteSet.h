#pragma once
// 2D animation sets of the later games (LISTHYB entries and the per-camera
// "ANIM%02d" entries): frames of pictures and outlines, run-length images and
// timed sequences.
#include <cstdint>
#include <vector>

struct SpriteElement {
    uint8_t type = 0, pointCount = 0, b2 = 0, b3 = 0;
    std::vector<int16_t> points;   // x, y pairs
};
struct SpriteFrame {
    uint16_t header = 0;
    std::vector<SpriteElement> elements;
};
struct SpriteRun {
    uint8_t skip = 0, quads = 0, singles = 0;
    std::vector<uint8_t> pixels;
};
struct SpriteRow {
    std::vector<SpriteRun> runs;
    uint8_t closing = 0;
};
struct SpriteImage {
    uint16_t word = 0;
    uint8_t byte = 0;
    uint8_t rowCount = 0;
    std::vector<SpriteRow> rows;
};
struct SpriteStep {
    uint16_t frame = 0;
    uint16_t duration = 0;
    int16_t unused0 = 0, unused1 = 0;
};
struct SpriteSequence {
    uint8_t header = 0;
    uint8_t stepCount = 0;
    std::vector<SpriteStep> steps;
};
struct SpriteSet {
    std::vector<SpriteFrame> frames;
    std::vector<SpriteImage> images;
    std::vector<SpriteSequence> sequences;
};

// Fills set from a resource of size bytes; keeps no reference to the bytes.
// Every read stays inside the resource: a section, item or table slot past
// the end is dropped with a "[SPRITE]" line, a cut item keeps what is whole.
void parseSpriteSet(SpriteSet& set, const uint8_t* data, uint32_t size);
// Frees the frames of a set (element point lists, element lists, frame list).
void destroySpriteSet(SpriteSet& set);
// Frees sequences, images and frames.
void freeSpriteSet(SpriteSet& set);

// 320x200: 0 transparent, else 0x100 | palette index. Cleared and filled by
// each frame drawn, then handed to drawSpriteOverlay (render/glass.h).
constexpr int32_t kSpriteOverlayPixels = 320 * 200;
extern uint16_t spriteOverlay[kSpriteOverlayPixels];

// Draws frame of set: pictures into spriteOverlay (moved by dx, dy), outlines
// as lines in the batches (not moved), then the overlay. A frame outside the
// set draws nothing.
void drawSpriteSetFrame(int32_t frame, int32_t dx, int32_t dy, const SpriteSet& set);
// Copies one picture, bottom row on screen row y - 1, into overlay. Runs are
// dropped whole when they would start before the first pixel or end past the
// last; rows off the screen are skipped.
void blitSpriteImage(int32_t image, int32_t x, int32_t y, uint16_t* overlay, const std::vector<SpriteImage>& images);
