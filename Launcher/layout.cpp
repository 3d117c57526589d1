// Index: the window, the two layouts, the library sidebar, the shared drawing
// routines, touch scrolling.
#include <SDL3/SDL_render.h>

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "launcherTexts.h"
#include "screens.h"

// Keeps the red, green and blue bytes and replaces only the alpha byte, so alpha is expected in
// 0..255; withAlpha(kGold, 220) gives the same gold at about 86% opacity.
static ImU32 withAlpha(ImU32 colour, int alpha)
{
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
}

// Returns a reference to one two-colour row: [0] is used as the light accent and [1] as the dark
// one. A game outside 0..2 falls back to row 0, so a bad selection never indexes past the table.
static const ImU32 (&accentPair(int32_t game))[2]
{
    return launcherAccents[game >= 0 && game <= 2 ? game : 0];
}

// Height over width of the cover, used to size its frame from a width. A 300x400 cover gives
// 1.333. With no cover or a zero width it uses the same 4:3 portrait ratio instead of dividing by
// zero.
float coverAspect(const CoverTextures* cover)
{
    if (!cover || cover->width <= 0) return 1.3333334f;
    return static_cast<float>(cover->height) / static_cast<float>(cover->width);
}

// --- Free routines ---

float textWidth(ImFont* font, float size, const char* text)
{
    // A missing font measures as zero width, so callers lay the text out as if it were empty.
    if (!font) return 0.0f;
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text).x;
}

// Fills the rectangle the way CSS "cover" does: the image is scaled until it covers both sides,
// then the overflow is cropped evenly from both ends by narrowing the UVs. Example: a 200x100
// rectangle and a 100x100 texture give k = 2, fx = 1 and fy = 0.5, so the UVs run from 0.25 to
// 0.75 vertically and show the middle half of the picture.
void drawImageRect(ImDrawList* drawList, SDL_Texture* texture, int32_t width, int32_t height, ImVec2 min, ImVec2 max,
                   float rounding)
{
    if (!texture || width <= 0 || height <= 0) return;
    const float rw = max.x - min.x, rh = max.y - min.y;
    const float k = std::max(rw / static_cast<float>(width), rh / static_cast<float>(height));
    // A zero-sized or inverted rectangle gives a k that is zero, negative or NaN; this check also
    // keeps the divisions below from using it.
    if (!(k > 0.0f)) return;
    const float fx = rw / (k * static_cast<float>(width));
    const float fy = rh / (k * static_cast<float>(height));
    drawList->AddImageRounded(ImTextureID(reinterpret_cast<intptr_t>(texture)), min, max,
                              ImVec2((1 - fx) / 2, (1 - fy) / 2), ImVec2((1 + fx) / 2, (1 + fy) / 2),
                              IM_COL32_WHITE, rounding);
}

void drawCentredText(ImDrawList* drawList, ImFont* font, float centreX, float y, ImU32 colour, const char* text)
{
    // With no font, the current ImGui font size is used for both measuring and drawing, so the
    // centring still matches the drawn text.
    const float size = font ? font->LegacySize : ImGui::GetFontSize();
    drawList->AddText(font, size, ImVec2(centreX - textWidth(font, size, text) / 2, y), colour, text);
}

