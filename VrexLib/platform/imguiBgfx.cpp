// Dear ImGui's renderer on the rendering layer: one program for coloured,
// textured triangles and one for picture textures at a chosen mip level, the
// fonts built into the program, and ImGui's memory through an allocator.
//
// The font atlas is built up front (the renderer does not take ImGui's
// texture requests): its glyph ranges are fixed when the fonts are added.
#include "platform/imguiBgfx.h"

#include <SDL3/SDL.h>
#include <cstdlib>
#include <cstring>
#include <imgui.h>

// Embedded at build time (cmake/VrexFonts.cmake).
extern const unsigned char robotoRegularData[];
// The sizes are byte counts of the font data; they are cast to int when the fonts are added to
// ImGui's atlas.
extern const size_t robotoRegularSize;
extern const unsigned char monoRegularData[];
extern const size_t monoRegularSize;
extern const unsigned char fontAwesomeData[];
extern const size_t fontAwesomeSize;

namespace {

// Multiplies the position by the projection and keeps only x and y, with z set to 0 and w set to
// 1, so the depth terms of the projection have no effect here.
const char kImGuiVs[] = "VSH\n#version 330 core\n"
    "in vec2 a_position;\n"
    "in vec2 a_texcoord0;\n"
    "in vec4 a_color0;\n"
    "out vec2 v_texcoord0;\n"
    "out vec4 v_color0;\n"
    "uniform mat4 u_viewProj;\n"
    "void main() {\n"
    "    gl_Position = vec4((u_viewProj * vec4(a_position, 0.0, 1.0)).xy, 0.0, 1.0);\n"
    "    v_texcoord0 = a_texcoord0;\n"
    "    v_color0 = a_color0;\n"
    "}\n";

// Multiplies the sampled texel by the vertex colour, which lets the white font atlas take the
// colour of the text.
const char kImGuiFs[] = "FSH\n#version 330 core\n"
    "in vec2 v_texcoord0;\n"
    "in vec4 v_color0;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D s_tex;\n"
    "void main() { fragColor = texture(s_tex, v_texcoord0) * v_color0; }\n";

const char kImageVs[] = "VSH\n#version 330 core\n"
    "in vec2 a_position;\n"
    "in vec2 a_texcoord0;\n"
    "out vec2 v_texcoord0;\n"
    "uniform mat4 u_viewProj;\n"
    "void main() {\n"
    "    gl_Position = u_viewProj * vec4(a_position, 0.0, 1.0);\n"
    "    v_texcoord0 = a_texcoord0;\n"
    "}\n";

// The x component of u_imageLodEnabled chooses the mip level to sample. Alpha is 0.2 + 0.8 * y,
// and the renderer always sets y to 1, so the picture is drawn at alpha 1.
const char kImageFs[] = "FSH\n#version 330 core\n"
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D s_tex;\n"
    "uniform vec4 u_imageLodEnabled;\n"
    "void main() {\n"
    "    fragColor = vec4(textureLod(s_tex, v_texcoord0, u_imageLodEnabled.x).rgb, 0.2 + 0.8 * u_imageLodEnabled.y);\n"
    "}\n";

const char kNoopVs[] = "VSH\n//noop";
const char kNoopFs[] = "FSH\n//noop";

// Builds one embedded-shader entry: an OpenGL source, a noop source for the noop renderer, and a
// Count entry that ends the list. sizeof - 1 leaves out the string's terminating null.
#define SHADER(name, source, noop) \
    {name, {{bgfx::RendererType::OpenGL, reinterpret_cast<const uint8_t*>(source), sizeof(source) - 1}, \
            {bgfx::RendererType::Noop, reinterpret_cast<const uint8_t*>(noop), sizeof(noop) - 1}, \
            {bgfx::RendererType::Count, nullptr, 0}}}

// The entry with a null name ends the table that createEmbeddedShader searches by name.
const bgfx::EmbeddedShader kImGuiShaders[] = {
    SHADER("vs_tavimor_imgui", kImGuiVs, kNoopVs),
    SHADER("fs_tavimor_imgui", kImGuiFs, kNoopFs),
    SHADER("vs_imgui_image", kImageVs, kNoopVs),
    SHADER("fs_imgui_image", kImageFs, kNoopFs),
    {nullptr, {}},
};

// kStateBlend is the default state and the one for identifiers with the blend bit; kStateOpaque is
// for identifiers without it.
constexpr uint64_t kStateOpaque = 0x010000000000000f;
constexpr uint64_t kStateBlend = 0x010000000656500f;

// malloc and free; alignment is not asked for (0).
class DefaultAllocator final : public ImGuiBgfxAllocator {
public:
    // A size of 0 frees and returns null, as ImGuiBgfxAllocator requires. Otherwise std::realloc
    // runs, which allocates fresh memory when pointer is null. The alignment, file and line are
    // ignored.
    void* realloc(void* pointer, size_t size, size_t, const char*, uint32_t) override
    {
        if (size == 0) {
            std::free(pointer);
            return nullptr;
        }
        return std::realloc(pointer, size);
    }
};

// Renderer state shared by init, the font texture, the frame calls and render; it is reset whole
// each time a context is created.
struct Context {
    ImGuiBgfxAllocator* allocator = nullptr;
    bgfx::ProgramHandle program = BGFX_INVALID_HANDLE;
    bgfx::ProgramHandle imageProgram = BGFX_INVALID_HANDLE;
    bgfx::TextureHandle fontTexture = BGFX_INVALID_HANDLE;
    bgfx::UniformHandle sampler = BGFX_INVALID_HANDLE;
    bgfx::UniformHandle imageLod = BGFX_INVALID_HANDLE;
    bgfx::VertexLayout layout;
    ImFont* regularFont = nullptr;
    ImFont* monoFont = nullptr;
    uint64_t lastTime = 0;
    // 255 is the view used until beginFrame stores the caller's view.
    bgfx::ViewId view = 255;
    // Set by beginFrame and cleared by endFrame, so each frame is rendered at most once.
    bool frameOpen = false;
};
Context s_ctx;

bgfx::ProgramHandle makeProgram(const char* vs, const char* fs)
{
    bgfx::RendererType::Enum type = bgfx::getRendererType();
    // Passing true gives both shaders to the program, so they are destroyed along with it.
    return bgfx::createProgram(bgfx::createEmbeddedShader(kImGuiShaders, type, vs),
                               bgfx::createEmbeddedShader(kImGuiShaders, type, fs), true);
}

// The program's fonts: the data stays the program's, not the atlas's.
void addFonts(float fontSize)
{
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ImFontConfig config;
    // The same config is used again for the mono font below.
    config.FontDataOwnedByAtlas = false;
    s_ctx.regularFont = atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(robotoRegularData),
                                                    static_cast<int>(robotoRegularSize), fontSize, &config);
    // FontAwesome 4.7's icons join the regular font. No packaged font holds
    // the game icons at U+E900..U+E9E3, so that range is not merged. ImGui
    // 1.92 merges into the last font added only (a DstFont set to an earlier
    // one fails its checks), so the icons come before the mono font.
    static const ImWchar iconRanges[] = {0xF000, 0xF2E0, 0};
    ImFontConfig icons;
    icons.FontDataOwnedByAtlas = false;
    icons.MergeMode = true;
    atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(fontAwesomeData), static_cast<int>(fontAwesomeSize),
                                fontSize - 3.0f, &icons, iconRanges);
    s_ctx.monoFont = atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(monoRegularData),
                                                 static_cast<int>(monoRegularSize), fontSize - 3.0f, &config);
    // The mono font is added last, so FontDefault has to be pointed back at the regular font.
    ImGui::GetIO().FontDefault = s_ctx.regularFont;
}

} // namespace

