#pragma once
// On-screen messages posted by scripts and the game. Game thread only.
#include <cstdint>

struct TextEntry;

struct MessageSlot {
    const TextEntry* entry = nullptr;   // null: free
    int16_t timer = 0;                  // ticks shown
};
constexpr int kMessageSlotCount = 5;
extern MessageSlot messageSlots[kMessageSlotCount];

// Shows text textId in a free message slot (restarts it when already shown).
void postMessage(int32_t textId);
