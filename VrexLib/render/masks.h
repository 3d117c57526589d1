#pragma once
// Masks of the current camera as GPU textures, and the per-object depth
// slices and stencil references that keep the bodies of one frame apart
// (game thread only).
//
// Depth layout: slices off, a primitive of depth z (0..40960) lands at
// z / 40960; slice s on, at (s + z / 40960) / 128. The farthest object of a
// frame gets the highest slice, so every object depth-tests only against
// itself while the objects keep their far-to-near order.
#include <cstdint>
#include <vector>

#include "gfx/bgfx.h"

// One mask of the current camera: a 640x400 R8 coverage texture (255
// covered) and its box in 320x200 pixels, x2 and y2 exclusive. Drawn only
// once its texture exists.
struct MaskEntry {
    bgfx::TextureHandle texture = BGFX_INVALID_HANDLE;
    bgfx::VertexBufferHandle vertexBuffer = BGFX_INVALID_HANDLE;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Rows by room view (index of the view in the current camera), entries by
// mask number. Grown on demand, never shrunk; a rebuilt entry replaces the
// old one. Lives for the whole run.
extern std::vector<std::vector<MaskEntry>> maskTable;

// u_depthSlice: x slice (0..127), y scale (1/128), z active (1 or 0), w 0.
// Off: (0, 1, 0, 0).
extern float depthSliceVector[4];
// 0: no stencil use; otherwise the low 8 bits are the stencil value of the
// object being drawn (read by the batches' flush).
extern int32_t stencilReference;

// Signature of hookMaskBuilt (platformHooks.hookMaskBuilt), called with the
// source picture and the grown box (x2, y2 inclusive).
using MaskBuiltHook = void (*)(int32_t roomView, int32_t maskIndex, const uint8_t* maskPicture,
                               int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Signature of hookCustomMaskQuery: a custom mask texture of the entry, or
// an invalid handle; wide16x10 says whether it covers a 16:10 picture.
using CustomMaskQueryHook = bgfx::TextureHandle (*)(int32_t roomView, int32_t maskIndex, bool* wide16x10);

// Builds (roomView, maskIndex) from a 320x200 coverage picture (non-zero
// covers) and the box the loader measured. `unused` is a value of the
// camera's mask data the loaders pass along.
//   buildMaskTexture(const uint8_t* maskPicture, int32_t roomView, int32_t maskIndex,
//                    int32_t unused, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
// is declared in render/services.h (the world code's interface).

// Upscales to 640x400 and grows the coverage by one output pixel on every
// side. out holds 640 * 400 bytes.
void dilateMaskPicture(const uint8_t* maskPicture, uint8_t* out);

// Redraws the background through the entry over the game view, at the front
// of the current object's slice; nothing for Quenmar or a missing entry.
void drawMaskQuad(int32_t roomView, int32_t maskIndex);

// slice < 0: off (does not touch depthSlicedThisFrame); else min(slice, 127)
// and depthSlicedThisFrame set.
void setDepthSlice(int32_t slice);
void setStencilRef(int32_t reference);
// Sends depthSliceVector to u_depthSlice (uniform created on first use).
void setDepthSliceUniform();

// Scissors the next draw to a 320x200 rectangle grown by one pixel on each
// side, scaled to the render size.
void setScissor320(float x1, float y1, float x2, float y2);
void resetScissor();

// Destroys every entry's texture and buffer and empties the table (tests).
void clearMaskTable();

// Test seam: when set, buildMaskTexture keeps a copy of each picture it
// builds in recordedMasks (64 at most). Off in the game: 64 KB a mask.
extern bool recordMasksForTests;
