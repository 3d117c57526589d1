// Opcodes on actors and the routines behind them, run from assembled scripts
// on a small world.
#include "life/life.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "data/detect.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/body.h"
#include "fixtures/pak.h"
#include "fixtures/world.h"
#include "life/lifeRoutines.h"
#include "lifeWorld.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/room.h"
#include "world/world.h"

namespace {

using lifeTest::World;

// Floor state the routines read, reset around each test.
struct FloorScope {
    // Three empty rooms, room and floor 0, no camera target, no pending room or floor change, and
    // a new 10000-byte memory cache for special objects.
    FloorScope()
    {
        rooms.assign(3, Room{});
        currentRoom = 0;
        currentFloor = 0;
        cameraTarget = -1;
        cameraTargetActor = -1;
        roomChangeRequested = floorChangeRequested = 0;
        newRoom = newFloor = -1;
        delete memoryHqrCache;
        memoryHqrCache = createMemoryHqrCache(10000);
    }
    // Frees floorRoomsData, which GetHardClip fills with malloc, and drops the memory cache so
    // that the next scope builds its own.
    ~FloorScope()
    {
        rooms.clear();
        free(floorRoomsData);
        floorRoomsData = nullptr;
        floorRoomsSize = 0;
        delete memoryHqrCache;
        memoryHqrCache = nullptr;
    }
};

// ANIM_MOVE picks by speed and rotateDir. Speed 5 asks for run (3), 4 for walk (2) and -1 for back
// (5). Speed 0 with no turn stands, or stops first when walking or running. rotateDir 1 or 2 asks
// for turnLeft, -1 or -2 for turnRight. Speed 2 or rotateDir 3 matches nothing, so newAnim stays
// -1.
TEST(LifeActorOps, AnimMoveBySpeedAndTurn)
{
    // ANIM_MOVE stand 1, walk 2, run 3, stop 4, back 5, turnRight 6, turnLeft 7.
    struct Case {
        int16_t speed, rotateDir, anim;
        int16_t newAnim, newType, newInfo;
    };
    const Case cases[] = {
        {5, 0, -1, 3, 1, -1},   // run
        {4, 0, -1, 2, 1, -1},   // walk
        {-1, 0, 2, 1, 0, 5},    // walking back: stand, then back
        {-1, 0, 3, 4, 0, 1},    // running: stop, then stand
        {-1, 0, 9, 5, 1, -1},   // back
        {0, 0, 2, 4, 0, 1},     // walking, stopping: stop once, then stand
        {0, 0, 3, 4, 0, 1},
        {0, 0, 9, 1, 1, -1},    // standing still
        {0, 1, 9, 7, 0, 1},     // turning: turnLeft once, then stand
        {0, 2, 9, 7, 0, 1},
        {0, -1, 9, 6, 0, 1},
        {0, -2, 9, 6, 0, 1},
        {0, 3, 9, -1, 0, -1},   // no rule: nothing asked
        {2, 0, 9, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " rotateDir " << c.rotateDir << " anim " << c.anim);
        World world;
        Actor& a = actorTable[0];
        a.speed = c.speed;
        a.rotateDir = c.rotateDir;
        a.ANIM = c.anim;
        world.run("ANIM_MOVE 1, 2, 3, 4, 5, 6, 7; END");
        EXPECT_EQ(a.newAnim, c.newAnim);
        // Type and info are only checked when an anim was asked for.
        if (c.newAnim >= 0) {
            EXPECT_EQ(a.newAnimType, c.newType);
            EXPECT_EQ(a.newAnimInfo, c.newInfo);
        }
    }
}

TEST(LifeActorOps, AnimStopRequests)
{
    World world;
    Actor& a = actorTable[0];
    a.ANIM = 3;
    world.run("ANIM_ONCE -1, 4; END");
    EXPECT_EQ(a.ANIM, -1);   // stopped without InitAnim
    EXPECT_EQ(a.newAnim, -2);

    // Actor{} clears worldObjIndex as well, so it is set back to 0 to keep actor 0 as object 0's
    // actor.
    a = Actor{};
    a.worldObjIndex = 0;
    a.ANIM = 3;
    world.run("ANIM_ALL_ONCE -1, 4; END");
    EXPECT_EQ(a.ANIM, 3);    // InitAnim(-1) only asks for the stop
    EXPECT_EQ(a.newAnim, -2);

    World later(2);
    Actor& b = actorTable[0];
    b.ANIM = 3;
    later.run("ANIM_RESET -1, 0; END");
    EXPECT_EQ(b.ANIM, -1);
    EXPECT_EQ(b.newAnim, -2);
}

// Only in game 3, body 365 with next anim 649 gets 650. Another body, another next anim or game 2
// keep the value given. The anim is 892 with type 2 in every case.
TEST(LifeActorOps, ThirdGameAnimAllOnceFix)
{
    struct Case {
        int game;
        int16_t body;
        const char* script;
        int16_t next;
    };
    const Case cases[] = {
        {3, 365, "ANIM_ALL_ONCE 892, 649; END", 650},
        {3, 364, "ANIM_ALL_ONCE 892, 649; END", 649},
        {3, 365, "ANIM_ALL_ONCE 892, 648; END", 648},
        {2, 365, "ANIM_ALL_ONCE 892, 649; END", 649},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        World world(c.game);
        Actor& a = actorTable[0];
        a.BODY = c.body;
        world.run(c.script);
        EXPECT_EQ(a.newAnim, 892);
        EXPECT_EQ(a.newAnimType, 2);
        EXPECT_EQ(a.newAnimInfo, c.next);
    }
}

// BODY equal to the actor's current body only updates worldObj and leaves cameraSetupNeeded at 0.
// A different body updates both.
TEST(LifeActorOps, BodyWithItsOwnNumberOnlyWritesTheWorldObject)
{
    World world;
    Actor& a = actorTable[0];
    a.BODY = 5;
    worldObj[0].BODY = 2;
    cameraSetupNeeded = 0;
    world.run("BODY #5; END");
    EXPECT_EQ(worldObj[0].BODY, 5);
    EXPECT_EQ(a.BODY, 5);
    EXPECT_EQ(cameraSetupNeeded, 0);

    world.run("BODY #7; END");   // not animated: the camera is set up again
    EXPECT_EQ(a.BODY, 7);
    EXPECT_EQ(worldObj[0].BODY, 7);
    EXPECT_EQ(cameraSetupNeeded, 1);
}

// SET_BETA to the current angle starts nothing. A new target records target and start time on the
// first call. Later calls with the same target keep that start and move BETA by elapsed time: 10
// of 20 ticks gives 100 + 200 * 10 / 20 = 200, and at 30 ticks, past the end, BETA lands on 300
// modulo 1024.
TEST(LifeActorOps, SetBetaStartsTheTurnOnceThenFollowsIt)
{
    World world;
    Actor& a = actorTable[0];
    a.BETA = 100;
    world.run("SET_BETA 100, 20; END");
    EXPECT_EQ(a.rotate.duration, 0);   // already there: nothing

    gameTimer = 1000;
    world.run("SET_BETA 300, 20; END");
    EXPECT_EQ(a.rotate.to, 300);
    EXPECT_EQ(a.rotate.start, 1000u);
    EXPECT_EQ(a.BETA, 100);
    gameTimer = 1010;
    world.run("SET_BETA 300, 20; END");
    EXPECT_EQ(a.rotate.start, 1000u);   // the running turn is kept
    EXPECT_EQ(a.BETA, 200);
    gameTimer = 1030;
    world.run("SET_BETA 300, 20; END");
    EXPECT_EQ(a.BETA & 1023, 300);

    // SET_ALPHA uses the same rotate record, replacing its target and start.
    a.ALPHA = 0;
    gameTimer = 2000;
    world.run("SET_ALPHA 64, 8; END");
    EXPECT_EQ(a.rotate.to, 64);
    EXPECT_EQ(a.rotate.start, 2000u);
}

// DEF_ZV is relative to the room position plus the step. x is 100 + 5 + dx, so 0 gives 105 and -10
// gives 95; z2 is 300 + 7 + 30 = 337. It also clears realZv. DEF_ABS_ZV stores its numbers as
// given.
TEST(LifeActorOps, BoxesRelativeAndAbsolute)
{
    World world;
    Actor& a = actorTable[0];
    a.roomX = 100;
    a.ROOM_Y = -50;
    a.roomZ = 300;
    a.stepX = 5;
    a.stepY = 6;
    a.stepZ = 7;
    a.realZv = 1;
    world.run("DEF_ZV 0, 0, 0, 0, 0, 0; END");
    EXPECT_EQ(a.realZv, 0);
    EXPECT_EQ(a.ZV.x1, 105);
    EXPECT_EQ(a.ZV.x2, 105);
    EXPECT_EQ(a.ZV.y1, -44);
    EXPECT_EQ(a.ZV.y2, -44);
    EXPECT_EQ(a.ZV.z1, 307);
    EXPECT_EQ(a.ZV.z2, 307);
    world.run("DEF_ZV -10, 10, -20, 0, -30, 30; END");
    EXPECT_EQ(a.ZV.x1, 95);
    EXPECT_EQ(a.ZV.z2, 337);

    World later(2);
    Actor& b = actorTable[0];
    b.roomX = 100;
    later.run("DEF_ABS_ZV 1, 2, 3, 4, 5, 6; END");
    EXPECT_EQ(b.ZV.x1, 1);
    EXPECT_EQ(b.ZV.x2, 2);
    EXPECT_EQ(b.ZV.z2, 6);
}

TEST(LifeActorOps, BoxOpcodesKeepTheBoxWithoutABody)
{
    World world;
    Actor& a = actorTable[0];
    a.BODY = -1;
    a.ZV = Zv{1, 2, 3, 4, 5, 6};
    // With BODY -1 each box opcode logs the missing body and leaves ZV as it was.
    for (const char* script : {"DO_ROT_ZV; END", "DO_MAX_ZV; END", "DO_CARRE_ZV; END", "DO_REAL_ZV; END"}) {
        SCOPED_TRACE(script);
        const std::string log = world.run(script);
        EXPECT_EQ(a.ZV.x1, 1);
        EXPECT_EQ(a.ZV.z2, 6);
        EXPECT_NE(log.find("body -1 not found"), std::string::npos) << log;
    }
}

TEST(LifeActorOps, TypeMasksAndStillFlags)
{
    struct Case {
        int game;
        uint16_t flags;
        int type;
        uint16_t after;
    };
    // TYPE combines the given type with flags differently per game. In game 0 the two 0xFFFF rows
    // show which bits each side keeps. In game 2 going from animated to still adds flags. In game
    // 3 a flag already set survives.
    const Case cases[] = {
        {0, 0x0001, 0x0000, 0x0000},        // first game: flags only
        {0, 0xFFFF, 0x0000, 0xFA2E},
        {0, 0x0000, 0xFFFF, 0x05D1},
        {2, 0x0001, 0x0000, 0x000C},        // animated to still: still flags set
        {2, 0x0000, 0x0001, 0x0001},
        {3, 0x0008, 0x0001, 0x0009},        // still before: not cleared by TYPE
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "game " << c.game << " flags " << c.flags << " type " << c.type);
        World world(c.game);
        actorTable[0].flags = c.flags;
        world.run("TYPE " + std::to_string(c.type) + "; END");
        EXPECT_EQ(actorTable[0].flags, c.after);
    }
}

