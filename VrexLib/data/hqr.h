#pragma once
// HQR caches: PAK entries read once by number and kept, raw or decoded, until
// the cache is cleared or replaced. No eviction; look-ups scan the used slots.
// Game thread only.
#include <cstdint>
#include <string>
#include <vector>

struct Anim;
struct Body;
struct SpriteSet;

constexpr int32_t kHqrSlotCount = 2000;

enum class HqrContent : uint8_t { none, raw, anim, body, spriteSet, memory };

struct HqrSlot {
    int32_t index = -1;   // PAK entry index, or the memory key
    uint16_t size = 0;    // bytes charged to the budget
    void* data = nullptr; // null: empty
    HqrContent content = HqrContent::none;
};

struct HqrCache {
    std::string name;          // archive without ".PAK", or "_MEMORY_"
    uint16_t budget = 0;       // bytes
    uint16_t budgetLeft = 0;   // 16-bit on purpose: only the memory cache tests it
    uint16_t slotCount = kHqrSlotCount;
    uint16_t slotsUsed = 0;    // one past the highest slot filled since the last clear
    std::vector<HqrSlot> slots;

    HqrCache(const char* cacheName, uint16_t cacheBudget);
    ~HqrCache();   // frees everything the slots hold
    HqrCache(const HqrCache&) = delete;
    HqrCache& operator=(const HqrCache&) = delete;

    // Owned by the cache; null for a negative index, a missing or empty
    // entry, one as large as the budget, or no free slot.
    char* get(int32_t index);
    Anim* getAnim(int32_t index);
    Body* getBody(int32_t index);
    SpriteSet* getSpriteSet(int32_t index);
    void clearAnims();
    void clearBodies();

    // Memory cache: blocks by key (0..32767, unique among live blocks).
    int32_t allocMemoryEntry(int32_t size);   // key, or -1
    void* findMemoryEntry(int32_t key);
    void freeMemoryEntry(int32_t key);

private:
    void* fetch(int32_t index, HqrContent content);
    int32_t findSlot(int32_t index) const;
    void clearAll();
};

HqrCache* createHqrCache(const char* name, uint16_t budget);
HqrCache* createDecodedHqrCache(const char* name, uint16_t budget);
HqrCache* createMemoryHqrCache(uint16_t budget);

extern int32_t memoryKeyCounter;   // key of the next memory block

extern HqrCache* musicHqrCache;      // "LISTMUS", 44,464
extern HqrCache* sampleHqrCache;     // "LISTSAMP" ("SAMPLES" in Quenmar), 64,000
extern HqrCache* memoryHqrCache;     // "_MEMORY_", 10,000
extern HqrCache* lifeHqrCache;       // "LISTLIFE", 65,000
extern HqrCache* trackHqrCache;      // "LISTTRAK", 20,000
extern HqrCache* spriteSetHqrCache;  // "LISTHYB", 20,000 (not in the first game)
extern HqrCache* bodyHqrCache;       // "LISTBODY" / "LISTBOD2", 37,000
extern HqrCache* animHqrCache;       // "LISTANIM" / "LISTANI2", 30,000
extern HqrCache* matHqrCache;        // "LISTMAT", 64,000 (not in the first game)
