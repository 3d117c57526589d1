#pragma once
// Window, viewport and integer scaling. The geometry functions are pure
// functions of gameConfig and a size; the window functions run on the main
// thread while the game thread waits in the frame hand-off.
#include <cstdint>

struct SDL_Window;

struct GameViewport {
    int32_t x = 0, y = 0;
    int32_t width = 1, height = 1;
};

struct IntSize {
    int32_t width = -1;
    int32_t height = -1;
};

// Where the 320x200 picture lies in the window's pixel area.
extern GameViewport gameViewport;
// The window's pixel size as last given to the renderer; -1, -1 at start.
extern IntSize backbufferSize;
// The internal render size (view 0, screen-effect targets); -1, -1 at start.
extern IntSize renderSize;
extern bool windowIsFullscreen;
extern int32_t lastAppliedAspect;
extern bool lastAppliedFullscreen;

// Aspect ratios of the aspect setting: 0 = 4:3, 1 = 16:10 (2 = stretched).
constexpr float kAspectRatio[2] = {1.3333334f, 1.6f};

// The largest whole multiple of 320x200 that fits in width x height for the
// integerScale mode (0 off, -1 largest, n at most n); false when none fits.
bool pickIntegerScale(int32_t mode, int32_t aspect, int32_t width, int32_t height, IntSize& out);
void computeGameViewport(int32_t width, int32_t height, GameViewport& out);
void computeRenderResolution(const GameViewport& viewport, IntSize& out);
GameViewport getGameViewport();
// Window pixels to 320x200 game coordinates, not clamped; false without a viewport.
bool windowToGameCoords(float windowX, float windowY, float& gameX, float& gameY);

// The window's pixel size as the main thread last read it (-1, -1 before the
// first read). The game thread reads this snapshot: SDL's window calls belong
// to the main thread, which takes it while the game thread waits.
IntSize getWindowPixelSize();
// The primary display as the main thread last read it, for the menu fonts:
// its desktop mode's height (0: no mode) and content scale (0: unknown).
struct DisplaySnapshot {
    int32_t desktopHeight = 0;
    float contentScale = 0.0f;
};
DisplaySnapshot getPrimaryDisplaySnapshot();
// Main thread, in the frame hand-off: takes the window's size and the
// primary display's mode.
void snapshotWindowSize();

// The window the engine opens where the screen has room for it.
constexpr int32_t kFirstWindowWidth = 1410, kFirstWindowHeight = 890;
// No window is opened or resized below the game's own frame.
constexpr int32_t kMinWindowWidth = 320, kMinWindowHeight = 200;

// wanted itself when it fits in room, else the largest size of its shape that
// does (a side of room at 0 or below sets no bound); never below the minimum
// window, even where that leaves the room.
IntSize fitWindowSize(IntSize wanted, IntSize room);

struct IntRect {
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
};
struct WindowBorders {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
};
// The room a window's inside has, and where that room begins; 0 x 0 when
// unknown. fromDisplayBounds: the usable area was not believed.
struct WindowRoom {
    int32_t x = 0, y = 0;
    IntSize size{0, 0};
    bool fromDisplayBounds = false;
};
// The usable area less the borders. A usable area with no room for the
// minimum window stands for "unknown" (SDL reports 0 x 0 when the desktop's
// work area lies on another monitor): the display's bounds are taken
// instead. Borders that would leave less than the minimum window are not
// taken off.
WindowRoom roomInside(IntRect usable, IntRect bounds, WindowBorders borders);
// Main thread: roomInside for the display a window is on, with its borders
// (the primary display, no borders, without a window).
WindowRoom windowRoom(SDL_Window* window);
// Main thread: the main window, 1410 x 890 or the largest of that shape that
// fits the primary display's room.
SDL_Window* createMainWindow(const char* title);

void toggleFullscreen();
// In windowed mode, once per change of aspect or fullscreen: the window's
// width follows the aspect at its height, kept inside the display.
void applyWindowAspect();

// Main thread, before the window is created: the window flags and GL
// attributes the renderer needs on this platform.
uint64_t mainWindowFlags();