bool drawFrameButton(const char* id, const char* text, ImVec2 pos, ImVec2 size, ImFont* font, bool enabled)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImGui::SetCursorScreenPos(pos);
    ImGui::BeginDisabled(!enabled);
    // The item only takes input; everything is drawn by hand below. The disabled scope wraps just
    // this item, so a disabled button cannot be pressed or focused.
    const bool pressed = ImGui::InvisibleButton(id, size, ImGuiButtonFlags_EnableNav);
    ImGui::EndDisabled();
    // Keyboard or gamepad focus counts as hover, so navigating to the button lights it the same
    // way the mouse does.
    const bool hovered = enabled && (ImGui::IsItemHovered() || ImGui::IsItemFocused());
    const ImVec2 max(pos.x + size.x, pos.y + size.y);
    if (enabled) {
        dl->AddRectFilled(pos, max, launcherTheme[hovered ? 7 : 5], 10.0f);
        // Lighter top half, with only the top corners rounded, so it lines up with the full fill
        // beneath it.
        dl->AddRectFilled(pos, ImVec2(max.x, pos.y + size.y / 2), IM_COL32(255, 255, 255, hovered ? 40 : 24), 10.0f,
                          ImDrawFlags_RoundCornersTop);
        dl->AddRect(pos, max, launcherTheme[6], 10.0f, 0, 1.0f);
        // Highlight ring drawn 3 px outside the button, with a larger radius so its corners follow
        // the button's corners.
        if (hovered)
            dl->AddRect(ImVec2(pos.x - 3, pos.y - 3), ImVec2(max.x + 3, max.y + 3),
                        withAlpha(launcherTheme[kThemeHighlight], 90), 12.0f, 0, 2.0f);
    } else {
        dl->AddRectFilled(pos, max, launcherTheme[14], 10.0f);
        dl->AddRect(pos, max, launcherTheme[2], 10.0f, 0, 1.0f);
    }
    drawFocusFrame(pos, max, 10.0f);
    const float fs = font ? font->LegacySize : ImGui::GetFontSize();
    // Vertically centred by the font size: a 40 px button with a 16 px font puts the text top 12
    // px below pos.y.
    drawCentredText(dl, font, pos.x + size.x / 2, pos.y + (size.y - fs) / 2,
                    enabled ? IM_COL32(42, 33, 22, 255) : launcherTheme[13], text);
    // A disabled button never reports a press, even if the item returned one.
    return pressed && enabled;
}

void scrollWithTouchDrag()
{
    ImGuiIO& io = ImGui::GetIO();
    // Only touch drags scroll this way; a mouse keeps the normal wheel and scrollbar behaviour.
    if (io.MouseSource != ImGuiMouseSource_TouchScreen || !ImGui::IsMouseDragging(ImGuiMouseButton_Left)) return;
    if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
        return;
    // A drag that began on a button would otherwise stay with that button. A mostly vertical drag,
    // such as (3, 20) where 9 < 400, takes the active item away so the page scrolls and the button
    // is not pressed on release.
    if (ImGui::IsAnyItemActive()) {
        const ImVec2 drag = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left);
        if (drag.x * drag.x >= drag.y * drag.y) return;   // the item keeps a sideways drag
        ImGui::ClearActiveID();
    }
    // The content follows the finger: moving the finger down by 10 px scrolls up by 10 px.
    ImGui::SetScrollY(ImGui::GetScrollY() - io.MouseDelta.y);
}

static bool isContinuationByte(char c)
{
    // UTF-8 continuation bytes have the form 10xxxxxx; the cut points below never land on one, so
    // a multi-byte character is never split.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Shortens text by cutting out its middle and putting "..." in its place, keeping as many of the
// original bytes as still fit. k counts the bytes kept, from length - 1 down to 2: the first k/2
// go in front and the remaining bytes come from the end. For "abcdefgh" with k = 7 this gives
// "abc...efgh". The first result that fits is returned. If none fits, the k = 2 form is returned
// anyway. The measure callback keeps the routine free of ImGui.
std::string shortenPathText(const std::string& text, float maxWidth, float (*measure)(const std::string&, void*),
                            void* user)
{
    // A negative width is treated as zero.
    maxWidth = std::max(maxWidth, 0.0f);
    const size_t length = text.size();
    // Text that already fits, and any text under 3 bytes, is returned unchanged.
    if (length < 3 || measure(text, user) <= maxWidth) return text;
    std::string shown = text;
    for (size_t k = length - 1; k >= 2; --k) {
        size_t head = k / 2;
        while (head > 0 && isContinuationByte(text[head])) --head;
        size_t tail = k / 2 + (length - k);
        while (tail < length && isContinuationByte(text[tail])) ++tail;
        shown = text.substr(0, head) + "..." + text.substr(tail);
        if (measure(shown, user) <= maxWidth) break;
    }
    return shown;
}

static float measureInCurrentFont(const std::string& text, void*)
{
    // Ignores the user pointer and measures in whichever font is pushed when the call is made.
    return ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size()).x;
}

