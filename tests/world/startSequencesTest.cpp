/*
 * Tests the start sequences of each game: the flows that chain title, main menu, loading,
 * character choice, intro scene and play, plus the picture, document and second-game inventory
 * screens they show. The first fixture swaps every screen and game entry for fakes through
 * `startSequencePort`, each of which appends a line to `s_events` and returns the next scripted
 * value. Input comes one frame at a time from `s_frames` through the frame-step hook. A test
 * compares the joined event list with the expected string. The second fixture instead runs the
 * flows with the real `startGame` and `mainLoop` under the headless back end, and checks what they
 * logged.
 */
#include "world/startSequences.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/detect.h"
#include "data/languages.h"
#include "fixtures/pak.h"
#include "games.h"
#include "headless.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/draw2d.h"
#include "render/font.h"
#include "screens.h"
#include "startWorld.h"
#include "support.h"
#include "world/gameFlow.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "worldTestSupport.h"

namespace {

// Input of one frame, written at the hand-off like the main thread does.
struct FrameInput {
    // Aggregate order matters in the tables below: `FrameInput{28}` sets only the key, `{0, 1}`
    // only the click, and `{28, 0, 4}` the key and the direction together.
    uint8_t key = 0, click = 0, joyD = 0;
    // -1 puts the pointer off the 320 x 200 picture, so a frame that names no position points at
    // nothing.
    float mouseX = -1.0f, mouseY = -1.0f;   // window pixels = game pixels here
    bool mouseClick = false;
    // What the frame step returns as elapsed time; one test passes 15 a frame to get through timed
    // waits in few frames.
    int32_t ticks = 1;
};
// The script for the current test and how far it has been read; `reset` clears both.
std::vector<FrameInput> s_frames;
size_t s_framePos = 0;

// Installed as `frameStepHooks.startFrame`, so each frame the screens step reads the next scripted
// input. Once the script runs out, frames carry no key or click but keep the last pointer
// position, so the pointer jumping back to -1 is never seen as a move.
int32_t scriptedStartFrame()
{
    // A flow that never ends fails the test instead of hanging it.
    if (s_framePos > 50000)
        throw std::runtime_error("the screen never ended");
    // A default frame: no key, no click, no direction, one tick.
    FrameInput in;
    if (s_framePos < s_frames.size())
        in = s_frames[s_framePos];
    else if (!s_frames.empty())
        in.mouseX = s_frames.back().mouseX, in.mouseY = s_frames.back().mouseY;
    ++s_framePos;
    // The screens read these globals, not the frame records.
    key = in.key;
    Click = in.click;
    JoyD = in.joyD;
    // The pointer goes to whichever ImGui context is current. With none, only the key globals are
    // set.
    if (ImGui::GetCurrentContext()) {
        ImGui::GetIO().MousePos = ImVec2(in.mouseX, in.mouseY);
        // A click lasts exactly the frame that holds it, because each frame overwrites the flag.
        ImGui::GetIO().MouseClicked[0] = in.mouseClick;
    }
    return in.ticks;
}

// What the flows asked of the screens and the game, in order.
std::vector<std::string> s_events;
// Return values for the fakes, used front first; `reset` empties them all.
std::vector<int32_t> s_titles, s_menus, s_loads, s_bookKeys;

// Pops the front value, or gives `otherwise` once the queue is empty. With the queue {-1, 2} and 2
// as the fallback, it returns -1, then 2, then 2 on every later call.
int32_t take(std::vector<int32_t>& queue, int32_t otherwise)
{
    if (queue.empty())
        return otherwise;
    const int32_t v = queue.front();
    queue.erase(queue.begin());
    return v;
}

// Without a script the title reports 1, which the flows answer by going to the menu; 0 (a title
// that ran to its end) leads to the intro.
int32_t fakeTitle()
{
    s_events.push_back("title");
    return take(s_titles, 1);
}
int32_t fakeMenu()
{
    // The fallback makes every flow end: once the script is used up, every menu returns 2.
    const int32_t choice = take(s_menus, 2);   // quit once the script is done
    s_events.push_back("menu " + std::to_string(choice));
    return choice;
}
int32_t fakeLoad(bool inGame)
{
    // 0 is a load given up; the first-game flow then goes back to the menu, while 1 enters the
    // main loop.
    const int32_t r = take(s_loads, 0);
    s_events.push_back("load " + std::to_string(r) + (inGame ? " in game" : ""));
    return r;
}
// Records every argument, so a test can check each page's rectangle, mode, colours and voice.
void fakeReadBook(int32_t text, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t mode, int32_t colour,
                  int32_t value, int32_t book)
{
    char line[128];
    snprintf(line, sizeof line, "book %d (%d %d %d %d) mode %d colour %d/%d voice %d", text, x1, y1, x2, y2, mode,
             colour, value, book);
    s_events.push_back(line);
    // The reader latches the key that closed it.
    frameKey = static_cast<uint8_t>(take(s_bookKeys, 28));
}
void fakeStartGame(int32_t floor, int32_t room, int32_t mode)
{
    // The " intro" suffix shows whether the flow set `introRunning` around a start, which tells
    // the third game's intro apart from its play.
    s_events.push_back("game " + std::to_string(floor) + "," + std::to_string(room) + "," + std::to_string(mode) +
                       (introRunning ? " intro" : ""));
}
void fakeMainLoop(int32_t mode) { s_events.push_back("loop " + std::to_string(mode)); }
void fakeQuit() { s_events.push_back("quit"); }

std::vector<int32_t> s_pictures;
// Installed as `hookScreenPictureLoaded`; it keeps the entry number of each screen picture in load
// order.
void recordPicture(const char*, int32_t entry, const uint8_t*) { s_pictures.push_back(entry); }

// Joins with "; " and no leading separator, so an empty list gives "" and {"title", "quit"} gives
// "title; quit".
std::string joined(const std::vector<std::string>& events)
{
    std::string s;
    for (const std::string& e : events)
        s += (s.empty() ? "" : "; ") + e;
    return s;
}

// Idle frames that cover the fades and first draws before a screen reads input.
std::vector<FrameInput> idle(int n, float mouseX = -1.0f, float mouseY = -1.0f)
{
    FrameInput f;
    f.mouseX = mouseX;
    f.mouseY = mouseY;
    return std::vector<FrameInput>(static_cast<size_t>(n), f);
}
// Takes `a` by value and appends `b`, so the script tables can be built as one expression.
std::vector<FrameInput> operator+(std::vector<FrameInput> a, const std::vector<FrameInput>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class StartSequences : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        allocateScreenBuffer();
        // With no end-of-frame hook, each frame step only reads input.
        frameStepHooks.startFrame = scriptedStartFrame;
        frameStepHooks.endFrame = nullptr;
        // The fakes fill the port in its declared order: title, menu, load, book reader, game
        // start, main loop and quit.
        startSequencePort = {fakeTitle, fakeMenu, fakeLoad, fakeReadBook, fakeStartGame, fakeMainLoop, fakeQuit};
        hookScreenPictureLoaded = recordPicture;
        // A context of its own; the harness's (made once per process) comes back after.
        previousContext = ImGui::GetCurrentContext();
        context = ImGui::CreateContext();
        // A 320 x 200 display and viewport make window pixels equal game pixels, so script pointer
        // positions are game coordinates.
        ImGui::GetIO().DisplaySize = ImVec2(320.0f, 200.0f);
        gameViewport = GameViewport{0, 0, 320, 200};
        reset();
    }
    void TearDown() override
    {
        ImGui::DestroyContext(context);
        ImGui::SetCurrentContext(previousContext);
        hookScreenPictureLoaded = nullptr;
        startSequencePort = kDefaultStartSequencePort;
        WorldTest::TearDown();
    }
    ImGuiContext* context = nullptr;
    ImGuiContext* previousContext = nullptr;
    // Returns all shared test state to the start: script, queues, recorded events and pictures,
    // the choice screen's remembered pointer, the key globals and the timer.
    void reset()
    {
        s_frames.clear();
        s_framePos = 0;
        s_events.clear();
        s_pictures.clear();
        s_titles.clear();
        s_menus.clear();
        s_loads.clear();
        s_bookKeys.clear();
        // -1 means no earlier choice screen has seen the pointer.
        choiceMouseX = choiceMouseY = -1.0f;
        key = Click = JoyD = 0;
        setTimer(1000);
    }
    // Defines live in `CVars` at the index `cvarIndexOf` gives; writes are cut to 16 bits.
    int32_t define(int32_t id) { return CVars[cvarIndexOf(id)]; }
    void setDefine(int32_t id, int32_t v) { CVars[cvarIndexOf(id)] = static_cast<int16_t>(v); }

