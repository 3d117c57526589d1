// Index: header and title, play row, settings cards, data folder section.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "launcherTexts.h"
#include "screens.h"

// Keeps the colour's RGB and replaces its alpha byte with `alpha`, which is expected to be 0 to
// 255. For example, `withAlpha(accentLight, 18)` gives a faint tint of the accent colour.
static ImU32 withAlpha(ImU32 colour, int alpha)
{
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
}

// Any `selectedGame` outside 0 to 2 falls back to page 0, so the title and blurb tables are never
// indexed out of range.
static int32_t pageGame(const LauncherView& view)
{
    return view.selectedGame >= 0 && view.selectedGame <= 2 ? view.selectedGame : 0;
}

// --- Header ---

float LauncherDrawContext::fitGameTitle(float width)
{
    // A title wider than the space is shrunk in proportion. For a 600-wide title in 400, the size
    // becomes f × 400 / 600, two thirds of f.
    const float f = s(34);
    const float titleWidth = textWidth(fonts.semibold34, f, gameTitles[pageGame(view)]);
    // The `titleWidth > 0` test prevents a division by zero, and a negative width clamps to a size
    // of 0.
    return titleWidth > width && titleWidth > 0.0f ? f * std::max(width, 0.0f) / titleWidth : f;
}

float LauncherDrawContext::blurbHeight(float width)
{
    // This wrap width must match the one `drawGameHeader` passes for the blurb, so the measured
    // height equals the drawn height. The wrap is kept at 1 or more; a missing font measures as 0.
    const float wrap = std::min(s(470), width);
    if (!fonts.regular15) return 0.0f;
    return fonts.regular15->CalcTextSizeA(s(14.5f), FLT_MAX, std::max(wrap, 1.0f),
                                          launcherText(gameBlurbRows[pageGame(view)]))
        .y;
}

float LauncherDrawContext::drawGameHeader(float x, float y, float width, bool narrow)
{
    // Stacks the publisher line, the title, the blurb, the status chips and the play row. Every
    // vertical offset here is mirrored in `measureGameHeader`, so the two must change together.
    const int32_t game = pageGame(view);
    char publisher[64];
    // The 64-byte buffer truncates a long name. Because the name is read at 6 + game with game at
    // most 2, `gameTitles` must hold at least nine entries.
    snprintf(publisher, sizeof publisher, "CORVANE \xC2\xB7 %s", gameTitles[6 + game]);
    drawList->AddText(fonts.semibold16, s(12.5f), ImVec2(x, y), folderValid ? accentLight : kDimText, publisher);
    const float t = fitGameTitle(width);
    drawList->AddText(fonts.semibold34, t, ImVec2(x, y + s(22)), IM_COL32_WHITE, gameTitles[game]);
    const float wrap = std::min(s(470), width);
    drawList->AddText(fonts.regular15, s(14.5f), ImVec2(x, y + s(22) + t + s(10)), kGreyBlueText,
                      launcherText(gameBlurbRows[game]), nullptr, std::max(wrap, 1.0f));
    const float b = blurbHeight(width);
    const float cy = y + s(22) + t + s(10) + b + s(16);
    // With a valid folder, the kind chip comes first and the second chip is chained 8 to its
    // right. The second chip appears only on page 0, and with a dot colour of 0 it has no dot.
    if (folderValid) {
        float cx = x;
        if (!view.folderKindText.empty())
            cx += drawStatusChip(ImVec2(cx, cy), view.folderKindText.c_str(), kStatusGreen) + s(8);
        if (game == 0 && view.hasVethra) drawStatusChip(ImVec2(cx, cy), "+ Vethra", 0);
    } else {
        // When the folder is invalid, one dim chip is shown; its text differs between no folder
        // set and a folder that was rejected.
        drawStatusChip(ImVec2(x, cy), launcherText(view.dataFolder.empty() ? 81 : 15), kDimText);
    }
    // The play row starts 22 below the bottom of the 26-high chip row.
    return drawPlayRow(x, cy + s(26) + s(22), width, narrow);
}

