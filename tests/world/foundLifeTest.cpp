/*
 * Tests for runFoundLife, which runs an object's found-life script from the LISTLIFE archive. The
 * fixture's entry 2 writes var 3, so runs() shows whether the script ran. The cases cover objects
 * that are missing or have no found life, objects with no actor that borrow the highest free actor
 * slot and give it back, objects whose actor runs in the current context, and the per-object timer
 * in foundLifeChronos. They also check that a script already running keeps its place.
 */
#include "world/foundLife.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "data/hqr.h"
#include "fixtures/lifeAsm.h"
#include "life/life.h"
#include "support.h"
#include "world/gameTime.h"
#include "worldTestSupport.h"

namespace {

class FoundLife : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Entry 2: object 1's found life, counting its runs in var 3.
        data.write("LISTLIFE.PAK", fx::makeLifePak(".entry 0; END; .entry 1; END; .entry 2; VAR 3, #1; END"));
        // The cache is deleted in TearDown; scripts are fetched from it by entry number.
        lifeHqrCache = createHqrCache("LISTLIFE", 65000);
        // calloc zeroes the variables, so runs() starts at 0 in every test.
        vars = static_cast<int16_t*>(calloc(16, sizeof(int16_t)));
        varsSize = 16 * sizeof(int16_t);
        worldObj.assign(4, WorldObj{});
        for (WorldObj& o : worldObj) {
            // No object has an actor or a found life except object 1, whose found life is entry 2.
            o.actorIndex = -1;
            o.FOUND_LIFE = -1;
        }
        worldObj[1].FOUND_LIFE = 2;
        worldObjCount = 4;
        // The timers are cleared and the clock set to 1000, so elapsed times start from a known
        // point.
        clearFoundLifeChronos();
        setTimer(1000);
        currentActor = &actorTable[0];
        currentActorIndex = 0;
        // No script is running, so a run has no script state to save and restore.
        currentLifeNum = -1;
        lifePtr = lifeStart = lifeEnd = nullptr;
    }
    void TearDown() override
    {
        delete lifeHqrCache;
        lifeHqrCache = nullptr;
        free(vars);
        vars = nullptr;
        varsSize = 0;
        WorldTest::TearDown();
    }
    static int32_t runs() { return vars[3]; }
    static void resetRuns() { vars[3] = 0; }
};

TEST_F(FoundLife, NothingForNoObjectOrNoFoundLife)
{
    fx::LogCapture log;
    // Object -1 and objects whose FOUND_LIFE is -1 are passed over without a log line.
    for (int32_t o : {-1, 0, 2})
        runFoundLife(o);
    EXPECT_EQ(runs(), 0);
    EXPECT_EQ(log.text(), "");
    // Object 9 is past the 4 objects. Its log line must appear once over three passes, while -5
    // still gets its own line.
    for (int pass = 0; pass < 3; ++pass)
        runFoundLife(9);
    runFoundLife(-5);
    EXPECT_EQ(runs(), 0);
    const std::string text = log.text();
    const std::string line = "[INV] Found life of object 9: no such object (4 objects)";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line)) << "said once, not every pass";
    EXPECT_NE(text.find("object -5: no such object"), std::string::npos) << text;
}

TEST_F(FoundLife, ObjectWithoutActorBorrowsTheHighestFreeSlot)
{
    // Slot 49 is taken, so 48 is the highest free slot; its leftover BODY and flags must be reset
    // after the run.
    actorTable[49].worldObjIndex = 3;   // in use
    actorTable[48].worldObjIndex = -1;
    actorTable[48].BODY = 12;
    actorTable[48].flags = 0xFF;
    runFoundLife(1);
    EXPECT_EQ(runs(), 1);
    // The slot served the run and is free again; the context is back.
    EXPECT_EQ(actorTable[48].worldObjIndex, -1);
    EXPECT_EQ(actorTable[48].BODY, -1);
    EXPECT_EQ(actorTable[48].LIFE, -1);
    EXPECT_EQ(actorTable[48].flags, 0);
    EXPECT_EQ(actorTable[49].worldObjIndex, 3);
    EXPECT_EQ(currentActor, &actorTable[0]);
    EXPECT_EQ(currentActorIndex, 0);
    EXPECT_EQ(foundLifeChronos.count(1), 1u);
}

