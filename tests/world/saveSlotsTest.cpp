// The save-slot screen on scripted frames: keys, directions, the input delay,
// the release latch, the mouse, the file time in the digit font.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/languages.h"
#include "fixtures/screens.h"
#include "fixtures/pictures.h"
#include "fixtures/support.h"
#include "fixtures/world.h"
#include "data/gameFile.h"
#include "world/floor.h"
#include "world/room.h"
#include "world/world.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/font.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/saveFile.h"
#include "world/savePreview.h"
#include "world/saveSlots.h"

namespace {

namespace fs = std::filesystem;

// One frame of scripted input; the mouse defaults to -1, -1, off the 320 x 200 display, so no slot
// row is under the pointer unless a frame puts it there.
struct Frame {
    uint8_t key = 0, click = 0, joyD = 0;
    float mouseX = -1.0f, mouseY = -1.0f;   // window pixels = game pixels here
    bool mouseClick = false;
};
// The script for the current run; s_framePos is the index of the next frame to play and is reset
// by run().
std::vector<Frame> s_frames;
size_t s_framePos = 0;
std::vector<uint8_t> s_lastScreen, s_lastUi;   // the labels are drawn into the UI layer
// A fake clock for cursorPort.milliseconds, advanced only by scriptedFrame, so time-based effects
// depend on the number of frames played and not on real time.
uint64_t s_ms = 0;

// Installed as frameStepHooks.startFrame: each call plays one scripted frame into the engine's
// input globals (key, Click, JoyD) and the ImGui mouse state, then returns 1.
int32_t scriptedFrame()
{
    // A screen that ignores its script would otherwise loop forever; after 5000 frames the test
    // fails with an exception instead.
    if (s_framePos > 5000)
        throw std::runtime_error("the slot screen never ended");
    Frame in;
    // Past the end of the script the frames are empty, but they keep the last pointer position, so
    // that running out of script is not seen as a mouse move onto another row.
    if (s_framePos < s_frames.size())
        in = s_frames[s_framePos];
    else if (!s_frames.empty())
        in.mouseX = s_frames.back().mouseX, in.mouseY = s_frames.back().mouseY;
    ++s_framePos;
    key = in.key;
    Click = in.click;
    JoyD = in.joyD;
    ImGui::GetIO().MousePos = ImVec2(in.mouseX, in.mouseY);
    ImGui::GetIO().MouseClicked[0] = in.mouseClick;
    // 17 ms a frame, so 100 frames move the clock by 1700 ms.
    s_ms += 17;
    return 1;
}
// The last drawn screen (the waits after the screen see a cleared one).
void keepScreen()
{
    // A frame whose screen is all zeros keeps the previous copy, so s_lastScreen holds the last
    // picture actually drawn; the UI layer is copied in the same step so the two stay a matching
    // pair.
    if (std::any_of(screenBuffer, screenBuffer + kScreenBytes, [](uint8_t p) { return p != 0; })) {
        s_lastScreen.assign(screenBuffer, screenBuffer + kScreenBytes);
        s_lastUi.assign(uiLayer, uiLayer + kScreenBytes);
    }
}
uint64_t scriptedMs() { return s_ms; }

// n frames with no key, click or direction, the pointer held at x, y.
std::vector<Frame> idle(int n, float x = -1.0f, float y = -1.0f)
{
    Frame f;
    f.mouseX = x;
    f.mouseY = y;
    return std::vector<Frame>(static_cast<size_t>(n), f);
}
Frame keyFrame(uint8_t k) { Frame f; f.key = k; return f; }
Frame dirFrame(uint8_t d) { Frame f; f.joyD = d; return f; }
// Joins two scripts; a is taken by value, so the left operand is not changed.
std::vector<Frame> operator+(std::vector<Frame> a, const std::vector<Frame>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SaveSlots : public ::testing::Test {
protected:
    // The save files are opened by bare name, so the working directory moves into the temporary
    // data folder; the viewport equals the ImGui display size, so window pixels map one to one
    // onto game pixels.
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(data.path());
        allocateScreenBuffer();
        gameId = 3;   // frames drawn as rectangles
        languageFile = "ENGLISH";
        frameStepHooks.startFrame = scriptedFrame;
        frameStepHooks.endFrame = keepScreen;
        savedPort = cursorPort;
        cursorPort.milliseconds = scriptedMs;
        previousContext = ImGui::GetCurrentContext();
        context = ImGui::CreateContext();
        ImGui::GetIO().DisplaySize = ImVec2(320.0f, 200.0f);
        gameViewport = GameViewport{0, 0, 320, 200};
        s_framePos = 0;
        key = Click = JoyD = 0;
        // The release latch is cleared so that no input left over from an earlier test blocks the
        // first frames.
        waitRelease = 0;
    }
    // Undoes SetUp: the ImGui context, the cursor port and the working directory go back to what
    // they were.
    void TearDown() override
    {
        ImGui::DestroyContext(context);
        ImGui::SetCurrentContext(previousContext);
        cursorPort = savedPort;
        fs::current_path(previous);
    }
    // Plays frames through chooseSaveSlot and returns its result: the chosen slot, or -1 when the
    // screen is cancelled. The tests use mode 1 for saving and 0 for loading.
    int32_t run(int32_t mode, const std::vector<Frame>& frames)
    {
        s_frames = frames;
        s_framePos = 0;
        return chooseSaveSlot(mode);
    }

    fx::DataFolder data;
    fs::path previous;
    CursorPort savedPort{};
    ImGuiContext* context = nullptr;
    ImGuiContext* previousContext = nullptr;
};

TEST_F(SaveSlots, KeysAndDirections)
{
    // Slots 2 and 4 exist; slot 4's language file differs from languageFile, which SetUp sets to
    // ENGLISH.
    data.write("SAVE2.KVD", fx::bytes("x"));
    data.write("SAVE4.KVD", fx::bytes("x"));
    data.write("SAVE4.LNG", fx::bytes("FRANCAIS"));   // another language than ENGLISH
    // Direction 1 moves up and 2 down; key 28 confirms and 27 cancels.
    const Frame up = dirFrame(1), down = dirFrame(2), confirm = keyFrame(28), cancel = keyFrame(27);
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<Frame> frames;
        int32_t result;
    };
    // Most scripts open with 16 idle frames because a confirm is ignored during the first frames,
    // and put an idle frame between moves because a held direction moves only once. Slot 0 wraps
    // up to slot 8, and slot 8 wraps down to slot 0.
    const Case cases[] = {
        {"up from 0 is 8", 1, idle(16) + std::vector<Frame>{up} + idle(1) + std::vector<Frame>{confirm}, 8},
        {"down from 8 is 0", 1, idle(16) + std::vector<Frame>{up} + idle(1) + std::vector<Frame>{down} + idle(1) +
                                    std::vector<Frame>{confirm}, 0},
        {"a diagonal moves nothing", 1, idle(16) + std::vector<Frame>{dirFrame(5)} + idle(1) + std::vector<Frame>{confirm}, 0},
        {"a held direction moves once", 1, idle(16) + std::vector<Frame>(6, down) + idle(1) + std::vector<Frame>{confirm}, 1},
        {"confirm waits 15 frames", 1, std::vector<Frame>(14, confirm) + std::vector<Frame>{cancel}, -1},
        {"directions work at once", 1, std::vector<Frame>{down} + idle(1) + std::vector<Frame>{down} + idle(14) +
                                           std::vector<Frame>{confirm}, 2},
        {"loading an empty slot does nothing, once", 0, idle(16) + std::vector<Frame>(5, confirm) + idle(1) +
                                                           std::vector<Frame>{cancel}, -1},
        {"loading an existing slot", 0, idle(16) + std::vector<Frame>{down} + idle(1) + std::vector<Frame>{down} +
                                            idle(1) + std::vector<Frame>{confirm}, 2},
        {"another language is not loaded", 0, idle(16) + std::vector<Frame>{up} + idle(1) +
                                                  std::vector<Frame>(4, up) + idle(1) + std::vector<Frame>{confirm} +
                                                  idle(1) + std::vector<Frame>{cancel}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the latch cleared, so the previous case's last key cannot swallow
        // this case's first one.
        waitRelease = 0;
        EXPECT_EQ(run(c.mode, c.frames), c.result);
    }
    // Saving over another language's save is allowed.
    waitRelease = 0;
    // 16 idle frames, then four separate down moves, each followed by an idle frame: 0 to 4.
    std::vector<Frame> toFour = idle(16);
    for (int i = 0; i < 4; ++i)
        toFour = toFour + std::vector<Frame>{down} + idle(1);
    EXPECT_EQ(run(1, toFour + std::vector<Frame>{confirm}), 4);
    waitRelease = 0;
    // The same moves in load mode: confirming on slot 4, whose language differs, leaves the screen
    // open, and the cancel returns -1.
    EXPECT_EQ(run(0, toFour + std::vector<Frame>{confirm} + idle(1) + std::vector<Frame>{cancel}), -1);
}

TEST_F(SaveSlots, Mouse)
{
    // Rows: y 30 + 16 j to 46 + 16 j, x 28 to 160.
    Frame at;
    at.mouseX = 100.0f;
    at.mouseY = 31.0f;   // row 0
    Frame row3 = at;
    // 30 + 48 + 2 = 80, two pixels inside row 3.
    row3.mouseY = 30.0f + 16 * 3 + 2;
    Frame click = row3;
    click.mouseClick = true;
    Frame edge = at;
    edge.mouseY = 44.0f;   // row 0, 2 pixels above row 1
    Frame nudge = edge;
    // y 46 is the first line of row 1, but the pointer moved only two pixels from y 44, so the
    // selection stays on row 0 and confirm returns 0.
    nudge.mouseY = 46.0f;   // row 1, but a move of 2 pixels
    Frame clickOutside = row3;
    // x 170 is right of the rows, which end at x 160.
    clickOutside.mouseX = 170.0f;
    clickOutside.mouseClick = true;
    Frame held = at;
    held.mouseY = 30.0f + 16 * 5 + 2;
    // y 112 is inside row 5, but direction 8 is held during the move, so the selection does not
    // change; the next frame releases it and confirms on row 0.
    held.joyD = 8;   // a direction held: the move does not count
    Frame confirmThere = held;
    confirmThere.joyD = 0;
    confirmThere.key = 28;
    const Frame confirm = keyFrame(28);

    struct Case {
        const char* name;
        std::vector<Frame> frames;
        int32_t result;
    };
    // In the first case the move from row 0 to row 3 selects row 3, and the click on it returns 3.
    const Case cases[] = {
        {"a move selects, a click confirms", idle(16) + std::vector<Frame>{at, row3, click}, 3},
        {"a 2-pixel move is ignored", idle(16) + std::vector<Frame>{edge, nudge, confirm}, 0},
        {"a click outside the rows is ignored", idle(16) + std::vector<Frame>{at, clickOutside} + idle(1) +
                                                    std::vector<Frame>{confirm}, 0},
        {"a move with a direction held is ignored", idle(16) + std::vector<Frame>{at, held, confirmThere}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        waitRelease = 0;
        EXPECT_EQ(run(1, c.frames), c.result);
    }
}

TEST_F(SaveSlots, OpensOnSlotZeroWhateverThePointerDidWhileItWasClosed)
{
    auto at = [](float y, uint8_t k) {
        Frame f = keyFrame(k);
        f.mouseX = 100.0f;
        f.mouseY = y;
        return std::vector<Frame>{f};
    };
    const float slot0 = 31.0f, slot3 = 30.0f + 16 * 3 + 2;
    // The screen last saw the pointer on slot 0.
    EXPECT_EQ(run(1, idle(16, 100, slot0) + at(slot0, 27)), -1);
    // It moved onto slot 3 while the screen was closed.
    ImGui::GetIO().MousePos = ImVec2(100.0f, slot3);
    waitRelease = 0;
    // The screen opens with slot 0 selected, and the pointer, already over slot 3 when it opens,
    // does not count as a move, so confirming returns 0 and not 3.
    EXPECT_EQ(run(1, idle(16, 100, slot3) + at(slot3, 28)), 0);
}

TEST_F(SaveSlots, FileTimeInTheDigitFont)
{
    const fs::path save = data.write("SAVE0.KVD", fx::bytes("x"));
    // The file time is set and formatted under the same fixed time zone, so the expected text does
    // not depend on the machine.
    setenv("TZ", "UTC", 1);
    tzset();
    ASSERT_EQ(system(("touch -d '2026-03-04 05:06:00' " + save.string()).c_str()), 0);
    // Day, month, two-digit year, then hours and minutes; a file that cannot be read gives an
    // empty string.
    EXPECT_EQ(formatSaveTime(save.c_str()), "04/03/26 05:06");
    EXPECT_EQ(formatSaveTime("missing.KVD"), "");

    waitRelease = 0;
    run(1, idle(3) + std::vector<Frame>{keyFrame(27)});
    ASSERT_EQ(s_lastScreen.size(), static_cast<size_t>(kScreenBytes));
    setFont(fontData, 15);
    // The row starts at x 28; the test expects the time 10 pixels after the end of the "Slot 0"
    // label, measured in the font set on the line above.
    const int32_t x = 28 + 10 + getTextWidth("Slot 0");
    // "0" of "04", selected row: colour 15, rows 7, 5, 5, 5, 7 from y 35.
    const uint8_t rows[5] = {7, 5, 5, 5, 7};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(r * 10 + c);
            // Each row value is a 3-pixel mask, leftmost column in bit 2: row value 5 (binary 101)
            // sets columns 0 and 2, and 7 sets all three.
            const bool set = rows[r] & (4 >> c);
            if (set)
                EXPECT_EQ(s_lastScreen[(35 + r) * 320 + x + c], 15);
        }
    // "4" four pixels on: 5, 5, 7, 1, 1.
    EXPECT_EQ(s_lastScreen[35 * 320 + x + 4], 15);
    // Glyphs step by 4 pixels, 3 wide plus a gap, so "4" begins at x + 4. Its top row (5) sets
    // columns 4 and 6, and its fourth row (1) sets only column 6, which is why x + 4 on y 38 must
    // stay clear.
    EXPECT_EQ(s_lastScreen[35 * 320 + x + 6], 15);
    EXPECT_EQ(s_lastScreen[38 * 320 + x + 6], 15);
    EXPECT_NE(s_lastScreen[38 * 320 + x + 4], 15);
}

TEST_F(SaveSlots, MenusSaveAndLoadTheChosenSlot)
{
    fx::writeSmallWorld(data, 3);
    dataFolderPath = data.str() + "/";
    CVars.assign(static_cast<size_t>(gameInfoOf(3)->cvarSlots), 0);
    knownCVarTable = gameInfoOf(3)->cvarTable;
    loadWorldData();
    resetGameStateForNewGameOrLoad();
    loadFloor(0);
    ChangeSalle(0);
    currentCamera = 0;
    // A marker value: saving it to slot 3, overwriting it with 1 and loading slot 3 must bring
    // back 1234.
    worldObj[0].x = 1234;

    std::vector<Frame> toThree = idle(16);
    for (int i = 0; i < 3; ++i)
        toThree = toThree + std::vector<Frame>{dirFrame(2)} + idle(1);
    s_frames = toThree + std::vector<Frame>{keyFrame(28)};
    s_framePos = 0;
    waitRelease = 0;
    EXPECT_EQ(saveGameMenu(), 1);
    EXPECT_TRUE(fs::exists(data.path() / "SAVE3.KVD"));

    worldObj[0].x = 1;
    s_frames = toThree + std::vector<Frame>{keyFrame(28)};
    s_framePos = 0;
    waitRelease = 0;
    EXPECT_EQ(loadGameMenu(true), 1);
    EXPECT_EQ(worldObj[0].x, 1234);

    // A cancel on the first frame returns 0 from both menus; the load reuses the same one-frame
    // script after rewinding s_framePos.
    s_frames = {keyFrame(27)};
    s_framePos = 0;
    waitRelease = 0;
    EXPECT_EQ(saveGameMenu(), 0);
    s_framePos = 0;
    EXPECT_EQ(loadGameMenu(true), 0);
    dataFolderPath.clear();
}

// Loading: slot 0 empty, slot 1 with its time and a preview (selected),
// slot 2 of another language; then saving. Checked by eye once.
TEST_F(SaveSlots, PreviewsLargerThanTheEngineWritesAreNotShown)
{
    data.write("SAVE1.KVD", fx::bytes("x"));
    struct Case {
        int32_t width, height;
        bool shown;
    };
    // The engine's largest preview, 320 x 200, is shown; one pixel more in either direction is
    // refused.
    for (const Case& c : {Case{320, 200, true}, Case{321, 200, false}, Case{200, 321, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<uint8_t> rgb(size_t(c.width) * size_t(c.height) * 3, 200);
        ASSERT_TRUE(writePng((data.path() / "SAVE1.png").c_str(), rgb.data(), c.width, c.height));
        waitRelease = 0;
        s_lastScreen.clear();
        // One move down selects slot 1, whose preview is drawn on the idle frames before the
        // cancel.
        run(0, std::vector<Frame>{dirFrame(2)} + idle(5) + std::vector<Frame>{keyFrame(27)});
        ASSERT_EQ(s_lastScreen.size(), static_cast<size_t>(kScreenBytes));
        // A corner of the preview rectangle, away from "No Preview".
        EXPECT_EQ(s_lastScreen[120 * 320 + 280] != 0, c.shown);
    }
    // 8000 x 8000 announced in 49 bytes: refused from the header.
    const fs::path huge = fx::writePngHeaderOnly(data.path() / "huge.png", 8000, 8000);
    const fx::Bytes bytes = fx::readFile(huge);
    // The outputs are pre-filled so the test sees decodeSavePreview clear them when it refuses a
    // file.
    std::vector<uint8_t> rgba(4, 1);
    int32_t w = -1, h = -1;
    EXPECT_FALSE(decodeSavePreview(bytes.data(), bytes.size(), rgba, w, h));
    EXPECT_TRUE(rgba.empty());
    EXPECT_EQ(w, 0);
}

TEST_F(SaveSlots, ScreenGoldens)
{
    fx::Bytes font = fx::makeTestFont();
    fx::installFont(font);
    const fx::Bytes palette = fx::makeGamePalette();
    // The palette holds 6-bit values; shifting them left by 2 gives 8-bit ones (63 becomes 252).
    for (int i = 0; i < 768; ++i)
        currentPalette[i] = static_cast<uint8_t>(palette[static_cast<size_t>(i)] << 2);
    setenv("TZ", "UTC", 1);
    tzset();
    const fs::path save = data.write("SAVE1.KVD", fx::bytes("x"));
    ASSERT_EQ(system(("touch -d '2026-12-31 23:59:00' " + save.string()).c_str()), 0);
    // A 2 x 2 preview: red, green / blue, white.
    const uint8_t rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    ASSERT_TRUE(writePng((data.path() / "SAVE1.png").c_str(), rgb, 2, 2));
    data.write("SAVE2.KVD", fx::bytes("x"));
    data.write("SAVE2.LNG", fx::bytes("FRANCAIS"));

    waitRelease = 0;
    // A clock already far along, so the animation of the selected row has finished and the picture
    // does not depend on frame timing.
    s_ms = 100000;   // the selection's pop is over
    s_lastScreen.clear();
    // Load mode, moved to slot 1 so its preview and time are drawn; 20 idle frames let the screen
    // settle before the cancel.
    run(0, std::vector<Frame>{dirFrame(2)} + idle(20) + std::vector<Frame>{keyFrame(27)});
    ASSERT_EQ(s_lastScreen.size(), static_cast<size_t>(kScreenBytes));
    fx::Image screen = fx::expandScreen(s_lastScreen.data(), s_lastUi.data(), currentPalette);
    EXPECT_EQ(fx::checkScreenGolden(VREX_GOLDEN_DIR, "saveSlotsLoad", screen), "");

    // Saving, slot 0 selected: "No Preview"; slot 2's other language shows as
    // a plain slot with its time.
    ASSERT_EQ(system(("touch -d '2026-01-02 03:04:00' " + (data.path() / "SAVE2.KVD").string()).c_str()), 0);
    waitRelease = 0;
    s_lastScreen.clear();
    // Save mode with no moves, so slot 0 stays selected.
    run(1, idle(20) + std::vector<Frame>{keyFrame(27)});
    ASSERT_EQ(s_lastScreen.size(), static_cast<size_t>(kScreenBytes));
    screen = fx::expandScreen(s_lastScreen.data(), s_lastUi.data(), currentPalette);
    EXPECT_EQ(fx::checkScreenGolden(VREX_GOLDEN_DIR, "saveSlotsSave", screen), "");
}

} // namespace
