// The shader table: every program of the renderer compiles and links on GL,
// and Noop gets empty shaders.
#include "render/shaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <string>

#include "image.h"
#include "platform/window.h"
#include "render/frame.h"
#include "support.h"

namespace {

// One vertex and fragment stage pair, given by name to createProgramByName; both names must match
// entries of kRendererShaders.
struct ProgramCase {
    const char* vs;
    const char* fs;
};
// Pairs for the link test; most vertex stages appear with several fragment stages, so each of
// those fragment stages is linked against the vertex stage shared with it.
const ProgramCase kPrograms[] = {
    {"background_vs", "background_ps"},         {"background_vs", "customBackground_ps"},
    {"background_vs", "imageBackground_ps"},    {"ui_vs", "ui_ps"},
    {"ui_vs", "textSmooth_ps"},                 {"maskBackground_vs", "maskBackground_ps"},
    {"maskBackground_vs", "customMask_ps"},     {"maskBackground_vs", "sprite_ps"},
    {"flat_vs", "flat_ps"},                     {"noise_vs", "noise_ps"},
    {"ramp_vs", "ramp_ps"},                     {"sphere_vs", "sphere_ps"},
    {"flat_vs", "glass_ps"},                    {"effects_vs", "effectsComposite_ps"},
    {"effects_vs", "effectsBloomDown_ps"},      {"effects_vs", "effectsBloomUp_ps"},
    {"effects_vs", "effectsSsao_ps"},           {"effects_vs", "effectsSsaoBlur_ps"},
    {"effects_vs", "effectsAntialias_ps"},      {"effects_vs", "effectsSides_ps"},
};

TEST(ShaderTableTest, EveryEntryHasGlAndNoopBlobs)
{
    int count = 0;
    // The table ends at the first entry whose name is null; count tallies the entries before it so
    // the total can be checked against kRendererShaderCount.
    for (const bgfx::EmbeddedShader* e = kRendererShaders; e->name; ++e, ++count) {
        SCOPED_TRACE(e->name);
        // The "_vs" suffix alone decides which stage header the GL blob must begin with.
        bool vertex = std::string(e->name).ends_with("_vs");
        EXPECT_EQ(e->data[0].type, bgfx::RendererType::OpenGL);
        // Only the first four bytes of the GL blob are compared, "VSH\n" for vertex stages and
        // "FSH\n" for the rest.
        EXPECT_EQ(memcmp(e->data[0].data, vertex ? "VSH\n" : "FSH\n", 4), 0);
        EXPECT_EQ(e->data[1].type, bgfx::RendererType::Noop);
        // Every Noop blob has the same size of 10 bytes, whatever the stage.
        EXPECT_EQ(e->data[1].size, 10u);
        // A Count entry follows the GL and Noop blobs in each entry, so no third backend is
        // listed.
        EXPECT_EQ(e->data[2].type, bgfx::RendererType::Count);
    }
    EXPECT_EQ(count, kRendererShaderCount);
}

TEST(ShaderTableTest, EveryProgramLinksOnGl)
{
    // Built without a renderer type, unlike the Noop renderer of the next test.
    fx::HeadlessRenderer renderer;
    ASSERT_TRUE(renderer.ok());
    // The capture starts before any program is created, so messages logged while the programs are
    // built and the frame runs all land in it.
    fx::LogCapture log;
    for (const ProgramCase& p : kPrograms) {
        bgfx::ProgramHandle h = createProgramByName(p.vs, p.fs);
        // A valid handle says the program was accepted, not that it linked; the log check after
        // the frame covers that.
        EXPECT_TRUE(bgfx::isValid(h)) << p.vs << " + " << p.fs;
    }
    bgfx::frame();
    std::string text = log.text();
    // Any "failed" in the log fails the test and prints the whole log.
    EXPECT_EQ(text.find("failed"), std::string::npos) << text;
}

TEST(ShaderTableTest, UnknownNamesGiveTheInvalidProgram)
{
    fx::HeadlessRenderer renderer(bgfx::RendererType::Noop);
    ASSERT_TRUE(renderer.ok());
    // An unknown fragment name gives the invalid handle rather than a half-built program; the
    // known pair after it shows the renderer itself works.
    EXPECT_FALSE(bgfx::isValid(createProgramByName("background_vs", "nothing_ps")));
    EXPECT_TRUE(bgfx::isValid(createProgramByName("background_vs", "background_ps")));
}

// Palette colours of index i as 0xRRGGBBAA.
uint32_t colourOf(const uint8_t* palette, int i)
{
    // Entry i takes bytes 3i, 3i+1 and 3i+2 as red, green and blue; for i = 2 that is bytes 6, 7
    // and 8, and alpha is always 255.
    return uint32_t(palette[i * 3]) << 24 | uint32_t(palette[i * 3 + 1]) << 16 | uint32_t(palette[i * 3 + 2]) << 8 | 255;
}

// Each test draws into view kViewGame, bound to a 320x200 target, with a known palette uploaded as
// a texture.
class GlShaderTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer;
    fx::RenderTarget target;
    uint8_t palette[768];
    bgfx::UniformHandle depthSlice = BGFX_INVALID_HANDLE;

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        // Byte i is (89i + 7) mod 256; because 89 and 3 are both odd, the 256 entries all get
        // distinct colours, so a wrong index shows as a wrong colour; for example, byte 0 is 7 and
        // byte 1 is 96.
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>((i * 89 + 7) & 255);
        uploadPaletteTexture(palette);
        target = fx::makeRenderTarget(320, 200);
        bgfx::setViewFrameBuffer(kViewGame, target.frameBuffer);
        // The view rect, the target and renderSize all use 320x200, so vertex coordinates are the
        // pixel coordinates the checks read.
        bgfx::setViewRect(kViewGame, 0, 0, 320, 200);
        renderSize = {320, 200};
        beginRenderFrame();
        depthSlice = bgfx::createUniform("u_depthSlice", bgfx::UniformType::Vec4);
        const float off[4] = {0, 1, 0, 0};
        // The uniform is set once before the tests submit anything.
        bgfx::setUniform(depthSlice, off);
    }

    void bindPalette()
    {
        // The palette goes on sampler stage 1 before each submit, because bgfx drops texture
        // bindings once a draw is submitted.
        bgfx::setTexture(1, bgfx::createUniform("s_paletteTexture", bgfx::UniformType::Sampler), paletteTexture);
    }
};

