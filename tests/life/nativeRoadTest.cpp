// The generated functions of the fixture scripts, compiled into this test,
// run beside the interpreter on the same world: both leave the same state.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/lifeAsm.h"
#include "fixtures/support.h"
#include "life/life.h"
#include "life/nativeRegistry.h"
#include "lifeWorld.h"
#include "nativeDifferential.h"
#include "nativeRoadFixture.h"
#include "platform/config.h"
#include "world/actors.h"
#include "world/gameTime.h"
#include "world/world.h"

namespace {

struct Scene {
    int v1;
    int v3;
    int distance;   // x of object 2's actor from the owner
    uint32_t timer = 0;
};

// Everything a script may write, as text (a diff names the field).
std::string snapshot(const lifeTest::World& world)
{
    std::string out;
    for (size_t i = 0; i < 20; ++i)
        out += "v" + std::to_string(i) + "=" + std::to_string(world.varStore[i]) + " ";
    for (size_t i = 0; i < CVars.size(); ++i)
        out += "c" + std::to_string(i) + "=" + std::to_string(CVars[i]) + " ";
    for (size_t o = 0; o < worldObj.size(); ++o)
        for (int f = 0; f < kWorldObjFieldCount; ++f)
            out += "o" + std::to_string(o) + "." + std::to_string(f) + "=" + std::to_string(getWorldObjField(worldObj[o], f)) + " ";
    for (int s = 0; s < 3; ++s) {
        const Actor& a = actorTable[s];
        out += "a" + std::to_string(s) + ":" + std::to_string(a.flags) + "," + std::to_string(a.LIFE) + ","
            + std::to_string(a.lifeMode) + "," + std::to_string(a.testCol) + ",chrono " + std::to_string(a.CHRONO)
            + " ";
    }
    out += "current=" + std::to_string(currentActorIndex);
    return out;
}

std::string runRoad(int lifeNum, const Scene& scene, bool native, std::string* log = nullptr)
{
    lifeTest::World world;
    world.varStore[1] = static_cast<int16_t>(scene.v1);
    world.varStore[3] = static_cast<int16_t>(scene.v3);
    Actor& other = world.addActor(2, 1);
    other.worldX = static_cast<int16_t>(scene.distance);
    other.ROOM = 6;
    other.ANIM = 14;
    gameTimer = tickCounter = scene.timer;
    worldObj[3].ROOM = 9;
    worldObj[3].foundFlags = 0x9000;
    worldObj[3].FOUND_BODY = 4;
    fx::DataFolder data;
    data.write("LISTLIFE.PAK", fx::makeLifePak(nativeRoadScripts()));
    dataFolderPath = data.str() + "/";
    lifeHqrCache = createHqrCache("LISTLIFE", 65000);
    {
        fx::LogCapture capture;
        if (native) {
            gameConfig.enableNativeLifeScripts = true;
            initNativeLifeScripts();
        }
        currentActor = &actorTable[0];
        currentActorIndex = 0;
        processLife(lifeNum, false);
        if (log)
            *log = capture.text();
    }
    const std::string state = snapshot(world);
    delete lifeHqrCache;
    lifeHqrCache = nullptr;
    dataFolderPath.clear();
    nativeLifeScripts.clear();
    return state;
}

TEST(NativeRoad, RegistersWhatTheReferenceVerifies)
{
    std::string log;
    runRoad(0, Scene{0, 0, 0}, true, &log);
    // Entry 3 jumps past its end: its body only returns and has no reference.
    EXPECT_TRUE(log.find("[LIFE] Life 3: not found in 'nativeLifeScripts_generated', disabling native script\n"
                         "[LIFE] Native script validation: 45 verified, 1 disabled (bytecode mismatch)\n")
                != std::string::npos)
        << log;
    // Entry 7 holds a prefix without a target block: never registered.
    EXPECT_TRUE(log.find("[LIFE] Native life scripts initialized: 45 overrides registered\n") != std::string::npos);
}

TEST(NativeRoad, FunctionsLeaveTheInterpreterState)
{
    const Scene setups[] = {{1, 1, 50}, {2, 0, 500}, {3, 1, 101}, {9, 0, -300}};
    for (int lifeNum : {0, 1, 2, 3, 4, 5, 7})   // 6 differs on purpose
        for (const Scene& s : setups)
            EXPECT_EQ(runRoad(lifeNum, s, true), runRoad(lifeNum, s, false))
                << "life " << lifeNum << ", v1 " << s.v1 << ", v3 " << s.v3;
}

TEST(NativeRoad, NativeScriptsRun)
{
    // The native road is taken: it logs none of the interpreter's lines.
    std::string log;
    runRoad(1, Scene{2, 0, 0}, true, &log);
    EXPECT_EQ(log.find("[LIFE] Life 1:"), std::string::npos);
    const std::string state = runRoad(1, Scene{2, 0, 0}, true);
    EXPECT_NE(state.find("v2=20 "), std::string::npos);
    EXPECT_NE(runRoad(1, Scene{7, 0, 0}, true).find("v2=30 "), std::string::npos);
    EXPECT_NE(runRoad(2, Scene{0, 0, 0}, true).find("v4=9 "), std::string::npos);
}

TEST(NativeRoad, PrefixedReadsGiveWhatTheInterpreterGives)
{
    // Every field of object 2 (an actor), 3 (none), 10 and -1 (out of
    // range), natively and as bytecode over seeded worlds: without an actor
    // the interpreter gives 0 (ROOM and STAGE aside), where a body reading
    // the owner or a global would not.
    fx::DataFolder data;
    data.write("LISTLIFE.PAK", fx::makeLifePak(nativeRoadScripts()));
    dataFolderPath = data.str() + "/";
    lifeHqrCache = createHqrCache("LISTLIFE", 65000);
    std::map<int, NativeLifeScript> registry;
    {
        lifeTest::World world;
        gameConfig.enableNativeLifeScripts = true;
        initNativeLifeScripts();
        gameConfig.enableNativeLifeScripts = false;
        registry = nativeLifeScripts;
    }
    for (int32_t field = 1; field <= FIELD_THROWN; ++field) {
        const int lifeNum = 10 + field;
        ASSERT_EQ(registry.count(lifeNum), 1u) << getLifeFieldName(0, field);
        for (uint32_t seed : {1u, 77u, 4242u, 90001u})
            EXPECT_EQ(differences(runFrames(lifeNum, seed, &registry), runFrames(lifeNum, seed, nullptr)), "")
                << getLifeFieldName(0, field) << ", seed " << seed << " (native | bytecode)";
    }
    delete lifeHqrCache;
    lifeHqrCache = nullptr;
    dataFolderPath.clear();
}

TEST(NativeRoad, StatedDifferences)
{
    // GAME_OVER does not end the native call: the statement after it runs.
    EXPECT_NE(runRoad(6, Scene{0, 0, 0}, false).find("v2=0 "), std::string::npos);
    EXPECT_NE(runRoad(6, Scene{0, 0, 0}, true).find("v2=5 "), std::string::npos);
    // A prefix on an opcode without a target block would act on the owner
    // natively; the life stays bytecode and restarts object 2's chrono.
    for (bool native : {false, true}) {
        const std::string state = runRoad(7, Scene{0, 0, 0, 77}, native);
        EXPECT_NE(state.find("a0:0,-1,0,0,chrono 0 a1:0,-1,0,0,chrono 77 "), std::string::npos) << state;
    }
}

} // namespace
