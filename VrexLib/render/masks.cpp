// Mask textures of the current camera, the mask pass, the per-object depth
// slices, the stencil reference and the mask scissors (game thread only).
//
// Index:
//   --- State ---
//   --- Building ---     dilateMaskPicture, buildMaskTexture
//   --- Drawing ---      drawMaskQuad
//   --- Slices, stencil and scissors ---
#include "render/masks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/detect.h"
#include "platform/hooks.h"
#include "render/frame.h"
#include "render/services.h"
#include "render/shaders.h"

// --- State ---

std::vector<std::vector<MaskEntry>> maskTable;
// Starts as the off vector, the same as setDepthSlice(-1) sets.
float depthSliceVector[4] = {0.0f, 1.0f, 0.0f, 0.0f};
// Set by setStencilRef, read by drawMaskQuad and the batches' flush.
int32_t stencilReference = 0;

namespace {

// Mask textures are twice the source size on each axis.
constexpr int kSourceWidth = 320;
constexpr int kSourceHeight = 200;
constexpr int kMaskWidth = 640;
constexpr int kMaskHeight = 400;
// The loaders index views and masks by small counts; anything beyond is a
// broken camera, refused before the table grows for it.
constexpr int32_t kMaxMaskViews = 256;
// Checked in buildMaskTexture: index 255 is accepted and 256 is refused.
constexpr int32_t kMaxMasksPerView = 256;
// The record of built masks that the world tests read; bounded so a long run
// does not keep every camera's pictures.
constexpr size_t kMaxRecordedMasks = 64;

// Uniforms and the custom mask program, each created on first use by the drawing code.
bgfx::UniformHandle s_depthSliceUniform = BGFX_INVALID_HANDLE;
bgfx::UniformHandle s_fadeLevelUniform = BGFX_INVALID_HANDLE;
bgfx::UniformHandle s_maskSampler = BGFX_INVALID_HANDLE;
bgfx::UniformHandle s_backgroundSampler = BGFX_INVALID_HANDLE;
bgfx::UniformHandle s_paletteSampler = BGFX_INVALID_HANDLE;
bgfx::UniformHandle s_originalBackgroundSampler = BGFX_INVALID_HANDLE;
bgfx::UniformHandle s_customBackgroundSampler = BGFX_INVALID_HANDLE;
bgfx::UniformHandle s_customBackgroundUniform = BGFX_INVALID_HANDLE;
bgfx::ProgramHandle s_customMaskProgram = BGFX_INVALID_HANDLE;

// Creates the uniform on the first call and keeps it in the given handle.
bgfx::UniformHandle uniform(bgfx::UniformHandle& handle, const char* name, bgfx::UniformType::Enum type)
{
    if (!bgfx::isValid(handle)) handle = bgfx::createUniform(name, type, 1);
    return handle;
}

// Destroys only valid handles and then marks both invalid, so a second release does nothing and
// drawMaskQuad skips the entry.
void releaseEntry(MaskEntry& entry)
{
    if (bgfx::isValid(entry.texture)) bgfx::destroy(entry.texture);
    if (bgfx::isValid(entry.vertexBuffer)) bgfx::destroy(entry.vertexBuffer);
    entry.texture = BGFX_INVALID_HANDLE;
    entry.vertexBuffer = BGFX_INVALID_HANDLE;
}

// When 64 pictures are held the oldest is dropped first; each record copies 64000 source bytes.
void recordMask(const uint8_t* pixels, int32_t view, int32_t mask, int32_t unused, int32_t x1, int32_t y1,
                int32_t x2, int32_t y2)
{
    if (recordedMasks.size() >= kMaxRecordedMasks) recordedMasks.erase(recordedMasks.begin());
    RecordedMask m{view, mask, unused, x1, y1, x2, y2, {}};
    m.pixels.assign(pixels, pixels + kSourceWidth * kSourceHeight);
    recordedMasks.push_back(std::move(m));
}

} // namespace

// --- Building ---

