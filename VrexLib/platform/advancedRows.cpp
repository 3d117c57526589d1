// The rows of the advanced options: the engine's F1 window and the
// launcher's options popup draw these same rows on their own values.
#include "platform/advancedRows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/optionsTexts.h"
#include "platform/window.h"

// The call being drawn (main or game thread, one at a time).
static const AdvancedRowsContext* s_context = nullptr;
// These pointers are valid only during drawAdvancedOptionRows. The helpers below dereference them,
// so they must not be called outside that function.
static AdvancedOptionValues* s_values = nullptr;
static AdvancedRowsResult* s_result = nullptr;

static void logChange(const char* name, const char* value)
{
    // Marks the result as changed even when the caller gave no logger.
    s_result->changed = true;
    if (s_context->logChange) s_context->logChange(name, value);
}

static void logInt(const char* name, int32_t value)
{
    // 16 bytes hold any int32 in decimal, sign included.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    logChange(name, text);
}

static void logBool(const char* name, bool value)
{
    logChange(name, value ? "true" : "false");
}

// The caller's label colour around a row's label (0 keeps the text colour).
static void labelledRow(const OptionRows& rows, const char* label, const char* help)
{
    // A zero colour pushes nothing, so the row keeps the current text colour.
    const ImU32 colour = s_context->labelColour;
    if (colour) ImGui::PushStyleColor(ImGuiCol_Text, colour);
    beginOptionRow(rows, label, help);
    if (colour) ImGui::PopStyleColor();
}

static bool labelledCheckbox(const char* label, bool* value)
{
    const ImU32 colour = s_context->labelColour;
    if (colour) ImGui::PushStyleColor(ImGuiCol_Text, colour);
    const bool changed = ImGui::Checkbox(label, value);
    if (colour) ImGui::PopStyleColor();
    return changed;
}

// Integer scaling picks from the window's own code, shared here so that the
// launcher's rows list the same sizes.
bool pickIntegerScale(int32_t mode, int32_t aspect, int32_t width, int32_t height, IntSize& out)
{
    // A mode of 0 means integer scaling is off. k0 starts at the largest vertical multiple of 200
    // that fits the height, and a positive mode lowers it. A height under 200 makes k0 zero, and
    // the function returns false.
    if (mode == 0) return false;
    int32_t k0 = height / 200;
    if (mode > 0 && mode < k0) k0 = mode;
    // First pass: only multiples whose horizontal factor lies near 4:3.
    // Second pass: every multiple. With a fixed mode only the second runs.
    for (int32_t pass = mode > 0 ? 1 : 0; pass < 2; ++pass) {
        for (int32_t k = k0; k >= 1; --k) {
            int32_t w;
            if (aspect != 0) {
                w = k;
            } else {
                // For aspect 0 the width factor is 5k/6 rounded. Pass 0 skips a k when the
                // rounding error is too large. For k=4: r=5, 4*2=8>4, skipped. For k=5: r=4, 4≤5,
                // kept, giving 1280×1000.
                int32_t r = (5 * k + 3) % 6;
                if (pass == 0 && 4 * std::abs(3 - r) > k) continue;
                w = (5 * k + 3) / 6;   // nearest whole number to 5k / 6
            }
            if (w < 1) w = 1;
            int32_t candidateWidth = 320 * w;
            // Auto mode with aspect 2 uses the whole usable width in 320 steps instead. A width of
            // 1920 gives 1920.
            if (mode == -1 && aspect == 2) candidateWidth = (width / 320) * 320;
            // The search goes from the largest k down, so the first candidate that fits wins. On a
            // 1080-high desktop that is k=5, giving 1280×1000.
            if (candidateWidth >= 320 && candidateWidth <= width) {
                out = {candidateWidth, 200 * k};
                return true;
            }
        }
    }
    return false;
}

// --- Integer scaling rows ---

static int32_t integerScaleWidthFactor(int32_t value, int32_t aspect)
{
    // Uses the same rounding as pickIntegerScale. Value 6 with aspect 0 gives 5, which labels as
    // 1600 × 1200.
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
        // For aspect 0 this drops the multiples that pass 0 of pickIntegerScale would skip. For
        // n=4: k=3, 4*|18-20|=8>4, dropped.
        if (aspect == 0 && 4 * std::abs(6 * k - 5 * n) > n) continue;
        // The desktop limit applies only when both desktop sizes are known (above zero).
        if (desktopWidth > 0 && desktopHeight > 0 && (k * 320 > desktopWidth || n * 200 > desktopHeight)) continue;
        out.push_back(n);
    }
    return out;
}