    // "KVD_RESS.PAK" with the given entries; the others hold one byte.
    void writeResources(const std::map<int, fx::Bytes>& entries)
    {
        // The map is ordered, so `rbegin` gives the largest index and sizes the pak. With {18:
        // "heroes"}, 19 entries are written and entries 0 to 17 hold the single zero byte.
        std::vector<fx::PakEntry> pak(static_cast<size_t>(entries.rbegin()->first + 1), fx::PakEntry{{0}});
        for (const auto& [index, bytes] : entries)
            pak[static_cast<size_t>(index)].bytes = bytes;
        data.write("KVD_RESS.PAK", fx::makePak(pak));
    }
};

// --- Flows ---

TEST_F(StartSequences, FlowsRunTheirMenus)
{
    // `lineHeight` is the `textLineHeight` each flow must leave behind; the loop zeroes it before
    // the run.
    struct Case {
        const char* name;
        int game;
        void (*flow)();
        std::vector<int32_t> titles, menus, loads;
        std::vector<FrameInput> frames;
        const char* events;
        int32_t lineHeight;
    };
    const FrameInput confirm{28}, cancel{27};
    // Trace of the first row: menu -1 is a time-out, which starts floor 7 room 1 in mode 0 as a
    // demo; the flow then shows the title again, menu 2 quits.
    const Case cases[] = {
        {"first game: the menu's time-out plays the intro scene as a demo, then the title", 0, runFirstGameFlow,
         {}, {-1, 2}, {}, {},
         "title; menu -1; game 7,1,0; title; menu 2; quit", 16},
        {"first game: a title that ran to its end plays the intro", 0, runFirstGameFlow, {0}, {2}, {}, {},
         "title; book 1 (48 2 260 197) mode 1 colour 26/0 voice -1; menu 2; quit", 16},
        {"first game: new game, character chosen", 0, runFirstGameFlow, {}, {0, 2}, {}, idle(10) + std::vector{confirm},
         "title; menu 0; book 1 (165 5 314 194) mode 2 colour 15/0 voice 1; game 7,1,0; game 0,0,1; menu 2; quit", 16},
        {"first game: the character choice cancelled", 0, runFirstGameFlow, {}, {0, 2}, {},
         idle(10) + std::vector{cancel},
         "title; menu 0; menu 2; quit", 16},
        {"first game: load, then a load given up", 0, runFirstGameFlow, {}, {1, 1, 2}, {1, 0}, {},
         "title; menu 1; load 1; loop 1; menu 1; load 0; menu 2; quit", 16},
        {"second game: the intro once, the menu again after a game", 2, runSecondGameFlow, {}, {0, -1, 1, 2}, {0},
         {}, "game 8,0,0; menu 0; game 8,7,1; menu -1; menu 1; load 0; menu 2; quit", 14},
        {"third game: the intro again after every time-out", 3, runThirdGameFlow, {}, {0, -1, 2}, {}, {},
         "game 1,0,0 intro; menu 0; game 0,12,1; menu -1; game 1,0,0 intro; menu 2; quit", 14},
        {"Vethra: one game from its start", 1, runVethraFlow, {}, {}, {}, {}, "game 16,1,1", 16},
    };
    // Each case selects its game and starts from `reset`, so queues and frames left over from
    // earlier rows never leak into it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(c.game);
        reset();
        s_titles = c.titles;
        s_menus = c.menus;
        s_loads = c.loads;
        s_frames = c.frames;
        textLineHeight = 0;
        c.flow();
        EXPECT_EQ(joined(s_events), c.events);
        EXPECT_EQ(textLineHeight, c.lineHeight);
        // Whatever path a flow takes, it ends with the intro flag cleared.
        EXPECT_EQ(introRunning, 0);
    }
}

