#pragma once
// The two inventories, the found-object screen and the inventory screen.
// Game thread only.
#include <cstdint>
#include <map>

struct Body;

constexpr int kInventorySize = 50;

extern int16_t currentInventory;                  // 0 or 1
extern int16_t inventoryCount[2];
extern int16_t inHand[2];                         // object held per inventory, -1 none
extern int16_t inventory[2][kInventorySize];
extern int16_t inventoryAllowed;                  // 1: the player may open the inventory
extern int32_t inventoryObjectView[4];            // x1, y1, x2, y2 of the turning-object view

// The screens' state: the body turning in the object view, the actions of
// the selected object (text ids 23..33), the last moves of the highlight
// bars (screen milliseconds, for their bounce).
extern int32_t foundBodyIndex;
extern Body* foundBody;
extern int32_t objectViewAngle;
extern uint32_t objectViewTime;
extern int16_t inventoryActions[5];
extern int32_t inventoryActionCount;
extern uint64_t listMoveTime, actionMoveTime;
// World object -> game time its offer was last declined; lives for the run.
extern std::map<int32_t, uint32_t> recentFoundOffers;

// Entries each list may hold: 30 in the first game and Vethra, 50 after.
int32_t getInventoryCapacity();

// The found-object screen for a world object; param 0 when the player
// walked into it, non-zero from the life scripts.
void foundObject(int32_t object, int32_t param);
// The inventory screen: pick a carried object and one of its actions; a
// chosen action runs the object's found life after the screen closes.
void runInventory();

// Drawing helpers of the two screens. drawInventoryList returns the world
// object of row `selected` (0 when none is drawn).
void drawFoundObjectScreen(int32_t choice, int32_t nameId, int32_t distance);
int32_t drawInventoryList(int32_t firstRow, int32_t selected, int32_t colour);
void drawInventoryActions(int32_t selectedRow);