// The result is the largest divisor c ≤ value shared by width/320 and height/200. If none is
// found, it falls back to 320×200. For full 1920×1200 and value 3, a=b=6 and c=3 gives 960×600.
// For full 1600×1200, a=5 and b=6 have no common divisor, so the result is 320×200.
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
        // A value is listed only when it is itself a common divisor and gives a size different
        // from full. The list runs from the largest down.
        if (s.width == m * 320 && (s.width != full.width || s.height != full.height)) out.push_back(m);
    }
    return out;
}

static void formatResolutionSize(ResolutionSize s, int32_t language, char* out, size_t size)
{
    // 320×200 carries the extra text 16, and a zero size shows text 15.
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
    // Every entry other than 320 is labelled as 4:3, so 640 shows 640 × 480. The row is greyed out
    // while integer scaling is on.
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
    labelledRow(rows, optionText(13, rows.language), optionText(14, rows.language));
    char preview[64];
    label(*resolution, preview, sizeof preview);
    if (ImGui::BeginCombo("##resolution", preview)) {
        for (int32_t v : resolutions) {
            char item[64];
            label(v, item, sizeof item);
            if (ImGui::Selectable(item, v == *resolution)) {
                *resolution = v;
                logInt("resolution", v);
            }
        }
        ImGui::EndCombo();
    }
    drawDelayedHelp(optionText(14, rows.language));
    ImGui::EndDisabled();
}

// Any value other than "vulkan" reads as index 0, Direct3D 11.
static int32_t rendererIndex(const char* value) { return strcmp(value, "vulkan") == 0 ? 1 : 0; }

static void drawRendererCombo(const OptionRows& rows)
{
    static const char* const values[2] = {"d3d11", "vulkan"};
    static const char* const labels[2] = {"Direct3D 11", "Vulkan"};
    char* renderer = s_values->renderer;
    const int32_t current = rendererIndex(renderer);
    labelledRow(rows, optionText(53, rows.language), optionText(54, rows.language));
    if (ImGui::BeginCombo("##renderer", labels[current])) {
        for (int32_t i = 0; i < 2; ++i)
            if (ImGui::Selectable(labels[i], i == current)) {
                // The write is bounded by the caller's buffer size.
                snprintf(renderer, s_values->rendererSize, "%s", values[i]);
                logChange("renderer", values[i]);
            }
        ImGui::EndCombo();
    }
    drawDelayedHelp(optionText(54, rows.language));
    const char* first = s_context->rendererAtFirstDraw;
    // A null first-draw value skips the note.
    if (first && rendererIndex(first) != rendererIndex(renderer))
        ImGui::TextColored(s_context->noteColour, "%s", optionText(55, rows.language));
}

