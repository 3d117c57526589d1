// The third game's rules and the object fixes.
#include "world/thirdGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/pak.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/platformMain.h"
#include "render/draw2d.h"
#include "render/frame.h"
#include "render/services.h"
#include "screens.h"
#include "support.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/objectFixes.h"
#include "world/startSequences.h"
#include "worldTestSupport.h"

namespace {

class ThirdGame : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        allocateScreenBuffer();
        selectGame(3);
        currentFloor = 0;
        difficultySettings[0] = difficultySettings[1] = difficultySettings[2] = 1;
    }
    void TearDown() override
    {
        vars = nullptr;
        varsSize = 0;
        pageVoiceTimes.clear();
        pageVoiceTimesLoaded = 0;
        releaseInventoryBackdrop();
        WorldTest::TearDown();
    }
};

// --- Difficulty ---

TEST_F(ThirdGame, HeroLifeByDifficulty)
{
    struct Case {
        int game;
        int16_t setting, life, result;
    };
    const Case cases[] = {
        {3, 2, 20, 40}, {3, 0, 20, 10}, {3, 0, 21, 10}, {3, 1, 20, 20}, {0, 2, 20, 20}, {2, 0, 20, 20},
    };
    int16_t table[8] = {};
    vars = table;
    varsSize = sizeof table;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.game) + "/" + std::to_string(c.setting) + "/" + std::to_string(c.life));
        selectGame(c.game);
        CVars[2] = 5;   // the hero's life points are vars[5]
        table[5] = c.life;
        difficultySettings[0] = c.setting;
        fx::LogCapture log;
        applyDifficultyToHeroLife();
        EXPECT_EQ(table[5], c.result);
        EXPECT_EQ(log.contains("[LIFE] Difficulty: hero life points (vars[5]) " + std::to_string(c.result)),
                  c.game == 3)
            << log.text();
    }
    // A slot naming no variable changes nothing.
    selectGame(3);
    difficultySettings[0] = 2;
    for (int16_t slot : {int16_t(8), int16_t(-1)}) {
        CVars[2] = slot;
        table[5] = 20;
        applyDifficultyToHeroLife();
        EXPECT_EQ(table[5], 20);
    }
}

TEST_F(ThirdGame, DamageByDifficulty)
{
    cameraTarget = 7;
    Actor hero, villain;
    hero.worldObjIndex = 7;
    villain.worldObjIndex = 9;
    struct Case {
        int game;
        const Actor* victim;
        int16_t heroHits, villainHits;
        int32_t force, result;
    };
    const Case cases[] = {
        {3, &villain, 0, 1, 1, 1}, {3, &villain, 0, 1, 5, 3}, {3, &hero, 1, 2, 5, 8}, {3, &hero, 0, 2, 0, 0},
        {3, &hero, 1, 0, 4, 2},    {3, &villain, 2, 0, 4, 7}, {3, &hero, 1, 1, 4, 4}, {0, &hero, 1, 2, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force);
        gameId = c.game;
        difficultySettings[1] = c.heroHits;
        difficultySettings[2] = c.villainHits;
        EXPECT_EQ(scaleDamageByDifficulty(c.victim, c.force), c.result);
    }
}

TEST_F(ThirdGame, FixedColoursAndDarkening)
{
    uint8_t palette[768];
    memset(palette, 0xAA, sizeof palette);
    setFixedColors(palette);
    EXPECT_EQ((std::vector<int>{palette[3], palette[4], palette[5]}), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ((std::vector<int>{palette[18], palette[19], palette[20]}), (std::vector<int>{60, 28, 4}));
    EXPECT_EQ((std::vector<int>{palette[45], palette[46], palette[47]}), (std::vector<int>{63, 63, 62}));
    EXPECT_EQ(palette[48], 0xAA);
    const std::pair<uint8_t, uint8_t> darkened[] = {{0x23, 0x79}, {0xFF, 0x7F}, {0x00, 0x78}, {0x10, 0x78}};
    for (const auto& [p, d] : darkened) EXPECT_EQ(darkenPixel(p), d) << int(p);
}

// --- Map ---

TEST_F(ThirdGame, MapArrows)
{
    struct Case {
        int32_t floor, room;
        bool arrow;
        int32_t x, y;
    };
    const Case cases[] = {
        {3, 8, false, 0, 0},   {3, 9, true, 156, 70},   {9, 4, false, 0, 0},   {1, 0, true, 193, 75},
        {1, 37, true, 193, 75}, {0, 15, true, 207, 134}, {12, 12, false, 0, 0}, {12, 13, true, 279, 138},
        {14, 0, false, 0, 0},  {9, 10, true, 233, 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.floor) + "," + std::to_string(c.room));
        int32_t x = -1, y = -1;
        EXPECT_EQ(getMapLayout(c.floor, c.room, x, y), c.arrow);
        if (c.arrow) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
    }
}

