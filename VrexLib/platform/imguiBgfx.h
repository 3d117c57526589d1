#pragma once
// Dear ImGui drawn through the rendering layer into view 255, over the final
// picture (game thread).
#include <cstddef>
#include <cstdint>

#include "gfx/bgfx.h"

struct ImDrawData;

// Texture identifiers handed to ImGui: bits 0-15 a texture handle, bit 16
// alpha blending, bits 24-31 a mip level (0 none); 0 is the font texture.
constexpr uint64_t kImGuiTextureBlend = 1ull << 16;
constexpr int kImGuiTextureMipShift = 24;

// The allocator ImGui's memory goes through: size 0 frees, else (re)allocates.
// file and line name the caller for the allocator's tracking.
class ImGuiBgfxAllocator {
public:
    virtual ~ImGuiBgfxAllocator() = default;
    virtual void* realloc(void* pointer, size_t size, size_t align, const char* file, uint32_t line) = 0;
};

// Creates the ImGui context and its renderer (programs, fonts, font
// texture); allocator null: the default one (malloc and free).
void imguiBGFX_init(float fontSize, ImGuiBgfxAllocator* allocator = nullptr);
// Starts an ImGui frame drawn into the view (only the view id is used).
void imguiBGFX_beginFrame(int32_t width, int32_t height, bgfx::ViewId view);
// Ends the ImGui frame and submits its draw lists.
void imguiBGFX_endFrame();
void imguiBGFX_render(ImDrawData* drawData);
// (Re)creates the font texture from ImGui's atlas; returns its handle.
uint16_t imguiBGFX_createFontTexture();
// ImGui's allocation callbacks; userData is the renderer's allocator.
void* imguiBGFX_alloc(size_t size, void* userData);
void imguiBGFX_free(void* pointer, void* userData);

// What the renderer made, for tests.
struct ImGuiBgfxHandles {
    bgfx::ProgramHandle program;
    bgfx::ProgramHandle imageProgram;
    bgfx::TextureHandle fontTexture;
    int32_t fontCount;   // fonts in the atlas: regular (with the icons merged), mono
};
ImGuiBgfxHandles imguiBGFX_handles();
