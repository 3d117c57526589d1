// The ImGui renderer: its recorded draws on Noop (identifier bits, scissors,
// the transient drop rule), its fonts and allocator, and on llvmpipe what
// reaches the window over the composite.
#include "platform/imguiBgfx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <imgui.h>
#include <vector>

#include "gfx/noop/recorder.h"
#include "image.h"
#include "platform/config.h"
#include "platform/window.h"
#include "render/frame.h"
#include "render/screenEffects.h"

namespace {

// A list of count vertices and count indices with the given commands.
struct ManualList {
    // Shares ImGui's draw-list data, so a context must exist; imguiBGFX_init in the fixtures makes
    // one.
    ImDrawList list{ImGui::GetDrawListSharedData()};

    explicit ManualList(int count)
    {
        // count zeroed vertices, and indices 0, 1, 2 … that wrap at 65536 to fit a 16-bit
        // ImDrawIdx, as the 320000-vertex list needs.
        list.VtxBuffer.resize(count, ImDrawVert{});
        list.IdxBuffer.resize(count);
        for (int i = 0; i < count; ++i) list.IdxBuffer[i] = static_cast<ImDrawIdx>(i % 65536);
        // Cleared so the list holds only the commands added through add().
        list.CmdBuffer.clear();
    }
    // clip is (x1, y1, x2, y2) in display pixels. id is the texture identifier: its low bits hold
    // the bgfx texture index, and higher bits carry the blend bit and, from bit 24, a mip byte.
    void add(ImVec4 clip, uint64_t id, unsigned elements, ImDrawCallback callback = nullptr)
    {
        ImDrawCmd cmd;
        cmd.ClipRect = clip;
        cmd.TexRef = ImTextureRef(static_cast<ImTextureID>(id));
        cmd.ElemCount = elements;
        cmd.UserCallback = callback;
        list.CmdBuffer.push_back(cmd);
    }
};

std::vector<bgfx::noop::Event> render(std::vector<ManualList*> lists)
{
    // ImDrawData is built by hand over the lists at a 640 x 400 display, so no ImGui frame is
    // needed.
    ImDrawData data;
    data.Valid = true;
    for (ManualList* l : lists) data.CmdLists.push_back(&l->list);
    data.CmdListsCount = static_cast<int>(lists.size());
    data.DisplaySize = ImVec2(640, 400);
    imguiBGFX_render(&data);
    bgfx::frame();
    std::vector<bgfx::noop::Event> draws;
    for (auto& e : bgfx::noop::takeEvents())
        if (e.kind == bgfx::noop::Event::Draw) draws.push_back(std::move(e));
    return draws;
}

class NoopImGuiTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        // Font size 18; the frame and takeEvents discard the events of the font upload.
        imguiBGFX_init(18.0f);
        bgfx::frame();
        bgfx::noop::takeEvents();
    }
    void TearDown() override { ImGui::DestroyContext(); }
};

