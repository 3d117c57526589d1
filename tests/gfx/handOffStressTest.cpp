// The hand-over between the API thread and the render thread under load:
// many frames with resources, draws and uniforms, run under ThreadSanitizer
// by gfxTsanTests.
#include "gfx/bgfx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "gfx/noop/recorder.h"

namespace {

// An API thread runs 200 frames while the test thread pumps renderFrame. Each frame creates, fills
// and destroys a texture and submits one draw with a per-frame uniform. The recorded events must
// then show every frame once and in order.
TEST(LayerHandOff, ManyFramesReachTheRenderThreadInOrder)
{
    // Checked before the API thread starts, so no context exists yet.
    ASSERT_EQ(bgfx::renderFrame(-1), bgfx::RenderFrame::NoContext);
    constexpr int kFrames = 200;
    bgfx::noop::setRecording(true);
    std::atomic<bool> done{false};
    std::thread api([&] {
        bgfx::Init init;
        init.type = bgfx::RendererType::Noop;
        if (!bgfx::init(init)) {
            ADD_FAILURE() << "init failed";
            done = true;
            return;
        }
        bgfx::VertexLayout layout;
        layout.begin().add(bgfx::Attrib::Position, 3, bgfx::AttribType::Float).end();
        bgfx::UniformHandle u = bgfx::createUniform("u_value", bgfx::UniformType::Vec4);
        for (int i = 0; i < kFrames; ++i) {
            bgfx::TextureHandle t = bgfx::createTexture2D(4, 4, false, 1, bgfx::TextureFormat::R8);
            uint8_t texels[16];
            // Each frame's texels carry the frame number, masked to a byte.
            memset(texels, i & 255, sizeof texels);
            bgfx::updateTexture2D(t, 0, 0, 0, 0, 4, 4, bgfx::copy(texels, sizeof texels));
            bgfx::TransientVertexBuffer tvb;
            bgfx::allocTransientVertexBuffer(&tvb, 3, layout);
            memset(tvb.data, 0, tvb.size);
            const float value[4] = {float(i), 0, 0, 0};
            bgfx::setUniform(u, value);
            bgfx::setVertexBuffer(0, &tvb);
            // There is no program here, yet the check below expects one Draw event per frame.
            bgfx::submit(static_cast<bgfx::ViewId>(i % 4), BGFX_INVALID_HANDLE);
            bgfx::destroy(t);
            // frame() returns the number of the frame just handed over, counting from 1.
            EXPECT_EQ(bgfx::frame(), uint32_t(i + 1));
        }
        bgfx::shutdown();
        done = true;
    });
    while (!done) bgfx::renderFrame(10);
    api.join();

    uint32_t lastFrame = 0, draws = 0;
    for (const bgfx::noop::Event& e : bgfx::noop::takeEvents()) {
        if (e.kind == bgfx::noop::Event::Frame) {
            EXPECT_EQ(e.frame, lastFrame + 1);
            lastFrame = e.frame;
        }
        if (e.kind == bgfx::noop::Event::Draw) {
            ASSERT_EQ(e.uniforms.size(), 1u);
            // The n-th draw must carry the value n, so uniform values reach draws in submission
            // order.
            EXPECT_EQ(e.uniforms[0].second[0], float(draws));
            ++draws;
        }
    }
    EXPECT_EQ(draws, uint32_t(kFrames));
    EXPECT_EQ(lastFrame, uint32_t(kFrames + 1));   // and shutdown's frame
}

} // namespace
