/*
 * Builds the options windows' look for ImGui: theme colour arrays and palettes, two style setters,
 * the embedded menu fonts, a focus ring, and gamepad input fed to ImGui by hand. There are three
 * shared globals. `optionsTheme` must be filled by `fillThemeColours` before
 * `applyOptionsStyle(scale, touch)` or `drawFocusFrame` read it. `themePalette` must be set from
 * `makeThemePalette` before `applyOptionsStyle(metrics, alpha)` reads it. `navStickHeld` carries
 * the left stick's held state from one `updateImGuiGamepadNav` call to the next, so that function
 * is meant to run once per frame.
 */
#include "platform/optionsStyle.h"

#include <SDL3/SDL_gamepad.h>

#include <algorithm>
#include <cmath>

// Zero in every slot until `fillThemeColours` writes into it.
ImU32 optionsTheme[kThemeColourCount] = {};


// --- Theme ---

ImU32 blendThemeColour(ImU32 a, ImU32 b, float t)
{
    // Alpha is forced to 0xFF whatever a and b hold, because the loop only visits the three low
    // bytes (red, green and blue).
    ImU32 out = 0xFF000000u;
    // Channels as floats 0..1, packed back as ImGui packs a float colour
    // (x 255, rounded, clamped).
    for (int shift = 0; shift < 24; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF) / 255.0f;
        const float cb = static_cast<float>((b >> shift) & 0xFF) / 255.0f;
        const float c = std::clamp(ca + (cb - ca) * t, 0.0f, 1.0f);
        // Channels are rounded to the nearest step. For example, black blended 0.35 towards white
        // gives 0.35 x 255 + 0.5 = 89.75, which is stored as 89 (0x59). The clamp keeps t outside
        // 0..1 from spilling into the next byte.
        out |= static_cast<ImU32>(c * 255.0f + 0.5f) << shift;
    }
    return out;
}

// Slot 4 is kThemeHighlight. Slots 16 to 18 and 20 blend from slot 14, so slot 14 has to be
// written before them, as it is here.
void fillThemeColours(ImU32 light, ImU32 dark, ImU32 theme[kThemeColourCount])
{
    const ImU32 white = 0xFFFFFFFFu;
    theme[0] = 0xFF100C0B;
    theme[1] = 0xFF1B1514;
    theme[2] = 0xFF3E3634;
    theme[3] = light;
    theme[4] = blendThemeColour(light, white, 0.35f);
    theme[5] = light;
    theme[6] = blendThemeColour(dark, light, 0.25f);
    theme[7] = blendThemeColour(light, white, 0.18f);
    theme[8] = blendThemeColour(dark, light, 0.45f);
    theme[9] = blendThemeColour(light, white, 0.3f);
    theme[10] = 0xFF100C0B;
    theme[11] = 0xFFDFE6E9;
    theme[12] = 0xFF8C9498;
    theme[13] = 0xFF5C6062;
    theme[14] = 0xFF261F1E;
    theme[15] = 0xFF342B2A;
    theme[16] = blendThemeColour(theme[14], dark, 0.45f);
    theme[17] = blendThemeColour(theme[14], dark, 0.55f);
    theme[18] = blendThemeColour(theme[14], dark, 0.75f);
    theme[19] = dark;
    theme[20] = blendThemeColour(theme[14], dark, 0.4f);
    // The error slot takes its fixed constant, so a game's accents never change it.
    theme[kThemeError] = kThemeErrorColour;
    theme[22] = 0xFA2C2422;
}

// --- Fonts and style ---

ImFont* addMenuFont(int32_t font, float pixelSize)
{
    ImFontConfig config;
    // The font bytes are static program data, so the atlas must not free them when it is cleared
    // or destroyed.
    config.FontDataOwnedByAtlas = false;
    // Any font value other than 1 selects the regular face.
    const unsigned char* data = font == 1 ? interSemiBoldData : interRegularData;
    const size_t size = font == 1 ? interSemiBoldSize : interRegularSize;
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(data),
                                                      static_cast<int>(size), pixelSize, &config);
}

