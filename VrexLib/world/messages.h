#pragma once
// On-screen messages posted by scripts and the game, drawn and aged by the
// scene drawing every frame. Game thread only.
#include <cstdint>

struct TextEntry;

struct MessageSlot {
    const TextEntry* entry = nullptr;   // null: free
    int16_t timer = 0;                  // ticks shown
};
constexpr int kMessageSlotCount = 5;
extern MessageSlot messageSlots[kMessageSlotCount];

// Shows text textId in the first free of the five slots, or restarts its
// time when a slot shows it already; dropped when all five are in use.
void postMessage(int32_t textId);
// Ages the messages by frameTicks and draws them into uiLayer, bottom line
// at y 184, gathering their area into bodyScreenBox; 1 when any slot was
// in use, else 0.
int32_t drawMessages();