// HIT_OBJECT sets action type 8 with the given object and force, and clears hotPointId.
TEST(LifeActorOps, HitObjectAndStop)
{
    World world;
    Actor& a = actorTable[0];
    world.run("HIT_OBJECT 3, 40; END");
    EXPECT_EQ(a.animActionType, 8);
    EXPECT_EQ(a.animActionParam, 3);
    EXPECT_EQ(a.HIT_FORCE, 40);
    EXPECT_EQ(a.hotPointId, -1);
    world.run("STOP_HIT_OBJECT; END");
    EXPECT_EQ(a.animActionType, 0);
    EXPECT_EQ(a.HIT_FORCE, 0);
    // STOP_HIT_OBJECT clears type and force only while the type is 8, so this type-4 action is
    // left alone.
    a.animActionType = 4;
    a.HIT_FORCE = 9;
    world.run("STOP_HIT_OBJECT; END");
    EXPECT_EQ(a.animActionType, 4);
    EXPECT_EQ(a.HIT_FORCE, 9);
}

TEST(LifeActorOps, AnglesTestColAndCopyAngle)
{
    World world;
    Actor& a = actorTable[0];
    // TEST_COL sets or clears only bit 0 of testCol.
    world.run("ANGLE 1, 2, 3; TEST_COL 1; END");
    EXPECT_EQ(a.ALPHA, 1);
    EXPECT_EQ(a.BETA, 2);
    EXPECT_EQ(a.GAMMA, 3);
    EXPECT_EQ(a.testCol & 1, 1);
    world.run("TEST_COL 0; END");
    EXPECT_EQ(a.testCol & 1, 0);

    worldObj[4].ALPHA = 7;
    worldObj[4].BETA = 8;
    worldObj[4].GAMMA = 9;
    world.run("COPY_ANGLE 4; END");   // no actor: from the world object
    EXPECT_EQ(a.BETA, 8);
    world.addActor(5, 6).BETA = 77;
    world.run("COPY_ANGLE 5; END");
    EXPECT_EQ(a.BETA, 77);
    // An object number past the table logs and leaves BETA, and the VAR after it still runs, so
    // decoding stayed aligned.
    const std::string log = world.run("COPY_ANGLE 500; VAR 1, #1; END");
    EXPECT_EQ(a.BETA, 77);
    EXPECT_NE(log.find("[LIFE] COPY_ANGLE: object 500 out of range"), std::string::npos) << log;
    EXPECT_EQ(world.varStore[1], 1);
}

