#pragma once
// The two inventories and the object in hand. Game thread only.
#include <cstdint>

constexpr int kInventorySize = 50;

extern int16_t currentInventory;                  // 0 or 1
extern int16_t inventoryCount[2];
extern int16_t inHand[2];                         // object held per inventory, -1 none
extern int16_t inventory[2][kInventorySize];
extern int16_t inventoryAllowed;                  // 1: the player may open the inventory
extern int32_t inventoryObjectView[4];            // x1, y1, x2, y2 of the turning-object view

// Entries each list may hold: 30 in the first game and Vethra, 50 after.
int32_t getInventoryCapacity();

// The found-object screen for a world object (mode 0: found by touch).
void foundObject(int32_t object, int32_t mode);
