// One movement pass of the main loop: 50 actors each playing a walk
// animation (20 bones posed between keyframes) in its own walled cell of a
// room of 100 hard boxes. Each turns a little every pass, so it walks a
// circle wider than its cell: it meets the walls at an angle, slides along
// them and turns away again, and the hard-box search and its response run
// in every pass. The run fails when no actor moved or no step was cut by a
// hard box.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "benchCheck.h"
#include "data/anim.h"
#include "data/body.h"
#include "data/detect.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/body.h"
#include "fixtures/pak.h"
#include "fixtures/support.h"
#include "world/actors.h"
#include "world/animation.h"
#include "world/collision.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/room.h"
#include "world/world.h"

namespace {

constexpr int kActors = 50;
constexpr int kBones = 20;
constexpr int kCell = 2000;   // cells of 10 x 5, walls 100 thick
constexpr int16_t kUntouched = INT16_MIN;

// 20 bones on one vertex each; the pose is what costs, not the mesh.
fx::BodySpec walkerBody()
{
    fx::BodySpec body;
    body.flags = 0x02;
    body.zv = {-100, 100, -1500, 0, -100, 100};
    for (int b = 0; b < kBones; ++b) {
        body.vertices.push_back({int16_t(b), int16_t(-70 * b), 0});
        fx::BoneSpec bone;
        bone.firstVertex = int16_t(b);
        bone.vertexCount = 1;
        bone.pivotVertex = int16_t(b);
        bone.parent = uint8_t(b == 0 ? 255 : b - 1);
        bone.number = uint8_t(b);
        body.bones.push_back(bone);
    }
    return body;
}

// Four keyframes of 12 ticks, 120 units forward each, every third bone
// translating, the others rotating.
fx::AnimSpec walkAnim()
{
    fx::AnimSpec anim;
    anim.numBones = kBones;
    for (int f = 0; f < 4; ++f) {
        fx::AnimFrameSpec frame;
        frame.duration = 12;
        frame.stepZ = -120;
        for (int b = 0; b < kBones; ++b)
            frame.bones.push_back({int16_t(b % 3 == 0 ? 1 : 0), int16_t(f * 90 + b), int16_t(1000 - f * 50),
                                   int16_t(b * 7)});
        anim.frames.push_back(frame);
    }
    return anim;
}

void movementPass(int64_t& hardResponses, int64_t& slides, int64_t& moved)
{
    tickCounter = gameTimer += 1;
    for (int s = 0; s < kActors; ++s) {
        Actor& a = actorTable[s];
        currentActor = &a;
        currentActorIndex = s;
        a.BETA = static_cast<int16_t>((a.BETA + 1) & 1023);
        const int32_t x = a.worldX + a.stepX, z = a.worldZ + a.stepZ;
        // The response leaves what it kept of the step in these (the cells
        // hold one actor each, so only hard boxes call it).
        collisionStepX = collisionStepZ = kUntouched;
        updateActorAnimation();
        if (collisionStepX != kUntouched) {
            ++hardResponses;
            slides += collisionStepX != 0 || collisionStepZ != 0;
        }
        moved += a.worldX + a.stepX != x || a.worldZ + a.stepZ != z;
    }
}

struct Scene {
    fx::DataFolder data;

    Scene()
    {
        gameId = 0;
        dataFolderPath = data.str() + "/";
        // One body entry an actor: each keeps its own pose.
        data.write("LISTBODY.PAK", fx::makePak(std::vector<fx::PakEntry>(kActors, {.bytes = fx::makeBody(walkerBody())})));
        data.write("LISTANIM.PAK", fx::makePak({{.bytes = fx::makeAnim(walkAnim())}}));
        bodyHqrCache = createDecodedHqrCache("LISTBODY", 60000);
        animHqrCache = createHqrCache("LISTANIM", 30000);
        // Loaded now: a cache miss puts the game time back to tickCounter.
        animHqrCache->getAnim(0);
        for (int s = 0; s < kActors; ++s)
            bodyHqrCache->getBody(s);
        tickCounter = gameTimer = 1000;

        rooms.assign(1, Room{});
        std::vector<RoomBox>& boxes = rooms[0].hardCols;
        for (int i = 0; i <= 10; ++i) {
            const int32_t x = i * kCell - 5 * kCell;
            boxes.push_back({{x - 50, x + 50, -2000, 0, -5 * kCell / 2, 5 * kCell / 2}, 0, 0});
        }
        for (int j = 0; j <= 5; ++j) {
            const int32_t z = j * kCell - 5 * kCell / 2;
            boxes.push_back({{-5 * kCell, 5 * kCell, -2000, 0, z - 50, z + 50}, 0, 0});
        }
        // Pillars spaced along the walls running in Z.
        while (boxes.size() < 100) {
            const int k = static_cast<int>(boxes.size()) - 17;
            const int32_t x = (k % 11) * kCell - 5 * kCell, z = (k / 11) * 1250 - 5 * kCell / 2 + 625;
            boxes.push_back({{x - 120, x + 120, -2000, 0, z - 120, z + 120}, 0, 0});
        }
        rooms[0].hardColCount = static_cast<uint32_t>(boxes.size());

        worldObj.assign(kActors, WorldObj{});
        for (int s = 0; s < kActors; ++s) {
            Actor& a = actorTable[s];
            a = Actor{};
            a.worldObjIndex = static_cast<int16_t>(s);
            worldObj[s].actorIndex = static_cast<int16_t>(s);
            a.testCol = 1;
            a.flags = kActorAnimated;
            a.BODY = static_cast<int16_t>(s);
            a.ANIM = -1;
            a.BETA = static_cast<int16_t>(64 + s * 97 % 128 + (s % 4) * 256);   // never square to a wall
            const int32_t x = (s % 10) * kCell - 5 * kCell + kCell / 2, z = (s / 10) * kCell - 5 * kCell / 2 + kCell / 2;
            a.roomX = a.worldX = static_cast<int16_t>(x);
            a.roomZ = a.worldZ = static_cast<int16_t>(z);
            a.ZV = {x - 100, x + 100, -1500, 0, z - 100, z + 100};
        }
        // Out to the walls before the timing starts; the walks start a
        // pass apart, so keyframes end in different passes.
        int64_t unused = 0;
        for (int pass = 0; pass < 300; ++pass) {
            for (int s = pass; s < kActors && pass < 12; s += 12) {
                actorTable[s].newAnim = 0;
                actorTable[s].newAnimType = kAnimRepeat;
            }
            movementPass(unused, unused, unused);
        }
    }
};

void BM_MovementPass(benchmark::State& state)
{
    static Scene scene;
    int64_t hardResponses = 0, slides = 0, moved = 0;
    for (auto _ : state)
        movementPass(hardResponses, slides, moved);
    state.SetItemsProcessed(state.iterations() * kActors);
    state.counters["hard_responses"] = benchmark::Counter(double(hardResponses), benchmark::Counter::kAvgIterations);
    state.counters["slides"] = benchmark::Counter(double(slides), benchmark::Counter::kAvgIterations);
    requireWork(state, moved > 0, "no actor moved");
    requireWork(state, hardResponses > 0, "no step was cut by a hard box");
}
BENCHMARK(BM_MovementPass);

} // namespace
