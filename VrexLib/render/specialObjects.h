#pragma once
// Special objects: the effect actors (flag 0x20) of kinds 0 to 5 that
// InitSpecialObjet starts, aged by the frame's ticks each time they are drawn
// and removed when their time is up. drawSpecialObject is in render/scene.h.
// Game thread only.
#include <cstdint>

struct Actor;

// Kind 5: ticks steps of every particle of block (colour, count, then x, y,
// z, vx, vy, vz each), then the spheres; count is cut to blockSize.
void updateSpecialParticles(Actor& actor, uint8_t* block, int32_t blockSize, int32_t ticks);
// Kind 4: the smoke's ellipse for the screen effects and its catch test.
void drawCigarSmoke(int32_t actorSlot);

// The smoke's edge noise, single precision.
float noiseHash(float x, float y);
float valueNoise(float x, float y);

// gameTimer of the smoke's last catch; valid once cigarSmokeHasCaught.
extern uint32_t cigarSmokeLastCatch;
extern bool cigarSmokeHasCaught;
// Seconds of the steady clock that turn the smoke's noise (tests set it).
extern double (*cigarSmokeClock)();