void drawPathField(ImU32 colour, const std::string& text, float maxWidth)
{
    const std::string shown = shortenPathText(text, maxWidth, measureInCurrentFont, nullptr);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
    ImGui::PopStyleColor();
    // The full text shows as a tooltip only when it was actually shortened.
    if (shown != text && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text.c_str());
}

// --- The window ---

LauncherActions drawLauncherWindow(const LauncherView& view, const LauncherMetrics& metrics,
                                   const LauncherFonts& fonts)
{
    // The frame's requests are only collected here; the caller acts on them after drawing.
    LauncherActions actions;
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // The window background is transparent because the layouts paint their own background through
    // the draw list.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##launcher", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    // These style values only matter while Begin runs, so they are popped at once and do not reach
    // the widgets inside.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();

    // The accent colours follow the selected game and tint headers, selections and the cover glow.
    const ImU32(&pair)[2] = accentPair(view.selectedGame);
    const float s = metrics.scale;
    // Eleven colours and two style variables are pushed here; the pops at the end of the function
    // must use the same counts.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(255, 255, 255, 14));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(255, 255, 255, 24));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(255, 255, 255, 30));
    ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(255, 255, 255, 26));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, IM_COL32(22, 23, 29, 250));
    ImGui::PushStyleColor(ImGuiCol_Header, withAlpha(pair[1], 150));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, withAlpha(pair[1], 200));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, pair[1]);
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(255, 255, 255, 14));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, IM_COL32(255, 255, 255, 24));
    ImGui::PushStyleColor(ImGuiCol_Text, kTextColour);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8.0f * s);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 8.0f * s);

    LauncherDrawContext context{view, metrics, fonts, actions};
    context.folderValid = view.folderValid;
    context.accentLight = pair[0];
    context.accentDark = pair[1];
    // In the narrow layout the background is painted on the outer window before the scrolling
    // child begins, so it covers the whole display and stays put while the content scrolls. The
    // wide layout paints its own background inside the page.
    if (metrics.narrow == 1) {
        context.drawList = ImGui::GetWindowDrawList();
        context.drawCoverBackground(ImVec2(0, 0), io.DisplaySize);
    }

    // NavFlattened lets gamepad and keyboard navigation move between the child's items and the
    // outer window's items as one set.
    ImGui::BeginChild("##launcherContent", ImVec2(0, 0), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NavFlattened);
    ImGui::PushFont(fonts.regular15, fonts.regular15 ? fonts.regular15->LegacySize : 0.0f);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();

    // Shoulder buttons switch games only when no popup or combo is open, so they never act behind
    // an open menu.
    if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
        const int32_t game = view.selectedGame >= 0 && view.selectedGame <= 2 ? view.selectedGame : 0;
        // Shoulder buttons wrap around: L1 from game 0 gives (0 + 2) % 3 = 2, and R1 from game 2
        // gives 0.
        if (ImGui::IsKeyPressed(ImGuiKey_GamepadL1, false))
            actions.selectGame = (game + 2) % 3;
        else if (ImGui::IsKeyPressed(ImGuiKey_GamepadR1, false))
            actions.selectGame = (game + 1) % 3;
    }

    // The draw list is fetched again because drawing now belongs to the child window, which clips
    // and scrolls it.
    context.drawList = ImGui::GetWindowDrawList();
    if (metrics.narrow == 1)
        context.drawNarrowPage(origin, avail);
    else
        context.drawWidePage(origin, avail);

    scrollWithTouchDrag();
    ImGui::PopFont();
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(11);
    ImGui::End();
    return actions;
}

// --- Layouts ---