void dilateMaskPicture(const uint8_t* maskPicture, uint8_t* out)
{
    // Covered columns of one output row before the vertical pass: output x
    // is covered when a source pixel (px div 2) for px in x-1..x+1 is.
    static uint8_t rows[kSourceHeight][kMaskWidth];
    // rows is a static 128000-byte scratch buffer shared by every call, so the function is only
    // for one thread. Example: output x = 5 reads source 2 and 3; x = 0 reads 0 twice; x = 639
    // reads 319 twice.
    for (int sy = 0; sy < kSourceHeight; ++sy) {
        const uint8_t* src = maskPicture + sy * kSourceWidth;
        uint8_t* row = rows[sy];
        for (int x = 0; x < kMaskWidth; ++x) {
            const int lo = std::max(x - 1, 0) / 2;
            const int hi = std::min(x + 1, kMaskWidth - 1) / 2;
            row[x] = (src[lo] | src[hi]) ? 255 : 0;
        }
    }
    // Output y takes the source rows (py div 2) for py in y-1..y+1.
    for (int y = 0; y < kMaskHeight; ++y) {
        // Same rule on rows: y = 0 ORs source rows 0 and 0, y = 5 ORs rows 2 and 3, y = 399 ORs
        // rows 199 and 199.
        const uint8_t* a = rows[std::max(y - 1, 0) / 2];
        const uint8_t* b = rows[std::min(y + 1, kMaskHeight - 1) / 2];
        uint8_t* o = out + y * kMaskWidth;
        for (int x = 0; x < kMaskWidth; ++x) o[x] = a[x] | b[x];
    }
}

// Off unless a test sets it.
bool recordMasksForTests = false;

// Checks the picture and the indices, grows the table, replaces the entry's texture, stores the
// grown box and makes the quad buffer.
void buildMaskTexture(const uint8_t* maskPicture, int32_t roomView, int32_t maskIndex, int32_t unused,
                      int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!maskPicture) {
        printf("[MASK] view %d mask %d: no picture, not built\n", roomView, maskIndex);
        return;
    }
    // Refused before any resize, so a bad index never grows the table.
    if (roomView < 0 || roomView >= kMaxMaskViews || maskIndex < 0 || maskIndex >= kMaxMasksPerView) {
        printf("[MASK] view %d mask %d: outside the mask table, not built\n", roomView, maskIndex);
        return;
    }
    if (recordMasksForTests) recordMask(maskPicture, roomView, maskIndex, unused, x1, y1, x2, y2);

    // roomView 3 on an empty table gives four rows; rows and entries made along the way stay
    // invalid until they are built.
    if (maskTable.size() <= size_t(roomView)) maskTable.resize(size_t(roomView) + 1);
    std::vector<MaskEntry>& row = maskTable[size_t(roomView)];
    if (row.size() <= size_t(maskIndex)) row.resize(size_t(maskIndex) + 1);
    MaskEntry& entry = row[size_t(maskIndex)];
    // The old GPU objects are freed before the entry is rebuilt, so a rebuild does not keep two
    // textures.
    releaseEntry(entry);

    const bgfx::Memory* mem = bgfx::alloc(kMaskWidth * kMaskHeight);
    // If the memory is not there, the texture stays invalid and drawMaskQuad skips the entry.
    if (mem) {
        dilateMaskPicture(maskPicture, mem->data);
        entry.texture = bgfx::createTexture2D(kMaskWidth, kMaskHeight, false, 1, bgfx::TextureFormat::R8,
                                              BGFX_SAMPLER_U_CLAMP | BGFX_SAMPLER_V_CLAMP, mem);
    }

    // The box grows by one pixel and is clamped to the picture: x1 = 0, x2 = 319 stays 0..319,
    // while x1 = 10, x2 = 20 becomes 9..21.
    const int32_t gx1 = std::max(x1 - 1, 0);
    const int32_t gy1 = std::max(y1 - 1, 0);
    const int32_t gx2 = std::min(x2 + 1, kSourceWidth - 1);
    const int32_t gy2 = std::min(y2 + 1, kSourceHeight - 1);

    // The hook receives the inclusive box, before the entry stores its exclusive form.
    if (platformHooks.hookMaskBuilt)
        reinterpret_cast<MaskBuiltHook>(platformHooks.hookMaskBuilt)(roomView, maskIndex, maskPicture, gx1, gy1,
                                                                      gx2, gy2);

    entry.x1 = gx1;
    entry.y1 = gy1;
    // Stored exclusive: an inclusive 319 becomes 320.
    entry.x2 = gx2 + 1;
    entry.y2 = gy2 + 1;

    // u, v are the positions divided by 320x200, so the quad samples the same region of the
    // full-picture textures.
    const float fx1 = float(entry.x1), fy1 = float(entry.y1), fx2 = float(entry.x2), fy2 = float(entry.y2);
    const ScreenVertex quad[4] = {
        {fx1, fy2, 0.0f, fx1 / 320.0f, fy2 / 200.0f},
        {fx1, fy1, 0.0f, fx1 / 320.0f, fy1 / 200.0f},
        {fx2, fy2, 0.0f, fx2 / 320.0f, fy2 / 200.0f},
        {fx2, fy1, 0.0f, fx2 / 320.0f, fy1 / 200.0f},
    };
    entry.vertexBuffer = bgfx::createVertexBuffer(bgfx::copy(quad, sizeof quad), screenVertexLayout());
}

