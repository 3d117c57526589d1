// Index: layout, hit tests, events, the input code's queries, drawing.
#include "platform/touchControls.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "data/detect.h"
#include "platform/bindings.h"
#include "platform/platformMain.h"

// Written only under touchMutex by updateTouchControls and onTouchEvent on the main thread;
// drawTouchControls copies it whole under the same lock on the game thread.
TouchControls touchControls;
std::mutex touchMutex;
// Replaced whole under touchMutex on each updateTouchControls, so a reader holding the lock never
// sees a half-updated set of values.
UiWindowMetrics uiWindowMetrics;

namespace {
// The code is matched against the bindings (isButtonBound) and against getTouchButton's argument;
// the colour is used only by the four round buttons, whose alpha is replaced when drawn.
struct TouchButton {
    const char* label;
    int32_t code;   // SDL gamepad button; -1 the right trigger
    ImU32 colour;
};
// The order is relied on elsewhere: entries 0 to 3 are placed in a diamond by the layout, 4 to 6
// are pills, and getTouchAxis reads entry 6 as the right trigger.
const TouchButton s_touchButtons[kTouchButtonCount] = {
    {"A", SDL_GAMEPAD_BUTTON_SOUTH, IM_COL32(16, 124, 16, 255)},
    {"B", SDL_GAMEPAD_BUTTON_EAST, IM_COL32(200, 40, 40, 255)},
    {"X", SDL_GAMEPAD_BUTTON_WEST, IM_COL32(30, 90, 200, 255)},
    {"Y", SDL_GAMEPAD_BUTTON_NORTH, IM_COL32(230, 180, 0, 255)},
    {"Back", SDL_GAMEPAD_BUTTON_BACK, 0},
    {"Start", SDL_GAMEPAD_BUTTON_START, 0},
    {"RT", -1, 0},
};

// Back, Start and RT are drawn and hit-tested as rounded rectangles; A, B, X and Y as circles.
bool isPill(int32_t i) { return i >= 4; }
}   // namespace

// --- Layout and hit tests (under the lock) ---

static bool isButtonBound(int32_t i)
{
    // A button is shown only if some action's binding uses it: a kind 1 binding with the same
    // code, or, for RT, a kind 2 binding on the right trigger's positive side.
    const BindingTable& table = getBindings();
    for (int32_t a = 0; a < kActionCount; ++a) {
        // The map action counts only when gameId is 3, so a button bound only to the map stays
        // hidden in the other games.
        if (a == kActionMap && gameId != 3) continue;
        for (const Binding& b : table[a]) {
            if (s_touchButtons[i].code >= 0 ? b.kind == 1 && b.code == s_touchButtons[i].code
                                            : b.kind == 2 && b.code == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER && b.positive)
                return true;
        }
    }
    return false;
}

// Every size scales with the display scale s; with s = 2 a round button has radius 52 and a pill
// is 184 by 64.
void layoutTouchControls(TouchControls& t, float w, float h, float s, const GameViewport& viewport)
{
    t.width = w;
    t.height = h;
    t.scale = s;
    t.buttonRadius = 26 * s;
    t.pillWidth = 92 * s;
    t.pillHeight = 32 * s;
    t.stickRadius = 50 * s;
    t.dpadArm = 36 * s;
    for (int32_t i = 0; i < kTouchButtonCount; ++i) t.buttonVisible[i] = isButtonBound(i);

    // The strip right of the game viewport: at least 176 * s wide centres the face buttons in it,
    // else they sit 96 * s in from the right edge. Example: w 1920, viewport x 240, width 1440
    // gives freeRight 240 and cx 1800.
    const float freeRight = w - static_cast<float>(viewport.x + viewport.width);
    const float cx = freeRight >= 176 * s ? w - freeRight / 2 : w - 96 * s;
    const float cy = h - 96 * s;
    // Diamond with arms of 54 * s: A below, B right, X left, Y above the centre.
    t.buttonPos[0] = {cx, cy + 54 * s};
    t.buttonPos[1] = {cx + 54 * s, cy};
    t.buttonPos[2] = {cx - 54 * s, cy};
    t.buttonPos[3] = {cx, cy - 54 * s};

    const float freeLeft = static_cast<float>(viewport.x);
    // The d-pad is centred in the left strip when it is at least 140 * s wide, else 70 * s from
    // the left edge; the stick's home sits 120 * s above it in the same column.
    t.dpadCentre = {freeLeft >= 140 * s ? freeLeft / 2 : 70 * s, h - 70 * s};
    t.stickHome = {t.dpadCentre.x, h - 190 * s};

    // Pills along the top: Back over the d-pad column but at least 62 * s in (half a pill of 46 *
    // s plus a margin), Start and RT stacked over the face-button column and at most 62 * s from
    // the right.
    t.buttonPos[4] = {std::max(62 * s, t.dpadCentre.x), 32 * s};
    t.buttonPos[5] = {std::min(w - 62 * s, cx), 32 * s};
    t.buttonPos[6] = {std::min(w - 62 * s, cx), 76 * s};
}

