// Index: binding edits, part captions, the keyboard table, the controller
// diagram, the window.
#include "platform/controlsWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <SDL3/SDL_keyboard.h>

#include "platform/optionsStyle.h"
#include "platform/optionsTexts.h"

// Defaults to SDL's own key array; drawControlsWindow calls through it once per call, and when it
// returns null the window works on an empty array, so no key can be captured.
const bool* (*controlsKeyboardState)(int* count) = SDL_GetKeyboardState;

// --- Parts of the controller drawing ---

static constexpr Binding button(int32_t code) { return Binding{1, code, true}; }
static constexpr Binding axis(int32_t code, bool positive) { return Binding{2, code, positive}; }

// Order matters: drawPadDiagram puts entries 0 to 5 in the left label column and 6 to 14 in the
// right one. A stick and its press share the same centre (0.208, 0.518), and only the stick is a
// hotspot, so the press is reached through its label. Directional entries leave main empty and
// give four bindings that assignPadElement puts into action lists 0 to 3.
static const PadElement s_padElements[kPadElementCount] = {
    {106, "LT", false, axis(4, true), {}, 0.196f, 0.073f, 0.040f, true},
    {106, "LB", false, button(9), {}, 0.219f, 0.202f, 0.045f, true},
    {112, nullptr, true, {}, {axis(1, false), axis(1, true), axis(0, false), axis(0, true)}, 0.208f, 0.518f, 0.064f,
     true},
    {113, nullptr, false, button(7), {}, 0.208f, 0.518f, 0.040f, false},
    {117, nullptr, false, button(4), {}, 0.418f, 0.513f, 0.024f, true},
    {116, nullptr, true, {}, {button(11), button(12), button(13), button(14)}, 0.358f, 0.720f, 0.073f, true},
    {106, "RT", false, axis(5, true), {}, 0.790f, 0.073f, 0.040f, true},
    {106, "RB", false, button(10), {}, 0.773f, 0.202f, 0.045f, true},
    {106, "Y", false, button(3), {}, 0.790f, 0.404f, 0.036f, true},
    {106, "B", false, button(1), {}, 0.862f, 0.503f, 0.036f, true},
    {106, "X", false, button(2), {}, 0.710f, 0.507f, 0.036f, true},
    {106, "A", false, button(0), {}, 0.783f, 0.610f, 0.036f, true},
    {118, nullptr, false, button(6), {}, 0.581f, 0.513f, 0.024f, true},
    {114, nullptr, true, {}, {axis(3, false), axis(3, true), axis(2, false), axis(2, true)}, 0.642f, 0.774f, 0.064f,
     true},
    {115, nullptr, false, button(8), {}, 0.642f, 0.774f, 0.040f, false},
};

// Returns the static array of kPadElementCount entries, which lives for the whole program.
const PadElement* padElementTable() { return s_padElements; }

int32_t padFamilyOf(SDL_GamepadType type)
{
    // Relies on SDL's enumeration keeping the PlayStation types contiguous from PS3 to PS5.
    if (type >= SDL_GAMEPAD_TYPE_PS3 && type <= SDL_GAMEPAD_TYPE_PS5) return 1;
    // Likewise for the Nintendo types from the Switch Pro to the Joy-Con pair; an unknown type,
    // including a missing gamepad, gives family 0.
    if (type >= SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO && type <= SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR)
        return 2;
    return 0;
}

// --- Binding edits ---

int32_t findActionOfBinding(const std::vector<BindingList>& bindings, const Binding& binding)
{
    // Lists are searched in action order, so a binding present in two lists reports the lower
    // index. Lists beyond kActionCount are ignored, and -1 means no list holds it.
    for (size_t a = 0; a < bindings.size() && a < kActionCount; ++a)
        for (const Binding& b : bindings[a])
            if (b == binding) return static_cast<int32_t>(a);
    return -1;
}

bool isDirectionalElementBound(const std::vector<BindingList>& bindings, const PadElement& part)
{
    // A stick or D-pad counts as bound only when each direction sits in the list of the same index
    // (up in list 0, right in list 3). Lists 0 to 3 must exist, which the resize in
    // drawControlsWindow guarantees.
    for (int32_t i = 0; i < 4; ++i) {
        const BindingList& list = bindings[i];
        if (std::find(list.begin(), list.end(), part.directions[i]) == list.end()) return false;
    }
    return true;
}

