// The rendering layer's contract: the hand-over between the API thread and
// the render thread, the order in which a frame executes, per-draw and
// per-view settings, transient budgets and read-backs.
#include "gfx/bgfx.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "gfx/noop/recorder.h"
#include "image.h"
#include "support.h"

namespace {

using bgfx::noop::Event;

// A vertex shader that passes the position through unchanged. Its source starts with the same tag
// that the Noop entries carry alone.
const char kVs[] = "VSH\n#version 330 core\n"
                   "in vec3 a_position;\n"
                   "void main() { gl_Position = vec4(a_position.xy, a_position.z, 1.0); }\n";
// A fragment shader that paints every pixel with u_colour, which the GL tests set to choose a
// draw's colour.
const char kFs[] = "FSH\n#version 330 core\n"
                   "out vec4 fragColor;\n"
                   "uniform vec4 u_colour;\n"
                   "void main() { fragColor = u_colour; }\n";
// Each shader lists its GL source and a bare tag for the Noop renderer, closed by a Count entry,
// and the table ends with a null name. The sizes leave out the terminating zero.
const bgfx::EmbeddedShader kShaders[] = {
    {"vs", {{bgfx::RendererType::OpenGL, reinterpret_cast<const uint8_t*>(kVs), sizeof kVs - 1},
            {bgfx::RendererType::Noop, reinterpret_cast<const uint8_t*>("VSH\n"), 4},
            {bgfx::RendererType::Count, nullptr, 0}}},
    {"fs", {{bgfx::RendererType::OpenGL, reinterpret_cast<const uint8_t*>(kFs), sizeof kFs - 1},
            {bgfx::RendererType::Noop, reinterpret_cast<const uint8_t*>("FSH\n"), 4},
            {bgfx::RendererType::Count, nullptr, 0}}},
    {nullptr, {}},
};

// A position-only layout of three floats, which is 12 bytes per vertex. The transient budget test
// divides by this size.
bgfx::VertexLayout positionLayout()
{
    bgfx::VertexLayout l;
    l.begin().add(bgfx::Attrib::Position, 3, bgfx::AttribType::Float).end();
    return l;
}

// Picks the shader variant for the running renderer, so the same helper serves the Noop and GL
// fixtures. The true argument lets the program destroy its shaders along with itself.
bgfx::ProgramHandle colourProgram()
{
    auto type = bgfx::getRendererType();
    return bgfx::createProgram(bgfx::createEmbeddedShader(kShaders, type, "vs"),
                               bgfx::createEmbeddedShader(kShaders, type, "fs"), true);
}

// A clip-space rectangle as two triangles (screen-clockwise).
void submitRect(bgfx::ViewId view, bgfx::ProgramHandle program, float x0, float y0, float x1, float y1, float z,
                uint64_t state)
{
    bgfx::TransientVertexBuffer tvb;
    // Each call takes fresh transient memory, so one rect costs 6 × 12 = 72 bytes of the frame's
    // vertex budget.
    bgfx::allocTransientVertexBuffer(&tvb, 6, positionLayout());
    const float v[6][3] = {{x0, y1, z}, {x1, y1, z}, {x1, y0, z}, {x0, y1, z}, {x1, y0, z}, {x0, y0, z}};
    memcpy(tvb.data, v, sizeof v);
    bgfx::setVertexBuffer(0, &tvb);
    // State is set before every submit, so each draw carries exactly the state word passed in.
    bgfx::setState(state);
    bgfx::submit(view, program);
}

// --- Threads ---

TEST(LayerThreads, RenderThreadExecutesWhatTheApiThreadHandsOver)
{
    // The calling thread becomes the render thread before init.
    EXPECT_EQ(bgfx::renderFrame(-1), bgfx::RenderFrame::NoContext);
    // With no API thread started yet, a bounded wait returns Timeout instead of blocking.
    EXPECT_EQ(bgfx::renderFrame(10), bgfx::RenderFrame::Timeout);

    bgfx::noop::setRecording(true);
    std::atomic<bool> done{false};
    // Written on the API thread and read here after the join.
    std::atomic<uint32_t> lastFrame{0};
    std::thread api([&] {
        bgfx::Init init;
        init.type = bgfx::RendererType::Noop;
        EXPECT_TRUE(bgfx::init(init));   // waits for the render thread to start the executor
        for (int i = 0; i < 3; ++i) {
            // touch puts a view into the frame with no draws. No view has clear flags, so no clear
            // is recorded.
            bgfx::touch(static_cast<bgfx::ViewId>(i));
            lastFrame = bgfx::frame();   // returns once executed
        }
        bgfx::shutdown();
        done = true;
    });
    int rendered = 0;
    // Only Render results are counted, not the Timeout returns between frames.
    while (!done) {
        bgfx::RenderFrame::Enum r = bgfx::renderFrame(50);
        if (r == bgfx::RenderFrame::Render) ++rendered;
    }
    api.join();
    EXPECT_EQ(rendered, 4);   // three frames and shutdown's last one
    EXPECT_EQ(lastFrame.load(), 3u);

    std::vector<Event> events = bgfx::noop::takeEvents();
    std::vector<std::pair<uint32_t, uint16_t>> touched;
    for (const Event& e : events)
        if (e.kind == Event::Clear) touched.emplace_back(e.frame, e.view);
    EXPECT_TRUE(touched.empty());   // no view had clear flags
}

// Opens a real GL window and inits OpenGL from the API thread. Neither thread may hold the context
// between frames, and a cleared off-screen target must still read back the clear colour.
TEST(LayerThreads, GlContextLivesOnTheRenderThread)
{
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO));
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // The 64x64 window matches the init resolution set below.
    SDL_Window* window = SDL_CreateWindow("threads", 64, 64, SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(bgfx::renderFrame(-1), bgfx::RenderFrame::NoContext);

    std::atomic<bool> done{false};
    fx::Image image;
    std::thread api([&] {
        bgfx::Init init;
        init.type = bgfx::RendererType::OpenGL;
        init.platformData.nwh = window;
        init.resolution.width = 64;
        init.resolution.height = 64;
        // If init fails, done is still set so the render loop ends. The image then stays empty and
        // the width assertion fails.
        if (bgfx::init(init)) {
            // The API thread never holds the context.
            EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
            fx::RenderTarget target = fx::makeRenderTarget(8, 8);
            bgfx::setViewFrameBuffer(0, target.frameBuffer);
            bgfx::setViewClear(0, BGFX_CLEAR_COLOR, 0x336699ff);
            bgfx::touch(0);
            image = fx::readBack(target.colour, 8, 8);
            bgfx::shutdown();
        }
        done = true;
    });
    while (!done) {
        bgfx::renderFrame(20);
        // Between frames the render thread holds no context either.
        EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    }
    api.join();
    ASSERT_EQ(image.width, 8);
    // Opposite corners show that the clear covers the whole 8x8 target.
    EXPECT_EQ(image.pixel(0, 0), 0x336699ffu);
    EXPECT_EQ(image.pixel(7, 7), 0x336699ffu);
    // The window is destroyed only after the join, because the render loop used it up to then.
    SDL_DestroyWindow(window);
    SDL_Quit();
}