float LauncherDrawContext::measureGameHeader(float width, bool narrow)
{
    const float b = blurbHeight(width);
    const std::vector<float> items = measurePlayRowItems(width, narrow);
    // Counts play-row lines the same way `drawPlayRow` wraps them. Narrow layout puts the play
    // button alone on the first line and all items on a second line. Wide layout starts with the
    // button's width plus its gap and opens a new line whenever the next item would overflow
    // `width`.
    int rows = 1;
    if (narrow) {
        rows = items.empty() ? 1 : 2;
    } else {
        float used = measurePlayButton() + s(10);
        for (float w : items) {
            if (width + 0.5f < used + w && used > 0) {
                ++rows;
                used = 0;
            }
            used += w + s(10);
        }
    }
    const float r = static_cast<float>(rows);
    // Each row is 48 high with 10 between rows, which matches the 58 step in `drawPlayRow`. Two
    // rows add 2×48 + 10.
    return fitGameTitle(width) + s(22) + s(10) + b + s(16) + s(26) + s(22) + r * s(48) + (r - 1) * s(10);
}

float LauncherDrawContext::drawStatusChip(ImVec2 pos, const char* text, ImU32 dotColour)
{
    // `dotColour` 0 means no dot and no space reserved for it. The returned width lets callers
    // chain chips.
    const float d = dotColour ? s(13) : 0.0f;
    const float tw = textWidth(fonts.regular13, s(12.5f), text);
    const ImVec2 max(pos.x + s(20) + d + tw, pos.y + s(26));
    drawList->AddRectFilled(pos, max, IM_COL32(255, 255, 255, 18), s(13));
    drawList->AddRect(pos, max, IM_COL32(255, 255, 255, 20), s(13), 0, 1.0f);
    if (dotColour) drawList->AddCircleFilled(ImVec2(pos.x + s(14), pos.y + s(13)), s(3.5f), dotColour);
    // Offsetting by 0.55 of the font size centres the text line on the chip's mid-height.
    drawList->AddText(fonts.regular13, s(12.5f), ImVec2(pos.x + s(10) + d, pos.y + s(13) - 0.55f * s(12.5f)),
                      kTextColour, text);
    return max.x - pos.x;
}

// --- Play row ---

const char* LauncherDrawContext::languageMainText()
{
    // An index outside the name list shows the fallback text instead of a language name.
    const int32_t index = view.languageIndex;
    if (index >= 0 && index < static_cast<int32_t>(view.languageNames.size()))
        return view.languageNames[static_cast<size_t>(index)].c_str();
    return launcherText(11);
}

float LauncherDrawContext::measurePlayButton()
{
    // The button is as wide as its caption plus 64, but never narrower than s(120).
    return std::max(textWidth(fonts.semibold16, s(16), launcherText(66)) + s(64), s(120));
}

std::vector<float> LauncherDrawContext::measurePlayRowItems(float width, bool narrow)
{
    std::vector<float> items;
    // The Vethra item needs `selectedGame` to be exactly 0. A page that only falls back to 0 from
    // an out-of-range value gets no such item.
    if (pageGame(view) == 0 && view.selectedGame == 0)
        items.push_back(measureDropdownButton("Vethra", launcherText(80), false));
    if (folderValid && !view.languageNames.empty())
        items.push_back(measureDropdownButton(languageMainText(), launcherText(10), true));
    // In narrow layout the items share the full width equally with gaps of 10. Two items in 300
    // each get (300 − 10) / 2 = 145.
    if (narrow && !items.empty()) {
        const float count = static_cast<float>(items.size());
        for (float& w : items) w = (width - s(10) * (count - 1)) / count;
    }
    return items;
}

