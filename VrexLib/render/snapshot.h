#pragma once
// The scene snapshot: a copy of the finished game view (with its glass,
// before any screen effect) taken at every frame end while scene capture is
// on, drawn again in main-loop frames where the scene was not drawn and under
// the fades, and read back to the CPU for the menus and save previews.
// Game thread only.
#include <cstdint>
#include <vector>

#include "gfx/bgfx.h"
#include "render/services.h"   // capture switch, snapshotTexture, snapshotPixels

// RGBA8 of the scene's size, blit destination and read back: captureSnapshot
// reads it into snapshotPixels.
extern bgfx::TextureHandle snapshotReadbackTexture;
extern int32_t snapshotTextureWidth;    // size of snapshotTexture (the drawn copy)
extern int32_t snapshotTextureHeight;
extern bool snapshotDrawnThisFrame;
// snapshotPixelsPrepared (render/services.h) is true once snapshotPixels
// holds a completed, upright picture.

// Frame end, after the screen effects: blits the scene colour target into
// the read-back texture and snapshotTexture (view 206) while capture is on.
void copySceneToSnapshot();
// Draws the snapshot over the whole game view (not shaken).
void drawSceneSnapshot();
bool takeSnapshotDrawn();   // returns snapshotDrawnThisFrame and clears it

// drawScene calls this once it has drawn the scene; the frame end then shows
// the snapshot only in main-loop frames where the scene was not drawn.
void noteSceneDrawn();
// Frame end: whether the scene was drawn this frame; clears the note.
bool takeSceneDrawn();

// A few frames after captureSnapshot: turns the read-back rows upright.
void prepareSnapshotPixels();
// The CPU copy (RGBA rows, row 0 the top) and its size; null and 0 until
// prepareSnapshotPixels has run after a capture.
const uint8_t* getSnapshotPixels();
int32_t getSnapshotWidth();
int32_t getSnapshotHeight();