TEST_F(NoopImGuiTest, CommandsPickTextureStateProgramAndScissorFromTheirIdentifier)
{
    const ImGuiBgfxHandles h = imguiBGFX_handles();
    constexpr uint64_t picture = 7;
    ManualList l(60);
    struct Case {
        const char* name;
        ImVec4 clip;
        uint64_t id;
        bool drawn;
        uint16_t texture;
        uint64_t state;
        bool image;
        uint16_t sx, sy, sw, sh;
    };
    // Clip rectangles become scissors of x, y, width, height: (10, 20, 110, 70) gives 10, 20, 100,
    // 50, and (-5, -8, 30, 40) clamps to 0, 0, 30, 40. A right edge left of the left one, a top
    // past 65535, a zero area or no elements skips the command. The last case shows that skipping
    // does not stop later commands: (1, 2, 3, 4) gives 1, 2, 2, 2.
    const Case cases[] = {
        {"font texture", {10, 20, 110, 70}, 0, true, h.fontTexture.idx, 0x010000000656500f, false, 10, 20, 100, 50},
        {"blend bit, clip clamped at 0", {-5, -8, 30, 40}, picture | kImGuiTextureBlend, true, 7,
         0x010000000656500f, false, 0, 0, 30, 40},
        {"mip byte 2, no blend", {0, 0, 50, 50}, picture | (2ull << 24), true, 7, 0x010000000000000f, true, 0, 0, 50,
         50},
        {"no elements", {0, 0, 50, 50}, picture, false, 0, 0, false, 0, 0, 0, 0},
        {"right of its right edge", {60, 10, 40, 50}, picture, false, 0, 0, false, 0, 0, 0, 0},
        {"top beyond 65535", {10, 70000, 50, 80000}, picture, false, 0, 0, false, 0, 0, 0, 0},
        {"empty", {0, 0, 0, 0}, picture, false, 0, 0, false, 0, 0, 0, 0},
        {"after the skipped ones", {1, 2, 3, 4}, picture, true, 7, 0x010000000000000f, false, 1, 2, 2, 2},
    };
    // Each command draws 6 indices, except the one meant to have none.
    for (const Case& c : cases) l.add(c.clip, c.id, std::strcmp(c.name, "no elements") == 0 ? 0 : 6);
    std::vector<bgfx::noop::Event> draws = render({&l});
    // Draws come in command order and skipped commands make none, so d walks only the drawn cases.
    size_t d = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.drawn) continue;
        ASSERT_LT(d, draws.size());
        const bgfx::noop::Event& e = draws[d++];
        EXPECT_EQ(e.view, 255);
        // Only the mip byte without the blend bit goes through the image program. The font texture
        // and the blend bit share one state.
        EXPECT_EQ(e.handle, c.image ? h.imageProgram.idx : h.program.idx);
        EXPECT_EQ(e.state, c.state);
        ASSERT_EQ(e.textures.size(), 1u);
        EXPECT_EQ(e.textures[0].texture, c.texture);
        EXPECT_EQ(e.textures[0].sampler, "s_tex");
        EXPECT_TRUE(e.scissor);
        EXPECT_EQ(std::vector<uint16_t>({e.scissorX, e.scissorY, e.scissorWidth, e.scissorHeight}),
                  std::vector<uint16_t>({c.sx, c.sy, c.sw, c.sh}));
        EXPECT_EQ(e.numIndices, 6u);
        if (c.image) {
            ASSERT_EQ(e.uniforms.size(), 1u);
            EXPECT_EQ(e.uniforms[0].first, "u_imageLodEnabled");
            // The mip byte, 2, arrives in the first component.
            EXPECT_EQ(e.uniforms[0].second, (std::vector<float>{2, 1, 0, 0}));
        }
    }
    // No draws beyond those expected.
    EXPECT_EQ(d, draws.size());
}

TEST_F(NoopImGuiTest, AListThatDoesNotFitEndsTheFramesImGuiDrawing)
{
    // An ImDrawVert takes 20 bytes, so 320000 of them make 6,400,000 bytes, over the 6,291,456 of
    // 6 MiB.
    ManualList first(6), huge(320000), last(6);   // 320,000 x 20 bytes: above the 6 MiB budget
    for (ManualList* l : {&first, &huge, &last}) l->add({0, 0, 100, 100}, 0, 6);
    // Only first is drawn: last would fit, but drawing stops at huge.
    EXPECT_EQ(render({&first, &huge, &last}).size(), 1u);
}

TEST_F(NoopImGuiTest, UserCallbacksRunAndTheResetMarkerIsSkipped)
{
    // Static because the callback is a captureless lambda passed as a plain function pointer.
    static std::vector<const ImDrawCmd*> s_called;
    s_called.clear();
    ManualList l(12);
    l.add({0, 0, 10, 10}, 0, 0, [](const ImDrawList*, const ImDrawCmd* cmd) { s_called.push_back(cmd); });
    l.add({0, 0, 10, 10}, 0, 6);
    // ImDrawCallback_ResetRenderState is a marker value, not a function, so the renderer must not
    // call it.
    l.add({0, 0, 10, 10}, 0, 0, ImDrawCallback_ResetRenderState);
    l.add({0, 0, 10, 10}, 0, 6);
    std::vector<bgfx::noop::Event> draws = render({&l});
    ASSERT_EQ(s_called.size(), 1u);
    EXPECT_EQ(s_called[0], &l.list.CmdBuffer[0]);
    // Two draws, from the commands with 6 elements; callback commands draw nothing.
    EXPECT_EQ(draws.size(), 2u);
}

