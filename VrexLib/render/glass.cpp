// Glass over a copy of the finished scene, the sprite overlay and the
// darkness of a dark room (game thread).
//
// Index:
//   --- Glass pass ---
//   --- Sprite overlay ---
//   --- Darkness ---
#include "render/glass.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/detect.h"
#include "render/batches.h"
#include "render/frame.h"
#include "render/masks.h"
#include "render/screenEffects.h"
#include "render/shaders.h"

// Reused from frame to frame and grown one texture at a time; a frame that draws three overlays
// leaves at least three textures in the pool.
std::vector<bgfx::TextureHandle> spriteOverlayPool;

// Creates the uniform (one element) on the first call and stores it in the caller's static handle,
// so later calls return that same handle.
static bgfx::UniformHandle lazyUniform(bgfx::UniformHandle& handle, const char* name, bgfx::UniformType::Enum type)
{
    if (!bgfx::isValid(handle)) handle = bgfx::createUniform(name, type, 1);
    return handle;
}

// --- Glass pass ---

static bgfx::ProgramHandle s_glassProgram = BGFX_INVALID_HANDLE;
// Samplers and the parameter uniform of the glass program, each created on the first glass frame.
static bgfx::UniformHandle s_sceneCopySampler = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_glassPaletteSampler = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_glassParams = BGFX_INVALID_HANDLE;

// Each path that returns after the empty check clears glassQueue, so dropped glass leaves no
// vertices behind. The pass reads darknessDrawnThisFrame, so drawDarkness has to run before it in
// the frame for a dark room to drop its glass.
void drawGlassPass()
{
    // Quirk: a dark room drops its glass.
    if (darknessDrawnThisFrame) {
        glassQueue.clear();
        return;
    }
    // An empty queue needs no view setup, no blit and no program.
    if (glassQueue.empty()) return;
    const ScreenEffects* fx = screenEffects;
    // The pass needs the scene frame buffer, the glass copy and the scene colour from
    // screenEffects; if any of them is missing, the queued glass is discarded.
    if (!fx || !bgfx::isValid(fx->sceneFrameBuffer) || !bgfx::isValid(fx->glassCopy)
        || !bgfx::isValid(fx->sceneColour)) {
        glassQueue.clear();
        return;
    }
    uint32_t n = static_cast<uint32_t>(glassQueue.size());
    const bgfx::VertexLayout& layout = screenVertexLayout();
    bgfx::TransientVertexBuffer tvb;
    // Room is checked before allocating so the pass can be dropped as a whole instead of drawing
    // part of the queue.
    if (bgfx::getAvailTransientVertexBuffer(n, layout) < n) {
        glassQueue.clear();
        return;
    }
    bgfx::allocTransientVertexBuffer(&tvb, n, layout);
    if (!tvb.valid) {
        glassQueue.clear();
        return;
    }
    // Copies 20 bytes per vertex (6 vertices give 120 bytes); the queue can be emptied right after
    // because the transient buffer now holds the data.
    memcpy(tvb.data, glassQueue.data(), size_t(n) * sizeof(ScreenVertex));
    glassQueue.clear();

    // The sizes are cut to 16 bits for the view rectangle, which spans the whole scene target.
    uint16_t width = static_cast<uint16_t>(fx->width), height = static_cast<uint16_t>(fx->height);
    bgfx::setViewName(kViewGlass, "Glass");
    bgfx::setViewRect(kViewGlass, 0, 0, width, height);
    bgfx::setViewFrameBuffer(kViewGlass, fx->sceneFrameBuffer);
    // No clear, because the glass is drawn onto the finished scene.
    bgfx::setViewClear(kViewGlass, BGFX_CLEAR_NONE);
    // View 1 runs after view 0 and a view's blits before its draws: the
    // copy holds the finished game view.
    bgfx::blit(kViewGlass, fx->glassCopy, 0, 0, fx->sceneColour);

    // The program is created on the first frame that has glass and is kept for the rest of the
    // run.
    if (!bgfx::isValid(s_glassProgram)) s_glassProgram = createProgramByName("flat_vs", "glass_ps");
    lazyUniform(s_sceneCopySampler, "s_sceneCopy", bgfx::UniformType::Sampler);
    lazyUniform(s_glassPaletteSampler, "s_paletteTexture", bgfx::UniformType::Sampler);
    lazyUniform(s_glassParams, "u_glassParams", bgfx::UniformType::Vec4);

    // The queued depths already carry their objects' bands.
    setDepthSlice(-1);
    // x and y are the size of one texel of the scene copy (a width of 1280 gives 1/1280); z is 1
    // only when gameId is 3.
    const float params[4] = {1.0f / static_cast<float>(fx->width), 1.0f / static_cast<float>(fx->height),
                             gameId == 3 ? 1.0f : 0.0f, 0.0f};
    bgfx::setUniform(s_glassParams, params);
    bgfx::setState(kStateGlass);
    // Stage 0 samples the copy blitted above, not the scene colour that the view draws into.
    bgfx::setTexture(0, s_sceneCopySampler, fx->glassCopy);
    bgfx::setTexture(1, s_glassPaletteSampler, paletteTexture);
    bgfx::setVertexBuffer(0, &tvb);
    // Sends the off vector (0, 1, 0, 0) set just above, so the shader applies no slice on top of
    // the queued depths.
    setDepthSliceUniform();
    bgfx::submit(kViewGlass, s_glassProgram);
}