void LauncherDrawContext::drawWidePage(ImVec2 origin, ImVec2 avail)
{
    const float x0 = origin.x, y0 = origin.y;
    // The page never lays out smaller than 776x560 scaled; a smaller display scrolls instead of
    // squeezing the layout.
    const float W = std::max(avail.x, s(776)), H = std::max(avail.y, s(560));
    const float right = x0 + W, bottom = y0 + H;
    drawCoverBackground(ImVec2(x0 + s(216), y0), ImVec2(right, bottom));
    drawLibrarySidebar(ImVec2(x0, y0), ImVec2(x0 + s(216), bottom));

    const float L = x0 + s(216) + s(36);
    const float Wc = right - s(36) - L;
    // The cover takes 36% of the content width, capped at 262 scaled.
    const float cw = std::min(0.36f * Wc, s(262));
    const float ch = cw * coverAspect(view.selectedCover);
    const float tx = L + cw + s(34);
    const float tw = L + Wc - tx;
    // The header height is measured before drawing so that the cover and the header can share a
    // bottom edge.
    const float hh = measureGameHeader(tw, false);
    const float block = std::max(hh, ch);
    // E is the top margin. It centres the cover and header block, plus the fixed gaps for the
    // settings, in the height above the 52-high folder strip, and it never drops below 28 scaled.
    const float E = std::max(((bottom - s(52)) - y0 - (s(62) + s(26) + s(30) + block)) * 0.5f, s(28));
    // F is the shared bottom line: whichever of the cover and the header is shorter gets pushed
    // down so both end at F.
    const float F = y0 + E + block;
    drawCoverImage(ImVec2(L, F - ch), ImVec2(L + cw, F));
    drawGameHeader(tx, F - hh - s(4), tw, false);
    drawSettingsSection(L, F + s(30), Wc, false);
    drawDataFolderSection(x0 + s(216), bottom - s(52), W - s(216), false);
    // ImGui sets the scroll range from the items it is given, and the drawing above goes straight
    // to the draw list. This one-pixel item at the bottom makes the child scroll to the end of the
    // page.
    ImGui::SetCursorScreenPos(ImVec2(x0, bottom - 1));
    ImGui::Dummy(ImVec2(1, 1));
}

void LauncherDrawContext::drawNarrowPage(ImVec2 origin, ImVec2 avail)
{
    const float x0 = origin.x, y0 = origin.y;
    // The column leaves a 16-pixel margin on each side, is capped at 440 scaled and is centred.
    const float cw = std::min(avail.x - s(32), s(440));
    const float cx = x0 + (avail.x - cw) * 0.5f;
    const float right = cx + cw, top = y0 + s(20);
    drawTitleBlock(ImVec2(cx, top));
    drawUiLanguageCombo(ImVec2(right - s(190), top + s(2)), s(190));

    // Three game tabs with two 8-pixel gaps: at scale 1 and a 440 column, each tab is (440 - 16) /
    // 3 ≈ 141.3 wide.
    const float th = s(56), ty = top + s(54), tb = (cw - s(16)) / 3;
    for (int32_t i = 0; i < 3; ++i) {
        const ImVec2 min(cx + static_cast<float>(i) * (tb + s(8)), ty);
        const ImVec2 max(min.x + tb, min.y + th);
        ImGui::PushID(i);
        ImGui::SetCursorScreenPos(min);
        const bool pressed = ImGui::InvisibleButton("##game", ImVec2(tb, th), ImGuiButtonFlags_EnableNav);
        const bool hovered = ImGui::IsItemHovered() || ImGui::IsItemFocused();
        // Pressing the tab that is already selected requests nothing.
        if (pressed && i != view.selectedGame) actions.selectGame = i;
        ImGui::PopID();
        const bool selected = i == view.selectedGame;
        if (selected) {
            drawList->AddRectFilled(min, max, IM_COL32(255, 255, 255, 22), s(10));
            drawList->AddRectFilled(ImVec2(min.x + s(10), max.y - s(3)), ImVec2(max.x - s(10), max.y),
                                    accentPair(i)[0], s(2));
        } else {
            drawList->AddRectFilled(min, max, IM_COL32(255, 255, 255, hovered ? 14 : 8), s(10));
        }
        drawFocusFrame(min, max, s(10));
        const ImVec2 box(min.x + s(8), ty + (th - s(40)) / 2);
        const CoverTextures* cover = view.covers[i];
        // A thumbnail is drawn only for a cover with a real size; it is in colour when the game is
        // present and grey otherwise.
        if (cover && cover->width > 0 && cover->height > 0)
            drawImageRect(drawList, view.hasGame[i] ? cover->colour : cover->grey, cover->width, cover->height, box,
                          ImVec2(box.x + s(29), box.y + s(40)), s(4));
        drawList->AddText(fonts.semibold16, s(13.5f), ImVec2(box.x + s(37), ty + th / 2 - s(8)),
                          selected ? IM_COL32_WHITE : kGreyBlueText, gameTitles[3 + i]);
    }

    const float ct = ty + th + s(26);
    const float w = std::min(s(230), 0.56f * cw);
    const float height = w * coverAspect(view.selectedCover);
    drawCoverImage(ImVec2(cx + (cw - w) / 2, ct), ImVec2(cx + (cw + w) / 2, ct + height));
    // Each section returns the y where it ends, and the next section starts from that y plus a
    // gap.
    float y = drawGameHeader(cx, ct + height + s(30), cw, true) + s(26);
    y = drawSettingsSection(cx, y, cw, true) + s(26);
    drawList->AddLine(ImVec2(cx, y), ImVec2(right, y), IM_COL32(255, 255, 255, 15), 1.0f);
    y = drawDataFolderSection(cx, y + s(16), cw, true) + s(22);
    y = drawBottomButtons(cx, y, cw);
    // Like the wide page, this item sets the scroll range to cover everything drawn above.
    ImGui::SetCursorScreenPos(ImVec2(x0, y + s(16)));
    ImGui::Dummy(ImVec2(1, 1));
}