TEST(LifeActorOps, FirePerGame)
{
    {
        World world;
        // Game 0 FIRE takes six plain words, logged in this order.
        const std::string log = world.run("FIRE 12, 3, 2, 50, 30, 4; END");
        Actor& a = actorTable[0];
        EXPECT_EQ(a.animActionType, 4);
        EXPECT_EQ(a.animActionAnim, 12);
        EXPECT_EQ(a.animActionFrame, 3);
        EXPECT_EQ(a.hotPointId, 2);
        EXPECT_EQ(a.animActionParam, 50);
        EXPECT_EQ(a.HIT_FORCE, 30);
        EXPECT_NE(log.find("[LIFE] fire() called: fireAnim=12, shootFrame=3, emitPoint=2, zvSize=50, hitForce=30, "
                           "nextAnim=4\n"),
                  std::string::npos);
        EXPECT_NE(log.find("[LIFE]   -> Actor 0 set to animActionType 4 (WAIT_TIR_ANIM)\n"), std::string::npos);
    }
    {
        World world(2);
        // Game 2 takes the anim and next anim as operands, the # forms, plus an emit model word;
        // FIRE_UP_DOWN adds a fireAlpha word before the next anim.
        const std::string log = world.run("FIRE #12, 3, 2, 6, 50, 30, #4; END");
        Actor& a = actorTable[0];
        EXPECT_EQ(a.emitModel, 6);
        EXPECT_EQ(a.fireAlpha, 0);
        EXPECT_EQ(a.animActionParam, 50);
        EXPECT_NE(log.find("[LIFE]   -> emit model 6\n"), std::string::npos);
        world.run("FIRE_UP_DOWN #12, 3, 2, 7, 50, 30, 100, #4; END");
        EXPECT_EQ(a.emitModel, 7);
        EXPECT_EQ(a.fireAlpha, 100);
    }
    {
        World world;
        // An animation that may not be broken refuses the request.
        actorTable[0].flags = 1;
        actorTable[0].ANIM = 5;
        actorTable[0].animType = 2;
        const std::string log = world.run("FIRE 12, 3, 2, 50, 30, 4; END");
        EXPECT_NE(log.find("[LIFE]   -> InitAnim FAILED, gun cannot fire\n"), std::string::npos) << log;
        // The refused InitAnim leaves no fire action queued.
        EXPECT_EQ(actorTable[0].animActionType, 0);
    }
}