void removeBindingEverywhere(std::vector<BindingList>& bindings, const Binding& binding)
{
    // Erase-remove drops every copy from every list, keyboard lists included.
    for (BindingList& list : bindings) list.erase(std::remove(list.begin(), list.end(), binding), list.end());
}

void assignPadElement(std::vector<BindingList>& bindings, const PadElement& part, int32_t action)
{
    // Removing first keeps each gamepad binding in at most one list; an action of -1 or out of
    // range just leaves the part unbound.
    if (!part.directional) {
        removeBindingEverywhere(bindings, part.main);
        if (action >= 0 && action < kActionCount) bindings[action].push_back(part.main);
        return;
    }
    for (int32_t i = 0; i < 4; ++i) {
        removeBindingEverywhere(bindings, part.directions[i]);
        // Any action of 0 or more binds all four directions to lists 0 to 3 whatever its value;
        // the popup passes 0.
        if (action >= 0) bindings[i].push_back(part.directions[i]);
    }
}

// --- Captions ---

std::string describeBinding(const Binding& binding)
{
    // The code is read as a scancode whatever the kind; the table calls this only for kind 0.
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(binding.code));
    // A null or empty name from SDL shows as "?".
    return name && *name ? name : "?";
}

int32_t padFunctionRow(int32_t action)
{
    static const int32_t rows[kActionCount] = {72, 73, 74, 75, 108, 109, 110, 79, 80, 111};
    // Actions out of range, -1 among them, fall back to row 106.
    return action >= 0 && action < kActionCount ? rows[action] : 106;
}

std::string padButtonCaption(const PadElement& part, int32_t language, int32_t family, SDL_GamepadType type)
{
    // Sticks and D-pads always use their own text row, whatever the pad family.
    if (part.directional) return optionText(part.nameRow, language);
    // Any trigger axis that is not the left one is captioned as the right trigger.
    const bool leftTrigger = part.main.kind == 2 && part.main.code == SDL_GAMEPAD_AXIS_LEFT_TRIGGER;
    if (part.main.kind == 2 && family == 1) return leftTrigger ? "L2" : "R2";
    if (part.main.kind == 2 && family == 2) return leftTrigger ? "ZL" : "ZR";
    if (part.main.kind == 1 && family != 0) {
        switch (part.main.code) {
        // On a Nintendo pad the letters swap places: the south button is captioned "B" and the
        // east one "A".
        case SDL_GAMEPAD_BUTTON_SOUTH: return family == 1 ? optionText(119, language) : "B";
        case SDL_GAMEPAD_BUTTON_EAST: return family == 1 ? optionText(120, language) : "A";
        case SDL_GAMEPAD_BUTTON_WEST: return family == 1 ? optionText(121, language) : "Y";
        case SDL_GAMEPAD_BUTTON_NORTH: return family == 1 ? optionText(122, language) : "X";
        // Example: a PS5 pad gives "Create", a PS4 pad (family 1 too) gives "Share", and a Switch
        // pad gives "-".
        case SDL_GAMEPAD_BUTTON_BACK: return family == 1 ? (type == SDL_GAMEPAD_TYPE_PS5 ? "Create" : "Share") : "-";
        case SDL_GAMEPAD_BUTTON_START: return family == 1 ? "Options" : "+";
        case SDL_GAMEPAD_BUTTON_LEFT_SHOULDER: return family == 1 ? "L1" : "L";
        case SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER: return family == 1 ? "R1" : "R";
        default: break;
        }
    }
    // The table's caption is used only for nameRow 106; family 0 always ends here.
    return part.nameRow == 106 && part.caption ? part.caption : optionText(part.nameRow, language);
}

static int32_t partFunctionRow(const std::vector<BindingList>& bindings, const PadElement& part)
{
    // Gives 107 or 106 for sticks; buttons use the function row of the action that holds them.
    if (part.directional) return isDirectionalElementBound(bindings, part) ? 107 : 106;
    return padFunctionRow(findActionOfBinding(bindings, part.main));
}

// --- Keyboard table ---