void applyOptionsStyle(float scale, bool touch)
{
    ImGuiStyle& style = ImGui::GetStyle();
    // Resetting to ImGui's defaults first means repeated calls do not multiply the sizes twice in
    // `ScaleAllSizes`.
    style = ImGuiStyle();
    style.WindowPadding = ImVec2(16, 14);
    style.FramePadding = touch ? ImVec2(14, 12) : ImVec2(10, 7);
    style.ItemSpacing = touch ? ImVec2(12, 10) : ImVec2(10, 8);
    style.ItemInnerSpacing = ImVec2(8, 6);
    style.ScrollbarSize = touch ? 20.0f : 12.0f;
    style.GrabMinSize = touch ? 24.0f : 12.0f;
    style.WindowRounding = 10.0f;
    style.ChildRounding = 8.0f;
    style.FrameRounding = 6.0f;
    style.PopupRounding = 8.0f;
    style.ScrollbarRounding = 6.0f;
    style.GrabRounding = 6.0f;
    style.WindowBorderSize = 1.0f;
    style.PopupBorderSize = 1.0f;
    style.FrameBorderSize = 0.0f;
    style.ScaleAllSizes(scale);

    // Colours come from `optionsTheme`, so without a prior `fillThemeColours` every one of them is
    // zero.
    const ImU32* t = optionsTheme;
    auto col = [](ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); };
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = col(t[11]);
    c[ImGuiCol_TextDisabled] = col(t[13]);
    c[ImGuiCol_WindowBg] = col(t[0]);
    c[ImGuiCol_ChildBg] = col(t[1]);
    c[ImGuiCol_PopupBg] = col(t[22]);
    c[ImGuiCol_Border] = col(t[2]);
    c[ImGuiCol_FrameBg] = col(t[14]);
    c[ImGuiCol_FrameBgHovered] = col(t[15]);
    c[ImGuiCol_FrameBgActive] = col(t[20]);
    c[ImGuiCol_TitleBg] = col(t[1]);
    c[ImGuiCol_TitleBgActive] = col(t[1]);
    c[ImGuiCol_ScrollbarBg] = col(t[10]);
    c[ImGuiCol_ScrollbarGrab] = col(t[2]);
    c[ImGuiCol_ScrollbarGrabHovered] = col(t[6]);
    c[ImGuiCol_ScrollbarGrabActive] = col(t[3]);
    c[ImGuiCol_CheckMark] = col(t[3]);
    c[ImGuiCol_SliderGrab] = col(t[5]);
    c[ImGuiCol_SliderGrabActive] = col(t[7]);
    c[ImGuiCol_Button] = col(t[16]);
    c[ImGuiCol_ButtonHovered] = col(t[17]);
    c[ImGuiCol_ButtonActive] = col(t[18]);
    c[ImGuiCol_Header] = col(t[16]);
    c[ImGuiCol_HeaderHovered] = col(t[17]);
    c[ImGuiCol_HeaderActive] = col(t[18]);
    c[ImGuiCol_Separator] = col(t[2]);
    c[ImGuiCol_Tab] = col(t[14]);
    c[ImGuiCol_TabHovered] = col(t[17]);
    c[ImGuiCol_TabSelected] = col(t[19]);
    c[ImGuiCol_PlotHistogram] = col(t[3]);
    c[ImGuiCol_NavCursor] = col(t[kThemeHighlight]);
    c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.6f);
}

void drawFocusFrame(ImVec2 min, ImVec2 max, float rounding, ImU32 colour)
{
    // Draws only for the item submitted last, and only while ImGui shows keyboard or gamepad
    // navigation.
    if (!ImGui::GetIO().NavVisible || !ImGui::IsItemFocused())
        return;
    // The ring sits 3 px outside the item and is 2 px thick. Its rounding grows by 2 to follow the
    // item's corners. These pixel values are not multiplied by the UI scale.
    ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x - 3, min.y - 3), ImVec2(max.x + 3, max.y + 3), colour,
                                        rounding + 2, 0, 2.0f);
}

void drawFocusFrame(ImVec2 min, ImVec2 max, float rounding)
{
    drawFocusFrame(min, max, rounding, optionsTheme[kThemeHighlight]);
}

// --- Gamepad navigation ---

bool navStickHeld[4] = {false, false, false, false};

bool stickDirectionHeld(bool wasHeld, float value)
{
    // Pressing needs more than 0.55, and release waits for 0.35 or below. For example, 0.45 keeps
    // a held direction held but does not start a new one, which stops flicker near the threshold.
    return wasHeld ? value > 0.35f : value > 0.55f;
}

float stickAnalogValue(float value)
{
    // Dead zone of 0.25, with the rest stretched to 0..1. For example, 0.625 gives (0.625 − 0.25)
    // / 0.75 = 0.5. Negative values give 0.
    return value > 0.25f ? (value - 0.25f) / 0.75f : 0.0f;
}

