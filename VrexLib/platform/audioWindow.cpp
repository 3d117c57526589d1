// The audio window: volumes, music source and narrator voice set. Shared with
// the launcher, which draws it as a modal popup.
#include "platform/optionsWindows.h"

#include <algorithm>
#include <cctype>

#include "platform/optionsTexts.h"

// Maps a voice-set folder to its display text. Empty gives option text 89, the same text the
// combo's empty entry uses. A folder matching one of the five known names, case aside, gives 89
// plus that name's index, so "French" or "FRENCH" gives 90. Any other folder is shown by its own
// name.
std::string translateVoiceFolderName(const std::string& folder, int32_t language)
{
    if (folder.empty()) return optionText(89, language);
    std::string lower = folder;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* const known[] = {"english", "french", "spanish", "italian", "german"};
    for (int32_t i = 0; i < 5; ++i)
        if (lower == known[i]) return optionText(89 + i, language);
    return folder;
}

// One flag for the whole file, handed to windowEscapePressed on each frame the audio window draws,
// whether as a window or as a popup.
static bool s_popupWasOpen = false;

// Begins the window or the modal popup; false when there is nothing to draw
// (the caller then returns at once).
static bool beginSubWindow(SubWindowState& state, const char* id, bool modal, float width)
{
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    // OpenPopup runs only on the frame the window is asked to open; BeginPopupModal below then
    // keeps drawing it on later frames until it closes.
    if (modal && state.justOpened) ImGui::OpenPopup(id);
    const ImGuiIO& io = ImGui::GetIO();
    // Re-centred on every frame: the pivot of 0.5, 0.5 puts the window's middle on the display's
    // middle.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    // The width is the smaller of the given width and 94% of the display, and a height of 0 lets
    // the window fit its content. For example, a display 800 wide and a width of 920 gives 752.
    ImGui::SetNextWindowSize(ImVec2(std::min(io.DisplaySize.x * 0.94f, width), 0.0f), ImGuiCond_Always);
    if (!modal) {
        if (state.justOpened) ImGui::SetNextWindowFocus();
        state.justOpened = false;
        // ImGui needs End after every Begin, even when Begin returns false, so End is called here
        // before giving up.
        if (!ImGui::Begin(id, nullptr, flags)) {
            ImGui::End();
            return false;
        }
        return true;
    }
    state.justOpened = false;
    // A modal that ImGui does not show marks the state closed, so on later frames the caller
    // returns at its first check.
    if (!ImGui::BeginPopupModal(id, nullptr, flags)) {
        state.open = false;
        return false;
    }
    return true;
}

// Returns true on a frame where any value changed, so the caller can store the settings, and false
// while closed. Each Begin call below is matched by its End or EndPopup before returning.
bool drawAudioWindow(SubWindowState& state, int32_t* musicVolume, int32_t* soundVolume, bool* musicAdlib,
                     std::string& voices, const std::vector<std::string>& voiceList, int32_t language, bool modal,
                     const OptionsUiContext& context)
{
    if (!state.open) return false;
    if (!beginSubWindow(state, "##audioWindow", modal, 460.0f * context.scale)) return false;

    // A positive fontScale wins; otherwise the window's layout scale also scales the text.
    ImGui::SetWindowFontScale(context.fontScale > 0.0f ? context.fontScale : context.scale);
    drawWindowTitle(context, optionText(82, language));

    OptionRows rows;
    rows.language = language;
    // Labels take 45% of the width the window offers.
    rows.labelX = ImGui::GetContentRegionAvail().x * 0.45f;
    drawSliderRow(rows, "##musicVolume", 83, 84, musicVolume);
    drawSliderRow(rows, "##soundVolume", 85, 86, soundVolume);

    // A null musicAdlib leaves out the music-source row entirely.
    if (musicAdlib) {
        beginOptionRow(rows, optionText(94, language), optionText(95, language));
        if (ImGui::BeginCombo("##musicSource", optionText(*musicAdlib ? 97 : 96, language))) {
            // Each choice marks a change only when it differs from the current value, so clicking
            // the entry already chosen changes nothing.
            if (ImGui::Selectable(optionText(96, language), !*musicAdlib) && *musicAdlib) {
                *musicAdlib = false;
                rows.changed = true;
            }
            if (ImGui::Selectable(optionText(97, language), *musicAdlib) && !*musicAdlib) {
                *musicAdlib = true;
                rows.changed = true;
            }
            ImGui::EndCombo();
        }
        drawDelayedHelp(optionText(95, language));
    }

    // A stored set whose folder is gone falls back to the game's own narrator.
    if (!voices.empty() && std::find(voiceList.begin(), voiceList.end(), voices) == voiceList.end()) {
        voices.clear();
        // Reported as a change so the caller can store the cleared value.
        rows.changed = true;
    }
    beginOptionRow(rows, optionText(87, language), optionText(88, language));
    // With no voice sets found, the combo is shown greyed out. EndDisabled sits outside the
    // combo's if, so the pair always matches.
    ImGui::BeginDisabled(voiceList.empty());
    if (ImGui::BeginCombo("##voices", translateVoiceFolderName(voices, language).c_str())) {
        if (ImGui::Selectable(optionText(89, language), voices.empty()) && !voices.empty()) {
            voices.clear();
            rows.changed = true;
        }
        for (size_t i = 0; i < voiceList.size(); ++i) {
            // IDs come from the index because two folders such as "English" and "english" show the
            // same label, and ImGui would otherwise give both entries one ID.
            ImGui::PushID(static_cast<int>(i));
            const std::string label = translateVoiceFolderName(voiceList[i], language);
            if (ImGui::Selectable(label.c_str(), voiceList[i] == voices) && voiceList[i] != voices) {
                voices = voiceList[i];
                rows.changed = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    drawDelayedHelp(optionText(88, language));

    ImGui::Spacing();
    ImGui::Separator();
    // Closes on the button, on Escape, or on a request set from outside; the request is cleared
    // once acted on.
    const bool close = ImGui::Button(optionText(58, language), ImVec2(-1, 0)) ||
                       windowEscapePressed(s_popupWasOpen) ||
                       state.closeRequested;
    if (close) {
        state.closeRequested = false;
        state.open = false;
        // CloseCurrentPopup is only valid inside the popup, so it comes before EndPopup.
        if (modal) ImGui::CloseCurrentPopup();
    }
    if (modal)
        ImGui::EndPopup();
    else
        ImGui::End();
    return rows.changed;
}