// --- Recorded order (Noop) ---

class NoopLayer : public ::testing::Test {
protected:
    // Every NoopLayer test gets a headless Noop renderer. SetUp discards whatever init recorded,
    // so each test sees only its own events.
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        bgfx::noop::takeEvents();
    }
};

// Submits draws to views 7 and 3 out of order, then a texture update after them and a destroy. The
// recorded order must be: creation and updates first, each used view cleared once just before its
// draws in ascending id, and destroys last.
TEST_F(NoopLayer, ViewsRunInIdOrderWithOneClearAndUpdatesBeforeDraws)
{
    bgfx::ProgramHandle program = colourProgram();
    bgfx::TextureHandle tex = bgfx::createTexture2D(4, 4, false, 1, bgfx::TextureFormat::RGBA8);
    bgfx::setViewClear(7, BGFX_CLEAR_COLOR, 0x11223344);
    bgfx::setViewClear(3, BGFX_CLEAR_DEPTH | BGFX_CLEAR_STENCIL);
    bgfx::setViewClear(9, BGFX_CLEAR_COLOR);   // never used: never cleared
    submitRect(7, program, -1, -1, 1, 1, 0, 0x0100000000000007);
    // The stencil applies only to the next submit, so only the view-3 draw carries it.
    bgfx::setStencil(0x2118FF25);
    submitRect(3, program, -1, -1, 1, 1, 0, 0x010000600000002f);
    submitRect(7, program, -1, -1, 0, 0, 0, 0x010000200dcdc02f);
    uint8_t texel[64] = {};
    bgfx::updateTexture2D(tex, 0, 0, 0, 0, 4, 4, bgfx::copy(texel, sizeof texel));   // after the draws
    bgfx::destroy(tex);
    bgfx::frame();

    std::vector<Event> events = bgfx::noop::takeEvents();
    std::vector<std::string> order;
    for (const Event& e : events) {
        switch (e.kind) {
        case Event::CreateTexture: order.push_back("create"); break;
        case Event::UpdateTexture: order.push_back("update"); break;
        case Event::DestroyTexture: order.push_back("destroy"); break;
        case Event::Clear: order.push_back("clear" + std::to_string(e.view)); break;
        case Event::Draw: order.push_back("draw" + std::to_string(e.view)); break;
        default: break;
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"create", "update", "clear3", "draw3", "clear7", "draw7", "draw7",
                                               "destroy"}));
    std::vector<std::pair<uint64_t, uint32_t>> draws;
    for (const Event& e : events)
        if (e.kind == Event::Draw) draws.emplace_back(e.state, e.stencilFront);
    ASSERT_EQ(draws.size(), 3u);
    // The view-3 draw comes first although it was submitted second, then the two view-7 draws
    // follow in submission order.
    EXPECT_EQ(draws[0], std::make_pair(uint64_t(0x010000600000002f), uint32_t(0x2118FF25)));
    EXPECT_EQ(draws[1], std::make_pair(uint64_t(0x0100000000000007), uint32_t(0)));
    EXPECT_EQ(draws[2], std::make_pair(uint64_t(0x010000200dcdc02f), uint32_t(0)));
}