TEST(LifeActorOps, ThrowKeepsOrTurnsTheObject)
{
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        World world;
        worldObj[3].GAMMA = 300;
        // THROW sets action 6 with the object and force. With the keep word 0 the object's GAMMA
        // is replaced (300 becomes 44), with 1 it stays. Either way the object gains foundFlags
        // 0x1000.
        world.run("THROW 10, 4, 2, 3, " + std::to_string(keep) + ", 25, 11; END");
        Actor& a = actorTable[0];
        EXPECT_EQ(a.animActionType, 6);
        EXPECT_EQ(a.animActionParam, 3);
        EXPECT_EQ(a.HIT_FORCE, 25);
        EXPECT_EQ(worldObj[3].GAMMA, keep ? 300 : 44);
        EXPECT_TRUE(worldObj[3].foundFlags & 0x1000);
    }
}

TEST(LifeActorOps, LaterGameRawCodes)
{
    FloorScope floor;
    World world(2);
    Actor& a = actorTable[0];
    a.roomX = 10;
    // raw 45 STAGE, raw 35 SPECIAL (type 4), raw 81 CONTINUE_TRACK (no track: nothing).
    world.runBytes(fx::lifeWords({45, 0, 1, 20, 30, 40, 35, 4, 81, 18, 3, -1, 9, 12}));
    // The STAGE words moved the owner to room 1 with roomX 20, SPECIAL left one effect slot, and
    // the final VAR set v3 to 9, so each raw opcode consumed the right number of words.
    EXPECT_EQ(a.ROOM, 1);
    EXPECT_EQ(a.roomX, 20);
    EXPECT_EQ(a.hardMat, -1);
    int effects = 0;
    for (const Actor& slot : actorTable)
        effects += slot.worldObjIndex == -2;
    EXPECT_EQ(effects, 1);
    EXPECT_EQ(world.varStore[3], 9);
}