// --- Sprite overlay ---

static bgfx::ProgramHandle s_spriteProgram = BGFX_INVALID_HANDLE;
// Sampler uniforms of the sprite program, created on the first overlay.
static bgfx::UniformHandle s_spriteSampler = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_spritePaletteSampler = BGFX_INVALID_HANDLE;

// Each call takes the next pool texture, uploads the picture, flushes the batches and submits one
// full-screen quad to gameView at the current slice.
void drawSpriteOverlay(const uint8_t* overlay)
{
    // A null picture returns before the pool position moves, so no texture is used up.
    if (!overlay) {
        printf("[RNDR] sprite overlay without a picture, skipped\n");
        return;
    }
    // A negative position is treated as the start of the pool.
    if (spriteOverlayPoolPosition < 0) spriteOverlayPoolPosition = 0;
    // When the position has reached the pool size a new texture is made; with two textures and
    // position 2, a third is pushed and index 2 is used.
    if (static_cast<size_t>(spriteOverlayPoolPosition) >= spriteOverlayPool.size()) {
        const bgfx::TextureHandle created =
            bgfx::createTexture2D(320, 200, false, 1, bgfx::TextureFormat::RG8U, kSamplerPoint);
        // Safety: an invalid handle kept in the pool would fail every later
        // overlay at this place; the next frame tries again
        // (NoopGlassTest.FailedOverlayTextureIsNotKept).
        if (!bgfx::isValid(created)) {
            printf("[RNDR] sprite overlay texture could not be created, overlay skipped\n");
            return;
        }
        spriteOverlayPool.push_back(created);
    }
    // Takes the texture at the position, then advances the position for the next overlay.
    bgfx::TextureHandle texture = spriteOverlayPool[size_t(spriteOverlayPoolPosition++)];
    // 320 * 200 * 2 = 128000 bytes, two per pixel for RG8U; the bytes are copied, so the caller
    // may reuse its buffer at once.
    bgfx::updateTexture2D(texture, 0, 0, 0, 0, 320, 200, bgfx::copy(overlay, 320 * 200 * 2));

    if (!bgfx::isValid(s_spriteProgram)) s_spriteProgram = createProgramByName("maskBackground_vs", "sprite_ps");
    lazyUniform(s_spriteSampler, "s_spriteTexture", bgfx::UniformType::Sampler);
    lazyUniform(s_spritePaletteSampler, "s_paletteTexture", bgfx::UniformType::Sampler);

    // The primitives queued so far lie under the overlay.
    flushBatches();

    const bgfx::VertexLayout& layout = screenVertexLayout();
    // Without room for four vertices the overlay is dropped after the upload and the flush.
    if (bgfx::getAvailTransientVertexBuffer(4, layout) < 4) return;
    bgfx::TransientVertexBuffer tvb;
    bgfx::allocTransientVertexBuffer(&tvb, 4, layout);
    if (!tvb.valid) return;
    // Rows are x, y, u, v: screen y 200 takes v 1, so the first picture row appears at the top.
    static const float corners[4][4] = {{0, 200, 0, 1}, {0, 0, 0, 0}, {320, 200, 1, 1}, {320, 0, 1, 0}};
    ScreenVertex* v = reinterpret_cast<ScreenVertex*>(tvb.data);
    for (int i = 0; i < 4; ++i)
        v[i] = {corners[i][0] + shakeOffset.x, corners[i][1] + shakeOffset.y, 0.0f, corners[i][2], corners[i][3]};

    bgfx::setState(kStateMask);
    bgfx::setTexture(0, s_spriteSampler, texture);
    bgfx::setTexture(1, s_spritePaletteSampler, paletteTexture);
    bgfx::setVertexBuffer(0, &tvb);
    // Sends whatever slice the caller set, so the overlay tests depth at the current object's
    // slice.
    setDepthSliceUniform();
    bgfx::submit(gameView, s_spriteProgram);
}