float LauncherDrawContext::drawPlayRow(float x, float y, float width, bool narrow)
{
    // Narrow layout gives the play button the whole width and starts the items one 58 step lower;
    // wide layout continues on the same line after a gap of 10.
    const float playWidth = narrow ? width : measurePlayButton();
    drawPlayButton(ImVec2(x, y), ImVec2(playWidth, s(48)));
    float cx = narrow ? x : x + playWidth + s(10);
    float cy = narrow ? y + s(58) : y;
    const std::vector<float> items = measurePlayRowItems(width, narrow);
    const bool vethraFirst = view.selectedGame == 0;
    for (size_t k = 0; k < items.size(); ++k) {
        const float w = items[k];
        // The 0.5 slack absorbs float rounding in the equal narrow widths. The `cx > x` test means
        // an item that is first on its line never wraps, even if it is too wide.
        if (x + width + 0.5f < cx + w && cx > x) {
            cy += s(58);
            cx = x;
        }
        // The first item is the Vethra button exactly when `measurePlayRowItems` pushed it, since
        // both depend on `selectedGame == 0`.
        if (k == 0 && vethraFirst) {
            const bool enabled = folderValid && view.hasVethra;
            if (drawDropdownButton("##veth", "Vethra", launcherText(80), ImVec2(cx, cy), ImVec2(w, s(48)), enabled,
                                   false))
                actions.playVethra = true;
            // `AllowWhenDisabled` lets the tooltip explain why the disabled button does nothing.
            if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                ImGui::SetTooltip("%s", launcherText(folderValid ? 21 : 14));
        } else {
            // With one language or none, the dropdown is disabled and has no arrow, so its popup
            // cannot open.
            const bool several = view.languageNames.size() > 1;
            if (drawDropdownButton("##gamelang", languageMainText(), launcherText(10), ImVec2(cx, cy),
                                   ImVec2(w, s(48)), several, several))
                ImGui::OpenPopup("##gameLanguages");
            // The position and minimum width are set every frame before `BeginPopup`. The list
            // stays anchored under the button and at least as wide as it.
            ImGui::SetNextWindowPos(ImVec2(cx, cy + s(48) + s(4)), ImGuiCond_Always, ImVec2(0, 0));
            ImGui::SetNextWindowSizeConstraints(ImVec2(w, 0), ImVec2(FLT_MAX, FLT_MAX));
            if (ImGui::BeginPopup("##gameLanguages")) {
                for (size_t i = 0; i < view.languageNames.size(); ++i)
                    if (ImGui::Selectable(view.languageNames[i].c_str(),
                                          static_cast<int32_t>(i) == view.languageIndex))
                        actions.gameLanguage = static_cast<int32_t>(i);
                ImGui::EndPopup();
            }
        }
        cx += w + s(10);
    }
    // With no items, the narrow layout's second-line offset is undone, so the row height is just
    // the play button.
    if (narrow && items.empty()) cy -= s(58);
    return cy + s(48);
}

void LauncherDrawContext::drawPlayButton(ImVec2 pos, ImVec2 size)
{
    const float r = s(12);
    const bool enabled = folderValid;
    ImGui::SetCursorScreenPos(pos);
    // The disabled block makes the invisible button inert. The extra `enabled` checks keep the
    // action and hover look from firing anyway.
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::InvisibleButton("##play", size, ImGuiButtonFlags_EnableNav);
    ImGui::EndDisabled();
    const bool hovered = enabled && (ImGui::IsItemHovered() || ImGui::IsItemFocused());
    if (pressed && enabled) actions.play = true;
    if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", launcherText(14));
    const ImVec2 max(pos.x + size.x, pos.y + size.y);
    if (!enabled) {
        drawList->AddRectFilled(pos, max, IM_COL32(255, 255, 255, 14), r);
        drawList->AddRect(pos, max, IM_COL32(255, 255, 255, 22), r, 0, 1.0f);
    } else {
        // Three glow layers are drawn from widest to narrowest. Their alpha adds up towards the
        // button, and the glow extends further below the button than above it.
        for (int k = 3; k >= 1; --k) {
            const float e = 2.0f * static_cast<float>(k) * metrics.scale;
            drawList->AddRectFilled(ImVec2(pos.x - e, pos.y + s(4)),
                                    ImVec2(max.x + e, max.y + 4.0f * static_cast<float>(k) * metrics.scale),
                                    withAlpha(accentLight, hovered ? 30 : 18), r + e);
        }
        drawList->AddRectFilled(pos, max, withAlpha(accentLight, hovered ? 255 : 230), r);
        // This lighter fill covers only the top half, rounded on the top corners only.
        drawList->AddRectFilled(pos, ImVec2(max.x, pos.y + size.y / 2), IM_COL32(255, 255, 255, hovered ? 40 : 26), r,
                                ImDrawFlags_RoundCornersTop);
        drawList->AddRect(pos, max, withAlpha(accentDark, 200), r, 0, metrics.scale);
    }
    drawFocusFrame(pos, max, r);
    const float i = s(11);
    const char* caption = launcherText(66);
    // Centres the triangle, the gap of 10 and the caption as one group inside the button.
    const float left = pos.x + (size.x - (s(10) + i + textWidth(fonts.semibold16, s(16), caption))) / 2;
    const float my = pos.y + size.y / 2;
    const ImU32 colour = enabled ? kPageBase : kDimText;
    // The triangle is `i` wide and 1.24 × `i` tall, centred on the button's mid-line.
    drawList->AddTriangleFilled(ImVec2(left, my - 0.62f * i), ImVec2(left, my + 0.62f * i), ImVec2(left + i, my),
                                colour);
    drawList->AddText(fonts.semibold16, s(16), ImVec2(left + i + s(10), my - 0.55f * s(15)), colour, caption);
}

