// Index: language and theme, row helpers, the options frame, the F1 window,
// the cheats window, hooks.
#include "platform/advancedOptions.h"
#include "platform/advancedRows.h"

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

// Each start or query slot here may be empty; exportState and exportCount turn an empty slot into
// 0, so the row shows its button and no status line.
PictureExportServices pictureExports;
// installOptionsUiHooks fills this; it is called only when the audio button is pressed, never
// every frame.
std::vector<std::string> (*listNarratorVoices)() = nullptr;

// optionsWasOpen remembers that the last drawOptionsWindow ran with the window open. The first
// call after closing then resets the sub-windows and calls saveConfig once.
bool optionsWindowOpen = false;
bool optionsWasOpen = false;
ControlsWindowState controlsWindowState;
SubWindowState audioWindowState;
SubWindowState cheatsWindowState;
// A working copy of every action's bindings. It is loaded from getActionBindings when the controls
// button is pressed. It goes back through setActionBindings only when drawControlsWindow reports
// true, so unapplied edits are thrown away on the next opening.
std::vector<BindingList> editedBindings(kActionCount);

// Set on the east button's press and acted on at its release, so one press steps back exactly one
// window.
static bool s_backPressPending = false;
// Read from the popup stack at the end of the previous drawOptionsWindow. While a non-modal popup
// such as an open combo is showing, an east-button press does not start a back step.
static bool s_nonModalPopupOpen = false;
// Refreshed first thing in each drawOptionsWindow. While a binding is being captured, the back
// button and the options action are both ignored, so those inputs can be bound.
static bool s_bindingCaptureActive = false;
static std::vector<std::string> s_narratorVoiceList;
// The renderer value seen at the first draw of the main window in this run. s_rendererSeen is
// never cleared, so it stays fixed through later openings, and the rows compare against it to show
// the restart note.
static std::string s_rendererAtFirstDraw;
static bool s_rendererSeen = false;
// Per-window flags passed by reference to windowEscapePressed, which keeps them across frames.
static bool s_optionsPopupWasOpen = false;
static bool s_cheatsPopupWasOpen = false;

// --- Language and theme ---

int32_t getUiLanguageIndex() { return uiLanguageIndexOf(languageFile.c_str()); }

void applyGameTheme() { themePalette = makeThemePalette(gameId); }

// Gives the same "true"/"false" spelling that logBool uses in the rows.
static const char* onOff(bool v) { return v ? "true" : "false"; }

static void logEngineOptionChange(const char* name, const char* value)
{
    // A renderer change is only picked up at the next start, so its log line says so.
    printf("[CFG] Advanced option (F1): %s=%s%s\n", name, value,
           strcmp(name, "renderer") == 0 ? " (from the next start)" : "");
}

// --- The F1 window ---

static int32_t exportState(int32_t (*state)()) { return state ? state() : 0; }
// A missing slot counts as 0, which is the idle state, and as zero files.
static int32_t exportCount(int32_t (*count)()) { return count ? count() : 0; }

// kind 0 backgrounds, 1 masks, 2 sequences.
static void exportRow(const OptionRows& rows, int32_t kind, int32_t row, int32_t helpRow, void (*start)(),
                      int32_t (*stateOf)(), int32_t (*countOf)())
{
    // The button is greyed out while this export runs (state 1). The status line then follows the
    // state: running shows text 30 and the count so far; done shows text 31 with the count in
    // brackets for backgrounds, or the count then text 35 (masks) or text 38 (sequences); failed
    // shows text 32; idle shows nothing.
    const int32_t state = exportState(stateOf);
    ImGui::BeginDisabled(state == 1);
    // The button is drawn even when no start function is set; pressing it then does nothing.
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

// Makes a finger drag scroll the current window. It must be called between Begin and End.
static void touchScroll()
{
    ImGuiIO& io = ImGui::GetIO();
    // Only touch input counts, and only while a left drag is in progress over this window or its
    // children.
    if (io.MouseSource != ImGuiMouseSource_TouchScreen || !ImGui::IsMouseDragging(ImGuiMouseButton_Left)) return;
    if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
        return;
    // If a drag begins on a widget, a mostly vertical drag takes the active id away from it, so
    // the window scrolls instead of the widget changing.
    if (ImGui::IsAnyItemActive()) {
        const ImVec2 drag = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left);
        if (std::fabs(drag.x) >= std::fabs(drag.y)) return;   // a slider keeps a sideways drag
        ImGui::ClearActiveID();
    }
    // Scroll moves against the finger delta so the content follows the finger: dragging down 12
    // pixels lowers ScrollY by 12.
    ImGui::SetScrollY(ImGui::GetScrollY() - io.MouseDelta.y);
}

