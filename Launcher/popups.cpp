// Index: popup frame and buttons, about, game files, options not saved,
// controls and audio windows.
#include "popups.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_misc.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_video.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gameConfig.h"
#include "launcherConfig.h"
#include "launcherTexts.h"
#include "covers.h"
#include "folderPicker.h"
#include "launcherFileCheck.h"
#include "popups.h"
#include "screens.h"
#include "updater.h"
#include "platform/advancedRows.h"
#include "platform/controlsWindow.h"
#include "platform/optionsTexts.h"
#include "platform/optionsWindows.h"
#include "screens.h"
#include "startGame.h"

// Comes from a build setting. When it is an empty string, the about popup disables its project
// page button.
const char* const projectPageAddress = VREX_PROJECT_PAGE_ADDRESS;
// Copied into the credit line of the about popup through the format text `launcherText(40)`.
const char* const makerName = "the Ashgrove team";

// State of the files popup's checkbox, kept across frames. Both buttons reset it to false, so the
// next time the popup opens it starts unchecked.
static bool s_dontWarnAgain = false;

// --- Frame and buttons ---

bool beginLauncherPopup(const char* id, const LauncherMetrics& metrics)
{
    const ImGuiIO& io = ImGui::GetIO();
    const float s = metrics.scale;
    // The popup is 94% of the display width, capped at 480 scaled pixels. At scale 1 an 800-pixel
    // display gives min(752, 480) = 480, and a 400-pixel display gives 376.
    const float w = std::min(0.94f * io.DisplaySize.x, 480.0f * s);
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    // The width is fixed and the height grows with the content (auto-resize) up to 94% of the
    // display height. Past that the popup scrolls.
    ImGui::SetNextWindowSizeConstraints(ImVec2(w, 0), ImVec2(w, 0.94f * io.DisplaySize.y));
    // Whole pixels: the auto-fit height is whole, a fractional padding would
    // leave the content half a pixel short and show a scroll bar.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(std::round(24.0f * s), std::round(20.0f * s)));
    // The popup appears only after some caller has opened this id with `ImGui::OpenPopup`. Until
    // then this returns false and nothing is drawn.
    const bool open = ImGui::BeginPopupModal(
        id, nullptr,
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    // The padding is pushed before the begin call, so it must be popped here when the popup is
    // closed. When it is open, it stays pushed until `endLauncherPopup` pops it after `EndPopup`.
    if (!open) ImGui::PopStyleVar();
    return open;
}

// Call this only after `beginLauncherPopup` returned true. `EndPopup` comes first, then the
// padding pushed by the begin is popped; the metrics are not used.
void endLauncherPopup(const LauncherMetrics&)
{
    ImGui::EndPopup();
    ImGui::PopStyleVar();
}

void drawPopupTitle(const LauncherFonts& fonts, const char* text)
{
    // The font is pushed at its own size, with 0 passed as the size when `semibold20` is missing.
    ImGui::PushFont(fonts.semibold20, fonts.semibold20 ? fonts.semibold20->LegacySize : 0.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, launcherTheme[kThemeHighlight]);
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

static void wrappedText(ImU32 colour, const char* text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

bool drawSecondaryButton(const char* id, const char* text, ImVec2 pos, ImVec2 size, ImFont* font)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImGui::SetCursorScreenPos(pos);
    // The button is invisible with navigation enabled, so keyboard and gamepad can reach it. Its
    // look is drawn by hand below.
    const bool pressed = ImGui::InvisibleButton(id, size, ImGuiButtonFlags_EnableNav);
    // A focused button counts as hovered, so navigation shows the same highlight as the mouse.
    const bool hovered = ImGui::IsItemHovered() || ImGui::IsItemFocused();
    const ImVec2 max(pos.x + size.x, pos.y + size.y);
    // Hovered or focused selects the other of the two fill entries and the other of the two border
    // entries.
    dl->AddRectFilled(pos, max, launcherTheme[hovered ? 15 : 14], 10.0f);
    dl->AddRect(pos, max, launcherTheme[hovered ? 4 : 3], 10.0f, 0, 1.2f);
    drawFocusFrame(pos, max, 10.0f);
    // The font size centres the text vertically. A 40-pixel button with 16-pixel text puts the
    // text top 12 pixels below `pos`.
    const float fs = font ? font->LegacySize : ImGui::GetFontSize();
    drawCentredText(dl, font, pos.x + size.x / 2, pos.y + (size.y - fs) / 2, launcherTheme[11], text);
    return pressed;
}

PopupButtons drawPopupButtonRow(const char* primaryId, const char* primaryText, const char* secondaryId,
                                const char* secondaryText, const LauncherMetrics& metrics, const LauncherFonts& fonts,
                                bool primaryEnabled)
{
    const float s = metrics.scale;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // Two equal halves with a scaled 10-pixel gap fill the row. With 432 pixels available at scale
    // 1, each button is 211 wide.
    const float w = (ImGui::GetContentRegionAvail().x - 10.0f * s) / 2;
    // On touch the buttons are 44 scaled pixels tall instead of 40.
    const float h = (metrics.touch ? 44.0f : 40.0f) * s;
    PopupButtons out;
    out.primary = drawFrameButton(primaryId, primaryText, start, ImVec2(w, h), fonts.semibold16, primaryEnabled);
    // The spacing here equals the gap subtracted from `w`. This lets the secondary button, placed
    // at the cursor after `SameLine`, end at the right edge of the content.
    ImGui::SameLine(0.0f, 10.0f * s);
    out.secondary =
        drawSecondaryButton(secondaryId, secondaryText, ImGui::GetCursorScreenPos(), ImVec2(w, h), fonts.semibold16);
    // Leaves the scaled 4-pixel gap under the row promised by the header.
    ImGui::Dummy(ImVec2(0.0f, 4.0f * s));
    return out;
}

// --- About ---

void drawAboutPopup(const LauncherMetrics& metrics, const LauncherFonts& fonts)
{
    // The about popup draws only while "##aboutPopup" is open. Closing happens through
    // `CloseCurrentPopup` below.
    if (!beginLauncherPopup("##aboutPopup", metrics)) return;
    drawPopupTitle(fonts, "Noctavel: Ashgrove");
    ImGui::PushStyleColor(ImGuiCol_Text, launcherTheme[12]);
    ImGui::Text("v%s", getCurrentVersion());
    ImGui::PopStyleColor();
    ImGui::Spacing();
    wrappedText(launcherTheme[11], launcherText(39));
    ImGui::Spacing();
    char credit[160];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The maker name is first copied into its own buffer and truncated to 95 bytes. The credit is
    // then formatted from a translated text, which is why the non-literal format warning is
    // silenced. The result is cut at 159 bytes.
    char name[96];
    snprintf(name, sizeof name, "%s", makerName);
    snprintf(credit, sizeof credit, launcherText(40), name);
#pragma GCC diagnostic pop
    wrappedText(launcherTheme[3], credit);
    ImGui::Spacing();
    wrappedText(launcherTheme[12], launcherText(41));
    ImGui::Spacing();
    wrappedText(launcherTheme[11], launcherText(42));
    ImGui::Spacing();
    ImGui::Spacing();
    // A build without a project page has nothing to open.
    const PopupButtons buttons = drawPopupButtonRow("##aboutGithub", launcherText(43), "##aboutClose",
                                                    launcherText(37), metrics, fonts, *projectPageAddress != '\0');
    // When the page cannot be opened, the SDL error is logged and the popup stays open.
    if (buttons.primary && !SDL_OpenURL(projectPageAddress)) launcherLog("Could not open GitHub: %s", SDL_GetError());
    // The back request is read and cleared in the same frame, so one back press closes the popup
    // at most once.
    const bool back = backRequest[kBackAboutPopup];
    backRequest[kBackAboutPopup] = false;
    if (buttons.secondary || back) ImGui::CloseCurrentPopup();
    endLauncherPopup(metrics);
}

// --- Game files ---

std::string listMissingFileNames(const std::vector<std::string>& names)
{
    std::string out;
    // Five names give "a, b, c, d, e". Exactly six give all six without ", ...". Eight give the
    // first six followed by ", ...". No names give an empty string.
    const size_t shown = std::min<size_t>(names.size(), 6);
    for (size_t i = 0; i < shown; ++i) out += (i ? ", " : "") + names[i];
    if (names.size() > 6) out += ", ...";
    return out;
}

void drawFilesPopup(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts)
{
    if (!beginLauncherPopup("##filesPopup", metrics)) return;
    // Two cases share this popup: files are missing, or the files match no known edition. The log
    // lines below name them that way.
    const bool hasMissing = !state.missingFiles.empty();
    drawPopupTitle(fonts, launcherText(hasMissing ? 61 : 55));
    ImGui::Spacing();
    wrappedText(launcherTheme[11], launcherText(hasMissing ? 62 : 56));
    if (hasMissing) {
        ImGui::Spacing();
        wrappedText(launcherTheme[12], listMissingFileNames(state.missingFiles).c_str());
    }
    ImGui::Spacing();
    // Only the no-known-edition case offers "don't warn again"; missing files are always reported.
    if (!hasMissing) ImGui::Checkbox(launcherText(63), &s_dontWarnAgain);
    ImGui::Spacing();
    const PopupButtons buttons =
        drawPopupButtonRow("##filesPlay", launcherText(57), "##filesCancel", launcherText(58), metrics, fonts);
    if (buttons.primary) {
        ImGui::CloseCurrentPopup();
        // The result is remembered only when the box is ticked in the no-known-edition case.
        // `checkAccepted` then marks it in the state as well.
        if (!hasMissing && s_dontWarnAgain) {
            acceptFileCheckResult();
            state.checkAccepted = true;
            launcherLog("Game files in no known edition: the player chose not to be warned again");
        }
        s_dontWarnAgain = false;
        launcherLog("Game files %s: playing anyway", hasMissing ? "missing" : "in no known edition");
        // The key is copied because the member is cleared before `playSelectedGame` runs.
        const std::string key = state.pendingGameKey;
        state.pendingGameKey.clear();
        playSelectedGame(state, key);
    } else if (buttons.secondary) {
        ImGui::CloseCurrentPopup();
        s_dontWarnAgain = false;
        // Cancel drops the pending game, so nothing is started.
        state.pendingGameKey.clear();
    }
    endLauncherPopup(metrics);
}

// --- Options not saved ---

void drawOptionsNotSavedPopup(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts)
{
    // A non-empty `unsavedOptionsPath` opens this popup by itself. Both buttons clear the path;
    // otherwise the popup would reopen on the next frame.
    if (!state.unsavedOptionsPath.empty() && !ImGui::IsPopupOpen("##optionsPopup")) ImGui::OpenPopup("##optionsPopup");
    if (!beginLauncherPopup("##optionsPopup", metrics)) return;
    drawPopupTitle(fonts, launcherText(64));
    ImGui::Spacing();
    wrappedText(launcherTheme[11], launcherText(65));
    ImGui::Spacing();
    wrappedText(launcherTheme[12], state.unsavedOptionsPath.c_str());
    ImGui::Spacing();
    const PopupButtons buttons =
        drawPopupButtonRow("##optionsPlay", launcherText(57), "##optionsCancel", launcherText(58), metrics, fonts);
    if (buttons.primary) {
        ImGui::CloseCurrentPopup();
        launcherLog("Options not saved: playing anyway with the old ones");
        const std::string key = state.pendingGameKey;
        state.pendingGameKey.clear();
        state.unsavedOptionsPath.clear();
        // The launcher config is saved with the path already cleared, before the game program is
        // launched.
        saveLauncherConfig(state);
        const int32_t r = launchGameProgram(state, key);
        // A result of 0 means the game started and the launcher asks to quit. Result 1 and every
        // other result each show their own error text.
        if (r == 0) {
            state.gameStarted = true;
            state.quitRequested = true;
        } else {
            state.playError = launcherText(r == 1 ? 18 : 19);
        }
    } else if (buttons.secondary) {
        ImGui::CloseCurrentPopup();
        state.pendingGameKey.clear();
        state.unsavedOptionsPath.clear();
    }
    endLauncherPopup(metrics);
}

// --- Controls and audio windows ---

static ControlsWindowState s_controls;
// Window states, the narrator sets and the controller drawing are kept at file scope. This lets
// the open calls and the per-frame draw call share them.
static SubWindowState s_audio;
static std::vector<std::string> s_narratorSets;
static SDL_Texture* s_controllerTexture = nullptr;
static float s_controllerAspect = 0.0f;

void setLauncherControllerDrawing(SDL_Texture* texture, float aspect)
{
    s_controllerTexture = texture;
    // Without a texture the aspect is forced to 0, so the controls window gets no drawing size.
    s_controllerAspect = texture ? aspect : 0.0f;
}

void openLauncherControlsWindow()
{
    // `justOpened` travels with `open`; the windows' own code consumes it.
    s_controls.open = s_controls.justOpened = true;
}

void openLauncherAudioWindow(const std::vector<std::string>& narratorSets)
{
    // The narrator sets are stored here, so the audio window shows the list given when it was
    // opened.
    s_narratorSets = narratorSets;
    s_audio.open = s_audio.justOpened = true;
}

bool controlsBindingCaptureActive()
{
    return isControlsCaptureRunning(s_controls);
}

void drawLauncherOptionWindows(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts)
{
    OptionsUiContext context;
    context.scale = metrics.scale;
    context.fontScale = 1.0f;
    context.titleColour = ImGui::ColorConvertU32ToFloat4(launcherTheme[kThemeHighlight]);
    context.titleFont = fonts.semibold20;
    // The SDL texture pointer is passed to ImGui as its texture id by converting it to an integer.
    context.padDrawing = ImTextureID(reinterpret_cast<intptr_t>(s_controllerTexture));
    context.padDrawingAspect = s_controllerAspect;

    LauncherGameConfig& options = state.gameOptions;
    // A back request is consumed even when the window is closed. It becomes a close request only
    // for an open window.
    if (backRequest[kBackControlsWindow]) {
        backRequest[kBackControlsWindow] = false;
        s_controls.closeRequested = s_controls.open;
    }
    if (backRequest[kBackAudioWindow]) {
        backRequest[kBackAudioWindow] = false;
        s_audio.closeRequested = s_audio.open;
    }
    if (s_controls.open) {
        // Resizing to `kActionCount` guarantees one binding list per action for the window and for
        // the log loop below.
        options.bindings.resize(kActionCount);
        // A true result leads to one log line per action, listing its bindings joined by ", ",
        // followed by the stick and vibration settings.
        if (drawControlsWindow(s_controls, options.bindings, &options.modernStick, &options.vibration,
                               uiLanguageIndex, openGamepad, true, context)) {
            for (int32_t a = 0; a < kActionCount; ++a) {
                std::string list;
                for (const Binding& binding : options.bindings[static_cast<size_t>(a)])
                    list += (list.empty() ? "" : ", ") + formatBinding(binding);
                launcherLog("Controls: %s = %s", getActionName(a), list.c_str());
            }
            launcherLog("Controls: modern left stick %s, vibration %s", options.modernStick ? "on" : "off",
                        options.vibration ? "on" : "off");
        }
    }
    if (s_audio.open) {
        // Game 2 gets no music source toggle: a null pointer is passed instead of `musicAdlib`.
        bool* source = state.selectedGame == 2 ? nullptr : &options.musicAdlib;
        if (drawAudioWindow(s_audio, &options.musicVolume, &options.soundVolume, source, options.voices,
                            s_narratorSets, uiLanguageIndex, true, context))
            launcherLog("Audio: music %d (%s), voices and effects %d, narrator %s", options.musicVolume,
                        options.musicAdlib ? "AdLib" : "CD", options.soundVolume,
                        options.voices.empty() ? "of the game" : options.voices.c_str());
    }
}

// --- Advanced options ---

void openLauncherPopup(const char* id)
{
    // Opening a popup needs an ImGui context and a frame in progress. Calls made before the first
    // frame are dropped.
    if (ImGui::GetCurrentContext() && ImGui::GetFrameCount() > 0) ImGui::OpenPopup(id);
}

static void logAdvancedOptionChange(const char* name, const char* value)
{
    launcherLog("Advanced option: %s=%s", name, value);
}

// Carries the list-open state between frames for `windowEscapePressed`.
static bool s_advancedListWasOpen = false;   // for Escape

void drawAdvancedOptionsPopup(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts)
{
    const ImGuiIO& io = ImGui::GetIO();
    const float s = metrics.scale;
    // The frame is the same as in `beginLauncherPopup`, but 520 scaled pixels wide.
    const float w = std::min(0.94f * io.DisplaySize.x, 520.0f * s);
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(w, 0), ImVec2(w, 0.94f * io.DisplaySize.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(std::round(24.0f * s), std::round(20.0f * s)));
    if (!ImGui::BeginPopupModal("##advancedPopup", nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                    ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::PopStyleVar();
        return;
    }
    const int32_t lang = uiLanguageIndex;
    const ImVec4 highlight = ImGui::ColorConvertU32ToFloat4(launcherTheme[kThemeHighlight]);
    ImGui::PushFont(fonts.semibold20, fonts.semibold20 ? fonts.semibold20->LegacySize : 0.0f);
    ImGui::TextColored(highlight, "%s", optionText(0, lang));
    ImGui::PopFont();
    ImGui::Spacing();

    LauncherGameConfig& o = state.gameOptions;
    char renderer[32];
    // The rows edit the renderer name as a 32-byte text buffer, so longer names are cut to 31
    // bytes. The buffer is written back only when a row reports a change.
    snprintf(renderer, sizeof renderer, "%s", o.renderer.c_str());
    AdvancedOptionValues values{&o.frameLimit,   &o.vsync,        &o.aspect,         &o.resolution,
                                &o.fullscreen,   renderer,        sizeof renderer,   &o.integerScale,
                                &o.integerResolution, &o.filmGrain, &o.scanlines,   &o.scanlineLevel,
                                &o.bloom,        &o.ssao,         &o.antialiasing,   &o.poseSmoothing,
                                &o.enhancedText, &o.customBackgrounds};
    AdvancedRowsContext context;
    context.rows.language = lang;
    context.rows.labelX = 0.0f;
    // When the desktop mode cannot be read, the context keeps its own desktop size.
    if (const SDL_DisplayMode* mode = SDL_GetDesktopDisplayMode(SDL_GetPrimaryDisplay())) {
        context.desktopWidth = mode->w;
        context.desktopHeight = mode->h;
    }
    context.sectionColour = highlight;
    context.noteColour = highlight;
    context.labelColour = launcherTheme[kThemeHighlight];
    context.logChange = logAdvancedOptionChange;
    if (drawAdvancedOptionRows(context, values).changed) o.renderer = renderer;

    ImGui::Spacing();
    const float h = (metrics.touch ? 44.0f : 40.0f) * s;
    const bool close = drawSecondaryButton("##closeAdvanced", optionText(58, lang), ImGui::GetCursorScreenPos(),
                                           ImVec2(ImGui::GetContentRegionAvail().x, h), fonts.semibold16);
    const bool back = backRequest[kBackAdvancedPopup];
    backRequest[kBackAdvancedPopup] = false;
    // The close button, a back request and Escape all write the selected game's options file to
    // its data folder before closing.
    if (close || back || windowEscapePressed(s_advancedListWasOpen)) {
        saveLauncherGameConfig(state.dataFolder[state.selectedGame], state);
        ImGui::CloseCurrentPopup();
    }
    ImGui::Dummy(ImVec2(0.0f, 4.0f * s));
    // Touch dragging scrolls this popup because it runs before `EndPopup`. `PopStyleVar` then
    // balances the padding pushed above.
    scrollWithTouchDrag();
    ImGui::EndPopup();
    ImGui::PopStyleVar();
}