// Frees every entry's GPU objects before dropping the rows.
void clearMaskTable()
{
    for (std::vector<MaskEntry>& row : maskTable)
        for (MaskEntry& entry : row) releaseEntry(entry);
    maskTable.clear();
}

// --- Drawing ---

void drawMaskQuad(int32_t roomView, int32_t maskIndex)
{
    // When gameId is 4, nothing is drawn.
    if (gameId == 4) return;
    if (roomView < 0 || size_t(roomView) >= maskTable.size()) return;
    const std::vector<MaskEntry>& row = maskTable[size_t(roomView)];
    if (maskIndex < 0 || size_t(maskIndex) >= row.size()) return;
    const MaskEntry& entry = row[size_t(maskIndex)];
    // Entries that were only created by a resize, or whose texture failed, are skipped.
    if (!bgfx::isValid(entry.texture) || !bgfx::isValid(entry.vertexBuffer)) return;

    bgfx::TextureHandle customMask = BGFX_INVALID_HANDLE;
    bool wide16x10 = false;
    // The hook may return a custom mask texture and report whether it covers 16:10.
    if (platformHooks.hookCustomMaskQuery)
        customMask = reinterpret_cast<CustomMaskQueryHook>(platformHooks.hookCustomMaskQuery)(roomView, maskIndex,
                                                                                               &wide16x10);
    const bool custom = bgfx::isValid(customMask);

    if (bgfx::getAvailTransientVertexBuffer(4, screenVertexLayout()) < 4) return;
    bgfx::TransientVertexBuffer tvb;
    bgfx::allocTransientVertexBuffer(&tvb, 4, screenVertexLayout());
    if (!tvb.valid) return;
    // A custom mask covers the whole 320x200 picture; otherwise the quad uses the entry's box.
    const float x1 = custom ? 0.0f : float(entry.x1), y1 = custom ? 0.0f : float(entry.y1);
    const float x2 = custom ? 320.0f : float(entry.x2), y2 = custom ? 200.0f : float(entry.y2);
    const float corners[4][2] = {{x1, y2}, {x1, y1}, {x2, y2}, {x2, y1}};
    ScreenVertex* v = reinterpret_cast<ScreenVertex*>(tvb.data);
    // The shake moves the positions only, so the background under the mask stays registered with
    // the shaken background.
    for (int i = 0; i < 4; ++i)
        v[i] = {corners[i][0] + shakeOffset.x, corners[i][1] + shakeOffset.y, 0.0f, corners[i][0] / 320.0f,
                corners[i][1] / 200.0f};

    bgfx::setState(custom ? kStateCustomMask : kStateMask);
    bgfx::setVertexBuffer(0, &tvb);
    // Stages: 0 mask, 1 palette, 2 background; 3 and 4 are added only on the custom background
    // path.
    bgfx::setTexture(2, uniform(s_backgroundSampler, "s_backgroundTexture", bgfx::UniformType::Sampler),
                     backgroundTexture);
    bgfx::setTexture(1, uniform(s_paletteSampler, "s_paletteTexture", bgfx::UniformType::Sampler), paletteTexture);
    bgfx::setTexture(0, uniform(s_maskSampler, "s_maskTexture", bgfx::UniformType::Sampler), entry.texture);
    const float fade[4] = {rendererFadeLevel, 0.0f, 0.0f, 0.0f};
    bgfx::setUniform(uniform(s_fadeLevelUniform, "u_fadeLevel", bgfx::UniformType::Vec4), fade);

    // Only the low byte of the reference goes in; a reference of 0x105 puts 5 into the stencil
    // word.
    if (stencilReference != 0)
        bgfx::setStencil(kStencilMaskWithReference | uint32_t(stencilReference & 0xFF));
    else
        bgfx::setStencil(kStencilMaskWithoutReference);
    setDepthSliceUniform();

    CustomBackgroundView view;
    // When the hook fills the view and returns true, the custom program draws and the standard
    // mask program is not used.
    if (platformHooks.hookCustomBackgroundQuery && platformHooks.hookCustomBackgroundQuery(&view)) {
        // x and y give the u range of the custom picture, z is 1 for a custom mask that is not
        // 16:10, and w is 1 for any custom mask.
        const float params[4] = {view.uStart, view.uEnd, (custom && !wide16x10) ? 1.0f : 0.0f, custom ? 1.0f : 0.0f};
        bgfx::setUniform(uniform(s_customBackgroundUniform, "u_customBackground", bgfx::UniformType::Vec4), params);
        // Replaces stage 0, bound to the entry's texture above, with the custom mask.
        if (custom) bgfx::setTexture(0, s_maskSampler, customMask);
        bgfx::setTexture(3, uniform(s_originalBackgroundSampler, "s_originalBackground", bgfx::UniformType::Sampler),
                         view.sourceTexture);
        bgfx::setTexture(4, uniform(s_customBackgroundSampler, "s_customBackground", bgfx::UniformType::Sampler),
                         view.customTexture);
        if (!bgfx::isValid(s_customMaskProgram))
            s_customMaskProgram = createProgramByName("maskBackground_vs", "customMask_ps");
        bgfx::submit(gameView, s_customMaskProgram);
        return;
    }
    bgfx::submit(gameView, getMaskBackgroundProgram());
}

