/*
 * Runs one life for three frames on a seeded world and turns the result into a text digest, so
 * native and interpreted runs can be compared. seedWorld derives vars, CVars, two actors, world
 * object 3, timers, input, inventory, music and four rooms from one seed, so the same seed always
 * builds the same world. runFrames runs the life through a given registry, a direct function or
 * the interpreter, digests the state and log, then clears the registry and rooms. differences
 * lists the tokens where two digests part.
 */
#include "nativeDifferential.h"

#include <cstdlib>
#include <sstream>

#include "audio/music.h"
#include "data/engineData.h"
#include "fixtures/support.h"
#include "life/life.h"
#include "platform/config.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/world.h"

void seedWorld(lifeTest::World& world, uint32_t seed)
{
    uint32_t s = seed;
    // A linear congruential step; the result is (s >> 16) % n, from 0 to n-1, so next(9) - 2
    // yields -2 to 6.
    auto next = [&s](int n) {
        s = s * 1103515245u + 12345u;
        return static_cast<int16_t>((s >> 16) % static_cast<uint32_t>(n));
    };
    for (size_t i = 0; i < 20; ++i)
        world.varStore[i] = static_cast<int16_t>(next(9) - 2);
    for (int16_t& c : CVars)
        c = static_cast<int16_t>(next(6));
    // Slot 1 plays world object 2, giving scripts a second actor to read and write.
    Actor& other = world.addActor(2, 1);
    for (Actor* a : {&actorTable[0], &other}) {
        a->ANIM = next(6);
        a->ROOM = next(4);
        a->STAGE = next(2);
        a->BETA = static_cast<int16_t>(next(4) * 256);
        a->worldX = static_cast<int16_t>(next(2000) - 1000);
        a->worldZ = static_cast<int16_t>(next(2000) - 1000);
        // A box 200 wide around the actor in X and Z, with Y from -100 to 0.
        a->ZV = Zv{a->worldX - 100, a->worldX + 100, -100, 0, a->worldZ - 100, a->worldZ + 100};
        a->LIFE = static_cast<int16_t>(40 + next(4));
        a->HIT_BY = static_cast<int16_t>(next(3) - 1);
        a->END_ANIM = next(2);
        a->CHRONO = static_cast<uint32_t>(next(50));
    }
    worldObj[3].ROOM = next(4);
    worldObj[3].STAGE = next(2);
    // Object 3 either has all the bits of 0x9000 set or has no found flags at all.
    worldObj[3].foundFlags = static_cast<uint16_t>(next(2) ? 0x9000 : 0);
    worldObj[3].LIFE = 44;
    // Both timers start at the same value, from 100 to 199.
    gameTimer = tickCounter = static_cast<uint32_t>(100 + next(100));
    // What the evaluator reads besides the actors, none of it 0, so that a
    // read the interpreter gives as 0 shows wherever a body reads it anyway.
    // Every room has ground just below the actors: TEST_ZV_END_ANIM gives 1.
    action = 0x2000u + static_cast<uint32_t>(next(3));
    frameJoyD = static_cast<uint8_t>(1 << next(4));
    frameClick = static_cast<uint8_t>(1 + next(2));
    currentInventory = 0;
    inHand[0] = static_cast<int16_t>(4 + next(5));
    currentMusic = static_cast<int16_t>(1 + next(9));
    Room room;
    room.cameras = {5, 7};
    room.hardCols.push_back(RoomBox{Zv{-4000, 4000, 50, 150, -4000, 4000}});
    // Four identical rooms, so any currentRoom from 0 to 3 has cameras and ground.
    rooms.assign(4, room);
    currentRoom = next(4);
    currentCamera = next(2);
}

// Everything a body may write: vars, CVars, world-object and actor fields,
// engine globals, and the engine's own log lines (the interpreter's
// "[LIFE]" trace is its own).
std::string digest(const lifeTest::World& world, const std::string& log)
{
    std::string out;
    // Only the first 20 vars are digested, the same ones seedWorld fills.
    for (size_t i = 0; i < 20; ++i)
        out += "v" + std::to_string(i) + "=" + std::to_string(world.varStore[i]) + " ";
    for (size_t i = 0; i < CVars.size(); ++i)
        out += "c" + std::to_string(i) + "=" + std::to_string(CVars[i]) + " ";
    for (size_t o = 0; o < worldObj.size(); ++o)
        for (int f = 0; f < kWorldObjFieldCount; ++f)
            out += "o" + std::to_string(o) + "." + std::to_string(f) + "=" + std::to_string(getWorldObjField(worldObj[o], f)) + " ";
    for (int slot = 0; slot < 2; ++slot) {
        const Actor& a = actorTable[slot];
        // Twelve fields per actor are joined by commas into one token, so a difference shows the
        // whole list.
        for (int v : {int(a.flags), int(a.LIFE), int(a.lifeMode), int(a.testCol), int(a.CHRONO), int(a.ANIM),
                      int(a.ROOM), int(a.STAGE), int(a.BETA), int(a.trackMode), int(a.NUM_TRACK), int(a.worldObjIndex)})
            out += std::to_string(v) + ",";
        out += " ";
    }
    out += "current=" + std::to_string(currentActorIndex) + " gameOver=" + std::to_string(gameOver) + "\n";
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[LIFE]", 0) != 0 && line.rfind("[EVAL]", 0) != 0)
            out += line + "\n";
    return out;
}

// The tokens where two digests part, for a readable failure.
std::string differences(const std::string& a, const std::string& b)
{
    // Compares the digests token by token at each position; "-" marks a side that has run out. A
    // v1=3 against a v1=4 gives the line "v1=3 | v1=4".
    std::istringstream sa(a), sb(b);
    std::string ta, tb, out;
    while (true) {
        const bool ha = static_cast<bool>(sa >> ta), hb = static_cast<bool>(sb >> tb);
        if (!ha && !hb)
            break;
        if (!ha || !hb || ta != tb)
            out += (ha ? ta : "-") + " | " + (hb ? tb : "-") + "\n";
    }
    return out;
}

// Frames of life lifeNum on the world of seed; fn set: called directly.
std::string runFrames(int lifeNum, uint32_t seed, const std::map<int, NativeLifeScript>* registry,
                      NativeLifeScript fn)
{
    // A fresh World resets the globals, so each run starts from the same state.
    lifeTest::World world;
    seedWorld(world, seed);
    if (registry) {
        nativeLifeScripts = *registry;
        gameConfig.enableNativeLifeScripts = true;
    }
    // Seeding rand with the same value gives the native and interpreted runs the same draws.
    srand(seed);
    fx::LogCapture capture;
    for (int frame = 0; frame < 3; ++frame) {
        // The current actor is reset each frame in case a body changed it.
        currentActor = &actorTable[0];
        currentActorIndex = 0;
        if (fn)
            fn(lifeNum, false);
        else
            processLife(lifeNum, false);
        // Both clocks advance 7 ticks between frames.
        gameTimer += 7;
        tickCounter += 7;
    }
    const std::string out = digest(world, capture.text());
    // The digest is taken first; the registry, config flag and rooms are then cleared so the next
    // run starts without them.
    gameConfig.enableNativeLifeScripts = false;
    nativeLifeScripts.clear();
    rooms.clear();
    return out;
}

