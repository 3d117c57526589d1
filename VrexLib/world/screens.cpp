/*
 * Shared helpers for the modal screens. They latch this frame's input and wait until all input is
 * released, still ending each frame as drawn. They work out the highlight bar's pulse and bounce
 * from the clock and read the mouse through Dear ImGui in game or window pixels. A screen first
 * calls resetMouseMemory on menuMouseX/Y, then menuMouseMoved compares each frame's pointer
 * against that memory.
 */
#include "world/screens.h"

#include <imgui.h>

#include <cmath>

#include "platform/input.h"
#include "platform/osystem.h"
#include "platform/window.h"
#include "render/snapshot.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"

bool screensLogOnly = false;
int32_t waitRelease = 0;
float menuMouseX = -1.0f, menuMouseY = -1.0f;

void latchScreenInput()
{
    frameKey = key;
    frameJoyD = JoyD;
    frameClick = Click;
}

bool screenInputReleased() { return key == 0 && JoyD == 0 && Click == 0; }

void waitForScreenRelease()
{
    while (!screenInputReleased()) {
        noteSceneDrawn();
        nextFrame();
    }
}

int32_t highlightBarColour(uint64_t milliseconds)
{
    // |sin| repeats every pi/0.004, about 785 ms, so the colour runs from 100 at t = 0 up to at
    // most 108.
    return 100 + static_cast<int32_t>(8.0 * std::fabs(std::sin(0.004 * static_cast<double>(milliseconds))));
}

int32_t highlightBarBounce(uint64_t milliseconds, uint64_t moveTime)
{
    if (moveTime == 0 || milliseconds < moveTime)
        return 0;
    // Example: 62.5 ms after the move f = 0.25, 6 sin(0.785) = 4.24, truncated to 4.
    const double f = static_cast<double>(milliseconds - moveTime) / 250.0;
    if (f >= 1.0)
        return 0;
    return static_cast<int32_t>(6.0 * std::sin(3.14159 * f));
}

ScreenMouse readScreenMouse()
{
    ScreenMouse m;
    if (!ImGui::GetCurrentContext())
        return m;
    const ImGuiIO& io = ImGui::GetIO();
    // Without a display size the window cannot be mapped to game coordinates.
    if (io.DisplaySize.x <= 0.0f || io.DisplaySize.y <= 0.0f)
        return m;
    float gx = 0.0f, gy = 0.0f;
    if (!windowToGameCoords(io.MousePos.x, io.MousePos.y, gx, gy))
        return m;
    m.present = true;
    m.x = gx;
    m.y = gy;
    // MouseClicked is set only on the frame the press began, so holding the button does not
    // repeat.
    m.clicked = io.MouseClicked[0];
    return m;
}

WindowMouse readWindowMouse()
{
    WindowMouse m;
    if (!ImGui::GetCurrentContext())
        return m;
    const ImGuiIO& io = ImGui::GetIO();
    m.present = true;
    m.x = io.MousePos.x;
    m.y = io.MousePos.y;
    m.clicked = io.MouseClicked[0];
    float gx = 0.0f, gy = 0.0f;
    // The window position stays present when the mapping fails; gameX and gameY then keep -1.
    if (io.DisplaySize.x > 0.0f && io.DisplaySize.y > 0.0f && windowToGameCoords(m.x, m.y, gx, gy)) {
        m.gameX = gx;
        m.gameY = gy;
    }
    return m;
}

void resetMouseMemory(float& x, float& y, MouseUnits units)
{
    x = y = -1.0f;
    if (units == MouseUnits::windowPixels) {
        const WindowMouse m = readWindowMouse();
        if (m.present) {
            x = m.x;
            y = m.y;
        }
        return;
    }
    const ScreenMouse m = readScreenMouse();
    if (m.present) {
        x = m.x;
        y = m.y;
    }
}

bool menuMouseMoved(const ScreenMouse& m)
{
    if (!m.present)
        return false;
    if (osystem_isInputTakenByUi() || (menuMouseX < 0.0f && menuMouseY < 0.0f)) {
        menuMouseX = m.x;
        menuMouseY = m.y;
        return false;
    }
    const float dx = m.x - menuMouseX, dy = m.y - menuMouseY;
    // Squared distance against 9 means 3 pixels: dx = dy = 2 gives 8, no move. The memory is left
    // alone here, so small moves add up.
    if (JoyD != 0 || key != 0 || dx * dx + dy * dy < 9.0f)
        return false;
    menuMouseX = m.x;
    menuMouseY = m.y;
    return true;
}

bool menuMouseClicked(const ScreenMouse& m) { return m.present && m.clicked && !osystem_isInputTakenByUi(); }
