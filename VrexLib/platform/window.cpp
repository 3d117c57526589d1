// Window, viewport and integer scaling: where the 320x200 picture goes in
// the window and at which size it is rendered.
#include "platform/window.h"

#include <SDL3/SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/config.h"
#include "platform/platformMain.h"

// Starts as 0, 0, 1 x 1 from the struct's defaults, so windowToGameCoords succeeds even before any
// viewport is stored.
GameViewport gameViewport;
IntSize backbufferSize;
IntSize renderSize;
bool windowIsFullscreen = false;
// -1 differs from the aspect settings 0, 1 and 2, so the first applyWindowAspect call is never
// skipped as unchanged.
int32_t lastAppliedAspect = -1;
bool lastAppliedFullscreen = false;

// Stays -1, -1 from IntSize's defaults until snapshotWindowSize reads a size.
static IntSize s_windowPixelSize;
// Replaced whole on each snapshot, so a display that loses its mode reads back as zeros.
static DisplaySnapshot s_primaryDisplay;

// Integer scaling comes first: a found multiple is centred, e.g. a 1920x1080 area with a 1280x800
// pick gives x 320, y 140.
void computeGameViewport(int32_t width, int32_t height, GameViewport& out)
{
    IntSize scaled;
    if (pickIntegerScale(gameConfig.integerScale, gameConfig.aspect, width, height, scaled)) {
        out = {(width - scaled.width) / 2, (height - scaled.height) / 2, scaled.width, scaled.height};
        return;
    }
    // Without a multiple the picture takes the whole area, which is also the result when windowed
    // or stretched.
    out = {0, 0, width, height};
    // Windowed, and stretched, the window itself has the picture's shape.
    if (!windowIsFullscreen || (gameConfig.aspect != 0 && gameConfig.aspect != 1)) return;
    // Guards the division by height below.
    if (width <= 0 || height <= 0) return;
    float ratio = kAspectRatio[gameConfig.aspect];
    // Wider than the ratio: bars left and right, the width rounded to nearest, e.g. 1920x1080 at
    // 4:3 gives width 1440 and x 240; otherwise bars top and bottom.
    if (static_cast<float>(width) / static_cast<float>(height) > ratio) {
        out.width = static_cast<int32_t>(static_cast<float>(height) * ratio + 0.5f);
        out.x = (width - out.width) / 2;
    } else {
        // E.g. 1280x1024 at 16:10 gives height 800 and y 112.
        out.height = static_cast<int32_t>(static_cast<float>(width) / ratio + 0.5f);
        out.y = (height - out.height) / 2;
    }
}

void computeRenderResolution(const GameViewport& viewport, IntSize& out)
{
    int32_t w = viewport.width, h = viewport.height;
    // The integer branch needs a viewport that is an exact multiple of 320x200, as an
    // integer-scaled viewport is; it then renders at the viewport's full size.
    if (gameConfig.integerScale != 0 && w >= 320 && w % 320 == 0 && h >= 200 && h % 200 == 0) {
        out = {w, h};
        int32_t n = gameConfig.integerResolution;
        if (n > 0) {
            int32_t m = 1;
            // Picks the largest c from n down to 2 that divides both multiples, e.g. a 1280x800
            // viewport (4x) with n 3 skips 3, takes 2 and renders 640x400; n 1 leaves 320x200.
            for (int32_t c = n; c >= 2; --c)
                if ((w / 320) % c == 0 && (h / 200) % c == 0) {
                    m = c;
                    break;
                }
            out = {320 * m, 200 * m};
        }
        return;
    }
    int32_t r = gameConfig.resolution;
    if (r > 0) {
        // A fixed resolution: 320 gives the game's own 320x200, any other width a 4:3 height, e.g.
        // 1024 gives 1024x768.
        out = r == 320 ? IntSize{320, 200} : IntSize{r, 3 * r / 4};
        return;
    }
    // Otherwise 4:3 at the viewport's height, e.g. 1080 gives 1440x1080.
    out = {4 * h / 3, h};
}

GameViewport getGameViewport()
{
    return gameViewport;
}