static void flowButton(bool first, const char* label)
{
    // The first button starts the row. Later ones go on the same line and wrap when the estimated
    // width (text plus horizontal frame padding on both sides) exceeds the space left.
    if (first) return;
    const float need = ImGui::CalcTextSize(label).x + 2 * ImGui::GetStyle().FramePadding.x;
    ImGui::SameLine();
    if (need > ImGui::GetContentRegionAvail().x) ImGui::NewLine();
}

static bool drawBindingsTable(ControlsWindowState& state, std::vector<BindingList>& bindings,
                              const OptionsUiContext& context, int32_t language, float footerHeight,
                              const bool* keys, int keyCount)
{
    bool changed = false;
    // Also true during the release wait after a capture, so the table stays disabled until every
    // input is let go.
    const bool capturing = state.captureAction >= 0 || state.waitRelease;
    ImGui::TextWrapped("%s", optionText(60, language));
    if (state.captureAction >= 0)
        ImGui::TextColored(context.titleColour, "%s",
                           formatOptionText(61, language, optionText(72 + state.captureAction, language)).c_str());
    ImGui::Separator();
    // The negative height leaves footerHeight free below the list for the two footer buttons.
    ImGui::BeginChild("##controlsList", ImVec2(0, -footerHeight));
    ImGui::BeginDisabled(capturing);
    if (ImGui::BeginTable("##keysTable", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) {
        ImGui::TableSetupColumn("##action", ImGuiTableColumnFlags_WidthStretch, 0.4f);
        ImGui::TableSetupColumn("##keys", ImGuiTableColumnFlags_WidthStretch, 0.6f);
        for (int32_t a = 0; a < kActionCount; ++a) {
            // The action index scopes the IDs, so equal key names in different rows stay distinct.
            ImGui::PushID(a);
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(optionText(72 + a, language));
            ImGui::TableSetColumnIndex(1);
            BindingList& list = bindings[a];
            bool first = true;
            for (size_t i = 0; i < list.size(); ++i) {
                // Gamepad bindings share these lists but are edited on the controller diagram, so
                // only keyboard entries show here.
                if (list[i].kind != 0) continue;
                const std::string label = describeBinding(list[i]);
                flowButton(first, label.c_str());
                first = false;
                // The entry index scopes the ID in case two entries of one list share a name.
                ImGui::PushID(static_cast<int>(i));
                const bool pressed = ImGui::SmallButton(label.c_str());
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", optionText(66, language));
                ImGui::PopID();
                if (pressed) {
                    // The loop stops after the erase because later indices have shifted; the
                    // shorter row is drawn on the next call.
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    changed = true;
                    break;
                }
            }
            const char* add = optionText(65, language);
            flowButton(first, add);
            if (ImGui::SmallButton(add)) {
                state.captureAction = a;
                // Snapshotting the keys now means a key already held, such as the one that pressed
                // this button, is not taken as the new binding: the capture accepts only keys that
                // go from up to down.
                state.previousKeys.assign(keys, keys + keyCount);
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::EndDisabled();
    ImGui::EndChild();
    return changed;
}

// --- Controller diagram ---

static void drawFaceButtonGlyph(ImDrawList* list, ImVec2 c, float s, const PadElement& part, int32_t family)
{
    const ImU32 white = IM_COL32(255, 255, 255, 235);
    const int32_t code = part.main.code;
    if (family == 1) {
        // Example: s = 16 gives h = 6.72 and a line thickness of 1.92; the 1.5 floor keeps lines
        // visible at small sizes.
        const float h = 0.42f * s, t = std::max(0.12f * s, 1.5f);
        switch (code) {
        case SDL_GAMEPAD_BUTTON_SOUTH:
            list->AddLine(ImVec2(c.x - h, c.y - h), ImVec2(c.x + h, c.y + h), white, t);
            list->AddLine(ImVec2(c.x - h, c.y + h), ImVec2(c.x + h, c.y - h), white, t);
            break;
        // SDL orders the buttons south, east, west, north, so east gets the circle, west the
        // square, and north falls to the triangle.
        case SDL_GAMEPAD_BUTTON_EAST: list->AddCircle(c, h, white, 0, t); break;
        case SDL_GAMEPAD_BUTTON_WEST:
            list->AddRect(ImVec2(c.x - 0.85f * h, c.y - 0.85f * h), ImVec2(c.x + 0.85f * h, c.y + 0.85f * h), white,
                          0.0f, 0, t);
            break;
        default:
            list->AddTriangle(ImVec2(c.x, c.y - h), ImVec2(c.x + h, c.y + 0.75f * h), ImVec2(c.x - h, c.y + 0.75f * h),
                              white, t);
            break;
        }
        return;
    }
    static const char* const own[4] = {"A", "B", "X", "Y"};
    static const char* const nintendo[4] = {"B", "A", "Y", "X"};
    // Clamping keeps the index inside the four-entry arrays; with SDL's order, codes 0 to 3 are
    // south, east, west and north.
    const int32_t index = code < 0 ? 0 : code > 3 ? 3 : code;
    const char* letter = (family == 2 ? nintendo : own)[index];
    ImFont* font = ImGui::GetFont();
    const ImVec2 size = font->CalcTextSizeA(s, FLT_MAX, 0.0f, letter);
    list->AddText(font, s, ImVec2(c.x - size.x * 0.5f, c.y - size.y * 0.5f), white, letter);
}

static bool drawPadDiagram(ControlsWindowState& state, std::vector<BindingList>& bindings,
                           const OptionsUiContext& context, int32_t language, SDL_Gamepad* gamepad, ImVec2 area)
{
    const ThemePalette& p = themePalette;
    const SDL_GamepadType type = gamepad ? SDL_GetGamepadType(gamepad) : SDL_GAMEPAD_TYPE_UNKNOWN;
    const int32_t family = padFamilyOf(type);
    const float f = ImGui::GetFontSize();
    const float w = area.x, h = area.y;
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const float cx = cursor.x, cy = cursor.y;
    ImDrawList* list = ImGui::GetWindowDrawList();

    float widest = 0.0f;
    for (int32_t row : {108, 109, 110, 79, 80, 111, 106, 107, 113, 115})
        widest = std::max(widest, ImGui::CalcTextSize(optionText(row, language)).x);
    // The label column is as wide as the widest caption or function text plus one font size,
    // capped at 30 percent of the area. Example: w = 900, f = 16, widest = 120 gives L = 136.
    const float L = std::min(0.3f * w, f + widest);

    // A is the drawing's height over its width, 0.616 when the context gives none.
    const float A = context.padDrawingAspect > 0.0f ? context.padDrawingAspect : 0.616f;
    const float B = std::max(0.3f * w, w - 2 * L - 2 * f);
    // D is the drawing's width, fitting both the height and the room between the label columns.
    // Example: w = 900, h = 400, L = 136, f = 16 gives B = 596, D = min(649.4, 596) = 596, a drawn
    // height of 367.2 and the origin offset by 152 and 16.4.
    const float D = std::min(h / A, B);
    const ImVec2 origin(cx + (w - D) * 0.5f, cy + (h - D * A) * 0.5f);
    if (context.padDrawing)
        list->AddImage(ImTextureRef(context.padDrawing), origin, ImVec2(origin.x + D, origin.y + D * A));

    // Each label cell holds two text lines, the caption and the function, plus two pixels.
    const float t = 2 * f + 2;
    auto rowY = [&](int32_t place, int32_t n) {
        const float top = cy + t * 0.5f, bottom = cy + h - t * 0.5f;
        // Rows are spread evenly from the first to the last centre. Example: h = 400, t = 34 puts
        // the centres 17 to 383 below the top, 73.2 apart for 6 rows and 45.75 apart for 9.
        return n < 2 ? (top + bottom) * 0.5f : top + static_cast<float>(place) * (bottom - top) / static_cast<float>(n - 1);
    };

    int32_t chosen = -1;
    for (int32_t k = 0; k < kPadElementCount; ++k) {
        const PadElement& part = s_padElements[k];
        const bool left = k <= 5;
        const float y = left ? rowY(k, 6) : rowY(k - 6, 9);
        const bool bound = part.directional ? isDirectionalElementBound(bindings, part)
                                            : findActionOfBinding(bindings, part.main) >= 0;
        const ImVec2 anchor(origin.x + part.x * D, origin.y + part.y * D * A);
        // Unbound parts take the disabled text colour with its alpha replaced by 200.
        ImU32 c = bound ? p.accent : ((p.disabledText & 0x00FFFFFFu) | (200u << 24));
        // The leader runs from the part to an elbow at the label's height, then flat to the label
        // column's inner edge.
        const ImVec2 elbow(left ? cx + L + 0.6f * f : cx + w - L - 0.6f * f, y);
        list->AddLine(anchor, elbow, c, 1.0f);
        list->AddLine(elbow, ImVec2(left ? cx + L + 2 : cx + w - L - 2, y), c, 1.0f);
        list->AddCircleFilled(anchor, 3.0f, c);
        if (bound && part.radius > 0.0f)
            list->AddCircle(anchor, part.radius * D, (p.accent & 0x00FFFFFFu) | (230u << 24), 0, 2.0f);

        ImGui::PushID(k);
        // The invisible button covers the whole label cell, so it can be hovered, clicked or
        // reached by navigation.
        ImGui::SetCursorScreenPos(ImVec2(left ? cx : cx + w - L, y - t * 0.5f));
        // The labels are what a gamepad moves between (the parts on the
        // drawing are for the mouse).
        if (ImGui::InvisibleButton("##padText", ImVec2(L, t), ImGuiButtonFlags_EnableNav)) chosen = k;
        // The focus ring appears only while navigation is visible, so mouse use does not leave a
        // ring behind.
        const bool focused = ImGui::IsItemFocused() && ImGui::GetIO().NavVisible;
        const bool highlighted = ImGui::IsItemHovered() || focused;
        if (focused) {
            const ImVec2 mn = ImGui::GetItemRectMin(), mx = ImGui::GetItemRectMax();
            list->AddRect(ImVec2(mn.x - 3, mn.y - 3), ImVec2(mx.x + 3, mx.y + 3), p.accentLight, 6.0f, 0, 2.0f);
        }
        const std::string caption = padButtonCaption(part, language, family, type);
        const char* function = optionText(partFunctionRow(bindings, part), language);
        auto textX = [&](const char* text) {
            // Left labels end at the column's inner edge and right labels start at theirs.
            return left ? cx + L - ImGui::CalcTextSize(text).x : cx + w - L;
        };
        list->AddText(ImVec2(textX(caption.c_str()), y - f), highlighted ? p.accentLight : p.captionText,
                      caption.c_str());
        list->AddText(ImVec2(textX(function), y + 1), highlighted ? p.accentLight : bound ? p.text : p.disabledText,
                      function);
        if (part.hotspot) {
            // Hit areas are at least 0.6 font sizes in radius, so small parts stay clickable.
            const float r = std::max(0.6f * f, part.radius * D);
            ImGui::SetCursorScreenPos(ImVec2(anchor.x - r, anchor.y - r));
            if (ImGui::InvisibleButton("##padPart", ImVec2(2 * r, 2 * r))) chosen = k;
            if (ImGui::IsItemHovered()) list->AddCircle(anchor, r, p.accentLight, 0, 1.5f);
        }
        ImGui::PopID();
    }
    // Glyphs are drawn in a second pass, after every leader and ring, so nothing covers them; only
    // single-letter captions, the four face buttons, qualify.
    for (int32_t k = 0; k < kPadElementCount; ++k) {
        const PadElement& part = s_padElements[k];
        if (part.caption && part.caption[1] == '\0')
            drawFaceButtonGlyph(list, ImVec2(origin.x + part.x * D, origin.y + part.y * D * A), f, part, family);
    }

    if (chosen >= 0) {
        // The chosen part is kept in the state because the popup stays open across later calls.
        state.choiceElement = chosen;
        ImGui::OpenPopup("##padChoice");
    }
    bool changed = false;
    if (ImGui::BeginPopup("##padChoice")) {
        // Clamped so a stale index cannot read past the table.
        const PadElement& part = s_padElements[std::clamp(state.choiceElement, 0, kPadElementCount - 1)];
        ImGui::TextColored(context.titleColour, "%s", padButtonCaption(part, language, family, type).c_str());
        ImGui::Separator();
        if (part.directional) {
            const bool bound = isDirectionalElementBound(bindings, part);
            // Picking the entry already in force changes nothing.
            if (ImGui::Selectable(optionText(107, language), bound) && !bound) {
                assignPadElement(bindings, part, 0);
                changed = true;
            }
            if (ImGui::Selectable(optionText(106, language), !bound) && bound) {
                assignPadElement(bindings, part, -1);
                changed = true;
            }
        } else {
            const int32_t current = findActionOfBinding(bindings, part.main);
            // Buttons can take only actions 4 to 9 or -1, which clears the binding.
            for (int32_t action : {4, 5, 6, 7, 8, 9, -1}) {
                if (ImGui::Selectable(optionText(padFunctionRow(action), language), action == current) &&
                    action != current) {
                    assignPadElement(bindings, part, action);
                    changed = true;
                }
            }
        }
        ImGui::EndPopup();
    } else {
        // The popup closed: the shoulder buttons switch tabs again.
        state.choiceElement = -1;
    }

    // The parts moved the cursor around; restoring it and adding a Dummy of the full area claims
    // the space for the layout.
    ImGui::SetCursorScreenPos(cursor);
    ImGui::Dummy(area);
    return changed;
}

// --- The window ---

bool isControlsCaptureRunning(const ControlsWindowState& state)
{
    return state.captureAction >= 0 || state.waitRelease;
}

bool drawControlsWindow(ControlsWindowState& state, std::vector<BindingList>& bindings, bool* modernStick,
                        bool* vibration, int32_t language, SDL_Gamepad* gamepad, bool modal,
                        const OptionsUiContext& context)
{
    // Every later index up to kActionCount - 1 relies on this resize.
    bindings.resize(kActionCount);
    ImGuiIO& io = ImGui::GetIO();
    constexpr int32_t navBits = ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    // While a capture runs, keyboard and gamepad navigation are off, so the pressed key does not
    // also move focus. Only the bits that were on are saved and given back once the capture ends
    // or the window closes.
    if (state.open && isControlsCaptureRunning(state)) {
        if (!state.navTaken) {
            state.savedNavFlags = io.ConfigFlags & navBits;
            io.ConfigFlags &= ~navBits;
            state.navTaken = true;
        }
    } else if (state.navTaken) {
        io.ConfigFlags |= state.savedNavFlags;
        state.navTaken = false;
    }
    // Opened even before the open check, so the modal popup exists on the first call after
    // opening.
    if (modal && state.justOpened) ImGui::OpenPopup("##controlsWindow");
    if (!state.open) return false;

    int keyCount = 0;
    const bool* keys = controlsKeyboardState(&keyCount);
    static const bool noKeys[1] = {false};
    if (!keys) {
        keys = noKeys;
        keyCount = 0;
    }
    bool anyButton = false, anyAxis = false;
    if (gamepad) {
        for (int b = 0; b < SDL_GAMEPAD_BUTTON_COUNT; ++b)
            anyButton |= SDL_GetGamepadButton(gamepad, static_cast<SDL_GamepadButton>(b));
        for (int a = 0; a < SDL_GAMEPAD_AXIS_COUNT; ++a)
            anyAxis |= std::fabs(SDL_GetGamepadAxis(gamepad, static_cast<SDL_GamepadAxis>(a)) / 32767.0f) > 0.5f;
    }
    const bool anyKey = std::find(keys, keys + keyCount, true) != keys + keyCount;
    // The wait ends only on a call where no key, button or axis is held.
    if (state.waitRelease && !anyKey && !anyButton && !anyAxis) state.waitRelease = false;

    bool changed = false;
    if (state.captureAction >= 0) {
        for (int code = 0; code < keyCount; ++code) {
            // Keys beyond the saved snapshot count as up.
            const bool before = static_cast<size_t>(code) < state.previousKeys.size() && state.previousKeys[code];
            if (!keys[code] || before) continue;
            // Escape ends the capture without binding anything, and a key already in the list is
            // not added twice.
            if (code != SDL_SCANCODE_ESCAPE) {
                const Binding binding{0, code, true};
                BindingList& list = bindings[state.captureAction];
                if (std::find(list.begin(), list.end(), binding) == list.end()) {
                    list.push_back(binding);
                    changed = true;
                }
            }
            state.captureAction = -1;
            // The capture then waits for release, so the same press does not also act on the
            // window.
            state.waitRelease = true;
            break;
        }
    }
    // Updated on every call, so the next capture compares against the latest frame.
    state.previousKeys.assign(keys, keys + keyCount);
    // Read again because the capture may have ended above; that wait keeps Escape from also
    // closing the window.
    const bool capturing = isControlsCaptureRunning(state);

    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    const ImVec2 display = io.DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // Example: a 1280 x 720 display at scale 1 gives min(1228.8, 960) by min(662.4, 640), so 960 x
    // 640.
    ImGui::SetNextWindowSize(ImVec2(std::min(0.96f * display.x, 960.0f * context.scale),
                                    std::min(0.92f * display.y, 640.0f * context.scale)),
                             ImGuiCond_Always);
    if (!modal) {
        if (state.justOpened) ImGui::SetNextWindowFocus();
        state.justOpened = false;
        // Dear ImGui needs End even when Begin returns false.
        if (!ImGui::Begin("##controlsWindow", nullptr, flags)) {
            ImGui::End();
            return changed;
        }
    } else {
        state.justOpened = false;
        // A false result means the popup is no longer open, so the window counts as closed.
        if (!ImGui::BeginPopupModal("##controlsWindow", nullptr, flags)) {
            state.open = false;
            return changed;
        }
    }
    // A positive fontScale wins over the general scale.
    ImGui::SetWindowFontScale(context.fontScale > 0.0f ? context.fontScale : context.scale);
    drawWindowTitle(context, optionText(59, language));

    const ImGuiStyle& style = ImGui::GetStyle();
    // Room for the two full-width footer buttons and their spacing.
    const float footerHeight = 2 * ImGui::GetFrameHeightWithSpacing() + 2 * style.ItemSpacing.y;
    // The shoulder buttons switch tabs, but not during a capture or while a part's popup is open;
    // repeats are ignored.
    if (!capturing && state.choiceElement < 0 &&
        (ImGui::IsKeyPressed(ImGuiKey_GamepadL1, false) || ImGui::IsKeyPressed(ImGuiKey_GamepadR1, false)))
        state.tabRequest = 1 - state.currentTab;

    if (ImGui::BeginTabBar("##controlsTabs")) {
        if (ImGui::BeginTabItem(optionText(103, language), nullptr,
                                state.tabRequest == 0 ? ImGuiTabItemFlags_SetSelected : 0)) {
            state.currentTab = 0;
            changed |= drawBindingsTable(state, bindings, context, language, footerHeight, keys, keyCount);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem(optionText(104, language), nullptr,
                                state.tabRequest == 1 ? ImGuiTabItemFlags_SetSelected : 0)) {
            state.currentTab = 1;
            // The whole controller tab is disabled during a capture.
            ImGui::BeginDisabled(capturing);
            if (ImGui::Checkbox(optionText(68, language), modernStick)) changed = true;
            drawHelpMarker(optionText(69, language));
            ImGui::SameLine(0.0f, 2 * ImGui::GetFontSize());
            if (ImGui::Checkbox(optionText(70, language), vibration)) changed = true;
            drawHelpMarker(optionText(71, language));
            ImGui::TextColored(ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled), "%s", optionText(105, language));
            ImGui::BeginChild("##padArea", ImVec2(ImGui::GetContentRegionAvail().x,
                                                  ImGui::GetContentRegionAvail().y - footerHeight),
                              ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
            changed |= drawPadDiagram(state, bindings, context, language, gamepad, ImGui::GetContentRegionAvail());
            ImGui::EndChild();
            ImGui::EndDisabled();
            ImGui::EndTabItem();
        }
        state.tabRequest = -1;
        ImGui::EndTabBar();
    }

    ImGui::Separator();
    ImGui::BeginDisabled(capturing);
    if (ImGui::Button(optionText(67, language), ImVec2(-1, 0))) {
        // Reset restores each action's default list and turns both checkboxes back on.
        for (int32_t a = 0; a < kActionCount; ++a) bindings[a] = getDefaultBindings(a);
        *modernStick = true;
        *vibration = true;
        changed = true;
    }
    const bool closePressed = ImGui::Button(optionText(58, language), ImVec2(-1, 0));
    ImGui::EndDisabled();
    const bool escape = windowEscapePressed(state.popupWasOpen) && !capturing;
    // closeRequested lets other code close the window; it is cleared so it acts once.
    if (closePressed || escape || state.closeRequested) {
        state.closeRequested = false;
        state.open = false;
        if (modal) ImGui::CloseCurrentPopup();
    }
    // The ending call must match the Begin used above.
    if (modal)
        ImGui::EndPopup();
    else
        ImGui::End();
    return changed;
}
