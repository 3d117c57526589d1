#pragma once
// The current room and its cameras: room change, camera choice and the lists
// derived per camera (linked rooms, draw list). Game thread only.
#include <cstdint>
#include <vector>

#include "world/floor.h"

struct Actor;

extern int16_t currentRoom;
extern int32_t cameraSetupNeeded;   // 0 done, 1 set up, 2 set up and redraw everything
extern int32_t roomCameraCount;
extern std::vector<Camera*> roomCameras;              // one per camera slot of the room
extern std::vector<const CameraView*> roomCameraViews;   // the slot's view of the current room, or null
constexpr int kRoomCameraDataSlots = 20;
extern char* roomCameraData[kRoomCameraDataSlots];   // games 0-2: raw camera records, or null
extern char* currentRoomData;                          // games 0-2: raw room record, or null
extern int16_t currentCamera;                          // slot on screen, -1 none
extern int32_t chosenCamera;                           // slot for the next camera set-up
extern int16_t foundViewIndex;
extern int16_t cameraTarget;        // world object the camera follows, -1 none
extern int16_t cameraTargetActor;   // its actor slot, -1 none

// Requests served by the main loop.
extern int32_t roomChangeRequested;
extern int32_t floorChangeRequested;
extern int16_t newRoom;
extern int16_t newFloor;

constexpr int kLinkedRoomListSize = 30;
extern uint8_t linkedRoomList[kLinkedRoomListSize];   // room bytes, then 255

// Entries: actor slots (0..49), and 0x8000 + floor-animation slot (0..19).
// Room for all 50 actors and all 20 floor animations at once.
constexpr int kDrawListSize = 50 + 20;
constexpr int32_t kDrawListFloorAnim = 0x8000;
using DrawList = int32_t[kDrawListSize];
extern DrawList drawList;
extern int32_t drawListCount;
// Appends an entry; false (logged) when the list is full.
bool addToDrawList(int32_t entry);

void ChangeSalle(int32_t room);
void chooseCamera();
void buildLinkedRoomList();
int32_t isLinkedRoom(int32_t room);
void buildVisibleActorList();
bool isActorVisibleInCamera(const Actor& actor);
int32_t findCameraViewOfRoom(int32_t room);
// Non-negative measure by which chooseCamera ranks candidate cameras.
int32_t cameraAngleMeasure(int32_t cameraBeta, int32_t actorBeta);