struct MapFrame {
    uint8_t key = 0, click = 0;
};
std::vector<MapFrame> s_script;
size_t s_frame = 0;
std::vector<bool> s_arrowShown;   // per frame while the map is shown: the arrow's tip is drawn
int32_t s_tipX = 0, s_tipY = 0;

int32_t mapStartFrame()
{
    const MapFrame in = s_frame < s_script.size() ? s_script[s_frame] : MapFrame{};
    ++s_frame;
    key = in.key;
    Click = in.click;
    JoyD = 0;
    return 1;
}
fx::Image s_firstArrow;   // the screen when the arrow first shows
void mapEndFrame()
{
    if (!documentShown) return;
    const bool shown = uiLayer[s_tipY * 320 + s_tipX] != 0;
    if (shown && s_firstArrow.rgba.empty()) s_firstArrow = fx::expandScreen(backgroundCopy, uiLayer, currentPalette);
    s_arrowShown.push_back(shown);
}

class Map : public ThirdGame {
protected:
    void SetUp() override
    {
        ThirdGame::SetUp();
        std::vector<fx::PakEntry> entries(49, fx::PakEntry{{0}});
        entries[48].bytes = fx::makeScreenPicture([](int32_t x, int32_t) { return uint8_t(x); }, fx::makeGamePalette());
        data.write("KVD_RESS.PAK", fx::makePak(entries));
        frameStepHooks.startFrame = mapStartFrame;
        frameStepHooks.endFrame = mapEndFrame;
        s_script.clear();
        s_frame = 0;
        s_arrowShown.clear();
        s_firstArrow = fx::Image{};
        key = Click = JoyD = 0;
        setTimer(1000);
    }
    void TearDown() override
    {
        frameStepHooks = {nullptr, nullptr, nullptr};
        ThirdGame::TearDown();
    }
    // Frames shown from the one at index to the map's end.
    static size_t framesAfter(size_t index) { return s_arrowShown.size() - index; }
};

