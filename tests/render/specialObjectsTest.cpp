/*
 * Tests how effect actors are aged, moved, removed and drawn on the Noop renderer. SetUp fixes a
 * straight-ahead camera and projection, clears the actor table and makes a fresh memory cache.
 * effect() builds an actor and stores its particle block in that cache under the key kept in
 * FRAME, so blockOf can read back positions after drawSpecialObject or drawCigarSmoke have run.
 * spheres() ends the frame and decodes the recorded draws into screen centre, radius and colour,
 * while bodyScreenBox holds the screen box those draws leave. The cigar smoke fixture adds a
 * smoker world object and a hero so that the catch rules can be driven through CVars and
 * gameTimer.
 */
#include "render/specialObjects.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/hqr.h"
#include "fixtures/sprites.h"
#include "gfx/noop/recorder.h"
#include "image.h"
#include "platform/renderer.h"
#include "render/frame.h"
#include "render/scene.h"
#include "render/screenEffects.h"
#include "render/services.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/gameTime.h"
#include "world/room.h"
#include "world/world.h"

namespace {

// One drawn sphere as decoded by spheres(): centre and radius in screen pixels, plus a palette
// index.
struct Sphere {
    float x, y, radius;
    int32_t colour;
};

// Always 0; installed as cigarSmokeClock so every reading is the same in each run.
double fixedClock() { return 0.0; }

// Camera at the room origin looking along +z without turning, depth offset
// 1000 and scale 200: a point (x, y, 0) lands on (160 + x / 5, 100 + y / 5).
class SpecialObjectTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    ScreenEffects effects;

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        fx::useSceneTargets(effects, 640, 400, false);
        screenEffects = &effects;
        bgfx::frame();
        // An empty frame, then draining the recorder, leaves spheres() seeing only the draws a
        // test makes.
        bgfx::noop::takeEvents();
        gameId = 0;
        const GameInfo* info = gameInfoOf(0);
        // Every CVar of game 0 starts at 0.
        CVars.assign(size_t(info->cvarSlots), 0);
        knownCVarTable = info->cvarTable;
        for (Actor& a : actorTable) a = Actor{};
        memoryHqrCache = createMemoryHqrCache(10000);
        setCameraAngles(0, 0, 0);
        setCameraPosition(0, 0, 0);
        // For a point (100, 50, 0) at depth 1000 this gives 160 + 100 x 200 / 1000 = 180 and 100 +
        // 50 x 200 / 1000 = 110, as the box test checks.
        setProjection(160, 100, 1000, 200, 200);
        currentRoom = 0;
        frameTicks = 0;
        // A fixed timer start; the catch test advances it from here.
        gameTimer = 5000;
        cigarSmokeHasCaught = false;
        cigarSmokeClock = fixedClock;
    }
    void TearDown() override
    {
        // Deleting the cache frees every block the test made.
        delete memoryHqrCache;
        memoryHqrCache = nullptr;
        screenEffects = nullptr;
        // CigarSmokeTest fills worldObj, so it is emptied for whichever test runs next.
        worldObj.clear();
    }

    // An effect actor of the kind at (x, y, z) with age and lifetime; its
    // block, when given, in the memory cache (blockBytes: its size there).
    Actor& effect(int32_t slot, int16_t kind, int16_t age, int16_t lifetime, std::array<int16_t, 3> at,
                  const fx::Bytes& block = {}, int32_t blockBytes = -1)
    {
        Actor& a = actorTable[slot];
        // -2 marks the effect as live; the removal tests expect -1 once it is gone.
        a.worldObjIndex = -2;
        a.flags = 0x20;   // special object
        a.ANIM = kind;
        a.numFrames = age;
        a.END_FRAME = lifetime;
        a.worldX = at[0];
        a.worldY = at[1];
        a.worldZ = at[2];
        if (!block.empty()) {
            // blockBytes below the block size allocates less, and only that many bytes are copied.
            const int32_t size = blockBytes >= 0 ? blockBytes : int32_t(block.size());
            const int32_t key = memoryHqrCache->allocMemoryEntry(size);
            EXPECT_GE(key, 0);
            memcpy(memoryHqrCache->findMemoryEntry(key), block.data(), std::min<size_t>(block.size(), size_t(size)));
            // FRAME keeps the cache key, which is how blockOf finds the block again.
            a.FRAME = int16_t(key);
        }
        return a;
    }
    uint8_t* blockOf(const Actor& a) { return static_cast<uint8_t*>(memoryHqrCache->findMemoryEntry(a.FRAME)); }
    std::vector<Sphere> spheres()
    {
        bgfx::frame();
        std::vector<Sphere> out;
        for (const auto& e : bgfx::noop::takeEvents()) {
            // Only draws whose bytes hold a whole number of ScreenVertex4 are read; every other
            // event is skipped.
            if (e.kind != bgfx::noop::Event::Draw || e.bytes.size() % sizeof(ScreenVertex4)) continue;
            const ScreenVertex4* v = reinterpret_cast<const ScreenVertex4*>(e.bytes.data());
            // Six vertices per sphere; the first carries the centre and radius, and v and u give
            // the high and low nibbles of the colour, so u = 10/15 with v = 9/15 decodes as 9 x 16
            // + 10 = 154.
            for (size_t i = 0; i + 6 <= e.bytes.size() / sizeof(ScreenVertex4); i += 6)
                out.push_back({v[i].t[0], v[i].t[1], v[i].t[2],
                               int32_t(std::lround(v[i].v * 15)) * 16 + int32_t(std::lround(v[i].u * 15))});
        }
        return out;
    }
    static void expectBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        EXPECT_EQ(bodyScreenBox.xMin, x1);
        EXPECT_EQ(bodyScreenBox.yMin, y1);
        EXPECT_EQ(bodyScreenBox.xMax, x2);
        EXPECT_EQ(bodyScreenBox.yMax, y2);
    }
};

