/*
 * Small ImGui widgets shared by the options windows: a "(?)" help marker whose help shows on
 * hover, on a focus rest or in a popup opened by a press, label and slider rows aligned on a label
 * column, a styled window title, and an Escape test that ignores the frame a popup closes. Help
 * also appears once keyboard or gamepad focus rests 4 s on one item. The rest timer lives in two
 * file-level statics shared by every caller, so one timer follows the single navigation focus. All
 * calls run inside an ImGui frame, between a window's Begin and End, and most act on the last
 * drawn item.
 */
#include "platform/optionsWindows.h"

#include <imgui_internal.h>

#include "platform/optionsStyle.h"
#include "platform/optionsTexts.h"

// --- Help marker and delayed help ---

static ImGuiID s_lastNavId = 0;
// The nav item seen on the last call and the time it became current; both reset whenever the
// focused item changes or the nav cursor hides (id 0).
static double s_navRestStart = 0.0;

static bool isTouchSource()
{
    return ImGui::GetIO().MouseSource == ImGuiMouseSource_TouchScreen;
}

void pushTooltipColours()
{
    ImGui::PushStyleColor(ImGuiCol_PopupBg, themePalette.tooltipBg);
    ImGui::PushStyleColor(ImGuiCol_Border, themePalette.accentLight);
    ImGui::PushStyleColor(ImGuiCol_Text, themePalette.accent);
}

static void wrappedHelpText(const char* text)
{
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 22.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
}

bool isNavFocusHeld()
{
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // A hidden nav cursor counts as no focus, so switching to the mouse restarts the 4 s rest.
    const ImGuiID navId = g.NavCursorVisible ? g.NavId : 0;
    if (navId != s_lastNavId) {
        s_lastNavId = navId;
        s_navRestStart = ImGui::GetTime();
    }
    // IsItemFocused refers to the last drawn item, so the same call answers for whichever widget
    // was drawn just before it.
    return navId != 0 && ImGui::IsItemFocused() && ImGui::GetIO().NavVisible &&
           ImGui::GetTime() - s_navRestStart >= 4.0;
}

void drawHelpMarker(const char* text)
{
    // Called before the button, this tests the widget the marker follows; the call after the
    // button tests the marker itself.
    const bool held = isNavFocusHeld();
    ImGui::SameLine();
    ImGui::PushID(text);
    const ImVec2 t = ImGui::CalcTextSize("(?)");
    const ImGuiStyle& style = ImGui::GetStyle();
    const bool touch = isTouchSource();
    // Touch gets a square finger target: with a 20x16 text and a frame padding of 4, max(28, 32)
    // gives 32x32. The mouse gets the text width at frame height so the marker lines up with the
    // row.
    ImVec2 size = touch ? ImVec2(std::max(t.x + 2 * style.FramePadding.x, 2 * t.y),
                                 std::max(t.x + 2 * style.FramePadding.x, 2 * t.y))
                        : ImVec2(t.x, ImGui::GetFrameHeight());
    // Invisible buttons stay out of keyboard and gamepad navigation unless
    // they ask: without it a gamepad could never reach the help.
    const bool pressed = ImGui::InvisibleButton("##help", size, ImGuiButtonFlags_EnableNav);
    const bool hovered = ImGui::IsItemHovered() && !touch;
    const bool focused = ImGui::IsItemFocused() && ImGui::GetIO().NavVisible;
    const bool heldHere = isNavFocusHeld();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    const ImVec2 at((min.x + max.x - t.x) * 0.5f, (min.y + max.y - t.y) * 0.5f);
    ImGui::GetWindowDrawList()->AddText(at, hovered || focused ? themePalette.accentLight : themePalette.disabledText,
                                        "(?)");
    drawFocusFrame(min, max, 4.0f, themePalette.accentLight);
    if (pressed) ImGui::OpenPopup("##helpPopup");
    pushTooltipColours();
    // The colours are pushed before BeginPopup so the popup window takes them; both branches pop
    // all three before the tooltip pushes its own set.
    if (ImGui::BeginPopup("##helpPopup")) {
        wrappedHelpText(text);
        ImGui::EndPopup();
        ImGui::PopStyleColor(3);
    } else {
        ImGui::PopStyleColor(3);
        if (hovered || heldHere || held) {
            pushTooltipColours();
            ImGui::BeginTooltip();
            wrappedHelpText(text);
            ImGui::EndTooltip();
            ImGui::PopStyleColor(3);
        }
    }
    ImGui::PopID();
}

void drawDelayedHelp(const char* text)
{
    if (!isNavFocusHeld()) return;
    // No tooltip while any popup is open, so it never covers a list or the help popup.
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) return;
    pushTooltipColours();
    ImGui::BeginTooltip();
    wrappedHelpText(text);
    ImGui::EndTooltip();
    ImGui::PopStyleColor(3);
}

// --- Rows ---

void beginOptionRow(const OptionRows& rows, const char* label, const char* help)
{
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    drawHelpMarker(help);
    ImGui::SameLine();
    // Only moves right: a label longer than the column pushes the control along instead of
    // overlapping it.
    if (ImGui::GetCursorPosX() < rows.labelX) ImGui::SetCursorPosX(rows.labelX);
    ImGui::SetNextItemWidth(-1);
}

void drawSliderRow(OptionRows& rows, const char* id, int32_t labelRow, int32_t helpRow, int32_t* value)
{
    const char* help = optionText(helpRow, rows.language);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(optionText(labelRow, rows.language));
    drawHelpMarker(help);
    // Unlike beginOptionRow, this always places the slider at labelX.
    ImGui::SameLine(rows.labelX);
    ImGui::SetNextItemWidth(-1);
    // AlwaysClamp keeps typed values in 0..100 as well. changed is only ever set here, never
    // cleared.
    if (ImGui::SliderInt(id, value, 0, 100, "%d", ImGuiSliderFlags_AlwaysClamp)) rows.changed = true;
    drawDelayedHelp(help);
}

void drawWindowTitle(const OptionsUiContext& context, const char* text)
{
    if (context.titleFont) ImGui::PushFont(context.titleFont, context.titleFont->LegacySize);
    ImGui::TextColored(context.titleColour, "%s", text);
    if (context.titleFont) ImGui::PopFont();
    ImGui::Separator();
    ImGui::Spacing();
}

bool windowEscapePressed(bool& popupWasOpen)
{
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // Popups open above the ones being drawn belong to this window.
    const bool popupNow = g.OpenPopupStack.Size > g.BeginPopupStack.Size;
    const bool pressed =
        !popupWasOpen && !popupNow && !ImGui::IsAnyItemActive() && ImGui::IsKeyPressed(ImGuiKey_Escape, false);
    // Trace: a popup is open on frame N, so this is stored true; on N+1 Escape closes it, popupNow
    // is false but popupWasOpen blocks; from N+2 Escape passes.
    popupWasOpen = popupNow;
    return pressed;
}
