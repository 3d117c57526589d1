#pragma once
// The found life of a world object: the FOUND_LIFE script through which
// every inventory action and the object in hand take effect. Game thread only.
#include <cstdint>
#include <map>

// Per object: the scratch actor's CHRONO at the end of its last found-life
// run and the game time then, so the object's timer runs on across short
// gaps. Emptied when a saved game is loaded.
struct FoundLifeChrono {
    uint32_t chrono = 0;
    uint32_t at = 0;
};
extern std::map<int32_t, FoundLifeChrono> foundLifeChronos;

// Runs object's found life; nothing for -1 or an object without one. An
// object without an actor borrows the highest free slot; with none free the
// run is skipped (logged).
void runFoundLife(int32_t object);
void clearFoundLifeChronos();