void* imguiBGFX_alloc(size_t size, void* userData)
{
    ImGuiBgfxAllocator* allocator = static_cast<ImGuiBgfxAllocator*>(userData);
    // userData is the allocator that init passed to SetAllocatorFunctions; a null pointer asks for
    // a new block.
    return allocator->realloc(nullptr, size, 0, "imguiBGFX", __LINE__);
}

void imguiBGFX_free(void* pointer, void* userData)
{
    // A null pointer returns early, so the allocator never receives a (null, 0) call.
    if (!pointer) return;
    ImGuiBgfxAllocator* allocator = static_cast<ImGuiBgfxAllocator*>(userData);
    allocator->realloc(pointer, 0, 0, "imguiBGFX", __LINE__);
}

void imguiBGFX_init(float fontSize, ImGuiBgfxAllocator* allocator)
{
    // Once a context exists, later calls do nothing and keep the first font size and allocator.
    if (ImGui::GetCurrentContext()) return;
    static DefaultAllocator s_defaultAllocator;
    // A context made after the layer restarted keeps no handle of the last one.
    s_ctx = Context{};
    // ImGui frees its memory through this allocator, so a caller's allocator must outlive the
    // context.
    s_ctx.allocator = allocator ? allocator : &s_defaultAllocator;
    s_ctx.view = 255;
    s_ctx.lastTime = SDL_GetPerformanceCounter();
    // Set before CreateContext so that the context itself is allocated through the allocator.
    ImGui::SetAllocatorFunctions(imguiBGFX_alloc, imguiBGFX_free, s_ctx.allocator);
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // First values; ImGui's SDL back end updates both every frame.
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.DeltaTime = 1.0f / 60.0f;
    // With no ini file name, ImGui neither reads nor writes window settings.
    io.IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.FrameRounding = 4.0f;
    style.WindowBorderSize = 0.0f;

    s_ctx.program = makeProgram("vs_tavimor_imgui", "fs_tavimor_imgui");
    s_ctx.imageProgram = makeProgram("vs_imgui_image", "fs_imgui_image");
    s_ctx.imageLod = bgfx::createUniform("u_imageLodEnabled", bgfx::UniformType::Vec4);
    // Matches ImDrawVert: two floats of position, two floats of UV and four normalised colour
    // bytes. render copies the vertices byte for byte on the basis of this layout.
    s_ctx.layout.begin()
        .add(bgfx::Attrib::Position, 2, bgfx::AttribType::Float)
        .add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float)
        .add(bgfx::Attrib::Color0, 4, bgfx::AttribType::Uint8, true)
        .end();
    s_ctx.sampler = bgfx::createUniform("s_tex", bgfx::UniformType::Sampler);

    // The menu fonts replace this atlas later (buildMenuFonts).
    addFonts(fontSize);
    // Made after the fonts are added, because it reads the atlas that they fill.
    imguiBGFX_createFontTexture();
}

