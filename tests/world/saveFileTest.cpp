// Saves: each layout against the fixture kit's writer, save-load-save, layout
// recognition, refused files, atomic writes and the previews.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "audio/music.h"
#include "data/atomicFile.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/languages.h"
#include "fixtures/save.h"
#include "fixtures/support.h"
#include "render/services.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/saveFile.h"
#include "world/savePreview.h"
#include "world/thirdGame.h"
#include "worldTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Each test runs with the data folder as the working folder; startWith builds a known game state,
// and fixtureOf describes the same state in the fixture kit's terms, so a save can be compared
// byte for byte with fx::makeSave and read back with fx::readSave.
class SaveTest : public WorldTest {
protected:
    // The base set-up runs first, then the working folder changes; saveGameState(n) writes
    // SAVEn.KVD by its bare name, and the tests then find it under data.path().
    void SetUp() override
    {
        WorldTest::SetUp();
        previous = fs::current_path();
        fs::current_path(data.path());   // the saves folder is the working folder
    }
    void TearDown() override
    {
        // The working folder is put back before the base tear-down, undoing SetUp in reverse
        // order.
        fs::current_path(previous);
        WorldTest::TearDown();
    }

    // A started game of `game` holding the state that fixtureOf describes.
    void startWith(int game)
    {
        // The world files must be on disk before selectGame and loadWorldData read them; the
        // reset, floor 0 and room 0 give a running game into which the fields below are written.
        fx::writeSmallWorld(data, game);
        selectGame(game);
        loadWorldData();
        resetGameStateForNewGameOrLoad();
        loadFloor(0);
        ChangeSalle(0);
        // Every actor slot is cleared, so that actor 3, set at the end, is the only one with data
        // and the only non-empty record in the file.
        for (Actor& a : actorTable)
            a = Actor{};

        // Three objects with no actor: x is 1, 101 and 201, and MARK is 7, 8 and 9. fixtureOf
        // writes these as words 0, 9 and 27 of each 28-word record.
        worldObj.assign(3, WorldObj{});
        for (int i = 0; i < 3; ++i) {
            worldObj[i].actorIndex = -1;
            worldObj[i].x = static_cast<int16_t>(100 * i + 1);
            worldObj[i].MARK = static_cast<int16_t>(7 + i);
        }
        worldObjCount = 3;
        // The CVars alternate 0, 1, 0, 1, matching the cvars list in fixtureOf.
        for (size_t i = 0; i < CVars.size(); ++i)
            CVars[i] = static_cast<int16_t>(i % 2);
        // varsSize counts bytes, so 6 means three 16-bit values. fixtureOf lists them low byte
        // first: 11 is 0x0B, 0x00, -2 is 0xFE, 0xFF, and 300 is 0x2C, 0x01.
        varsSize = 6;
        vars[0] = 11, vars[1] = -2, vars[2] = 300;
        // Only the first inventory is filled. fixtureOf gives the second hand -1 and fills both
        // inventories with -1 before placing objects 1 and 2.
        inHand[0] = 1;
        inventoryCount[0] = 2;
        inventory[0][0] = 1;
        inventory[0][1] = 2;
        inventoryAllowed = 1;
        roomLight = 1;
        waterEffect = 2;
        difficultySettings[0] = 2, difficultySettings[1] = 0, difficultySettings[2] = 1;
        currentCamera = 0;
        currentMusic = 3;
        saveCarriedValue = 0xDEADBEEF;
        // The game timer is 100,000 at the save. The actor times below are checked against it.
        setTimer(100000);
        // Aux holds i * 7 modulo 256. The kit's thumbnail takes every fourth pixel of every fourth
        // row of this 320-wide buffer. For row 1, column 2 that is (1280 + 8) * 7 = 9016, which is
        // stored as 56.
        for (int i = 0; i < kAuxBufferBytes; ++i)
            Aux[i] = static_cast<uint8_t>(i * 7);
        // The palette holds the byte values 0 to 255 in turn; fixtureOf expects each one shifted
        // right by 2, so 255 becomes 63 and entry 300 (byte 44) becomes 11.
        for (int i = 0; i < 768; ++i)
            currentPalette[i] = static_cast<uint8_t>(i);

        // Actor 3 is tied to object 2 and holds the values that expose truncation: 70000 - 65536
        // gives the 4464 that a 16-bit field keeps.
        Actor& a = actorTable[3];
        a.worldObjIndex = 2;
        a.BODY = 0;
        a.ZV.x1 = 70000;   // stored as its low 16 bits, 4464
        a.ZV.y2 = -5;
        a.ROOM = 1;
        a.CHRONO = 123456;
        // With the timer at 100,000, a start of 30,000 is 70,000 ticks old.
        // SaveLoadSaveGivesTheSameFile shows how each layout brings this back.
        a.yMove = {0, 10, 20, 30000};   // started 70,000 ticks before the save
        a.rotate = {0, 512, 30, 99999};
        a.hardMat = 4;
    }

