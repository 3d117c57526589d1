// The scene snapshot and the screen copy (game thread only).
//
// Index:
//   --- State ---
//   --- Capture switch ---
//   --- Copy and draw ---
//   --- CPU copy ---
//   --- Screen copies ---
#include "render/snapshot.h"

#include <algorithm>
#include <cstring>

#include "render/frame.h"
#include "render/screenEffects.h"

// --- State ---

bgfx::TextureHandle snapshotTexture = BGFX_INVALID_HANDLE;
// snapshotWidth and snapshotHeight follow the read-back texture and snapshotPixels, while
// snapshotTextureWidth and snapshotTextureHeight follow snapshotTexture, so each of the two is
// recreated only when its own pair differs from the scene's size.
bgfx::TextureHandle snapshotReadbackTexture = BGFX_INVALID_HANDLE;
std::vector<uint8_t> snapshotPixels;
int32_t snapshotWidth = 0;
int32_t snapshotHeight = 0;
int32_t snapshotTextureWidth = 0;
int32_t snapshotTextureHeight = 0;
// Set by prepareSnapshotPixels and tested there before the flip, so a second call never turns the
// rows back over; the getters report nothing while it is false.
bool snapshotPixelsPrepared = false;
bool snapshotDrawnThisFrame = false;

// Capture starts on; while it is off copySceneToSnapshot returns before touching any texture.
static bool s_sceneCaptureEnabled = true;
static bool s_sceneDrawnThisFrame = false;
static bgfx::UniformHandle s_backgroundSampler = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_fadeLevelUniform = BGFX_INVALID_HANDLE;

// --- Capture switch ---

void enableSceneCapture() { s_sceneCaptureEnabled = true; }
void disableSceneCapture() { s_sceneCaptureEnabled = false; }
bool isSceneCaptureEnabled() { return s_sceneCaptureEnabled; }

// Each frame drawScene sets this note and takeSceneDrawn reads and clears it, so the frame end
// sees each drawn frame once and a frame without a scene reads false.
void noteSceneDrawn() { s_sceneDrawnThisFrame = true; }

bool takeSceneDrawn()
{
    const bool drawn = s_sceneDrawnThisFrame;
    s_sceneDrawnThisFrame = false;
    return drawn;
}

// --- Copy and draw ---