TEST(LifeActorOps, StageRequestsTheRoomOrTheFloorForTheCameraActor)
{
    struct Case {
        int stage, room;
        int16_t cameraActor;
        int roomChange, floorChange;
    };
    // STAGE asks for a change only when the owner is the camera's actor. A new room on the same
    // floor sets roomChangeRequested, a new floor sets floorChangeRequested with newFloor, and
    // room 0 of floor 0 asks for nothing.
    const Case cases[] = {
        {0, 2, 0, 1, 0},
        {3, 2, 0, 0, 1},
        {0, 0, 0, 0, 0},
        {3, 2, 5, 0, 0},   // not the camera's actor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage << " " << c.room << " " << c.cameraActor);
        FloorScope floor;
        World world;
        cameraTargetActor = c.cameraActor;
        world.run("STAGE " + std::to_string(c.stage) + ", " + std::to_string(c.room) + ", 1, 2, 3; END");
        EXPECT_EQ(roomChangeRequested, c.roomChange);
        EXPECT_EQ(floorChangeRequested, c.floorChange);
        if (c.floorChange) {
            EXPECT_EQ(newFloor, c.stage);
        }
        if (c.roomChange || c.floorChange) {
            EXPECT_EQ(newRoom, c.room);
        }
    }
}

TEST(LifeActorOps, StageMovesTheBoxAndConvertsTheWorldPosition)
{
    FloorScope floor;
    World world;
    rooms[1].x = 10;
    rooms[1].y = 2;
    rooms[1].z = -3;
    Actor& a = actorTable[0];
    a.roomX = 100;
    a.stepX = 10;
    a.ZV = Zv{90, 130, 0, 10, 0, 10};
    world.run("STAGE 0, 1, 200, 5, 7; END");
    // ZV shifts by the new x minus roomX + stepX, 200 - 110 = 90, so x1 90 becomes 180. y and z
    // shift by 5 and 7 from zero, and stepX is cleared.
    EXPECT_EQ(a.ZV.x1, 180);   // moved by 200 - (100 + 10)
    EXPECT_EQ(a.ZV.y2, 15);
    EXPECT_EQ(a.ZV.z1, 7);
    EXPECT_EQ(a.roomX, 200);
    EXPECT_EQ(a.stepX, 0);
    // The world position adds room 1's origin times 10, with y and z subtracted: x + 10 * 10, y -
    // 2 * 10, z - (-3) * 10.
    EXPECT_EQ(a.worldX, 200 + 100);
    EXPECT_EQ(a.worldY, 5 - 20);
    EXPECT_EQ(a.worldZ, 7 + 30);
}