static void drawIntegerScaleCombo(const OptionRows& rows, int32_t* integerScale, int32_t aspect)
{
    labelledRow(rows, optionText(21, rows.language), optionText(18, rows.language));
    char preview[64];
    formatIntegerScaleLabel(*integerScale, aspect, rows.language, preview, sizeof preview);
    if (ImGui::BeginCombo("##integerScale", preview)) {
        for (int32_t v : integerScaleChoices(aspect, s_context->desktopWidth, s_context->desktopHeight)) {
            char item[64];
            formatIntegerScaleLabel(v, aspect, rows.language, item, sizeof item);
            // PushID keeps each entry's ImGui id distinct even when two labels read the same.
            ImGui::PushID(v);
            if (ImGui::Selectable(item, v == *integerScale)) {
                *integerScale = v;
                logInt("integerScale", v);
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
    // If no scale fits, full keeps its initial value.
    if (pickIntegerScale(integerScale, aspect, s_context->desktopWidth, s_context->desktopHeight, picked))
        full = {picked.width, picked.height};
    labelledRow(rows, optionText(22, rows.language), optionText(23, rows.language));
    const ResolutionSize current = integerResolutionSize(*integerResolution, full);
    char preview[64];
    formatResolutionSize(current, rows.language, preview, sizeof preview);
    if (ImGui::BeginCombo("##integerResolution", preview)) {
        for (int32_t m : integerResolutionChoices(full)) {
            const ResolutionSize s = integerResolutionSize(m, full);
            char item[64];
            formatResolutionSize(s, rows.language, item, sizeof item);
            ImGui::PushID(m);
            // Entries are matched by the size they give, not by m, because several m can give the
            // same size.
            if (ImGui::Selectable(item, s.width == current.width && s.height == current.height)) {
                *integerResolution = m;
                logInt("integerResolution", m);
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
    // Any out-of-range value is reset to 0 before drawing.
    if (*antialiasing < 0 || *antialiasing > 1) *antialiasing = 0;
    labelledRow(rows, optionText(50, rows.language), optionText(51, rows.language));
    if (ImGui::BeginCombo("##antialiasing", *antialiasing == 1 ? "FXAA" : optionText(52, rows.language))) {
        if (ImGui::Selectable(optionText(52, rows.language), *antialiasing == 0)) {
            *antialiasing = 0;
            logInt("antialiasing", 0);
        }
        if (ImGui::Selectable("FXAA", *antialiasing == 1)) {
            *antialiasing = 1;
            logInt("antialiasing", 1);
        }
        ImGui::EndCombo();
    }
    drawDelayedHelp(optionText(51, rows.language));
}

static void checkRow(const OptionRows& rows, int32_t row, int32_t helpRow, bool* value, const char* logName)
{
    if (labelledCheckbox(optionText(row, rows.language), value))
        logBool(logName, *value);
    drawHelpMarker(optionText(helpRow, rows.language));
}

static void sectionRow(const OptionRows& rows, int32_t row)
{
    ImGui::Spacing();
    ImGui::TextColored(s_context->sectionColour, "%s", optionText(row, rows.language));
    ImGui::Separator();
}

// --- The rows ---

AdvancedRowsResult drawAdvancedOptionRows(const AdvancedRowsContext& context, AdvancedOptionValues& values)
{
    AdvancedRowsResult result;
    s_context = &context;
    s_values = &values;
    s_result = &result;
    // References into the caller's values, so every row writes straight through to the caller.
    struct {
        int32_t& frameLimit;
        int32_t& aspect;
        int32_t& resolution;
        int32_t& integerScale;
        int32_t& integerResolution;
        bool& vsync;
        bool& filmGrain;
        bool& scanlines;
        int32_t& scanlineLevel;
        bool& bloom;
        bool& ssao;
        int32_t& antialiasing;
        bool& poseSmoothing;
        bool& enhancedText;
        bool& customBackgrounds;
    } c{*values.frameLimit, *values.aspect, *values.resolution, *values.integerScale, *values.integerResolution, *values.vsync, *values.filmGrain,
        *values.scanlines, *values.scanlineLevel, *values.bloom, *values.ssao, *values.antialiasing, *values.poseSmoothing, *values.enhancedText,
        *values.customBackgrounds};
    const OptionRows& rows = context.rows;
    const int32_t lang = rows.language;

    // 1: frame limit
    static const int32_t frameLimits[] = {30, 60, 120, 144, 0};
    labelledRow(rows, optionText(1, lang), optionText(3, lang));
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
                logInt("frameLimit", v);
            }
        }
        ImGui::EndCombo();
    }
    drawDelayedHelp(optionText(3, lang));

    // 2: vsync; 3: aspect
    checkRow(rows, 4, 5, &c.vsync, "vsync");
    // Out-of-range aspects reset to 0. Choice 2 can only be picked while fullscreen is on.
    if (c.aspect < 0 || c.aspect > 2) c.aspect = 0;
    labelledRow(rows, optionText(6, lang), optionText(7, lang));
    if (ImGui::BeginCombo("##aspect", optionText(8 + c.aspect, lang))) {
        for (int32_t v = 0; v < 3; ++v) {
            const ImGuiSelectableFlags f = v == 2 && !*values.fullscreen ? ImGuiSelectableFlags_Disabled : 0;
            if (ImGui::Selectable(optionText(8 + v, lang), v == c.aspect, f)) {
                c.aspect = v;
                logInt("aspect", v);
            }
        }
        ImGui::EndCombo();
    }
    drawDelayedHelp(optionText(7, lang));

    // 4: resolution; 5: fullscreen; 6: renderer
    drawResolutionCombo(rows, &c.resolution, c.integerScale != 0);
    if (labelledCheckbox(optionText(11, lang), values.fullscreen)) {
        s_result->fullscreenToggled = true;
        logBool("fullscreen", *values.fullscreen);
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
        labelledRow(indented, optionText(44, lang), optionText(45, lang));
        // AlwaysClamp keeps the level within 1..4, even for typed input.
        if (ImGui::SliderInt("##scanlineLevel", &c.scanlineLevel, 1, 4, "%d", ImGuiSliderFlags_AlwaysClamp))
            logInt("scanlineLevel", c.scanlineLevel);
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

    // The statics are cleared so that no helper can reach this call's locals after it returns.
    s_context = nullptr;
    s_values = nullptr;
    s_result = nullptr;
    return result;
}