static void drawMainOptions(float scale, float W)
{
    const ImGuiIO& io = ImGui::GetIO();
    // The window is re-centred every frame at a fixed width W. Its height grows with the content
    // up to 94% of the display height, and past that it scrolls.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(W, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSizeConstraints(ImVec2(W, 0), ImVec2(W, 0.94f * io.DisplaySize.y));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoSavedSettings;
    // ImGui requires End even when Begin returns false.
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

    AdvancedRowsContext rowsContext;
    rowsContext.rows = rows;
    rowsContext.desktopWidth = uiWindowMetrics.desktopWidth;
    rowsContext.desktopHeight = uiWindowMetrics.desktopHeight;
    rowsContext.sectionColour = themePalette.sectionColour;
    rowsContext.noteColour = themePalette.titleColour;
    // Captures the renderer only once per run, before any change made in this window.
    if (!s_rendererSeen) {
        s_rendererSeen = true;
        s_rendererAtFirstDraw = c.renderer;
    }
    rowsContext.rendererAtFirstDraw = s_rendererAtFirstDraw.c_str();
    rowsContext.logChange = logEngineOptionChange;
    bool fullscreen = windowIsFullscreen;
    // Every value points straight into gameConfig, so the rows edit the config in place.
    // Fullscreen is a local copy: a toggle becomes fullscreenRequest instead of changing
    // windowIsFullscreen here.
    AdvancedOptionValues values{&c.frameLimit, &c.vsync,      &c.aspect,        &c.resolution,   &fullscreen,
                                c.renderer,     sizeof c.renderer, &c.integerScale, &c.integerResolution,
                                &c.filmGrain,   &c.scanlines, &c.scanlineLevel, &c.bloom,        &c.ssao,
                                &c.antialiasing, &c.poseSmoothing, &c.enhancedText, &c.customBackgrounds};
    if (drawAdvancedOptionRows(rowsContext, values).fullscreenToggled) fullscreenRequest = true;

    // 20-22: exports
    const PictureExportServices& e = pictureExports;
    exportRow(rows, 0, 28, 29, e.startBackgroundExport, e.getBackgroundExportState, e.getBackgroundExportCount);
    exportRow(rows, 1, 33, 34, e.startMaskExport, e.getMaskExportState, e.getMaskExportCount);
    // The sequence export row appears only when the game reports that it has sequences.
    if (e.gameHasSequences && e.gameHasSequences())
        exportRow(rows, 2, 36, 37, e.startSequenceExport, e.getSequenceExportState, e.getSequenceExportCount);

    ImGui::Spacing();
    ImGui::Spacing();
    // Two buttons per line, each half the free width minus one item spacing. On touch they are 44
    // units tall instead of 34, times scale.
    const float bw = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2;
    const float bh = (io.MouseSource == ImGuiMouseSource_TouchScreen ? 44.0f : 34.0f) * scale;
    if (ImGui::Button(optionText(59, lang), ImVec2(bw, bh))) {
        // Bindings are copied in before the controls window opens, so it always starts from the
        // live bindings.
        for (int32_t a = 0; a < kActionCount; ++a) editedBindings[a] = getActionBindings(a);
        controlsWindowState.open = controlsWindowState.justOpened = true;
    }
    ImGui::SameLine();
    if (ImGui::Button(optionText(82, lang), ImVec2(bw, bh))) {
        audioWindowState.open = audioWindowState.justOpened = true;
        // The voice list is fetched once each time the audio window opens. It is empty when no
        // lister is installed.
        s_narratorVoiceList = listNarratorVoices ? listNarratorVoices() : std::vector<std::string>();
    }
    if (ImGui::Button(optionText(98, lang), ImVec2(bw, bh))) cheatsWindowState.open = cheatsWindowState.justOpened = true;
    ImGui::SameLine();
    const bool close = ImGui::Button(optionText(58, lang), ImVec2(bw, bh));
    // Closing only clears the flag. The next drawOptionsWindow sees optionsWasOpen still set and
    // does the cleanup and the save.
    if (close || windowEscapePressed(s_optionsPopupWasOpen)) optionsWindowOpen = false;
    // Placed before End because touchScroll works on the current window.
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
    // Width is the smaller of 94% of the display and 460 units times scale. Focus is forced only
    // on the frame the window opens, and then the flag is cleared.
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
        // Infinite life keeps its stored value but cannot be changed while cheats are off.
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
    // End runs whether or not Begin returned true.
    ImGui::End();
}

