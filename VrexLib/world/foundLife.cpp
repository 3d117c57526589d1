// Found lives: an object's FOUND_LIFE script, run for its actor or for a
// scratch actor borrowed for the run.
#include "world/foundLife.h"

#include <cstdio>

#include "data/hqr.h"
#include "life/life.h"
#include "world/actors.h"
#include "world/gameTime.h"
#include "world/world.h"

std::map<int32_t, FoundLifeChrono> foundLifeChronos;

void clearFoundLifeChronos()
{
    foundLifeChronos.clear();
}

namespace {

// The running script's entry as the life cache holds it now, and its size.
const uint8_t* fetchLifeEntry(int32_t lifeNum, size_t& size)
{
    size = 0;
    const char* entry = lifeHqrCache ? lifeHqrCache->get(lifeNum) : nullptr;
    if (!entry)
        return nullptr;
    for (int32_t i = 0; i < lifeHqrCache->slotsUsed; ++i)
        if (lifeHqrCache->slots[i].data == entry) {
            size = lifeHqrCache->slots[i].size;
            break;
        }
    return reinterpret_cast<const uint8_t*>(entry);
}

int32_t highestFreeSlot()
{
    for (int32_t slot = kActorSlotCount - 1; slot >= 0; --slot)
        if (actorTable[slot].worldObjIndex == -1)
            return slot;
    return -1;
}

// The scratch actor's CHRONO: the object's timer runs on across gaps of up
// to 30 ticks and stands still across longer ones.
uint32_t scratchChrono(int32_t object)
{
    const uint32_t g = gameTimer;
    const auto it = foundLifeChronos.find(object);
    if (it == foundLifeChronos.end())
        return g;
    const uint32_t e = it->second.chrono, d = it->second.at;
    if (!(e <= d && d <= g))
        return g;
    return g - d <= 30 ? e : e + (g - d);
}

void runWithScratchActor(int32_t object, int32_t foundLife)
{
    const int32_t slot = highestFreeSlot();
    if (slot < 0) {
        printf("[INV] Found life of object %d: no free actor slot, not run\n", object);
        return;
    }
    Actor& a = actorTable[slot];
    currentActor = lifeActor = &a;
    currentActorIndex = lifeActorIndex = slot;
    a.worldObjIndex = static_cast<int16_t>(object);
    a.LIFE = a.BODY = a.trackMode = a.ROOM = a.lifeMode = a.ANIM = -1;
    a.flags = 0;
    a.CHRONO = scratchChrono(object);
    processLife(foundLife, true);
    foundLifeChronos[object] = {a.CHRONO, gameTimer};
    a.worldObjIndex = -1;
}

}   // namespace

void runFoundLife(int32_t object)
{
    if (object == -1)
        return;
    if (object < 0 || object >= static_cast<int32_t>(worldObj.size())) {
        // Called every pass for the object in hand: say it once per value.
        static int32_t lastReported = -1;
        if (object != lastReported)
            printf("[INV] Found life of object %d: no such object (%d objects)\n", object,
                   static_cast<int32_t>(worldObj.size()));
        lastReported = object;
        return;
    }
    const WorldObj& o = worldObj[object];
    if (o.FOUND_LIFE == -1)
        return;
    const int32_t foundLife = o.FOUND_LIFE;

    Actor* const savedActor = currentActor;
    const int32_t savedActorIndex = currentActorIndex;
    Actor* const savedLifeActor = lifeActor;
    const int32_t savedLifeActorIndex = lifeActorIndex;
    const bool scriptRunning = currentLifeNum != -1 && lifePtr != nullptr;
    const int32_t savedLifeNum = currentLifeNum;
    const ptrdiff_t savedWords = scriptRunning && lifeStart ? (lifePtr - lifeStart) / 2 : 0;

    if (o.actorIndex != -1)
        processLife(foundLife, true);
    else
        runWithScratchActor(object, foundLife);

    currentActor = savedActor;
    currentActorIndex = savedActorIndex;
    lifeActor = savedLifeActor;
    lifeActorIndex = savedLifeActorIndex;
    if (!scriptRunning)
        return;
    currentLifeNum = savedLifeNum;
    // The cache may have moved the running script: its cursor is re-based on
    // the entry fetched again. When the entry is gone the restored cursor stays.
    size_t size = 0;
    const uint8_t* entry = fetchLifeEntry(savedLifeNum, size);
    if (!entry || static_cast<size_t>(savedWords) * 2 > size)
        return;
    lifeStart = entry;
    lifeEnd = entry + size;
    lifePtr = entry + savedWords * 2;
}
