// New game: the world, a floor, a room and its camera, then the main loop.
#include "world/gameFlow.h"

#include <cstdio>

#include "world/camera.h"
#include "world/floor.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/world.h"

void startGame(int32_t floor, int32_t room, int32_t mode)
{
    printf("[MAIN] Start sequence: new game at floor %d, room %d (mode %d)\n", floor, room, mode);
    loadWorldData();
    resetGameStateForNewGameOrLoad();
    clearSaveExtraData();
    loadFloor(floor);
    currentCamera = -1;
    ChangeSalle(room);
    chosenCamera = 0;
    cameraSetupNeeded = 2;
    setupCamera();
    mainLoop(mode);
}
