#pragma once
// Look of the options windows, shared by the engine and the launcher: the two
// embedded Inter fonts, the style and theme colours, the focus ring, and the
// gamepad fed to ImGui's navigation by hand. No engine state; main thread.
#include <cstddef>
#include <cstdint>

#include <imgui.h>

struct SDL_Gamepad;

// The embedded fonts; each program links the generated source that defines them.
extern const unsigned char interRegularData[];
extern const size_t interRegularSize;
extern const unsigned char interSemiBoldData[];
extern const size_t interSemiBoldSize;

constexpr int32_t kThemeColourCount = 23;
constexpr int32_t kThemeHighlight = 4;   // light accent blended 35% towards white
constexpr int32_t kThemeError = 21;
constexpr ImU32 kThemeErrorColour = 0xFF6078DE;

// The 23 colours of the options windows (0xAABBGGRR); slot 21 never changes.
extern ImU32 optionsTheme[kThemeColourCount];

// a + (b - a) x t per channel, alpha 1.
ImU32 blendThemeColour(ImU32 a, ImU32 b, float t);
// Fills every slot but 21 from a game's accent pair (light, dark).
void fillThemeColours(ImU32 light, ImU32 dark, ImU32 theme[kThemeColourCount]);

// font 0 = Inter Regular, 1 = Inter SemiBold. The data stays ours: the atlas
// does not free it.
ImFont* addMenuFont(int32_t font, float pixelSize);

// Sizes, roundings and paddings times scale (larger for touch) and the colours
// of optionsTheme.
void applyOptionsStyle(float scale, bool touch);

// Focus ring around the item just submitted, when it has keyboard or gamepad
// focus and navigation is shown: in the given colour, or in the highlight of
// optionsTheme (the launcher's theme; the engine leaves it empty).
void drawFocusFrame(ImVec2 min, ImVec2 max, float rounding, ImU32 colour);
void drawFocusFrame(ImVec2 min, ImVec2 max, float rounding);

// Feeds the gamepad to ImGui's navigation: the D-pad or the left stick
// (held above 0.55, kept while above 0.35), the buttons, the triggers and
// the right stick; nothing for a null gamepad.
void updateImGuiGamepadNav(SDL_Gamepad* pad);

extern bool navStickHeld[4];   // left, right, up, down

// The left stick's hysteresis for one D-pad direction.
bool stickDirectionHeld(bool wasHeld, float value);
// A right-stick direction as ImGui's analog value: 0 up to 0.25, then 0..1.
float stickAnalogValue(float value);

// --- Options windows (F1, audio, cheats, controls) ---

// Colours of the options windows, 0xAABBGGRR; rebuilt for the running game
// each time the windows are drawn.
struct ThemePalette {
    ImU32 windowBg, separator, accent, accentLight, text, captionText, disabledText;
    ImU32 frame, frameHover, header, tabSelected, tooltipBg;
    ImVec4 sectionColour;   // accent, for section headings
    ImVec4 titleColour;     // accentLight, for titles and status lines
};
extern ThemePalette themePalette;

// The palette of a game (0 first, 1 Vethra, 2 second, 3 third, 4 Quenmar).
ThemePalette makeThemePalette(int32_t game);

struct OptionsStyleMetrics {
    float scale = 1.0f;
    bool touch = false;   // ImGui's mouse source is a touch screen
};

// Replaces ImGui's whole style with the options windows' one, coloured from
// themePalette.
void applyOptionsStyle(const OptionsStyleMetrics& metrics, float windowAlpha);

// The UI scale for an ImGui display of w x h and a window display scale d
// (any value not above 0.1 counts as 1): fits a 1200 x 900 design (560 x 900
// in portrait), at most 3 d, at least 0.8 d.
float optionsUiScale(float w, float h, float d);