// Draws to view 4 in two frames. The view's name, rect and clear last into the second frame, while
// the scissor, stencil and state set before the first submit are gone from the second draw.
TEST_F(NoopLayer, ViewSettingsPersistPerDrawSettingsDoNot)
{
    bgfx::ProgramHandle program = colourProgram();
    bgfx::setViewName(4, "Four");
    bgfx::setViewRect(4, 1, 2, 30, 40);
    bgfx::setViewClear(4, BGFX_CLEAR_COLOR, 0xff0000ff);
    bgfx::setScissor(5, 6, 7, 8);
    bgfx::setStencil(0x1113FF01);
    submitRect(4, program, -1, -1, 1, 1, 0, 0x0100000000000007);
    bgfx::frame();
    bgfx::TransientVertexBuffer tvb;
    bgfx::allocTransientVertexBuffer(&tvb, 3, positionLayout());
    memset(tvb.data, 0, tvb.size);
    bgfx::setVertexBuffer(0, &tvb);
    bgfx::submit(4, program);   // nothing set: the defaults
    bgfx::frame();

    std::vector<Event> events = bgfx::noop::takeEvents();
    std::vector<const Event*> clears, draws;
    for (const Event& e : events) {
        if (e.kind == Event::Clear) clears.push_back(&e);
        if (e.kind == Event::Draw) draws.push_back(&e);
    }
    // There is one clear per frame, since view 4 is used in both frames.
    ASSERT_EQ(clears.size(), 2u);
    for (const Event* c : clears) {
        EXPECT_EQ(c->name, "Four");
        EXPECT_EQ(c->viewX, 1);
        // The 1 and 40 come from setViewRect(4, 1, 2, 30, 40).
        EXPECT_EQ(c->viewHeight, 40);
        EXPECT_EQ(c->clearRgba, 0xff0000ffu);
    }
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_TRUE(draws[0]->scissor);
    EXPECT_EQ(draws[0]->scissorWidth, 7);
    EXPECT_EQ(draws[0]->stencilFront, 0x1113FF01u);
    EXPECT_FALSE(draws[1]->scissor);
    EXPECT_EQ(draws[1]->stencilFront, 0u);
    // With no setState call, the draw takes BGFX_STATE_DEFAULT.
    EXPECT_EQ(draws[1]->state, BGFX_STATE_DEFAULT);
    EXPECT_EQ(draws[1]->numVertices, 3u);
}

