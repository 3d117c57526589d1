/*
 * Drives processActorAction through the animActionType states that an animation arms: blows (1,
 * 10, 2), shots (4, 5), throws (6, 7), the every-frame hit cube (8) and the flight of a thrown
 * object or effect (9). Each test places actors in ObjectWorld slots and makes the acting one
 * current with use(). It sets ANIM and FRAME against the armed animActionAnim and animActionFrame,
 * then calls processActorAction once per frame. Results are read from the new state, the HIT and
 * HIT_BY slot links, positions, effect actors, and the log captured by printedBy, including
 * whether sample 0 or 7 is reported missing.
 */
#include "world/actorActions.h"

#include <gtest/gtest.h>

#include "objectsTestSupport.h"
#include "world/animation.h"
#include "world/gameTime.h"
#include "world/objectPlacement.h"

namespace {

// No flag bits: a victim that is not animated, which blows hit without stopping.
constexpr uint16_t kStill = 0;

class Actions : public ObjectWorld {
protected:
    // The attacker: world object 1 in slot 0 at the origin of room 0,
    // facing +X for shots (BETA 256 - 256 = 0), playing anim 5 at frame 3.
    Actor& attacker(int16_t state, int16_t param = 100)
    {
        Actor& a = place(0, 1, 0, 0, 0);
        a.flags = kActorAnimated;
        a.ANIM = 5;
        a.FRAME = 3;
        a.BETA = 256;
        a.animActionType = state;
        a.animActionAnim = 5;
        a.animActionFrame = 3;
        a.animActionParam = param;
        a.HIT_FORCE = 12;
        // Makes slot 0 the actor that processActorAction acts for.
        use(0);
        return a;
    }
    Actor& victim(int slot, int x, uint16_t flags)
    {
        // Slot s holds world object 10 + s at x on the X axis, so victim 4 is world object 14.
        Actor& v = place(slot, 10 + slot, x, 0, 0);
        v.flags = flags;
        return v;
    }
    // Resets HIT and HIT_BY to -1 in every slot, so each frame's hits can be told apart from the
    // last.
    void clearHits()
    {
        for (Actor& a : actorTable)
            a.HIT = a.HIT_BY = -1;
    }
    // Effect actors have worldObjIndex -2 and carry their effect type in ANIM.
    int effectsOfType(int type) const
    {
        int n = 0;
        for (const Actor& a : actorTable)
            n += a.worldObjIndex == -2 && a.ANIM == type;
        return n;
    }
};

// --- Blows ---

TEST_F(Actions, HitArmsTheBlowOnlyWhenTheAnimationStarts)
{
    Actor& a = attacker(0);
    // The attacker plays anim 4, and hit asks for anim 5.
    a.ANIM = 4;
    hit(5, 2, 7, 150, 9, 6);
    // The arguments land as state 1 with animActionAnim 5, animActionFrame 2, hotPointId 7,
    // animActionParam 150 and HIT_FORCE 9.
    EXPECT_EQ(a.animActionType, 1);
    EXPECT_EQ(a.animActionAnim, 5);
    EXPECT_EQ(a.animActionFrame, 2);
    EXPECT_EQ(a.animActionParam, 150);
    EXPECT_EQ(a.hotPointId, 7);
    EXPECT_EQ(a.HIT_FORCE, 9);

    // An uninterruptible animation refuses the request: nothing is armed.
    Actor& b = attacker(0);
    b.ANIM = 4;
    b.animType = 2;
    hit(5, 2, 7, 150, 9, 6);
    EXPECT_EQ(b.animActionType, 0);
    EXPECT_EQ(b.HIT_FORCE, 12);
}

TEST_F(Actions, BlowHitsInColOrderUntilAnAnimatedActor)
{
    Actor& a = attacker(1);
    // All three victims stand at x 150, in slot order 3, 4, 5.
    const Actor& still = victim(3, 150, kStill);
    const Actor& animated = victim(4, 150, kActorAnimated);
    const Actor& behind = victim(5, 150, kStill);
    processActorAction();   // 1 -> 10 -> 2 at the hit frame
    EXPECT_EQ(a.animActionType, 2);
    EXPECT_EQ(still.HIT_BY, -1);
    // The still victim takes the blow and the search goes on to the animated one, which stops it.
    // Victim 5 beyond is never hit, and HIT names slot 4.
    processActorAction();
    EXPECT_EQ(a.animActionType, 0);
    EXPECT_EQ(still.HIT_BY, 0);
    EXPECT_EQ(still.HIT_FORCE, 12);
    EXPECT_EQ(animated.HIT_BY, 0);
    EXPECT_EQ(behind.HIT_BY, -1);
    EXPECT_EQ(a.HIT, 4);
}

TEST_F(Actions, BlowOnStillObjectsRepeatsWhileTheAnimationLasts)
{
    Actor& a = attacker(2);
    const Actor& still = victim(3, 150, kStill);
    // While ANIM stays 5, the state stays 2 and the still victim is hit again on every call.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        clearHits();
        processActorAction();
        EXPECT_EQ(a.animActionType, 2);
        EXPECT_EQ(still.HIT_BY, 0);
    }
    // The animation was replaced: one last test, then the blow ends.
    clearHits();
    a.ANIM = 6;
    processActorAction();
    EXPECT_EQ(a.animActionType, 0);
    EXPECT_EQ(still.HIT_BY, 0);
}

