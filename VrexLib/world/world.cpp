// World data: the object table ("OBJETS.KVD"), the variables ("VARS.KVD"),
// the engine defines again, the world's caches, and the reset of a new
// game's state.
#include "world/world.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>

#include "audio/samples.h"
#include "audio/music.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/hqr.h"
#include "data/pak.h"
#include "life/life.h"
#include "life/nativeRegistry.h"
#include "platform/osystem.h"
#include "render/frame.h"
#include "world/actors.h"
#include "world/foundLife.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/messages.h"
#include "world/room.h"
#include "world/track.h"

std::vector<WorldObj> worldObj;
int16_t worldObjCount = 0;
int16_t* vars = nullptr;
int32_t varsSize = 0;

// "OBJETS.KVD": i16 count, then count records of 26 i16 (first game) or 27
// (the others, the last one being MARK). Little-endian.
void readWorldObjects(const uint8_t* data, size_t size)
{
    const size_t valuesPerRecord = gameId == 0 ? 26 : 27;
    const size_t recordBytes = valuesPerRecord * 2;
    int32_t count = size >= 2 ? static_cast<int16_t>(data[0] | (data[1] << 8)) : 0;
    if (size < 2 || count < 0) {
        printf("[OBJ] OBJETS.KVD: object count %d is not usable, no objects\n", count);
        count = 0;
    }
    const size_t available = (size >= 2 ? size - 2 : 0) / recordBytes;
    if (static_cast<size_t>(count) > available) {
        // Safety: a short file must not be read past its end.
        printf("[OBJ] OBJETS.KVD holds %zu of its %d objects, the rest dropped\n", available, count);
        count = static_cast<int32_t>(available);
    }
    worldObjCount = static_cast<int16_t>(count);
    worldObj.resize(static_cast<size_t>(count));
    // Record value v goes to field v (v < 3) or v + 1: field 3 is not stored.
    const uint8_t* p = data + 2;
    for (int32_t i = 0; i < count; ++i) {
        WorldObj& o = worldObj[static_cast<size_t>(i)];
        for (size_t v = 0; v < valuesPerRecord; ++v, p += 2)
            setWorldObjField(o, v < 3 ? static_cast<int>(v) : static_cast<int>(v) + 1,
                             static_cast<int16_t>(p[0] | (p[1] << 8)));
        o.flags |= 0x20;
    }
}

namespace {

void replaceCache(HqrCache*& cache, HqrCache* fresh)
{
    delete cache;
    cache = fresh;
}

} // namespace

int16_t getWorldObjField(const WorldObj& o, int field)
{
    int16_t value = 0;
    if (field >= 0 && field < kWorldObjFieldCount)
        memcpy(&value, reinterpret_cast<const char*>(&o) + field * 2, 2);
    return value;
}

void setWorldObjField(WorldObj& o, int field, int16_t value)
{
    if (field >= 0 && field < kWorldObjFieldCount)
        memcpy(reinterpret_cast<char*>(&o) + field * 2, &value, 2);
}

void loadWorldData()
{
    char* objects = loadFileOrFatal("OBJETS.KVD");
    readWorldObjects(reinterpret_cast<const uint8_t*>(objects), static_cast<size_t>(loadedFileSize));
    free(objects);

    free(vars);
    vars = reinterpret_cast<int16_t*>(loadFileOrFatal("VARS.KVD"));
    varsSize = loadedFileSize;

    // The first game keeps the player's character choice across the reload.
    const int16_t characterChoice = gameId == 0 && !CVars.empty() ? CVars[cvarIndexOf(8)] : 0;
    loadDefines();
    if (gameId == 0 && !CVars.empty())
        CVars[cvarIndexOf(8)] = characterChoice;

    replaceCache(lifeHqrCache, createHqrCache("LISTLIFE", 65000));
    replaceCache(trackHqrCache, createHqrCache("LISTTRAK", 20000));
    if (gameId >= 1)
        replaceCache(spriteSetHqrCache, createDecodedHqrCache("LISTHYB", 20000));

    initNativeLifeScripts();

    if (gameId == 0) {
        int32_t v = CVars.empty() ? 0 : CVars[cvarIndexOf(8)];
        if (v != 0 && v != 1) {
            printf("[OBJ] Character choice %d unknown, the first character's bodies used\n", v);
            v = 0;
        }
        replaceCache(bodyHqrCache, createDecodedHqrCache(v == 0 ? "LISTBODY" : "LISTBOD2", 37000));
        replaceCache(animHqrCache, createDecodedHqrCache(v == 0 ? "LISTANIM" : "LISTANI2", 30000));
    } else {
        replaceCache(bodyHqrCache, createDecodedHqrCache("LISTBODY", 37000));
        replaceCache(animHqrCache, createDecodedHqrCache("LISTANIM", 30000));
        replaceCache(matHqrCache, createHqrCache("LISTMAT", 64000));
    }

    for (Actor& a : actorTable) {
        if (a.worldObjIndex == -2)
            freeEffectMemory(a);
        a.worldObjIndex = -1;
    }
}

void resetGameState()
{
    gameOver = 0;
    currentInventory = 0;
    for (int i = 0; i < 2; ++i) {
        inventoryCount[i] = 0;
        inHand[i] = -1;
        // The entries past a count are never read as carried, but a list
        // left full of the last game's objects is a trap for any reader.
        std::fill(std::begin(inventory[i]), std::end(inventory[i]), int16_t(-1));
    }
    action = 0;

    osystem_stopAllSounds();
    lastSampleIndex = -1;
    queuedSample = -1;

    stopMusic();

    roomLight = 0;
    roomLightChanged = 0;
    shakeAmplitude = 0;
    waterEffect = 0;
    shakeOffset = {};

    for (MessageSlot& slot : messageSlots)
        slot.entry = nullptr;

    inventoryAllowed = 1;
    nextMusic = -1;
    cameraTargetActor = -1;
    cameraTarget = -1;
    // SET_GROUND of the last game would clip this game's bodies.
    groundLevel = 0;
}

void resetGameStateForNewGameOrLoad()
{
    resetGameState();
    // The actor slots were refilled: a hidden horse body has no slot any more.
    forgetHiddenHorse();
    // A half turn cut short by the last game's end belongs to an actor of that
    // game: the new game's actor in that slot must not finish it.
    halfTurnActor = -1;
    halfTurnLatched = 0;
    // The found-life timers are the last game's.
    clearFoundLifeChronos();
}