TEST_F(NoopLayer, TransientBudgetIsPerFrame)
{
    bgfx::VertexLayout layout = positionLayout();   // 12 bytes
    uint32_t all = bgfx::getAvailTransientVertexBuffer(UINT32_MAX, layout);
    // The vertex budget is 6 MiB per frame: 6291456 / 12 = 524288 vertices.
    EXPECT_EQ(all, (6u << 20) / 12);
    bgfx::TransientVertexBuffer tvb;
    bgfx::allocTransientVertexBuffer(&tvb, all, layout);
    EXPECT_TRUE(tvb.valid);
    // The whole budget is taken, so not even one more vertex is available.
    EXPECT_EQ(bgfx::getAvailTransientVertexBuffer(1, layout), 0u);
    bgfx::allocTransientVertexBuffer(&tvb, 1, layout);
    EXPECT_FALSE(tvb.valid);   // over budget: an invalid buffer, no crash
    bgfx::submit(0, BGFX_INVALID_HANDLE);
    bgfx::frame();
    // The query returns the smaller of the request and what is left, so after frame() resets the
    // budget it returns the full 10.
    EXPECT_EQ(bgfx::getAvailTransientVertexBuffer(10, layout), 10u);
    // The index budget is 2 MiB of 16-bit indices: 2097152 / 2 = 1048576.
    EXPECT_EQ(bgfx::getAvailTransientIndexBuffer(UINT32_MAX), (2u << 20) / 2);
}

// Creating a uniform twice by name gives one handle. A destroyed texture's index is handed out
// again only after the frame that destroyed it.
TEST_F(NoopLayer, SameUniformNameGivesTheSameHandleAndHandlesAreReusedAfterTheFrame)
{
    bgfx::UniformHandle a = bgfx::createUniform("u_thing", bgfx::UniformType::Vec4);
    bgfx::UniformHandle b = bgfx::createUniform("u_thing", bgfx::UniformType::Vec4);
    EXPECT_EQ(a.idx, b.idx);
    bgfx::TextureHandle t1 = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::R8);
    bgfx::destroy(t1);
    bgfx::TextureHandle t2 = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::R8);
    EXPECT_NE(t1.idx, t2.idx);   // not while the frame that destroyed it is pending
    bgfx::frame();
    bgfx::destroy(t2);
    bgfx::frame();
    bgfx::TextureHandle t3 = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::R8);
    // After two frames either freed index may come back, and the test does not fix which one.
    EXPECT_TRUE(t3.idx == t1.idx || t3.idx == t2.idx);
}

// Destroys every kind of resource twice within one frame. The executor must see one destroy per
// resource, and each second destroy must be logged and ignored.
TEST_F(NoopLayer, DoubleDestroyIsRefusedForEveryKind)
{
    bgfx::TextureHandle texture = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::RGBA8);
    bgfx::TextureHandle attachment = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::RGBA8);
    // The true argument gives the frame buffer ownership of its attachment, so the loop's own
    // destroy of the attachment is expected to be refused.
    bgfx::FrameBufferHandle frameBuffer = bgfx::createFrameBuffer(1, &attachment, true);
    auto type = bgfx::getRendererType();
    bgfx::ShaderHandle shader = bgfx::createEmbeddedShader(kShaders, type, "vs");
    bgfx::ProgramHandle program = colourProgram();
    bgfx::UniformHandle uniform = bgfx::createUniform("u_twice", bgfx::UniformType::Vec4);
    const float vertex[3] = {0, 0, 0};
    bgfx::VertexBufferHandle vertices = bgfx::createVertexBuffer(bgfx::copy(vertex, sizeof vertex), positionLayout());
    // This frame makes every resource live on the executor, and its create events are discarded
    // before the double destroy.
    bgfx::frame();
    bgfx::noop::takeEvents();

    fx::LogCapture log;
    for (int pass = 0; pass < 2; ++pass) {
        bgfx::destroy(texture);
        bgfx::destroy(frameBuffer);   // and its attachment
        bgfx::destroy(attachment);    // already gone with the frame buffer
        bgfx::destroy(shader);
        bgfx::destroy(program);
        bgfx::destroy(uniform);
        bgfx::destroy(vertices);
    }
    bgfx::frame();
    // Events are counted by kind index, so every destroy kind checked below must have a value no
    // larger than DestroyVertexBuffer.
    int destroys[Event::DestroyVertexBuffer + 1] = {};
    for (const Event& e : bgfx::noop::takeEvents())
        if (e.kind <= Event::DestroyVertexBuffer) ++destroys[e.kind];
    // Two texture destroys: the plain texture and the attachment released along with its frame
    // buffer.
    EXPECT_EQ(destroys[Event::DestroyTexture], 2);
    EXPECT_EQ(destroys[Event::DestroyFrameBuffer], 1);
    EXPECT_EQ(destroys[Event::DestroyShader], 1);
    EXPECT_EQ(destroys[Event::DestroyProgram], 1);
    EXPECT_EQ(destroys[Event::DestroyUniform], 1);
    EXPECT_EQ(destroys[Event::DestroyVertexBuffer], 1);
    // The log line names the index of the handle that was refused.
    EXPECT_TRUE(log.contains("[BGFX] destroy of texture " + std::to_string(texture.idx) +
                             " that is not alive, ignored\n"));
    EXPECT_TRUE(log.contains("[BGFX] destroy of program " + std::to_string(program.idx) +
                             " that is not alive, ignored\n"));

    // Each freed handle goes to one new owner only.
    bgfx::TextureHandle a = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::R8);
    bgfx::TextureHandle b = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::R8);
    bgfx::TextureHandle c = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::R8);
    EXPECT_NE(a.idx, b.idx);
    EXPECT_NE(b.idx, c.idx);
    EXPECT_NE(a.idx, c.idx);
}