// --- Slices, stencil and scissors ---

void setDepthSlice(int32_t slice)
{
    // Off leaves depthSlicedThisFrame as it is.
    if (slice < 0) {
        depthSliceVector[0] = 0.0f;
        depthSliceVector[1] = 1.0f;
        depthSliceVector[2] = 0.0f;
        depthSliceVector[3] = 0.0f;
        return;
    }
    // Slices above 127 are held at 127; slice 200 gives (127, 1/128, 1, 0).
    depthSliceVector[0] = float(std::min(slice, 127));
    depthSliceVector[1] = 1.0f / 128.0f;
    depthSliceVector[2] = 1.0f;
    depthSliceVector[3] = 0.0f;
    depthSlicedThisFrame = true;
}

void setStencilRef(int32_t reference)
{
    // Only stored here; it takes effect at the next mask draw or batch flush.
    stencilReference = reference;
}

void setDepthSliceUniform()
{
    // Sends the current vector, so callers set the slice first and then call this before their
    // submit.
    bgfx::setUniform(uniform(s_depthSliceUniform, "u_depthSlice", bgfx::UniformType::Vec4), depthSliceVector);
}

// With a 1280x800 view, (10, 20)–(19, 29) gives x = 9/320*1280 = 36, y = 76, w = 11/320*1280 = 44
// and h = 44; a negative width clamps to 0.
void setScissor320(float x1, float y1, float x2, float y2)
{
    // Truncated like the original; a rectangle turned inside out scissors
    // everything away rather than wrapping to a huge width.
    const float x = std::max(0.0f, (x1 - 1.0f) / 320.0f * viewWidth);
    const float y = std::max(0.0f, (y1 - 1.0f) / 200.0f * viewHeight);
    const float w = std::clamp((x2 - x1 + 2.0f) / 320.0f * viewWidth, 0.0f, 65535.0f);
    const float h = std::clamp((y2 - y1 + 2.0f) / 200.0f * viewHeight, 0.0f, 65535.0f);
    // Converting to uint16_t drops the fraction of each value.
    bgfx::setScissor(uint16_t(std::min(x, 65535.0f)), uint16_t(std::min(y, 65535.0f)), uint16_t(w), uint16_t(h));
}

void resetScissor()
{
    // Scissors to the whole render size of this frame.
    bgfx::setScissor(0, 0, uint16_t(std::clamp(viewWidth, 0.0f, 65535.0f)),
                     uint16_t(std::clamp(viewHeight, 0.0f, 65535.0f)));
}
