#pragma once
// Far-to-near order of the frame's actor entries (game thread): pairwise
// verdicts from the actors' boxes for pairs whose screen rectangles touch,
// ordered topologically, farthest first among the free choices.
#include <cstdint>

#include "world/floor.h"

// Game time of the last "[ORDER] contradiction" report.
extern uint32_t lastOrderLogTick;

// 1 when a lies in front of b as seen from cameraPosition (a drawn after
// b), -1 when b lies in front of a, 0 when separated axes disagree. Both
// boxes in the current room's frame.
int32_t compareDrawOrder(const Zv& a, const Zv& b);

// Reorders the first drawListCount entries of drawList (actor slots), the
// farthest at position 0. Fewer than 2 entries: unchanged.
void sortDrawList();
// The main loop's entry (world/mainLoop.h): sortDrawList.
void sortDrawOrder();