bool LauncherDrawContext::drawDropdownButton(const char* id, const char* mainText, const char* label, ImVec2 pos,
                                             ImVec2 size, bool enabled, bool arrow)
{
    ImGui::SetCursorScreenPos(pos);
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::InvisibleButton(id, size, ImGuiButtonFlags_EnableNav);
    ImGui::EndDisabled();
    const bool hovered = enabled && (ImGui::IsItemHovered() || ImGui::IsItemFocused());
    const ImVec2 max(pos.x + size.x, pos.y + size.y);
    drawList->AddRectFilled(pos, max, IM_COL32(255, 255, 255, hovered ? 28 : 18), s(12));
    drawList->AddRect(pos, max, hovered ? withAlpha(accentLight, 160) : IM_COL32(255, 255, 255, 26), s(12), 0, 1.0f);
    drawFocusFrame(pos, max, s(12));
    // Centres the two text lines vertically: the 14.5 main text, a gap of 3 and the 12 label,
    // nudged up by 1.
    const float ty = pos.y + (size.y - s(14.5f) - s(3) - s(12)) / 2 - s(1);
    const float tx = pos.x + s(16);
    drawList->AddText(fonts.regular15, s(14.5f), ImVec2(tx, ty), enabled ? kTextColour : kDimText, mainText);
    if (arrow) {
        // The arrow sits 8 after the main text and is 7 wide. `measureDropdownButton` allows 16
        // for it.
        const float ax = tx + textWidth(fonts.regular15, s(14.5f), mainText) + s(8);
        drawList->AddTriangleFilled(ImVec2(ax, ty + s(6)), ImVec2(ax + s(7), ty + s(6)),
                                    ImVec2(ax + s(3.5f), ty + s(10)), enabled ? kGreyBlueText : kDimText);
    }
    drawList->AddText(fonts.regular13, s(12), ImVec2(tx, ty + s(17.5f)), kDimText, label);
    // Reports a click only when enabled, because the disabled block alone does not change
    // `pressed`.
    return pressed && enabled;
}

float LauncherDrawContext::measureDropdownButton(const char* mainText, const char* label, bool arrow)
{
    // The wider of the label and the main text (plus the arrow allowance), with 16 padding on each
    // side, matching `tx` at `pos.x` + 16.
    return std::max(textWidth(fonts.regular13, s(12), label),
                    (arrow ? s(16) : 0.0f) + textWidth(fonts.regular15, s(14.5f), mainText)) +
           s(32);
}

// --- Settings ---

