// The renderer's frame: the palette texture, the background picture and the
// UI/text layer, drawn into the game view (game thread only).
//
// Index:
//   --- State ---
//   --- Programs and uniforms ---
//   --- Frame start and background ---
//   --- UI layer ---
//   --- Palette ---
#include "render/frame.h"

#include <algorithm>
#include <cstring>

#include "data/detect.h"
#include "data/engineData.h"
#include "platform/config.h"
#include "platform/hooks.h"
#include "platform/renderer.h"
#include "platform/window.h"
#include "render/shaders.h"

// --- State ---

ShakeOffset shakeOffset;
// The three textures are created on first need by createFrameTextures and afterwards only updated.
bgfx::TextureHandle backgroundTexture = BGFX_INVALID_HANDLE;
bgfx::TextureHandle uiTexture = BGFX_INVALID_HANDLE;
bgfx::TextureHandle paletteTexture = BGFX_INVALID_HANDLE;
// The last palette uploaded, 256 RGB triples; the palette texture is filled from it.
uint8_t rendererPalette[768];
// A full 320x200 copy of the background; each upload copies its rectangle in here first, so the
// upload hook always sees the whole picture.
uint8_t backgroundStaging[320 * 200];
// Level / 256 after scalePalette; 1 means full brightness.
float rendererFadeLevel = 1.0f;
bgfx::ViewId gameView = kViewGame;
float viewWidth = 320.0f, viewHeight = 200.0f;
// These per-frame flags, the glass queue, the overlay pool position and gameView are reset by
// beginRenderFrame.
bool primitivesDrawnThisFrame = false;
bool depthSlicedThisFrame = false;
bool darknessDrawnThisFrame = false;
int32_t spriteOverlayPoolPosition = 0;
std::vector<ScreenVertex> glassQueue;
// fadeWithShader sets this during its loop and afterwards puts the earlier value back.
bool documentShown = false;

const bgfx::VertexLayout& screenVertexLayout()
{
    // Built once on the first call; a vertex is position x, y, z and one texture coordinate pair,
    // the five floats allocScreenQuad writes into each ScreenVertex.
    static const bgfx::VertexLayout layout = [] {
        bgfx::VertexLayout l;
        l.begin()
            .add(bgfx::Attrib::Position, 3, bgfx::AttribType::Float)
            .add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float)
            .end();
        return l;
    }();
    return layout;
}

const bgfx::VertexLayout& screenVertex4Layout()
{
    // The same layout with a second, four-float texture coordinate.
    static const bgfx::VertexLayout layout = [] {
        bgfx::VertexLayout l;
        l.begin()
            .add(bgfx::Attrib::Position, 3, bgfx::AttribType::Float)
            .add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float)
            .add(bgfx::Attrib::TexCoord1, 4, bgfx::AttribType::Float)
            .end();
        return l;
    }();
    return layout;
}

// --- Programs and uniforms ---
// Created by their first user and kept for the run.

static bgfx::ProgramHandle s_backgroundProgram = BGFX_INVALID_HANDLE;
static bgfx::ProgramHandle s_customBackgroundProgram = BGFX_INVALID_HANDLE;
static bgfx::ProgramHandle s_imageBackgroundProgram = BGFX_INVALID_HANDLE;
static bgfx::ProgramHandle s_flatProgram = BGFX_INVALID_HANDLE;
static bgfx::ProgramHandle s_maskBackgroundProgram = BGFX_INVALID_HANDLE;
static bgfx::ProgramHandle s_uiProgram = BGFX_INVALID_HANDLE;
static bgfx::ProgramHandle s_textSmoothProgram = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_backgroundSampler = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_paletteSampler = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_customBackgroundSampler = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_originalBackgroundSampler = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_customBackgroundUniform = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_textStyleUniform = BGFX_INVALID_HANDLE;

// Creates the program only while the handle is invalid, so repeated calls return the one kept for
// the run.
static bgfx::ProgramHandle lazyProgram(bgfx::ProgramHandle& handle, const char* vs, const char* fs)
{
    if (!bgfx::isValid(handle)) handle = createProgramByName(vs, fs);
    return handle;
}

// Uniforms are created with one element, and the handle is kept the same way as the programs.
static bgfx::UniformHandle lazyUniform(bgfx::UniformHandle& handle, const char* name, bgfx::UniformType::Enum type)
{
    if (!bgfx::isValid(handle)) handle = bgfx::createUniform(name, type, 1);
    return handle;
}

