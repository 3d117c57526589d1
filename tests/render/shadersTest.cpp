// The shader table: every program of the renderer compiles and links on GL,
// and Noop gets empty shaders.
#include "render/shaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image.h"
#include "support.h"

namespace {

struct ProgramCase {
    const char* vs;
    const char* fs;
};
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
    for (const bgfx::EmbeddedShader* e = kRendererShaders; e->name; ++e, ++count) {
        SCOPED_TRACE(e->name);
        bool vertex = std::string(e->name).ends_with("_vs");
        EXPECT_EQ(e->data[0].type, bgfx::RendererType::OpenGL);
        EXPECT_EQ(memcmp(e->data[0].data, vertex ? "VSH\n" : "FSH\n", 4), 0);
        EXPECT_EQ(e->data[1].type, bgfx::RendererType::Noop);
        EXPECT_EQ(e->data[1].size, 10u);
        EXPECT_EQ(e->data[2].type, bgfx::RendererType::Count);
    }
    EXPECT_EQ(count, kRendererShaderCount);
}

TEST(ShaderTableTest, EveryProgramLinksOnGl)
{
    fx::HeadlessRenderer renderer;
    ASSERT_TRUE(renderer.ok());
    fx::LogCapture log;
    for (const ProgramCase& p : kPrograms) {
        bgfx::ProgramHandle h = createProgramByName(p.vs, p.fs);
        EXPECT_TRUE(bgfx::isValid(h)) << p.vs << " + " << p.fs;
    }
    bgfx::frame();
    std::string text = log.text();
    EXPECT_EQ(text.find("failed"), std::string::npos) << text;
}

TEST(ShaderTableTest, UnknownNamesGiveTheInvalidProgram)
{
    fx::HeadlessRenderer renderer(bgfx::RendererType::Noop);
    ASSERT_TRUE(renderer.ok());
    EXPECT_FALSE(bgfx::isValid(createProgramByName("background_vs", "nothing_ps")));
    EXPECT_TRUE(bgfx::isValid(createProgramByName("background_vs", "background_ps")));
}

} // namespace