// The intro scene plays until confirm or the action button, as the main
// loop's mode 0 does; play notes the input it starts with.
size_t s_introEnd = 0;
// Stands in for the game start. Mode 0 steps frames until confirm or a click, and marks where the
// intro ended. Any other mode records how many frames later play began and the input it saw at
// that point.
void introThenPlay(int32_t, int32_t, int32_t mode)
{
    if (mode == 0) {
        do
            nextFrame();
        while (key != 28 && Click == 0);
        // `s_framePos` already counts the frame that held the ending press.
        s_introEnd = s_framePos;
        return;
    }
    // Trace of "confirm held" over 5 frames: the intro ends on the first, and play starts after
    // the 4 held frames plus the first released one, so 5 frames later and with key 0.
    s_events.push_back("play after " + std::to_string(s_framePos - s_introEnd) + " frames: key " +
                       std::to_string(key) + " click " + std::to_string(Click) + " direction " +
                       std::to_string(JoyD));
}

TEST_F(StartSequences, PressThatEndsTheIntroSceneIsLetGoBeforePlay)
{
    struct Case {
        const char* name;
        std::vector<FrameInput> end;   // the frames that end the intro scene, then idle
        const char* play;
    };
    // `confirmGoingLeft` holds confirm and direction 4 together, so releasing the key still leaves
    // the direction held.
    const FrameInput confirm{28}, click{0, 1}, confirmGoingLeft{28, 0, 4}, left{0, 0, 4};
    const Case cases[] = {
        {"confirm held", std::vector(5, confirm), "play after 5 frames: key 0 click 0 direction 0"},
        {"the action button held", std::vector(4, click), "play after 4 frames: key 0 click 0 direction 0"},
        {"a direction held on goes into play", std::vector(3, confirmGoingLeft) + std::vector(6, left),
         "play after 3 frames: key 0 click 0 direction 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        s_menus = {0, 2};
        startSequencePort.startGame = introThenPlay;
        // The character chosen and the key let go; the intro scene plays a few frames.
        s_frames = idle(10) + std::vector{confirm} + idle(20) + c.end;
        runFirstGameFlow();
        // The six events are title, menu 0, the description page, play, menu 2 and quit; the mode
        // 0 start records nothing, so the play line sits at index 3.
        ASSERT_EQ(s_events.size(), 6u) << joined(s_events);
        EXPECT_EQ(s_events[3], c.play);
    }
}

TEST_F(StartSequences, MenuTimeOutPicksTheCharacterAtRandom)
{
    std::set<int32_t> seen;
    // Define 8 starts at 7 on every run, and the time-out must write 0 or 1. Over 32 runs both
    // values have to turn up.
    for (int run = 0; run < 32; ++run) {
        reset();
        setDefine(8, 7);
        s_menus = {-1, 2};
        runFirstGameFlow();
        seen.insert(define(8));
    }
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1}));
}