TEST_F(GlShaderTest, FlatColourPairGivesEveryPaletteIndexExactly)
{
    // 256 cells of 20x12 pixels, colour c as u = (c & 15) / 15, v = (c >> 4) / 15.
    bgfx::TransientVertexBuffer tvb;
    // Six vertices per cell, two triangles each, with no index buffer.
    bgfx::allocTransientVertexBuffer(&tvb, 256 * 6, screenVertexLayout());
    ScreenVertex* v = reinterpret_cast<ScreenVertex*>(tvb.data);
    for (int c = 0; c < 256; ++c) {
        // Cell c sits in column c & 15 and row c >> 4; for c = 0x23 that is x from 60 to 80 and y
        // from 24 to 36.
        float x0 = float((c & 15) * 20), y0 = float((c >> 4) * 12), x1 = x0 + 20, y1 = y0 + 12;
        // u carries the low nibble and w the high one; for c = 0x23, u = 3/15 and w = 2/15.
        float u = float(c & 15) / 15.0f, w = float((c >> 4) & 15) / 15.0f;
        const ScreenVertex quad[6] = {{x0, y0, 100, u, w}, {x1, y0, 100, u, w}, {x1, y1, 100, u, w},
                                      {x0, y0, 100, u, w}, {x1, y1, 100, u, w}, {x0, y1, 100, u, w}};
        memcpy(v + c * 6, quad, sizeof quad);
    }
    bgfx::setVertexBuffer(0, &tvb);
    // Culling is masked off, so the winding of the two triangles does not matter.
    bgfx::setState(kStatePolygon & ~BGFX_STATE_CULL_MASK);
    bindPalette();
    bgfx::submit(kViewGame, getFlatProgram());
    fx::Image image = fx::readBack(target.colour, 320, 200, kViewSnapshot);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(image.pixel((c & 15) * 20 + 10, (c >> 4) * 12 + 6), colourOf(palette, c)) << "index " << c;
}

TEST_F(GlShaderTest, HorizontalRampRunsUpItsBankAndBackDown)
{
    // A 30-pixel ramp of colour 0x43: u from 3/15 at the left to 18/15 at the right.
    bgfx::TransientVertexBuffer tvb;
    bgfx::allocTransientVertexBuffer(&tvb, 6, screenVertexLayout());
    // v4 picks bank 0x40, and u runs past 1 up to 18/15 so the mirroring of the ramp is reached
    // inside the quad.
    const float v4 = 4.0f / 15.0f, uL = 3.0f / 15.0f, uR = 18.0f / 15.0f;
    const ScreenVertex quad[6] = {{100, 50, 100, uL, v4}, {130, 50, 100, uR, v4}, {130, 60, 100, uR, v4},
                                  {100, 50, 100, uL, v4}, {130, 60, 100, uR, v4}, {100, 60, 100, uL, v4}};
    memcpy(tvb.data, quad, sizeof quad);
    bgfx::setVertexBuffer(0, &tvb);
    bgfx::setState(kStatePolygon & ~BGFX_STATE_CULL_MASK);
    bindPalette();
    bgfx::submit(kViewGame, createProgramByName("ramp_vs", "ramp_ps"));
    fx::Image image = fx::readBack(target.colour, 320, 200, kViewSnapshot);
    std::vector<int> shades;
    // Each column of row 55 is matched against the 16 shades of the bank; -1 means no shade
    // matched.
    for (int x = 100; x < 130; ++x) {
        int found = -1;
        for (int s = 0; s < 16; ++s)
            if (image.pixel(x, 55) == colourOf(palette, 0x40 + s)) found = s;
        // Only changes are kept, so shades lists the runs from left to right.
        if (shades.empty() || shades.back() != found) shades.push_back(found);
    }
    // The mirror at u = 1 reaches shade 15 only at that exact point; between
    // pixel centres the ramp turns at 14 and comes back down to 12 (u 18/15).
    EXPECT_EQ(shades, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 13, 12}));
}

} // namespace
