#pragma once
// The passes that finish the game view after the batches (game thread): the
// glass over a copy of the finished scene, the sprite overlay at the current
// object's depth, and the darkness of a dark room.
#include <cstdint>
#include <vector>

#include "gfx/bgfx.h"

// 320x200 RG8U textures, one per overlay drawn in a frame; never destroyed.
// spriteOverlayPoolPosition (render/frame.h) is the next free one.
extern std::vector<bgfx::TextureHandle> spriteOverlayPool;

// Draws the frame's glass queue (render/frame.h) in view 1 over a copy of the
// scene colour, then empties it. Dropped when the darkness was drawn, without
// the scene targets or without transient room.
void drawGlassPass();

// overlay: 320 x 200 pairs of (palette index, covered), row after row. Flushes
// the batches first so the primitives queued so far lie under it.
void drawSpriteOverlay(const uint8_t* overlay);

// Blacks out the game view, except an ellipse of 36 by 30 pixels around
// (x, y) when lit. Sets darknessDrawnThisFrame.
void drawDarkness(bool lit, int32_t x, int32_t y);