// Entry 18 of `KVD_RESS.PAK` holds the hero sprites. A second run of the flow must keep the same
// buffer rather than read the entry again.
TEST_F(StartSequences, SecondGameLoadsItsHeroSpritesOnce)
{
    selectGame(2);
    writeResources({{18, fx::bytes("heroes")}});
    secondGameHeroSprites = nullptr;
    runSecondGameFlow();
    ASSERT_NE(secondGameHeroSprites, nullptr);
    EXPECT_EQ(memcmp(secondGameHeroSprites, "heroes", 6), 0);
    char* first = secondGameHeroSprites;
    reset();
    runSecondGameFlow();
    EXPECT_EQ(secondGameHeroSprites, first);
}

// --- Character choice ---

TEST_F(StartSequences, CharacterChoice)
{
    struct Case {
        const char* name;
        std::vector<FrameInput> frames;
        int32_t result;
        // Picking the left character (result 0) writes 1 to define 8, picking the right one
        // (result 1) writes 0, and a cancel leaves the 7.
        int32_t define8;   // 7: untouched
    };
    const FrameInput confirm{28}, cancel{27}, left{0, 0, 4}, right{0, 0, 8};
    // One frame with the pointer at (x, 100), plus an optional key, direction or click.
    auto at = [](float x, uint8_t k = 0, uint8_t joyD = 0, bool click = false) {
        FrameInput f{k, 0, joyD, x, 100.0f, click};
        return std::vector<FrameInput>{f};
    };
    const Case cases[] = {
        {"confirm keeps the left character", idle(10) + std::vector{confirm}, 0, 1},
        {"the action button confirms too", idle(10) + std::vector{FrameInput{0, 1}}, 0, 1},
        {"right", idle(10) + std::vector{right, {}, confirm}, 1, 0},
        {"right then left", idle(10) + std::vector{right, {}, left, {}, confirm}, 0, 1},
        {"cancel", idle(10) + std::vector{cancel}, -1, 7},
        {"a 2-pixel move over the middle is not a move", idle(10, 159, 100) + at(161) + at(161, 28), 0, 1},
        {"a 3-pixel move over the middle picks the right", idle(10, 159, 100) + at(162) + at(162, 28), 1, 0},
        {"a move back to the left half", idle(10, 200, 100) + at(100) + at(100, 28), 0, 1},
        {"a click picks without a move", idle(10, 200, 100) + at(200, 0, 0, true) + at(200, 28), 1, 0},
        {"a click outside the picture does nothing", idle(10, 200, 100) + at(400, 0, 0, true) + at(400, 28), 0, 1},
        {"a held direction hides the mouse", idle(10, 100, 100) + at(200, 0, 1) + at(200, 28, 1), 0, 1},
    };
    // Define 8 starts at 7 each time, so an untouched value shows up as 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        setDefine(8, 7);
        s_frames = c.frames;
        EXPECT_EQ(chooseCharacter(), c.result);
        EXPECT_EQ(define(8), c.define8);
        // The screen swaps the rectangle copy source while it runs and must put it back to `Aux2`
        // when done.
        EXPECT_EQ(copySource, Aux2);   // the default rectangle copies are back
    }
}

