// One movement pass of the main loop: 50 actors posed between keyframes (20
// bones each) and stepped through a room of 100 hard boxes, with the box and
// actor collision searches and the sliding response this takes.
#include <benchmark/benchmark.h>

#include "data/anim.h"
#include "data/body.h"
#include "data/detect.h"
#include "world/actors.h"
#include "world/animation.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/interpolated.h"
#include "world/room.h"
#include "world/world.h"

namespace {

struct Scene {
    Anim anim;
    std::vector<Body> bodies;

    Scene()
    {
        gameId = 0;
        gameTimer = 1000;
        anim.numFrames = 4;
        anim.numBones = 20;
        for (int f = 0; f < 4; ++f) {
            AnimFrame frame;
            frame.duration = 12;
            frame.stepZ = -40;
            for (int b = 0; b < 20; ++b)
                frame.bones.push_back({int16_t(b % 3 == 0 ? 1 : 0), int16_t(f * 90 + b), int16_t(1000 - f * 50),
                                       int16_t(b * 7), {}});
            anim.frames.push_back(frame);
        }
        rooms.assign(1, Room{});
        for (int i = 0; i < 100; ++i) {
            const int32_t x = (i % 10) * 2000 - 10000, z = (i / 10) * 2000 - 10000;
            rooms[0].hardCols.push_back({{x, x + 300, -2000, 0, z, z + 300}, 0, 0});
        }
        worldObj.assign(50, WorldObj{});
        bodies.resize(50);
        for (int s = 0; s < 50; ++s) {
            Body& body = bodies[s];
            body.flags = 0x02;
            body.extraHeader.assign(6, 0);
            body.bones.resize(20);
            for (uint16_t b = 0; b < 20; ++b)
                body.boneOrder.push_back(b);
            setAnimKeyframe(0, anim, body);
            Actor& a = actorTable[s];
            a = Actor{};
            a.worldObjIndex = static_cast<int16_t>(s);
            a.testCol = 1;
            a.flags = kActorAnimated;
            a.BETA = static_cast<int16_t>(s * 97 & 1023);
            const int32_t x = (s % 10) * 2000 - 9500, z = (s / 10) * 2000 - 9500;
            a.ZV = {x, x + 200, -1500, 0, z, z + 200};
            a.speed = 4;
        }
    }
};

void BM_MovementPass(benchmark::State& state)
{
    static Scene scene;
    uint32_t frame = 0;
    for (auto _ : state) {
        gameTimer += 1;
        for (int s = 0; s < 50; ++s) {
            currentActor = &actorTable[s];
            currentActorIndex = s;
            benchmark::DoNotOptimize(interpolateAnimKeyframe(1 + (frame % 3), scene.anim, scene.bodies[s]));
            updateActorAnimation();
        }
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_MovementPass);

} // namespace
