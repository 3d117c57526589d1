// Index: language and theme, row helpers, the options frame, the F1 window,
// the cheats window, hooks.
#include "platform/advancedOptions.h"

#include "audio/narratorScan.h"

#include <SDL3/SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <imgui_internal.h>

#include "data/detect.h"
#include "data/languages.h"
#include "platform/config.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/menuFonts.h"
#include "platform/optionsStyle.h"
#include "platform/optionsTexts.h"
#include "platform/platformMain.h"
#include "platform/touchControls.h"
#include "platform/window.h"

PictureExportServices pictureExports;
std::vector<std::string> (*listNarratorVoices)() = nullptr;

bool optionsWindowOpen = false;
bool optionsWasOpen = false;
ControlsWindowState controlsWindowState;
SubWindowState audioWindowState;
SubWindowState cheatsWindowState;
std::vector<BindingList> editedBindings(kActionCount);

static bool s_backPressPending = false;
static bool s_nonModalPopupOpen = false;
static bool s_bindingCaptureActive = false;
static std::vector<std::string> s_narratorVoiceList;
static std::string s_rendererAtFirstDraw;
static bool s_rendererSeen = false;
static bool s_optionsPopupWasOpen = false;
static bool s_cheatsPopupWasOpen = false;

// --- Language and theme ---

int32_t getUiLanguageIndex() { return uiLanguageIndexOf(languageFile.c_str()); }

void applyGameTheme() { themePalette = makeThemePalette(gameId); }

static const char* onOff(bool v) { return v ? "true" : "false"; }

// --- Integer scaling rows ---

static int32_t integerScaleWidthFactor(int32_t value, int32_t aspect)
{
    const int32_t k = aspect != 0 ? value : (5 * value + 3) / 6;
    return std::max(k, 1);
}

void formatIntegerScaleLabel(int32_t value, int32_t aspect, int32_t language, char* out, size_t size)
{
    if (value == 0)
        snprintf(out, size, "%s", optionText(19, language));
    else if (value < 0)
        snprintf(out, size, "%s", optionText(20, language));
    else
        snprintf(out, size, "%d × %d", integerScaleWidthFactor(value, aspect) * 320, value * 200);
}

std::vector<int32_t> integerScaleChoices(int32_t aspect, int32_t desktopWidth, int32_t desktopHeight)
{
    std::vector<int32_t> out = {0, -1};
    for (int32_t n = 1; n <= 21; ++n) {
        const int32_t k = integerScaleWidthFactor(n, aspect);
        if (aspect == 0 && 4 * std::abs(6 * k - 5 * n) > n) continue;
        if (desktopWidth > 0 && desktopHeight > 0 && (k * 320 > desktopWidth || n * 200 > desktopHeight)) continue;
        out.push_back(n);
    }
    return out;
}

ResolutionSize integerResolutionSize(int32_t value, ResolutionSize full)
{
    if (value <= 0) return full;
    int32_t d = 1;
    if (value > 1 && full.width >= 320 && full.height / 200 >= 1) {
        const int32_t a = full.width / 320, b = full.height / 200;
        for (int32_t c = value; c >= 2; --c)
            if (a % c == 0 && b % c == 0) {
                d = c;
                break;
            }
    }
    return {d * 320, d * 200};
}

std::vector<int32_t> integerResolutionChoices(ResolutionSize full)
{
    std::vector<int32_t> out = {0};
    for (int32_t m = 21; m >= 1; --m) {
        const ResolutionSize s = integerResolutionSize(m, full);
        if (s.width == m * 320 && (s.width != full.width || s.height != full.height)) out.push_back(m);
    }
    return out;
}

static void formatResolutionSize(ResolutionSize s, int32_t language, char* out, size_t size)
{
    if (s.width == 320 && s.height == 200)
        snprintf(out, size, "%d × %d (%s)", 320, 200, optionText(16, language));
    else if (s.width == 0 || s.height == 0)
        snprintf(out, size, "%s", optionText(15, language));
    else
        snprintf(out, size, "%d × %d", s.width, s.height);
}

// --- Row combos ---

