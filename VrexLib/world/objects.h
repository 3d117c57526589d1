#pragma once
// Placing, taking, dropping and throwing objects, and the movement step they
// share with the actors. Game thread only.
#include <cstdint>

extern int32_t moveStep[3];   // x, y, z of the current movement step

// moveStep x and z = the step (x, z) turned by angle (10-bit).
void setMoveStep(int32_t x, int32_t z, int32_t angle);
// Flag 0x0001 cleared, 0x0004 and 0x0008 set.
void setActorStillFlags(int32_t slot);
