// The helpers of the native scripts on a small world. The helper header goes
// last: it turns vars and CVars into checked accessors from there on.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "data/engineData.h"
#include "fixtures/support.h"
#include "lifeWorld.h"
#include "platform/input.h"
#include "world/actors.h"
#include "world/mainLoop.h"
#include "world/world.h"

#include "life/nativeLife.h"
#include "life/nativeLifeHelpers.h"

namespace {

using lifeTest::World;

TEST(NativeHelpers, TargetScopeRestoresTheOwner)
{
    World world;
    world.addActor(2, 5);
    {   // No actor: nothing switches, and the end writes the saved values back.
        LifeTargetScope scope(3);
        EXPECT_FALSE(scope.switched);
        EXPECT_EQ(currentActorIndex, 0);
        // Written inside the scope so the check after it shows the end restores the saved index
        // even though nothing switched.
        currentActorIndex = 9;
    }
    EXPECT_EQ(currentActorIndex, 0);
    {
        LifeTargetScope outer(2);
        EXPECT_TRUE(outer.switched);
        EXPECT_EQ(currentActor, &actorTable[5]);
        {
            // Object 0 resolves to slot 0. Leaving this inner scope must return to the outer
            // scope's slot 5, not to the owner.
            LifeTargetScope inner(0);
            EXPECT_EQ(currentActorIndex, 0);
        }
        EXPECT_EQ(currentActorIndex, 5);
    }
    EXPECT_EQ(currentActor, &actorTable[0]);
    // Unwinding through the exception must still run the scope's destructor and put the owner
    // back.
    try {
        LifeTargetScope scope(2);
        throw std::runtime_error("left by an exception");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(currentActorIndex, 0);
    // Object 99 lies past the world's objects, so the scope leaves the current actor as it is.
    LifeTargetScope outOfRange(99);
    EXPECT_FALSE(outOfRange.switched);
}

TEST(NativeHelpers, DistanceFromTheScopedActor)
{
    World world;
    actorTable[0].worldX = 0;
    world.addActor(2, 1).worldX = 300;
    world.addActor(4, 2).worldX = 1000;
    // Without a scope the distance is measured from the owner at x 0: 1000 - 0 = 1000.
    EXPECT_EQ(life_GetDIST(4), 1000);
    {
        LifeTargetScope scope(2);
        // Inside the scope the origin is object 2's actor at 300, so 1000 - 300 = 700.
        EXPECT_EQ(life_GetDIST(4), 700);
    }
    EXPECT_EQ(life_GetDIST(3), 32000);   // no actor
    EXPECT_EQ(life_GetDIST(77), 32000);  // out of range
}

TEST(NativeHelpers, IndexesAreChecked)
{
    World world;
    fx::LogCapture log;
    // vars is the checked accessor from the helper header here. Assignment, += and ++ all reach
    // the world's store: 7, then 10, then 11.
    vars[2] = 7;
    vars[2] += 3;
    vars[2]++;
    EXPECT_EQ(world.varStore[2], 11);
    vars[400] = 5;   // past the table: logged, nothing written
    EXPECT_EQ(static_cast<int>(vars[400]), 0);
    CVars[3] = 4;
    EXPECT_EQ(life_GetCVAR(3), 4);
    // Index 50 is past the CVars table too: the read back gives 0.
    CVars[50] = 1;
    EXPECT_EQ(life_GetCVAR(50), 0);
    EXPECT_EQ(life_GetFOUND(40), 0);
    EXPECT_EQ(life_ObjGetField(40, 5), 0);
    // Object 40 exceeds the ten objects. These calls only log, as the two lines checked below
    // show.
    life_WorldObj_Life(40, 3);
    life_Found(-4);
    EXPECT_TRUE(log.contains("[LIFE] life_Found: object -4 out of range (10 objects), ignored"));
    EXPECT_TRUE(log.contains("[LIFE] LIFE: object 40 out of range (10 objects), ignored"));
}

TEST(NativeHelpers, FieldsOfObjectsWithoutActors)
{
    World world;
    worldObj[3].ROOM = 6;
    worldObj[3].STAGE = 2;
    worldObj[3].ANIM = 9;
    worldObj[3].foundFlags = 0x1000;
    // The helper takes the field number less one.
    EXPECT_EQ(life_ObjGetField(3, FIELD_ROOM - 1), 6);
    EXPECT_EQ(life_ObjGetField(3, FIELD_STAGE - 1), 2);
    // ANIM of an object without an actor reads 0, not the world object's 9, while ROOM and STAGE
    // come from the world object.
    EXPECT_EQ(life_ObjGetField(3, FIELD_ANIM - 1), 0);
    // With foundFlags 0x1000 the THROWN read gives 1.
    EXPECT_EQ(life_GetTHROWN(3), 1);
    // Once slot 4 holds an actor for object 3, ANIM comes from the actor. The read leaves
    // currentActorIndex unchanged.
    world.addActor(3, 4).ANIM = 12;
    EXPECT_EQ(life_ObjGetField(3, FIELD_ANIM - 1), 12);
    EXPECT_EQ(currentActorIndex, 0);
}

TEST(NativeHelpers, ObjectFieldsWithoutAnActorInEveryGame)
{
    // life_ObjGetField on an object without an actor or out of range gives
    // what each game's evaluator gives for the prefixed read: ROOM, STAGE,
    // the fourth game's LIFE from the world object, 0 otherwise.
    for (int game = 0; game <= 4; ++game) {
        World world(game);
        worldObj[3].ROOM = 6;
        worldObj[3].STAGE = 2;
        worldObj[3].LIFE = 9;
        worldObj[3].ANIM = 4;
        worldObj[3].BODY = 5;
        for (int field = 1; field <= 48; ++field) {
            // Fields for which firstGameLifeField gives 0 are skipped; the helper gets its value
            // less one.
            const int first = firstGameLifeField(game, field);
            if (first == 0)
                continue;
            // Object 3 has no actor, 10 is one past the ten objects, and -1 is negative.
            for (int obj : {3, 10, -1}) {
                int native = 0, interpreter = 0;
                {
                    fx::LogCapture log;
                    native = life_ObjGetField(obj, first - 1);
                    // The interpreter evaluates the same read as a prefixed word: 0x8000 with the
                    // field, then the object.
                    interpreter = lifeTest::evalWords(fx::lifeWords({0x8000 | field, obj, 1, 1})).value;
                }
                EXPECT_EQ(native, interpreter) << "game " << game << ", field " << field << ", object " << obj;
            }
        }
    }
}

TEST(NativeHelpers, LightLogsOnlyAChange)
{
    World world;
    roomLight = 0;
    fx::LogCapture log;
    // Setting light 1 while roomLight is 0 logs nothing. LIGHT 0 then stores 2 and logs the dark
    // room.
    life_Light(1);
    EXPECT_EQ(log.text(), "");
    life_Light(0);
    EXPECT_EQ(roomLight, 2);
    EXPECT_TRUE(log.contains("[LIFE] LIGHT: the room is dark\n"));
}

TEST(NativeHelpers, WaitGameOverWaitsForAHeldKeyToLift)
{
    World world;
    key = 1;
    // The key stays held while frame < 3, is up while frame < 6 and is pressed again after. Six
    // frames pass, so only a press after the release ends the wait.
    lifeTest::onFakeFrame = [](int frame) { key = frame < 3 ? 1 : frame < 6 ? 0 : 1; };
    life_WaitGameOver();
    EXPECT_EQ(lifeTest::fakeFrameCount, 6);
    EXPECT_EQ(gameOver, 1);
    // key is global; clearing it keeps later tests from starting with it held.
    key = 0;
}

TEST(NativeHelpers, StatedDifferencesFromTheInterpreter)
{
    {   // READ's second fade runs at speed 4: 9 + 65 frames, against 9 + 17.
        World world;
        world.run("READ 1, 2, 3; END");
        EXPECT_EQ(lifeTest::fakeFrameCount, 26);
        World native;
        fx::LogCapture log;
        life_Read(1, 2, 3);
        // The native READ takes 9 + 65 = 74 frames, logs the document shown, and writes no
        // interpreter READ line.
        EXPECT_EQ(lifeTest::fakeFrameCount, 74);
        EXPECT_TRUE(log.contains("[SCREEN] showDocument(3, 1, 3)\n"));
        EXPECT_FALSE(log.contains("[LIFE] READ"));
    }
    {   // The native PICTURE leaves the interface layer as it was.
        World world;
        uiLayer[0] = 5;
        world.run("PICTURE 1, 10, -1; END");
        // The interpreted PICTURE clears uiLayer[0] from 5 to 0.
        EXPECT_EQ(uiLayer[0], 0);
        World native;
        uiLayer[0] = 5;
        life_Picture(1, 10, -1);
        // The native PICTURE runs 11 fake frames and keeps the layer at 5.
        EXPECT_EQ(lifeTest::fakeFrameCount, 11);
        EXPECT_EQ(uiLayer[0], 5);
        // uiLayer is global; resetting it keeps the 5 out of later tests.
        uiLayer[0] = 0;
    }
}

} // namespace