TEST(LifeActorOps, GetHardClip)
{
    FloorScope floor;
    fx::FloorSpec spec;
    fx::RoomSpec room;
    // Two hard boxes in one room. An owner box inside the second box must return that box whole.
    room.hardCols.push_back(fx::BoxSpec{0, 10, 0, 10, 0, 10});
    room.hardCols.push_back(fx::BoxSpec{100, 200, -50, 50, 100, 200});
    spec.rooms = {room};
    const fx::Bytes block = fx::makeRoomsBlock(spec);
    floorRoomsData = static_cast<char*>(malloc(block.size()));
    memcpy(floorRoomsData, block.data(), block.size());
    floorRoomsSize = static_cast<int32_t>(block.size());

    World world;
    Actor& a = actorTable[0];
    a.ROOM = 0;
    a.ZV = Zv{150, 160, 0, 10, 150, 160};
    world.run("GET_HARD_CLIP; END");
    EXPECT_EQ(hardClipBox.x1, 100);
    EXPECT_EQ(hardClipBox.x2, 200);
    EXPECT_EQ(hardClipBox.y1, -50);
    EXPECT_EQ(hardClipBox.z2, 200);

    a.ZV = Zv{500, 600, 0, 10, 500, 600};
    world.run("GET_HARD_CLIP; END");
    // A box meeting no hard box gives this inverted box: every minimum at 32000 and every maximum
    // at -32000.
    const Zv empty{32000, -32000, 32000, -32000, 32000, -32000};
    EXPECT_EQ(memcmp(&hardClipBox, &empty, sizeof empty), 0);

    // A collision-list offset pointing past the block gives the empty box.
    const uint32_t roomAt = static_cast<uint8_t>(floorRoomsData[0]) | static_cast<uint8_t>(floorRoomsData[1]) << 8;
    floorRoomsData[roomAt] = static_cast<char>(0xF0);
    floorRoomsData[roomAt + 1] = static_cast<char>(0x7F);
    a.ZV = Zv{150, 160, 0, 10, 150, 160};
    const std::string log = world.run("GET_HARD_CLIP; END");
    EXPECT_EQ(memcmp(&hardClipBox, &empty, sizeof empty), 0);
    EXPECT_NE(log.find("[LIFE] GET_HARD_CLIP: room 0 collision list"), std::string::npos) << log;
}

TEST(LifeActorOps, ComputeRealZvTakesTheExtremes)
{
    fx::DataFolder data;
    dataFolderPath = data.str() + "/";
    fx::BodySpec body;
    body.vertices = {{50, -10, 3}, {20, 5, -7}, {-30, 0, 9}};   // x falling
    std::vector<fx::PakEntry> bodies(1);
    bodies[0].bytes = fx::makeBody(body);
    data.write("LISTBODY.PAK", fx::makePak(bodies));
    bodyHqrCache = createHqrCache("LISTBODY", 37000);

    World world;
    Actor& a = actorTable[0];
    a.BODY = 0;
    a.roomX = 1000;
    a.ROOM_Y = 100;
    a.roomZ = -100;
    // DO_REAL_ZV spans the body's vertices around the room position: x -30 to 50, y -10 to 5 and z
    // -7 to 9, added to 1000, 100 and -100. It sets realZv.
    world.run("DO_REAL_ZV; END");
    EXPECT_EQ(a.realZv, 1);
    EXPECT_EQ(a.ZV.x1, 1000 - 30);
    EXPECT_EQ(a.ZV.x2, 1000 + 50);
    EXPECT_EQ(a.ZV.y1, 90);
    EXPECT_EQ(a.ZV.y2, 105);
    EXPECT_EQ(a.ZV.z1, -107);
    EXPECT_EQ(a.ZV.z2, -91);

    delete bodyHqrCache;
    bodyHqrCache = nullptr;
    dataFolderPath.clear();
}

// --- Special objects ---