static void drawResolutionCombo(const OptionRows& rows, int32_t* resolution, bool disabled)
{
    static const int32_t resolutions[] = {0, 320, 640, 1024, 1280, 1440, 1600, 1920};
    auto label = [&rows](int32_t v, char* out, size_t size) {
        if (v <= 0)
            snprintf(out, size, "%s", optionText(15, rows.language));
        else if (v == 320)
            snprintf(out, size, "%d × %d (%s)", 320, 200, optionText(16, rows.language));
        else
            snprintf(out, size, "%d × %d", v, v * 3 / 4);
    };
    ImGui::BeginDisabled(disabled);
    beginOptionRow(rows, optionText(13, rows.language), optionText(14, rows.language));
    char preview[64];
    label(*resolution, preview, sizeof preview);
    if (ImGui::BeginCombo("##resolution", preview)) {
        for (int32_t v : resolutions) {
            char item[64];
            label(v, item, sizeof item);
            if (ImGui::Selectable(item, v == *resolution)) {
                *resolution = v;
                printf("[CFG] Advanced option (F1): resolution=%d\n", v);
            }
        }
        ImGui::EndCombo();
    }
    drawDelayedHelp(optionText(14, rows.language));
    ImGui::EndDisabled();
}

static int32_t rendererIndex(const char* value) { return strcmp(value, "vulkan") == 0 ? 1 : 0; }

static void drawRendererCombo(const OptionRows& rows)
{
    static const char* const values[2] = {"d3d11", "vulkan"};
    static const char* const labels[2] = {"Direct3D 11", "Vulkan"};
    if (!s_rendererSeen) {
        s_rendererSeen = true;
        s_rendererAtFirstDraw = gameConfig.renderer;
    }
    const int32_t current = rendererIndex(gameConfig.renderer);
    beginOptionRow(rows, optionText(53, rows.language), optionText(54, rows.language));
    if (ImGui::BeginCombo("##renderer", labels[current])) {
        for (int32_t i = 0; i < 2; ++i)
            if (ImGui::Selectable(labels[i], i == current)) {
                snprintf(gameConfig.renderer, sizeof gameConfig.renderer, "%s", values[i]);
                printf("[CFG] Advanced option (F1): renderer=%s (from the next start)\n", values[i]);
            }
        ImGui::EndCombo();
    }
    drawDelayedHelp(optionText(54, rows.language));
    if (rendererIndex(s_rendererAtFirstDraw.c_str()) != rendererIndex(gameConfig.renderer))
        ImGui::TextColored(themePalette.titleColour, "%s", optionText(55, rows.language));
}