float LauncherDrawContext::drawSettingsSection(float x, float y, float width, bool narrow)
{
    drawList->AddText(fonts.regular13, s(12), ImVec2(x + s(2), y + s(4)), kDimText, launcherText(6));

    const char* link = launcherText(87);
    const float lw = textWidth(fonts.regular13, s(12.5f), link);
    const float lx = x + width - lw - s(2), ly = y + s(3);
    // The restore link is active only with a valid folder and options that differ from their
    // defaults.
    const bool enabled = folderValid && !view.advancedAtDefaults;
    const ImVec2 bmin(lx - s(6), ly - s(4));
    const ImVec2 bsize(lw + s(12), touchHeight(22));
    ImGui::SetCursorScreenPos(bmin);
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::InvisibleButton("##defaults", bsize, ImGuiButtonFlags_EnableNav);
    ImGui::EndDisabled();
    if (pressed && enabled) actions.restoreDefaults = true;
    // Hover is read with `AllowWhenDisabled`, so the tooltip also explains the inactive state.
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    if (hovered) ImGui::SetTooltip("%s", launcherText(view.advancedAtDefaults ? 8 : 9));
    drawFocusFrame(bmin, ImVec2(bmin.x + bsize.x, bmin.y + bsize.y), s(4));
    const ImU32 linkColour = !enabled ? IM_COL32(119, 115, 107, 150)
                             : (hovered || ImGui::IsItemFocused()) ? IM_COL32_WHITE
                                                                   : accentLight;
    drawList->AddText(fonts.regular13, s(12.5f), ImVec2(lx, ly), linkColour, link);

    const float ct = y + s(26);
    // Wide layout fits three cards and two gaps of 12 into `width`. Narrow layout stacks
    // full-width cards 74 apart, which is 62 high plus 12.
    const float cardWidth = narrow ? width : (width - s(24)) / 3;
    static const int32_t titles[3] = {67, 69, 71};
    static const int32_t subtitles[3] = {68, 70, 82};
    // Card index k sets the action flag at the same index, in the same order as the title and
    // subtitle tables.
    bool* flags[3] = {&actions.openAdvanced, &actions.openControls, &actions.openAudio};
    for (int32_t k = 0; k < 3; ++k) {
        const float fk = static_cast<float>(k);
        const ImVec2 pos = narrow ? ImVec2(x, ct + fk * s(74)) : ImVec2(x + fk * (cardWidth + s(12)), ct);
        if (drawSettingCard(k, launcherText(titles[k]), launcherText(subtitles[k]), pos, ImVec2(cardWidth, s(62))))
            *flags[k] = true;
    }
    // Narrow layout returns the bottom of the third card: the top plus three 74 steps minus the
    // trailing gap of 12.
    return narrow ? ct + 3 * s(74) - s(12) : ct + s(62);
}

bool LauncherDrawContext::drawSettingCard(int32_t kind, const char* title, const char* subtitle, ImVec2 pos,
                                          ImVec2 size)
{
    const float r = s(12);
    const bool enabled = folderValid;
    // The ID push keeps the three "##card" buttons distinct. The item queries after `PopID` still
    // refer to this button.
    ImGui::PushID(kind);
    ImGui::SetCursorScreenPos(pos);
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::InvisibleButton("##card", size, ImGuiButtonFlags_EnableNav);
    ImGui::EndDisabled();
    ImGui::PopID();
    const bool hovered = enabled && (ImGui::IsItemHovered() || ImGui::IsItemFocused());
    const ImVec2 max(pos.x + size.x, pos.y + size.y);
    drawList->AddRectFilled(pos, max, hovered ? IM_COL32(30, 31, 38, 215) : IM_COL32(20, 21, 27, 190), r);
    drawList->AddRect(pos, max, hovered ? withAlpha(accentLight, 170) : IM_COL32(255, 255, 255, 20), r, 0, 1.0f);
    drawFocusFrame(pos, max, r);
    const ImVec2 box(pos.x + s(14), pos.y + (size.y - s(34)) / 2);
    drawList->AddRectFilled(box, ImVec2(box.x + s(34), box.y + s(34)), IM_COL32(255, 255, 255, 16), s(9));
    drawSettingIcon(kind, ImVec2(box.x + s(17), box.y + s(17)), enabled ? accentLight : kDimText);
    const float middle = pos.y + size.y / 2;
    // The clip keeps a long title or subtitle from running under the chevron at the right.
    drawList->PushClipRect(ImVec2(pos.x + s(60), pos.y), ImVec2(max.x - s(22), max.y), true);
    drawList->AddText(fonts.semibold16, s(14), ImVec2(pos.x + s(60), middle - s(16)),
                      enabled ? kTextColour : kDimText, title);
    drawList->AddText(fonts.regular13, s(12.5f), ImVec2(pos.x + s(60), middle - s(16) + s(18)), kDimText, subtitle);
    drawList->PopClipRect();
    const ImVec2 tip(max.x - s(14), middle);
    const ImU32 chevron = hovered ? kTextColour : kDimText;
    drawList->AddLine(ImVec2(max.x - s(19), middle - s(5)), tip, chevron, s(1.5f));
    drawList->AddLine(tip, ImVec2(max.x - s(19), middle + s(5)), chevron, s(1.5f));
    return pressed && enabled;
}

