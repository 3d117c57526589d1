/*
 * Provides a gtest fixture that rebuilds a small world before each object or action test and frees
 * it afterwards. SetUp writes a pak of two box bodies into a temporary data folder, opens the body
 * and memory caches over it, and calls selectGame(0) to reset the global game state. Tests then
 * call place to tie an actor slot to a world object, use to make that slot the current actor, wall
 * to add hard collision boxes, and carry and carried to fill and read the current inventory.
 * printedBy and has capture and search log output.
 */
#pragma once
// A small world for the object and action tests: two rooms without cameras
// (room 1 lies 100 room units along X), world objects without actors, empty
// inventories and a body cache of three boxes:
//   body 0: x -100..100, y -400..0, z -100..100 (objects)
//   body 1: x -50..50,   y -200..0, z -50..50   (small objects)
//   body 1000: missing from the archive
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "audio/samples.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/body.h"
#include "fixtures/pak.h"
#include "fixtures/support.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/world.h"

// Runs f and returns what it printed (checked afterwards, so that failures
// stay visible).
template <class F>
std::string printedBy(F&& f)
{
    // The capture is created just before f runs and read just after it, so the returned text holds
    // only what f printed.
    fx::LogCapture capture;
    f();
    return capture.text();
}

inline bool has(const std::string& log, std::string_view line)
{
    // This is a substring test, so a line also matches when it appears inside a longer line of the
    // log.
    return log.find(line) != std::string::npos;
}

class ObjectWorld : public ::testing::Test {
protected:
    // This is the number of world object slots that selectGame creates and reports in
    // worldObjCount. Object indices passed to place and carry index worldObj directly, so they
    // must stay below 60.
    static constexpr int kObjects = 60;
    // selectGame stores this value in the CVar slot that cvarIndexOf(9) returns for the selected
    // game.
    static constexpr int kImpactSample = 7;
    // SetUp writes only entries 0 and 1 into LISTBODY.PAK, so body 1000 has no entry.
    static constexpr int16_t kMissingBody = 1000;

    void SetUp() override
    {
        dataFolderPath = data.str() + "/";
        std::vector<fx::PakEntry> bodies(2);
        fx::BodySpec box;
        // The zv values run xmin, xmax, ymin, ymax, zmin, zmax. The same BodySpec is reused for
        // both bodies, so they differ only in zv.
        box.zv = {-100, 100, -400, 0, -100, 100};
        bodies[0].bytes = fx::makeBody(box);
        box.zv = {-50, 50, -200, 0, -50, 50};
        bodies[1].bytes = fx::makeBody(box);
        data.write("LISTBODY.PAK", fx::makePak(bodies));
        bodyHqrCache = createHqrCache("LISTBODY", 37000);
        memoryHqrCache = createMemoryHqrCache(10000);
        // selectGame runs after the caches are open and resets the globals of every test to game
        // 0.
        selectGame(0);
    }

    void TearDown() override
    {
        delete bodyHqrCache;
        delete memoryHqrCache;
        // Both globals are set to null, so no test starts with a pointer to a freed cache.
        bodyHqrCache = memoryHqrCache = nullptr;
        dataFolderPath.clear();
        rooms.clear();
        cameras.clear();
        worldObj.clear();
        worldObjCount = 0;
    }

    // Tests may call selectGame again in the middle of a test to switch games. It resizes CVars to
    // the game's slot count and resets actors, rooms, world objects and inventories.
    void selectGame(int id)
    {
        gameId = id;
        const GameInfo* info = gameInfoOf(id);
        CVars.assign(static_cast<size_t>(info->cvarSlots), 0);
        knownCVarTable = info->cvarTable;
        // The index is looked up only after CVars and knownCVarTable have been replaced for the
        // new game.
        CVars[cvarIndexOf(9)] = kImpactSample;
        for (Actor& a : actorTable)
            a = Actor{};
        currentActor = &actorTable[0];
        currentActorIndex = 0;
        // A value of -1 means there is no camera target.
        cameraTarget = cameraTargetActor = -1;
        currentRoom = 0;
        currentFloor = 0;
        rooms.assign(2, Room{});
        rooms[1].x = 100;
        cameras.clear();
        worldObj.assign(kObjects, WorldObj{});
        for (WorldObj& o : worldObj) {
            // A value of -1 means no actor plays this object. place overwrites it when an actor is
            // tied to the object.
            o.actorIndex = -1;
            o.FOUND_LIFE = -1;
            o.LIFE = -1;
            o.STAGE = 0;
            o.ROOM = 0;
        }
        worldObjCount = kObjects;
        currentInventory = 0;
        inventoryCount[0] = inventoryCount[1] = 0;
        inHand[0] = inHand[1] = -1;
        action = 0;
        soundEnabled = 1;
        lastSampleIndex = -1;
    }

    // Actor slot playing world object `object` at (x, y, z) of room, with the
    // box of body `body` around it.
    Actor& place(int slot, int object, int x, int y, int z, int room = 0, int body = 0)
    {
        Actor& a = actorTable[slot];
        a = Actor{};
        a.worldObjIndex = static_cast<int16_t>(object);
        a.BODY = static_cast<int16_t>(body);
        a.roomX = a.worldX = static_cast<int16_t>(x);
        a.ROOM_Y = a.worldY = static_cast<int16_t>(y);
        a.roomZ = a.worldZ = static_cast<int16_t>(z);
        a.ROOM = static_cast<int16_t>(room);
        // h is half the box width: 50 for body 1 and 100 for any other body. The height is 4h. For
        // example, place(s, o, 10, 0, 20) with body 0 gives ZV {-90, 110, -400, 0, -80, 120}.
        const int h = body == 1 ? 50 : 100;
        a.ZV = Zv{x - h, x + h, y - 4 * h, y, z - h, z + h};
        // A negative object leaves the actor tied to no world object, and worldObj is left
        // untouched.
        if (object >= 0) {
            worldObj[object].actorIndex = static_cast<int16_t>(slot);
            worldObj[object].BODY = static_cast<int16_t>(body);
            worldObj[object].ROOM = static_cast<int16_t>(room);
        }
        return a;
    }

    void use(int slot)
    {
        currentActor = &actorTable[slot];
        currentActorIndex = slot;
    }

    // The box stays in the room until selectGame reassigns rooms or TearDown clears them.
    static void wall(int room, Zv box) { rooms[room].hardCols.push_back({box, 0, 0}); }

    void carry(std::initializer_list<int> objects)
    {
        // The inventory is replaced, not appended to. However, objects dropped from it keep the
        // 0x8000 bit that an earlier carry set.
        inventoryCount[currentInventory] = 0;
        for (int o : objects) {
            inventory[currentInventory][inventoryCount[currentInventory]++] = static_cast<int16_t>(o);
            // Only bit 0x8000 of foundFlags is set; the other bits are kept.
            worldObj[o].foundFlags |= 0x8000;
        }
    }

    // Returns a copy of the current inventory, in the order its entries were stored.
    std::vector<int> carried() const
    {
        const int16_t* list = inventory[currentInventory];
        return std::vector<int>(list, list + inventoryCount[currentInventory]);
    }

    fx::DataFolder data;
};