// For each case, sets view 3's rect and a scissor, draws, and checks the scissor the draw records:
// shifted by the view's origin and clipped to the view.
TEST_F(NoopLayer, ScissorMovesWithItsViewAndStaysInside)
{
    struct Case {
        const char* name;
        uint16_t view[4], scissor[4], expected[4];
    };
    // Inside: (5,5) shifts by (10,20) to (15,25). Past the corner: (100,60), clipped to the view's
    // end (110,70), giving 10x10. Outside: x 210 lies past the view, so the width becomes 0 while
    // y 20 and height 10 stay. A zero-sized view leaves the scissor as given.
    const Case cases[] = {
        {"inside", {10, 20, 100, 50}, {5, 5, 30, 30}, {15, 25, 30, 30}},
        {"past the corner", {10, 20, 100, 50}, {90, 40, 30, 30}, {100, 60, 10, 10}},
        {"outside", {10, 20, 100, 50}, {200, 0, 10, 10}, {210, 20, 0, 10}},
        {"whole-target view", {0, 0, 0, 0}, {5, 6, 7, 8}, {5, 6, 7, 8}},
    };
    bgfx::ProgramHandle program = colourProgram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bgfx::setViewRect(3, c.view[0], c.view[1], c.view[2], c.view[3]);
        bgfx::setScissor(c.scissor[0], c.scissor[1], c.scissor[2], c.scissor[3]);
        submitRect(3, program, -1, -1, 1, 1, 0, 0);
        // One frame per case keeps each case's scissor and events out of the next case.
        bgfx::frame();
        const Event* draw = nullptr;
        std::vector<Event> events = bgfx::noop::takeEvents();
        for (const Event& e : events)
            if (e.kind == Event::Draw) draw = &e;
        ASSERT_NE(draw, nullptr);
        EXPECT_EQ(draw->scissorX, c.expected[0]);
        EXPECT_EQ(draw->scissorY, c.expected[1]);
        EXPECT_EQ(draw->scissorWidth, c.expected[2]);
        EXPECT_EQ(draw->scissorHeight, c.expected[3]);
    }
}

// A run that does not ask keeps nothing, however long it draws; a draw
// recorded after the start still names a uniform made before it.
TEST_F(NoopLayer, KeepsFramesOnlyWhileAsked)
{
    // With recording off, fifty frames of uploads and draws must leave nothing kept.
    bgfx::noop::setRecording(false);
    bgfx::ProgramHandle program = colourProgram();
    // The uniform is created while recording is off, yet the draw after recording starts must
    // still name it.
    bgfx::UniformHandle colour = bgfx::createUniform("u_colour", bgfx::UniformType::Vec4);
    const float red[4] = {1, 0, 0, 1};
    // 64 × 64 × 4 = 16384 bytes are uploaded in each frame.
    uint8_t texels[64 * 64 * 4] = {};
    bgfx::TextureHandle picture = bgfx::createTexture2D(64, 64, false, 1, bgfx::TextureFormat::RGBA8);
    for (int frame = 0; frame < 50; ++frame) {
        bgfx::updateTexture2D(picture, 0, 0, 0, 0, 64, 64, bgfx::copy(texels, sizeof texels));
        bgfx::setUniform(colour, red);
        submitRect(0, program, -1, -1, 1, 1, 0, 0);
        bgfx::frame();
    }
    EXPECT_EQ(bgfx::noop::keptEventCount(), 0u);

    bgfx::noop::setRecording(true);
    bgfx::setUniform(colour, red);
    submitRect(0, program, -1, -1, 1, 1, 0, 0);
    bgfx::frame();
    const std::vector<Event> events = bgfx::noop::takeEvents();
    const Event* draw = nullptr;
    for (const Event& e : events)
        if (e.kind == Event::Draw) draw = &e;
    ASSERT_NE(draw, nullptr);
    ASSERT_EQ(draw->uniforms.size(), 1u);
    // A draw lists its uniforms as pairs with the name first.
    EXPECT_EQ(draw->uniforms[0].first, "u_colour");

    // Stopping drops what was kept.
    submitRect(0, program, -1, -1, 1, 1, 0, 0);
    bgfx::frame();
    bgfx::noop::setRecording(false);
    // keptEventCount reads the count without taking the events.
    EXPECT_EQ(bgfx::noop::keptEventCount(), 0u);
    bgfx::destroy(picture);
}

