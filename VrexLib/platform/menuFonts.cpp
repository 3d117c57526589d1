// Index: menu fonts, picture textures, controller help.
#include "platform/menuFonts.h"

#include <algorithm>
#include <cstdio>

#include "data/pictureDecoder.h"
#include "platform/embeddedFiles.h"
#include "platform/hooks.h"
#include "platform/imguiBgfx.h"
#include "platform/input.h"
#include "platform/optionsStyle.h"
#include "platform/window.h"

// --- Menu fonts ---

static MenuFonts s_menuFonts;
// Stays 1 until makeMenuFonts gets past its ImGui context check.
static float s_menuFontScale = 1.0f;

float computeMenuFontScale(int32_t desktopHeight, float contentScale)
{
    float scale = 1.0f;
    // For a 2160-pixel desktop with content scale 1.5: 2160 / 900 = 2.4, and the larger value 2.4
    // wins. For 720 pixels and no scale, the result stays 1.
    if (desktopHeight > 0) scale = std::max(scale, static_cast<float>(desktopHeight) / 900.0f);
    if (contentScale > 0.0f) scale = std::max(scale, contentScale);
    return scale;
}

void buildMenuFonts()
{
    // The game thread asks SDL nothing: the main thread read the display
    // before it started this thread.
    const DisplaySnapshot display = getPrimaryDisplaySnapshot();
    makeMenuFonts(computeMenuFontScale(display.desktopHeight, display.contentScale));
}

// Both fonts are added at the scale, the title from font 0? No: body from font 0 at 15 px and
// title from font 1 at 20 px, each times the scale (30 and 40 px at scale 2). The atlas texture is
// then rebuilt so the new fonts can be drawn.
void makeMenuFonts(float scale)
{
    // A renderer that failed to start has no ImGui: the menus then draw nothing.
    if (!ImGui::GetCurrentContext()) {
        printf("[MAIN] Menu fonts: no ImGui context, not made\n");
        return;
    }
    s_menuFontScale = scale;
    s_menuFonts.body = addMenuFont(0, 15.0f * s_menuFontScale);
    s_menuFonts.title = addMenuFont(1, 20.0f * s_menuFontScale);
    printf("[MAIN] Menu fonts (Inter) made at scale %.2f\n", s_menuFontScale);
    imguiBGFX_createFontTexture();
}

const MenuFonts& getMenuFonts() { return s_menuFonts; }
float getMenuFontScale() { return s_menuFontScale; }

// --- Picture textures ---

namespace {
struct PictureTexture {
    bgfx::TextureHandle handle = BGFX_INVALID_HANDLE;
    int32_t width = 0, height = 0;
    bool tried = false;
};
PictureTexture s_padDrawing;
PictureTexture s_controllerHint;
}   // namespace

// Decodes a PNG into an RGBA8 texture; on failure returns the reason.
static std::string makePictureTexture(const uint8_t* data, uint64_t size, PictureTexture& out)
{
    // Sides fit the texture's 16-bit size.
    DecodedImage image = decodePictureBytes(data, size_t(size), 4, [](int32_t w, int32_t h) {
        // A non-empty string rejects the picture. Capping each side at 4096 keeps it within the
        // uint16_t casts below, and keeps w * h * 4 (at most 67,108,864) within uint32_t.
        return w <= 0 || h <= 0 || w > 4096 || h > 4096 ? "larger than an embedded picture may be" : "";
    });
    // On failure, out is left untouched, so its handle stays invalid.
    if (!image.pixels) return image.error;
    const uint32_t w = uint32_t(image.width), h = uint32_t(image.height);
    out.handle = bgfx::createTexture2D(static_cast<uint16_t>(w), static_cast<uint16_t>(h), false, 1,
                                       bgfx::TextureFormat::RGBA8, BGFX_SAMPLER_U_CLAMP | BGFX_SAMPLER_V_CLAMP,
                                       bgfx::copy(image.pixels, w * h * 4));
    out.width = image.width;
    out.height = image.height;
    freeDecodedImage(image);
    return "";
}

