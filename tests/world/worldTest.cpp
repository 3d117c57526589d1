/*
 * Tests world loading and the game-state resets. loadWorldData reads OBJETS.KVD, VARS.KVD and
 * DEFINES.KVD from the fixture data in the selected game's layout. It fills worldObj and the vars,
 * copies defines into CVars, names the HQR caches, and empties every actor slot, freeing an
 * effect's memory block. resetGameState and resetGameStateForNewGameOrLoad put engine globals back
 * to their start values, and each test sets dirty values first to see them cleared.
 */
#include "world/world.h"

#include "audio/music.h"
#include "life/life.h"
#include "world/foundLife.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/messages.h"
#include "world/track.h"
#include "worldTestSupport.h"

namespace {

class WorldDataTest : public WorldTest {
protected:
    // Writes all three files the load reads; the vars are always the three values 1, 2 and 3.
    void writeWorld(int game, const std::vector<fx::ObjectSpec>& objects, std::vector<int16_t> defines = {})
    {
        data.write("OBJETS.KVD", fx::makeObjets(game, objects));
        data.write("VARS.KVD", fx::makeVars({1, 2, 3}));
        data.write("DEFINES.KVD", fx::makeDefines(game, defines));
    }
};

TEST_F(WorldDataTest, ObjectsAreReadPerGameLayout)
{
    for (int game : {0, 1}) {
        SCOPED_TRACE(game);
        selectGame(game);
        fx::ObjectSpec o;
        o.BODY = 11;
        o.flags = 0x0101;
        o.zvType = 2;
        o.x = -5;
        o.positionInTrack = 77;
        o.MARK = 42;
        const fx::Bytes file = fx::makeObjets(game, {o, o, o});
        // The same three objects take 6 bytes more in game 1's layout than in game 0's.
        EXPECT_EQ(file.size(), game == 0 ? 158u : 164u);
        writeWorld(game, {o, o, o});
        loadWorldData();
        ASSERT_EQ(worldObjCount, 3);
        ASSERT_EQ(worldObj.size(), 3u);
        const WorldObj& w = worldObj[2];
        EXPECT_EQ(w.actorIndex, -1);
        EXPECT_EQ(w.BODY, 11);
        EXPECT_EQ(w.flags, 0x0121);   // the collision bit is always set
        EXPECT_EQ(w.reserved, 0);
        EXPECT_EQ(w.zvType, 2);
        EXPECT_EQ(w.x, -5);
        EXPECT_EQ(w.positionInTrack, 77);
        // Game 0's layout has no MARK, so the field reads 0 there.
        EXPECT_EQ(w.MARK, game == 0 ? 0 : 42);
        // Fields by index: 4 reads zvType and 27 reads MARK.
        EXPECT_EQ(getWorldObjField(w, 4), 2);
        EXPECT_EQ(getWorldObjField(w, 27), game == 0 ? 0 : 42);
        // Three var values give a varsSize of 6.
        EXPECT_EQ(varsSize, 6);
        EXPECT_EQ(vars[2], 3);
    }
}

TEST_F(WorldDataTest, ReloadShrinksOrGrowsTheTable)
{
    fx::ObjectSpec o;
    writeWorld(0, {o, o, o});
    loadWorldData();
    // Marks on records that a smaller reload keeps or drops. A regrown record then shows whether
    // it starts fresh.
    worldObj[1].reserved = 5;
    worldObj[2].reserved = 6;
    writeWorld(0, {o, o});
    loadWorldData();
    EXPECT_EQ(worldObj.size(), 2u);
    EXPECT_EQ(worldObj[1].reserved, 5);   // kept records keep field 3
    writeWorld(0, {o, o, o, o});
    loadWorldData();
    ASSERT_EQ(worldObj.size(), 4u);
    EXPECT_EQ(worldObj[2].reserved, 0);
}

TEST_F(WorldDataTest, ShortOrNegativeObjectTables)
{
    struct Case {
        const char* name;
        fx::Bytes file;
        int16_t count;
    };
    // The count is raised to 5 and the last byte cut, so only one whole record is left and the
    // count read is 1.
    fx::Bytes shortFile = fx::makeObjets(0, {fx::ObjectSpec{}, fx::ObjectSpec{}});
    shortFile[0] = 5;
    shortFile.resize(shortFile.size() - 1);
    // Each bad table is logged under "[OBJ] OBJETS.KVD". A count of -1 or a one-byte file leaves
    // no objects.
    const Case cases[] = {
        {"count beyond the file", shortFile, 1},
        {"negative count", {0xFF, 0xFF, 1, 2}, 0},
        {"one byte", {3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeWorld(0, {});
        data.write("OBJETS.KVD", c.file);
        fx::LogCapture log;
        loadWorldData();
        EXPECT_EQ(worldObjCount, c.count);
        EXPECT_EQ(worldObj.size(), static_cast<size_t>(c.count));
        EXPECT_TRUE(log.contains("[OBJ] OBJETS.KVD"));
    }
}

TEST_F(WorldDataTest, DefinesAndTheFirstGameCharacterChoice)
{
    // Define 0x0102 lands in CVars[0] as 258.
    writeWorld(0, {}, {0x0102});
    // The first game's character choice survives the load and picks the LISTBOD2 and LISTANI2
    // caches.
    CVars[cvarIndexOf(8)] = 1;
    loadWorldData();
    EXPECT_EQ(CVars[0], 258);
    EXPECT_EQ(CVars[cvarIndexOf(8)], 1);
    EXPECT_EQ(bodyHqrCache->name, "LISTBOD2");
    EXPECT_EQ(animHqrCache->name, "LISTANI2");
    EXPECT_EQ(lifeHqrCache->name, "LISTLIFE");
    EXPECT_EQ(trackHqrCache->name, "LISTTRAK");

    selectGame(2);
    // The tenth define, 7, lands in CVars[9]. Game 2 also gets the LISTMAT and LISTHYB caches.
    writeWorld(2, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    loadWorldData();
    EXPECT_EQ(CVars[9], 7);
    EXPECT_EQ(bodyHqrCache->name, "LISTBODY");
    EXPECT_EQ(animHqrCache->name, "LISTANIM");
    ASSERT_NE(matHqrCache, nullptr);
    EXPECT_EQ(matHqrCache->name, "LISTMAT");
    ASSERT_NE(spriteSetHqrCache, nullptr);
    EXPECT_EQ(spriteSetHqrCache->name, "LISTHYB");
}

TEST_F(WorldDataTest, LoadEmptiesEveryActorSlot)
{
    // A private memory cache is swapped in so the block can be checked, then deleted, with the
    // saved one put back.
    HqrCache* saved = memoryHqrCache;
    memoryHqrCache = createMemoryHqrCache(10000);
    const int32_t key = memoryHqrCache->allocMemoryEntry(64);
    actorTable[4].worldObjIndex = -2;
    actorTable[4].ANIM = 1;   // smoke, an effect with a block
    // FRAME holds the key of the smoke's block, which the load must free.
    actorTable[4].FRAME = static_cast<int16_t>(key);
    actorTable[9].worldObjIndex = 3;
    writeWorld(0, {});
    loadWorldData();
    for (const Actor& a : actorTable)
        EXPECT_EQ(a.worldObjIndex, -1);
    EXPECT_EQ(memoryHqrCache->findMemoryEntry(key), nullptr);
    delete memoryHqrCache;
    memoryHqrCache = saved;
}

TEST_F(WorldDataTest, ResetGivesANewGameItsStartState)
{
    gameOver = 1;
    currentInventory = 1;
    inventoryCount[1] = 4;
    inHand[0] = 3;
    action = 0x2000;
    roomLight = 1;
    shakeAmplitude = 5;
    waterEffect = 2;
    inventoryAllowed = 0;
    nextMusic = 4;
    currentMusic = 3;
    cameraTarget = 2;
    cameraTargetActor = 1;
    // Any non-null pointer will do here, since the reset is expected to clear it.
    messageSlots[4].entry = reinterpret_cast<const TextEntry*>(&messageSlots[0]);
    resetGameState();
    EXPECT_EQ(gameOver, 0);
    EXPECT_EQ(currentInventory, 0);
    EXPECT_EQ(inventoryCount[1], 0);
    EXPECT_EQ(inHand[0], -1);
    EXPECT_EQ(action, 0u);
    EXPECT_EQ(roomLight, 0);
    EXPECT_EQ(shakeAmplitude, 0);
    EXPECT_EQ(waterEffect, 0);
    EXPECT_EQ(inventoryAllowed, 1);
    EXPECT_EQ(nextMusic, -1);
    EXPECT_EQ(currentMusic, -1);
    EXPECT_EQ(cameraTarget, -1);
    EXPECT_EQ(cameraTargetActor, -1);
    EXPECT_EQ(messageSlots[4].entry, nullptr);
}

TEST_F(WorldDataTest, ResetBetweenGamesLeavesNothingOfTheLastGame)
{
    // The last game carried objects 5 and 6 and left its traces in the engine.
    for (int c = 0; c < 2; ++c) {
        inventory[c][0] = 5;
        inventory[c][1] = 6;
        inventory[c][kInventorySize - 1] = 6;
        inventoryCount[c] = 2;
    }
    groundLevel = -300;
    hiddenHorseSlot = 7;
    hiddenHorseBody = 12;
    halfTurnActor = 3;
    halfTurnLatched = 1;
    foundLifeChronos[4] = FoundLifeChrono{10, 20};

    resetGameStateForNewGameOrLoad();
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(inventoryCount[c], 0);
        EXPECT_EQ(inventory[c][0], -1);
        EXPECT_EQ(inventory[c][1], -1);
        EXPECT_EQ(inventory[c][kInventorySize - 1], -1);
    }
    EXPECT_EQ(groundLevel, 0);
    EXPECT_EQ(hiddenHorseSlot, -1);
    EXPECT_EQ(hiddenHorseBody, -1);
    EXPECT_EQ(halfTurnActor, -1);
    EXPECT_EQ(halfTurnLatched, 0);
    EXPECT_TRUE(foundLifeChronos.empty());
}

TEST_F(WorldDataTest, LoadFreesNoBlockForAnEffectWithoutOne)
{
    // A flash (type 2) keeps FRAME 0, the key of the smoke's live block.
    HqrCache* saved = memoryHqrCache;
    memoryHqrCache = createMemoryHqrCache(10000);
    const int32_t key = memoryHqrCache->allocMemoryEntry(64);
    // Key 0 matches the flash's FRAME 0, so freeing by FRAME alone would drop the smoke's block.
    ASSERT_EQ(key, 0);
    actorTable[2].worldObjIndex = -2;
    actorTable[2].ANIM = 2;
    actorTable[2].FRAME = 0;
    writeWorld(0, {});
    loadWorldData();
    EXPECT_EQ(actorTable[2].worldObjIndex, -1);
    EXPECT_NE(memoryHqrCache->findMemoryEntry(key), nullptr);
    delete memoryHqrCache;
    memoryHqrCache = saved;
}

} // namespace