int32_t touchControlHitTest(const TouchControls& t, TouchPoint p)
{
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < kTouchButtonCount; ++i) {
        if (!t.buttonVisible[i]) continue;
        const float dx = p.x - t.buttonPos[i].x, dy = p.y - t.buttonPos[i].y;
        if (isPill(i)) {
            if (std::fabs(dx) <= t.pillWidth / 2 + 8 * t.scale && std::fabs(dy) <= t.pillHeight / 2 + 8 * t.scale)
                return i;
            continue;
        }
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d <= 1.3f * t.buttonRadius && (best < 0 || d < bestDistance)) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

bool isNearTouchControl(const TouchControls& t, TouchPoint p)
{
    // The arms reach 1.5 arms from the centre (middle at one arm, half an arm wide); the factor
    // 1.15 adds a margin. With dpadArm 36 the square reaches about 62 pixels each way.
    const float reach = 1.15f * 1.5f * t.dpadArm;
    return std::fabs(p.x - t.dpadCentre.x) <= reach && std::fabs(p.y - t.dpadCentre.y) <= reach;
}

// The knob follows the finger but is pulled back onto the stick's circle: with radius 50 and the
// finger 100 right of the base the knob sits 50 right. The d > 0 test stops a division by zero
// when the radius is 0.
void clampStickKnob(TouchControls& t, TouchPoint p)
{
    const float dx = p.x - t.stickBase.x, dy = p.y - t.stickBase.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > t.stickRadius && d > 0.0f) {
        const float k = t.stickRadius / d;
        t.stickKnob = {t.stickBase.x + dx * k, t.stickBase.y + dy * k};
    } else {
        t.stickKnob = p;
    }
}

// A dead zone of half an arm around the centre; outside it each axis sets its own bit, so a
// diagonal gives two, as up and left give 5.
int32_t touchDpadBits(const TouchControls& t, TouchPoint p)
{
    const float dx = p.x - t.dpadCentre.x, dy = p.y - t.dpadCentre.y, half = t.dpadArm / 2;
    return (dy < -half ? 1 : 0) | (dy > half ? 2 : 0) | (dx < -half ? 4 : 0) | (dx > half ? 8 : 0);
}

// Drops every finger and pressed state at once, so nothing stays held while the UI takes the
// input.
static void releaseFingers(TouchControls& t)
{
    for (TouchFinger& f : t.fingers) f = TouchFinger();
    t.dpadBits = 0;
    std::fill(std::begin(t.buttonPressed), std::end(t.buttonPressed), false);
    t.stickActive = false;
}

// --- Main thread ---