// A little-endian signed 16-bit word; word 2 is bytes 4 and 5.
int16_t get16(const uint8_t* p, int word) { return int16_t(p[2 * word] | p[2 * word + 1] << 8); }

TEST_F(SpecialObjectTest, ScatteringParticlesMoveAwayDownAndJitter)
{
    const std::vector<std::array<int16_t, 3>> start = {{10, 0, -4}, {0, 5, 7}, {-1, -2, 0}};
    Actor& a = effect(0, 1, 0, 100, {0, 0, 0}, fx::particleBlock(144, start));
    frameTicks = 2;
    // Seeding before the draw lets the same seed replay its random steps below.
    srand(11);
    drawSpecialObject(0);
    // The same steps, from the same seed: jitter -2..2 and 3..10 away from
    // the centre on x and z (0 counts as the negative side), 6 down.
    srand(11);
    std::vector<std::array<int32_t, 3>> expected;
    for (const auto& p : start) expected.push_back({p[0], p[1], p[2]});
    // The rand calls must come in this order, x jitter, x push, z jitter, z push, or the replay
    // drifts; a coordinate of 0 takes the negative push of -10 to -3.
    for (int tick = 0; tick < 2; ++tick)
        for (auto& p : expected) {
            p[1] += 6;
            const int32_t jx = rand() % 5 - 2;
            const int32_t ax = p[0] > 0 ? rand() % 8 + 3 : -3 - rand() % 8;
            const int32_t jz = rand() % 5 - 2;
            const int32_t az = p[2] > 0 ? rand() % 8 + 3 : -3 - rand() % 8;
            p[0] += jx + ax;
            p[2] += jz + az;
        }
    const uint8_t* block = blockOf(a);
    // Records start at word 2 and take three words each, so coordinate c of particle i is at word
    // 2 + 3i + c.
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(get16(block, 2 + 3 * i + c), expected[size_t(i)][size_t(c)]) << i << c;
    EXPECT_GT(get16(block, 2), 10 + 2) << "particle 0 moved out on x by at least 1 a tick";
    EXPECT_LT(get16(block, 4), -4 - 2);
    EXPECT_EQ(a.numFrames, 2);
    const std::vector<Sphere> s = spheres();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].colour, 40);
}