TEST_F(Map, WithAnArrowItBlinksAndClosesAfter600Ticks)
{
    currentFloor = 1;
    currentRoom = 4;
    s_tipX = 193;
    s_tipY = 75;
    std::string log;
    {
        fx::LogCapture out;
        showMap();
        log = out.text();
    }
    EXPECT_NE(log.find("[MLOOP] Map opened: floor 1, room 4, with its arrow"), std::string::npos) << log;
    EXPECT_NE(log.find("[MLOOP] Map closed"), std::string::npos) << log;
    // Shown first, then 30 ticks off, 30 on: 20 changes over 600 ticks, the
    // last at tick 600 itself.
    std::vector<size_t> changes;
    size_t first = 0;
    while (first < s_arrowShown.size() && !s_arrowShown[first]) ++first;
    ASSERT_LT(first, s_arrowShown.size());
    for (size_t i = first + 1; i < s_arrowShown.size(); ++i)
        if (s_arrowShown[i] != s_arrowShown[i - 1]) changes.push_back(i - first);
    ASSERT_EQ(changes.size(), 20u);
    for (size_t k = 0; k < changes.size(); ++k) EXPECT_EQ(changes[k], 29 + 30 * k) << k;
    // Frames of the closing fade after the loop's last frame (tick 600).
    const size_t closing = framesAfter(first + changes.back()) - 1;

    // The map picture in its palette with the arrow, checked by eye once.
    const std::string golden = fx::checkScreenGolden(VREX_GOLDEN_DIR, "mapArrow", s_firstArrow);
    EXPECT_TRUE(golden.empty() || golden.rfind("wrote", 0) == 0) << golden;
    // The map picture and its palette are shown.
    EXPECT_EQ(backgroundCopy[5 * 320 + 77], 77);
    EXPECT_EQ(currentPalette[3 * 200], (200 & 63) * 255 / 63);
    EXPECT_EQ(cameraSetupNeeded, 2);
    EXPECT_FALSE(documentShown);
    EXPECT_EQ(uiLayer[75 * 320 + 193], 0);
    EXPECT_EQ(timerFreezeDepth, 0);

    // Without an arrow the map waits: closed by a key at frame 1000, it ends
    // with the same closing fade (then one frame waits for the key's release).
    currentFloor = 3;
    currentRoom = 8;
    s_arrowShown.clear();
    s_frame = 0;
    s_script.assign(1001, MapFrame{});
    s_script[1000].key = 28;
    {
        fx::LogCapture out;
        showMap();
        log = out.text();
    }
    EXPECT_NE(log.find("[MLOOP] Map opened: floor 3, room 8, no arrow there"), std::string::npos) << log;
    EXPECT_GT(s_frame, 1000u);
    EXPECT_EQ(s_frame - 1001 - 1, closing);
    for (bool shown : s_arrowShown) EXPECT_FALSE(shown);
}

TEST_F(Map, TheActionButtonClosesIt)
{
    currentFloor = 1;
    s_tipX = 193;
    s_tipY = 75;
    s_script.assign(41, MapFrame{});
    s_script[40].click = 1;
    showMap();
    // Closed well before 600 ticks.
    EXPECT_LT(s_frame, 100u);
    EXPECT_EQ(frameClick, 0);
}

// --- Inventory backdrop ---

TEST_F(ThirdGame, RestoreBackdropRect)
{
    struct Case {
        const char* name;
        int32_t x1, y1, x2, y2;
        int32_t restored;
    };
    const Case cases[] = {
        {"whole screen", -5, -5, 400, 300, 64000},
        {"one pixel", 10, 10, 10, 10, 1},
        {"x2 < x1", 20, 10, 10, 30, 0},
        {"y2 < y1", 10, 30, 20, 10, 0},
        {"right of the screen", 330, 0, 340, 10, 0},
    };
    inventoryBackground.assign(kScreenBytes, 0x7A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memset(screenBuffer, 1, kScreenBytes);
        memset(uiLayer, 1, sizeof uiLayer);
        restoreBackdropRect(c.x1, c.y1, c.x2, c.y2);
        int32_t restored = 0, cleared = 0;
        for (int32_t i = 0; i < kScreenBytes; ++i) {
            restored += screenBuffer[i] == 0x7A;
            cleared += uiLayer[i] == 0;
        }
        EXPECT_EQ(restored, c.restored);
        EXPECT_EQ(cleared, c.restored);
    }
    inventoryBackground.clear();
    memset(screenBuffer, 1, kScreenBytes);
    restoreBackdropRect(0, 0, 319, 199);
    EXPECT_EQ(screenBuffer[0], 1);
}

