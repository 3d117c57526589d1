// Opcodes on objects, inventories, the camera target, sound, music and
// screens, run from assembled scripts on a small world with a fake clock.
#include "life/life.h"

#include <gtest/gtest.h>

#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/samples.h"
#include "data/detect.h"
#include "fixtures/audio.h"
#include "fixtures/lifeAsm.h"
#include "life/lifeRoutines.h"
#include "life/lifeServices.h"
#include "lifeWorld.h"
#include "platform/input.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/world.h"

namespace {

using lifeTest::World;

TEST(LifeObjectOps, MusicRequests)
{
    World world;
    // A value of -1 in currentMusic and nextMusic means no music is playing and none is queued.
    // These globals outlive each World, hence the reset at the end.
    currentMusic = -1;
    nextMusic = -1;
    world.run("NEXT_MUSIC 4; END");
    EXPECT_EQ(currentMusic, 4);   // nothing playing: started at once
    world.run("NEXT_MUSIC 6; END");
    EXPECT_EQ(currentMusic, 4);   // playing: only queued
    EXPECT_EQ(nextMusic, 6);

    // FADE_MUSIC while music plays sets currentMusic to -2, queues the new track and stamps
    // musicFadeStart with gameTimer, here 500.
    gameTimer = 500;
    world.run("FADE_MUSIC 9; END");
    EXPECT_EQ(currentMusic, -2);
    EXPECT_EQ(nextMusic, 9);
    EXPECT_EQ(musicFadeStart, 500u);

    // With nothing playing, FADE_MUSIC starts the track at once, like NEXT_MUSIC.
    currentMusic = -1;
    world.run("FADE_MUSIC 2; END");
    EXPECT_EQ(currentMusic, 2);
    currentMusic = -1;
    nextMusic = -1;
}

TEST(LifeObjectOps, LightLogsOnlyChanges)
{
    World world;
    // With roomLight at 0, LIGHT 1 counts as no change and logs nothing.
    roomLight = 0;
    EXPECT_EQ(world.run("LIGHT 1; END"), "");
    const std::string dark = world.run("LIGHT 0; END", 7);
    EXPECT_NE(dark.find("[LIFE] LIGHT: the room is dark (script 7)\n"), std::string::npos) << dark;
    // Going dark stores 2 and raises roomLightChanged. A second LIGHT 0 is then no change and logs
    // nothing.
    EXPECT_EQ(roomLight, 2);
    EXPECT_EQ(roomLightChanged, 1);
    EXPECT_EQ(world.run("LIGHT 0; END").find("LIGHT"), std::string::npos);
    const std::string lit = world.run("LIGHT 1; END", 7);
    EXPECT_NE(lit.find("[LIFE] LIGHT: the room is lit (script 7)\n"), std::string::npos) << lit;
    // roomLight and roomLightChanged are globals, so they are reset for later tests.
    roomLight = 0;
    roomLightChanged = 0;
}

TEST(LifeObjectOps, CameraTargetRequestsTheRoomOrTheFloor)
{
    struct Case {
        int16_t stage, room;
        bool withActor;
        int roomChange, floorChange;
        int16_t targetActor;
    };
    // The current stage and room are both 0, and object 5 is placed by stage and room. Another
    // room on the same stage asks for a room change. Another stage asks for a floor change, with
    // newFloor and newRoom taken from the object. Actor index 3 becomes cameraTargetActor only
    // when it is added, even where no change is needed.
    const Case cases[] = {
        {0, 0, false, 0, 0, -1}, {0, 2, false, 1, 0, -1}, {4, 2, false, 0, 1, -1},
        {0, 2, true, 1, 0, 3},   {0, 0, true, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage << " " << c.room << " " << c.withActor);
        World world;
        currentFloor = 0;
        currentRoom = 0;
        cameraTarget = -1;
        cameraTargetActor = -1;
        roomChangeRequested = floorChangeRequested = 0;
        worldObj[5].STAGE = c.stage;
        worldObj[5].ROOM = c.room;
        if (c.withActor) {
            // The actor is given the object's stage and room, so both agree on where the target
            // is.
            Actor& a = world.addActor(5, 3);
            a.STAGE = c.stage;
            a.ROOM = c.room;
        }
        world.run("CAMERA_TARGET 5; END");
        EXPECT_EQ(cameraTarget, 5);
        EXPECT_EQ(cameraTargetActor, c.targetActor);
        EXPECT_EQ(roomChangeRequested, c.roomChange);
        EXPECT_EQ(floorChangeRequested, c.floorChange);
        if (c.floorChange) {
            EXPECT_EQ(newFloor, c.stage);
        }
        if (c.roomChange || c.floorChange) {
            EXPECT_EQ(newRoom, c.room);
        }
    }
    // The request flags and targets are globals, so they are cleared for later tests.
    roomChangeRequested = floorChangeRequested = 0;
    cameraTarget = cameraTargetActor = -1;
}

TEST(LifeObjectOps, DefSequenceSampleKeepsThirtyAndItsPlace)
{
    World world(2);
    const int raw = 97;
    // Operand words for raw code 97 in game 2: a count of 32, then the pairs (i*2, 100+i). That is
    // two more pairs than the 30 that are kept.
    std::vector<int> words = {raw, 32};
    for (int i = 0; i < 32; ++i) {
        words.push_back(i * 2);
        words.push_back(100 + i);
    }
    const fx::Bytes tail = fx::assembleLife("VAR 3, #5; END", 2);
    // The script starts empty. Each operand word is appended as its own encoded word, followed by
    // the tail assembled for game 2.
    fx::Bytes script = fx::lifeWords(std::initializer_list<int>{});
    for (int w : words) {
        const fx::Bytes one = fx::lifeWords({w});
        script.insert(script.end(), one.begin(), one.end());
    }
    script.insert(script.end(), tail.begin(), tail.end());
    const std::string log = world.runBytes(script, 4);
    // The 30th kept pair, index 29, is (58, 129), from 29*2 and 100+29. Reaching v3 = 5 shows that
    // the two pairs over the limit were still read.
    EXPECT_EQ(sequenceSampleCount, 30);
    EXPECT_EQ(sequenceSamples[29].frame, 58);
    EXPECT_EQ(sequenceSamples[29].sample, 129);
    EXPECT_EQ(world.varStore[3], 5);
    EXPECT_NE(log.find("[LIFE] DEF_SEQUENCE_SAMPLE: 32 pairs, only the first 30 kept (script 4)\n"),
              std::string::npos) << log;

    // This run has two pairs, and the new count replaces the earlier 30.
    world.runBytes(fx::lifeWords({raw, 2, 5, 60000, 7, 8, 11}));
    EXPECT_EQ(sequenceSampleCount, 2);
    EXPECT_EQ(sequenceSamples[0].sample, 60000);   // unsigned words
}

TEST(LifeObjectOps, IndicesOutOfRangeAreLoggedAndConsumed)
{
    // Each opcode names object 400, which is past the object table. It must be logged and still
    // have its remaining operands read, or VAR 2, #8 would never run.
    for (const char* script : {"PUT 400, 1, 2, 3, 0, 0, 0, 0, 0", "PUT_AT 400, 1", "DROP #400, 1", "TAKE 400",
                               "FOUND 400", "CAMERA_TARGET 400", "THROW 1, 2, 3, 400, 0, 5, 6"}) {
        SCOPED_TRACE(script);
        World world;
        const std::string log = world.run(std::string(script) + "; VAR 2, #8; END");
        EXPECT_NE(log.find("object 400 out of range"), std::string::npos) << log;
        EXPECT_EQ(world.varStore[2], 8);
    }
}

TEST(LifeObjectOps, PutPlacesTheObject)
{
    World world;
    // The operands are object 3, then x, y, z, room, stage and three more words, the last of which
    // lands in GAMMA.
    world.run("PUT 3, 10, 20, 30, 2, 1, 5, 6, 7; END");
    const WorldObj& o = worldObj[3];
    EXPECT_EQ(o.x, 10);
    EXPECT_EQ(o.z, 30);
    EXPECT_EQ(o.ROOM, 2);
    EXPECT_EQ(o.STAGE, 1);
    EXPECT_EQ(o.GAMMA, 7);
    // PUT also sets bit 0x4000 of foundFlags.
    EXPECT_TRUE(o.foundFlags & 0x4000);
}

TEST(LifeObjectOps, InventoriesAndFoundFields)
{
    World world(3);
    // Inventory 0 holds object 2 and inventory 1 holds object 4. Switching moves bit 0x8000 from
    // the members of the old inventory to the members of the new one.
    currentInventory = 0;
    inventory[0][0] = 2;
    inventory[1][0] = 4;
    inventoryCount[0] = inventoryCount[1] = 1;
    worldObj[2].foundFlags = 0x8000;
    const std::string log = world.run("SET_INVENTORY 1; END");
    EXPECT_EQ(currentInventory, 1);
    EXPECT_FALSE(worldObj[2].foundFlags & 0x8000);
    EXPECT_TRUE(worldObj[4].foundFlags & 0x8000);
    EXPECT_NE(log.find("[LIFE] SET_INVENTORY 1\n"), std::string::npos);
    // SET_INVENTORY 5 is refused, and inventory 1 stays current.
    world.run("SET_INVENTORY 5; END");
    EXPECT_EQ(currentInventory, 1);

    // DEL_INVENTORY empties the current inventory, sets its inHand entry to -1 and clears 0x8000
    // on the objects it held.
    const std::string del = world.run("DEL_INVENTORY; END");
    EXPECT_EQ(inventoryCount[1], 0);
    EXPECT_EQ(inHand[1], -1);
    EXPECT_FALSE(worldObj[4].foundFlags & 0x8000);
    EXPECT_NE(del.find("[LIFE] DEL_INVENTORY 1\n"), std::string::npos);

    World second(2);
    // In game 2, DEL_INVENTORY is only logged.
    EXPECT_NE(second.run("DEL_INVENTORY; END").find("[LIFE] DEL_INVENTORY only known in NCTV3\n"), std::string::npos);

    World first;
    // In game 0 the FOUND_* opcodes write fields of the running object 0. FOUND_WEIGHT ends up in
    // positionInTrack, and INVENTORY 0 clears inventoryAllowed.
    first.run("FOUND_NAME 12; FOUND_FLAG 3; FOUND_LIFE 4; FOUND_BODY 5; FOUND_WEIGHT 6; INVENTORY 0; END");
    EXPECT_EQ(worldObj[0].FOUND_NAME, 12);
    EXPECT_EQ(worldObj[0].FOUND_LIFE, 4);
    EXPECT_EQ(worldObj[0].FOUND_BODY, 5);
    EXPECT_EQ(worldObj[0].positionInTrack, 6);
    EXPECT_EQ(inventoryAllowed, 0);
    // Restore the inventory globals for later tests.
    inventoryAllowed = 1;
    currentInventory = 0;
    inventoryCount[0] = inventoryCount[1] = 0;
}

TEST(LifeObjectOps, ThirdGameSampleMinusOneStopsAllSounds)
{
    // Two sounds play; SAMPLE -1 stops both in the third game and plays
    // nothing (so stops nothing) in the second.
    const fx::Bytes sound = fx::makeRawSample(156, fx::Bytes(20000, 0xB0));
    for (int game : {3, 2}) {
        SCOPED_TRACE(game);
        World world(game);
        // Each pass starts a capture backend at 44100 Hz and shuts it down at the end, so one
        // game's sounds do not carry into the other.
        initCaptureAudio(44100);
        osystem_playSound(sound.data(), int32_t(sound.size()));
        osystem_playSound(sound.data(), int32_t(sound.size()));
        ASSERT_TRUE(osystem_isSoundPlaying());
        // 9 is the life number quoted in the stop line.
        const std::string log = world.run("SAMPLE -1; END", 9);
        if (game == 3) {
            // In game 3 the life line is followed at once by the audio layer's count of the two
            // stopped sounds.
            EXPECT_NE(log.find("[LIFE] [SOUND] Stop samples by object 0 (life 9)\n[AL] [SOUND] Stopped 2 sounds\n"),
                      std::string::npos)
                << log;
            EXPECT_FALSE(osystem_isSoundPlaying());
            EXPECT_TRUE(activeSounds.empty());
        } else {
            EXPECT_EQ(log.find("Stop"), std::string::npos) << log;
            EXPECT_TRUE(osystem_isSoundPlaying());
            EXPECT_EQ(activeSounds.size(), 2u);
        }
        osystem_stopAllSounds();
        osystem_shutdownAudio();
    }
}

TEST(LifeObjectOps, AnimSampleOnlyOnTheKeyframe)
{
    struct Case {
        int16_t endFrame, anim, frame;
        bool plays;
    };
    // The sample plays only when END_FRAME is nonzero and ANIM and FRAME equal the operands 4 and
    // 2. Each of the other cases breaks one of these conditions.
    const Case cases[] = {{1, 4, 2, true}, {0, 4, 2, false}, {1, 5, 2, false}, {1, 4, 3, false}};
    for (const Case& c : cases) {
        World world;
        Actor& a = actorTable[0];
        a.END_FRAME = c.endFrame;
        a.ANIM = c.anim;
        a.FRAME = c.frame;
        const std::string log = world.run("ANIM_SAMPLE #77, 4, 2; END");
        // Whether 77 appears in the log is how the test tells that the sample was played.
        EXPECT_EQ(log.find("77") != std::string::npos, c.plays) << log;
    }
}

// Frames PICTURE ran before it ended, with key held from frame keyFrom on.
int pictureFrames(int game, int delay, int keyFrom, int keyValue = 28)
{
    World world(game);
    // The hook is a lambda without captures, so its parameters reach it through these statics.
    static int s_keyFrom;
    static int s_keyValue;
    s_keyFrom = keyFrom;
    s_keyValue = keyValue;
    lifeTest::onFakeFrame = [](int frame) {
        // A keyFrom of 0 never presses a key.
        if (s_keyFrom > 0 && frame >= s_keyFrom)
            key = static_cast<uint8_t>(s_keyValue);
        // Esc (27) is released five frames after it is pressed.
        if (s_keyValue == 27 && frame >= s_keyFrom + 5)
            key = 0;
    };
    world.run("PICTURE 1, " + std::to_string(delay) + ", -1; END");
    // The frame count is taken before key is cleared, then returned.
    const int frames = lifeTest::fakeFrameCount;
    key = 0;
    return frames;
}

TEST(LifeObjectOps, PictureWaits)
{
    // Ticks past minWait + delay end it: 1 tick a frame. The later games
    // fade out (17 frames) and in (16) before the wait and out (17) after it.
    constexpr int fades = 17 + 16 + 17;
    // 11 = delay 10 + 1, and 71 = 60 + 10 + 1, so in game 3 the wait carries 60 extra ticks on top
    // of the fades.
    EXPECT_EQ(pictureFrames(0, 10, 0), 11);
    EXPECT_EQ(pictureFrames(3, 10, 0), 71 + fades);
    // A key ends it at once in the other games; the third ignores keys for 60 ticks.
    EXPECT_EQ(pictureFrames(2, 100, 1), 1 + fades);
    // In game 3 the key is held from frame 1, but the wait still runs to the 60th tick. Game 2
    // ends after its first frame.
    EXPECT_EQ(pictureFrames(3, 100, 1), 60 + fades);
    // Every timer freeze that PICTURE takes is released by the time it ends.
    EXPECT_EQ(timerFreezeDepth, 0);
}

TEST(LifeObjectOps, EscInTheThirdGamesIntroEndsTheScript)
{
    World world(3);
    introRunning = 1;
    gameOver = 0;
    // Esc held through the fade out and in (33 frames) and 70 frames of the wait.
    lifeTest::onFakeFrame = [](int frame) { key = frame < 33 + 70 ? 27 : 0; };
    // PICTURE runs while the intro is on. Esc ends the whole script, so VAR 1 never runs and
    // gameOver is raised.
    const std::string log = world.run("PICTURE 1, 5, -1; VAR 1, #1; END");
    EXPECT_NE(log.find("[LIFE] Intro ended with Esc\n"), std::string::npos) << log;
    EXPECT_EQ(gameOver, 1);
    EXPECT_EQ(world.varStore[1], 0);
    EXPECT_EQ(key, 0);
    // Restore the intro and game-over flags for later tests.
    introRunning = 0;
    gameOver = 0;
}

TEST(LifeObjectOps, LaterGameRawCodes)
{
    World world(2);
    // raw 28 FOUND 3; raw 118 REP_SAMPLE_N_TIME (no effect, nothing read); raw 18 VAR.
    const std::string log = world.runBytes(fx::lifeWords({28, 3, 118, 18, 4, -1, 6, 12}));
    EXPECT_NE(log.find("object 3"), std::string::npos) << log;
    // The unknown code consumes no operands, so VAR 4, #6 still runs after it.
    EXPECT_NE(log.find("[LIFE] Unknown opcode 76 in processLife\n"), std::string::npos) << log;
    EXPECT_EQ(world.varStore[4], 6);
}

TEST(LifeObjectOps, HybridAnimationsAndBodyResetWithoutData)
{
    World world(2);
    Actor& a = actorTable[0];
    // flags 0x41 and FRAME 4 show what is cleared when sprite set 3 has no sequence 1. Frame,
    // frame count and flags are zeroed, while ANIM and BODY still take the operands.
    a.flags = 0x41;
    a.FRAME = 4;
    const std::string log = world.run("ANIM_HYBRIDE_ONCE 3, 1; END");
    EXPECT_EQ(a.ANIM, 3);
    EXPECT_EQ(a.BODY, 1);
    EXPECT_EQ(a.FRAME, 0);
    EXPECT_EQ(a.numFrames, 0);
    EXPECT_EQ(a.flags, 0);
    EXPECT_NE(log.find("[LIFE] Sprite set 3 has no sequence 1"), std::string::npos) << log;

    // This is a fresh actor bound to object 0, with flags 0. BODY_RESET writes the body to both
    // actor and object, writes the animation to the object, and asks for camera setup.
    a = Actor{};
    a.worldObjIndex = 0;
    cameraSetupNeeded = 0;
    world.run("BODY_RESET #8, #9; END");
    EXPECT_EQ(a.BODY, 8);
    EXPECT_EQ(worldObj[0].BODY, 8);
    EXPECT_EQ(worldObj[0].ANIM, 9);
    EXPECT_EQ(cameraSetupNeeded, 1);

    a.flags = 1;   // animated, but no animation or body to pose: logged, still asked
    a.ANIM = 2;
    const std::string reset = world.run("BODY_RESET #8, #9; END");
    EXPECT_NE(reset.find("[LIFE] BODY_RESET: animation 2 or body 8 not found"), std::string::npos) << reset;
    // The animation request still goes through, as newAnim 9 with type 4.
    EXPECT_EQ(a.newAnim, 9);
    EXPECT_EQ(a.newAnimType, 4);
}

} // namespace