TEST_F(SpecialObjectTest, ParticlesProjectWidenTheBoxAndShrinkWithAge)
{
    effect(0, 0, 5, 10, {0, 0, 0}, fx::particleBlock(144, {{100, 50, 0}, {-100, -50, 0}}));
    drawSpecialObject(0);
    // The two particles land on (180, 110) and (140, 90), and the box spans both.
    expectBox(140, 90, 180, 110);
    const std::vector<Sphere> s = spheres();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_FLOAT_EQ(s[0].x, 180.0f);
    EXPECT_FLOAT_EQ(s[0].y, 110.0f);
    EXPECT_FLOAT_EQ(s[0].radius, 6.5f);   // 200 x 65 x (1 - 5/10) / 1000
    EXPECT_EQ(s[0].colour, 90);
}

TEST_F(SpecialObjectTest, UnknownKindsDrawTheirBlockStillInItsColour)
{
    Actor& a = effect(0, 9, 0, 10, {0, 0, 0}, fx::particleBlock(0x133, {{5, 5, 0}}));
    frameTicks = 3;
    drawSpecialObject(0);
    // Three ticks passed, yet x is still 5: the block of an unknown kind is not moved.
    EXPECT_EQ(get16(blockOf(a), 2), 5);
    const std::vector<Sphere> s = spheres();
    ASSERT_EQ(s.size(), 1u);
    // The colour word 0x133 draws as 0x33, its low byte.
    EXPECT_EQ(s[0].colour, 0x33);
}

TEST_F(SpecialObjectTest, EveryParticleBehindTheCameraLeavesTheEmptyBox)
{
    effect(0, 0, 0, 10, {0, 0, -2000}, fx::particleBlock(144, {{0, 0, 0}, {30, 0, 1040}}));
    // A stale box, to show the draw overwrites it with the empty one.
    bodyScreenBox = {1, 2, 3, 4};
    drawSpecialObject(0);
    expectBox(32000, 32000, -32000, -32000);
    EXPECT_TRUE(spheres().empty());
}

