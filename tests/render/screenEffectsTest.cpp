// The scene targets and the plain copy of the scene into the window's game
// viewport, on the Noop executor.
#include "render/screenEffects.h"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/noop/recorder.h"
#include "image.h"
#include "platform/window.h"
#include "render/frame.h"

namespace {

class NoopScreenEffectsTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    ScreenEffects effects;

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        fx::useSceneTargets(effects, 640, 400, false);
        bgfx::frame();
        bgfx::noop::takeEvents();
    }
    void TearDown() override { screenEffects = nullptr; }
};

const std::vector<float>* uniform(const bgfx::noop::Event& e, const char* name)
{
    for (const auto& u : e.uniforms)
        if (u.first == name) return &u.second;
    return nullptr;
}

TEST(ScreenEffectsTest, DefaultsBeforeCreation)
{
    ScreenEffects fx;
    fx.width = 5;
    fx.sceneColour = bgfx::TextureHandle{3};
    initScreenEffects(&fx);
    EXPECT_EQ(fx.width, 0);
    EXPECT_EQ(fx.fadeLevel, 1.0f);
    EXPECT_EQ(fx.sideUStart, 0.0f);
    EXPECT_EQ(fx.sideUEnd, 1.0f);
    EXPECT_FALSE(bgfx::isValid(fx.sceneColour));
    EXPECT_FALSE(bgfx::isValid(fx.sidePicture));
}

TEST_F(NoopScreenEffectsTest, SceneTargetsAreMadeOnceAndRemadeOnlyForANewSize)
{
    EXPECT_EQ(effects.width, 640);
    EXPECT_EQ(effects.height, 400);
    ASSERT_TRUE(bgfx::isValid(effects.sceneFrameBuffer));
    bgfx::TextureHandle colour = effects.sceneColour;
    resizeScreenEffects(&effects, 640, 400);
    EXPECT_EQ(effects.sceneColour.idx, colour.idx);
    resizeScreenEffects(&effects, 0, -3);
    EXPECT_EQ(effects.width, 1);
    EXPECT_EQ(effects.height, 1);
    resizeScreenEffects(&effects, 800, 500);
    bgfx::frame();
    std::vector<bgfx::noop::Event> events = bgfx::noop::takeEvents();
    int creates = 0;
    for (const auto& e : events) {
        if (e.kind != bgfx::noop::Event::CreateTexture || e.width != 800) continue;
        ++creates;
        EXPECT_EQ(e.height, 500);
        if (e.format == bgfx::TextureFormat::D24S8) EXPECT_EQ(e.flags, BGFX_TEXTURE_RT | 0x54Au);
        if (e.handle == effects.sceneColour.idx) EXPECT_EQ(e.flags, BGFX_TEXTURE_RT | 0x00Au);
        if (e.handle == effects.glassCopy.idx) EXPECT_EQ(e.flags, BGFX_TEXTURE_BLIT_DST | 0x54Au);
    }
    EXPECT_EQ(creates, 3);
}

TEST_F(NoopScreenEffectsTest, TheSceneReachesTheViewportAsAPlainCopyWithTheFade)
{
    effects.viewportX = 80;
    effects.viewportY = 0;
    effects.viewportWidth = 640;
    effects.viewportHeight = 400;
    effects.backBufferWidth = 800;
    effects.backBufferHeight = 400;
    effects.fadeLevel = 0.5f;
    effects.smokeRadiusX = 3;
    applyScreenEffects(&effects, true, false);
    EXPECT_EQ(effects.smokeRadiusX, 0.0f);
    bgfx::frame();
    std::vector<bgfx::noop::Event> events = bgfx::noop::takeEvents();
    const bgfx::noop::Event *draw = nullptr, *clear = nullptr;
    for (const auto& e : events) {
        if (e.kind == bgfx::noop::Event::Draw && e.view == kViewComposite) draw = &e;
        if (e.kind == bgfx::noop::Event::Clear && e.view == kViewComposite) clear = &e;
    }
    ASSERT_NE(draw, nullptr);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->name, "Composite");
    EXPECT_EQ(clear->clearFlags, BGFX_CLEAR_COLOR);
    EXPECT_EQ(clear->frameBuffer, bgfx::kInvalidHandle) << "the back buffer";
    EXPECT_EQ(draw->state, 0x000000000000000fu);
    ASSERT_EQ(draw->textures.size(), 1u);
    EXPECT_EQ(draw->textures[0].texture, effects.sceneColour.idx);
    EXPECT_EQ(*uniform(*draw, "u_fxComposite"), (std::vector<float>{0, 0, 0, 0.5f}));
    // Clip space of the viewport (80, 0, 640, 400) in an 800 x 400 target.
    const ScreenVertex* v = reinterpret_cast<const ScreenVertex*>(draw->bytes.data());
    EXPECT_FLOAT_EQ(v[0].x, -0.8f);
    EXPECT_FLOAT_EQ(v[0].y, 1.0f);
    EXPECT_FLOAT_EQ(v[1].x, 0.8f);
    EXPECT_FLOAT_EQ(v[1].y, -1.0f);
}

} // namespace
