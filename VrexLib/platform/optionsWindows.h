#pragma once
// What the options, audio and controls windows share: the context the F1
// window hands to the others, the sub-window state, and the small widgets of
// every row. Shared with the launcher: no engine state. Game thread (engine)
// or main thread (launcher), inside an ImGui frame.
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

struct OptionsUiContext {
    float scale = 1.0f;
    float fontScale = 0.0f;          // window font scale; <= 0 stands for scale
    ImVec4 titleColour = ImVec4(1, 1, 1, 1);
    ImFont* titleFont = nullptr;     // null keeps the current font
    ImTextureID padDrawing = 0;      // 0: no controller drawing
    float padDrawingAspect = 0.0f;   // height / width, 0 without a drawing
};

struct SubWindowState {
    bool open = false;
    bool justOpened = false;       // set with open by the opener, served on the first frame
    bool closeRequested = false;   // closed from outside, as by CLOSE
};

// One window's rows: language, label column and whether a row changed.
struct OptionRows {
    int32_t language = 0;
    float labelX = 0.0f;
    bool changed = false;
};

// "(?)" after the widget before it: hover or focus shows the help, a press
// opens it as a popup (the only way on a touch screen).
void drawHelpMarker(const char* text);
// The help as a tooltip once keyboard or gamepad focus rested 4 s on the
// widget before it.
void drawDelayedHelp(const char* text);
bool isNavFocusHeld();
// Pushes three colours (popup background, border, text); the caller pops three.
void pushTooltipColours();
// Label, help marker, and the cursor at the label column with the control's
// width set to the rest of the line.
void beginOptionRow(const OptionRows& rows, const char* label, const char* help);
// A 0..100 slider row.
void drawSliderRow(OptionRows& rows, const char* id, int32_t labelRow, int32_t helpRow, int32_t* value);
// The title of a window: the context's title font and colour, a separator, a spacing.
void drawWindowTitle(const OptionsUiContext& context, const char* text);

// The audio window (engine F1 and launcher). Returns true when a volume, the
// music source or the voice set changed during the call. musicAdlib null
// hides the music-type row.
bool drawAudioWindow(SubWindowState& state, int32_t* musicVolume, int32_t* soundVolume, bool* musicAdlib,
                     std::string& voices, const std::vector<std::string>& voiceList, int32_t language, bool modal,
                     const OptionsUiContext& context);
// "" gives "English"; the five known folder names (any case) their row;
// anything else its own name.
std::string translateVoiceFolderName(const std::string& folder, int32_t language);

// Escape newly pressed for the window being drawn: not while an item is
// active, nor on the frame it closes a list or help popup of this window.
// popupWasOpen is the window's memory of the previous frame.
bool windowEscapePressed(bool& popupWasOpen);