void LauncherDrawContext::drawSettingIcon(int32_t kind, ImVec2 c, ImU32 colour)
{
    const float thickness = s(1.6f);
    // Kind 0 is a ring with its left half filled: the arc runs from π/2 to 3π/2 with y pointing
    // down. Kind 1 is a rounded rectangle with two dots, and any other kind is a dot with a stem
    // and a flag.
    if (kind == 0) {
        drawList->AddCircle(c, s(7), colour, 0, thickness);
        drawList->PathArcTo(c, s(7), 0.5f * 3.14159265f, 1.5f * 3.14159265f);
        drawList->PathFillConvex(colour);
    } else if (kind == 1) {
        drawList->AddRect(ImVec2(c.x - s(9), c.y - s(5)), ImVec2(c.x + s(9), c.y + s(6)), colour, s(5), 0, thickness);
        drawList->AddCircleFilled(ImVec2(c.x - s(4), c.y + s(0.5f)), s(1.8f), colour);
        drawList->AddCircleFilled(ImVec2(c.x + s(4), c.y + s(0.5f)), s(1.8f), colour);
    } else {
        drawList->AddCircleFilled(ImVec2(c.x - s(3), c.y + s(5)), s(3.2f), colour);
        drawList->AddLine(ImVec2(c.x - s(0.2f), c.y + s(5)), ImVec2(c.x - s(0.2f), c.y - s(8)), colour, thickness);
        drawList->AddLine(ImVec2(c.x - s(0.2f), c.y - s(8)), ImVec2(c.x + s(6), c.y - s(4.5f)), colour, thickness);
    }
}

// --- Data folder ---

float LauncherDrawContext::drawChoiceButton(const char* id, const char* text, ImVec2 pos, float height, bool& flag)
{
    // Padding is 14 on each side of the text. The width is returned so callers can place the next
    // item; a press sets `flag`, which callers use for their action.
    const float width = s(28) + textWidth(fonts.regular15, s(14), text);
    ImGui::SetCursorScreenPos(pos);
    if (ImGui::InvisibleButton(id, ImVec2(width, height), ImGuiButtonFlags_EnableNav)) flag = true;
    const bool hovered = ImGui::IsItemHovered() || ImGui::IsItemFocused();
    const ImVec2 max(pos.x + width, pos.y + height);
    drawList->AddRectFilled(pos, max, IM_COL32(255, 255, 255, hovered ? 30 : 18), s(8));
    drawList->AddRect(pos, max, hovered ? withAlpha(accentLight, 170) : IM_COL32(255, 255, 255, 26), s(8), 0, 1.0f);
    drawFocusFrame(pos, max, s(8));
    drawList->AddText(fonts.regular15, s(14), ImVec2(pos.x + s(14), pos.y + (height - s(13)) / 2 - s(1)), kTextColour,
                      text);
    return width;
}