void drawOptionsWindow()
{
    s_bindingCaptureActive = isControlsCaptureRunning(controlsWindowState);

    // The pad's east button steps back one window when it is let go.
    if (optionsWindowOpen && !s_bindingCaptureActive) {
        // Only the first press counts, without key repeat. A press made while a non-modal popup is
        // open is ignored.
        if (!s_nonModalPopupOpen && ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false)) s_backPressPending = true;
        // On release the innermost open window closes first: controls, then audio, then cheats,
        // then the main window. With audio open, one press closes audio and a second press closes
        // the options.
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
        // Computed after the back handling, so the next frame's press check sees this frame's
        // popups. The popup stack comes from imgui_internal.
        ImGuiContext& g = *ImGui::GetCurrentContext();
        s_nonModalPopupOpen = !g.OpenPopupStack.empty() &&
                              !(g.OpenPopupStack.back().Window &&
                                (g.OpenPopupStack.back().Window->Flags & ImGuiWindowFlags_Modal));
    }

    if (!optionsWindowOpen) {
        // Runs once, on the first call after the window closes. It stops any binding capture and
        // closes every sub-window, then saves.
        if (optionsWasOpen) {
            optionsWasOpen = false;
            controlsWindowState.open = false;
            controlsWindowState.captureAction = -1;
            controlsWindowState.waitRelease = false;
            // drawControlsWindow is called once more on the closed state. It gets local copies of
            // the analog settings, so anything it writes to them is discarded.
            bool modern = getAnalogSettings().modernStick, vibration = getAnalogSettings().vibration;
            drawControlsWindow(controlsWindowState, editedBindings, &modern, &vibration, getUiLanguageIndex(),
                               nullptr, false, OptionsUiContext());
            audioWindowState.open = false;
            cheatsWindowState.open = false;
            saveConfig();
        }
        return;
    }
    // When the window opens with a gamepad connected, the navigation cursor is shown right away.
    if (!optionsWasOpen && gamepadOpen) ImGui::SetNavCursorVisible(true);
    optionsWasOpen = true;

    // The options frame: our style and fonts around the windows, the
    // program's own put back after them.
    ImGuiIO& io = ImGui::GetIO();
    const float scale = optionsUiScale(io.DisplaySize.x, io.DisplaySize.y, uiWindowMetrics.displayScale);
    // The program's style is saved here and put back after all windows are drawn.
    // applyOptionsStyle therefore only affects the options windows.
    const ImGuiStyle savedStyle = ImGui::GetStyle();
    applyGameTheme();
    applyOptionsStyle({scale, io.MouseSource == ImGuiMouseSource_TouchScreen}, 0.97f);
    ImGui::GetStyle().FontScaleMain = scale / getMenuFontScale();
    ImFont* body = getMenuFonts().body;
    if (body) ImGui::PushFont(body, body->LegacySize);
    // Main window width: the smaller of 94% of the display and 470 units times scale. For example,
    // a 1280-wide display at scale 1 gives 470.
    const float W = std::min(io.DisplaySize.x * 0.94f, 470.0f * scale);
    const int32_t lang = getUiLanguageIndex();

    // An open sub-window replaces the main window instead of stacking on top of it.
    if (!controlsWindowState.open && !audioWindowState.open && !cheatsWindowState.open) drawMainOptions(scale, W);

    OptionsUiContext context;
    context.scale = scale;
    context.fontScale = 1.0f;
    context.titleColour = themePalette.titleColour;
    context.titleFont = getMenuFonts().title;
    ImTextureID drawing = 0;
    float aspect = 0.0f;
    // If the pad drawing cannot be loaded, the context keeps its defaults.
    if (loadControllerDrawing(&drawing, &aspect)) {
        context.padDrawing = drawing;
        context.padDrawingAspect = aspect;
    }

    AnalogSettings& analog = getAnalogSettings();
    // A true result means the user applied the controls. Only then are the edited bindings copied
    // into the live ones and logged. The pad is passed only while one is open.
    if (drawControlsWindow(controlsWindowState, editedBindings, &analog.modernStick, &analog.vibration, lang,
                           gamepadOpen ? openGamepad : nullptr, false, context)) {
        printf("[CFG] Controls: modern left stick %s, vibration %s\n", analog.modernStick ? "on" : "off",
               analog.vibration ? "on" : "off");
        for (int32_t a = 0; a < kActionCount; ++a) {
            setActionBindings(a, editedBindings[a]);
            printf("[CFG] Controls: %s = %s\n", getActionName(a), formatBindingList(editedBindings[a]).c_str());
        }
    }

    // Voices are edited on a copy and written back only when the audio window reports a change.
    std::string voices = gameConfig.voices;
    const bool adlibBefore = gameConfig.musicAdlib;
    // The AdLib/CD music switch is offered only for gameId 0 and 2; other games pass null.
    // adlibBefore makes sure only a real switch is logged.
    bool* adlib = gameId == 0 || gameId == 2 ? &gameConfig.musicAdlib : nullptr;
    if (drawAudioWindow(audioWindowState, &gameConfig.musicVolume, &gameConfig.soundVolume, adlib, voices,
                        s_narratorVoiceList, lang, false, context)) {
        gameConfig.voices = voices;
        if (gameConfig.musicAdlib != adlibBefore)
            printf("[CFG] Audio: %s music\n", gameConfig.musicAdlib ? "AdLib" : "CD");
    }
    drawCheatsWindow(scale);

    if (body) ImGui::PopFont();
    // The body font is popped before the saved style is restored, the reverse of the order they
    // were set.
    ImGui::GetStyle() = savedStyle;
}

