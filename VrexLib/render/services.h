#pragma once
// Renderer services that the world code calls, with a small recording body:
// masks, floor animations, background copies, screen shake and the scene
// snapshot. The scene renderer replaces the bodies in services.cpp; the
// interface stays. The record* state is what tests look at.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/bgfx.h"

// --- Masks ---
// Builds the renderer's mask (view, mask) from 320x200 pixels (non-zero
// covers the background) and its box, then calls the mask-built hook.
void buildMaskTexture(const uint8_t* pixels, int32_t view, int32_t mask, int32_t room,
                      int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// 320x200 buffer that fillMaskPolygon and the lines of render/debugLines.h
// draw into, or null.
extern uint8_t* maskDrawTarget;
// points: count pairs of int16 x, y. One point plots a pixel, two draw a
// line, more are scan-line filled (render/draw2d.cpp).
void fillMaskPolygon(const int16_t* points, int32_t count, uint8_t colour);
// The same filler into a buffer of the caller's own (any thread).
void fillMaskPolygonInto(uint8_t* target, const int16_t* points, int32_t count, uint8_t colour);

// The mask readers of the camera loaders and the mask export, bounded by
// their entry (render/draw2d.cpp).
//
// Later games: rowCount rows from data[pos], each a u16 run count and that
// many (skip, length) byte pairs; the first run of row r starts skip pixels
// after x on row y + r, each next one skip pixels after the previous end.
// Sets 255 in target, pixels 0..63,999 only. False when a row would read
// past size (the rows before it are drawn).
bool drawMaskRuns(const uint8_t* data, size_t size, size_t pos, int32_t x, int32_t y, uint32_t rowCount,
                  uint8_t* target);

// First game: the polygon list at data[pos]: u16 polygon count (at most
// 256), then per polygon u16 point count (at most 64) and (x, y) i16 pairs,
// each filled with 255 into target. The box covers every point read.
struct MaskPolygons {
    enum Result { complete, listOutside, tooManyPolygons, tooManyPoints, polygonOutside };
    Result result = complete;
    int32_t value = 0;     // the count refused
    int32_t polygon = 0;   // the polygon that failed
    int32_t minX = 319, minY = 199, maxX = 0, maxY = 0;
};
// maxPolygons: the games' 256; the fuzz target reads fewer.
MaskPolygons fillMaskPolygons(const uint8_t* data, size_t size, size_t pos, uint8_t* target, uint32_t maxPolygons = 256);

// --- Screen buffers ---
void copyScreenBuffer(const uint8_t* source, uint8_t* destination);   // 64,000 bytes

// --- Floor animations (render/floorAnims.cpp) ---
void clearFloorAnims();
void loadFloorSpriteSet(int32_t camera);   // frees the previous set; none when missing
void startFloorAnim(int32_t index);
void updateFloorAnims();

// --- Screen shake ---
void updateScreenShake();
void resetScreenShakeOffset();
void endScreenShake();

// --- Scene and actors ---
struct BodyScreenBox {
    int32_t xMin = -1, yMin = 0, xMax = 0, yMax = 0;   // xMin < 0: none
};
extern BodyScreenBox bodyScreenBox;

// --- Scene snapshot ---
void enableSceneCapture();
void disableSceneCapture();
bool isSceneCaptureEnabled();
extern bgfx::TextureHandle snapshotTexture;   // invalid before the first capture
extern std::vector<uint8_t> snapshotPixels;   // RGBA8, snapshotWidth x snapshotHeight
extern int32_t snapshotWidth;
extern int32_t snapshotHeight;
extern bool snapshotPixelsPrepared;

// --- What the recording body saw (tests) ---
struct RecordedMask {
    int32_t view, mask, room, x1, y1, x2, y2;
    std::vector<uint8_t> pixels;   // 64,000
};
extern std::vector<RecordedMask> recordedMasks;
// Kept only while recordFloorAnimsForTests is set: the game loads a floor
// set at every camera set-up.
extern bool recordFloorAnimsForTests;
extern std::vector<int32_t> recordedFloorAnimStarts;
extern std::vector<int32_t> recordedFloorSpriteSets;
extern int32_t recordedFloorAnimClears;
extern int32_t recordedScreenShakeEnds;
void clearRenderRecords();