// --- GL executor on llvmpipe ---

class GlLayer : public ::testing::Test {
protected:
    // The default HeadlessRenderer, which the caps test checks is OpenGL.
    fx::HeadlessRenderer renderer;
    void SetUp() override { ASSERT_TRUE(renderer.ok()); }
};

TEST_F(GlLayer, CapsReportBottomLeftOriginAndMinusOneToOneDepth)
{
    EXPECT_EQ(bgfx::getRendererType(), bgfx::RendererType::OpenGL);
    EXPECT_STREQ(bgfx::getRendererName(bgfx::getRendererType()), "OpenGL");
    EXPECT_TRUE(bgfx::getCaps()->homogeneousDepth);
    EXPECT_TRUE(bgfx::getCaps()->originBottomLeft);
}

// Clears a 64x32 target and draws a full red rect under a scissor, so only the scissored quarter
// turns red. A second frame with no scissor then covers the whole target.
TEST_F(GlLayer, ClearDrawScissorAndUniformsReachTheTarget)
{
    fx::RenderTarget target = fx::makeRenderTarget(64, 32);
    bgfx::ProgramHandle program = colourProgram();
    bgfx::UniformHandle colour = bgfx::createUniform("u_colour", bgfx::UniformType::Vec4);
    bgfx::setViewFrameBuffer(0, target.frameBuffer);
    bgfx::setViewRect(0, 0, 0, 64, 32);
    bgfx::setViewClear(0, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH, 0x204060ff);
    const float red[4] = {1, 0, 0, 1};
    bgfx::setUniform(colour, red);
    bgfx::setScissor(0, 0, 32, 16);   // top-left quarter, y counted from the top
    submitRect(0, program, -1, -1, 1, 1, 0, BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A);
    fx::Image image = fx::readBack(target.colour, 64, 32);
    // (5,5) is inside the 32x16 scissor. (40,5) to its right and (5,20) below it keep the clear
    // colour.
    EXPECT_EQ(image.pixel(5, 5), 0xff0000ffu);
    EXPECT_EQ(image.pixel(40, 5), 0x204060ffu);
    EXPECT_EQ(image.pixel(5, 20), 0x204060ffu);

    // The uniform keeps its value in the next frame; the scissor does not.
    bgfx::touch(0);
    submitRect(0, program, -1, -1, 1, 1, 0, BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A);
    image = fx::readBack(target.colour, 64, 32);
    // (40,20) was outside the earlier scissor. Red here shows that the uniform kept its value
    // without a new setUniform and that the scissor is gone.
    EXPECT_EQ(image.pixel(40, 20), 0xff0000ffu);
}

TEST_F(GlLayer, ScissorIsCountedFromItsViewsOrigin)
{
    // A view in the lower right quarter of the target; the scissor's corner
    // is the view's corner, not the target's.
    fx::RenderTarget target = fx::makeRenderTarget(64, 32);
    bgfx::ProgramHandle program = colourProgram();
    bgfx::UniformHandle colour = bgfx::createUniform("u_colour", bgfx::UniformType::Vec4);
    bgfx::setViewFrameBuffer(0, target.frameBuffer);
    // View 0 clears the whole target black. View 1 then draws into the lower-right 32x16 quarter
    // without a clear.
    bgfx::setViewRect(0, 0, 0, 64, 32);
    bgfx::setViewClear(0, BGFX_CLEAR_COLOR, 0x000000ff);
    bgfx::touch(0);
    bgfx::setViewFrameBuffer(1, target.frameBuffer);
    bgfx::setViewRect(1, 32, 16, 32, 16);
    const float red[4] = {1, 0, 0, 1};
    bgfx::setUniform(colour, red);
    // An 8x8 scissor at the view's origin covers target pixels 32..39 by 16..23.
    bgfx::setScissor(0, 0, 8, 8);
    submitRect(1, program, -1, -1, 1, 1, 0, BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A);
    fx::Image image = fx::readBack(target.colour, 64, 32);
    // (35,19) and (39,23) fall inside that square, (41,19) lies just to its right, and (3,3) at
    // the target's own origin stays black.
    EXPECT_EQ(image.pixel(35, 19), 0xff0000ffu);
    EXPECT_EQ(image.pixel(39, 23), 0xff0000ffu);
    EXPECT_EQ(image.pixel(41, 19), 0x000000ffu);
    EXPECT_EQ(image.pixel(3, 3), 0x000000ffu);
}

