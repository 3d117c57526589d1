#pragma once
// Pieces the modal game screens share (found object, inventory, book reader,
// title and menus, system menu): input latching and release, the menus'
// mouse, the pulsing highlight bar. Game thread only.
#include <cstdint>

// Test seam: tests of other areas that reach a screen without playing it
// set this; foundObject, runInventory, runSystemMenu, showDocument and
// readBook then log their call ("[SCREEN] ...") and return at once.
extern bool screensLogOnly;

// Set after a step: the screen ignores input until key, JoyD (and Click,
// where the screen says so) are all 0.
extern int32_t waitRelease;

// frameKey, frameJoyD, frameClick = key, JoyD, Click.
void latchScreenInput();
// True when key, JoyD and Click are all 0.
bool screenInputReleased();
// nextFrame until key, JoyD and Click are all 0. The screens note each
// frame as drawn (noteSceneDrawn) before they end it, so the scene's
// snapshot never stands in for them.
void waitForScreenRelease();

// Highlight bars pulse by the screen clock: 100 + trunc(8 |sin(0.004 t)|).
int32_t highlightBarColour(uint64_t milliseconds);
// And bounce during the 250 ms after a move: trunc(6 sin(pi f)), f the part
// of the 250 ms gone; 0 without a move (moveTime 0) or after them.
int32_t highlightBarBounce(uint64_t milliseconds, uint64_t moveTime);

// The mouse of this frame in game coordinates, from Dear ImGui's input state.
struct ScreenMouse {
    bool present = false;   // a position this frame (outside the picture too)
    float x = 0.0f, y = 0.0f;
    bool clicked = false;   // left button clicked this frame
};
ScreenMouse readScreenMouse();

// The mouse in window pixels (the distance a move covers) with its game
// position, -1 where there is no display or the window has no picture there.
struct WindowMouse {
    bool present = false;   // an ImGui context exists
    float x = 0.0f, y = 0.0f;
    float gameX = -1.0f, gameY = -1.0f;
    bool clicked = false;
};
WindowMouse readWindowMouse();

// The menus' mouse memory: the pointer's position at the menu's opening,
// then the last move taken; -1 while there is none.
extern float menuMouseX, menuMouseY;
// A screen's opening: its mouse memory (x, y) takes the pointer's position
// now, -1, -1 without one, so a move made while it was closed selects
// nothing. The menus keep game pixels, the slot and choice screens window
// pixels.
enum class MouseUnits { gamePixels, windowPixels };
void resetMouseMemory(float& x, float& y, MouseUnits units = MouseUnits::gamePixels);
// True when the mouse is a real move of at least 3 pixels from the memory
// with no direction or key down (the memory then follows it). With the
// options window holding the input, or nothing stored yet, the position is
// only stored.
bool menuMouseMoved(const ScreenMouse& m);
// A left click the options window does not take.
bool menuMouseClicked(const ScreenMouse& m);

