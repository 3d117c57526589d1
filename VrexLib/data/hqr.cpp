/*
 * Keeps entries of PAK files in fixed-size slot tables, one HqrCache per resource kind, each
 * reachable through a global pointer. fetch serves every getter. A hit is returned only when the
 * slot holds the same kind. A miss freezes the game timer, sizes the entry, loads it into a zeroed
 * buffer, decodes anims, bodies and sprite sets, and stores the result in the first empty slot.
 * The memory cache reuses the same slots for calloc'ed blocks found by keys below 0x8000, and
 * freeSlotData releases each slot according to its content kind.
 */
#include "data/hqr.h"

// Index:
//   --- Slots ---          free, find, clear
//   --- Getters ---        get, getAnim, getBody, getSpriteSet
//   --- Memory cache ---   allocMemoryEntry, findMemoryEntry, freeMemoryEntry

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "data/anim.h"
#include "data/body.h"
#include "data/pak.h"
#include "render/spriteSet.h"
#include "world/gameTime.h"

// The next memory key to try; one counter shared by every cache.
int32_t memoryKeyCounter = 0;

HqrCache* musicHqrCache = nullptr;
HqrCache* sampleHqrCache = nullptr;
HqrCache* memoryHqrCache = nullptr;
HqrCache* lifeHqrCache = nullptr;
HqrCache* trackHqrCache = nullptr;
HqrCache* spriteSetHqrCache = nullptr;
HqrCache* bodyHqrCache = nullptr;
HqrCache* animHqrCache = nullptr;
HqrCache* matHqrCache = nullptr;

namespace {

// Memory keys live in a 16-bit field of the effect actors.
constexpr int32_t kMemoryKeyLimit = 0x8000;

// Each kind is released the way it was made: delete for decoded objects, free for calloc'ed
// blocks. The slot is left empty, so a second call does nothing.
void freeSlotData(HqrSlot& slot)
{
    switch (slot.content) {
    case HqrContent::anim: delete static_cast<Anim*>(slot.data); break;
    case HqrContent::body: delete static_cast<Body*>(slot.data); break;
    case HqrContent::spriteSet: {
        SpriteSet* set = static_cast<SpriteSet*>(slot.data);
        destroySpriteSet(*set);
        delete set;
        break;
    }
    case HqrContent::raw:
    case HqrContent::memory: free(slot.data); break;
    case HqrContent::none: break;
    }
    slot.data = nullptr;
    slot.content = HqrContent::none;
}

// Ends the freeze of a cache miss on every return.
struct TimerFreeze {
    TimerFreeze() { freezeTimer(); }
    ~TimerFreeze() { unfreezeTimer(); }
    TimerFreeze(const TimerFreeze&) = delete;
    TimerFreeze& operator=(const TimerFreeze&) = delete;
};

}  // namespace

// --- Slots ---

HqrCache::HqrCache(const char* cacheName, uint16_t cacheBudget)
    : name(cacheName), budget(cacheBudget), budgetLeft(cacheBudget), slots(kHqrSlotCount)
{
}

HqrCache::~HqrCache()
{
    for (HqrSlot& slot : slots)
        freeSlotData(slot);
}

int32_t HqrCache::findSlot(int32_t index) const
{
    // Only slots below slotsUsed that hold data are searched.
    for (int32_t i = 0; i < slotsUsed; ++i)
        if (slots[i].data && slots[i].index == index)
            return i;
    return -1;
}

void HqrCache::clearAll()
{
    // Restores the whole budget and frees every slot.
    budgetLeft = budget;
    slotsUsed = 0;
    for (HqrSlot& slot : slots)
        freeSlotData(slot);
}

// Both clear the whole cache, not just entries of one kind.
void HqrCache::clearAnims()
{
    clearAll();
}

void HqrCache::clearBodies()
{
    clearAll();
}

// --- Getters ---