TEST_F(StartSequences, CharacterChoiceTakesOnlyMovesMadeWhileItIsShown)
{
    auto at = [](float x, uint8_t k = 0, uint8_t joyD = 0) {
        return std::vector<FrameInput>{FrameInput{k, 0, joyD, x, 100.0f}};
    };
    struct Case {
        const char* name;
        std::vector<int32_t> bookKeys;   // how each description is left
        std::vector<FrameInput> frames;
        int32_t result;
    };
    // The remembered pointer is at 100. A pointer already at 200 when the screen opens is not a
    // move, so the left choice stays; only moves seen while the screen is up count.
    const Case cases[] = {
        {"moved onto the right half before the screen opened", {28}, idle(10, 200, 100) + at(200, 28), 0},
        {"moved onto the left half while the right one's description was read", {27, 28},
         idle(10, 250, 100) + at(250, 0, 8) + at(250) + at(250, 28) + idle(20, 100, 100) + at(100, 28), 1},
        {"a move made on the screen still picks", {28}, idle(10, 200, 100) + at(100) + at(250) + at(250, 28), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        choiceMouseX = choiceMouseY = 100.0f;   // where the last choice screen saw the pointer
        s_bookKeys = c.bookKeys;
        s_frames = c.frames;
        EXPECT_EQ(chooseCharacter(), c.result);
    }
}

TEST_F(StartSequences, CharacterDescriptionLeftWithCancelReturnsToTheSameChoice)
{
    // Defines 5 and 6 are set beforehand; the expected page is text 41.
    setDefine(5, 40);
    setDefine(6, 60);
    s_bookKeys = {27, 28};
    // Direction 8 selects the right character and the first confirm opens its description. The 27
    // in `s_bookKeys` leaves it, and after 20 idle frames a second confirm opens the page again
    // and is kept.
    s_frames = idle(10) + std::vector<FrameInput>{{0, 0, 8}, {}, {28}} + idle(20) + std::vector<FrameInput>{{28}};
    EXPECT_EQ(chooseCharacter(), 1);
    EXPECT_EQ(joined(s_events), "book 41 (5 5 154 194) mode 2 colour 15/0 voice 0; "
                                "book 41 (5 5 154 194) mode 2 colour 15/0 voice 0");
    EXPECT_EQ(define(8), 0);
    // The choice picture, then the description page once per confirm.
    EXPECT_EQ(s_pictures, (std::vector<int32_t>{10, 14, 14}));
}

// The match is exact and case-sensitive: "deutsch" and "" both fall back to the English line.
TEST_F(StartSequences, WaitingLineByLanguage)
{
    const std::pair<const char*, const char*> cases[] = {
        {"FRANCAIS", "Veuillez Patienter..."}, {"ITALIANO", "Attendere Prego..."},
        {"ESPAGNOL", "Por Favor Espere..."},   {"DEUTSCH", "Bitte Warten..."},
        {"ENGLISH", "Please Wait..."},         {"", "Please Wait..."},
        {"deutsch", "Please Wait..."},
    };
    for (const auto& [language, line] : cases)
        EXPECT_STREQ(waitingLineFor(language), line) << language;
}

TEST_F(StartSequences, WaitingLineIsShownCentredAfterTheChoice)
{
    languageFile = "DEUTSCH";
    fx::Bytes font = fx::makeTestFont();
    fx::installFont(font);
    // The line's first glyph ('B', a box) starts at its top-left corner.
    const int32_t x = (320 - getTextWidth("Bitte Warten...")) / 2;
    s_frames = idle(10) + std::vector<FrameInput>{{28}};
    EXPECT_EQ(chooseCharacter(), 0);
    EXPECT_EQ(x, 122);   // 15 characters: glyphs 58, one space 2, spacing 15
    // Row 92 is the line's top row: the first glyph's corner has colour 15, and both the pixel to
    // its left and the one above are clear.
    EXPECT_EQ(uiLayer[92 * 320 + x], 15);
    EXPECT_EQ(uiLayer[92 * 320 + x - 1], 0);
    EXPECT_EQ(uiLayer[91 * 320 + x], 0);
    // A sample every 997 bytes shows the background copy stays zero while the line is drawn.
    for (int32_t i = 0; i < kScreenBytes; i += 997)
        ASSERT_EQ(backgroundCopy[i], 0) << i;
    // Cleared so later tests get the default language.
    languageFile.clear();
}

// --- Pictures ---

TEST_F(StartSequences, ShortPicturesShowWhatTheyHold)
{
    struct Case {
        const char* name;
        size_t picture;   // pixel bytes the entry holds
        bool logged;
    };
    const Case intro[] = {{"whole", 64000, false}, {"short", 1000, true}, {"header only", 0, true}};
    for (const Case& c : intro) {
        SCOPED_TRACE(c.name);
        reset();
        // A 770-byte 0xEE header, then `c.picture` bytes of colour 7.
        fx::Bytes entry(770, 0xEE);
        entry.resize(770 + c.picture, 7);
        writeResources({{13, entry}});
        // Prefilled with 0x55 so a byte the screen failed to write would show.
        memset(backgroundCopy, 0x55, sizeof backgroundCopy);
        // 20 frames of 15 ticks give 300 ticks, more than the intro's timed waits.
        s_frames = std::vector<FrameInput>(20, FrameInput{0, 0, 0, -1, -1, false, 15});
        fx::LogCapture log;
        EXPECT_EQ(playIntroFirstGame(), 0);
        for (size_t i = 0; i < 64000; i += 499)
            ASSERT_EQ(backgroundCopy[i], i < c.picture ? 7 : 0) << i;
        EXPECT_EQ(backgroundCopy[63999], c.picture == 64000 ? 7 : 0);
        EXPECT_EQ(log.contains("[MAIN] Intro picture: KVD_RESS entry 13 holds"), c.logged) << log.text();
    }

    selectGame(1);
    const Case vethra[] = {{"whole", 64768, false}, {"palette cut", 64300, true}, {"picture cut", 100, true}};
    for (const Case& c : vethra) {
        SCOPED_TRACE(c.name);
        reset();
        // 64000 picture bytes of 9, then 768 palette bytes of 63, cut to `c.picture`. For "palette
        // cut" (64300), palette bytes 0 to 299 come through and the rest are zero.
        fx::Bytes entry(64000, 9);
        entry.resize(64768, 63);
        entry.resize(c.picture);
        writeResources({{2, entry}});
        memset(Aux, 0x55, kAuxBufferBytes);
        memset(currentPalette, 0x55, sizeof currentPalette);
        fx::LogCapture log;
        showDocumentVethra(12, 1, -1);
        for (size_t i = 0; i < 64000; i += 499)
            ASSERT_EQ(Aux[i], i < c.picture ? 9 : 0) << i;
        for (size_t i = 0; i < 768; ++i)
            ASSERT_EQ(currentPalette[i], 64000 + i < c.picture ? 255 : 0) << i;   // 63 in 6 bits
        EXPECT_EQ(log.contains("[MAIN] Document picture: KVD_RESS entry 2 holds"), c.logged) << log.text();
        EXPECT_EQ(joined(s_events), "book 12 (60 10 245 190) mode 0 colour 124/124 voice -1");
    }
}

TEST_F(StartSequences, IntroWaitsOrEndsOnAKey)
{
    // 128 ticks on the title picture, 48 on the book's, then the narration.
    s_frames = std::vector<FrameInput>(200, FrameInput{});
    playIntroFirstGame();
    EXPECT_GE(s_framePos, 128u + 48u);
    EXPECT_EQ(s_pictures, (std::vector<int32_t>{13, 7}));

    reset();
    // A click held from the fourth frame cuts the waits short, yet the narration page still comes
    // up.
    s_frames = idle(3) + std::vector<FrameInput>(200, FrameInput{0, 1});
    playIntroFirstGame();
    EXPECT_LT(s_framePos, 100u);
    EXPECT_EQ(joined(s_events), "book 1 (48 2 260 197) mode 1 colour 26/0 voice -1");
}

// Each row fixes, for its game and kind, the page rectangle, the picture loaded and the page-turn
// effect left behind.
TEST_F(StartSequences, DocumentKinds)
{
    struct Case {
        int game;
        void (*screen)(int32_t, int32_t, int32_t);
        int32_t kind;
        const char* events;   // "" shows nothing
        int32_t picture;
        int32_t pageTurn;
    };
    const Case cases[] = {
        {0, showDocumentFirstGame, 0, "book 5 (60 10 245 190) mode 0 colour 26/0 voice 3", 6, 0},
        {0, showDocumentFirstGame, 1, "book 5 (48 2 260 197) mode 0 colour 26/0 voice 3", 7, 1},
        {0, showDocumentFirstGame, 2, "book 5 (50 20 250 199) mode 0 colour 26/0 voice 3", 8, 0},
        {0, showDocumentFirstGame, 3, "", -1, 9},
        {2, showDocumentSecondGame, 0, "book 5 (60 10 245 190) mode 0 colour 124/124 voice -1", 2, 0},
        {2, showDocumentSecondGame, 1, "book 5 (48 2 260 197) mode 0 colour 124/124 voice -1", 3, 1},
        {2, showDocumentSecondGame, -1, "", -1, 9},
        {3, showDocumentThirdGame, 2, "book 5 (50 20 250 199) mode 0 colour 124/124 voice -1", 4, 0},
        {3, showDocumentThirdGame, 3, "", -1, 9},
        {1, showDocumentVethra, 1, "book 5 (60 10 245 190) mode 0 colour 124/124 voice -1", 2, 1},
        {1, showDocumentVethra, 0, "", -1, 9},
        {1, showDocumentVethra, 2, "", -1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "game " << c.game << " kind " << c.kind);
        selectGame(c.game);
        reset();
        // Kinds with no frame must leave this 9 as it is, show nothing and log that.
        pageTurnEffect = 9;
        fx::LogCapture log;
        c.screen(5, c.kind, 3);
        EXPECT_EQ(joined(s_events), c.events);
        EXPECT_EQ(s_pictures, c.picture < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.picture});
        EXPECT_EQ(pageTurnEffect, c.pageTurn);
        if (!*c.events)
            EXPECT_TRUE(log.contains("has no frame, nothing shown")) << log.text();
    }
}

