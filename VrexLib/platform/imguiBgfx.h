#pragma once
// Dear ImGui drawn through the rendering layer into view 255, over the final
// picture (game thread).
#include <cstdint>

#include "gfx/bgfx.h"

struct ImDrawData;

// Texture identifiers handed to ImGui: bits 0-15 a texture handle, bit 16
// alpha blending, bits 24-31 a mip level (0 none); 0 is the font texture.
constexpr uint64_t kImGuiTextureBlend = 1ull << 16;

// Creates the ImGui context and its renderer (programs, font texture).
void imguiBGFX_init(float fontSize, void* allocator = nullptr);
// Starts an ImGui frame drawn into the view (only the view id is used).
void imguiBGFX_beginFrame(int32_t width, int32_t height, bgfx::ViewId view);
// Ends the ImGui frame and submits its draw lists.
void imguiBGFX_endFrame();
void imguiBGFX_render(ImDrawData* drawData);
// (Re)creates the font texture from ImGui's atlas; returns its handle.
uint16_t imguiBGFX_createFontTexture();
