#pragma once
// The renderer's frame of the 320x200 8-bit picture (game thread).
#include <cstdint>

void beginRenderFrame();
void flushBatches();
void composeUiLayer();

void setPaletteToColour(uint8_t* palette, int32_t r, int32_t g, int32_t b);
void uploadPaletteTexture(const uint8_t* palette);
