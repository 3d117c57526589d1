// New game: the world, a floor, a room and its camera, then the main loop.
#include "world/gameFlow.h"

#include <cstdio>

#include "world/camera.h"
#include "world/floor.h"
#include "world/foundLife.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/track.h"
#include "world/world.h"

void startGame(int32_t floor, int32_t room, int32_t mode)
{
    printf("[MAIN] Start sequence: new game at floor %d, room %d (mode %d)\n", floor, room, mode);
    loadWorldData();
    resetGameState();
    clearSaveExtraData();
    // The actor slots were refilled: a hidden horse body has no slot any more.
    forgetHiddenHorse();
    // A half turn cut short by the last game's end belongs to an actor of that
    // game: the new game's actor in that slot must not finish it.
    halfTurnActor = -1;
    halfTurnLatched = 0;
    // As at a load: the found-life timers are the last game's.
    clearFoundLifeChronos();
    loadFloor(floor);
    currentCamera = -1;
    ChangeSalle(room);
    chosenCamera = 0;
    cameraSetupNeeded = 2;
    setupCamera();
    mainLoop(mode);
}