static ImTextureID pictureTextureId(const PictureTexture& picture)
{
    // Packs the bgfx texture index together with the kImGuiTextureBlend bit into one ImGui texture
    // id.
    return static_cast<ImTextureID>(picture.handle.idx | kImGuiTextureBlend);
}

bool loadControllerDrawing(ImTextureID* texture, float* aspect)
{
    // tried limits decoding to one attempt. After a failure, the reason is logged once and later
    // calls return false without retrying.
    if (!s_padDrawing.tried) {
        s_padDrawing.tried = true;
        if (const std::string reason = makePictureTexture(padDrawingData, padDrawingSize, s_padDrawing); !reason.empty())
            printf("[MAIN] Controls: the controller drawing could not be read (%s)\n", reason.c_str());
    }
    if (!bgfx::isValid(s_padDrawing.handle)) return false;
    if (texture) *texture = pictureTextureId(s_padDrawing);
    // The aspect is height over width: a 600 x 400 drawing gives about 0.667.
    if (aspect) *aspect = static_cast<float>(s_padDrawing.height) / static_cast<float>(s_padDrawing.width);
    return true;
}

void forgetPictureTextures()
{
    // Both textures go back to untried with invalid handles, so the next request decodes and
    // creates them again.
    s_padDrawing = PictureTexture();
    s_controllerHint = PictureTexture();
}

// --- Controller help ---

HelpPlacement placeControllerHelp(float x, float y, float w, float h, int32_t pictureWidth, int32_t pictureHeight)
{
    HelpPlacement p;
    p.width = 0.28f * w;
    // The height keeps the picture's proportions. For a 1000 x 600 view at (0, 0) and a 400 x 200
    // picture: width 280, height 140, x 360, y = 600 - 140 - 12 = 448.
    p.height = static_cast<float>(pictureHeight) * p.width / static_cast<float>(pictureWidth);
    p.x = x + (w - p.width) / 2;
    p.y = y + h - p.height - 0.02f * h;
    return p;
}

void drawControllerHelp()
{
    // The help is drawn only while a gamepad is open. The picture is looked up on the first such
    // frame.
    if (!gamepadOpen) return;
    if (!s_controllerHint.tried) {
        s_controllerHint.tried = true;
        const uint8_t* data = nullptr;
        uint64_t size = 0;
        if (!findEmbeddedFile("ControllerHint.png", &data, &size))
            printf("[MAIN] Controller help: ControllerHint.png is not embedded\n");
        else if (const std::string reason = makePictureTexture(data, size, s_controllerHint); !reason.empty())
            printf("[MAIN] Controller help: ControllerHint.png could not be read (%s)\n", reason.c_str());
    }
    // The size check also guards the division inside placeControllerHelp.
    if (!bgfx::isValid(s_controllerHint.handle) || s_controllerHint.width <= 0 || s_controllerHint.height <= 0) return;
    const GameViewport view = getGameViewport();
    if (view.width <= 0 || view.height <= 0) return;
    const HelpPlacement p =
        placeControllerHelp(static_cast<float>(view.x), static_cast<float>(view.y), static_cast<float>(view.width),
                            static_cast<float>(view.height), s_controllerHint.width, s_controllerHint.height);
    ImGui::SetNextWindowPos(ImVec2(p.x, p.y));
    ImGui::SetNextWindowSize(ImVec2(p.width, p.height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
    // The window takes no mouse or navigation input and has no background, so it only shows the
    // picture.
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoNavInputs |
        ImGuiWindowFlags_NoNavFocus;
    if (ImGui::Begin("##controllerHelp", nullptr, flags))
        ImGui::Image(ImTextureRef(pictureTextureId(s_controllerHint)), ImVec2(p.width, p.height));
    // ImGui requires End whether or not Begin returned true.
    ImGui::End();
    // These pops match the one color and two style variables pushed above.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
}

void installControllerHelpHook() { hookControllerHelp = drawControllerHelp; }