void copySceneToSnapshot()
{
    // Nothing is copied without the screen effects or a valid scene colour target to read from.
    if (!s_sceneCaptureEnabled || !screenEffects || !bgfx::isValid(screenEffects->sceneColour))
        return;
    const int32_t w = screenEffects->width, h = screenEffects->height;
    // The sizes are later cast to uint16_t, so anything outside 1 to 65535 is refused rather than
    // wrapped; a width of 70000 would otherwise become 4464.
    if (w <= 0 || h <= 0 || w > UINT16_MAX || h > UINT16_MAX)
        return;

    // A read-back in flight writes into snapshotPixels; capture is off from
    // captureSnapshot until the pixels are used, so no resize meets one.
    if (w != snapshotWidth || h != snapshotHeight) {
        if (bgfx::isValid(snapshotReadbackTexture))
            bgfx::destroy(snapshotReadbackTexture);
        snapshotPixels.clear();
        // Releasing the old buffer before assign keeps two full buffers from being held at once;
        // at 640 by 400 each one is 1,024,000 bytes.
        snapshotPixels.shrink_to_fit();
        snapshotReadbackTexture = bgfx::createTexture2D(
            static_cast<uint16_t>(w), static_cast<uint16_t>(h), false, 1, bgfx::TextureFormat::RGBA8,
            BGFX_TEXTURE_BLIT_DST | BGFX_TEXTURE_READ_BACK);
        // Four zero bytes per pixel, matching the RGBA8 read-back texture.
        snapshotPixels.assign(size_t(w) * size_t(h) * 4, 0);
        snapshotWidth = w;
        snapshotHeight = h;
    }
    if (w != snapshotTextureWidth || h != snapshotTextureHeight) {
        if (bgfx::isValid(snapshotTexture))
            bgfx::destroy(snapshotTexture);
        // Clamped sampling keeps the filtered draw from blending edge pixels with the opposite
        // edge.
        snapshotTexture = bgfx::createTexture2D(static_cast<uint16_t>(w), static_cast<uint16_t>(h), false, 1,
                                                bgfx::TextureFormat::RGBA8,
                                                BGFX_TEXTURE_BLIT_DST | BGFX_SAMPLER_U_CLAMP | BGFX_SAMPLER_V_CLAMP);
        snapshotTextureWidth = w;
        snapshotTextureHeight = h;
    }

    // View 206 runs after views 0 and 1: the copy holds the game view with its
    // glass, before any screen effect.
    bgfx::setViewName(kViewSnapshot, "Snapshot");
    bgfx::setViewRect(kViewSnapshot, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
    // touch keeps the view in the frame even though it holds only blits.
    bgfx::touch(kViewSnapshot);
    // Both blits read the same scene colour target: one copy goes to the CPU, the other is drawn.
    bgfx::blit(kViewSnapshot, snapshotReadbackTexture, 0, 0, screenEffects->sceneColour);
    bgfx::blit(kViewSnapshot, snapshotTexture, 0, 0, screenEffects->sceneColour);
}

void drawSceneSnapshot()
{
    if (!bgfx::isValid(snapshotTexture))
        return;
    // The flag is set before the transient-buffer checks, so a frame whose buffer runs out still
    // reports the snapshot as drawn.
    snapshotDrawnThisFrame = true;

    const bgfx::VertexLayout& layout = screenVertexLayout();
    if (bgfx::getAvailTransientVertexBuffer(6, layout) < 6)
        return;
    bgfx::TransientVertexBuffer tvb;
    bgfx::allocTransientVertexBuffer(&tvb, 6, layout);
    if (!tvb.valid)
        return;
    // The copy of a render target has its bottom row first where the
    // renderer's origin is bottom-left. Not shaken: the shake is in the copy.
    const bgfx::Caps* caps = bgfx::getCaps();
    // With a bottom-left origin, top is 1 and bottom is 0, so the v coordinate runs upward;
    // otherwise top is 0 and bottom is 1.
    const float top = caps && caps->originBottomLeft ? 1.0f : 0.0f;
    const float bottom = 1.0f - top;
    // Two triangles cover the 320 by 200 screen at depth 1000.
    const ScreenVertex quad[6] = {{0, 0, 1000, 0, top},        {320, 200, 1000, 1, bottom},
                                  {320, 0, 1000, 1, top},      {0, 0, 1000, 0, top},
                                  {0, 200, 1000, 0, bottom},   {320, 200, 1000, 1, bottom}};
    std::memcpy(tvb.data, quad, sizeof quad);

    // Both uniforms are created on the first draw and kept for later frames.
    if (!bgfx::isValid(s_backgroundSampler))
        s_backgroundSampler = bgfx::createUniform("s_backgroundTexture", bgfx::UniformType::Sampler, 1);
    if (!bgfx::isValid(s_fadeLevelUniform))
        s_fadeLevelUniform = bgfx::createUniform("u_fadeLevel", bgfx::UniformType::Vec4, 1);
    bgfx::setState(kStateBackground);
    bgfx::setVertexBuffer(0, &tvb);
    bgfx::setTexture(0, s_backgroundSampler, snapshotTexture);   // its own sampler: filtered
    // Only x carries the fade level; the other three lanes are zero.
    const float fade[4] = {rendererFadeLevel, 0.0f, 0.0f, 0.0f};
    bgfx::setUniform(s_fadeLevelUniform, fade);
    submitImageBackground(gameView);
}

bool takeSnapshotDrawn()
{
    const bool drawn = snapshotDrawnThisFrame;
    snapshotDrawnThisFrame = false;
    return drawn;
}

// --- CPU copy ---

void prepareSnapshotPixels()
{
    // An empty buffer, or one smaller than width × height × 4, leaves the flag false so the
    // getters keep returning null and 0.
    if (snapshotPixels.empty() || snapshotWidth <= 0 || snapshotHeight <= 0 ||
        snapshotPixels.size() < size_t(snapshotWidth) * size_t(snapshotHeight) * 4)
        return;
    const bgfx::Caps* caps = bgfx::getCaps();
    // Swaps row i with row height-1-i for the first half: at height 200 rows 0–99 trade with
    // 199–100, and at an odd height the middle row stays.
    if (!snapshotPixelsPrepared && caps && caps->originBottomLeft) {
        const size_t row = size_t(snapshotWidth) * 4;
        for (int32_t i = 0; i < snapshotHeight / 2; ++i) {
            uint8_t* a = snapshotPixels.data() + size_t(i) * row;
            uint8_t* b = snapshotPixels.data() + size_t(snapshotHeight - 1 - i) * row;
            std::swap_ranges(a, a + row, b);
        }
    }
    // Set even when the origin is top-left and no flip was needed.
    snapshotPixelsPrepared = true;
}

const uint8_t* getSnapshotPixels()
{
    return snapshotPixelsPrepared && !snapshotPixels.empty() ? snapshotPixels.data() : nullptr;
}

int32_t getSnapshotWidth() { return snapshotPixelsPrepared ? snapshotWidth : 0; }
int32_t getSnapshotHeight() { return snapshotPixelsPrepared ? snapshotHeight : 0; }

// --- Screen copies ---

void copyScreenBuffer(const uint8_t* source, uint8_t* destination)
{
    // Copies 320 × 200 = 64000 bytes, one byte per pixel; a null pointer or a copy onto itself
    // does nothing.
    if (source && destination && source != destination)
        std::memcpy(destination, source, 320 * 200);
}
