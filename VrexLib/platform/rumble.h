#pragma once
// Gamepad rumble of game events, and the infinite-life cheat. Both watch the
// hero's life variable; everything runs on the game thread.
#include <cstdint>

// Per-game rule of the infinite-life cheat (the third game has none: it undoes
// only the losses that follow a hit).
struct InfiniteLifeRule {
    int32_t lifeVar;     // index in vars
    int16_t floor;       // life kept at least
    int16_t lethalDrop;  // a drop this large is a scripted death; 0: only a drop to exactly 0
};

extern int16_t* watchedLifeVar;
extern int16_t lastLife;
extern bool lastLifeValid;
extern uint32_t hitTime;      // gameTimer of the last hit on the hero
extern bool hitRecorded;
extern int16_t* cheatWatchedVar;   // third game
extern int16_t cheatKeptLife;      // third game
extern int16_t cheatBestLife;      // other games
extern bool cheatDeathLatched;     // other games

// The hero's life variable in vars, or null (no game with one, vars not
// loaded, or the index outside vars).
int16_t* getPlayerLifeVar();
const InfiniteLifeRule* getInfiniteLifeRule();

// The hero's death: strong rumble for 600 ms.
void rumbleDeath();
// Hits and throws of an actor; only the hero's rumble.
void rumbleOnPlayerHit(int32_t actor);
void rumbleOnThrow(int32_t actor);
void markPlayerHit();
bool wasPlayerHitRecently();   // within 60 ticks
// After a game is loaded: the loaded life is not a loss, and the cheat starts
// over from it.
void resetRumbleState();

// Once per main-loop frame.
void watchPlayerLife();
void applyInfiniteLifeCheat();