bool windowToGameCoords(float windowX, float windowY, float& gameX, float& gameY)
{
    if (gameViewport.width < 1 || gameViewport.height < 1) return false;
    // E.g. viewport x 240, width 1440: window x 960 gives (960 - 240) x 320 / 1440 = 160.
    gameX = (windowX - static_cast<float>(gameViewport.x)) * 320.0f / static_cast<float>(gameViewport.width);
    gameY = (windowY - static_cast<float>(gameViewport.y)) * 200.0f / static_cast<float>(gameViewport.height);
    return true;
}

IntSize getWindowPixelSize()
{
    return s_windowPixelSize;
}

DisplaySnapshot getPrimaryDisplaySnapshot()
{
    return s_primaryDisplay;
}

void snapshotWindowSize()
{
    DisplaySnapshot display;
    // With no primary display or mode the snapshot keeps its zeros.
    if (const SDL_DisplayID primary = SDL_GetPrimaryDisplay()) {
        if (const SDL_DisplayMode* mode = SDL_GetDesktopDisplayMode(primary)) display.desktopHeight = mode->h;
        display.contentScale = SDL_GetDisplayContentScale(primary);
    }
    s_primaryDisplay = display;
    // The display is read even without a window; the window size keeps its last value when the
    // window is missing or SDL fails.
    if (!mainWindow) return;
    int w = 0, h = 0;
    if (SDL_GetWindowSizeInPixels(mainWindow, &w, &h)) s_windowPixelSize = {w, h};
}

// --- Window size on the display ---

IntSize fitWindowSize(IntSize wanted, IntSize room)
{
    // A non-positive wanted size is returned untouched, with no minimum applied.
    if (wanted.width <= 0 || wanted.height <= 0) return wanted;
    // 64-bit so the cross products below cannot overflow.
    const int64_t w = wanted.width, h = wanted.height;
    // A room side at 0 or below becomes the wanted side, so it never binds.
    const int64_t roomW = room.width > 0 ? room.width : w, roomH = room.height > 0 ? room.height : h;
    IntSize fitted = wanted;
    // The side that binds is taken whole; the other rounds down, so the
    // window stays inside.
    if (w > roomW || h > roomH) {
        // Compares roomW / w with roomH / h by cross-multiplying; e.g. 1410x890 in 1280x720:
        // 1139200 > 1015200, so the height binds and the width is 720 x 1410 / 890 = 1140.
        if (roomW * h <= roomH * w)
            fitted = {static_cast<int32_t>(roomW), static_cast<int32_t>(roomW * h / w)};
        else
            fitted = {static_cast<int32_t>(roomH * w / h), static_cast<int32_t>(roomH)};
    }
    // The minimum is applied after fitting, so a tiny room still gives 320x200.
    return {std::max(fitted.width, kMinWindowWidth), std::max(fitted.height, kMinWindowHeight)};
}

static bool holdsMinimumWindow(int64_t width, int64_t height)
{
    return width >= kMinWindowWidth && height >= kMinWindowHeight;
}

WindowRoom roomInside(IntRect usable, IntRect bounds, WindowBorders borders)
{
    WindowRoom room;
    IntRect area = usable;
    // An empty or too small usable area falls back to the display's bounds; with bounds also empty
    // the room stays 0 x 0, which fitWindowSize treats as no bound.
    if (!holdsMinimumWindow(usable.width, usable.height)) {
        if (bounds.width <= 0 || bounds.height <= 0) return room;
        area = bounds;
        room.fromDisplayBounds = true;
    }
    // 64-bit so large borders cannot overflow the subtraction.
    const int64_t w = static_cast<int64_t>(area.width) - borders.left - borders.right;
    const int64_t h = static_cast<int64_t>(area.height) - borders.top - borders.bottom;
    if (holdsMinimumWindow(w, h)) {
        room.x = area.x + borders.left;
        room.y = area.y + borders.top;
        room.size = {static_cast<int32_t>(w), static_cast<int32_t>(h)};
    } else {
        // Borders too large for the minimum window are ignored and the whole area is used from its
        // own origin.
        room.x = area.x;
        room.y = area.y;
        room.size = {area.width, area.height};
    }
    return room;
}

