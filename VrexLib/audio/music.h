#pragma once
// Music requests: the piece playing, the one queued behind a fade, and the
// AdLib driver's control entry. Game thread.
#include <cstdint>

extern int16_t currentMusic;      // -1 none, -2 a change waits for a fade
extern int32_t nextMusic;         // -1 none
extern uint32_t musicFadeStart;   // gameTimer stamp of the last fade request

void playMusic(int32_t n);
// Stops the AdLib piece or CD track; currentMusic = -1.
void stopMusic();
// Control entry of the AdLib driver (flags 0x10 query, 0x40 stop, 0x80 start
// at volume, 0x8000 set target volume); the driver's answer.
int32_t musicControl(int32_t volume, int32_t flags);