bgfx::ProgramHandle getFlatProgram()
{
    return lazyProgram(s_flatProgram, "flat_vs", "flat_ps");
}

bgfx::ProgramHandle getImageBackgroundProgram()
{
    return lazyProgram(s_imageBackgroundProgram, "background_vs", "imageBackground_ps");
}

bgfx::ProgramHandle getMaskBackgroundProgram()
{
    return lazyProgram(s_maskBackgroundProgram, "maskBackground_vs", "maskBackground_ps");
}

void submitImageBackground(bgfx::ViewId view)
{
    bgfx::submit(view, getImageBackgroundProgram());
}

bool hasDepthSlicedObjects()
{
    return depthSlicedThisFrame;
}

// --- Frame start and background ---

// Six vertices over (0,0)-(320,200) in the order (0,0), (320,200), (320,0),
// (0,0), (0,200), (320,200); false when the frame has no transient room.
static bool allocScreenQuad(bgfx::TransientVertexBuffer& tvb, float dx, float dy)
{
    // Checks the room first; when fewer than six vertices are left, the draw is skipped and the
    // caller returns.
    if (bgfx::getAvailTransientVertexBuffer(6, screenVertexLayout()) < 6) return false;
    bgfx::allocTransientVertexBuffer(&tvb, 6, screenVertexLayout());
    if (!tvb.valid) return false;
    // Each row is x, y, u, v; the two triangles share the (0,0)-(320,200) diagonal.
    static const float corners[6][4] = {{0, 0, 0, 0}, {320, 200, 1, 1}, {320, 0, 1, 0},
                                        {0, 0, 0, 0}, {0, 200, 0, 1}, {320, 200, 1, 1}};
    ScreenVertex* v = reinterpret_cast<ScreenVertex*>(tvb.data);
    for (int i = 0; i < 6; ++i)
        v[i] = {corners[i][0] + dx, corners[i][1] + dy, 1000.0f, corners[i][2], corners[i][3]};
    return true;
}

static void createFrameTextures()
{
    if (!bgfx::isValid(backgroundTexture))
        backgroundTexture = bgfx::createTexture2D(320, 200, false, 1, bgfx::TextureFormat::R8U, kSamplerPoint);
    if (!bgfx::isValid(uiTexture))
        uiTexture = bgfx::createTexture2D(320, 200, false, 1, bgfx::TextureFormat::R8U, kSamplerPoint);
    if (!bgfx::isValid(paletteTexture))
        paletteTexture = bgfx::createTexture2D(3, 256, false, 1, bgfx::TextureFormat::R8U, kSamplerPoint);
}

void beginRenderFrame()
{
    // The textures exist before anything is drawn or uploaded this frame.
    createFrameTextures();

    glassQueue.clear();
    primitivesDrawnThisFrame = false;
    depthSlicedThisFrame = false;
    darknessDrawnThisFrame = false;
    spriteOverlayPoolPosition = 0;
    gameView = kViewGame;

    // A zero render size keeps the previous view size, which is 320x200 at the start.
    if (renderSize.width > 0 && renderSize.height > 0) {
        viewWidth = static_cast<float>(renderSize.width);
        viewHeight = static_cast<float>(renderSize.height);
    }

    bgfx::setViewClear(kViewGame, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH | BGFX_CLEAR_STENCIL, kClearColour, 1.0f, 0);
    bgfx::setViewName(kViewGame, "Game");
    // Sequential mode keeps the draws in submission order, so the background drawn at the end of
    // this function lies under everything submitted later.
    bgfx::setViewMode(kViewGame, bgfx::ViewMode::Sequential);
    bgfx::touch(kViewGame);

    drawBackground();
}