bool isOptionsWindowOpen() { return optionsWindowOpen; }

// Returns the state from before the toggle.
bool toggleOptionsWindow()
{
    const bool was = optionsWindowOpen;
    optionsWindowOpen = !optionsWindowOpen;
    return was;
}

bool uiHookOptionsActive()
{
    // The hook also reports active while a picture export runs, even with the window closed.
    return optionsWindowOpen || (pictureExports.isExportRunning && pictureExports.isExportRunning());
}

bool isBindingCaptureActive() { return s_bindingCaptureActive; }

void saveOptionsBeforeQuit()
{
    // optionsWasOpen also covers a window closed this frame whose closing save has not run yet.
    if (optionsWindowOpen || optionsWasOpen) saveConfig();
}

// --- Hooks ---

static void uiHookDrawOptions() { drawOptionsWindow(); }
// Keys are left to ImGui, so this hook does nothing.
static void uiHookKey(int32_t) {}
static bool uiHookWantsInput() { return isOptionsWindowOpen(); }
static void uiHookOptionsAction()
{
    // The options action is ignored while a binding is being captured, so that key can be bound
    // too.
    if (!isBindingCaptureActive()) toggleOptionsWindow();
}

void installOptionsUiHooks()
{
    // Menu fonts are built before the draw hook is installed, because drawOptionsWindow pushes
    // them.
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