TEST_F(ThirdGame, BackdropFromTheSnapshotOnTheFourthFrame)
{
    // Palette: entry 16 pure red, 17 pure green, the rest grey 128.
    for (int32_t i = 0; i < 256; ++i) currentPalette[i * 3] = currentPalette[i * 3 + 1] = currentPalette[i * 3 + 2] = 128;
    currentPalette[16 * 3] = 255;
    currentPalette[16 * 3 + 1] = currentPalette[16 * 3 + 2] = 0;
    currentPalette[17 * 3 + 1] = 255;
    currentPalette[17 * 3] = currentPalette[17 * 3 + 2] = 0;
    memset(screenBuffer, 0x23, kScreenBytes);
    makeInventoryBackdrop();
    EXPECT_EQ(inventoryBackdrop.size(), size_t(kScreenBytes));
    EXPECT_EQ(inventoryBackdrop[100], 0x79);
    EXPECT_EQ(snapshotCountdown, 4);

    // A 2 x 2 snapshot: red, green / white, black.
    snapshotPixels = {250, 5, 5, 255, 0, 240, 10, 255, 255, 255, 255, 255, 0, 0, 0, 255};
    snapshotWidth = snapshotHeight = 2;
    snapshotPixelsPrepared = true;
    EXPECT_FALSE(makeBackdropFromSnapshot());
    EXPECT_FALSE(makeBackdropFromSnapshot());
    EXPECT_FALSE(makeBackdropFromSnapshot());
    EXPECT_TRUE(makeBackdropFromSnapshot());
    EXPECT_FALSE(makeBackdropFromSnapshot());
    EXPECT_EQ(snapshotCountdown, 0);
    // Red -> 16 -> 0x78, green -> 17 -> 0x78, white -> grey 128 (entry 18) -> 0x79,
    // black -> grey too (the first of the equal greys, 18).
    EXPECT_EQ(inventoryBackdrop[0], darkenPixel(16));
    EXPECT_EQ(inventoryBackdrop[319], darkenPixel(17));
    EXPECT_EQ(inventoryBackdrop[199 * 320], darkenPixel(18));
    EXPECT_EQ(inventoryBackdrop[199 * 320 + 319], darkenPixel(18));

    // Without a snapshot the darkened copy stays.
    makeInventoryBackdrop();
    snapshotPixelsPrepared = false;
    snapshotPixels.clear();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(makeBackdropFromSnapshot());
    EXPECT_EQ(inventoryBackdrop[0], 0x79);
}

TEST_F(ThirdGame, InventoryBackgroundAndHeroSprites)
{
    struct Case {
        int32_t hero;        // CVars of define 25
        size_t pictureBytes;
        uint8_t spriteColour;  // of the hero's first sprite
        int32_t x, y;          // where it lands
    };
    const Case cases[] = {{0, 64000, 0x61, 0, 100}, {2, 64000, 0x63, 0, 140}, {1, 1000, 0x62, 0, 100},
                          {7, 64000, 0x61, 0, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hero);
        std::vector<fx::PakEntry> entries(21, fx::PakEntry{{0}});
        for (int32_t picture : {14, 15, 16}) entries[size_t(picture)].bytes = fx::Bytes(c.pictureBytes, 0);
        for (int32_t hero = 0; hero < 3; ++hero) {
            const int32_t entry = hero == 0 ? 19 : hero == 1 ? 18 : 20;
            entries[size_t(entry)].bytes = fx::makeSpriteSet({{2, 2, {}, uint8_t(0x61 + hero)},
                                                              {2, 2, {}, 0x64}, {2, 2, {}, 0x65}});
        }
        // A mark at pixel 500 of every picture.
        for (int32_t picture : {14, 15, 16}) entries[size_t(picture)].bytes[500] = uint8_t(picture);
        data.write("KVD_RESS.PAK", fx::makePak(entries));
        CVars[size_t(cvarIndexOf(25))] = int16_t(c.hero);
        releaseInventoryBackdrop();
        memset(screenBuffer, 0x23, kScreenBytes);
        fx::LogCapture log;
        drawInventoryBackgroundThirdGame();
        const int32_t hero = c.hero >= 0 && c.hero <= 2 ? c.hero : 0;
        const int32_t picture = hero == 0 ? 15 : hero == 1 ? 14 : 16;
        EXPECT_EQ(screenBuffer[500], picture);
        EXPECT_EQ(screenBuffer[499], 0x79);
        EXPECT_EQ(screenBuffer[63999], 0x79);
        EXPECT_EQ(log.contains("[INV] Inventory picture " + std::to_string(picture) + " holds 1000 of 64000 bytes"),
                  c.pictureBytes < 64000)
            << log.text();
        EXPECT_EQ(loadedHeroSprites, hero);
        EXPECT_EQ((std::vector<int32_t>(inventoryObjectView, inventoryObjectView + 4)),
                  (std::vector<int32_t>{27, 100, 159, 174}));
        drawInventoryOverlayThirdGame();
        EXPECT_EQ(screenBuffer[(c.y + 1) * 320 + c.x + 1], c.spriteColour);
    }
}

