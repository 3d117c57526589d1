#pragma once
// Music requests: the piece playing, the one queued behind a fade, which
// source plays it, and the AdLib driver's control entry. Game thread.
#include <cstdint>

extern int16_t currentMusic;      // -1 none, -2 a change waits for a fade
extern int32_t nextMusic;         // -1 none
extern uint32_t musicFadeStart;   // gameTimer stamp of the last fade request
extern bool useAdlibMusic;        // AdLib by choice (first and second game only)
extern bool musicFromCd;          // the current piece plays from the CD-audio source
extern bool musicSilenced;        // the first game's table made silence the piece
extern int32_t musicEnabled;      // music switch of the system menu, 1 at start

// Music number n as the game numbers it; a repeat of currentMusic is ignored.
void playMusic(int32_t n);
// Stops the AdLib piece and the CD music; currentMusic = -1.
void stopMusic();
// Control entry of the AdLib driver (flags 0x10 query, 0x40 stop, 0x80 start
// at volume, 0x8000 set target volume); the driver's answer.
int32_t musicControl(int32_t volume, int32_t flags);
bool isMusicFinished();
// The main loop's music step, once a pass after the scene and the sample
// watchdogs: a fade hands over to nextMusic after 180 ticks, and a piece that
// ended makes way for nextMusic.
void runMusicQueue();
// The live switch between CD audio and AdLib when the option changed; also
// logs the faults the AdLib ticks met in the piece (once a piece).
void updateMusicSource();