void updateTouchControls(bool uiHasInput)
{
    // SDL's window queries run before the lock is taken; only the results are published under it.
    int w = 0, h = 0;
    float scale = 1.0f;
    UiWindowMetrics metrics;
    if (mainWindow) {
        SDL_GetWindowSizeInPixels(mainWindow, &w, &h);
        scale = SDL_GetWindowDisplayScale(mainWindow);
        // The negated test also replaces a NaN scale with 1.
        if (!(scale > 0.1f)) scale = 1.0f;
        metrics.displayScale = scale;
        const SDL_DisplayID display = SDL_GetDisplayForWindow(mainWindow);
        if (const SDL_DisplayMode* mode = display ? SDL_GetDesktopDisplayMode(display) : nullptr) {
            // The desktop mode's size is multiplied by its pixel density to give pixels; a density
            // of 0 counts as 1.
            const float density = mode->pixel_density > 0.0f ? mode->pixel_density : 1.0f;
            metrics.desktopWidth = static_cast<int32_t>(static_cast<float>(mode->w) * density);
            metrics.desktopHeight = static_cast<int32_t>(static_cast<float>(mode->h) * density);
        }
    }
    const GameViewport viewport = getGameViewport();

    std::lock_guard<std::mutex> lock(touchMutex);
    uiWindowMetrics = metrics;
    TouchControls& t = touchControls;
    // Fingers are released only on the change to UI input, not on every call while it lasts.
    if (uiHasInput && !t.uiHasInput) releaseFingers(t);
    t.uiHasInput = uiHasInput;
    // Without a known window size the previous layout is kept.
    if (w > 0 && h > 0) layoutTouchControls(t, static_cast<float>(w), static_cast<float>(h), scale, viewport);
    // An idle stick snaps back to its home, which the layout may just have moved.
    if (!t.stickActive) t.stickBase = t.stickKnob = t.stickHome;
}

// x and y are in window coordinates from SDL_GetWindowSize and are scaled to the layout's pixels:
// in a 960-wide window laid out at 1920, x 100 becomes 200.
bool isPointOnTouchControl(float x, float y)
{
    int ww = 0, wh = 0;
    if (!mainWindow || !SDL_GetWindowSize(mainWindow, &ww, &wh) || ww <= 0 || wh <= 0) return false;
    std::lock_guard<std::mutex> lock(touchMutex);
    const TouchControls& t = touchControls;
    if (!t.touchMode || t.uiHasInput || t.width <= 0) return false;
    const TouchPoint p{x * t.width / static_cast<float>(ww), y * t.height / static_cast<float>(wh)};
    return touchControlHitTest(t, p) >= 0 || isNearTouchControl(t, p);
}

void onTouchEvent(const SDL_Event& event)
{
    std::lock_guard<std::mutex> lock(touchMutex);
    TouchControls& t = touchControls;
    // The back key's state is kept even while the UI has input; getTouchButton reports it as the
    // east button.
    if (event.type == SDL_EVENT_KEY_DOWN || event.type == SDL_EVENT_KEY_UP) {
        if (event.key.scancode == SDL_SCANCODE_AC_BACK) t.backKeyDown = event.type == SDL_EVENT_KEY_DOWN;
        return;
    }
    if (t.uiHasInput || !(t.width > 0)) return;
    // Finger coordinates come normalised to 0..1 and are scaled by the layout's size.
    const TouchPoint p{event.tfinger.x * t.width, event.tfinger.y * t.height};
    const int64_t id = static_cast<int64_t>(event.tfinger.fingerID);
    auto findFinger = [id]() -> TouchFinger* {
        for (TouchFinger& f : touchControls.fingers)
            if (f.used && f.fingerId == id) return &f;
        return nullptr;
    };
    switch (event.type) {
    // A new finger takes the first free of the ten slots, or is ignored when all are used. It goes
    // to a button first, then the d-pad area, then, in the left 45% with no stick active, opens a
    // floating stick; anywhere else it leaves the slot free but still turns touch mode on.
    case SDL_EVENT_FINGER_DOWN: {
        t.touchMode = true;
        TouchFinger* slot = nullptr;
        for (TouchFinger& f : t.fingers)
            if (!f.used) {
                slot = &f;
                break;
            }
        if (!slot) break;
        *slot = TouchFinger();
        slot->fingerId = id;
        const int32_t hit = touchControlHitTest(t, p);
        if (hit >= 0) {
            slot->used = true;
            slot->button = hit;
        } else if (isNearTouchControl(t, p)) {
            slot->used = true;
            slot->isDpad = true;
            slot->dpadBits = touchDpadBits(t, p);
        } else if (p.x < 0.45f * t.width && !t.stickActive) {
            slot->used = true;
            slot->isStick = true;
            t.stickActive = true;
            const float r = t.stickRadius;
            // The base is clamped so the whole ring stays on screen at the left, top and bottom;
            // the knob starts under the finger.
            t.stickBase = {std::max(r, p.x), std::min(t.height - r, std::max(r, p.y))};
            clampStickKnob(t, p);
        }
        break;
    }
    case SDL_EVENT_FINGER_UP:
    case SDL_EVENT_FINGER_CANCELED:
        // Only used slots match, so lifting a finger that was ignored changes nothing.
        if (TouchFinger* f = findFinger()) {
            if (f->isStick) t.stickActive = false;
            *f = TouchFinger();
        }
        break;
    case SDL_EVENT_FINGER_MOTION:
        if (TouchFinger* f = findFinger()) {
            if (f->isStick) clampStickKnob(t, p);
            // A button finger does not slide onto other buttons; it keeps its button until lifted.
            if (f->isDpad) f->dpadBits = touchDpadBits(t, p);
        }
        break;
    // Other events return before the pressed state is rebuilt.
    default:
        return;
    }
    // The pressed state is rebuilt from all fingers, so two fingers on one button keep it pressed
    // until both lift, and d-pad fingers combine their bits.
    t.dpadBits = 0;
    std::fill(std::begin(t.buttonPressed), std::end(t.buttonPressed), false);
    for (const TouchFinger& f : t.fingers) {
        if (!f.used) continue;
        if (f.button >= 0) t.buttonPressed[f.button] = true;
        if (f.isDpad) t.dpadBits |= f.dpadBits;
    }
}

