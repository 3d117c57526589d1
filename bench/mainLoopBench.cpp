// One pass of the main loop, the frame hand-off left out: 50 animated actors
// standing in scene zones, each running a life script of 20 instructions, in a
// first-game room of the fixture kit's small world.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "benchCheck.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "fixtures/body.h"
#include "fixtures/enterWorld.h"
#include "fixtures/lifeAsm.h"
#include "fixtures/pak.h"
#include "fixtures/world.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/gameFlow.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/world.h"

namespace {

constexpr int kActors = 50;
constexpr int kPassesPerRun = 100;

// Twenty instructions reading the owner's fields and writing variables.
constexpr const char* kScript = "IF_EGAL ANIM, #0, A; VAR 1, #1\n"
                                "A: IF_SUP_EGAL FRAME, #0, B; INC 2\n"
                                "B: IF_DIFFERENT END_ANIM, #1, C; ADD 3, #2\n"
                                "C: SUB 4, #1; IF_INF CHRONO, #100, D; VAR 5, ROOM\n"
                                "D: IF_EGAL COL_BY, #-1, E; VAR 6, HIT_BY\n"
                                "E: IF_SUP BETA, #-1, F; INC 7\n"
                                "F: VAR 8, FRAME; ADD 9, ANIM; DEC 10; VAR 11, HARD_DEC; INC 12; END\n";

int32_t s_passesLeft = 0;

int32_t oneTick()
{
    if (--s_passesLeft <= 0)
        gameOver = 1;
    return 1;
}

struct World {
    fx::DataFolder data;

    World()
    {
        fx::SmallWorld w = fx::writeSmallWorld(data, 0);
        // Twenty hard-ground zones over room 0.
        for (int i = 0; i < 20; ++i) {
            const int16_t x = static_cast<int16_t>(-450 + (i % 5) * 180), z = static_cast<int16_t>(-450 + (i / 5) * 220);
            w.floor.rooms[0].sceneZones.push_back({x, static_cast<int16_t>(x + 200), -2000, 0, z,
                                                   static_cast<int16_t>(z + 240), static_cast<uint16_t>(i), 9});
        }
        fx::writeFloor(data, 0, w.floor);
        std::vector<fx::ObjectSpec> objects(kActors);
        for (int i = 0; i < kActors; ++i) {
            fx::ObjectSpec& o = objects[i];
            o.BODY = 0;
            o.ANIM = 0;
            o.animType = 1;   // repeated
            o.LIFE = 0;
            o.lifeMode = 1;
            o.flags = 0x40;   // tests the scene zones
            o.x = static_cast<int16_t>(-400 + (i % 10) * 80);
            o.z = static_cast<int16_t>(-400 + (i / 10) * 160);
            o.BETA = static_cast<int16_t>(i * 97 & 1023);
        }
        data.write("OBJETS.KVD", fx::makeObjets(0, objects));
        data.write("LISTLIFE.PAK", fx::makeLifePak(kScript, 0));
        // An animation of two keyframes that moves nobody: the actors stay in their zones.
        fx::AnimSpec still;
        still.numBones = 1;
        still.frames = {{8, 0, 0, 0, {{}}}, {8, 0, 0, 0, {{}}}};
        data.write("LISTANIM.PAK", fx::makePak({{.bytes = fx::makeAnim(still)}}));

        dataFolderPath = data.str() + "/";
        gameId = 0;
        const GameInfo* info = gameInfoOf(0);
        CVars.assign(static_cast<size_t>(info->cvarSlots), 0);
        knownCVarTable = info->cvarTable;
        Aux = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
        Aux2 = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
        frameStepHooks = {oneTick, nullptr, nullptr};
        setTimer(1000);

        fx::enterRoomZero();
        // The first scene drawn fades the camera in (16 frame steps that run
        // no life): it stays out of the timing.
        s_passesLeft = 30;
        mainLoop(1);
    }
};

void BM_MainLoopPass(benchmark::State& state)
{
    static World world;
    int64_t shortRuns = 0;
    for (auto _ : state) {
        gameOver = 0;
        s_passesLeft = kPassesPerRun;
        vars[12] = 0;   // every script ends with INC 12
        const auto start = std::chrono::steady_clock::now();
        mainLoop(1);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / kPassesPerRun);
        shortRuns += vars[12] != kActors * kPassesPerRun;
    }
    requireWork(state, shortRuns == 0, "the actors' scripts did not run in every pass");
    int32_t actors = 0;
    for (const Actor& a : actorTable)
        actors += a.worldObjIndex >= 0 && (a.flags & kActorAnimated) && (a.flags & kActorTestZones);
    state.counters["actors"] = actors;   // still playing after the passes
}
BENCHMARK(BM_MainLoopPass)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