// --- Library ---

void LauncherDrawContext::drawLibrarySidebar(ImVec2 topLeft, ImVec2 bottomRight)
{
    const float x0 = topLeft.x, y0 = topLeft.y, x1 = bottomRight.x, y1 = bottomRight.y;
    drawList->AddRectFilled(topLeft, bottomRight, IM_COL32(14, 15, 20, 248));
    drawList->AddLine(ImVec2(x1 - 1, y0), ImVec2(x1 - 1, y1), IM_COL32(255, 255, 255, 15), 1.0f);
    // The inner column sits 14 scaled in from each side of the sidebar.
    const float ix = x0 + s(14), iw = (x1 - x0) - s(28);
    drawTitleBlock(ImVec2(ix + s(8), y0 + s(24)));
    drawList->AddText(fonts.regular13, s(12), ImVec2(ix + s(8), y0 + s(84)), kDimText, launcherText(76));
    // Entries are 64 high on a 68 pitch, which leaves a 4-pixel gap between them.
    for (int32_t i = 0; i < 3; ++i)
        drawGameEntry(i, ImVec2(ix, y0 + s(104) + static_cast<float>(i) * s(68)), iw, x0);

    const float ty = y1 - s(30);
    const float size13 = fonts.regular13 ? fonts.regular13->LegacySize : s(13);
    // The bottom is laid out from the bottom up. The text buttons sit 30 above the bottom edge.
    // The language combo sits above them by one frame height of the 13 font plus a 16 gap.
    const float dy = ty - s(16) - (size13 + 2 * ImGui::GetStyle().FramePadding.y);
    if (view.updateAvailable) {
        // When an update is available, its button sits 10 above the combo.
        const float bh = touchHeight(30);
        drawUpdateButton(ImVec2(ix + s(8), dy - s(10) - bh), iw - s(16));
    }
    drawUiLanguageCombo(ImVec2(ix + s(8), dy), iw - s(16));
    drawTextButton("##about", launcherText(38), ImVec2(ix + s(8), ty), actions.openAbout);
    // Measured first so the exit button can be aligned to the right edge.
    const float ew = textWidth(fonts.regular13, s(13), launcherText(74));
    drawTextButton("##exit", launcherText(74), ImVec2(ix + iw - s(8) - ew, ty), actions.exit);
}