void clearTouchActive()
{
    std::lock_guard<std::mutex> lock(touchMutex);
    // Only hides the controls and stops their hit tests; fingers and pressed states stay, and the
    // next finger down turns touch mode on again.
    touchControls.touchMode = false;
}

float getTouchAxis(int32_t axis)
{
    std::lock_guard<std::mutex> lock(touchMutex);
    const TouchControls& t = touchControls;
    // The trigger is all or nothing. The stick gives -1..1 relative to its radius, y growing
    // downwards: a knob 25 left with radius 50 gives -0.5.
    if (axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) return t.buttonPressed[6] ? 1.0f : 0.0f;
    if ((axis == SDL_GAMEPAD_AXIS_LEFTX || axis == SDL_GAMEPAD_AXIS_LEFTY) && t.stickActive && t.stickRadius > 0) {
        return axis == SDL_GAMEPAD_AXIS_LEFTX ? (t.stickKnob.x - t.stickBase.x) / t.stickRadius
                                              : (t.stickKnob.y - t.stickBase.y) / t.stickRadius;
    }
    return 0.0f;
}

bool getTouchButton(int32_t button)
{
    std::lock_guard<std::mutex> lock(touchMutex);
    const TouchControls& t = touchControls;
    if (button == SDL_GAMEPAD_BUTTON_EAST && t.backKeyDown) return true;
    // The shift from DPAD_UP gives up 1, down 2, left 4, right 8, matching touchDpadBits; it
    // relies on SDL's four d-pad buttons being consecutive in that order.
    if (button >= SDL_GAMEPAD_BUTTON_DPAD_UP && button <= SDL_GAMEPAD_BUTTON_DPAD_RIGHT)
        return (t.dpadBits & (1 << (button - SDL_GAMEPAD_BUTTON_DPAD_UP))) != 0;
    // Hidden buttons are never pressed, since the hit test skips them.
    for (int32_t i = 0; i < kTouchButtonCount; ++i)
        if (s_touchButtons[i].code == button && t.buttonPressed[i]) return true;
    return false;
}

// --- Drawing (game thread) ---

static void drawTouchLabel(ImDrawList* list, ImVec2 centre, float size, ImU32 colour, const char* text)
{
    ImFont* font = ImGui::GetFont();
    // The text is measured at the size given so that its middle lands on centre.
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
    list->AddText(font, size, ImVec2(centre.x - extent.x / 2, centre.y - extent.y / 2), colour, text);
}