void* HqrCache::fetch(int32_t index, HqrContent content)
{
    if (index < 0)
        return nullptr;
    const int32_t hit = findSlot(index);
    if (hit >= 0) {
        // Safety: a slot filled by another getter is never handed out as this
        // kind (hqrTest GetterKindsDoNotMix).
        if (slots[hit].content != content) {
            printf("[HQR] %s entry %d is held as another kind, skipping\n", name.c_str(), index);
            return nullptr;
        }
        return slots[hit].data;
    }

    TimerFreeze freeze;   // loading takes no game time
    // A size of 0 or less is taken as an absent entry. An entry as large as the budget is refused,
    // e.g. budget 5000 and size 5000.
    const int32_t size = getPakSize(name.c_str(), index);
    if (size <= 0)
        return nullptr;
    if (size >= budget) {
        printf("[HQR] %s entry %d too large (%d >= %d), skipping\n", name.c_str(), index, size, budget);
        return nullptr;
    }
    int32_t freeSlot = -1;
    // Unlike findSlot, this searches all slots; slotsUsed is raised below to cover the one filled.
    for (int32_t i = 0; i < kHqrSlotCount; ++i)
        if (!slots[i].data) {
            freeSlot = i;
            break;
        }
    if (freeSlot < 0) {
        printf("[HQR] %s no free HQR entry for index %d, skipping\n", name.c_str(), index);
        return nullptr;
    }

    // Zeroed, so a read that fails after the size was known leaves zeros.
    uint8_t* bytes = static_cast<uint8_t*>(calloc(static_cast<size_t>(size), 1));
    if (!bytes)
        return nullptr;
    loadPakToPtr(name.c_str(), index, bytes, static_cast<size_t>(size));
    void* data = bytes;
    // Raw entries keep the loaded buffer. For decoded kinds the decoder's object replaces the
    // buffer, which is then freed, so a decoded result cannot point into it.
    switch (content) {
    case HqrContent::anim: data = decodeAnim(bytes, size); break;
    case HqrContent::body: data = decodeBody(bytes, size); break;
    case HqrContent::spriteSet: {
        SpriteSet* set = new SpriteSet;
        parseSpriteSet(*set, bytes, static_cast<uint32_t>(size));
        data = set;
        break;
    }
    default: break;
    }
    if (data != bytes)
        free(bytes);

    HqrSlot& slot = slots[freeSlot];
    slot.index = index;
    // Fits in 16 bits because size is below a 16-bit budget.
    slot.size = static_cast<uint16_t>(size);
    slot.data = data;
    slot.content = content;
    // slotsUsed grows to one past the highest filled slot and drops only in clearAll.
    slotsUsed = static_cast<uint16_t>(std::max<int32_t>(slotsUsed, freeSlot + 1));
    // Quirk: 16-bit and never tested by the getters, so a cache can hold more than its budget.
    budgetLeft = static_cast<uint16_t>(budgetLeft - size);
    return data;
}

char* HqrCache::get(int32_t index)
{
    return static_cast<char*>(fetch(index, HqrContent::raw));
}

Anim* HqrCache::getAnim(int32_t index)
{
    return static_cast<Anim*>(fetch(index, HqrContent::anim));
}

Body* HqrCache::getBody(int32_t index)
{
    return static_cast<Body*>(fetch(index, HqrContent::body));
}

SpriteSet* HqrCache::getSpriteSet(int32_t index)
{
    return static_cast<SpriteSet*>(fetch(index, HqrContent::spriteSet));
}

// --- Memory cache ---

int32_t HqrCache::allocMemoryEntry(int32_t size)
{
    // Unlike fetch, this refuses a block larger than the budget left.
    if (size < 0 || budgetLeft < size)
        return -1;
    int32_t slotIndex = -1;
    // A hole below slotsUsed is reused first; otherwise the table grows by one slot.
    for (int32_t i = 0; i < slotsUsed; ++i)
        if (!slots[i].data) {
            slotIndex = i;
            break;
        }
    if (slotIndex < 0) {
        if (slotsUsed >= kHqrSlotCount)
            return -1;
        slotIndex = slotsUsed++;
    }
    // A zero-size request still gets one byte, so the slot counts as occupied.
    void* block = calloc(static_cast<size_t>(std::max(size, 1)), 1);
    if (!block)
        return -1;
    // Safety: keys wrap below 32,768 and skip those still in use, so a long run
    // never hands out a key the 16-bit field cannot hold or two live blocks
    // share one (hqrTest MemoryKeysStayInSixteenBitsAndUnique).
    int32_t key = memoryKeyCounter % kMemoryKeyLimit;
    while (findSlot(key) >= 0)
        key = (key + 1) % kMemoryKeyLimit;
    memoryKeyCounter = (key + 1) % kMemoryKeyLimit;

    HqrSlot& slot = slots[slotIndex];
    slot.index = key;
    slot.size = static_cast<uint16_t>(size);
    slot.data = block;
    slot.content = HqrContent::memory;
    budgetLeft = static_cast<uint16_t>(budgetLeft - size);
    return key;
}

void* HqrCache::findMemoryEntry(int32_t key)
{
    if (key < 0)
        return nullptr;
    const int32_t i = findSlot(key);
    return i >= 0 ? slots[i].data : nullptr;
}

void HqrCache::freeMemoryEntry(int32_t key)
{
    if (key < 0)
        return;
    const int32_t i = findSlot(key);
    if (i < 0)
        return;
    // The size is added back before the slot is emptied, since freeing clears it.
    budgetLeft = static_cast<uint16_t>(budgetLeft + slots[i].size);
    freeSlotData(slots[i]);
}

// --- Creation ---

HqrCache* createHqrCache(const char* name, uint16_t budget)
{
    // Both creators build the same cache; the content kind comes from the getter used.
    return new HqrCache(name, budget);
}

HqrCache* createDecodedHqrCache(const char* name, uint16_t budget)
{
    return new HqrCache(name, budget);
}

HqrCache* createMemoryHqrCache(uint16_t budget)
{
    return new HqrCache("_MEMORY_", budget);
}

void destroySpriteSet(SpriteSet& set)
{
    // shrink_to_fit gives back the frames' storage, not just their count.
    set.frames.clear();
    set.frames.shrink_to_fit();
}