TEST_F(StartSequences, SecondGameDocumentTakesItsPalette)
{
    selectGame(2);
    fx::Bytes entry(64000, 1);
    // The palette bytes run 0..63 repeated, so byte i holds i % 64.
    for (int i = 0; i < 768; ++i)
        entry.push_back(static_cast<uint8_t>(i % 64));
    writeResources({{3, entry}});
    showDocumentSecondGame(5, 1, -1);
    EXPECT_EQ(currentPalette[0], 0);
    EXPECT_EQ(currentPalette[63], 255);
    // Byte 100 holds 36, and widening to 8 bits gives 36 * 255 / 63 = 145 with integer division;
    // byte 63 gives 255.
    EXPECT_EQ(currentPalette[100], 36 * 255 / 63);
}

// --- Second-game inventory ---

TEST_F(StartSequences, SecondGameInventoryHero)
{
    selectGame(2);
    // One 2 x 2 sprite per hero in colours 0x61..0x63.
    fx::Bytes sprites = fx::makeSpriteSet({{2, 2, {}, 0x61}, {2, 2, {}, 0x62}, {2, 2, {}, 0x63}});
    secondGameHeroSprites = reinterpret_cast<char*>(sprites.data());
    // The size is recorded here and dropped with `forgetEntrySize` before the pointer is cleared.
    noteEntrySize(secondGameHeroSprites, sprites.size());
    struct Case {
        int32_t hero;
        int32_t picture;   // -1: none loaded
        int32_t x, y;      // where the hero's sprite lands
    };
    const Case cases[] = {
        {0, 14, 127, 136}, {1, 15, 118, 104}, {2, 16, 124, 131}, {3, -1, 0, 0}, {-1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hero);
        reset();
        setDefine(25, c.hero);
        inventoryObjectView[0] = inventoryObjectView[1] = inventoryObjectView[2] = inventoryObjectView[3] = 0;
        memset(screenBuffer, 0, kScreenBytes);
        fx::LogCapture log;
        // The background is drawn and then wiped, so `drawn` counts only the hero's pixels: four
        // for a 2 x 2 sprite.
        drawInventoryBackgroundSecondGame();
        memset(screenBuffer, 0, kScreenBytes);
        drawInventoryHeroSecondGame();
        const std::string text = log.text();
        const int32_t drawn = int32_t(std::count_if(screenBuffer, screenBuffer + kScreenBytes,
                                                    [](uint8_t p) { return p != 0; }));
        if (c.picture < 0) {
            EXPECT_TRUE(s_pictures.empty());
            EXPECT_EQ(inventoryObjectView[2], 0);
            EXPECT_EQ(drawn, 0);
            EXPECT_NE(text.find("[INV] Inventory hero"), std::string::npos) << text;
        } else {
            EXPECT_EQ(s_pictures, std::vector<int32_t>{c.picture});
            EXPECT_EQ(std::vector<int32_t>(inventoryObjectView, inventoryObjectView + 4),
                      (std::vector<int32_t>{27, 100, 159, 174}));
            EXPECT_EQ(drawn, 4);
            // The pixel one step in from the sprite's corner carries that hero's colour.
            EXPECT_EQ(screenBuffer[(c.y + 1) * 320 + c.x + 1], 0x61 + c.hero);
        }
    }
    // Without its sprites (no "KVD_RESS") the hero is not drawn.
    forgetEntrySize(secondGameHeroSprites);
    secondGameHeroSprites = nullptr;
    setDefine(25, 2);
    memset(screenBuffer, 0, kScreenBytes);
    drawInventoryHeroSecondGame();
    EXPECT_EQ(std::count_if(screenBuffer, screenBuffer + kScreenBytes, [](uint8_t p) { return p != 0; }), 0);
}

}   // namespace