    // The same state as the kit's description of the file.
    fx::SaveSpec fixtureOf(int game)
    {
        // Games 0, 2 and 3 have their own forms. Any other game, here game 1, uses the older
        // engine form.
        fx::SaveSpec s;
        s.form = game == 0 ? fx::SaveForm::firstGame
                 : game == 2 ? fx::SaveForm::secondGame
                 : game == 3 ? fx::SaveForm::thirdGame
                             : fx::SaveForm::olderEngine;
        // The scramble byte is the engine's own. The recognition tests log it as 0x5A.
        s.scramble = kSaveScrambleValue;
        s.difficulty = {2, 0, 1};
        s.camera = 0;
        s.worldObjCount = 3;
        for (int i = 0; i < 3; ++i) {
            // An object record is 28 words; only actorIndex, x and MARK differ from zero.
            std::array<int16_t, 28> o{};
            o[0] = -1;
            o[9] = static_cast<int16_t>(100 * i + 1);
            o[27] = static_cast<int16_t>(7 + i);
            s.objects.push_back(o);
        }
        for (size_t i = 0; i < CVars.size(); ++i)
            s.cvars.push_back(static_cast<int16_t>(i % 2));
        s.inHand = {1, -1};
        s.inventoryCount = {2, 0};
        s.inventory[0].fill(-1);
        s.inventory[1].fill(-1);
        s.inventory[0][0] = 1;
        s.inventory[0][1] = 2;
        s.roomLight = 1;
        s.water = 2;
        s.time = 100000;
        s.carried = 0xDEADBEEF;
        s.music = 3;
        // The 80 by 50 thumbnail is sampled from the Aux pattern that startWith wrote.
        for (int r = 0; r < 50; ++r)
            for (int c = 0; c < 80; ++c)
                s.thumbnail.push_back(static_cast<uint8_t>(((4 * r) * 320 + 4 * c) * 7));
        for (int i = 0; i < 768; ++i)
            s.palette.push_back(static_cast<uint8_t>(static_cast<uint8_t>(i) >> 2));
        s.vars = {11, 0, 0xFE, 0xFF, 0x2C, 0x01};
        // head holds worldObjIndex and BODY; zv gives the full 70000, and the kit's writer stores
        // it at the layout's width.
        fx::SaveActorSpec& a = s.actors[3];
        a.head = {2, 0, 0, 0};
        a.zv = {70000, 0, 0, -5, 0, 0};
        a.room = 1;
        a.chrono = 123456;
        a.yMove = {0, 10, 20, 30000};
        a.rotate = {0, 512, 30, 99999};
        a.hardMat = 4;
        return s;
    }

    fs::path previous;
};