void LauncherDrawContext::drawGameEntry(int32_t game, ImVec2 pos, float width, float sidebarLeft)
{
    const float x = pos.x, y = pos.y;
    const ImVec2 max(x + width, y + s(64));
    const bool selected = game == view.selectedGame;
    ImGui::PushID(game);
    ImGui::SetCursorScreenPos(pos);
    const bool pressed = ImGui::InvisibleButton("##game", ImVec2(width, s(64)), ImGuiButtonFlags_EnableNav);
    const bool hovered = ImGui::IsItemHovered() || ImGui::IsItemFocused();
    // Clicking the selected entry again requests nothing.
    if (pressed && !selected) actions.selectGame = game;
    ImGui::PopID();
    if (selected || hovered) drawList->AddRectFilled(pos, max, IM_COL32(255, 255, 255, selected ? 18 : 10), s(10));
    // The selection bar is drawn at the sidebar's left edge, outside the entry's own padding.
    if (selected)
        drawList->AddRectFilled(ImVec2(sidebarLeft, y + s(12)), ImVec2(sidebarLeft + s(3), y + s(52)),
                                accentPair(game)[0], s(2));
    drawFocusFrame(pos, max, s(10));

    const ImVec2 box(x + s(8), y + s(7)), boxMax(x + s(44), y + s(57));
    // The placeholder box is always drawn, so a missing cover still leaves a thumbnail-sized slot.
    drawList->AddRectFilled(box, boxMax, IM_COL32(255, 255, 255, 12), s(5));
    if (const CoverTextures* cover = view.covers[game])
        drawImageRect(drawList, view.hasGame[game] ? cover->colour : cover->grey, cover->width, cover->height, box,
                      boxMax, s(5));

    const float tx = x + s(55);
    // The title and year are clipped 20 short of the right edge, so long titles stop before the
    // status dot.
    drawList->PushClipRect(ImVec2(tx, y), ImVec2(x + width - s(20), y + s(64)), true);
    drawList->AddText(fonts.semibold16, s(14.5f), ImVec2(tx, y + s(15)), selected ? IM_COL32_WHITE : kTextColour,
                      gameTitles[game]);
    std::string year = gameTitles[6 + game];
    // When the game is missing, a separator and text row 81 are added after the year.
    if (!view.hasGame[game]) year += std::string(" \xC2\xB7 ") + launcherText(81);
    drawList->AddText(fonts.regular13, s(12.5f), ImVec2(tx, y + s(34)), kDimText, year.c_str());
    drawList->PopClipRect();

    const ImVec2 dot(x + width - s(12), y + s(32));
    // A filled green dot when the game is present, a hollow dim ring when it is not.
    if (view.hasGame[game])
        drawList->AddCircleFilled(dot, s(3.5f), kStatusGreen);
    else
        drawList->AddCircle(dot, s(3.5f), kDimText, 0, s(1));
}

void LauncherDrawContext::drawTitleBlock(ImVec2 pos)
{
    drawList->AddText(fonts.semibold16, s(16), pos, kGold, "NOCTAVEL");
    drawList->AddText(fonts.regular13, s(12.5f), ImVec2(pos.x, pos.y + s(21)), kDimText, "ASHGROVE");
}

void LauncherDrawContext::drawUiLanguageCombo(ImVec2 pos, float width)
{
    ImGui::PushFont(fonts.regular13, fonts.regular13 ? fonts.regular13->LegacySize : 0.0f);
    const char* label = launcherText(17);
    // The dropdown takes what remains after the label and a 10 gap, but never less than 90 scaled.
    const float dw = std::max(width - ImGui::CalcTextSize(label).x - s(10), s(90));
    // The label is lowered by the frame padding so its text lines up with the text inside the
    // combo.
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + ImGui::GetStyle().FramePadding.y));
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(kDimText), "%s", label);
    ImGui::SetCursorScreenPos(ImVec2(pos.x + width - dw, pos.y));
    ImGui::SetNextItemWidth(dw);
    // An out-of-range interface language shows the first name selected instead of indexing past
    // the table.
    const int32_t current = uiLanguageIndex >= 0 && uiLanguageIndex < 5 ? uiLanguageIndex : 0;
    if (ImGui::BeginCombo("##uilang", uiLanguageNames[current])) {
        for (int32_t i = 0; i < 5; ++i)
            if (ImGui::Selectable(uiLanguageNames[i], i == current)) actions.uiLanguageChoice = i;
        ImGui::EndCombo();
    }
    ImGui::PopFont();
}

