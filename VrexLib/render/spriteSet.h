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

// Fills set from a resource; keeps no reference to the bytes.
void parseSpriteSet(SpriteSet& set, const uint8_t* data, uint32_t size);
// Frees the frames of a set (element point lists, element lists, frame list).
void destroySpriteSet(SpriteSet& set);