void drawBackground()
{
    bgfx::TransientVertexBuffer tvb;
    // The shake offset moves the whole quad; with no vertex room there is no background this
    // frame.
    if (!allocScreenQuad(tvb, shakeOffset.x, shakeOffset.y)) return;
    bgfx::setState(kStateBackground);
    bgfx::setVertexBuffer(0, &tvb);

    lazyUniform(s_backgroundSampler, "s_backgroundTexture", bgfx::UniformType::Sampler);
    lazyUniform(s_paletteSampler, "s_paletteTexture", bgfx::UniformType::Sampler);

    CustomBackgroundView custom;
    // When the hook reports a custom background, it is drawn instead of the palette one, with four
    // textures in stages 0 to 3 and the u range passed as the first two uniform components.
    if (platformHooks.hookCustomBackgroundQuery && platformHooks.hookCustomBackgroundQuery(&custom)) {
        lazyProgram(s_customBackgroundProgram, "background_vs", "customBackground_ps");
        lazyUniform(s_customBackgroundSampler, "s_customBackground", bgfx::UniformType::Sampler);
        lazyUniform(s_originalBackgroundSampler, "s_originalBackground", bgfx::UniformType::Sampler);
        lazyUniform(s_customBackgroundUniform, "u_customBackground", bgfx::UniformType::Vec4);
        const float range[4] = {custom.uStart, custom.uEnd, 0.0f, 0.0f};
        bgfx::setUniform(s_customBackgroundUniform, range);
        bgfx::setTexture(0, s_customBackgroundSampler, custom.customTexture);
        bgfx::setTexture(1, s_paletteSampler, paletteTexture);
        bgfx::setTexture(2, s_backgroundSampler, backgroundTexture);
        bgfx::setTexture(3, s_originalBackgroundSampler, custom.sourceTexture);
        bgfx::submit(gameView, s_customBackgroundProgram);
        return;
    }
    lazyProgram(s_backgroundProgram, "background_vs", "background_ps");
    bgfx::setTexture(0, s_backgroundSampler, backgroundTexture);
    bgfx::setTexture(1, s_paletteSampler, paletteTexture);
    bgfx::submit(gameView, s_backgroundProgram);
}

// Copies the rectangle x1..x2, y1..y2, ends excluded, of a full 320x200 picture into the staging
// copy and the background texture.
void osystem_copyToBackground(const uint8_t* picture, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!picture) return;
    // Safety: callers pass rectangles inside the picture; a negative start
    // would read before it, so it is clipped like the far edges
    // (NoopFrameTest.BackgroundUploadsAreWidenedToFourPixelsAndClipped).
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    // Uploads are widened to multiples of 4 pixels where the picture allows.
    x2 = std::min(x2, 320);
    while ((x2 - x1) % 4 != 0 && x2 < 320) ++x2;
    y2 = std::min(y2, 200);
    while ((y2 - y1) % 4 != 0 && y2 < 200) ++y2;
    int32_t width = x2 - x1, rows = y2 - y1;
    // An empty or inverted rectangle uploads nothing.
    if (width < 1 || rows < 1) return;

    for (int32_t y = y1; y < y2; ++y) memcpy(backgroundStaging + y * 320 + x1, picture + y * 320 + x1, size_t(width));

    // The hook receives the whole staging picture after the copy, not only the rectangle.
    if (platformHooks.hookBackgroundUpload)
        reinterpret_cast<void (*)(const uint8_t*)>(platformHooks.hookBackgroundUpload)(backgroundStaging);

    createFrameTextures();
    // Full-width rows are contiguous in the staging copy, so they go up in one block.
    if (width == 320) {
        bgfx::updateTexture2D(backgroundTexture, 0, 0, 0, uint16_t(y1), 320, uint16_t(rows),
                              bgfx::copy(backgroundStaging + y1 * 320, uint32_t(320 * rows)));
        return;
    }
    // Narrower rectangles are packed row by row into rows of width bytes before the update.
    const bgfx::Memory* mem = bgfx::alloc(uint32_t(width * rows));
    for (int32_t r = 0; r < rows; ++r)
        memcpy(mem->data + r * width, backgroundStaging + (y1 + r) * 320 + x1, size_t(width));
    bgfx::updateTexture2D(backgroundTexture, 0, 0, uint16_t(x1), uint16_t(y1), uint16_t(width), uint16_t(rows), mem);
}

// --- UI layer ---