uint16_t imguiBGFX_createFontTexture()
{
    // Without a context there is no atlas, so the invalid handle is returned.
    if (!ImGui::GetCurrentContext()) return bgfx::kInvalidHandle;
    // The old texture is destroyed first, so a rebuild of the atlas replaces it instead of keeping
    // both.
    if (bgfx::isValid(s_ctx.fontTexture)) bgfx::destroy(s_ctx.fontTexture);
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Builds the atlas if needed, at 4 bytes per pixel; for example, 512 by 128 pixels gives
    // 262144 bytes for bgfx::copy. The copy means the texture does not depend on ImGui keeping its
    // pixels.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // Quirk: the RGBA atlas goes up as BGRA8; the atlas is white, so nothing shows it.
    s_ctx.fontTexture = bgfx::createTexture2D(static_cast<uint16_t>(width), static_cast<uint16_t>(height), false, 1,
                                              bgfx::TextureFormat::BGRA8, 0,
                                              bgfx::copy(pixels, static_cast<uint32_t>(width * height * 4)));
    // A non-zero id: ImGui treats 0 as a texture never uploaded.
    io.Fonts->SetTexID(ImTextureID(s_ctx.fontTexture.idx | kImGuiTextureBlend));
    return s_ctx.fontTexture.idx;
}

ImGuiBgfxHandles imguiBGFX_handles()
{
    // Before init, or after the context is gone, this reports 0 fonts, and the handles stay as the
    // last reset or creation left them.
    int32_t fonts = ImGui::GetCurrentContext() ? ImGui::GetIO().Fonts->Fonts.Size : 0;
    return {s_ctx.program, s_ctx.imageProgram, s_ctx.fontTexture, fonts};
}

// Width and height are ignored; ImGui's display size comes from its SDL back end.
void imguiBGFX_beginFrame(int32_t, int32_t, bgfx::ViewId view)
{
    if (!ImGui::GetCurrentContext()) return;
    s_ctx.view = view;
    s_ctx.lastTime = SDL_GetPerformanceCounter();
    ImGui::NewFrame();
    s_ctx.frameOpen = true;
}

void imguiBGFX_endFrame()
{
    // An endFrame with no beginFrame before it does nothing. The flag is cleared before rendering,
    // so a second call also does nothing.
    if (!s_ctx.frameOpen) return;
    s_ctx.frameOpen = false;
    ImGui::Render();
    imguiBGFX_render(ImGui::GetDrawData());
}