TEST_F(FoundLife, ObjectWithAnActorRunsInTheCurrentContext)
{
    // Object 1 already has actor 5, so no slot is borrowed and the current actor stays 7.
    worldObj[1].actorIndex = 5;
    actorTable[5].worldObjIndex = 1;
    currentActor = &actorTable[7];
    currentActorIndex = 7;
    runFoundLife(1);
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(currentActorIndex, 7);
    EXPECT_EQ(foundLifeChronos.count(1), 0u);   // no scratch actor, no timer kept
}

TEST_F(FoundLife, NoFreeSlotSkipsTheRun)
{
    // Every slot belongs to object 0, 1 or 2, so none is free; no slot field may change.
    for (int32_t i = 0; i < kActorSlotCount; ++i) {
        actorTable[i].worldObjIndex = static_cast<int16_t>(i % 3);
        actorTable[i].LIFE = 7;
    }
    fx::LogCapture log;
    runFoundLife(1);
    EXPECT_EQ(runs(), 0);
    EXPECT_TRUE(log.contains("[INV] Found life of object 1: no free actor slot, not run")) << log.text();
    for (int32_t i = 0; i < kActorSlotCount; ++i) {
        ASSERT_EQ(actorTable[i].worldObjIndex, i % 3);
        ASSERT_EQ(actorTable[i].LIFE, 7);
    }
    EXPECT_EQ(currentActorIndex, 0);
}

TEST_F(FoundLife, TimerRunsOnAcrossShortGapsAndStandsStillAcrossLongOnes)
{
    // {ticks since the previous run, elapsed time the run sees (gameTimer - CHRONO)}
    struct Step {
        uint32_t gap;
        uint32_t elapsed;
    };
    // A gap of up to 30 ticks adds to the elapsed time (0, 10, 40). Gaps of 31 and 100 leave it at
    // 40, and the next gap of 5 brings it to 45. In each step, at records the time of the run.
    const Step steps[] = {{0, 0}, {10, 10}, {30, 40}, {31, 40}, {100, 40}, {5, 45}};
    uint32_t now = 1000;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.gap);
        now += s.gap;
        setTimer(now);
        runFoundLife(1);
        ASSERT_EQ(foundLifeChronos.count(1), 1u);
        EXPECT_EQ(now - foundLifeChronos[1].chrono, s.elapsed);
        EXPECT_EQ(foundLifeChronos[1].at, now);
    }
    // Time moved back (a load): the timer starts again.
    setTimer(500);
    runFoundLife(1);
    EXPECT_EQ(foundLifeChronos[1].chrono, 500u);
}

TEST_F(FoundLife, RunningScriptKeepsItsPlace)
{
    // A script (entry 1) is running, 2 words in, when an action's found life runs.
    const char* entry = lifeHqrCache->get(1);
    ASSERT_NE(entry, nullptr);
    lifeStart = reinterpret_cast<const uint8_t*>(entry);
    lifeEnd = lifeStart + 2;
    lifePtr = lifeStart + 2;
    currentLifeNum = 1;
    Actor* owner = &actorTable[4];
    lifeActor = owner;
    lifeActorIndex = 4;
    runFoundLife(1);
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(currentLifeNum, 1);
    EXPECT_EQ(lifePtr - lifeStart, 2);
    EXPECT_EQ(lifeStart, reinterpret_cast<const uint8_t*>(lifeHqrCache->get(1)));
    EXPECT_EQ(lifeActor, owner);
    EXPECT_EQ(lifeActorIndex, 4);
}

}   // namespace