void drawTouchControls()
{
    // Drawing works on a copy, so the lock is held only for the copy and not while the draw list
    // is filled.
    TouchControls t;
    {
        std::lock_guard<std::mutex> lock(touchMutex);
        t = touchControls;
    }
    if (!t.touchMode || t.uiHasInput || !(t.width > 0)) return;
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const float s = t.scale;
    const ImU32 dark = IM_COL32(0, 0, 0, 80), light = IM_COL32(255, 255, 255, 110);
    auto v = [](TouchPoint p) { return ImVec2(p.x, p.y); };

    // The stick is drawn even when idle, at its home, with a dimmer knob.
    list->AddCircleFilled(v(t.stickBase), t.stickRadius, dark, 48);
    list->AddCircle(v(t.stickBase), t.stickRadius, light, 48, 2 * s);
    list->AddCircleFilled(v(t.stickKnob), 21 * s, IM_COL32(255, 255, 255, t.stickActive ? 150 : 90), 32);

    const float a = t.dpadArm;
    const ImVec2 c = v(t.dpadCentre);
    list->AddRectFilled(ImVec2(c.x - a / 2, c.y - a / 2), ImVec2(c.x + a / 2, c.y + a / 2), dark);
    // Arms up, down, left, right: their direction and bit.
    const struct {
        float dx, dy;
        int32_t bit;
    } arms[4] = {{0, -1, 1}, {0, 1, 2}, {-1, 0, 4}, {1, 0, 8}};
    for (const auto& arm : arms) {
        const ImVec2 mid(c.x + arm.dx * a, c.y + arm.dy * a);
        const ImVec2 mn(mid.x - a / 2, mid.y - a / 2), mx(mid.x + a / 2, mid.y + a / 2);
        list->AddRectFilled(mn, mx, (t.dpadBits & arm.bit) ? light : dark, 4 * s);
        list->AddRect(mn, mx, light, 4 * s, 0, 1.5f * s);
        // The arrow: base 0.44 a wide at 0.3 a past the centre square, tip at 0.75 a.
        const float edge = a / 2, baseAt = edge + 0.3f * a, tipAt = edge + 0.75f * a, half = 0.22f * a;
        // A perpendicular to the arm, used to spread the arrow's base to either side.
        const float px = -arm.dy, py = arm.dx;   // across the arm
        const ImVec2 tip(c.x + arm.dx * tipAt, c.y + arm.dy * tipAt);
        const ImVec2 b1(c.x + arm.dx * baseAt + px * half, c.y + arm.dy * baseAt + py * half);
        const ImVec2 b2(c.x + arm.dx * baseAt - px * half, c.y + arm.dy * baseAt - py * half);
        list->AddTriangleFilled(tip, b1, b2, IM_COL32(255, 255, 255, 170));
    }

    const ImU32 labelColour = IM_COL32(255, 255, 255, 210);
    for (int32_t i = 0; i < kTouchButtonCount; ++i) {
        if (!t.buttonVisible[i]) continue;
        const ImVec2 p = v(t.buttonPos[i]);
        if (!isPill(i)) {
            // Keeps the button's colour and replaces its alpha: 170 when pressed, 75 otherwise.
            const ImU32 fill = (s_touchButtons[i].colour & 0x00FFFFFFu) | ((t.buttonPressed[i] ? 170u : 75u) << 24);
            list->AddCircleFilled(p, t.buttonRadius, fill, 40);
            list->AddCircle(p, t.buttonRadius, light, 40, 2 * s);
            drawTouchLabel(list, p, t.buttonRadius, labelColour, s_touchButtons[i].label);
        } else {
            const ImVec2 mn(p.x - t.pillWidth / 2, p.y - t.pillHeight / 2), mx(p.x + t.pillWidth / 2, p.y + t.pillHeight / 2);
            // A rounding of half the height gives the pill its round ends.
            list->AddRectFilled(mn, mx, t.buttonPressed[i] ? light : dark, t.pillHeight / 2);
            list->AddRect(mn, mx, light, t.pillHeight / 2, 0, 1.5f * s);
            drawTouchLabel(list, p, 0.45f * t.pillHeight, labelColour, s_touchButtons[i].label);
        }
    }
}