WindowRoom windowRoom(SDL_Window* window)
{
    const SDL_DisplayID display = window ? SDL_GetDisplayForWindow(window) : SDL_GetPrimaryDisplay();
    if (!display) return {};
    SDL_Rect usable{}, bounds{};
    // A failed query gives an empty rectangle, which roomInside handles as unknown.
    if (!SDL_GetDisplayUsableBounds(display, &usable)) usable = {};
    if (!SDL_GetDisplayBounds(display, &bounds)) bounds = {};
    WindowBorders borders;
    if (window && !SDL_GetWindowBordersSize(window, &borders.top, &borders.left, &borders.bottom, &borders.right))
        borders = {};
    return roomInside({usable.x, usable.y, usable.w, usable.h}, {bounds.x, bounds.y, bounds.w, bounds.h}, borders);
}

SDL_Window* createMainWindow(const char* title)
{
    // First pass: the primary display with no borders, as the window does not exist yet.
    const WindowRoom room = windowRoom(nullptr);
    const IntSize size = fitWindowSize({kFirstWindowWidth, kFirstWindowHeight}, room.size);
    SDL_Window* window = SDL_CreateWindow(title, size.width, size.height, mainWindowFlags());
    if (!window) return nullptr;
    if (room.fromDisplayBounds)
        printf("[SDL] The display's usable area has no room for a window: its whole %dx%d is taken instead\n",
               room.size.width, room.size.height);
    // Fitting only shrinks a 1410 x 890 size, so a changed width marks a fitted window.
    if (size.width != kFirstWindowWidth)
        printf("[SDL] The screen has %dx%d pixels of room: the window opens at %dx%d\n", room.size.width,
               room.size.height, size.width, size.height);
    // Its borders are known once it exists: the whole window, title bar
    // included, goes inside the room.
    const WindowRoom inside = windowRoom(window);
    // Second pass: the display the window is actually on, less its real borders.
    const IntSize fitted = fitWindowSize(size, inside.size);
    if (fitted.width != size.width || fitted.height != size.height) {
        SDL_SetWindowSize(window, fitted.width, fitted.height);
        // Centred within the room's own origin and size.
        SDL_SetWindowPosition(window, inside.x + (inside.size.width - fitted.width) / 2,
                              inside.y + (inside.size.height - fitted.height) / 2);
        printf("[SDL] The window's borders take room: the window becomes %dx%d\n", fitted.width, fitted.height);
    }
    return window;
}

void toggleFullscreen()
{
    if (!mainWindow) return;
    // The config is saved only when the new state differs from the stored one.
    windowIsFullscreen = !windowIsFullscreen;
    if (windowIsFullscreen != gameConfig.fullscreen) {
        gameConfig.fullscreen = windowIsFullscreen;
        saveConfig();
    }
    SDL_SetWindowFullscreen(mainWindow, windowIsFullscreen);
}

void applyWindowAspect()
{
    if (!mainWindow) return;
    // Stretched has no meaning for a window, so it is replaced before the change test below.
    if (!windowIsFullscreen && gameConfig.aspect == 2) {
        gameConfig.aspect = 0;   // in memory only; a later save stores 4:3
        printf("[BGFX] Window mode: aspect ratio Stretched becomes 4:3\n");
    }
    // The pair is recorded before the windowed check, so a fullscreen state is remembered and the
    // return to windowed counts as a change.
    if (gameConfig.aspect == lastAppliedAspect && windowIsFullscreen == lastAppliedFullscreen) return;
    lastAppliedAspect = gameConfig.aspect;
    lastAppliedFullscreen = windowIsFullscreen;
    if (windowIsFullscreen || (gameConfig.aspect != 0 && gameConfig.aspect != 1)) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(mainWindow, &w, &h);
    // Width follows the height, e.g. height 890 at 16:10 gives 1424.
    const IntSize wanted{static_cast<int32_t>(static_cast<float>(h) * kAspectRatio[gameConfig.aspect] + 0.5f), h};
    const IntSize size = fitWindowSize(wanted, windowRoom(mainWindow).size);
    SDL_SetWindowSize(mainWindow, size.width, size.height);
}

uint64_t mainWindowFlags()
{
    // The GL executor renders into the window: an OpenGL window whose back
    // buffer has depth and stencil for a game view drawn straight into it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The GL attributes above are set as a side effect of this call.
    return SDL_WINDOW_OPENGL;
}