void updateImGuiGamepadNav(SDL_Gamepad* pad)
{
    if (!pad) return;
    ImGuiIO& io = ImGui::GetIO();
    // Set on every call so ImGui treats the gamepad keys sent below as real input.
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;

    auto axis = [pad](SDL_GamepadAxis a) {
        return static_cast<float>(SDL_GetGamepadAxis(pad, a)) / 32767.0f;
    };
    auto button = [&io, pad](ImGuiKey key, SDL_GamepadButton b) {
        io.AddKeyEvent(key, SDL_GetGamepadButton(pad, b));
    };

    // D-pad: the button, or the left stick with hysteresis.
    const float lx = axis(SDL_GAMEPAD_AXIS_LEFTX), ly = axis(SDL_GAMEPAD_AXIS_LEFTY);
    // Each stick value is signed so that positive means towards that entry's direction. SDL's Y
    // axis grows downwards, so up uses −ly.
    const struct {
        ImGuiKey key;
        SDL_GamepadButton button;
        float stick;
    } dpad[4] = {
        {ImGuiKey_GamepadDpadLeft, SDL_GAMEPAD_BUTTON_DPAD_LEFT, -lx},
        {ImGuiKey_GamepadDpadRight, SDL_GAMEPAD_BUTTON_DPAD_RIGHT, lx},
        {ImGuiKey_GamepadDpadUp, SDL_GAMEPAD_BUTTON_DPAD_UP, -ly},
        {ImGuiKey_GamepadDpadDown, SDL_GAMEPAD_BUTTON_DPAD_DOWN, ly},
    };
    for (int i = 0; i < 4; ++i) {
        bool pressed = SDL_GetGamepadButton(pad, dpad[i].button);
        // While the D-pad button is down, the stick's held state is left as it was, so letting go
        // of the button falls back to the stick's last state.
        if (!pressed) navStickHeld[i] = stickDirectionHeld(navStickHeld[i], dpad[i].stick);
        io.AddKeyEvent(dpad[i].key, pressed || navStickHeld[i]);
    }

    button(ImGuiKey_GamepadStart, SDL_GAMEPAD_BUTTON_START);
    button(ImGuiKey_GamepadBack, SDL_GAMEPAD_BUTTON_BACK);
    button(ImGuiKey_GamepadFaceDown, SDL_GAMEPAD_BUTTON_SOUTH);
    button(ImGuiKey_GamepadFaceRight, SDL_GAMEPAD_BUTTON_EAST);
    button(ImGuiKey_GamepadL1, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
    button(ImGuiKey_GamepadR1, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
    button(ImGuiKey_GamepadL3, SDL_GAMEPAD_BUTTON_LEFT_STICK);
    button(ImGuiKey_GamepadR3, SDL_GAMEPAD_BUTTON_RIGHT_STICK);

    const float l2 = axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER), r2 = axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER);
    // The trigger counts as pressed above 0.1, and ImGui also receives its full analog value.
    io.AddKeyAnalogEvent(ImGuiKey_GamepadL2, l2 > 0.1f, l2);
    io.AddKeyAnalogEvent(ImGuiKey_GamepadR2, r2 > 0.1f, r2);

    // Quirk: the right stick drives ImGui's left-stick keys.
    const float rx = axis(SDL_GAMEPAD_AXIS_RIGHTX), ry = axis(SDL_GAMEPAD_AXIS_RIGHTY);
    const struct {
        ImGuiKey key;
        float value;
    } stick[4] = {
        {ImGuiKey_GamepadLStickLeft, stickAnalogValue(-rx)},
        {ImGuiKey_GamepadLStickRight, stickAnalogValue(rx)},
        {ImGuiKey_GamepadLStickUp, stickAnalogValue(-ry)},
        {ImGuiKey_GamepadLStickDown, stickAnalogValue(ry)},
    };
    for (const auto& s : stick) io.AddKeyAnalogEvent(s.key, s.value > 0.0f, s.value);
}

// --- Options windows' palette and style ---

ThemePalette themePalette = makeThemePalette(0);

static constexpr ImU32 rgb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    // Packs into ImGui's 0xAABBGGRR layout, with red in the low byte and alpha 255 unless given.
    return r | g << 8 | b << 16 | a << 24;
}

ThemePalette makeThemePalette(int32_t game)
{
    ImU32 accent = rgb(143, 209, 106), second = rgb(63, 138, 58);
    // Only games 2 and 3 get their own accent pair; every other value keeps the default pair.
    if (game == 2) {
        accent = rgb(74, 156, 240);
        second = rgb(26, 86, 184);
    } else if (game == 3) {
        accent = rgb(240, 122, 60);
        second = rgb(178, 58, 34);
    }
    ThemePalette p;
    p.windowBg = rgb(20, 21, 27);
    p.separator = rgb(52, 54, 62);
    p.accent = accent;
    p.accentLight = blendThemeColour(accent, rgb(255, 255, 255), 0.35f);
    p.text = rgb(233, 230, 223);
    p.captionText = rgb(152, 148, 140);
    p.disabledText = rgb(98, 96, 92);
    p.frame = rgb(30, 31, 38);
    p.frameHover = rgb(42, 43, 52);
    p.header = blendThemeColour(p.frame, second, 0.55f);
    p.tabSelected = blendThemeColour(p.frame, second, 0.45f);
    p.tooltipBg = rgb(34, 36, 44, 250);
    p.sectionColour = ImGui::ColorConvertU32ToFloat4(p.accent);
    p.titleColour = ImGui::ColorConvertU32ToFloat4(p.accentLight);
    return p;
}