TEST(LifeRoutines, SpecialObjectsPerType)
{
    // For types 0 to 5 and 40 rand seeds, InitSpecialObjet must take a slot from 1 upward, marked
    // by worldObjIndex -2, flags 0x20, ANIM equal to the type, END_FRAME equal to the lifetime,
    // LIFE -1 and lifeMode 2.
    struct Expect {
        int blockSize, lifetime, half;   // half: box half-size, -1 for type 0's own box
    };
    // blockSize is the bytes charged in memoryHqrCache for the particle data whose handle FRAME
    // holds; 0 means no block and FRAME 0.
    const Expect expect[6] = {{304, 60, -1}, {204, 25, 15}, {0, 10, 5}, {0, 5, 8}, {4, 0, 12}, {124, 18, 5}};
    for (int type = 0; type < 6; ++type) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "type " << type << " seed " << seed);
            FloorScope floor;
            World world;
            srand(seed);
            const Zv given{90, 130, -20, 0, 480, 520};
            const int slot = InitSpecialObjet(type, 100, -10, 500, 0, 0, 1, 2, 3, &given);
            ASSERT_GE(slot, 1);
            const Actor& a = actorTable[slot];
            EXPECT_EQ(a.worldObjIndex, -2);
            EXPECT_EQ(a.flags, 0x20);
            EXPECT_EQ(a.ANIM, type);
            EXPECT_EQ(a.END_FRAME, expect[type].lifetime);
            EXPECT_EQ(a.LIFE, -1);
            EXPECT_EQ(a.lifeMode, 2);
            // A half size gives a cube around the point; type 0 instead builds its box from the
            // given box and the point.
            if (expect[type].half >= 0) {
                const int h = expect[type].half;
                EXPECT_EQ(a.ZV.x1, 100 - h);
                EXPECT_EQ(a.ZV.x2, 100 + h);
                EXPECT_EQ(a.ZV.y1, -10 - h);
                EXPECT_EQ(a.ZV.z2, 500 + h);
            } else {
                EXPECT_EQ(a.ZV.x1, 90);
                EXPECT_EQ(a.ZV.x2, 110);
                EXPECT_EQ(a.ZV.y1, -10);
                EXPECT_EQ(a.ZV.y2, -11);
            }
            if (expect[type].blockSize == 0) {
                EXPECT_EQ(a.FRAME, 0);
                continue;
            }
            // FRAME is the memory entry's handle. The slot's size must equal the charge expected
            // for the type.
            const int16_t* v = static_cast<const int16_t*>(memoryHqrCache->findMemoryEntry(a.FRAME));
            ASSERT_NE(v, nullptr);
            int charged = 0;
            for (const HqrSlot& s : memoryHqrCache->slots)
                if (s.data == v)
                    charged = s.size;
            EXPECT_EQ(charged, expect[type].blockSize);
            if (type == 0) {
                // v[1] is the particle count. Type 0 has 30 x, y, z triples from v[2], then 30
                // pairs from v[92] (2 + 3 * 30), each within the ranges checked.
                EXPECT_TRUE(v[0] == 144 || v[0] == 192 || v[0] == 48);
                EXPECT_EQ(v[1], 30);
                for (int i = 0; i < 30; ++i) {
                    EXPECT_GE(v[2 + 3 * i], -10);
                    EXPECT_LT(v[2 + 3 * i], 30);
                    EXPECT_GE(v[3 + 3 * i], -10);
                    EXPECT_LT(v[3 + 3 * i], 10);
                    EXPECT_GE(v[4 + 3 * i], -20);
                    EXPECT_LT(v[4 + 3 * i], 20);
                    EXPECT_GE(v[92 + 2 * i], 150);
                    EXPECT_LT(v[92 + 2 * i], 300);
                    EXPECT_GE(v[93 + 2 * i], 30);
                    EXPECT_LT(v[93 + 2 * i], 80);
                }
            } else if (type == 1) {
                // Type 1 has 20 triples from v[2] and pairs from v[62] (2 + 3 * 20).
                EXPECT_EQ(v[0], 144);
                EXPECT_EQ(v[1], 20);
                for (int i = 0; i < 20; ++i) {
                    EXPECT_GE(v[2 + 3 * i], -60);
                    EXPECT_LT(v[2 + 3 * i], 60);
                    EXPECT_GE(v[3 + 3 * i], -15);
                    EXPECT_LT(v[3 + 3 * i], 15);
                    EXPECT_GE(v[62 + 2 * i], 100);
                    EXPECT_LT(v[62 + 2 * i], 200);
                    EXPECT_GE(v[63 + 2 * i], 20);
                    EXPECT_LT(v[63 + 2 * i], 50);
                }
            } else if (type == 5) {
                // Type 5 has 10 records of six words, each with its first word 0.
                EXPECT_EQ(v[0], 112);
                EXPECT_EQ(v[1], 10);
                for (int i = 0; i < 10; ++i) {
                    EXPECT_EQ(v[2 + 6 * i], 0);
                    EXPECT_GE(v[5 + 6 * i], -12);
                    EXPECT_LE(v[5 + 6 * i], 12);
                    EXPECT_GE(v[6 + 6 * i], -14);
                    EXPECT_LE(v[6 + 6 * i], -5);
                }
            }
        }
    }
}

