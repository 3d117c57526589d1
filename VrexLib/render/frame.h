#pragma once
// The renderer's frame of the 320x200 8-bit picture (game thread): views,
// vertex layouts, state words, the palette texture, the background picture
// and the UI/text layer.
#include <cstdint>
#include <vector>

#include "gfx/bgfx.h"

// --- Views, in the order the layer runs them ---
constexpr bgfx::ViewId kViewGame = 0;
constexpr bgfx::ViewId kViewGlass = 1;
constexpr bgfx::ViewId kViewAntialias = 199;
constexpr bgfx::ViewId kViewSsao = 200;
constexpr bgfx::ViewId kViewSsaoBlur = 201;
constexpr bgfx::ViewId kViewBloomDown = 202;   // to 205
constexpr bgfx::ViewId kViewSnapshot = 206;
constexpr bgfx::ViewId kViewBloomUp = 207;     // to 209
constexpr bgfx::ViewId kViewComposite = 210;
constexpr bgfx::ViewId kViewImGui = 255;

// --- Render-state words ---
constexpr uint64_t kStateBackground = 0x0100000000000007;        // also the scene snapshot
constexpr uint64_t kStateUi = 0x0100000000000087;
constexpr uint64_t kStateUiEnhancedText = 0x0100000006565087;
constexpr uint64_t kStateMask = 0x0101004000000087;              // also the sprite overlay
constexpr uint64_t kStateCustomMask = 0x0101004006565087;
constexpr uint64_t kStatePolygon = 0x010000600000002f;           // flat, noise, ramp
constexpr uint64_t kStateSphereLine = 0x010000400656502f;
constexpr uint64_t kStateTransparent = 0x010000200dcdc02f;       // blend factor kTransparentBlend
constexpr uint32_t kTransparentBlend = 0x80808080;
constexpr uint64_t kStateTransparentStencil = 0x0100002000000020;
constexpr uint64_t kStateGlass = 0x0000002000000027;
constexpr uint64_t kStateDarkness = 0x0000000000000087;
constexpr uint64_t kStateEffects = 0x000000000000000f;
constexpr uint64_t kStateImGui = 0x010000000000000f;
constexpr uint64_t kStateImGuiBlend = 0x010000000656500f;

// --- Stencil words (the object's reference goes into the low byte) ---
constexpr uint32_t kStencilPrimitives = 0x2118FF00;
constexpr uint32_t kStencilMaskWithReference = 0x1113FF00;
constexpr uint32_t kStencilMaskWithoutReference = 0x2108FF01;

// --- Sampler flags ---
constexpr uint32_t kSamplerPoint = 0x540;
constexpr uint32_t kSamplerClampLinear = 0x00A;
constexpr uint32_t kSamplerClampPoint = 0x54A;

constexpr uint32_t kClearColour = 0x000000FF;   // opaque black

// The vertex of all 2D and 3D drawing: x, y in 320x200 screen units (y
// down), z depth (0..40960 for primitives), u, v picture coordinates or the
// colour pair of a palette index: u = (c & 15) / 15, v = ((c >> 4) & 15) / 15.
struct ScreenVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 20);

// ScreenVertex followed by TexCoord1 (noise polygons and spheres).
struct ScreenVertex4 {
    float x, y, z;
    float u, v;
    float t[4];
};
static_assert(sizeof(ScreenVertex4) == 36);

const bgfx::VertexLayout& screenVertexLayout();
const bgfx::VertexLayout& screenVertex4Layout();

// The picture the games' pictures are shown with (Part of the custom
// pictures); filled by the background query hook.
struct CustomBackgroundView {
    bgfx::TextureHandle customTexture = BGFX_INVALID_HANDLE;
    bgfx::TextureHandle sourceTexture = BGFX_INVALID_HANDLE;
    float uStart = 0.0f;
    float uEnd = 1.0f;
};

// Screen-shake offset in 320x200 pixels, added to the background and the
// game's drawing; (0, 0) without a shake.
struct ShakeOffset {
    float x = 0.0f;
    float y = 0.0f;
};
extern ShakeOffset shakeOffset;

// --- Renderer state (whole run) ---
extern bgfx::TextureHandle backgroundTexture;   // 320x200 R8U
extern bgfx::TextureHandle uiTexture;           // 320x200 R8U
extern bgfx::TextureHandle paletteTexture;      // 3x256 R8U: row i is entry i
extern uint8_t rendererPalette[768];
extern uint8_t backgroundStaging[320 * 200];
extern float rendererFadeLevel;                 // 1 = unfaded
extern bgfx::ViewId gameView;
extern float viewWidth, viewHeight;             // render size of this frame
extern bool primitivesDrawnThisFrame;
extern bool depthSlicedThisFrame;
extern bool darknessDrawnThisFrame;
extern int32_t spriteOverlayPoolPosition;
extern std::vector<ScreenVertex> glassQueue;    // emptied at every frame start

// --- Frame and background ---
void beginRenderFrame();
void drawBackground();
// Copies [x1, x2) x [y1, y2) of a 320x200 index picture into the background.
void osystem_copyToBackground(const uint8_t* picture, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void composeUiLayer();
void submitImageBackground(bgfx::ViewId view);
bgfx::ProgramHandle getFlatProgram();
bgfx::ProgramHandle getImageBackgroundProgram();
bgfx::ProgramHandle getMaskBackgroundProgram();
bool hasDepthSlicedObjects();

// True while a full-screen document, book, menu or sequence is shown.
extern bool documentShown;

// --- Frame-end services of the batches, glass and snapshot ---
void flushBatches();
void drawGlassPass();
void drawSceneSnapshot();
bool takeSnapshotDrawn();
void copySceneToSnapshot();

// --- Palette (768 bytes: 256 entries of red, green, blue) ---
void osystem_applyPalette(const uint8_t* palette);
void uploadPaletteTexture(const uint8_t* palette);
void scalePalette(const uint8_t* source, uint8_t* destination, int32_t level);
void convertGamePalette(uint8_t* palette);
void copyPaletteBytes(const uint8_t* source, uint8_t* destination);
void duplicatePalette(const uint8_t* source, uint8_t* destination);
void setPaletteToColour(uint8_t* palette, int32_t r, int32_t g, int32_t b);