TEST_F(NoopImGuiTest, FontsAreRegularWithFontAwesomeAndAMonoFont)
{
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ASSERT_EQ(imguiBGFX_handles().fontCount, 2);
    ImFont* regular = atlas->Fonts[0];
    ImFont* mono = atlas->Fonts[1];
    EXPECT_EQ(ImGui::GetIO().FontDefault, regular);
    EXPECT_TRUE(regular->IsGlyphInFont(u'A'));
    // FontAwesome glyphs are merged into the regular font.
    EXPECT_TRUE(regular->IsGlyphInFont(0xF000)) << "FontAwesome's first icon";
    EXPECT_TRUE(regular->IsGlyphInFont(0xF2E0));
    EXPECT_FALSE(regular->IsGlyphInFont(0xE900)) << "the game icons have no packaged font";
    EXPECT_FALSE(mono->IsGlyphInFont(0xF000));
    EXPECT_EQ(regular->LegacySize, 18.0f);
    EXPECT_EQ(mono->LegacySize, 15.0f);
    EXPECT_TRUE(bgfx::isValid(imguiBGFX_handles().fontTexture));
}

// Counts what it hands out; frees through the C library.
class CountingAllocator final : public ImGuiBgfxAllocator {
public:
    // live counts blocks handed out and not yet freed: up by one on a fresh allocation, down by
    // one on freeing a non-null pointer, unchanged on a resize. namedEveryCall turns false for
    // good once any call brings another file tag or a non-zero alignment.
    int live = 0, calls = 0;
    bool namedEveryCall = true;
    void* realloc(void* pointer, size_t size, size_t align, const char* file, uint32_t) override
    {
        ++calls;
        namedEveryCall = namedEveryCall && std::strcmp(file, "imguiBGFX") == 0 && align == 0;
        // A size of 0 means free.
        if (size == 0) {
            if (pointer) --live;
            std::free(pointer);
            return nullptr;
        }
        if (!pointer) ++live;
        return std::realloc(pointer, size);
    }
};

TEST(ImGuiAllocator, ImGuisMemoryGoesThroughTheGivenAllocator)
{
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    ASSERT_TRUE(renderer.ok());
    static CountingAllocator allocator;   // ImGui keeps the allocator after the context
    imguiBGFX_init(18.0f, &allocator);
    // Init has already allocated through the allocator.
    EXPECT_GT(allocator.live, 0);
    ImGui::DestroyContext();
    EXPECT_EQ(allocator.live, 0) << "everything handed out came back";
    EXPECT_TRUE(allocator.namedEveryCall);
}

// --- On llvmpipe: the window's picture ---

