#pragma once
// The rows of the advanced options (picture, integer scaling, effects),
// shared by the engine's F1 window and the launcher's options popup. Each
// caller hands its own values and its own change log. Inside an ImGui frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <imgui.h>

#include "platform/optionsWindows.h"

struct AdvancedOptionValues {
    int32_t* frameLimit;
    bool* vsync;
    int32_t* aspect;
    int32_t* resolution;
    bool* fullscreen;   // the value shown; a click toggles it and sets fullscreenToggled
    char* renderer;     // "d3d11", "vulkan"; anything else shows as the first
    size_t rendererSize;
    int32_t* integerScale;
    int32_t* integerResolution;
    bool* filmGrain;
    bool* scanlines;
    int32_t* scanlineLevel;
    bool* bloom;
    bool* ssao;
    int32_t* antialiasing;
    bool* poseSmoothing;
    bool* enhancedText;
    bool* customBackgrounds;
};

struct AdvancedRowsContext {
    OptionRows rows;
    int32_t desktopWidth = 0, desktopHeight = 0;   // 0: unknown
    ImVec4 sectionColour = ImVec4(1, 1, 1, 1);
    ImVec4 noteColour = ImVec4(1, 1, 1, 1);
    ImU32 labelColour = 0;   // the rows' labels; 0 keeps the text colour
    // The renderer when the window first showed; null: no "next start" note.
    const char* rendererAtFirstDraw = nullptr;
    // One call per change: the option's log name and its new value.
    void (*logChange)(const char* name, const char* value) = nullptr;
};

struct AdvancedRowsResult {
    bool changed = false;
    bool fullscreenToggled = false;
};

AdvancedRowsResult drawAdvancedOptionRows(const AdvancedRowsContext& context, AdvancedOptionValues& values);

// --- Row helpers ---

// "Off", "Automatic" or "k*320 x n*200" of an integer-scale value.
void formatIntegerScaleLabel(int32_t value, int32_t aspect, int32_t language, char* out, size_t size);
// The values the "Size" list offers, in order; desktop 0 x 0: unknown.
std::vector<int32_t> integerScaleChoices(int32_t aspect, int32_t desktopWidth, int32_t desktopHeight);
struct ResolutionSize {
    int32_t width = 0, height = 0;
};
// The picture size of an integer-resolution value for the full size (fw, fh).
ResolutionSize integerResolutionSize(int32_t value, ResolutionSize full);
// 0, then m = 21 down to 1 whose size is exact and differs from the full size.
std::vector<int32_t> integerResolutionChoices(ResolutionSize full);