// --- Narration timings ---

TEST_F(ThirdGame, NarrationTimingsFromTheProgramFile)
{
    struct Case {
        const char* name;
        fx::ProgramFileOptions file;
        int32_t rows;   // 0: the built-in tables stay
        const char* logged;
    };
    fx::ProgramFileOptions badTriplet;
    badTriplet.rows = {{1, {{10, 51}}}, {2, {{30, 25}, {42, 26}, {31, 27}}}, {3, {{10, 48}}}, {4, {{9, 62}}}};
    for (int32_t r = 5; r < 30; ++r) badTriplet.rows.push_back({r, {{12, 30}}});
    fx::ProgramFileOptions fewRows;
    fewRows.rows = {{1, {{10, 51}}}, {2, {{30, 25}, {42, 26}, {31, 27}}}, {3, {{10, 48}}}};
    fx::ProgramFileOptions noTable;
    noTable.writeTable = false;
    fx::ProgramFileOptions small;
    small.size = 1200;
    small.tableOffset = 0;
    fx::ProgramFileOptions atStart;
    atStart.size = 1201;
    atStart.tableOffset = 0;
    const Case cases[] = {
        {"built-in timings plus one", {}, 24, "[MAIN] Narrator: seconds of 24 texts read from NCTV3.EXE (at 0x1234)"},
        {"table at the start", atStart, 24, "[MAIN] Narrator: seconds of 24 texts read from NCTV3.EXE (at 0x0)"},
        {"one bad triplet", badTriplet, 0, ""},
        {"fewer than 20 rows", fewRows, 0, ""},
        {"no signature", noTable, 0, ""},
        {"1,200 bytes", small, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.write("NCTV3.EXE", fx::makeProgramFile(c.file));
        pageVoiceTimes.clear();
        pageVoiceTimesLoaded = 0;
        fx::LogCapture log;
        loadPageVoiceTimes();
        EXPECT_EQ(pageVoiceTimesLoaded, 1);
        EXPECT_EQ(int32_t(pageVoiceTimes.size()), c.rows);
        if (*c.logged) EXPECT_TRUE(log.contains(c.logged)) << log.text();
        else EXPECT_FALSE(log.contains("[MAIN] Narrator")) << log.text();
    }
    // The rows read: text 2's three pages, a second longer than built in.
    data.write("NCTV3.EXE", fx::makeProgramFile());
    pageVoiceTimes.clear();
    loadPageVoiceTimes();
    ASSERT_EQ(pageVoiceTimes.size(), 24u);
    EXPECT_EQ(pageVoiceTimes[1].textId, 2);
    EXPECT_EQ(pageVoiceTimes[1].pages[0], 31 << 8 | 25);
    EXPECT_EQ(pageVoiceTimes[1].pages[2], 32 << 8 | 27);
    EXPECT_EQ(pageVoiceTimes[1].pages[3], 0);
    EXPECT_EQ(pageVoiceTimes[23].textId, 38);
}

TEST_F(ThirdGame, TheProgramFileIsReadOnceAtTheFirstPage)
{
    data.write("NCTV3.EXE", fx::makeProgramFile());
    playPageVoiceThirdGame(1, 0);
    EXPECT_EQ(pageVoiceTimesLoaded, 1);
    EXPECT_EQ(pageVoiceTimes.size(), 24u);
    pageVoiceTimes.clear();
    playPageVoiceThirdGame(1, 0);
    EXPECT_TRUE(pageVoiceTimes.empty());
}

TEST_F(ThirdGame, BuiltInTablesByLanguage)
{
    struct Case {
        const char* language;
        int32_t row, page;
        uint16_t word;
    };
    const Case cases[] = {
        {"", 0, 0, 10 << 8 | 51},          {"ENGLISH", 1, 1, 42 << 8 | 26},   {"ESPAGNOL", 1, 1, 23 << 8 | 26},
        {"FRANCAIS", 9, 4, 10 << 8 | 56},  {"DEUTSCH", 4, 0, 27 << 8 | 31},   {"ITALIANO", 11, 1, 41 << 8 | 42},
        {"ITALIANO", 23, 0, 17 << 8 | 35}, {"DEUTSCH", 9, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(builtInPageVoiceTable(c.language)[c.row].pages[c.page], c.word);
    }
    EXPECT_EQ(builtInPageVoiceTable("")[23].textId, 38);
}

// --- Object-specific corrections ---

TEST_F(ThirdGame, AngleRemap)
{
    struct Case {
        int game;
        int16_t floor, world, beta;
        int32_t result;
    };
    const Case cases[] = {
        {3, 13, 408, 416, 384}, {3, 13, 408, 600, 600}, {3, 13, 408, 256, 256}, {3, 13, 408, 576, 512},
        {3, 9, 404, 256, 293},  {3, 9, 404, 0, 74},     {3, 9, 404, 768, 768},  {3, 9, 404, 512, 512},
        {3, 12, 408, 416, 416}, {3, 13, 404, 416, 416}, {0, 13, 408, 416, 416},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.floor) + "/" + std::to_string(c.world) + "/" + std::to_string(c.beta));
        gameId = c.game;
        currentFloor = c.floor;
        Actor a;
        a.worldObjIndex = c.world;
        a.BETA = c.beta;
        EXPECT_EQ(getFixedActorBeta(&a), c.result);
    }
}