TEST_F(SpecialObjectTest, ParticleCountIsBoundedByTheBlock)
{
    fx::Bytes block = fx::particleBlock(144, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    // Little-endian, so 0x03E8 = 1000.
    block[2] = 0xE8;   // 1000 particles announced
    block[3] = 0x03;
    // 16 bytes in the cache: four before the records and two 6-byte records, so only two of the
    // three are drawn.
    effect(0, 0, 0, 10, {0, 0, 0}, block, 4 + 2 * 6);   // room for two records
    drawSpecialObject(0);
    EXPECT_EQ(spheres().size(), 2u);

    // With the high byte 0x80 the count reads as negative.
    block[3] = 0x80;   // a negative count
    effect(1, 5, 0, 10, {0, 0, 0}, block);
    drawSpecialObject(1);
    EXPECT_TRUE(spheres().empty());
}

TEST_F(SpecialObjectTest, RemovedWhenAgeReachesLifetimeOrTheBlockIsGone)
{
    struct Case {
        const char* what;
        int16_t kind, age, lifetime;
        int32_t ticks;
        bool block, removed;
    };
    const Case cases[] = {
        {"one tick short", 0, 8, 10, 1, true, false},
        {"age = lifetime", 0, 9, 10, 1, true, true},
        {"a flash too", 2, 5, 10, 5, false, true},
        {"falling particles", 5, 0, 3, 4, true, true},
        {"no lifetime", 1, 0, 0, 0, true, true},
        {"no block", 1, 0, 10, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Actor& a = effect(7, c.kind, c.age, c.lifetime, {0, 0, 0},
                          c.block ? fx::particleBlock(1, {{0, 0, 0}}) : fx::Bytes{});
        // Key 999 is never allocated, so the effect has no block.
        if (!c.block) a.FRAME = 999;
        frameTicks = c.ticks;
        drawSpecialObject(7);
        EXPECT_EQ(a.worldObjIndex, c.removed ? -1 : -2);
        // A removed effect's block is freed from the cache too.
        if (c.removed && c.block) EXPECT_EQ(memoryHqrCache->findMemoryEntry(a.FRAME), nullptr);
        a = Actor{};
        // The case's draws are drained so the next case starts with an empty recorder.
        spheres();
    }
}

TEST_F(SpecialObjectTest, FlashLeavesItsSphereBox)
{
    // Kind 2 at the axis: radius 200 x 35 x (1 - 0/10) / 1000 = 7.
    effect(0, 2, 0, 10, {0, 0, 0});
    bodyScreenBox = {1, 2, 3, 4};
    drawSpecialObject(0);
    // Radius 7 around (160, 100).
    expectBox(153, 93, 167, 107);
    std::vector<Sphere> s = spheres();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_FLOAT_EQ(s[0].radius, 7.0f);
    EXPECT_EQ(s[0].colour, 144);

    // Kind 3 of the first game, behind the camera: nothing, and the empty box.
    effect(1, 3, 0, 10, {0, 0, -1000});
    bodyScreenBox = {1, 2, 3, 4};
    drawSpecialObject(1);
    expectBox(32000, 32000, -32000, -32000);
    EXPECT_TRUE(spheres().empty());

    // A radius of 0.1 or less draws nothing, and no box.
    // 200 x 65 x (1 - 9/10) / (1000 + 14000) = 0.087.
    effect(2, 3, 9, 10, {0, 0, 14000});
    drawSpecialObject(2);
    expectBox(32000, 32000, -32000, -32000);
}

TEST_F(SpecialObjectTest, FallingParticlesStepWithGravityInTheirColours)
{
    Actor& a = effect(0, 5, 0, 10, {0, 0, 0},
                      fx::fallingParticleBlock(254, {{0, 0, 0, 2, -3, 1}, {0, 0, 0, 0, 0, 0}, {5, 5, 0, 0, 0, 0}}));
    frameTicks = 2;
    drawSpecialObject(0);
    const uint8_t* block = blockOf(a);
    // Particle 0 starts with velocity (2, -3, 1); y gains 1 per tick after the move, so y goes to
    // -3 and then -5 while its velocity ends at -1.
    const int16_t expected[6] = {4, -5, 2, 2, -1, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(get16(block, 2 + i), expected[i]) << i;
    const std::vector<Sphere> s = spheres();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].colour, 254);
    EXPECT_EQ(s[1].colour, 255);
    // Each particle after the first is one colour index higher, so 254 is followed by 255 and 0.
    EXPECT_EQ(s[2].colour, 0) << "8-bit wrap";
    // size (1 - 2/10) x 7 + 3 = 8.6, radius 200 x 8.6 / depth.
    EXPECT_NEAR(s[0].radius, 1720.0f / 1002, 1e-5);   // particle 0 ends at z = 2
}

// --- Cigar smoke ---

class CigarSmokeTest : public SpecialObjectTest {
protected:
    void SetUp() override
    {
        SpecialObjectTest::SetUp();
        // NUM_TRACK = 2 ties the smoke to worldObj[2], whose actorIndex 4 is set; the out-of-play
        // test sets it to -1.
        worldObj.assign(3, WorldObj{});
        worldObj[2].actorIndex = 4;
        Actor& smoke = effect(9, 4, 0, 0, {0, 0, 0});
        smoke.NUM_TRACK = 2;
        // The hero stands 200 below the smoke: its point 200 up is the centre.
        Actor& hero = actorTable[1];
        hero.worldObjIndex = 0;
        hero.worldY = 200;
        hero.animType = 1;
        cameraTargetActor = 1;
        // The catch flag starts at 1; a catch turns it into 2 and the smoke's removal turns it
        // into 0.
        CVars[size_t(cvarIndexOf(14))] = 1;
    }
    void TearDown() override
    {
        cameraTargetActor = -1;
        SpecialObjectTest::TearDown();
    }
    int16_t catchFlag() { return CVars[size_t(cvarIndexOf(14))]; }
};

TEST_F(CigarSmokeTest, SetsTheEllipseAroundItsCentre)
{
    frameTicks = 0;
    effects.smokeX = -1;
    drawCigarSmoke(9);
    // r = 300: corners at depth 700 and 1300; x from 160 - 600/7 to 160 + 600/7,
    // y from 100 - 300/7 to 100.
    EXPECT_FLOAT_EQ(effects.smokeX, 0.5f);
    EXPECT_FLOAT_EQ(effects.smokeY, 0.5f);
    EXPECT_NEAR(effects.smokeRadiusX, (600.0f / 7) / 320, 1e-5);
    EXPECT_NEAR(effects.smokeRadiusY, (150.0f / 7) / 200, 1e-5);
    expectBox(32000, 32000, -32000, -32000);
    EXPECT_TRUE(spheres().empty());
}

TEST_F(CigarSmokeTest, InAnotherRoomItAgesWithoutEllipse)
{
    actorTable[9].ROOM = 3;
    frameTicks = 4;
    effects.smokeX = -1;
    drawCigarSmoke(9);
    // Out of the room, the age still advances by frameTicks, from 0 to 4.
    EXPECT_EQ(actorTable[9].numFrames, 4);
    EXPECT_EQ(effects.smokeX, -1);
    EXPECT_EQ(catchFlag(), 1);
}

TEST_F(CigarSmokeTest, ASmokerOutOfPlayRemovesIt)
{
    worldObj[2].actorIndex = -1;
    drawSpecialObject(9);
    EXPECT_EQ(actorTable[9].worldObjIndex, -1);
    EXPECT_EQ(catchFlag(), 0) << "the smoke's end clears the define";
}

TEST_F(CigarSmokeTest, CatchesAtMostOncePer120Ticks)
{
    struct Step {
        uint32_t advance;
        int16_t expected;
    };
    // From 5000 the first step catches; +119 is too soon; +1 reaches 120 ticks and catches; +50 is
    // too soon; +70 reaches 120 again.
    const Step steps[] = {{0, 2}, {119, 1}, {1, 2}, {50, 1}, {70, 2}};
    for (const Step& s : steps) {
        gameTimer += s.advance;
        CVars[size_t(cvarIndexOf(14))] = 1;
        drawCigarSmoke(9);
        EXPECT_EQ(catchFlag(), s.expected) << gameTimer;
    }
}

TEST_F(CigarSmokeTest, NoCatchOutsideItsRulesOrItsCloud)
{
    struct Case {
        const char* what;
        void (*change)();
    };
    const Case cases[] = {
        {"the define not 1", [] { CVars[size_t(cvarIndexOf(14))] = 0; }},
        {"the hero not looping", [] { actorTable[1].animType = 0; }},
        {"a pending animation that does not loop", [] { actorTable[1].newAnim = 3; }},
        {"the hero in another room", [] { actorTable[1].ROOM = 2; }},
        {"the hero out of the radius", [] { actorTable[1].roomX = 300; }},
        {"the hero far from the cloud on screen", [] { actorTable[1].worldY = 5000; }},
        {"no camera target", [] { cameraTargetActor = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reruns SetUp on a fresh fixture, and TearDown frees the cache before the next
        // SetUp makes another.
        SetUp();
        c.change();
        const int16_t before = catchFlag();
        drawCigarSmoke(9);
        EXPECT_EQ(catchFlag(), before);
        TearDown();
    }
}

TEST(SmokeNoiseTest, HashAndValueNoise)
{
    // fract(0.1031 x) etc. worked by hand for (0, 0): every term 0.
    EXPECT_FLOAT_EQ(noiseHash(0.0f, 0.0f), 0.0f);
    // At integer points the value noise is the hash itself.
    EXPECT_FLOAT_EQ(valueNoise(3.0f, 7.0f), noiseHash(3.0f, 7.0f));
    // Steps of 0.37 and 0.41 keep most samples off integer points, so interpolated values are
    // checked as well as the hash itself.
    for (float x = -5.0f; x < 5.0f; x += 0.37f)
        for (float y = -5.0f; y < 5.0f; y += 0.41f) {
            const float n = valueNoise(x, y);
            EXPECT_GE(n, 0.0f);
            EXPECT_LE(n, 1.0f);
        }
}

} // namespace