TEST(LifeRoutines, CigarSmokeSetsItsDefine)
{
    FloorScope floor;
    World world(3);
    fx::LogCapture capture;
    // In game 3, type 4 logs the start of the cigar smoke with the object and room passed in.
    EXPECT_GE(InitSpecialObjet(4, 0, 0, 0, 0, 2, 0, 0, 0, nullptr), 0);
    const std::string log = capture.text();
    EXPECT_NE(log.find("[LIFE] Cigar smoke started (object 0, room 2)\n"), std::string::npos) << log;
}

TEST(LifeRoutines, SpecialObjectRefusals)
{
    FloorScope floor;
    World world;
    // Every slot is taken, so the call returns -1 and changes none of them.
    for (Actor& a : actorTable)
        a.worldObjIndex = 7;
    EXPECT_EQ(InitSpecialObjet(2, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), -1);
    for (const Actor& a : actorTable)
        EXPECT_EQ(a.worldObjIndex, 7);

    actorTable[20].worldObjIndex = -1;
    fx::LogCapture capture;
    // Type 6 is unknown. It logs and leaves the free slot 20 free.
    EXPECT_EQ(InitSpecialObjet(6, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), -1);
    EXPECT_NE(capture.text().find("[LIFE] Unsupported case 6 in InitSpecialObjet\n"), std::string::npos);
    EXPECT_EQ(actorTable[20].worldObjIndex, -1);

    delete memoryHqrCache;
    memoryHqrCache = createMemoryHqrCache(100);   // no room for 304 bytes
    const Zv box{};
    // A cache too small for type 0's 304-byte block also gives -1 without taking the slot.
    EXPECT_EQ(InitSpecialObjet(0, 0, 0, 0, 0, 0, 0, 0, 0, &box), -1);
    EXPECT_EQ(actorTable[20].worldObjIndex, -1);
}

TEST(LifeRoutines, SpecialInAnotherRoomUsesTheCurrentRoomsFrame)
{
    FloorScope floor;
    World world;
    rooms[0] = Room{};
    rooms[1].x = 4;
    rooms[1].y = 1;
    rooms[1].z = 2;
    Actor& a = actorTable[0];
    a.ROOM = 1;
    a.roomX = 100;
    a.ROOM_Y = 10;
    a.roomZ = 50;
    a.ZV = Zv{90, 110, 0, 20, 40, 60};
    world.run("SPECIAL 0; END");
    const Actor& fx0 = actorTable[1];
    // Slot 1 is the first free one after the owner.
    ASSERT_EQ(fx0.worldObjIndex, -2);
    EXPECT_EQ(fx0.roomX, 100);
    EXPECT_EQ(fx0.ROOM_Y, 10);
    EXPECT_EQ(fx0.roomZ, 50);
    // The special keeps the owner's room coordinates and room 1. Its world position is offset by
    // 40, -10 and -20: room 1's origin times 10, with y and z subtracted and room 0 at zero.
    EXPECT_EQ(fx0.worldX, 100 + 40);
    EXPECT_EQ(fx0.worldY, 10 - 10);
    EXPECT_EQ(fx0.worldZ, 50 - 20);
    EXPECT_EQ(fx0.ROOM, 1);
}

} // namespace