TEST_F(ThirdGame, ActorHiddenInOneView)
{
    rooms.assign(2, Room{});
    rooms[1].cameraCount = 2;
    rooms[1].cameras = {3, 8};
    struct Case {
        const char* name;
        int game;
        int16_t floor, room, camera, world, beta;
        bool hidden;
    };
    const Case cases[] = {
        {"the view", 3, 13, 1, 1, 235, 256, true},
        {"turned a full turn", 3, 13, 1, 1, 235, 256 + 1024, true},
        {"other angle", 3, 13, 1, 1, 235, 257, false},
        {"other camera", 3, 13, 1, 0, 235, 256, false},
        {"camera past the room's", 3, 13, 1, 2, 235, 256, false},
        {"no camera", 3, 13, 1, -1, 235, 256, false},
        {"room past the floor", 3, 13, 2, 1, 235, 256, false},
        {"other object", 3, 13, 1, 1, 236, 256, false},
        {"other floor", 3, 12, 1, 1, 235, 256, false},
        {"other game", 2, 13, 1, 1, 235, 256, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameId = c.game;
        currentFloor = c.floor;
        currentRoom = c.room;
        currentCamera = c.camera;
        Actor a;
        a.worldObjIndex = c.world;
        a.BETA = c.beta;
        EXPECT_EQ(isActorHiddenByFix(a), c.hidden);
    }
    currentCamera = -1;
    rooms.clear();
}

// --- Object fixes ---

class ObjectFixes : public ThirdGame {
protected:
    void TearDown() override
    {
        objectFixes.clear();
        hookObjectOverride = nullptr;
        ThirdGame::TearDown();
    }
};

TEST_F(ObjectFixes, Lines)
{
    parseObjectFixes("# a comment\r\n"
                     "\r\n"
                     "1 2 3 4 5 6 7 8 9\r\n"
                     "1 2 3 4 5 6 7 8 9 10\r\n"
                     "\n"
                     "5 -1 2 7  1 2 3  4 5 6  50 60 70  1 -1 0\r\n"
                     "x 1 2 3 4 5 6 7 8 9 10\n"
                     "9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9");
    ASSERT_EQ(objectFixes.size(), 3u);
    const ObjectFix& ten = objectFixes[0];
    EXPECT_EQ((std::vector<int32_t>{ten.floor, ten.world, ten.room, ten.body, ten.dx, ten.dy, ten.dz, ten.dalpha,
                                    ten.dbeta, ten.dgamma, ten.sizeX, ten.sizeY, ten.sizeZ, ten.growX, ten.growY,
                                    ten.growZ}),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 100, 100, 0, 0, 0}));
    const ObjectFix& all = objectFixes[1];
    EXPECT_EQ((std::vector<int32_t>{all.world, all.sizeX, all.sizeZ, all.growX, all.growY}),
              (std::vector<int32_t>{-1, 50, 70, 1, -1}));
    EXPECT_EQ(objectFixes[2].floor, 9);   // the last line without its line end
}