float LauncherDrawContext::drawBottomButtons(float x, float y, float width)
{
    // Returns the y below the update button, or the same y when there is no update, so the version
    // line and the text buttons follow either way.
    const float y2 = drawUpdateButton(ImVec2(x, y), width);
    if (!view.version.empty())
        drawList->AddText(fonts.regular13, s(12.5f), ImVec2(x, y2 + s(2)), kDimText, ("v" + view.version).c_str());
    const float ew = textWidth(fonts.regular13, s(13), launcherText(74));
    const float aw = textWidth(fonts.regular13, s(13), launcherText(38));
    drawTextButton("##exit", launcherText(74), ImVec2(x + width - ew, y2), actions.exit);
    // About is placed left of exit with a 24 gap, and both are right-aligned.
    drawTextButton("##about", launcherText(38), ImVec2(x + width - ew - s(24) - aw, y2), actions.openAbout);
    return y2 + s(22);
}

float LauncherDrawContext::drawUpdateButton(ImVec2 pos, float width)
{
    // With no update nothing is drawn and the y is returned unchanged, so callers need no check of
    // their own.
    if (!view.updateAvailable) return pos.y;
    const float bh = touchHeight(30);
    ImGui::SetCursorScreenPos(pos);
    if (ImGui::InvisibleButton("##update", ImVec2(width, bh), ImGuiButtonFlags_EnableNav)) actions.openUpdate = true;
    const bool hovered = ImGui::IsItemHovered() || ImGui::IsItemFocused();
    const ImVec2 max(pos.x + width, pos.y + bh);
    drawList->AddRectFilled(pos, max, withAlpha(kGold, hovered ? 255 : 220), s(8));
    drawFocusFrame(pos, max, s(8));
    const float tw = textWidth(fonts.semibold16, s(14), launcherText(25));
    // Text rows are centred on an assumed 13-pixel height and raised by one pixel.
    drawList->AddText(fonts.semibold16, s(14), ImVec2(pos.x + (width - tw) / 2, pos.y + (bh - s(13)) / 2 - s(1)),
                      kPageBase, launcherText(25));
    return pos.y + bh + s(10);
}

float LauncherDrawContext::drawTextButton(const char* id, const char* text, ImVec2 pos, bool& flag)
{
    const float tw = textWidth(fonts.regular13, s(13), text);
    // The hit area reaches 4 scaled beyond the text on the left and top, so small labels are
    // easier to tap.
    const ImVec2 min(pos.x - s(4), pos.y - s(4));
    const ImVec2 size(tw + s(8), touchHeight(22));
    ImGui::SetCursorScreenPos(min);
    // Only ever sets the flag. The actions start fresh each frame, so a press counts for one frame
    // only.
    if (ImGui::InvisibleButton(id, size, ImGuiButtonFlags_EnableNav)) flag = true;
    const bool hovered = ImGui::IsItemHovered() || ImGui::IsItemFocused();
    drawFocusFrame(min, ImVec2(min.x + size.x, min.y + size.y), s(4));
    drawList->AddText(fonts.regular13, s(13), pos, hovered ? kTextColour : kDimText, text);
    return tw;
}

// --- Pictures ---