class GlImGuiTest : public ::testing::Test {
protected:
    // OpenGL with a 320 x 200 window, so the back buffer matches the scene targets.
    fx::HeadlessRenderer renderer{bgfx::RendererType::OpenGL, 320, 200};
    ScreenEffects effects;

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok()) << "no GL 3.3 through SDL's offscreen driver";
        // Effects off, so the composite passes the scene through and pixels can be compared
        // exactly.
        gameConfig.bloom = gameConfig.filmGrain = gameConfig.scanlines = gameConfig.ssao = false;
        gameConfig.antialiasing = 0;
        fx::useSceneTargets(effects, 320, 200, true);
        // The viewport equals the back buffer, so the scene maps one to one onto the window.
        effects.viewportWidth = effects.backBufferWidth = 320;
        effects.viewportHeight = effects.backBufferHeight = 200;
        imguiBGFX_init(18.0f);
        ImGui::GetIO().DisplaySize = ImVec2(320, 200);
        // Index 1 green, the whole picture.
        uint8_t palette[768] = {};
        // The green channel of index 1; every other entry stays black.
        palette[4] = 255;
        uploadPaletteTexture(palette);
        static uint8_t picture[320 * 200];
        memset(picture, 1, sizeof picture);
        osystem_copyToBackground(picture, 0, 0, 320, 200);
    }
    void TearDown() override
    {
        ImGui::DestroyContext();
        screenEffects = nullptr;
    }

    // One frame as the platform ends it: ImGui, then the chain; the
    // window's pixels with row 0 at the top.
    template <typename Build>
    fx::Image frame(Build build)
    {
        beginRenderFrame();
        imguiBGFX_beginFrame(320, 200, kViewImGui);
        build();
        imguiBGFX_endFrame();
        // The composite runs after ImGui has submitted, as the platform ends a frame.
        applyScreenEffects(&effects, false, false);
        fx::Image image;
        image.width = 320;
        image.height = 200;
        std::vector<uint8_t> rows(320 * 200 * 4);
        // readBackBuffer returns the frame number at which the copy is ready; frames are submitted
        // until that one.
        const uint32_t ready = bgfx::readBackBuffer(rows.data());
        while (bgfx::frame() < ready) {}
        image.rgba.resize(rows.size());
        // 1280 bytes are one row of 320 RGBA pixels. The rows come bottom first, so row y is taken
        // from row 199 - y.
        for (int y = 0; y < 200; ++y) memcpy(&image.rgba[size_t(y) * 1280], &rows[size_t(199 - y) * 1280], 1280);
        return image;
    }
};

TEST_F(GlImGuiTest, AWindowAppearsOverTheComposite)
{
    fx::Image image = frame([] {
        ImGui::SetNextWindowPos(ImVec2(40, 30));
        ImGui::SetNextWindowSize(ImVec2(120, 90));
        // The window covers x 40..160 and y 30..120: (100, 80) lies inside, (10, 10) and (200,
        // 150) outside.
        ImGui::Begin("Options", nullptr, ImGuiWindowFlags_NoTitleBar);
        ImGui::End();
    });
    EXPECT_EQ(image.pixel(10, 10), 0x00FF00FFu) << "the composited scene";
    EXPECT_EQ(image.pixel(200, 150), 0x00FF00FFu);
    const uint32_t inside = image.pixel(100, 80);
    // Shifting by 16 takes the green channel. Below 40 means the scene's full green does not show
    // through.
    EXPECT_LT((inside >> 16) & 255, 40u) << "the dark window background covers the scene: " << std::hex << inside;
}

TEST_F(GlImGuiTest, AMipImageWithoutTheBlendBitDrawsOpaqueThroughTheImageProgram)
{
    // Red with alpha 0: only an opaque draw shows it.
    const uint8_t red[4 * 4] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
    bgfx::TextureHandle texture = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::RGBA8, 0,
                                                        bgfx::copy(red, sizeof red));
    struct Case {
        uint64_t flags;
        uint32_t shown;
    };
    // The mip byte without the blend bit draws opaque, so red shows despite alpha 0. With the
    // blend bit, the zero alpha leaves the green scene.
    const Case cases[] = {{2ull << 24, 0xFF0000FFu}, {kImGuiTextureBlend, 0x00FF00FFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const uint64_t id = texture.idx | c.flags;
        fx::Image image = frame([id] {
            // The image spans (100, 50)..(200, 150), so (150, 100) is inside and (20, 20) outside.
            ImGui::GetForegroundDrawList()->AddImage(ImTextureRef(static_cast<ImTextureID>(id)), ImVec2(100, 50),
                                                     ImVec2(200, 150));
        });
        EXPECT_EQ(image.pixel(150, 100), c.shown);
        EXPECT_EQ(image.pixel(20, 20), 0x00FF00FFu);
    }
}

} // namespace