TEST_F(ObjectFixes, SelectedPerGame)
{
    struct Case {
        int game;
        size_t count;
        int32_t firstFloor;
    };
    const Case cases[] = {{0, 1, 0}, {1, 1, 16}, {2, 0, 0}, {3, 0, 0}, {4, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        gameId = c.game;
        hookObjectOverride = nullptr;
        fx::LogCapture log;
        selectObjectFixes();
        EXPECT_EQ(hookObjectOverride, &applyObjectFix);
        EXPECT_EQ(objectFixes.size(), c.count);
        if (c.count) EXPECT_EQ(objectFixes[0].floor, c.firstFloor);
        EXPECT_TRUE(log.contains("[MAIN] Object fixes: " + std::to_string(c.count) + " for this game")) << log.text();
    }
    gameId = 1;
    selectObjectFixes();
    const ObjectFix& f = objectFixes[0];
    EXPECT_EQ((std::vector<int32_t>{f.world, f.room, f.body, f.dx, f.dz, f.dalpha, f.sizeX, f.growZ}),
              (std::vector<int32_t>{21, 1, 25, 1, 35, 2, 83, 1}));
}

TEST_F(ObjectFixes, TheUiHookInstallationSelectsThem)
{
    gameId = 1;
    fx::LogCapture log;
    installUiHooks();
    EXPECT_EQ(hookObjectOverride, &applyObjectFix);
    EXPECT_EQ(objectFixes.size(), 1u);
    EXPECT_TRUE(log.contains("[MAIN] Object fixes: 1 for this game")) << log.text();
}

TEST_F(ObjectFixes, ApplyToTheMatchingActor)
{
    parseObjectFixes("2 -1 3 7  10 20 30  1000 24 0  50 100 200  1 0 -1\n"
                     "2 5 0 0  -1 -2 -3  0 0 1  90 90 90  0 0 0\n"
                     "2 5 0 0  99 99 99  0 0 0  10 10 10  0 0 0\n");
    struct Case {
        const char* name;
        int16_t floor, world, room, body;
        bool fixed;
        std::vector<int32_t> values;   // x y z alpha beta gamma after, from 100 100 100 1000 1000 1000
        float factorX;
        int32_t growX;
    };
    const Case cases[] = {
        {"by room and body", 2, -1, 3, 7, true, {110, 120, 130, 976, 0, 1000}, 0.5f, 1},
        {"by world object, the first match", 2, 5, 9, 9, true, {99, 98, 97, 1000, 1000, 1001}, 0.9f, 0},
        {"a world object is never fixed by room and body", 2, 6, 3, 7, false, {100, 100, 100, 1000, 1000, 1000},
         1.0f, 0},
        {"other floor", 1, 5, 3, 7, false, {100, 100, 100, 1000, 1000, 1000}, 1.0f, 0},
        {"other body", 2, -1, 3, 8, false, {100, 100, 100, 1000, 1000, 1000}, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        currentFloor = c.floor;
        actorTable[4] = Actor{};
        actorTable[4].worldObjIndex = c.world;
        actorTable[4].ROOM = c.room;
        actorTable[4].BODY = c.body;
        int32_t v[6] = {100, 100, 100, 1000, 1000, 1000};
        ObjectScale scale;
        EXPECT_TRUE(applyObjectFix(4, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &scale));
        EXPECT_EQ(std::vector<int32_t>(v, v + 6), c.values);
        EXPECT_FLOAT_EQ(scale.factorX, c.factorX);
        EXPECT_EQ(scale.growX, c.growX);
    }
    int32_t v[6] = {1, 2, 3, 4, 5, 6};
    ObjectScale scale;
    for (int32_t slot : {-1, 50}) {
        EXPECT_TRUE(applyObjectFix(slot, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &scale));
        EXPECT_EQ(std::vector<int32_t>(v, v + 6), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    }
}

} // namespace