void imguiBGFX_render(ImDrawData* drawData)
{
    if (!drawData) return;
    const float width = drawData->DisplaySize.x, height = drawData->DisplaySize.y;
    // A zero display size, as with a minimised window, submits nothing.
    if (width <= 0.0f || height <= 0.0f) return;
    const bgfx::ViewId view = s_ctx.view;
    bgfx::setViewName(view, "ImGui");
    // Sequential mode keeps the draws in submit order, which overlapping ImGui windows depend on.
    bgfx::setViewMode(view, bgfx::ViewMode::Sequential);

    // Column-major orthographic projection: (0,0) top-left, (width,height) bottom-right.
    const bool homogeneous = bgfx::getCaps()->homogeneousDepth;
    const float nearZ = 0.0f, farZ = 1000.0f;
    float proj[16] = {};
    // Worked for 1280 by 720: x 0 maps to -1 and x 1280 to 2/1280*1280 - 1 = 1; y 0 maps to 1 and
    // y 720 to -2/720*720 + 1 = -1.
    proj[0] = 2.0f / width;
    proj[5] = -2.0f / height;
    // The depth terms follow the backend's clip depth range: -1..1 when homogeneousDepth is set,
    // 0..1 when it is not.
    proj[10] = homogeneous ? -2.0f / (farZ - nearZ) : -1.0f / (farZ - nearZ);
    proj[12] = -1.0f;
    proj[13] = 1.0f;
    proj[14] = homogeneous ? -(farZ + nearZ) / (farZ - nearZ) : -nearZ / (farZ - nearZ);
    proj[15] = 1.0f;
    bgfx::setViewTransform(view, nullptr, proj);
    bgfx::setViewRect(view, 0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height));

    for (int n = 0; n < drawData->CmdListsCount; ++n) {
        const ImDrawList* list = drawData->CmdLists[n];
        uint32_t numVertices = static_cast<uint32_t>(list->VtxBuffer.size());
        uint32_t numIndices = static_cast<uint32_t>(list->IdxBuffer.size());
        // A list that does not fit ends ImGui's drawing for this frame.
        if (bgfx::getAvailTransientVertexBuffer(numVertices, s_ctx.layout) < numVertices
            || bgfx::getAvailTransientIndexBuffer(numIndices) < numIndices)
            break;
        bgfx::TransientVertexBuffer tvb;
        bgfx::TransientIndexBuffer tib;
        bgfx::allocTransientVertexBuffer(&tvb, numVertices, s_ctx.layout);
        bgfx::allocTransientIndexBuffer(&tib, numIndices);
        memcpy(tvb.data, list->VtxBuffer.Data, numVertices * sizeof(ImDrawVert));
        memcpy(tib.data, list->IdxBuffer.Data, numIndices * sizeof(ImDrawIdx));

        // The first index of the current command within the list's index buffer.
        uint32_t offset = 0;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // ResetRenderState needs no work, because each draw below sets its full state
                // itself.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
            } else if (cmd.ElemCount != 0) {
                // Clamped to 0..65535 so the scissor fits in uint16_t. For example, the clip (-10,
                // 5, 70000, 300) becomes a scissor at 0,5 with size 65535 by 295.
                const float x = cmd.ClipRect.x > 0.0f ? cmd.ClipRect.x : 0.0f;
                const float y = cmd.ClipRect.y > 0.0f ? cmd.ClipRect.y : 0.0f;
                const float right = cmd.ClipRect.z < 65535.0f ? cmd.ClipRect.z : 65535.0f;
                const float bottom = cmd.ClipRect.w < 65535.0f ? cmd.ClipRect.w : 65535.0f;
                // Safety: a clip rectangle empty after clamping draws nothing;
                // its negative size would wrap into a huge scissor
                // (NoopImGuiTest.CommandsPickTextureStateProgramAndScissorFromTheirIdentifier).
                if (right - x >= 1.0f && bottom - y >= 1.0f) {
                    uint64_t id = static_cast<uint64_t>(cmd.GetTexID());
                    uint64_t state = kStateBlend;
                    bgfx::TextureHandle texture = s_ctx.fontTexture;
                    bgfx::ProgramHandle program = s_ctx.program;
                    // Identifier 0 keeps the font texture, the blended state and the main program.
                    if (id != 0) {
                        // For example, 7 | kImGuiTextureBlend | (2 << kImGuiTextureMipShift) gives
                        // texture 7, blending, and mip 2 through the image program with lod {2, 1,
                        // 0, 0}.
                        texture.idx = static_cast<uint16_t>(id & 0xffff);
                        state = (id & kImGuiTextureBlend) ? kStateBlend : kStateOpaque;
                        uint8_t mip = static_cast<uint8_t>((id >> kImGuiTextureMipShift) & 0xff);
                        // Mip 0 stays on the main program, which samples the default level and
                        // multiplies by the vertex colour.
                        if (mip != 0) {
                            const float lod[4] = {static_cast<float>(mip), 1.0f, 0.0f, 0.0f};
                            bgfx::setUniform(s_ctx.imageLod, lod);
                            program = s_ctx.imageProgram;
                        }
                    }
                    bgfx::setScissor(static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                                     static_cast<uint16_t>(right - x), static_cast<uint16_t>(bottom - y));
                    bgfx::setState(state);
                    bgfx::setTexture(0, s_ctx.sampler, texture);
                    // The whole list's vertices are bound; the index offset and count choose this
                    // command's triangles.
                    bgfx::setVertexBuffer(0, &tvb, 0, numVertices);
                    bgfx::setIndexBuffer(&tib, offset, cmd.ElemCount);
                    bgfx::submit(view, program);
                }
            }
            // Advanced for every command, including callbacks and empty ones, so later offsets
            // stay in line with the index buffer.
            offset += cmd.ElemCount;
        }
    }
}
