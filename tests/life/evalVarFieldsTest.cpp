// Evaluator fields that read the engine around the script: the camera on
// screen, the hard boxes at the end of an animation, the second game's
// latched events, the later games' overlap fallback, fields of another
// object's actor and the side codes of POSREL for every facing.
#include <gtest/gtest.h>

#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/body.h"
#include "fixtures/lifeAsm.h"
#include "fixtures/pak.h"
#include "fixtures/support.h"
#include "life/life.h"
#include "lifeWorld.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/world.h"

namespace {

using lifeTest::evalWords;
using lifeTest::World;

constexpr int kObject = 0x8000;   // field of the actor of the object that follows

// Field numbers of both numberings where they agree.
constexpr int kHardDec = 2, kHit = 4, kAnim = 6, kEndAnim = 7, kFrame = 8, kEndFrame = 9, kBody = 10, kColBy = 16,
              kPosRel = 19, kColOrColBy = 22, kCamera = 28, kRoom = 31, kLife = 32, kTestZvEndAnim = 35;

int32_t eval(std::initializer_list<int> words)
{
    const lifeTest::Eval e = evalWords(fx::lifeWords(words));
    EXPECT_FALSE(e.broken);
    return e.value;
}

// First game: the camera number the room lists at the slot on screen, read
// unsigned; later games: where the slot's camera stands in the floor's list.
TEST(EvalVarFields, CameraOnScreen)
{
    struct Case {
        int game;
        int16_t slot;
        int32_t value;
    };
    const Case cases[] = {{0, 0, 7}, {0, 1, 3}, {0, 2, 0xFFFE}, {2, 0, 3}, {2, 1, 1}, {1, 1, 1}, {3, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "game " << c.game << " slot " << c.slot);
        World world(c.game);
        rooms.assign(2, Room{});
        rooms[1].cameras = {7, 3, -2};
        currentRoom = 1;
        cameras.assign(4, Camera{});
        roomCameras = {&cameras[3], &cameras[1], &cameras[0]};
        currentCamera = c.slot;
        EXPECT_EQ(eval({kCamera}), c.value);
    }
    roomCameras.clear();
    cameras.clear();
    rooms.clear();
    currentCamera = -1;
    currentRoom = 0;
}

// The owner (ZV x -10..10, y -100..0, z -10..10, facing 0) moved by the
// steps of the whole animation (300 + 200 on Z, animation 0; animation 1 has
// no frames) and by dy: 0 when that box meets a hard box, else 1 when the box
// 100 lower meets one.
TEST(EvalVarFields, TestZvEndAnimLooksAtTheEndOfTheAnimation)
{
    fx::DataFolder data;
    dataFolderPath = data.str() + "/";
    fx::AnimSpec walk;
    walk.numBones = 0;
    walk.frames = {{.duration = 10, .stepZ = 300}, {.duration = 10, .stepZ = 200}};
    fx::AnimSpec still;
    std::vector<fx::PakEntry> anims(2);
    anims[0].bytes = fx::makeAnim(walk);
    anims[1].bytes = fx::makeAnim(still);
    data.write("LISTANIM.PAK", fx::makePak(anims));
    animHqrCache = createHqrCache("LISTANIM", 30000);

    const RoomBox wallAtEnd{{-50, 50, -300, 0, 480, 520}, 1, 0};
    const RoomBox floorAtEnd{{-50, 50, 1, 50, 480, 520}, 1, 0};
    const RoomBox floorAtStart{{-50, 50, 1, 50, -20, 20}, 1, 0};
    struct Case {
        const char* name;
        std::vector<RoomBox> boxes;
        int anim, dy;
        int32_t value;
    };
    const Case cases[] = {
        {"nothing there", {}, 0, 0, 0},
        {"a wall at the end", {wallAtEnd}, 0, 0, 0},
        {"ground at the end", {floorAtEnd}, 0, 0, 1},
        {"ground at the end, raised 200", {floorAtEnd}, 0, -200, 0},
        {"ground at the end, lowered 20", {floorAtEnd}, 0, 20, 0},   // the box itself meets it
        {"ground at the start only", {floorAtStart}, 0, 0, 0},
        {"no frames: ground at the start", {floorAtStart}, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(0);
        rooms.assign(2, Room{});
        rooms[1].hardCols = c.boxes;
        rooms[1].hardColCount = static_cast<uint32_t>(c.boxes.size());
        Actor& self = actorTable[0];
        self.ROOM = 1;
        self.BETA = 0;
        self.ZV = {-10, 10, -100, 0, -10, 10};
        const lifeTest::Eval e = evalWords(fx::lifeWords({kTestZvEndAnim, c.anim, c.dy}));
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.consumed, 3);
    }
    delete animHqrCache;
    animHqrCache = nullptr;
    rooms.clear();
    dataFolderPath.clear();
}

// Second game: an END_ANIM or END_FRAME of one pass stays visible (with the
// ANIM it ended) until the next latch step; the other games read the fields.
TEST(EvalVarFields, SecondGameSeesLatchedEnds)
{
    struct Case {
        const char* name;
        int game;
        int16_t newAnim, newAnimType;
        int32_t anim, endAnim, endFrame;
    };
    const Case cases[] = {
        {"second game keeps them", 2, -1, 0, 5, 1, 1},
        {"a pending animation of type 4 hides the end", 2, 3, 4, 5, 0, 1},
        {"a pending animation of another type does not", 2, 3, 1, 5, 1, 1},
        {"third game reads the fields", 3, -1, 0, 9, 0, 0},
        {"first game reads the fields", 0, -1, 0, 9, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(c.game);
        resetAnimLatches();
        Actor& self = actorTable[0];
        self.ANIM = 5;
        self.END_ANIM = 1;
        self.END_FRAME = 1;
        latchActorEvents();
        // The next animation pass: a new animation runs, nothing ended.
        self.ANIM = 9;
        self.END_ANIM = 0;
        self.END_FRAME = 0;
        self.newAnim = c.newAnim;
        self.newAnimType = c.newAnimType;
        EXPECT_EQ(eval({kAnim}), c.anim);
        EXPECT_EQ(eval({kEndAnim}), c.endAnim);
        EXPECT_EQ(eval({kEndFrame}), c.endFrame);

        latchActorEvents();   // seen: the latch is spent
        EXPECT_EQ(eval({kAnim}), 9);
        EXPECT_EQ(eval({kEndAnim}), 0);
        EXPECT_EQ(eval({kEndFrame}), 0);
    }
    resetAnimLatches();
}

// COL_BY of -1 falls back on an actor touching the owner in the second and
// third games, when the owner's flags have 0x10; COL_OR_COL_BY falls back
// without the flag test. Object 3 (slot 2) touches the owner face to face.
TEST(EvalVarFields, LaterGamesFallBackOnTouchingActors)
{
    struct Case {
        const char* name;
        int game;
        uint16_t flags;
        bool touching;
        int16_t col;
        int32_t colBy, colOrColBy;
    };
    const Case cases[] = {
        {"second game with the flag", 2, 0x10, true, -1, 3, 3},
        {"third game with the flag", 3, 0x10, true, -1, 3, 3},
        {"second game without the flag", 2, 0, true, -1, -1, 3},
        {"nobody touching", 2, 0x10, false, -1, -1, -1},
        {"a collision of its own comes first", 3, 0x10, true, 4, 3, 6},
        {"game 1 has no fallback", 1, 0x10, true, -1, -1, -1},
        {"first game has no fallback", 0, 0x10, true, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(c.game);
        Actor& self = actorTable[0];
        self.flags = c.flags;
        self.COL[0] = c.col;
        self.COL_BY = -1;
        self.ZV = {0, 100, -100, 0, 0, 100};
        Actor& other = world.addActor(3, 2);
        other.ZV = c.touching ? Zv{100, 200, -100, 0, 0, 100} : Zv{101, 200, -100, 0, 0, 100};
        world.addActor(6, 4).ZV = {5000, 5100, -100, 0, 5000, 5100};
        EXPECT_EQ(eval({kColBy}), c.colBy);
        EXPECT_EQ(eval({kColOrColBy}), c.colOrColBy);
    }
}

// A field prefixed with an object reads that object's actor, not the owner.
TEST(EvalVarFields, FieldsOfAnotherObjectsActor)
{
    struct Case {
        const char* name;
        int field;
        int32_t value;
    };
    const Case cases[] = {
        {"HARD_DEC", kHardDec, 12}, {"HIT", kHit, 7},  {"FRAME", kFrame, 4},
        {"BODY", kBody, 21},        {"ROOM", kRoom, 2}, {"LIFE", kLife, 33},
    };
    for (const int game : {0, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " in game " << game);
            World world(game);
            Actor& self = actorTable[0];
            self.HARD_DEC = -1;
            self.HIT = -1;
            self.FRAME = 1;
            self.BODY = 1;
            self.ROOM = 1;
            self.LIFE = 1;
            Actor& other = world.addActor(3, 2);
            other.HARD_DEC = 12;
            other.HIT = 4;   // slot 4 plays object 7
            other.FRAME = 4;
            other.BODY = 21;
            other.ROOM = 2;
            other.LIFE = 33;
            world.addActor(7, 4);
            const lifeTest::Eval e = evalWords(fx::lifeWords({kObject | c.field, 3}));
            EXPECT_EQ(e.value, c.value);
            EXPECT_EQ(e.consumed, 2);
        }
    }
}

// Outside the third game the target's box centre is coded by side and by the
// quadrant of the owner's facing: code = {4, 1, 8, 2, 4, 1, 8}; BETA 384-639
// is q 1, 128-383 q 2, 640-895 q 0, the rest q 3. Right, left, beyond and
// before take code[q + 1], code[q + 3], code[q + 2] and code[q].
TEST(EvalVarFields, PosRelByFacing)
{
    World world(0);
    Actor& self = actorTable[0];
    self.ZV = {0, 100, 0, 100, 0, 100};
    Actor& target = world.addActor(3, 2);
    struct Place {
        int cx, cz;
    };
    const Place right{300, 50}, left{-300, 50}, beyond{50, 300}, before{50, -300};
    struct Case {
        int beta;
        Place at;
        int32_t code;
    };
    const Case cases[] = {
        {128, right, 2},  {200, left, 1},   {200, beyond, 4}, {383, before, 8},
        {640, right, 1},  {700, left, 2},   {700, beyond, 8}, {895, before, 4},
        {127, right, 4},  {384, right, 8},  {639, right, 8},  {896, right, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "BETA " << c.beta << " at " << c.at.cx << "," << c.at.cz);
        self.BETA = static_cast<int16_t>(c.beta);
        target.ZV = {c.at.cx - 10, c.at.cx + 10, 0, 10, c.at.cz - 10, c.at.cz + 10};
        EXPECT_EQ(getPosRel(&self, &target), c.code);
        EXPECT_EQ(eval({kPosRel, 3}), c.code);
    }
}

} // namespace
