/*
 * Holds the start-up buffers and the engine defines. Lookups walk knownCVarTable in step with
 * CVars, so a define id maps to a slot only if it appears before the -1 end mark and below CVars'
 * size.
 */
#include "data/engineData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "data/pak.h"

uint8_t* screenBuffer = nullptr;
uint8_t uiLayer[kScreenBytes];
uint8_t* Aux = nullptr;
uint8_t* Aux2 = nullptr;

std::vector<int16_t> CVars;
const int32_t* knownCVarTable = nullptr;

// Index: slot; value: the define id the engine code uses for it.
const int32_t kFirstGameCVarTable[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -1};
const int32_t kSecondGameCVarTable[] = {0, 1, 2, 9, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, -1};
const int32_t kThirdGameCVarTable[] = {0, 1, 2, 9, 15, 16, 17, 18, 19, 20, 27, 22, 23, 24, 25, 26, -1};

char* fontData = nullptr;
char* frameSprites = nullptr;
char* samplePriorities = nullptr;
int32_t samplePriorityCount = 0;

static int32_t findCVarSlot(int32_t id)
{
    if (!knownCVarTable)
        return -1;
    // Stops at whichever comes first, CVars' size or the -1 mark: with the third-game table, id 27
    // gives slot 10.
    for (size_t slot = 0; slot < CVars.size() && knownCVarTable[slot] != -1; ++slot) {
        if (knownCVarTable[slot] == id)
            return int32_t(slot);
    }
    return -1;
}

int32_t cvarIndexOf(int32_t id)
{
    const int32_t slot = findCVarSlot(id);
    if (slot >= 0)
        return slot;
    // Quirk: an unknown define reads and writes slot 0; said once per id.
    static std::set<int32_t> s_reported;
    // insert's second is true only the first time an id is seen, so each id logs once.
    if (s_reported.insert(id).second)
        printf("[MAIN] Define %d has no slot in this game, using slot 0\n", id);
    return 0;
}

bool hasCVar(int32_t id)
{
    return findCVarSlot(id) >= 0;
}

void allocateScreenBuffer()
{
    // A second call keeps the existing buffer.
    if (!screenBuffer)
        screenBuffer = static_cast<uint8_t*>(calloc(kScreenBufferBytes, 1));
    if (!screenBuffer)
        fatalFileError("screenBuffer");
}

void clearScreenBuffers()
{
    memset(uiLayer, 0, sizeof uiLayer);
    // Only the picture part is cleared; the 800 spare bytes keep their contents.
    if (screenBuffer)
        memset(screenBuffer, 0, kScreenBytes);
}