void applyOptionsStyle(const OptionsStyleMetrics& m, float windowAlpha)
{
    // Built in a local style from ImGui's defaults and assigned as a whole at the end, so earlier
    // settings and scalings never build up across calls.
    ImGuiStyle style;   // ImGui's dark colours
    style.WindowPadding = ImVec2(22, 18);
    style.FramePadding = ImVec2(10, 6);
    style.ItemSpacing = ImVec2(10, 8);
    style.ScrollbarSize = 16;
    style.WindowRounding = 14;
    style.ChildRounding = 8;
    style.FrameRounding = 8;
    style.PopupRounding = 10;
    style.GrabRounding = 6;
    style.ScrollbarRounding = 8;
    style.TabRounding = 8;
    style.WindowBorderSize = style.FrameBorderSize = style.PopupBorderSize = 1;
    if (m.touch) {
        style.ScrollbarSize = 24;
        style.GrabMinSize = 24;
        // Set before `ScaleAllSizes`, so the touch padding scales along with the rest.
        style.TouchExtraPadding = ImVec2(4, 4);
    }
    style.ScaleAllSizes(m.scale);
    // Set again after scaling so the borders stay 1 at every scale.
    style.WindowBorderSize = style.FrameBorderSize = style.PopupBorderSize = 1;

    const ThemePalette& p = themePalette;
    auto col = [](ImU32 c, float alpha = -1.0f) {
        ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
        // A negative alpha, the default, keeps the colour's own alpha.
        if (alpha >= 0.0f) v.w = alpha;
        return v;
    };
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = col(p.text);
    c[ImGuiCol_TextDisabled] = col(p.disabledText);
    c[ImGuiCol_WindowBg] = col(p.windowBg, windowAlpha);
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    // Popups stay nearly opaque even over faded windows. For example, a windowAlpha of 0.8 gives
    // popups 0.97, while 1 gives 1.
    c[ImGuiCol_PopupBg] = col(p.windowBg, std::max(0.97f, windowAlpha));
    c[ImGuiCol_Border] = col(p.accent, 0.4f);
    c[ImGuiCol_FrameBg] = col(p.frame);
    c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = col(p.frameHover);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0.25f);
    c[ImGuiCol_ScrollbarGrab] = col(p.separator);
    c[ImGuiCol_ScrollbarGrabHovered] = col(p.accent);
    c[ImGuiCol_ScrollbarGrabActive] = col(p.accentLight);
    c[ImGuiCol_CheckMark] = col(p.accentLight);
    c[ImGuiCol_SliderGrab] = col(p.accent);
    c[ImGuiCol_SliderGrabActive] = col(p.accentLight);
    c[ImGuiCol_Button] = col(p.frame);
    c[ImGuiCol_ButtonHovered] = col(p.frameHover);
    c[ImGuiCol_ButtonActive] = ImVec4(0.30f, 0.25f, 0.17f, 1.0f);
    c[ImGuiCol_Header] = col(p.header);
    c[ImGuiCol_HeaderHovered] = ImVec4(0.52f, 0.42f, 0.24f, 1.0f);
    c[ImGuiCol_HeaderActive] = ImVec4(0.60f, 0.48f, 0.28f, 1.0f);
    c[ImGuiCol_Separator] = col(p.separator);
    c[ImGuiCol_Tab] = col(p.frame);
    c[ImGuiCol_TabHovered] = col(p.frameHover);
    c[ImGuiCol_TabSelected] = col(p.tabSelected);
    c[ImGuiCol_TabSelectedOverline] = col(p.accent);
    c[ImGuiCol_TabDimmed] = col(p.frame);
    c[ImGuiCol_TabDimmedSelected] = col(p.tabSelected);
    c[ImGuiCol_TabDimmedSelectedOverline] = col(p.accent);
    c[ImGuiCol_NavCursor] = col(p.accentLight);
    c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.55f);
    ImGui::GetStyle() = style;
}

float optionsUiScale(float w, float h, float d)
{
    // Written as a negated comparison so that a NaN display scale also falls back to 1.
    if (!(d > 0.1f)) d = 1.0f;
    const bool portrait = h > 1.05f * w;
    const float dw = portrait ? 560.0f : 1200.0f, dh = 900.0f;
    // The smaller of the two fits, capped at 3d, then raised to at least 0.8d. For example, 1920 x
    // 1080 with d = 1 gives min(1.6, 1.2, 3) = 1.2. A portrait 720 x 1600 with d = 2 fits at 1.29,
    // but the floor lifts it to 1.6.
    return std::max(std::min({w / dw, h / dh, 3.0f * d}), 0.8f * d);
}