void composeUiLayer()
{
    createFrameTextures();
    // The whole UI layer is uploaded on every call.
    bgfx::updateTexture2D(uiTexture, 0, 0, 0, 0, 320, 200, bgfx::copy(uiLayer, sizeof uiLayer));

    bgfx::TransientVertexBuffer tvb;
    if (!allocScreenQuad(tvb, 0.0f, 0.0f)) return;
    // The enhanced-text option picks both the render state and the smoothing program with its
    // style uniform.
    bool enhanced = gameConfig.enhancedText;
    bgfx::setState(enhanced ? kStateUiEnhancedText : kStateUi);
    lazyUniform(s_backgroundSampler, "s_backgroundTexture", bgfx::UniformType::Sampler);
    lazyUniform(s_paletteSampler, "s_paletteTexture", bgfx::UniformType::Sampler);
    bgfx::setTexture(0, s_backgroundSampler, uiTexture);
    bgfx::setTexture(1, s_paletteSampler, paletteTexture);
    bgfx::setVertexBuffer(0, &tvb);
    if (enhanced) {
        lazyProgram(s_textSmoothProgram, "ui_vs", "textSmooth_ps");
        lazyUniform(s_textStyleUniform, "u_textStyle", bgfx::UniformType::Vec4);
        const float style[4] = {1.0f, 1.0f, 0.38f, 0.6f};
        bgfx::setUniform(s_textStyleUniform, style);
        bgfx::submit(gameView, s_textSmoothProgram);
    } else {
        bgfx::submit(gameView, lazyProgram(s_uiProgram, "ui_vs", "ui_ps"));
    }
}

// --- Palette ---

void osystem_applyPalette(const uint8_t* palette)
{
    // Both palette entry points upload the palette the same way.
    uploadPaletteTexture(palette);
}

void uploadPaletteTexture(const uint8_t* palette)
{
    // Every palette upload sets the screen effects to full brightness; fadeWithShader relies on
    // this and sets its own fade level afterwards.
    setScreenEffectsFade(1.0f);
    memcpy(rendererPalette, palette, sizeof rendererPalette);
    createFrameTextures();
    bgfx::updateTexture2D(paletteTexture, 0, 0, 0, 0, 3, 256, bgfx::copy(rendererPalette, sizeof rendererPalette));
}

void scalePalette(const uint8_t* source, uint8_t* destination, int32_t level)
{
    // Each component is scaled by level / 256: level 128 turns 200 into 100, and level 256 keeps
    // it unchanged.
    for (int i = 0; i < 768; ++i) destination[i] = static_cast<uint8_t>((source[i] * level) >> 8);
    // The fade level is recorded here even though this function does not upload the palette.
    rendererFadeLevel = static_cast<float>(level) / 256.0f;
}

// The second game's replacement for entries 1 to 15 of its menu palette.
static const uint8_t kSecondGameMenuColours[15][3] = {
    {255, 255, 255}, {51, 51, 59}, {195, 191, 255}, {143, 179, 143}, {171, 119, 171},
    {171, 135, 99}, {255, 23, 171}, {75, 83, 99}, {199, 87, 95}, {87, 151, 87},
    {87, 191, 255}, {255, 139, 87}, {175, 87, 255}, {255, 255, 135}, {255, 255, 255},
};

void convertGamePalette(uint8_t* palette)
{
    // The menu palette is recognised on the raw bytes of entry 1 before the conversion below
    // changes them.
    bool menuPalette = gameId == 2 && palette[3] == 63 && palette[4] == 5 && palette[5] == 42;
    // The palettes of other games are left as they are.
    if (gameId != 1 && gameId != 2 && gameId != 3) return;
    // These games store 6-bit components. Safety: a byte above 63 (a damaged
    // or modded picture) saturates instead of wrapping to a dark value
    // (PaletteTest.SixBitBytesAbove63Saturate).
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(std::min<int>(palette[i], 63) * 255 / 63);
    // Offset 3 is entry 1; the 15 triples, 45 bytes, replace entries 1 to 15 after the conversion.
    if (menuPalette) memcpy(palette + 3, kSecondGameMenuColours, sizeof kSecondGameMenuColours);
}

void copyPaletteBytes(const uint8_t* source, uint8_t* destination)
{
    memcpy(destination, source, 768);
}

void duplicatePalette(const uint8_t* source, uint8_t* destination)
{
    memcpy(destination, source, 768);
}

void setPaletteToColour(uint8_t* palette, int32_t r, int32_t g, int32_t b)
{
    for (int i = 0; i < 256; ++i) {
        // Each component is doubled, so an argument of 100 gives 200.
        palette[i * 3 + 0] = static_cast<uint8_t>(r * 2);
        palette[i * 3 + 1] = static_cast<uint8_t>(g * 2);
        palette[i * 3 + 2] = static_cast<uint8_t>(b * 2);
    }
}