// --- Darkness ---

static bgfx::TextureHandle s_darknessTexture = BGFX_INVALID_HANDLE;
// Sampler and fade uniforms under the names the image background program reads, since darkness
// reuses that program.
static bgfx::UniformHandle s_darknessSampler = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_darknessFade = BGFX_INVALID_HANDLE;

// Fills a transient buffer with either a ring or two full-screen triangles, then draws it with the
// image background program sampling a 1x1 opaque black texture.
void drawDarkness(bool lit, int32_t x, int32_t y)
{
    // The black texel (alpha 255) is made once and kept for the run.
    if (!bgfx::isValid(s_darknessTexture)) {
        const uint8_t black[4] = {0, 0, 0, 255};
        s_darknessTexture = bgfx::createTexture2D(1, 1, false, 1, bgfx::TextureFormat::RGBA8, BGFX_SAMPLER_NONE,
                                                  bgfx::copy(black, sizeof black));
    }
    lazyUniform(s_darknessSampler, "s_backgroundTexture", bgfx::UniformType::Sampler);
    lazyUniform(s_darknessFade, "u_fadeLevel", bgfx::UniformType::Vec4);
    // The flag is set before the room checks, so the glass is dropped this frame even when the
    // darkness itself is not drawn.
    darknessDrawnThisFrame = true;

    // Lit: a ring of 64 segments from the ellipse of 36 by 30 pixels around
    // (x, y) out to 1000 pixels; otherwise the whole picture.
    const uint32_t count = lit ? 64 * 6 : 6;
    const bgfx::VertexLayout& layout = screenVertexLayout();
    // Lit needs 384 vertices (64 segments of 6), unlit needs 6; without room the darkness is
    // skipped.
    if (bgfx::getAvailTransientVertexBuffer(count, layout) < count) return;
    bgfx::TransientVertexBuffer tvb;
    bgfx::allocTransientVertexBuffer(&tvb, count, layout);
    if (!tvb.valid) return;
    ScreenVertex* v = reinterpret_cast<ScreenVertex*>(tvb.data);
    if (lit) {
        float cx = static_cast<float>(x), cy = static_cast<float>(y);
        auto inner = [&](int i) {
            // 0.015625 is 1/64, so the angle is i * 2π / 64; for i = 16 it is π/2, which puts the
            // inner point at (cx, cy + 30).
            float a = static_cast<float>(i) * 6.2831855f * 0.015625f;
            return ScreenVertex{cx + std::cos(a) * 36.0f, cy + std::sin(a) * 30.0f, 0.0f, 0.0f, 0.0f};
        };
        auto outer = [&](int i) {
            float a = static_cast<float>(i) * 6.2831855f * 0.015625f;
            // The outer radius of 1000 lies far beyond 320x200, so the ring reaches every screen
            // corner from any centre.
            return ScreenVertex{cx + std::cos(a) * 1000.0f, cy + std::sin(a) * 1000.0f, 0.0f, 0.0f, 0.0f};
        };
        // Each segment is two triangles, (inner i, outer i, outer i+1) and (inner i, outer i+1,
        // inner i+1); at i = 63, index 64 gives the angle 2π and closes the ring.
        for (int i = 0; i < 64; ++i) {
            ScreenVertex* s = v + i * 6;
            s[0] = inner(i);
            s[1] = outer(i);
            s[2] = outer(i + 1);
            s[3] = inner(i);
            s[4] = outer(i + 1);
            s[5] = inner(i + 1);
        }
    } else {
        // Two triangles that cover the 320x200 picture.
        static const float corners[6][2] = {{0, 0}, {320, 200}, {320, 0}, {0, 0}, {0, 200}, {320, 200}};
        for (int i = 0; i < 6; ++i) v[i] = {corners[i][0], corners[i][1], 0.0f, 0.0f, 0.0f};
    }

    // A fade level of 1 leaves the black unfaded.
    const float fade[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    bgfx::setState(kStateDarkness);
    bgfx::setTexture(0, s_darknessSampler, s_darknessTexture);
    bgfx::setUniform(s_darknessFade, fade);
    bgfx::setVertexBuffer(0, &tvb);
    bgfx::submit(gameView, getImageBackgroundProgram());
}