TEST_F(Actions, BlowStates)
{
    struct Case {
        const char* name;
        int16_t state;
        int16_t anim, frame;
        int16_t expected;
        bool hits;
    };
    // A replaced animation (6) ends states 1, 10 and 2 with 0, with state 2 landing its hit first.
    // State 10 at frame 3 moves to 2 without hitting yet. States 3 and the unknown 11 stay as they
    // are.
    const Case cases[] = {
        {"requested, anim replaced", 1, 6, 3, 0, false},
        {"requested, before the frame", 1, 5, 2, 10, false},
        {"playing, anim replaced", 10, 6, 3, 0, false},
        {"playing, at the frame", 10, 5, 3, 2, false},
        {"hitting, anim replaced", 2, 6, 0, 0, true},
        {"no effect", 3, 5, 3, 3, false},
        {"unknown", 11, 5, 3, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(0);
        Actor& a = attacker(c.state);
        a.ANIM = c.anim;
        a.FRAME = c.frame;
        const Actor& v = victim(3, 150, kStill);
        processActorAction();
        EXPECT_EQ(a.animActionType, c.expected);
        EXPECT_EQ(v.HIT_BY != -1, c.hits);
    }
}

TEST_F(Actions, HitObjectHurtsEverythingItTouchesEveryFrame)
{
    Actor& a = attacker(8, 200);
    a.stepX = 100;   // the cube follows the body's step
    // Victims at 350 are reached; the one at 450 is not.
    const Actor& first = victim(3, 350, kActorAnimated);
    const Actor& second = victim(4, 350, kStill);
    const Actor& far = victim(5, 450, kStill);
    // Unlike a blow, the cube does not stop at an animated actor, and it stays in state 8 each
    // frame.
    for (int frame = 0; frame < 2; ++frame) {
        clearHits();
        processActorAction();
        EXPECT_EQ(a.animActionType, 8);
        EXPECT_EQ(first.HIT_BY, 0);
        EXPECT_EQ(second.HIT_BY, 0);
        EXPECT_EQ(far.HIT_BY, -1);
    }
}

// --- Shots ---

TEST_F(Actions, FiringFrameStartsTheShot)
{
    struct Case {
        int game;
        int16_t anim;
        bool sampleZero;
    };
    // Sample 0 is reported only for game 3 with anim 1147; neither game 2 with the same anim nor
    // game 3 with anim 5 reports it.
    const Case cases[] = {{3, 1147, true}, {2, 1147, false}, {3, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "game " << c.game << ", anim " << c.anim);
        selectGame(c.game);
        Actor& a = attacker(4);
        a.ANIM = a.animActionAnim = c.anim;
        // Frame 2 comes before the armed frame 3, so the state waits at 4.
        a.FRAME = 2;
        processActorAction();
        EXPECT_EQ(a.animActionType, 4);
        a.FRAME = 3;
        const std::string log = printedBy([&] { processActorAction(); });
        EXPECT_EQ(a.animActionType, 5);
        EXPECT_EQ(has(log, "Sample missing 0 "), c.sampleZero);
    }
}

TEST_F(Actions, ShotHitsTheFirstActorInLine)
{
    Actor& a = attacker(5, 20);
    // The hand point, where the flash appears.
    a.hotPoint[0] = 10;
    a.hotPoint[1] = -300;
    // The first victim on the line along +X is hit; the one behind it at 2000 is not.
    const Actor& target = victim(6, 1000, kActorAnimated);
    victim(7, 2000, kActorAnimated);
    const std::string log = printedBy([&] { processActorAction(); });
    EXPECT_EQ(a.animActionType, 0);
    EXPECT_EQ(target.HIT_BY, 0);
    EXPECT_EQ(target.HIT_FORCE, 12);
    EXPECT_EQ(actorTable[7].HIT_BY, -1);
    EXPECT_EQ(a.HIT, 6);
    // The flash at the hand point, then debris where the shot stopped.
    EXPECT_EQ(effectsOfType(3), 1);
    // The flash is placed in slot 1 at the hand point (10, -300).
    EXPECT_EQ(actorTable[1].ANIM, 3);
    EXPECT_EQ(actorTable[1].roomX, 10);
    EXPECT_EQ(actorTable[1].ROOM_Y, -300);
    EXPECT_EQ(effectsOfType(0), 1);
    EXPECT_EQ(moveStep[0], 850);
    EXPECT_TRUE(has(log, "Sample missing 7 ")) << log;
}

TEST_F(Actions, ShotIntoAWallOnlyFlashes)
{
    struct Case {
        const char* name;
        int x;   // shooter position
        bool wall;
    };
    // Either a wall at x 500..600 stands between the shooter and the victim at 1000, or the
    // shooter stands at 19,900 and its shot leaves the world.
    const Case cases[] = {{"wall first", 0, true}, {"leaves the world", 19900, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(0);
        if (c.wall)
            wall(0, {500, 600, -1000, 0, -1000, 1000});
        Actor& a = attacker(5, 20);
        a.roomX = static_cast<int16_t>(c.x);
        const Actor& behind = victim(6, 1000, kActorAnimated);
        const std::string log = printedBy([&] { processActorAction(); });
        EXPECT_EQ(a.animActionType, 0);
        EXPECT_EQ(behind.HIT_BY, -1);
        EXPECT_EQ(effectsOfType(3), 1);
        // Either way there is a flash, but no debris, no hit and no sample 7.
        EXPECT_EQ(effectsOfType(0), 0);
        EXPECT_FALSE(has(log, "Sample missing 7 "));
        // Removes the wall so the next case starts without it.
        rooms[0].hardCols.clear();
    }
}

TEST_F(Actions, LaterGamesFlashWithTheEmitModelAndTheirAngles)
{
    selectGame(2);
    // In game 2 the flash's BODY comes from CVar 16.
    CVars[cvarIndexOf(16)] = 321;
    Actor& a = attacker(5, 20);
    a.emitModel = 4;
    a.ALPHA = 30;
    a.GAMMA = 40;
    victim(6, 1000, kActorAnimated);
    processActorAction();
    const Actor& flash = actorTable[1];
    // The flash also takes the shooter's ALPHA and GAMMA, and with emitModel 4 one effect of type
    // 5 appears instead of type-0 debris.
    EXPECT_EQ(flash.ANIM, 3);
    EXPECT_EQ(flash.BODY, 321);
    EXPECT_EQ(flash.ALPHA, 30);
    EXPECT_EQ(flash.GAMMA, 40);
    EXPECT_EQ(effectsOfType(5), 1);
    EXPECT_EQ(effectsOfType(0), 0);
}

// --- Throws ---

class Throws : public Actions {
protected:
    // Attacker 0 holds object 9 (body 1), thrown at frame 3.
    Actor& thrower()
    {
        Actor& a = attacker(6, 9);
        a.BETA = 100;
        a.ALPHA = 7;
        a.hotPoint[0] = 50;
        a.hotPoint[1] = -500;
        a.hotPoint[2] = 60;
        carry({9});
        worldObj[9].BODY = 1;
        // Flag bits 0x20 and 0x02 plus three found bits, to see which survive the throw.
        worldObj[9].flags = 0x20 | 0x02;
        worldObj[9].foundFlags = 0x8000 | 0x4000 | 0x1000;
        return a;
    }
};

TEST_F(Throws, WaitingForTheThrowingFrame)
{
    struct Case {
        const char* name;
        int16_t object;
        int16_t body;
        int16_t anim, frame;
        int16_t expected;
        const char* line;
    };
    // Another animation, or a frame before 3, keeps waiting in state 6. Object 60 or -1, both
    // outside the 60 world objects, or a missing body aborts to state 0 with a log line.
    const Case cases[] = {
        {"other animation", 9, 1, 6, 3, 6, nullptr},
        {"before the frame", 9, 1, 5, 2, 6, nullptr},
        {"no such object", 60, 1, 5, 2, 0, "[AACT] WAIT_ANIM_THROW: invalid objIdx 60 (size 60), aborting throw\n"},
        {"negative object", -1, 1, 5, 2, 0, "[AACT] WAIT_ANIM_THROW: invalid objIdx -1 (size 60), aborting throw\n"},
        {"body missing", 9, kMissingBody, 5, 2, 0,
         "[AACT] WAIT_ANIM_THROW: body 1000 not loaded for world obj 9, aborting throw\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(0);
        Actor& a = thrower();
        a.animActionParam = c.object;
        worldObj[9].BODY = c.body;
        a.ANIM = c.anim;
        a.FRAME = c.frame;
        const std::string log = printedBy([&] { processActorAction(); });
        EXPECT_EQ(a.animActionType, c.expected);
        if (c.line)
            EXPECT_TRUE(has(log, c.line)) << log;
        // In every case the object is still in the hand.
        EXPECT_EQ(carried(), std::vector<int>{9});
    }
}

TEST_F(Throws, TheObjectLeavesTheHand)
{
    Actor& a = thrower();
    processActorAction();
    EXPECT_EQ(a.animActionType, 7);
    EXPECT_TRUE(carried().empty());
    const WorldObj& o = worldObj[9];
    // The object is placed at the hand point (50, -500, 60) with the thrower's ALPHA; BETA 612 is
    // the thrower's 100 plus 512.
    EXPECT_EQ(o.x, 50);
    EXPECT_EQ(o.y, -500);
    EXPECT_EQ(o.z, 60);
    EXPECT_EQ(o.ALPHA, 7);
    EXPECT_EQ(o.BETA, 612);
    // Of flags 0x22, only 0x02 stays and 0x85 is added; of the found bits, only 0x1000 stays.
    EXPECT_EQ(o.flags, 0x02 | 0x85);
    EXPECT_EQ(o.foundFlags, 0x1000);
}

TEST_F(Throws, AWallAtTheHandDropsItAtTheThrower)
{
    // The box x 0..100, y -600..-400, z 0..100 holds the hand point (50, -500, 60).
    wall(0, {0, 100, -600, -400, 0, 100});
    Actor& a = thrower();
    a.roomX = 20;
    const std::string log = printedBy([&] { processActorAction(); });
    EXPECT_EQ(a.animActionType, 0);
    EXPECT_TRUE(carried().empty());
    // Dropped at the thrower's x of 20, on the floor at y 0.
    EXPECT_EQ(worldObj[9].x, 20);
    EXPECT_EQ(worldObj[9].y, 0);
    EXPECT_TRUE(has(log, "[AACT] Throw cancelled: object 9 touches a wall/furniture when leaving the hand, "
                             "dropped at the thrower\n"));
}

TEST_F(Throws, ThrowStartsTheFlightOfTheObjectsActor)
{
    Actor& a = thrower();
    a.animActionType = 7;
    // Object 9's actor: slot 8, body 1, still and stopped, and testing collisions.
    Actor& f = place(8, 9, 0, 0, 0, 0, 1);
    f.flags = kActorStill | kActorAnimStopped;
    f.testCol = 1;
    processActorAction();
    EXPECT_EQ(a.animActionType, 0);
    // Flight (9) starts from the hand point. The still flag and collision testing are cleared and
    // the animated flag is set. The force and parameter are passed on, and speed is set to 3000,
    // with a change to 3000 over 60.
    EXPECT_EQ(f.animActionType, 9);
    EXPECT_EQ(f.roomX, 50);
    EXPECT_EQ(f.ROOM_Y, -500);
    EXPECT_EQ(f.ZV.x1, 0);
    EXPECT_EQ(f.ZV.y1, -700);
    EXPECT_EQ(f.flags, kActorAnimStopped | kActorAnimated);
    EXPECT_EQ(f.testCol, 0);
    EXPECT_EQ(f.animActionParam, 100);
    EXPECT_EQ(f.HIT_FORCE, 12);
    EXPECT_EQ(f.speed, 3000);
    EXPECT_EQ(f.speedChange.to, 3000);
    EXPECT_EQ(f.speedChange.duration, 60);
    EXPECT_EQ(worldObj[9].ALPHA, 1);
    EXPECT_EQ(worldObj[9].z, 60);
}

TEST_F(Throws, ThrowWithoutAnActorOrABody)
{
    struct Case {
        const char* name;
        int16_t object;
        int slot;   // slot of object 9, -1 none
        int16_t body;
        const char* line;
    };
    const Case cases[] = {
        {"object out of range", 77, -1, 1, "[AACT] THROW: invalid objIdx 77 (size 60), aborting\n"},
        {"no actor yet", 9, -1, 1, nullptr},
        {"body missing", 9, 8, kMissingBody, "[AACT] THROW: body 1000 not loaded for actor 8, aborting\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(0);
        Actor& a = thrower();
        a.animActionType = 7;
        a.animActionParam = c.object;
        if (c.slot >= 0)
            place(c.slot, 9, 0, 0, 0, 0, c.body);
        const std::string log = printedBy([&] { processActorAction(); });
        EXPECT_EQ(a.animActionType, 0);
        if (c.slot >= 0)
            EXPECT_EQ(actorTable[c.slot].animActionType, 0);
        if (c.line)
            EXPECT_TRUE(has(log, c.line)) << log;
    }
}

// --- Flight ---

class Flight : public Actions {
protected:
    // Object 9 (body 1) in slot 8 flying along +Z, now at z = present, its
    // last free point at z = 0; thrown by object 1 (slot 0, far away).
    Actor& flyer(int present)
    {
        Actor& thrower = place(0, 1, 5000, 0, -5000);
        thrower.flags = kActorAnimated;
        Actor& f = place(8, 9, 0, -500, present, 0, 1);
        f.flags = kActorAnimated;
        f.animActionType = 9;
        f.animActionParam = 100;
        f.HIT_FORCE = 15;
        f.speed = 3000;
        WorldObj& o = worldObj[9];
        o.x = 0;
        o.y = -500;
        o.z = 0;
        o.ALPHA = 1;
        // Found bit 0x1000, as the throw leaves it.
        o.foundFlags = 0x1000;
        use(8);
        return f;
    }
};

TEST_F(Flight, ReachingItselfMovesTheFreePoint)
{
    // Nothing lies between z 0 and 600, so the free point moves up to the present point and the
    // flight goes on.
    Actor& f = flyer(600);
    processActorAction();
    EXPECT_EQ(f.animActionType, 9);
    EXPECT_EQ(worldObj[9].z, 600);
    EXPECT_EQ(worldObj[9].y, -500);
}

TEST_F(Flight, HittingAnActorLandsAtTheLastFreePoint)
{
    Actor& f = flyer(1500);
    const Actor& v = victim(3, 0, kActorAnimated);
    Actor& moved = actorTable[3];
    // Victim 3's box, z 700..900, lies between the free point at 0 and the present point at 1500.
    moved.ZV.z1 = 700;
    moved.ZV.z2 = 900;
    moved.ROOM_Y = -500;
    const std::string log = printedBy([&] { processActorAction(); });
    // HIT_BY names the flyer's slot 8, and the flyer's force of 15 is passed on.
    EXPECT_EQ(v.HIT_BY, 8);
    EXPECT_EQ(v.HIT_FORCE, 15);
    EXPECT_EQ(f.animActionType, 0);
    // The object lands at the last free point, z 0, on the floor, and found bit 0x1000 gives way
    // to 0x4000.
    EXPECT_EQ(f.roomZ, 0);
    EXPECT_EQ(f.ROOM_Y, 0);
    EXPECT_EQ(worldObj[9].foundFlags, 0x4000);
    EXPECT_TRUE(has(log, "[AACT] Throw stop: hit object 3 (world 13, body 0) 600 units ahead, at x=0 z=600 "
                             "(from x=0 z=0)\n"))
        << log;
    EXPECT_TRUE(has(log, "[MAIN] Throw: object 8 (world 9) stopped at x=0 z=0 room=0 roomY=-500\n"));
    EXPECT_TRUE(has(log, "Sample missing 7 "));
}

TEST_F(Flight, TheThrowerIsSkipped)
{
    Actor& f = flyer(1500);
    // The thrower, world object 1, stands in the path at z 800 but is passed over.
    Actor& thrower = place(0, 1, 0, 0, 800);
    thrower.flags = kActorAnimated;
    processActorAction();
    EXPECT_EQ(thrower.HIT_BY, -1);
    EXPECT_EQ(f.animActionType, 9);
    // The sweep goes on from the present point next frame.
    EXPECT_EQ(worldObj[9].z, 1500);
}

TEST_F(Flight, BouncingOffTheObjectOfDefine11)
{
    // CVar 11 names object 14, which victim 4 plays.
    CVars[cvarIndexOf(11)] = 14;
    Actor& f = flyer(1500);
    f.stepZ = 20;
    Actor& shield = victim(4, 0, kActorAnimated);   // plays object 14
    shield.ZV.z1 = 700;
    shield.ZV.z2 = 900;
    processActorAction();
    EXPECT_EQ(shield.HIT_BY, -1);
    EXPECT_EQ(f.animActionType, 9);
    // Bouncing turns the flyer to BETA 512 and puts it back at the free point z 0 with no pending
    // step. It keeps flying without hitting the shield.
    EXPECT_EQ(f.BETA, 512);
    EXPECT_EQ(f.roomZ, 0);
    EXPECT_EQ(f.worldZ, 0);
    EXPECT_EQ(f.stepZ, 0);
    EXPECT_EQ(f.ZV.z1, -70);   // the box keeps its offset from the present point
    EXPECT_EQ(worldObj[9].ALPHA, 14);
    EXPECT_EQ(worldObj[9].z, 0);
}

TEST_F(Flight, StopsAtAWallOrAZone)
{
    struct Case {
        const char* name;
        bool wall;
        uint32_t zoneType;
        const char* line;
    };
    const Case cases[] = {
        {"wall", true, 99, "[AACT] Throw stop: wall/furniture box x=-1000..1000 z=650..700 (test box x=-200..200 "
                           "z=300..700) 500 units ahead (from x=0 z=0)\n"},
        {"room-change zone", false, 0, "[AACT] Throw stop: zone type 0 (x=-1000..1000 z=650..700) 700 units ahead, "
                                       "at x=0 z=700 (from x=0 z=0)\n"},
        {"stage zone", false, 10, "[AACT] Throw stop: zone type 10 (x=-1000..1000 z=650..700) 700 units ahead, at "
                                  "x=0 z=700 (from x=0 z=0)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(0);
        // A box across the path at z 650..700.
        const Zv box{-1000, 1000, -1000, 0, 650, 700};
        if (c.wall)
            wall(0, box);
        else
            rooms[0].sceneZones.push_back({box, c.zoneType, 0});
        Actor& f = flyer(1500);
        const std::string log = printedBy([&] { processActorAction(); });
        EXPECT_EQ(f.animActionType, 0);
        EXPECT_TRUE(has(log, c.line)) << log;
        EXPECT_TRUE(has(log, "[MAIN] Throw: placed at"));
    }

    // Other zones let it pass.
    selectGame(0);
    // A zone of type 9 on the same box.
    rooms[0].sceneZones.push_back({{-1000, 1000, -1000, 0, 650, 700}, 9, 0});
    Actor& f = flyer(1500);
    processActorAction();
    EXPECT_EQ(f.animActionType, 9);
}

TEST_F(Flight, LeavingTheWorldLandsAsAtAWall)
{
    // The flyer's box lies off the path: the sweep never reaches it.
    Actor& f = flyer(1500);
    f.ZV.x1 += 5000;
    f.ZV.x2 += 5000;
    // Free point at z 19,000; the next sample point, 1,100 further on at 20,100, lies outside the
    // world.
    worldObj[9].z = 19000;
    const std::string log = printedBy([&] { processActorAction(); });
    EXPECT_EQ(f.animActionType, 0);
    EXPECT_EQ(f.roomZ, 19000);
    EXPECT_TRUE(has(log, "[AACT] Throw stop: sample point x=0 z=20100 1100 units ahead left the world (from "
                             "x=0 z=19000), landed as at a wall\n"))
        << log;
    EXPECT_TRUE(has(log, "Sample missing 7 "));
}

TEST_F(Flight, FromTheHandToTheWallAndDown)
{
    // Every world object is put on stage 9, then objects 1 and 9 are put back on stage 0, so of
    // all world objects only these two are on stage 0.
    for (WorldObj& o : worldObj)
        o.STAGE = 9;
    linkedRoomList[0] = 0;
    linkedRoomList[1] = 255;
    // A wall across -Z at z -1700..-1500, ahead of the throw.
    wall(0, {-1000, 1000, -1000, 0, -1700, -1500});
    // Facing BETA 0 the thrower throws along -Z.
    Actor& a = attacker(6, 9);
    a.BETA = 0;
    a.hotPoint[1] = -500;
    a.hotPoint[2] = -150;
    worldObj[1].STAGE = 0;
    carry({9});
    WorldObj& o = worldObj[9];
    o.STAGE = 0;
    o.BODY = 1;
    o.zvType = 1;
    o.ANIM = -1;
    o.LIFE = 5;
    o.lifeMode = 0;
    o.flags = 0;

    processActorAction();
    ASSERT_EQ(a.animActionType, 7);
    // Gives the thrown object an actor slot, read back from actorIndex.
    updateRoomActors();
    const int f = o.actorIndex;
    ASSERT_GE(f, 1);
    // Back to the thrower, to turn state 7 into the object's flight.
    use(0);
    processActorAction();
    Actor& flyer = actorTable[f];
    ASSERT_EQ(flyer.animActionType, 9);

    std::string log;
    // Up to 100 frames of 4 ticks each, animating and then processing the flyer, until its flight
    // ends.
    for (int frame = 0; frame < 100 && flyer.animActionType == 9; ++frame) {
        gameTimer += 4;
        use(f);
        log += printedBy([&] {
            updateActorAnimation();
            processActorAction();
        });
    }
    EXPECT_EQ(flyer.animActionType, 0);
    EXPECT_TRUE(has(log, "[AACT] Throw stop: wall/furniture box x=-1000..1000 z=-1700..-1500")) << log;
    EXPECT_EQ(flyer.ROOM_Y, 0);
    // The flyer ends on the floor between the wall's face plus 50 and the hand's z of -150. Found
    // bit 0x4000 is set and 0x1000 cleared, and the thrower is never hit.
    EXPECT_GT(flyer.roomZ, -1500 + 50);
    EXPECT_LT(flyer.roomZ, -150);
    EXPECT_EQ(o.foundFlags & 0x5000, 0x4000);
    EXPECT_EQ(a.HIT_BY, -1);
}

TEST_F(Flight, EffectsSkipTheirShooterAndEndOnAHit)
{
    // An effect sweeps back along its BETA (-Z here) from its room position
    // to its present point 1000 units on.
    Actor& e = place(8, -2, 0, -500, 0, 0, 1);
    e.stepZ = -1000;
    e.ZV.z1 = -1050;
    e.ZV.z2 = -950;
    e.flags = 0x20;
    e.animActionType = 9;
    // HIT_BY 3 names the shooter, which the sweep passes over and which is credited with the hit.
    e.HIT_BY = 3;
    e.HIT_FORCE = 4;
    e.LIFE = 2;
    use(8);
    Actor& shooter = victim(3, 0, kActorAnimated);
    shooter.ZV.z1 = -500;
    shooter.ZV.z2 = -300;
    // On the first call only the shooter lies on the path, so the effect keeps flying.
    processActorAction();
    EXPECT_EQ(shooter.HIT_BY, -1);
    EXPECT_EQ(e.animActionType, 9);

    Actor& other = victim(4, 0, kActorAnimated);
    other.ZV.z1 = -500;
    other.ZV.z2 = -300;
    const std::string log = printedBy([&] { processActorAction(); });
    // On the second call slot 4 is hit by slot 3 with force 4, and the effect ends with LIFE -1
    // and no [AACT] line.
    EXPECT_EQ(other.HIT_BY, 3);
    EXPECT_EQ(other.HIT_FORCE, 4);
    EXPECT_EQ(e.HIT, 4);
    EXPECT_EQ(e.animActionType, 0);
    EXPECT_EQ(e.LIFE, -1);
    EXPECT_TRUE(has(log, "Sample missing 7 "));
    EXPECT_EQ(log.find("[AACT]"), std::string::npos);
}

} // namespace
