// Window geometry: integer scaling, letterboxing, render size and the
// mapping of window pixels to game coordinates.
#include "platform/window.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/config.h"
#include "platform/platformMain.h"
#include "support.h"

namespace {

// Checks the window's geometry in two layers. The pure functions, pickIntegerScale,
// computeGameViewport, computeRenderResolution, windowToGameCoords, roomInside and fitWindowSize,
// are fed through tables of cases and through the globals gameConfig, windowIsFullscreen and
// gameViewport. Each test that sets these globals puts them back to their defaults, so the next
// test starts clean. The WindowTest fixture then opens a real SDL window to check
// applyWindowAspect, createMainWindow and toggleFullscreen against the display. In these the
// expected sizes come from the room the display reports.
struct ScaleCase {
    const char* name;
    int32_t mode, aspect, width, height;
    bool ok;
    int32_t w, h;
};

// Mode -1 asks for the largest multiple, 0 turns integer scaling off, and a positive mode caps the
// multiple. For example, 16:10 in 1920x1080 gives 1600x1000, which is five times 320x200. A window
// below 320 wide or 200 high gives false.
TEST(WindowGeometry, IntegerScalePicksTheLargestFittingMultiple)
{
    const ScaleCase cases[] = {
        {"largest 16:10 in 1920x1080", -1, 1, 1920, 1080, true, 1600, 1000},
        {"largest 4:3 in 1920x1080", -1, 0, 1920, 1080, true, 1280, 1000},
        {"largest stretched in 1920x1080", -1, 2, 1920, 1080, true, 1920, 1000},
        {"largest 4:3 in 2560x1440", -1, 0, 2560, 1440, true, 1920, 1400},
        {"4:3 in 1600x900 needs the second pass", -1, 0, 1600, 900, true, 960, 800},
        {"at most 2, 4:3", 2, 0, 1920, 1080, true, 640, 400},
        {"at most 3, 16:10", 3, 1, 1920, 1080, true, 960, 600},
        {"off", 0, 0, 1920, 1080, false, 0, 0},
        {"window lower than 200", -1, 0, 1920, 199, false, 0, 0},
        {"window narrower than 320", -1, 1, 300, 1080, false, 0, 0},
        {"at most 9 in a small window", 9, 1, 700, 450, true, 640, 400},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded with 7s so that a true result must have written both fields; the fields are
        // checked only when the case expects success.
        IntSize out{7, 7};
        EXPECT_EQ(pickIntegerScale(c.mode, c.aspect, c.width, c.height, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out.width, c.w);
            EXPECT_EQ(out.height, c.h);
        }
    }
}

struct ViewportCase {
    const char* name;
    int32_t integerScale, aspect;
    bool fullscreen;
    int32_t width, height;
    GameViewport expected;
};

// The picture is centred in the window: 1600x1000 in 1920x1080 gives x = (1920 - 1600) / 2 = 160
// and y = 40. Windowed mode without integer scaling fills the whole window.
TEST(WindowGeometry, ViewportCentresScaledPicturesAndLetterboxesInFullscreen)
{
    // When integer scaling fails at a height of 190, the 4:3 box takes over: its width is 190 * 4
    // / 3 = 253, so x = (1920 - 253) / 2 = 833. At 1280x1024, 16:10 gives a height of 800, which
    // leaves 112 above.
    const ViewportCase cases[] = {
        {"integer 16:10", -1, 1, false, 1920, 1080, {160, 40, 1600, 1000}},
        {"integer 4:3", -1, 0, true, 1920, 1080, {320, 40, 1280, 1000}},
        {"integer fails, 4:3 fullscreen pillarbox", -1, 0, true, 1920, 190, {833, 0, 253, 190}},
        {"fullscreen 4:3 pillarbox", 0, 0, true, 1920, 1080, {240, 0, 1440, 1080}},
        {"fullscreen 16:10 letterbox", 0, 1, true, 1280, 1024, {0, 112, 1280, 800}},
        {"fullscreen stretched fills", 0, 2, true, 1920, 1080, {0, 0, 1920, 1080}},
        {"windowed fills", 0, 0, false, 1187, 890, {0, 0, 1187, 890}},
    };
    for (const ViewportCase& c : cases) {
        SCOPED_TRACE(c.name);
        gameConfig.integerScale = c.integerScale;
        gameConfig.aspect = c.aspect;
        windowIsFullscreen = c.fullscreen;
        GameViewport v;
        computeGameViewport(c.width, c.height, v);
        EXPECT_EQ(v.x, c.expected.x);
        EXPECT_EQ(v.y, c.expected.y);
        EXPECT_EQ(v.width, c.expected.width);
        EXPECT_EQ(v.height, c.expected.height);
    }
    // Put back the defaults so that later tests do not inherit this test's aspect or fullscreen
    // state.
    gameConfig = GameConfig{};
    windowIsFullscreen = false;
}

struct RenderCase {
    const char* name;
    int32_t integerScale, integerResolution, resolution;
    GameViewport viewport;
    int32_t w, h;
};

// With integer resolution on, unequal multiples (4 across, 5 down) fall back to 320x200, while
// equal multiples keep a larger picture. A viewport that is not a multiple renders at its own
// size.
TEST(WindowGeometry, RenderSize)
{
    const RenderCase cases[] = {
        {"integer viewport", -1, 0, 0, {0, 0, 1280, 1000}, 1280, 1000},
        {"integer resolution 2, multiples 4 and 5", -1, 2, 0, {0, 0, 1280, 1000}, 320, 200},
        {"integer resolution 2, multiples 4 and 4", -1, 2, 0, {0, 0, 1280, 800}, 640, 400},
        {"integer resolution 3, multiples 6 and 6", -1, 3, 0, {0, 0, 1920, 1200}, 960, 600},
        {"resolution 320", 0, 0, 320, {0, 0, 1000, 700}, 320, 200},
        {"resolution 1280", 0, 0, 1280, {0, 0, 1000, 700}, 1280, 960},
        {"automatic", 0, 0, 0, {0, 0, 1333, 1000}, 1333, 1000},
        {"integer on but not a multiple", -1, 2, 0, {0, 0, 1000, 750}, 1000, 750},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        gameConfig.integerScale = c.integerScale;
        gameConfig.integerResolution = c.integerResolution;
        gameConfig.resolution = c.resolution;
        IntSize out;
        computeRenderResolution(c.viewport, out);
        EXPECT_EQ(out.width, c.w);
        EXPECT_EQ(out.height, c.h);
    }
    gameConfig = GameConfig{};
}

TEST(WindowGeometry, WindowToGameCoordinates)
{
    // This viewport maps 1280x1000 window pixels onto 320x200 game pixels, which is 4 pixels per
    // game pixel across and 5 down.
    gameViewport = {320, 40, 1280, 1000};
    float x = 0, y = 0;
    ASSERT_TRUE(windowToGameCoords(320, 40, x, y));
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    ASSERT_TRUE(windowToGameCoords(1600, 1040, x, y));
    EXPECT_FLOAT_EQ(x, 320.0f);
    EXPECT_FLOAT_EQ(y, 200.0f);
    // Points outside the picture still map and return true: (310 - 320) / 4 = -2.5 and (540 - 40)
    // / 5 = 100.
    ASSERT_TRUE(windowToGameCoords(310, 540, x, y));   // left of the picture
    EXPECT_FLOAT_EQ(x, -2.5f);
    EXPECT_FLOAT_EQ(y, 100.0f);
    // A viewport of zero width has no mapping, so the call reports failure instead of dividing by
    // zero.
    gameViewport = {0, 0, 0, 200};
    EXPECT_FALSE(windowToGameCoords(5, 5, x, y));
    gameViewport = GameViewport{};
}

// The room is the usable area less the borders. An area with no room for the
// minimum window means "unknown" (SDL 3.2 reports 0 x 0 when the desktop's
// work area lies on another monitor): the display's bounds stand in, and
// borders that would collapse the room are not taken off.
TEST(WindowGeometry, RoomIsTheUsableAreaOrElseTheDisplay)
{
    // The frame's borders take 2 off x and 2 + 2 off the width, and 30 off y and 30 + 2 off the
    // height. So a usable area of 1920x1040 leaves 1916x1008 at (2, 30).
    const WindowBorders none{}, frame{30, 2, 2, 2};   // top, left, bottom, right
    const struct {
        const char* name;
        IntRect usable, bounds;
        WindowBorders borders;
        IntRect room;   // x, y and size
        bool fromDisplayBounds;
        IntSize firstWindow;
    } cases[] = {
        {"task bar below", {0, 0, 1280, 770}, {0, 0, 1280, 800}, none, {0, 0, 1280, 770}, false, {1219, 770}},
        {"borders taken off", {0, 0, 1920, 1040}, {0, 0, 1920, 1080}, frame, {2, 30, 1916, 1008}, false, {1410, 890}},
        {"work area on another monitor (0x0)", {0, 0, 0, 0}, {0, 0, 1280, 800}, none, {0, 0, 1280, 800}, true,
         {1267, 800}},
        {"0x0 on a second display, with borders", {0, 0, 0, 0}, {1280, 0, 1280, 800}, frame, {1282, 30, 1276, 768},
         true, {1216, 768}},
        {"a sliver of work area", {0, 760, 1280, 40}, {0, 0, 1280, 800}, none, {0, 0, 1280, 800}, true, {1267, 800}},
        {"negative size", {0, 0, -5, 800}, {0, 0, 1280, 800}, none, {0, 0, 1280, 800}, true, {1267, 800}},
        {"nothing known", {0, 0, 0, 0}, {0, 0, 0, 0}, frame, {0, 0, 0, 0}, false, {1410, 890}},
        {"borders wider than the area", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {0, 1000, 0, 1000}, {0, 0, 1280, 800},
         false, {1267, 800}},
        {"borders taller than the area", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {900, 0, 0, 0}, {0, 0, 1280, 800},
         false, {1267, 800}},
        {"borders leave less than the minimum", {0, 0, 400, 300}, {0, 0, 400, 300}, {30, 50, 0, 50},
         {0, 0, 400, 300}, false, {400, 252}},
        {"a display smaller than the minimum", {0, 0, 0, 0}, {0, 0, 300, 180}, none, {0, 0, 300, 180}, true,
         {320, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowRoom room = roomInside(c.usable, c.bounds, c.borders);
        EXPECT_EQ(room.x, c.room.x);
        EXPECT_EQ(room.y, c.room.y);
        EXPECT_EQ(room.size.width, c.room.width);
        EXPECT_EQ(room.size.height, c.room.height);
        EXPECT_EQ(room.fromDisplayBounds, c.fromDisplayBounds);
        // The first window keeps its 1410:890 shape, with the width truncated. For example, a room
        // 800 high gives 800 * 1410 / 890 = 1267.4, so 1267x800. When the room is 0x0, the window
        // is left at its wanted size.
        const IntSize window = fitWindowSize({kFirstWindowWidth, kFirstWindowHeight}, room.size);
        EXPECT_EQ(window.width, c.firstWindow.width);
        EXPECT_EQ(window.height, c.firstWindow.height);
    }
}

// The first window is 1410 x 890 where the screen has room, else the largest
// window of its shape that fits; the aspect's width stays inside the room too.
TEST(WindowGeometry, WindowsFitTheRoomTheScreenHas)
{
    // When the room is limited by its width, the height follows the shape: 1024 * 890 / 1410 =
    // 646.4 gives 646. Any result is raised to at least 320x200, even when the room is smaller.
    const struct {
        const char* name;
        IntSize wanted, room, expected;
    } cases[] = {
        {"first window on 1920x1040", {1410, 890}, {1920, 1040}, {1410, 890}},
        {"first window, exactly its size", {1410, 890}, {1410, 890}, {1410, 890}},
        {"first window on 1280x800", {1410, 890}, {1280, 800}, {1267, 800}},
        {"first window on 1366x728 (768, task bar)", {1410, 890}, {1366, 728}, {1153, 728}},
        {"first window on a narrow 1024x1200", {1410, 890}, {1024, 1200}, {1024, 646}},
        {"room unknown", {1410, 890}, {0, 0}, {1410, 890}},
        {"only a width known", {1410, 890}, {1000, 0}, {1000, 631}},
        {"4:3 at 890", {1187, 890}, {1920, 1040}, {1187, 890}},
        {"16:10 at 890", {1424, 890}, {1920, 1040}, {1424, 890}},
        {"16:10 at 800 on 1280x800", {1280, 800}, {1280, 800}, {1280, 800}},
        {"16:10 at 728 on 1100x728", {1165, 728}, {1100, 728}, {1100, 687}},
        {"a tiny room", {1410, 890}, {1, 1}, {320, 200}},
        {"a room narrower than the minimum", {1410, 890}, {300, 1000}, {320, 200}},
        {"a room lower than the minimum", {1410, 890}, {1920, 150}, {320, 200}},
        {"4:3 at 120, a window shrunk by hand", {160, 120}, {1920, 1040}, {320, 200}},
        {"4:3 at 200 stays 320 wide", {267, 200}, {1920, 1040}, {320, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IntSize got = fitWindowSize(c.wanted, c.room);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
    }
}

// --- The window itself (offscreen driver: one 1024 x 768 display) ---

class WindowTest : public ::testing::Test {
protected:
    // The working folder moves to the data folder before SDL starts, so the options file that the
    // toggle writes lands there.
    void SetUp() override
    {
        // The fullscreen toggle saves the options file in the working folder.
        saved = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        mainWindow = SDL_CreateWindow("test", 1410, 890, 0);
        ASSERT_NE(mainWindow, nullptr);
        gameConfig = GameConfig{};
        // With -1 the next applyWindowAspect sees a change of aspect and resizes the window.
        lastAppliedAspect = -1;
        windowIsFullscreen = false;
    }
    // SDL is shut down before the working folder is restored, and the folder is restored before
    // the members are destroyed. The data folder is therefore no longer the working folder when it
    // is removed.
    void TearDown() override
    {
        SDL_DestroyWindow(mainWindow);
        mainWindow = nullptr;
        SDL_Quit();
        gameConfig = GameConfig{};
        std::filesystem::current_path(saved);
    }
    // Declared before saved, so it is destroyed after it; it lives for the whole test.
    fx::DataFolder folder;
    std::filesystem::path saved;
};

TEST_F(WindowTest, WindowWidthFollowsTheAspectOncePerChange)
{
    // At a height of 600, 4:3 gives a width of 800 and 16:10 gives 960. At 700, 16:10 would need
    // 1120, which is more than the 1024-wide display, so the window becomes 1024 by 1024 * 10 / 16
    // = 640.
    const struct {
        int32_t aspect, height;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {0, 600, 800, 600},
        {1, 600, 960, 600},
        {1, 700, 1024, 640},   // kept inside 1024
        {0, 120, 320, 200},    // never below the minimum window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aspect);
        SDL_SetWindowSize(mainWindow, 900, c.height);
        gameConfig.aspect = c.aspect;
        // Reset on each pass, since two cases in a row share aspect 1 and the second must still be
        // applied.
        lastAppliedAspect = -1;
        applyWindowAspect();
        int w = 0, h = 0;
        SDL_GetWindowSize(mainWindow, &w, &h);
        EXPECT_EQ(w, c.expectedWidth);
        EXPECT_EQ(h, c.expectedHeight);
        // No change of aspect or fullscreen: the window is left alone.
        SDL_SetWindowSize(mainWindow, 700, 500);
        // The aspect is unchanged since the last apply, so the 700-wide size set by hand must
        // survive.
        applyWindowAspect();
        SDL_GetWindowSize(mainWindow, &w, &h);
        EXPECT_EQ(w, 700);
    }
}

TEST_F(WindowTest, TheFirstWindowFitsTheScreen)
{
    fx::LogCapture log;
    SDL_Window* window = createMainWindow("first");
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // 1024 * 890 / 1410 = 646.4: the first window's shape fitted to the display's width.
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 646);
    EXPECT_TRUE(log.contains("[SDL] The screen has 1024x768 pixels of room: the window opens at 1024x646\n"))
        << log.text();
    SDL_DestroyWindow(window);
}

// A usable area of 0 x 0, as SDL 3.2 reports when the desktop's work area
// lies on another monitor, leaves the display's bounds as room: the first
// window and the aspect's width fit the 1024 x 768 display, not 1 x 1.
TEST_F(WindowTest, AnEmptyUsableAreaLeavesTheDisplayAsRoom)
{
    // This hint makes SDL report an empty usable area, so roomInside must fall back to the
    // display's bounds.
    ASSERT_TRUE(SDL_SetHint(SDL_HINT_DISPLAY_USABLE_BOUNDS, "0,0,0,0"));
    SDL_Window* window = nullptr;
    std::string text;
    {
        fx::LogCapture log;   // gtest's own messages must not land in it
        window = createMainWindow("first");
        text = log.text();
    }
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_DestroyWindow(window);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 646);
    EXPECT_NE(text.find("[SDL] The display's usable area has no room for a window: its whole 1024x768 is taken "
                        "instead\n[SDL] The screen has 1024x768 pixels of room: the window opens at 1024x646\n"),
              std::string::npos)
        << text;

    // The fixture's own window checks that applyWindowAspect uses the same fallback room. A 16:10
    // width of 960 fits in 1024 and is not squeezed to a tiny room.
    SDL_SetWindowSize(mainWindow, 900, 600);
    gameConfig.aspect = 1;
    applyWindowAspect();
    SDL_GetWindowSize(mainWindow, &w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 600);
}

TEST_F(WindowTest, StretchedBecomesFourThirdsInWindowedModeInMemoryOnly)
{
    fx::LogCapture log;
    gameConfig.aspect = 2;
    applyWindowAspect();
    // In windowed mode the stretched aspect is replaced by 4:3 in the configuration and logged.
    EXPECT_EQ(gameConfig.aspect, 0);
    EXPECT_TRUE(log.contains("[BGFX] Window mode: aspect ratio Stretched becomes 4:3\n"));
}

TEST_F(WindowTest, FullscreenToggleKeepsTheSettingInStepWithTheWindow)
{
    // Each toggle flips both the window's state and the saved setting together.
    toggleFullscreen();
    EXPECT_TRUE(windowIsFullscreen);
    EXPECT_TRUE(gameConfig.fullscreen);
    toggleFullscreen();
    EXPECT_FALSE(windowIsFullscreen);
    EXPECT_FALSE(gameConfig.fullscreen);

    SDL_Window* keep = mainWindow;
    // The window is put back afterwards so that TearDown destroys it.
    mainWindow = nullptr;   // without a window nothing happens
    toggleFullscreen();
    EXPECT_FALSE(windowIsFullscreen);
    mainWindow = keep;
}

} // namespace