static void drawIntegerScaleCombo(const OptionRows& rows, int32_t* integerScale, int32_t aspect)
{
    beginOptionRow(rows, optionText(21, rows.language), optionText(18, rows.language));
    char preview[64];
    formatIntegerScaleLabel(*integerScale, aspect, rows.language, preview, sizeof preview);
    if (ImGui::BeginCombo("##integerScale", preview)) {
        for (int32_t v : integerScaleChoices(aspect, uiWindowMetrics.desktopWidth, uiWindowMetrics.desktopHeight)) {
            char item[64];
            formatIntegerScaleLabel(v, aspect, rows.language, item, sizeof item);
            ImGui::PushID(v);
            if (ImGui::Selectable(item, v == *integerScale)) {
                *integerScale = v;
                printf("[CFG] Advanced option (F1): integerScale=%d\n", v);
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    drawDelayedHelp(optionText(18, rows.language));
}

static void drawIntegerResolutionCombo(const OptionRows& rows, int32_t* integerResolution, int32_t integerScale,
                                       int32_t aspect)
{
    ImGui::BeginDisabled(integerScale == 0);
    IntSize picked;
    ResolutionSize full;
    if (pickIntegerScale(integerScale, aspect, uiWindowMetrics.desktopWidth, uiWindowMetrics.desktopHeight, picked))
        full = {picked.width, picked.height};
    beginOptionRow(rows, optionText(22, rows.language), optionText(23, rows.language));
    const ResolutionSize current = integerResolutionSize(*integerResolution, full);
    char preview[64];
    formatResolutionSize(current, rows.language, preview, sizeof preview);
    if (ImGui::BeginCombo("##integerResolution", preview)) {
        for (int32_t m : integerResolutionChoices(full)) {
            const ResolutionSize s = integerResolutionSize(m, full);
            char item[64];
            formatResolutionSize(s, rows.language, item, sizeof item);
            ImGui::PushID(m);
            if (ImGui::Selectable(item, s.width == current.width && s.height == current.height)) {
                *integerResolution = m;
                printf("[CFG] Advanced option (F1): integerResolution=%d\n", m);
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    drawDelayedHelp(optionText(23, rows.language));
    ImGui::EndDisabled();
}

static void drawAntialiasingCombo(const OptionRows& rows, int32_t* antialiasing)
{
    if (*antialiasing < 0 || *antialiasing > 1) *antialiasing = 0;
    beginOptionRow(rows, optionText(50, rows.language), optionText(51, rows.language));
    if (ImGui::BeginCombo("##antialiasing", *antialiasing == 1 ? "FXAA" : optionText(52, rows.language))) {
        if (ImGui::Selectable(optionText(52, rows.language), *antialiasing == 0)) {
            *antialiasing = 0;
            printf("[CFG] Advanced option (F1): antialiasing=%d\n", 0);
        }
        if (ImGui::Selectable("FXAA", *antialiasing == 1)) {
            *antialiasing = 1;
            printf("[CFG] Advanced option (F1): antialiasing=%d\n", 1);
        }
        ImGui::EndCombo();
    }
    drawDelayedHelp(optionText(51, rows.language));
}

// --- The F1 window ---

static void checkRow(const OptionRows& rows, int32_t row, int32_t helpRow, bool* value, const char* logName)
{
    if (ImGui::Checkbox(optionText(row, rows.language), value))
        printf("[CFG] Advanced option (F1): %s=%s\n", logName, onOff(*value));
    drawHelpMarker(optionText(helpRow, rows.language));
}

static void sectionRow(const OptionRows& rows, int32_t row)
{
    ImGui::Spacing();
    ImGui::TextColored(themePalette.sectionColour, "%s", optionText(row, rows.language));
    ImGui::Separator();
}

static int32_t exportState(int32_t (*state)()) { return state ? state() : 0; }
static int32_t exportCount(int32_t (*count)()) { return count ? count() : 0; }

// kind 0 backgrounds, 1 masks, 2 sequences.
static void exportRow(const OptionRows& rows, int32_t kind, int32_t row, int32_t helpRow, void (*start)(),
                      int32_t (*stateOf)(), int32_t (*countOf)())
{
    const int32_t state = exportState(stateOf);
    ImGui::BeginDisabled(state == 1);
    if (ImGui::Button(optionText(row, rows.language)) && start) start();
    ImGui::EndDisabled();
    drawHelpMarker(optionText(helpRow, rows.language));
    const int32_t count = exportCount(countOf);
    const ImVec4 c = themePalette.titleColour;
    if (state == 1)
        ImGui::TextColored(c, "%s %d", optionText(30, rows.language), count);
    else if (state == 2 && kind == 0)
        ImGui::TextColored(c, "%s (%d)", optionText(31, rows.language), count);
    else if (state == 2)
        ImGui::TextColored(c, "%d %s", count, optionText(kind == 1 ? 35 : 38, rows.language));
    else if (state == 3)
        ImGui::TextColored(c, "%s", optionText(32, rows.language));
}

static void touchScroll()
{
    ImGuiIO& io = ImGui::GetIO();
    if (io.MouseSource != ImGuiMouseSource_TouchScreen || !ImGui::IsMouseDragging(ImGuiMouseButton_Left)) return;
    if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
        return;
    if (ImGui::IsAnyItemActive()) {
        const ImVec2 drag = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left);
        if (std::fabs(drag.x) >= std::fabs(drag.y)) return;   // a slider keeps a sideways drag
        ImGui::ClearActiveID();
    }
    ImGui::SetScrollY(ImGui::GetScrollY() - io.MouseDelta.y);
}

static void drawMainOptions(float scale, float W)
{
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(W, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSizeConstraints(ImVec2(W, 0), ImVec2(W, 0.94f * io.DisplaySize.y));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoSavedSettings;
    if (!ImGui::Begin("##advancedOptions", nullptr, flags)) {
        ImGui::End();
        return;
    }
    GameConfig& c = gameConfig;
    OptionRows rows;
    rows.language = getUiLanguageIndex();
    rows.labelX = 0.4f * W;
    const int32_t lang = rows.language;

    if (const ImFont* title = getMenuFonts().title) ImGui::PushFont(const_cast<ImFont*>(title), title->LegacySize);
    ImGui::TextColored(themePalette.titleColour, "%s", optionText(0, lang));
    if (getMenuFonts().title) ImGui::PopFont();
    ImGui::Spacing();

    // 1: frame limit
    static const int32_t frameLimits[] = {30, 60, 120, 144, 0};
    beginOptionRow(rows, optionText(1, lang), optionText(3, lang));
    char preview[64];
    if (c.frameLimit < 1)
        snprintf(preview, sizeof preview, "%s", optionText(2, lang));
    else
        snprintf(preview, sizeof preview, "%d", c.frameLimit);
    if (ImGui::BeginCombo("##framelimit", preview)) {
        for (int32_t v : frameLimits) {
            char item[64];
            if (v == 0)
                snprintf(item, sizeof item, "%s", optionText(2, lang));
            else
                snprintf(item, sizeof item, "%d", v);
            if (ImGui::Selectable(item, v == c.frameLimit)) {
                c.frameLimit = v;
                printf("[CFG] Advanced option (F1): frameLimit=%d\n", v);
            }
        }
        ImGui::EndCombo();
    }
    drawDelayedHelp(optionText(3, lang));

    // 2: vsync; 3: aspect
    checkRow(rows, 4, 5, &c.vsync, "vsync");
    if (c.aspect < 0 || c.aspect > 2) c.aspect = 0;
    beginOptionRow(rows, optionText(6, lang), optionText(7, lang));
    if (ImGui::BeginCombo("##aspect", optionText(8 + c.aspect, lang))) {
        for (int32_t v = 0; v < 3; ++v) {
            const ImGuiSelectableFlags f = v == 2 && !windowIsFullscreen ? ImGuiSelectableFlags_Disabled : 0;
            if (ImGui::Selectable(optionText(8 + v, lang), v == c.aspect, f)) {
                c.aspect = v;
                printf("[CFG] Advanced option (F1): aspect=%d\n", v);
            }
        }
        ImGui::EndCombo();
    }
    drawDelayedHelp(optionText(7, lang));

    // 4: resolution; 5: fullscreen; 6: renderer
    drawResolutionCombo(rows, &c.resolution, c.integerScale != 0);
    bool fullscreen = windowIsFullscreen;
    if (ImGui::Checkbox(optionText(11, lang), &fullscreen)) {
        fullscreenRequest = true;
        printf("[CFG] Advanced option (F1): fullscreen=%s\n", onOff(fullscreen));
    }
    drawHelpMarker(optionText(12, lang));
    drawRendererCombo(rows);

    // 7-9: integer scaling
    sectionRow(rows, 17);
    drawIntegerScaleCombo(rows, &c.integerScale, c.aspect);
    drawIntegerResolutionCombo(rows, &c.integerResolution, c.integerScale, c.aspect);

    // 10-19: effects
    sectionRow(rows, 39);
    checkRow(rows, 40, 41, &c.filmGrain, "filmGrain");
    checkRow(rows, 42, 43, &c.scanlines, "scanlines");
    ImGui::Indent();
    ImGui::BeginDisabled(!c.scanlines);
    {
        OptionRows indented = rows;
        beginOptionRow(indented, optionText(44, lang), optionText(45, lang));
        if (ImGui::SliderInt("##scanlineLevel", &c.scanlineLevel, 1, 4, "%d", ImGuiSliderFlags_AlwaysClamp))
            printf("[CFG] Advanced option (F1): scanlineLevel=%d\n", c.scanlineLevel);
        drawDelayedHelp(optionText(45, lang));
    }
    ImGui::EndDisabled();
    ImGui::Unindent();
    checkRow(rows, 46, 47, &c.bloom, "bloom");
    checkRow(rows, 48, 49, &c.ssao, "ssao");
    drawAntialiasingCombo(rows, &c.antialiasing);
    checkRow(rows, 56, 57, &c.poseSmoothing, "animationSmoothing");
    checkRow(rows, 26, 27, &c.enhancedText, "enhancedText");
    checkRow(rows, 24, 25, &c.customBackgrounds, "customBackgrounds");

    // 20-22: exports
    const PictureExportServices& e = pictureExports;
    exportRow(rows, 0, 28, 29, e.startBackgroundExport, e.getBackgroundExportState, e.getBackgroundExportCount);
    exportRow(rows, 1, 33, 34, e.startMaskExport, e.getMaskExportState, e.getMaskExportCount);
    if (e.gameHasSequences && e.gameHasSequences())
        exportRow(rows, 2, 36, 37, e.startSequenceExport, e.getSequenceExportState, e.getSequenceExportCount);

    ImGui::Spacing();
    ImGui::Spacing();
    const float bw = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2;
    const float bh = (io.MouseSource == ImGuiMouseSource_TouchScreen ? 44.0f : 34.0f) * scale;
    if (ImGui::Button(optionText(59, lang), ImVec2(bw, bh))) {
        for (int32_t a = 0; a < kActionCount; ++a) editedBindings[a] = getActionBindings(a);
        controlsWindowState.open = controlsWindowState.justOpened = true;
    }
    ImGui::SameLine();
    if (ImGui::Button(optionText(82, lang), ImVec2(bw, bh))) {
        audioWindowState.open = audioWindowState.justOpened = true;
        s_narratorVoiceList = listNarratorVoices ? listNarratorVoices() : std::vector<std::string>();
    }
    if (ImGui::Button(optionText(98, lang), ImVec2(bw, bh))) cheatsWindowState.open = cheatsWindowState.justOpened = true;
    ImGui::SameLine();
    const bool close = ImGui::Button(optionText(58, lang), ImVec2(bw, bh));
    if (close || windowEscapePressed(s_optionsPopupWasOpen)) optionsWindowOpen = false;
    touchScroll();
    ImGui::End();
}

void drawCheatsWindow(float scale)
{
    SubWindowState& state = cheatsWindowState;
    if (!state.open) return;
    const ImGuiIO& io = ImGui::GetIO();
    const int32_t lang = getUiLanguageIndex();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(std::min(io.DisplaySize.x * 0.94f, 460.0f * scale), 0), ImGuiCond_Always);
    if (state.justOpened) ImGui::SetNextWindowFocus();
    state.justOpened = false;
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("##cheatsWindow", nullptr, flags)) {
        if (ImFont* title = getMenuFonts().title) ImGui::PushFont(title, title->LegacySize);
        ImGui::TextColored(themePalette.titleColour, "%s", optionText(98, lang));
        if (getMenuFonts().title) ImGui::PopFont();
        ImGui::Separator();
        ImGui::Spacing();
        if (ImGui::Checkbox(optionText(99, lang), &gameConfig.cheatsEnabled))
            printf("[CFG] Cheats (F1): %s\n", gameConfig.cheatsEnabled ? "enabled" : "disabled");
        drawHelpMarker(optionText(100, lang));
        ImGui::Spacing();
        ImGui::BeginDisabled(!gameConfig.cheatsEnabled);
        ImGui::Indent();
        if (ImGui::Checkbox(optionText(101, lang), &gameConfig.infiniteLife))
            printf("[CFG] Cheats (F1): infiniteLife=%s\n", onOff(gameConfig.infiniteLife));
        drawHelpMarker(optionText(102, lang));
        ImGui::Unindent();
        ImGui::EndDisabled();
        ImGui::Spacing();
        ImGui::Separator();
        if (ImGui::Button(optionText(58, lang), ImVec2(-1, 0)) || windowEscapePressed(s_cheatsPopupWasOpen))
            state.open = false;
    }
    ImGui::End();
}

void drawOptionsWindow()
{
    s_bindingCaptureActive = isControlsCaptureRunning(controlsWindowState);

    // The pad's east button steps back one window when it is let go.
    if (optionsWindowOpen && !s_bindingCaptureActive) {
        if (!s_nonModalPopupOpen && ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false)) s_backPressPending = true;
        if (s_backPressPending && !ImGui::IsKeyDown(ImGuiKey_GamepadFaceRight)) {
            s_backPressPending = false;
            if (controlsWindowState.open)
                controlsWindowState.open = false;
            else if (audioWindowState.open)
                audioWindowState.open = false;
            else if (cheatsWindowState.open)
                cheatsWindowState.open = false;
            else
                optionsWindowOpen = false;
        }
    }
    {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        s_nonModalPopupOpen = !g.OpenPopupStack.empty() &&
                              !(g.OpenPopupStack.back().Window &&
                                (g.OpenPopupStack.back().Window->Flags & ImGuiWindowFlags_Modal));
    }

    if (!optionsWindowOpen) {
        if (optionsWasOpen) {
            optionsWasOpen = false;
            controlsWindowState.open = false;
            controlsWindowState.captureAction = -1;
            controlsWindowState.waitRelease = false;
            bool modern = getAnalogSettings().modernStick, vibration = getAnalogSettings().vibration;
            drawControlsWindow(controlsWindowState, editedBindings, &modern, &vibration, getUiLanguageIndex(),
                               nullptr, false, OptionsUiContext());
            audioWindowState.open = false;
            cheatsWindowState.open = false;
            saveConfig();
        }
        return;
    }
    if (!optionsWasOpen && gamepadOpen) ImGui::SetNavCursorVisible(true);
    optionsWasOpen = true;

    // The options frame: our style and fonts around the windows, the
    // program's own put back after them.
    ImGuiIO& io = ImGui::GetIO();
    const float scale = optionsUiScale(io.DisplaySize.x, io.DisplaySize.y, uiWindowMetrics.displayScale);
    const ImGuiStyle savedStyle = ImGui::GetStyle();
    applyGameTheme();
    applyOptionsStyle({scale, io.MouseSource == ImGuiMouseSource_TouchScreen}, 0.97f);
    ImGui::GetStyle().FontScaleMain = scale / getMenuFontScale();
    ImFont* body = getMenuFonts().body;
    if (body) ImGui::PushFont(body, body->LegacySize);
    const float W = std::min(io.DisplaySize.x * 0.94f, 470.0f * scale);
    const int32_t lang = getUiLanguageIndex();

    if (!controlsWindowState.open && !audioWindowState.open && !cheatsWindowState.open) drawMainOptions(scale, W);

    OptionsUiContext context;
    context.scale = scale;
    context.fontScale = 1.0f;
    context.titleColour = themePalette.titleColour;
    context.titleFont = getMenuFonts().title;
    ImTextureID drawing = 0;
    float aspect = 0.0f;
    if (loadControllerDrawing(&drawing, &aspect)) {
        context.padDrawing = drawing;
        context.padDrawingAspect = aspect;
    }

    AnalogSettings& analog = getAnalogSettings();
    if (drawControlsWindow(controlsWindowState, editedBindings, &analog.modernStick, &analog.vibration, lang,
                           gamepadOpen ? openGamepad : nullptr, false, context)) {
        printf("[CFG] Controls: modern left stick %s, vibration %s\n", analog.modernStick ? "on" : "off",
               analog.vibration ? "on" : "off");
        for (int32_t a = 0; a < kActionCount; ++a) {
            setActionBindings(a, editedBindings[a]);
            printf("[CFG] Controls: %s = %s\n", getActionName(a), formatBindingList(editedBindings[a]).c_str());
        }
    }

    std::string voices = gameConfig.voices;
    const bool adlibBefore = gameConfig.musicAdlib;
    bool* adlib = gameId == 0 || gameId == 2 ? &gameConfig.musicAdlib : nullptr;
    if (drawAudioWindow(audioWindowState, &gameConfig.musicVolume, &gameConfig.soundVolume, adlib, voices,
                        s_narratorVoiceList, lang, false, context)) {
        gameConfig.voices = voices;
        if (gameConfig.musicAdlib != adlibBefore)
            printf("[CFG] Audio: %s music\n", gameConfig.musicAdlib ? "AdLib" : "CD");
    }
    drawCheatsWindow(scale);

    if (body) ImGui::PopFont();
    ImGui::GetStyle() = savedStyle;
}

bool isOptionsWindowOpen() { return optionsWindowOpen; }

bool toggleOptionsWindow()
{
    const bool was = optionsWindowOpen;
    optionsWindowOpen = !optionsWindowOpen;
    return was;
}

bool uiHookOptionsActive()
{
    return optionsWindowOpen || (pictureExports.isExportRunning && pictureExports.isExportRunning());
}

bool isBindingCaptureActive() { return s_bindingCaptureActive; }

void saveOptionsBeforeQuit()
{
    if (optionsWindowOpen || optionsWasOpen) saveConfig();
}

// --- Hooks ---

static void uiHookDrawOptions() { drawOptionsWindow(); }
static void uiHookKey(int32_t) {}
static bool uiHookWantsInput() { return isOptionsWindowOpen(); }
static void uiHookOptionsAction()
{
    if (!isBindingCaptureActive()) toggleOptionsWindow();
}

void installOptionsUiHooks()
{
    buildMenuFonts();
    platformHooks.drawOverlayUi = uiHookDrawOptions;
    platformHooks.onKey = uiHookKey;
    platformHooks.onOptionsAction = uiHookOptionsAction;
    platformHooks.uiWantsInput = uiHookWantsInput;
    hookOptionsActive = uiHookOptionsActive;
    installControllerHelpHook();
    controlsKeyboardState = getKeyboardSnapshot;
    listNarratorVoices = osystem_listNarratorVoices;
}
