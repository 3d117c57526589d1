#pragma once
// The loaded floor: rooms (origin, hard-collision boxes, scene zones, the
// cameras that watch them) and cameras (angles, position, projection and one
// view per room they see). Replaced as a whole by the next loadFloor.
#include <cstddef>
#include <cstdint>
#include <vector>

// Box of a room's frame in world units (1 room unit = 10 world units).
struct Zv {
    int32_t x1 = 0, x2 = 0;
    int32_t y1 = 0, y2 = 0;
    int32_t z1 = 0, z2 = 0;
};

struct RoomBox {
    Zv zv;
    uint32_t type = 0;    // scene zones: 0 room change, 8 material, 9 hard ground, 10 stage
    uint32_t param = 0;   // zero-extended u16
};

struct Room {
    uint32_t cameraCount = 0;
    uint32_t hardColCount = 0;
    std::vector<RoomBox> hardCols;
    uint32_t sceneZoneCount = 0;
    std::vector<RoomBox> sceneZones;
    int32_t x = 0, y = 0, z = 0;    // origin, room units
    std::vector<int16_t> cameras;   // camera numbers of the floor
};

struct ZoneRect {
    int16_t x1 = 0, z1 = 0, x2 = 0, z2 = 0;
};

struct ZonePoint {
    int16_t x = 0, z = 0;   // room units
};

struct CameraView {
    int16_t room = 0;
    int16_t maskListOffset = 0;         // from the camera record's start
    int16_t zoneListOffset = 0;
    int16_t floorAnimListOffset = 0;    // 0: none (always 0 in the first game)
    int16_t visibilityListOffset = 0;   // 0: none (always 0 in the first game)
    std::vector<std::vector<ZoneRect>> maskZones;       // per mask (not the first game)
    std::vector<std::vector<ZonePoint>> zones;          // closed: last point = first
    std::vector<std::vector<ZoneRect>> floorAnimZones;  // per floor animation
    std::vector<ZoneRect> visibilityRects;              // world units
};

struct Camera {
    int16_t alpha = 0, beta = 0, gamma = 0;   // 10-bit
    int16_t x = 0, y = 0, z = 0;              // room units
    int16_t depthOffset = 0;
    int16_t scaleX = 0, scaleY = 0;
    uint16_t viewCount = 0;
    std::vector<CameraView> views;
};

extern int16_t currentFloor;
extern std::vector<Room> rooms;       // index = room number
extern std::vector<Camera> cameras;   // index = camera number
// Raw blocks of a floor stored as "ETAGE%02d" entries 0 and 1 (malloc), or null.
extern char* floorRoomsData;
extern char* floorCamerasData;
extern int32_t floorRoomsSize;
extern int32_t floorCamerasSize;

void loadFloor(int32_t floor);
int32_t getRoomCount();
// Raw record of room inside floorRoomsData, or null (no block, bad index).
char* getRoomData(int32_t room);
// Raw record of camera inside floorCamerasData, or null; size gets the bytes
// from the record to the block's end.
char* getCameraData(int32_t camera, size_t* size = nullptr);
void copyZv(const Zv& source, Zv& destination);
uint16_t getDistanceXZ(int32_t x1, int32_t z1, int32_t x2, int32_t z2);