float LauncherDrawContext::drawDataFolderSection(float x, float y, float width, bool narrow)
{
    // An empty folder shows placeholder text. An invalid one is drawn in the theme's error colour.
    const std::string path = view.dataFolder.empty() ? std::string(launcherText(14)) : view.dataFolder;
    const ImU32 pathColour = folderValid ? kTextColour : launcherTheme[kThemeError];
    const char* caption = launcherText(13);
    const float bh = touchHeight(30);
    ImFont* small = fonts.regular13;
    // Falls back to the current font size when the small font is missing.
    const float smallSize = small ? small->LegacySize : ImGui::GetFontSize();

    // Narrow layout stacks the label, path, optional status line, optional debug text and a
    // full-width browse button, each below the last.
    if (narrow) {
        drawList->AddText(small, s(12.5f), ImVec2(x, y), kDimText, launcherText(73));
        ImGui::PushFont(small, smallSize);
        ImGui::SetCursorScreenPos(ImVec2(x, y + s(18)));
        drawPathField(pathColour, path, std::max(width, 0.0f));
        float y1 = y + s(38);
        if (!view.statusText.empty()) {
            drawList->AddCircleFilled(ImVec2(x + s(4), y1 + smallSize / 2), s(3.5f), view.statusColour);
            ImGui::SetCursorScreenPos(ImVec2(x + s(14), y1));
            drawPathField(view.statusColour, view.statusText, std::max(width - s(14), 0.0f));
            y1 += s(22);
        }
        ImGui::PopFont();
        if (view.debugMode) {
            drawList->AddText(small, s(12.5f), ImVec2(x, y1), launcherTheme[kThemeError], launcherText(24));
            y1 += s(20);
        }
        const ImVec2 pos(x, y1 + s(4));
        ImGui::SetCursorScreenPos(pos);
        if (ImGui::InvisibleButton("##browse", ImVec2(width, bh), ImGuiButtonFlags_EnableNav)) actions.browseFolder = true;
        const bool hovered = ImGui::IsItemHovered() || ImGui::IsItemFocused();
        const ImVec2 max(pos.x + width, pos.y + bh);
        drawList->AddRectFilled(pos, max, IM_COL32(255, 255, 255, hovered ? 30 : 18), s(8));
        drawList->AddRect(pos, max, IM_COL32(255, 255, 255, 26), s(8), 0, 1.0f);
        drawFocusFrame(pos, max, s(8));
        const float cw = textWidth(fonts.regular15, s(14), caption);
        drawList->AddText(fonts.regular15, s(14), ImVec2(x + (width - cw) / 2, pos.y + (bh - s(13)) / 2 - s(1)),
                          kTextColour, caption);
        return pos.y + bh;
    }

    // Wide layout is one 52-high bar. Items are placed from the right edge leftwards while `rx`
    // shrinks, and the path gets whatever space is left.
    drawList->AddRectFilled(ImVec2(x, y), ImVec2(x + width, y + s(52)), IM_COL32(11, 12, 16, 235));
    drawList->AddLine(ImVec2(x, y), ImVec2(x + width, y), IM_COL32(255, 255, 255, 15), 1.0f);
    const float my = y + s(26);
    float rx = x + width - s(40);
    // This width must match the one `drawChoiceButton` computes, or the button would overlap the
    // items to its left.
    const float bw = s(28) + textWidth(fonts.regular15, s(14), caption);
    drawChoiceButton("##browse", caption, ImVec2(rx - bw, my - bh / 2), bh, actions.browseFolder);
    rx -= bw + s(16);
    if (!view.version.empty()) {
        const std::string version = "v" + view.version;
        const float vw = textWidth(small, s(12.5f), version.c_str());
        drawList->AddText(small, s(12.5f), ImVec2(rx - vw, my - s(6)), kDimText, version.c_str());
        rx -= vw + s(16);
    }
    if (view.debugMode) {
        const float dw = textWidth(small, s(12.5f), launcherText(24));
        drawList->AddText(small, s(12.5f), ImVec2(rx - dw, my - s(6.5f)), launcherTheme[kThemeError],
                          launcherText(24));
        rx -= dw + s(16);
    }
    const char* label = launcherText(73);
    drawList->AddText(small, s(13), ImVec2(x + s(40), my - s(7)), kDimText, label);
    const float px = x + s(40) + textWidth(small, s(13), label) + s(12);
    float m = rx - px;
    float u = 0.0f;
    if (!view.statusText.empty()) {
        // The status gets at most half the free space. With m = 400 and a 100-wide status, u =
        // min(200, 120) = 120 and the path keeps 400 − 16 − 120 = 264.
        u = std::min(m / 2, s(20) + textWidth(small, smallSize, view.statusText.c_str()));
        if (u > 0) m -= s(16) + u;
    }
    ImGui::PushFont(small, smallSize);
    ImGui::SetCursorScreenPos(ImVec2(px, my - smallSize / 2));
    drawPathField(pathColour, path, std::max(m, 0.0f));
    if (u > 0) {
        // The status starts right after the path's drawn width, or after its space limit if the
        // path is longer, plus a gap of 16.
        const float sx = px + std::min(m, ImGui::CalcTextSize(path.c_str()).x) + s(16);
        drawList->AddCircleFilled(ImVec2(sx + s(4), my), s(3.5f), view.statusColour);
        ImGui::SetCursorScreenPos(ImVec2(sx + s(14), my - smallSize / 2));
        drawPathField(view.statusColour, view.statusText, std::max(u - s(14), 0.0f));
    }
    ImGui::PopFont();
    return y + s(52);
}