// Reads four bytes as a big-endian 32-bit value. The save headers and the PNG fields tested here
// use this order, so 00 00 00 14 reads as 20.
uint32_t be32At(const fx::Bytes& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// Each size is a fixed leading block, the state, an 8-byte vars block and 50 actor records. For
// game 1: 20 + (12 + 156 + 140 + 128 + 20) + 8 + 50 * 166 = 8784. Games 0 and 2 reserve 300 and
// 400 object records whatever the count; game 1 stores only its 3.
TEST_F(SaveTest, EveryLayoutEqualsTheKitsWriter)
{
    struct Case { int game; size_t size; };
    // Sizes: header and leading blocks, state, vars block, 50 actor records.
    const Case cases[] = {
        {0, 4052 + (12 + 300 * 52 + 2 * 45 + 64 + 20) + 8 + 50 * 160},
        {1, 20 + (12 + 3 * 52 + 2 * 70 + 128 + 20) + 8 + 50 * 166},
        {2, 4820 + (12 + 400 * 54 + 2 * 70 + 208 + 22) + 8 + 50 * 180},
        {3, 4820 + (18 + 4 + 3 * 54 + 2 * 70 + 208 + 22 + 8906) + 8 + 50 * 182},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        startWith(c.game);
        data.write("SAVE1.png", fx::bytes("old preview"));
        ASSERT_EQ(saveGameState(1), 1);
        fx::Bytes saved = fx::readFile(data.path() / "SAVE1.KVD");
        fx::SaveSpec spec = fixtureOf(c.game);
        // The third game writes a date text at offset 4788 when it saves. It is copied from the
        // file so that the expected bytes hold the same text.
        if (c.game == 3)
            spec.description = std::string(reinterpret_cast<const char*>(&saved[4788]));
        const fx::Bytes expected = fx::makeSave(spec);
        EXPECT_EQ(saved.size(), c.size);
        EXPECT_TRUE(saved == expected) << fx::hexDiff(expected, saved);
        // The kit's reader gets the values back, and its writer the bytes.
        const fx::SaveSpec back = fx::readSave(saved, spec);
        EXPECT_EQ(back.worldObjCount, 3);
        // Object 2's MARK is 7 + 2 = 9. The layouts of games 0 and 1 do not store it, so they read
        // back 0.
        EXPECT_EQ(back.objects[2][27], c.game >= 2 ? 9 : 0);   // MARK: later layouts only
        EXPECT_EQ(back.vars, spec.vars);
        EXPECT_EQ(back.inventory[0][1], 2);
        EXPECT_EQ(back.actors[3].zv[0], 4464);
        EXPECT_EQ(back.actors[3].room, 1);
        EXPECT_EQ(back.actors[3].yMove.start, 30000u);
        EXPECT_EQ(back.time, 100000u);
        // Writing the values back gives the file again, so the kit's reader and writer agree on
        // every byte.
        EXPECT_TRUE(fx::makeSave(back) == saved);
        EXPECT_FALSE(fs::exists(data.path() / "SAVE1.png"));   // no snapshot: the old preview goes
        if (c.game == 3) {
            EXPECT_EQ(fx::readText(data.path() / "SAVE1.LNG"), languageFile);
            EXPECT_EQ(spec.description.size(), 16u);   // "dd/mm/yyyy hh:mm"
        }
    }
}

// In game 1's layout, word 8 is the state offset (20), word 12 the vars offset (20 + 456 = 476)
// and word 16 the actor offset, 8 bytes later.
TEST_F(SaveTest, LayoutDetailsAtTheirOffsets)
{
    startWith(1);
    ASSERT_EQ(saveGameState(2), 1);
    fx::Bytes b = fx::readFile(data.path() / "SAVE2.KVD");
    EXPECT_EQ(be32At(b, 0), 0u);
    EXPECT_EQ(be32At(b, 4), 0u);
    EXPECT_EQ(be32At(b, 8), 20u);
    EXPECT_EQ(be32At(b, 12), 20u + 12 + 3 * 52 + 2 * 70 + 128 + 20);   // vars
    EXPECT_EQ(be32At(b, 16), be32At(b, 12) + 8);                       // actors

    // With 250 of the 400 object records used, the 150 left over are filled with the scramble
    // byte; they start at 4820 + 12 + 250 * 54 = 18332.
    startWith(2);
    worldObj.resize(250);
    worldObjCount = 250;
    ASSERT_EQ(saveGameState(2), 1);
    b = fx::readFile(data.path() / "SAVE2.KVD");
    const size_t padding = 4820 + 12 + 250 * 54;
    for (size_t i = 0; i < 150 * 54; ++i)
        ASSERT_EQ(b[padding + i], kSaveScrambleValue) << i;
    // In this layout the vars offset sits at word 16 and the actor offset at word 20, not at 12
    // and 16 as in game 1.
    const uint32_t varsOffset = be32At(b, 16);
    // The 16-bit size is stored low byte first: 6 is 0x06, 0x00.
    EXPECT_EQ(b[varsOffset], 6);       // the size is never scrambled
    EXPECT_EQ(b[varsOffset + 1], 0);
    EXPECT_EQ(be32At(b, 20), varsOffset + 8);   // over the thumbnail's first bytes

    // With 400 objects in the third game's layout, the stored pair is 351 and 49, which add up to
    // 400. 351 is 0x15F, so its bytes, unscrambled, are 0x5F and 0x01.
    startWith(3);
    worldObj.resize(400);
    worldObjCount = 400;
    ASSERT_EQ(saveGameState(2), 1);
    b = fx::readFile(data.path() / "SAVE2.KVD");
    const uint8_t x = kSaveScrambleValue;
    // difficulty, six values, then the split 351 / 49, scrambled.
    EXPECT_EQ(b[4820 + 18] ^ x, 351 & 0xFF);
    EXPECT_EQ(b[4820 + 19] ^ x, 351 >> 8);
    EXPECT_EQ(b[4820 + 20] ^ x, 49);
}

// Each case breaks one limit: 301 objects where the first game has 300 records, 401 where the
// second has 400, and 65,536 bytes of vars, which do not fit the 16-bit size stored before the
// vars. The old file must stay as it is.
TEST_F(SaveTest, StateTheLayoutCannotHoldIsRefused)
{
    struct Case { int game; int count; int32_t vars; };
    const Case cases[] = {{0, 301, 6}, {2, 401, 6}, {3, 3, 65536}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        startWith(c.game);
        data.write("SAVE4.KVD", fx::bytes("old"));
        worldObj.resize(static_cast<size_t>(c.count));
        worldObjCount = static_cast<int16_t>(c.count);
        // vars is grown by realloc to the byte count, and only when it is larger than the current
        // size.
        if (c.vars > varsSize) {
            vars = static_cast<int16_t*>(realloc(vars, static_cast<size_t>(c.vars)));
            varsSize = c.vars;
        }
        int32_t saved = 0;
        std::string text;
        {
            fx::LogCapture log;
            saved = saveGameState(4);
            text = log.text();
        }
        EXPECT_EQ(saved, 0);
        EXPECT_NE(text.find("[MAIN] Save 4: not written, the save layout cannot hold"), std::string::npos) << text;
        EXPECT_EQ(fx::readText(data.path() / "SAVE4.KVD"), "old");
        // A refused save leaves the running state whole; the object table is not trimmed to fit
        // the layout.
        EXPECT_EQ(worldObjCount, c.count);   // never cut
    }
}

// A folder that already sits at the temporary file's path stops the write before the slot's file
// is touched. The folder is still there afterwards.
TEST_F(SaveTest, AFailedWriteKeepsTheOldSave)
{
    startWith(2);
    data.write("SAVE5.KVD", fx::bytes("old save"));
    fs::create_directory(data.path() / "SAVE5.KVD.tmp");   // the temporary file cannot be made
    int32_t saved = 0;
    std::string text;
    {
        fx::LogCapture log;
        saved = saveGameState(5);
        text = log.text();
    }
    EXPECT_EQ(saved, 0);
    EXPECT_NE(text.find("[MAIN] Save 5: cannot write"), std::string::npos) << text;
    EXPECT_EQ(fx::readText(data.path() / "SAVE5.KVD"), "old save");
    EXPECT_TRUE(fs::is_directory(data.path() / "SAVE5.KVD.tmp"));
}

// A failure at each step of the slot's write: the old save stays as it was,
// no temporary file is left and the log names slot and cause.
TEST_F(SaveTest, AFailureAtEachWriteStepKeepsTheOldSave)
{
    // failAtomicFileStep(step, n, errno) sets a failure for a step, and the first argument of 1
    // means the first such call; (step, 0, 0) clears it after each case, so later saves and tests
    // are not affected. The log shows the errno as the C library's message text.
    startWith(2);
    struct Case {
        AtomicFileStep step;
        int error;
        const char* line;
    };
    const Case cases[] = {
        {AtomicFileStep::Open, EACCES, "[MAIN] Save 5: cannot write SAVE5.KVD: Permission denied\n"},
        {AtomicFileStep::Write, ENOSPC, "[MAIN] Save 5: cannot write SAVE5.KVD: No space left on device\n"},
        {AtomicFileStep::Sync, EIO, "[MAIN] Save 5: cannot write SAVE5.KVD: Input/output error\n"},
        {AtomicFileStep::Close, EDQUOT, "[MAIN] Save 5: cannot write SAVE5.KVD: Disk quota exceeded\n"},
        {AtomicFileStep::Rename, EXDEV, "[MAIN] Save 5: cannot write SAVE5.KVD: Invalid cross-device link\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The old save is rewritten for each case, so each case checks its own failure.
        data.write("SAVE5.KVD", fx::bytes("old save"));
        failAtomicFileStep(c.step, 1, c.error);
        int32_t saved = -1;
        std::string text;
        {
            fx::LogCapture log;
            saved = saveGameState(5);
            text = log.text();
        }
        failAtomicFileStep(c.step, 0, 0);
        EXPECT_EQ(saved, 0);
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_EQ(fx::readText(data.path() / "SAVE5.KVD"), "old save");
        // Whatever step fails, the temporary file is removed, including after a failed rename.
        EXPECT_FALSE(fs::exists(data.path() / "SAVE5.KVD.tmp"));
    }

    // The preview's write fails (the second rename): the save stands, the old
    // preview stays.
    data.write("SAVE5.png", fx::bytes("old preview"));
    // A prepared 4 by 4 snapshot makes the save write a PNG preview too. The slot's file is
    // renamed into place first, so a failure of the second rename hits only the preview.
    snapshotPixels.assign(4 * 4 * 4, 9);
    snapshotWidth = snapshotHeight = 4;
    snapshotPixelsPrepared = true;
    failAtomicFileStep(AtomicFileStep::Rename, 2, ENOSPC);
    int32_t saved = -1;
    std::string text;
    {
        fx::LogCapture log;
        saved = saveGameState(5);
        text = log.text();
    }
    snapshotPixelsPrepared = false;
    failAtomicFileStep(AtomicFileStep::Rename, 0, 0);
    // A failed preview still counts as a saved game: the result is 1 and the new save file
    // replaces the old one.
    EXPECT_EQ(saved, 1);
    EXPECT_NE(text.find("[MAIN] Save 5: cannot write the preview SAVE5.png\n"), std::string::npos) << text;
    EXPECT_NE(fx::readText(data.path() / "SAVE5.KVD"), "old save");
    EXPECT_EQ(fx::readText(data.path() / "SAVE5.png"), "old preview");
    EXPECT_FALSE(fs::exists(data.path() / "SAVE5.png.tmp"));
}

// Save, spoil the state, load, then save again. The load must undo each change, and the second
// file must equal the first byte for byte.
TEST_F(SaveTest, SaveLoadSaveGivesTheSameFile)
{
    for (int game : {0, 1, 2, 3}) {
        SCOPED_TRACE(game);
        startWith(game);
        ASSERT_EQ(saveGameState(1), 1);
        const fx::Bytes first = fx::readFile(data.path() / "SAVE1.KVD");
        setTimer(5);
        worldObj[1].x = 999;
        actorTable[3] = Actor{};
        ASSERT_EQ(loadGameState(1), 1);
        // The load leaves its camera in chosenCamera. Copying it to currentCamera does what the
        // camera set-up would do, so the second save writes the same camera.
        currentCamera = static_cast<int16_t>(chosenCamera);   // what the next camera set-up shows
        EXPECT_EQ(worldObj[1].x, 101);
        EXPECT_EQ(gameTimer, 100000u);
        EXPECT_EQ(chosenCamera, 0);
        EXPECT_EQ(actorTable[3].ZV.x1, 4464);
        EXPECT_EQ(actorTable[3].ZV.y2, -5);
        EXPECT_EQ(actorTable[3].rotate.start, 99999u);
        // A 2-byte start 70,000 ticks old comes back 4,464 ticks old.
        EXPECT_EQ(actorTable[3].yMove.start, game == 1 ? 30000u : 100000u - 4464u);
        ASSERT_EQ(saveGameState(1), 1);
        fx::Bytes second = fx::readFile(data.path() / "SAVE1.KVD");
        // The 32 date bytes from 4788 to 4820 may change between the two saves, so they are taken
        // from the first file.
        if (game == 3)
            std::copy(first.begin() + 4788, first.begin() + 4820, second.begin() + 4788);   // the date
        EXPECT_TRUE(first == second) << fx::hexDiff(first, second);
    }
}

// Files made by the kit in several forms, inventory counts, time widths and orders of STAGE and
// ROOM must be recognised from their contents alone. Each gives its own "[MAIN]" lines, and room 2
// with stage 1 shows that the fields were read from the right places.
TEST_F(SaveTest, LayoutRecognitionLines)
{
    struct Case {
        const char* name;
        int game;
        fx::SaveForm form;
        int inventories, timeBytes, stageBeforeRoom;
        const char* line;
    };
    const Case cases[] = {
        {"first edition", 0, fx::SaveForm::firstGame, 0, 0, -1,
         "[MAIN] Save 3: original (GOG) layout (1 inventory, 2-byte times)\n"},
        {"first older", 0, fx::SaveForm::firstGame, 2, 4, 0, "[MAIN] Save 3: older engine layout (2 inventory, 4-byte times)\n"},
        {"first GOG long times", 0, fx::SaveForm::firstGame, 1, 4, 0,
         "[MAIN] Save 3: original (GOG) layout (1 inventory, 4-byte times)\n"},
        {"second edition", 2, fx::SaveForm::secondGame, 0, 0, -1,
         "[MAIN] Save 3: original (GOG) layout\n[MAIN] Save 3: scramble byte 0x5A, read from the file\n"},
        {"second older", 2, fx::SaveForm::olderEngine, 0, 0, -1, "[MAIN] Save 3: older engine layout\n"},
        {"third edition", 3, fx::SaveForm::thirdGame, 0, 0, -1,
         "[MAIN] Save 3: original (GOG) layout\n[MAIN] Save 3: scramble byte 0x5A, read from the file\n"},
        {"Vethra", 1, fx::SaveForm::olderEngine, 0, 0, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startWith(c.game);
        fx::SaveSpec spec = fixtureOf(c.game);
        spec.form = c.form;
        spec.inventories = c.inventories;
        spec.timeBytes = c.timeBytes;
        spec.stageBeforeRoom = c.stageBeforeRoom;
        spec.actors[3].room = 2;
        spec.actors[3].stage = 1;
        data.write("SAVE3.KVD", fx::makeSave(spec));
        worldObj[1].x = 999;
        int32_t loaded = 0;
        std::string text;
        {
            fx::LogCapture log;
            loaded = loadGameState(3);
            text = log.text();
        }
        ASSERT_EQ(loaded, 1) << text;
        // The "[MAIN]" lines only: the load also restarts the saved music.
        std::string mainLines;
        // Each pass finds the next "[MAIN]" tag, keeps the text up to and including its newline,
        // then goes on searching after that newline.
        for (size_t at = 0; (at = text.find("[MAIN]", at)) != std::string::npos; at = text.find('\n', at) + 1)
            mainLines += text.substr(at, text.find('\n', at) + 1 - at);
        EXPECT_EQ(mainLines, c.line);
        EXPECT_EQ(worldObj[1].x, 101);
        EXPECT_EQ(actorTable[3].ROOM, 2);
        EXPECT_EQ(actorTable[3].STAGE, 1);
        EXPECT_EQ(inventoryCount[0], 2);
        EXPECT_EQ(inHand[0], 1);
    }
}

// For games 2 and 3, the scramble byte is taken from the file itself, with an objects file whose
// count matches the save and with one holding two objects.
TEST_F(SaveTest, TheScrambleByteIsReadFromEachFile)
{
    struct Case {
        const char* name;
        bool ownObjects;   // the objects file holds the save's count
        uint8_t scramble;
        const char* line;
    };
    const Case cases[] = {
        {"ours", true, kSaveScrambleValue, "scramble byte 0x5A, read from the file"},
        {"another byte", true, 0xA7, "scramble byte 0xA7, read from the file"},
        {"another byte, a modded objects file", false, 0x01, "scramble byte 0x01, read from the file"},
    };
    for (int game : {2, 3}) {
        startWith(game);
        // ownObjects holds three objects, so its count matches the save's worldObjCount.
        const fx::Bytes ownObjects = fx::makeObjets(game, std::vector<fx::ObjectSpec>(3));
        // The reference is set by the first case of each game; the later cases must write the same
        // bytes.
        fx::Bytes reference;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(game) + ": " + c.name);
            if (c.ownObjects)
                data.write("OBJETS.KVD", ownObjects);
            else
                fx::writeSmallWorld(data, game);   // two objects
            fx::SaveSpec spec = fixtureOf(game);
            spec.scramble = c.scramble;
            data.write("SAVE3.KVD", fx::makeSave(spec));
            worldObj[1].x = 999;
            fx::LogCapture log;
            ASSERT_EQ(loadGameState(3), 1) << log.text();
            EXPECT_TRUE(log.contains(c.line)) << log.text();
            EXPECT_EQ(worldObj[1].x, 101);
            // The state written back, with our byte, is the same whatever byte was read.
            ASSERT_EQ(saveGameState(4), 1);
            fx::Bytes written = fx::readFile(data.path() / "SAVE4.KVD");
            // The same 32 bytes are zeroed in every file of both games, so only the third game's
            // date is hidden.
            std::fill(written.begin() + 4788, written.begin() + 4820, uint8_t(0));   // the third game's date
            if (reference.empty())
                reference = written;
            EXPECT_TRUE(written == reference) << fx::hexDiff(reference, written);
        }
    }
}

// Here the bytes do not show the file's scramble byte, so the load uses the engine's own 0x5A and
// still fails, returning 0.
TEST_F(SaveTest, AFileThatDoesNotShowItsScrambleByteIsReadWithOurs)
{
    // A room of 256 or more stores a high byte that is not the scramble byte.
    startWith(2);
    fx::SaveSpec spec = fixtureOf(2);
    spec.room = 0x100;
    data.write("SAVE3.KVD", fx::makeSave(spec));
    fx::LogCapture log;
    EXPECT_EQ(loadGameState(3), 0);
    EXPECT_TRUE(log.contains("[MAIN] Save 3: scramble byte 0x5A, the engine's own\n")) << log.text();
}

// The inventory {1, 2, 1, 0} holds 4 entries; dropping the repeated 1 leaves {1, 2, 0} and a count
// of 3.
TEST_F(SaveTest, LoadRules)
{
    // Later layouts: duplicates compacted; a stored current inventory other
    // than 1 follows the hero.
    startWith(2);
    fx::SaveSpec spec = fixtureOf(2);
    spec.inventoryCount = {4, 0};
    spec.inventory[0][0] = 1, spec.inventory[0][1] = 2, spec.inventory[0][2] = 1, spec.inventory[0][3] = 0;
    spec.currentInventory = 5;
    spec.cvars[static_cast<size_t>(cvarIndexOf(25))] = 2;
    // 64 bytes of vars are stored, but only the game's 40 are kept. The actors are still found
    // after all 64 bytes, as actor 5 shows.
    spec.vars = fx::Bytes(64, 9);   // more than the running game's 40 bytes
    spec.actors[5].head = {1, -1, 0, 0};
    data.write("SAVE3.KVD", fx::makeSave(spec));
    ASSERT_EQ(loadGameState(3), 1);
    EXPECT_EQ(inventoryCount[0], 3);
    EXPECT_EQ(inventory[0][0], 1);
    EXPECT_EQ(inventory[0][1], 2);
    EXPECT_EQ(inventory[0][2], 0);
    EXPECT_EQ(currentInventory, 1);
    EXPECT_EQ(varsSize, 40);
    EXPECT_EQ(actorTable[5].worldObjIndex, 1);   // the actor block follows the stored size

    spec.cvars[static_cast<size_t>(cvarIndexOf(25))] = 0;
    data.write("SAVE3.KVD", fx::makeSave(spec));
    ASSERT_EQ(loadGameState(3), 1);
    EXPECT_EQ(currentInventory, 0);

    // Third game: an extra block 65,536 bytes or more before the vars is not read.
    startWith(3);
    spec = fixtureOf(3);
    // A 65,536-byte extra block leaves saveExtraData empty, while a 100-byte one is loaded whole;
    // in both cases the rest of the file, such as the difficulty, is still read.
    spec.extra = fx::Bytes(65536, 1);
    data.write("SAVE3.KVD", fx::makeSave(spec));
    ASSERT_EQ(loadGameState(3), 1);
    EXPECT_TRUE(saveExtraData.empty());
    spec.extra = fx::Bytes(100, 1);
    data.write("SAVE3.KVD", fx::makeSave(spec));
    ASSERT_EQ(loadGameState(3), 1);
    EXPECT_EQ(saveExtraData, fx::Bytes(100, 1));
    EXPECT_EQ(difficultySettings[0], 2);
}

// Each case breaks one rule, and the load must return 0, log the cause and leave the game
// untouched. Object 1's x is set to 555 before each load to show that. With three objects, indices
// 0 to 2 are valid, so 3 is out of range; actor slots are 0 to 49, so 50 is out of range.
TEST_F(SaveTest, DamagedFilesAreRefusedAndChangeNothing)
{
    startWith(2);
    struct Case { const char* name; void (*edit)(fx::SaveSpec&); const char* line; };
    const Case cases[] = {
        {"inventory entry", [](fx::SaveSpec& s) { s.inventory[0][1] = 3; }, "an inventory entry is out of range"},
        {"in hand", [](fx::SaveSpec& s) { s.inHand[1] = 40; }, "an object in hand is out of range"},
        {"camera target", [](fx::SaveSpec& s) { s.cameraTarget = 3; }, "its camera target is out of range"},
        {"actor object", [](fx::SaveSpec& s) { s.actors[0].head[0] = 3; }, "an actor names a world object out of range"},
        {"object's actor", [](fx::SaveSpec& s) { s.objects[0][0] = 50; }, "a world object names an actor slot out of range"},
        {"frame", [](fx::SaveSpec& s) { s.actors[0].frame[0] = -1; }, "an actor's FRAME is negative"},
        {"floor", [](fx::SaveSpec& s) { s.floor = 7; }, "its floor or room is not in the game's files"},
        {"room", [](fx::SaveSpec& s) { s.room = 3; }, "its floor or room is not in the game's files"},
        {"camera", [](fx::SaveSpec& s) { s.camera = 9; }, "its camera is not one of the room's"},
        {"camera at the room's count", [](fx::SaveSpec& s) { s.camera = 1; }, "its camera is not one of the room's"},
        {"count", [](fx::SaveSpec& s) { s.worldObjCount = 401; }, "it holds more than 400 world objects"},
        {"over 1 MiB", [](fx::SaveSpec&) {}, nullptr},   // a good save with bytes added
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::SaveSpec spec = fixtureOf(2);
        c.edit(spec);
        fx::Bytes file = fx::makeSave(spec);
        const char* line = c.line;
        // A null line marks the size case: a good save is padded with zeros to one byte over the
        // limit.
        if (!line) {
            // Over 1 MiB: the file is refused before it is parsed.
            file.resize(kSaveMaxFileBytes + 1, 0);
            line = "the file is larger than 1 MiB";
        }
        data.write("SAVE6.KVD", file);
        worldObj[1].x = 555;
        int32_t loaded = 0;
        std::string text;
        {
            fx::LogCapture log;
            loaded = loadGameState(6);
            text = log.text();
        }
        EXPECT_EQ(loaded, 0);
        EXPECT_NE(text.find(std::string("[MAIN] Save 6: not loaded, ") + line), std::string::npos) << text;
        EXPECT_EQ(worldObj[1].x, 555);
    }
}

// The save is cut at every length for game 0 and at every seventh length for game 3. A shorter
// file must never load, and no partial load may change object 1's x or vars[0]; the loop stops at
// the first length that loads.
TEST_F(SaveTest, AFileCutAtAnyLengthIsRefused)
{
    for (int game : {0, 3}) {
        SCOPED_TRACE(game);
        startWith(game);
        ASSERT_EQ(saveGameState(1), 1);
        const fx::Bytes whole = fx::readFile(data.path() / "SAVE1.KVD");
        worldObj[1].x = 555;
        vars[0] = 77;
        size_t accepted = whole.size();
        {
            // The capture keeps the recognition lines of the many attempts out of the test's
            // output.
            fx::LogCapture log;   // one recognition line per attempt
            for (size_t n = 0; n < whole.size() && accepted == whole.size(); n += game == 0 ? 1 : 7)
                if (loadGameStateFromBytes(1, whole.data(), n) != 0)
                    accepted = n;
        }
        EXPECT_EQ(accepted, whole.size());
        EXPECT_EQ(worldObj[1].x, 555);
        EXPECT_EQ(vars[0], 77);
        // The full file still loads, so the refusals above come from the cut alone.
        EXPECT_EQ(loadGameStateFromBytes(1, whole.data(), whole.size()), 1);
    }
}

TEST_F(SaveTest, LanguageMarker)
{
    startWith(3);
    // Each case pairs the stored marker with the running languageFile and gives the expected
    // result of checkSaveLanguage; a missing marker file counts as the same language.
    struct Case { const char* marker; const char* language; bool same; };
    const Case cases[] = {
        {"FRANCAIS", "FRANCAIS", true}, {"ENGLISH", "FRANCAIS", false}, {"ENGLISH", "DEUTSCH", true},
        {"FRANCAIS\n", "FRANCAIS", false}, {"FRANCAIS\n", "ENGLISH", true}, {nullptr, "FRANCAIS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker ? c.marker : "none");
        // The marker from the last case is removed, so a case without a marker finds no file.
        fs::remove(data.path() / "SAVE2.LNG");
        if (c.marker)
            data.write("SAVE2.LNG", std::string_view(c.marker));
        languageFile = c.language;
        EXPECT_EQ(checkSaveLanguage(2), c.same);
    }
    gameId = 2;
    EXPECT_TRUE(checkSaveLanguage(2));
}

TEST_F(SaveTest, NoEffectActorNorHiddenHorseIsSaved)
{
    startWith(0);
    // A worldObjIndex of -2 marks an effect actor. Saving turns it into -1, both in the table and
    // in the file.
    actorTable[5].worldObjIndex = -2;   // an effect without memory block (FRAME 0)
    actorTable[4].worldObjIndex = 1;
    // Before writing, the save puts the hidden horse's body, 7, back into actor 4's BODY, so the
    // file holds 7 rather than -1.
    actorTable[4].BODY = -1;            // the horse's body is hidden
    hiddenHorseSlot = 4;
    hiddenHorseBody = 7;
    ASSERT_EQ(saveGameState(1), 1);
    EXPECT_EQ(actorTable[5].worldObjIndex, -1);
    EXPECT_EQ(actorTable[4].BODY, 7);
    const fx::SaveSpec back = fx::readSave(fx::readFile(data.path() / "SAVE1.KVD"), fixtureOf(0));
    EXPECT_EQ(back.actors[4].head[1], 7);
    EXPECT_EQ(back.actors[5].head[0], -1);

    // A load goes through the new game's reset: no hidden horse is left over.
    hiddenHorseSlot = 4;
    hiddenHorseBody = 9;
    // The load resets the new game state, which sets hiddenHorseSlot to -1; BODY comes from the
    // file as 7, not from hiddenHorseBody's 9.
    ASSERT_EQ(loadGameState(1), 1);
    EXPECT_EQ(hiddenHorseSlot, -1);
    EXPECT_EQ(actorTable[4].BODY, 7);
}

TEST_F(SaveTest, ASnapshotBecomesThePreview)
{
    startWith(2);
    // A 640 by 400 RGBA snapshot, all red at 200 with zero alpha, must give a 320 by 200 preview.
    snapshotPixels.assign(640 * 400 * 4, 0);
    for (size_t i = 0; i < snapshotPixels.size(); i += 4)
        snapshotPixels[i] = 200;   // red
    snapshotWidth = 640;
    snapshotHeight = 400;
    snapshotPixelsPrepared = true;
    ASSERT_EQ(saveGameState(1), 1);
    snapshotPixelsPrepared = false;
    const fx::Bytes png = fx::readFile(data.path() / "SAVE1.png");
    // A PNG has an 8-byte signature followed by the IHDR chunk: 4 bytes of length and 4 of type,
    // then width at byte 16 and height at byte 20, bit depth at 24 and colour type at 25. The
    // chunk ends with its CRC at byte 33.
    ASSERT_GE(png.size(), 33u);
    EXPECT_EQ(be32At(png, 16), 320u);   // IHDR width, height
    EXPECT_EQ(be32At(png, 20), 200u);
    EXPECT_EQ(png[24], 8);   // bit depth
    EXPECT_EQ(png[25], 2);   // RGB
    EXPECT_FALSE(fs::exists(data.path() / "SAVE1.png.tmp"));
}

// --- Previews ---

TEST(SavePreview, DownscaleMeansTheCoveredPixels)
{
    // downscalePreview turns RGBA input into RGB output and halves large images.
    std::vector<uint8_t> big(640 * 400 * 4, 0);
    // Top-left 2 x 2 block: red 10, 20, 30, 41 -> 25; alpha ignored.
    const uint8_t reds[4] = {10, 20, 30, 41};
    const size_t at[4] = {0, 1, 640, 641};
    // Pixels 0, 1, 640 and 641 make the top-left 2 by 2 block. Their reds add up to 101, and 101 /
    // 4 = 25.25, which gives 25.
    for (int i = 0; i < 4; ++i) {
        big[at[i] * 4] = reds[i];
        big[at[i] * 4 + 3] = 255;
    }
    int32_t w = 0, h = 0;
    std::vector<uint8_t> out = downscalePreview(big.data(), 640, 400, w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(out[0], 25);

    // A 200 by 100 image is within 320 by 200, so it keeps its size and only loses the alpha byte.
    std::vector<uint8_t> small(200 * 100 * 4, 7);
    out = downscalePreview(small.data(), 200, 100, w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(out, std::vector<uint8_t>(200 * 100 * 3, 7));

    const uint8_t one[4] = {1, 2, 3, 4};
    out = downscalePreview(one, 1, 1, w, h);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
    // Very wide: at least one row.
    std::vector<uint8_t> wide(1000 * 1 * 4, 0);
    out = downscalePreview(wide.data(), 1000, 1, w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 1);
}

// drawSavePreview scales the pixels into the inclusive rectangle from x 183 to 286 and y 43 to
// 126. It maps each colour to a palette entry, leaving out entries 0 to 15.
TEST(SavePreview, DrawingUsesNoInterfaceColour)
{
    // This test has no fixture, so it allocates a screen buffer itself if there is none.
    if (!screenBuffer)
        screenBuffer = static_cast<uint8_t*>(calloc(kScreenBufferBytes, 1));
    // A grey ramp palette, where entry i is (i, i, i), makes the nearest entry to grey 3 be 3.
    // Because entries 0 to 15 are left out, 16 is chosen.
    for (int i = 0; i < 256; ++i)
        currentPalette[i * 3] = currentPalette[i * 3 + 1] = currentPalette[i * 3 + 2] = static_cast<uint8_t>(i);
    // Filling the screen with 1 shows any pixel written outside the rectangle.
    memset(screenBuffer, 1, 320 * 200);
    const uint8_t pixel[4] = {3, 3, 3, 255};   // nearest is entry 3, but 0..15 are not candidates
    drawSavePreview(183, 43, 286, 126, pixel, 1, 1);
    for (int y = 43; y <= 126; ++y)
        for (int x = 183; x <= 286; ++x)
            ASSERT_EQ(screenBuffer[y * 320 + x], 16) << x << "," << y;
    // The pixels just above the rectangle and just right of it keep the fill value 1, so the
    // bounds are inclusive and not exceeded.
    EXPECT_EQ(screenBuffer[42 * 320 + 183], 1);
    EXPECT_EQ(screenBuffer[43 * 320 + 287], 1);
    // Off the screen's edges: clipped, no crash.
    drawSavePreview(300, 190, 340, 210, pixel, 1, 1);
    EXPECT_EQ(screenBuffer[199 * 320 + 319], 16);
}

} // namespace