// --- Flows on a world, under the headless back end ---

namespace {

// No hooks or fakes are installed here: the headless back end supplies every frame's input, and
// each test swaps in only the port entries it needs.
class StartSequencesInWorld : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        allocateScreenBuffer();
    }
    void TearDown() override
    {
        startSequencePort = kDefaultStartSequencePort;
        WorldTest::TearDown();
    }
    // Runs the flow under the back end with the script; what it logged.
    std::string run(void (*flow)(), const std::string& script)
    {
        // A run past 3000 frames is stopped and logs "Run stopped", which the tests check is
        // absent.
        HeadlessRun r;
        r.script = parseHeadlessScript(script);
        r.maxFrames = 3000;   // a run that never ends is stopped, and fails below
        fx::LogCapture out;
        installHeadless(r);
        flow();
        removeHeadless();
        const std::string log = out.text();
        EXPECT_EQ(log.find("[FILE] Error"), std::string::npos) << log;
        EXPECT_EQ(log.find("out of range"), std::string::npos) << log;
        return log;
    }
    // The first game's flow in the small world with its intro floor: new
    // game from the menu, then quit; what it logged.
    std::string runFirstGameNewGame(const std::string& script);
};

// The small world's floor written again as floor n (an intro floor where no
// object plays), with its backgrounds and masks.
void writeIntroFloor(const fx::DataFolder& data, int gameId, int n)
{
    // The floor and one background per camera, patterned by camera index.
    const fx::SmallWorld w = fx::smallWorld(gameId);
    fx::writeFloor(data, n, w.floor);
    std::vector<fx::Bytes> backgrounds, masks;
    for (size_t c = 0; c < w.floor.cameras.size(); ++c) {
        backgrounds.push_back(fx::patternBackground(static_cast<uint8_t>(c)));
        masks.push_back(fx::makeMaskEntry({{fx::encodeMask(fx::rasteriseRect(100, 50, 140, 90))}, {}}));
    }
    fx::writeBackgrounds(data, n, backgrounds);
    // Masks are written only for game ids 1 to 3.
    if (gameId >= 1 && gameId <= 3)
        fx::writeMasks(data, n, masks);
}

// A one-frame press of k every tenth frame, for a while.
std::string pulses(int k)
{
    // 60 presses in all, each after a stretch of keyless frames.
    std::string script;
    for (int i = 0; i < 60; ++i)
        script += "1\nrepeat 8\n1 " + std::to_string(k) + "\n";
    return script;
}

std::string StartSequencesInWorld::runFirstGameNewGame(const std::string& script)
{
    selectGame(fx::kFirstGame);
    fx::writeStartWorld(data, fx::kFirstGame);
    writeIntroFloor(data, fx::kFirstGame, 7);
    s_events.clear();
    s_menus = {0, 2};
    // The screens stay fakes, but the game start and main loop are the real ones, so the intro
    // scene and the new game load and play the written world.
    startSequencePort = {fakeTitle, fakeMenu, fakeLoad, fakeReadBook, startGame, mainLoop, fakeQuit};
    return run(runFirstGameFlow, script);
}