void LauncherDrawContext::drawCoverBackground(ImVec2 min, ImVec2 max)
{
    drawList->AddRectFilled(min, max, kPageBase);
    const CoverTextures* cover = view.selectedCover;
    // The glow picture is cover-fitted to this area and clipped to it, so it cannot spill over the
    // sidebar.
    if (cover && cover->glow) {
        drawList->PushClipRect(min, max, true);
        drawImageRect(drawList, cover->glow, cover->width, cover->height, min, max, 0.0f);
        drawList->PopClipRect();
    }
    // With no valid data folder the tint turns neutral grey instead of the game's accent.
    const ImU32 t = folderValid ? accentDark : IM_COL32(60, 60, 64, 255);
    // Corner alphas in ImGui's order (top-left, top-right, bottom-right, bottom-left): strongest
    // at the top left and gone at the bottom right.
    drawList->AddRectFilledMultiColor(min, max, withAlpha(t, 70), withAlpha(t, 10), withAlpha(t, 0),
                                      withAlpha(t, 24));
    // Darkening in two steps split at 45% of the height: from 50 to 120 alpha above the split,
    // then from 120 to 245 below it, so the bottom almost becomes the plain base colour.
    const float ys = min.y + 0.45f * (max.y - min.y);
    drawList->AddRectFilledMultiColor(min, ImVec2(max.x, ys), withAlpha(kPageBase, 50), withAlpha(kPageBase, 50),
                                      withAlpha(kPageBase, 120), withAlpha(kPageBase, 120));
    drawList->AddRectFilledMultiColor(ImVec2(min.x, ys), max, withAlpha(kPageBase, 120), withAlpha(kPageBase, 120),
                                      withAlpha(kPageBase, 245), withAlpha(kPageBase, 245));
}

void LauncherDrawContext::drawCoverImage(ImVec2 min, ImVec2 max)
{
    const float r = s(14);
    // Without a valid data folder the glow turns grey, to match the greyed cover.
    const ImU32 g = folderValid ? accentLight : IM_COL32(120, 120, 124, 255);
    // The opaque frame hides everything under it but its rounded rim: the
    // glow and shadow layers are drawn only in the four bands around the
    // frame's inner part (the same pixels, a fraction of the fill work on a
    // software renderer).
    const float far = s(48) + s(16);
    const ImVec2 bands[4][2] = {
        {ImVec2(min.x - far, min.y - far), ImVec2(max.x + far, min.y + r + 1)},
        {ImVec2(min.x - far, max.y - r - 1), ImVec2(max.x + far, max.y + far)},
        {ImVec2(min.x - far, min.y + r + 1), ImVec2(min.x + r + 1, max.y - r - 1)},
        {ImVec2(max.x - r - 1, min.y + r + 1), ImVec2(max.x + far, max.y - r - 1)},
    };
    for (const auto& band : bands) {
        drawList->PushClipRect(band[0], band[1], true);
        // Sixteen faint layers, from the largest to the smallest, each with alpha 4. Pixels near
        // the frame lie under more layers, so the glow fades outward. The corner radius grows by
        // 1.6e so the outer layers look softer.
        for (int n = 16; n >= 1; --n) {
            const float e = 2.5f * static_cast<float>(n) * metrics.scale;
            drawList->AddRectFilled(ImVec2(min.x - e, min.y - e), ImVec2(max.x + e, max.y + e), withAlpha(g, 4),
                                    r + 1.6f * e);
        }
        // The shadow is shifted down: it starts 10 below the frame's top and reaches 12 + e below
        // its bottom, so it shows mostly under the cover.
        for (int n = 4; n >= 1; --n) {
            const float e = 4.0f * static_cast<float>(n) * metrics.scale;
            drawList->AddRectFilled(ImVec2(min.x - e / 2, min.y + s(10)), ImVec2(max.x + e / 2, max.y + s(12) + e),
                                    IM_COL32(0, 0, 0, 40), r + e);
        }
        drawList->PopClipRect();
    }
    // The opaque fill is drawn after the bands and covers the glow layers that would show inside
    // the rounded corners.
    drawList->AddRectFilled(min, max, IM_COL32(24, 25, 30, 255), r);
    if (const CoverTextures* cover = view.selectedCover)
        drawImageRect(drawList, folderValid ? cover->colour : cover->grey, cover->width, cover->height, min, max, r);
    drawList->AddRect(min, max, IM_COL32(255, 255, 255, 26), r, 0, 1.0f);
}