// Three draws on a 16x16 target. A near object on the left writes depth and a stencil reference, a
// farther full draw passes the depth test only on the right, and an equal-stencil mask repaints
// only the object's pixels.
TEST_F(GlLayer, DepthAndStencilWordsTestAsTheyRead)
{
    fx::RenderTarget target = fx::makeRenderTarget(16, 16);
    bgfx::ProgramHandle program = colourProgram();
    bgfx::UniformHandle colour = bgfx::createUniform("u_colour", bgfx::UniformType::Vec4);
    bgfx::setViewFrameBuffer(0, target.frameBuffer);
    bgfx::setViewRect(0, 0, 0, 16, 16);
    bgfx::setViewClear(0, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH | BGFX_CLEAR_STENCIL, 0x000000ff, 1.0f, 0);
    // Sequential mode keeps the draws in submission order, and the depth and stencil outcome
    // depends on that order.
    bgfx::setViewMode(0, bgfx::ViewMode::Sequential);
    const float green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1}, white[4] = {1, 1, 1, 1};

    // Left half: an object writes depth 0 and stencil 37 (test ALWAYS, REPLACE on pass).
    bgfx::setUniform(colour, green);
    bgfx::setStencil(0x2118FF00 | 37);
    submitRect(0, program, -1, -1, 0, 1, 0.0f, 0x010000600000002f);
    // A farther draw over everything with LEQUAL: only the right half passes.
    bgfx::setUniform(colour, blue);
    submitRect(0, program, -1, -1, 1, 1, 0.5f, 0x010000600000002f);
    // A mask pass with reference 37 (EQUAL): only the object's pixels.
    bgfx::setUniform(colour, white);
    bgfx::setStencil(0x1113FF00 | 37);
    // Clearing BGFX_STATE_PT_TRISTRIP keeps the six vertices drawn as a triangle list.
    submitRect(0, program, -1, -1, 1, 1, 0.9f, 0x0101004000000087 & ~BGFX_STATE_PT_TRISTRIP);
    fx::Image image = fx::readBack(target.colour, 16, 16);
    // The left half ends white from the mask pass. The right half stays blue because no stencil
    // was written there.
    EXPECT_EQ(image.pixel(3, 8), 0xffffffffu);
    EXPECT_EQ(image.pixel(12, 8), 0x0000ffffu);
}

// Two triangles of opposite winding are drawn under CULL_CCW. The left, screen-clockwise one must
// be drawn and the right one culled.
TEST_F(GlLayer, CullCcwKeepsScreenClockwiseTriangles)
{
    fx::RenderTarget target = fx::makeRenderTarget(16, 16);
    bgfx::ProgramHandle program = colourProgram();
    bgfx::UniformHandle colour = bgfx::createUniform("u_colour", bgfx::UniformType::Vec4);
    bgfx::setViewFrameBuffer(0, target.frameBuffer);
    bgfx::setViewClear(0, BGFX_CLEAR_COLOR, 0x000000ff);
    const float red[4] = {1, 0, 0, 1};
    bgfx::setUniform(colour, red);
    bgfx::TransientVertexBuffer tvb;
    bgfx::allocTransientVertexBuffer(&tvb, 6, positionLayout());
    // Screen-clockwise (y down) on the left, counter-clockwise on the right.
    const float v[6][3] = {{-1, 1, 0}, {0, 1, 0}, {-1, -1, 0}, {0.1f, 1, 0}, {0.1f, -1, 0}, {1, 1, 0}};
    memcpy(tvb.data, v, sizeof v);
    bgfx::setVertexBuffer(0, &tvb);
    bgfx::setState(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A | BGFX_STATE_CULL_CCW);
    bgfx::submit(0, program);
    fx::Image image = fx::readBack(target.colour, 16, 16);
    // (1,1) lies in the left triangle and is red. (10,1) lies in the right triangle and keeps the
    // clear colour.
    EXPECT_EQ(image.pixel(1, 1), 0xff0000ffu);
    EXPECT_EQ(image.pixel(10, 1), 0x000000ffu);
}