TEST_F(StartSequencesInWorld, FirstGameNewGameFromTheCharacterChoiceThroughTheIntroScene)
{
    // Periodic confirms pick the character and end the intro scene; the menu's 2 then quits.
    const std::string log = runFirstGameNewGame(pulses(28));
    const size_t intro = log.find("[MAIN] Start sequence: new game at floor 7, room 1 (mode 0)");
    const size_t game = log.find("[MAIN] Start sequence: new game at floor 0, room 0 (mode 1)");
    EXPECT_NE(intro, std::string::npos) << log;
    EXPECT_NE(game, std::string::npos) << log;
    EXPECT_LT(intro, game);
    EXPECT_EQ(log.find("Run stopped"), std::string::npos) << log;
    EXPECT_EQ(joined(s_events), "title; menu 0; book 1 (165 5 314 194) mode 2 colour 15/0 voice 1; menu 2; quit");
    // Define 8 at 1 means the left character, the one a plain confirm keeps.
    EXPECT_EQ(CVars[cvarIndexOf(8)], 1);   // the left character
}

TEST_F(StartSequencesInWorld, FirstGameConfirmHeldAcrossTheIntroScenesEndOpensNothingInPlay)
{
    // A press for the character choice; later one held for 20 frames ends the intro scene.
    const std::string log = runFirstGameNewGame("1\nrepeat 20\n1 28\n1\nrepeat 40\n1 28\nrepeat 19\n1\n");
    const size_t intro = log.find("[MAIN] Start sequence: new game at floor 7, room 1 (mode 0)");
    const size_t game = log.find("[MAIN] Start sequence: new game at floor 0, room 0 (mode 1)");
    ASSERT_NE(intro, std::string::npos) << log;
    ASSERT_NE(game, std::string::npos) << log;
    EXPECT_LT(intro, game);
    // Play began before the run was stopped, so the intro scene ended on the press.
    EXPECT_LT(game, log.find("Run stopped")) << log;
    // Confirm still held when play begins must not count as a new press in the main loop.
    EXPECT_EQ(log.find("[MLOOP] Inventory opened"), std::string::npos) << log;
    EXPECT_EQ(joined(s_events), "title; menu 0; book 1 (165 5 314 194) mode 2 colour 15/0 voice 1; menu 2; quit");
}

TEST_F(StartSequencesInWorld, ThirdGameIntroPlaysAgainAfterTheMenuTimedOut)
{
    selectGame(fx::kThirdGame);
    fx::writeStartWorld(data, fx::kThirdGame);
    writeIntroFloor(data, fx::kThirdGame, 1);
    s_events.clear();
    s_menus = {0, -1, 2};
    startSequencePort.runMainMenu = fakeMenu;
    startSequencePort.quit = fakeQuit;
    // Cancel presses end each intro run. The menu's -1 plays the intro again, so its start line
    // must be logged twice.
    const std::string log = run(runThirdGameFlow, pulses(27));
    const std::string intro = "[MAIN] Start sequence: new game at floor 1, room 0 (mode 0)";
    const size_t first = log.find(intro);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(intro, first + 1), std::string::npos) << log;
    EXPECT_NE(log.find("[MAIN] Start sequence: new game at floor 0, room 12 (mode 1)"), std::string::npos) << log;
    EXPECT_EQ(log.find("Run stopped"), std::string::npos) << log;
    EXPECT_EQ(joined(s_events), "menu 0; menu -1; menu 2; quit");
    EXPECT_EQ(introRunning, 0);
}

TEST_F(StartSequencesInWorld, VethraPlaysOneGameToItsEnd)
{
    selectGame(fx::kVethra);
    fx::writeStartWorld(data, fx::kVethra);
    s_events.clear();
    startSequencePort.quit = fakeQuit;
    // No menu here: the flow starts one game and returns when it ends, with nothing stopping it.
    const std::string log = run(runVethraFlow, "1\n");
    EXPECT_NE(log.find("[MAIN] Start sequence: Vethra\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[MAIN] Start sequence: new game at floor 16, room 1 (mode 1)"), std::string::npos) << log;
    EXPECT_EQ(log.find("Run stopped"), std::string::npos) << "ended by itself";
    EXPECT_NE(gameOver, 0);
    EXPECT_GE(gameTimer, 120u);
    EXPECT_TRUE(s_events.empty());
}

TEST_F(StartSequencesInWorld, SecondGameIntroEndsOnCancelThenTheNewGamePlays)
{
    selectGame(fx::kSecondGame);
    fx::writeStartWorld(data, fx::kSecondGame);
    s_events.clear();
    s_menus = {0, 2};
    startSequencePort.runMainMenu = fakeMenu;
    startSequencePort.quit = fakeQuit;
    // The intro runs until cancel is pressed and let go.
    const std::string log = run(runSecondGameFlow, "1\nrepeat 20\n1 27\nrepeat 3\n1\n");
    EXPECT_NE(log.find("[MAIN] Start sequence: new game at floor 8, room 0 (mode 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("[MAIN] Start sequence: new game at floor 8, room 7 (mode 1)"), std::string::npos) << log;
    EXPECT_EQ(log.find("Run stopped"), std::string::npos) << log;
    EXPECT_EQ(joined(s_events), "menu 0; menu 2; quit");
    EXPECT_NE(gameOver, 0);
}

}   // namespace