// Sends a texture update with too little data, one placed off the texture, and a fragment shader
// that fails to compile. The frame must still complete, and the log must report the compile
// failure.
TEST_F(GlLayer, BadDataIsRefusedWithoutACrash)
{
    fx::LogCapture log;
    bgfx::TextureHandle tex = bgfx::createTexture2D(8, 8, false, 1, bgfx::TextureFormat::R8U);
    uint8_t small[4] = {};
    bgfx::updateTexture2D(tex, 0, 0, 6, 6, 4, 4, bgfx::copy(small, sizeof small));   // too short, past the edge
    bgfx::updateTexture2D(tex, 0, 0, 9, 0, 1, 1, bgfx::copy(small, 1));            // outside
    const char broken[] = "FSH\n#version 330 core\nvoid main() { nonsense; }\n";
    // sizeof broken - 1 leaves the terminating zero out of the shader bytes.
    bgfx::ShaderHandle s = bgfx::createShader(bgfx::copy(broken, sizeof broken - 1));
    bgfx::ProgramHandle p = bgfx::createProgram(bgfx::createEmbeddedShader(kShaders, bgfx::getRendererType(), "vs"), s, true);
    submitRect(0, p, -1, -1, 1, 1, 0, BGFX_STATE_WRITE_RGB);   // skipped: the program failed
    bgfx::frame();
    EXPECT_TRUE(log.contains("failed to compile")) << log.text();
}

} // namespace

// --- Data by reference ---

namespace {
// Counts release callbacks across tests, and each test that reads it resets it first.
std::atomic<int> s_released{0};
// The release callback for makeRef counts each call and, when given a flag pointer as user data,
// sets that flag.
void countRelease(void*, void* user)
{
    s_released.fetch_add(1);
    if (user) *static_cast<bool*>(user) = true;
}
} // namespace

// For a texture made from referenced memory, the release must not run before the upload reads the
// memory, and the upload must see a change made after the create call.
TEST_F(NoopLayer, ReferencedDataIsReadByTheUploadAndReleasedOnlyAfterIt)
{
    s_released = 0;
    auto data = std::make_unique<uint8_t[]>(16);
    for (int i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
    bgfx::TextureHandle t = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::RGBA8, 0,
                                                  bgfx::makeRef(data.get(), 16, countRelease));
    ASSERT_TRUE(bgfx::isValid(t));
    EXPECT_EQ(s_released.load(), 0);   // recorded, not yet executed
    // A change after the call is what the upload sees: nothing was copied.
    data[0] = 0x11;
    // Exactly one release is expected once these two frames are done.
    bgfx::frame();
    bgfx::frame();
    EXPECT_EQ(s_released.load(), 1);
    std::vector<Event> events = bgfx::noop::takeEvents();
    const Event* create = nullptr;
    for (const Event& e : events)
        if (e.kind == Event::CreateTexture && e.handle == t.idx) create = &e;
    ASSERT_NE(create, nullptr);
    ASSERT_EQ(create->bytes.size(), 16u);
    EXPECT_EQ(create->bytes[0], 0x11);
    EXPECT_EQ(create->bytes[15], 0xAF);
    bgfx::destroy(t);
}

// An invalid call that receives a reference must release it during the call, since nothing will
// upload it later.
TEST_F(NoopLayer, RefusedReferenceIsReleasedAtOnce)
{
    s_released = 0;
    uint8_t data[4] = {1, 2, 3, 4};
    bool flagged = false;
    bgfx::TextureHandle none = BGFX_INVALID_HANDLE;
    // An update to an invalid handle runs the release before returning and passes the user pointer
    // along.
    bgfx::updateTexture2D(none, 0, 0, 0, 0, 1, 1, bgfx::makeRef(data, 4, countRelease, &flagged));
    EXPECT_EQ(s_released.load(), 1);
    EXPECT_TRUE(flagged);
    // A 0x0 texture is refused, and its reference is released at once, which makes two releases in
    // this test.
    bgfx::TextureHandle zero = bgfx::createTexture2D(0, 0, false, 1, bgfx::TextureFormat::R8, 0,
                                                     bgfx::makeRef(data, 4, countRelease));
    EXPECT_FALSE(bgfx::isValid(zero));
    EXPECT_EQ(s_released.load(), 2);
}
