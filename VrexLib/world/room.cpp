// Room change, camera choice and the per-camera lists (linked rooms, draw list).
#include "world/room.h"

#include <algorithm>
#include <cstdio>

#include "data/detect.h"
#include "world/actors.h"
#include "world/collision.h"
#include "world/gameTime.h"

int16_t currentRoom = 0;
int32_t cameraSetupNeeded = 0;
int32_t roomCameraCount = 0;
std::vector<Camera*> roomCameras;
std::vector<const CameraView*> roomCameraViews;
char* roomCameraData[kRoomCameraDataSlots] = {};
char* currentRoomData = nullptr;
int16_t currentCamera = -1;
int32_t chosenCamera = 0;
int16_t foundViewIndex = -1;
int16_t cameraTarget = -1;
int16_t cameraTargetActor = -1;
int32_t roomChangeRequested = 0;
int32_t floorChangeRequested = 0;
int16_t newRoom = 0;
int16_t newFloor = 0;
// Only element 0 is set to 255, marking an empty list until buildLinkedRoomList fills it.
uint8_t linkedRoomList[kLinkedRoomListSize] = {255};
DrawList drawList = {};
int32_t drawListCount = 0;

namespace {

// Freezes the game timer for as long as it lives. Every return of ChangeSalle, early refusals
// included, therefore unfreezes it again.
struct TimerFreeze {
    TimerFreeze() { freezeTimer(); }
    ~TimerFreeze() { unfreezeTimer(); }
};

Camera* currentCameraRecord()
{
    if (currentCamera < 0 || currentCamera >= static_cast<int32_t>(roomCameras.size()))
        return nullptr;
    return roomCameras[currentCamera];
}

const CameraView* findView(const Camera* camera, int32_t room)
{
    if (!camera)
        return nullptr;
    for (const CameraView& v : camera->views)
        if (v.room == room)
            return &v;
    return nullptr;
}

bool targetInView(const CameraView* view, const Actor& target)
{
    // The actor box is divided by 10 before the zone test, so x1 = 1234 becomes 123. A null view
    // never holds the target.
    return view && isPointInCameraZone(target.ZV.x1 / 10, target.ZV.x2 / 10, target.ZV.z1 / 10,
                                       target.ZV.z2 / 10, *view);
}

void addLinkedRoom(int32_t& count, int32_t room)
{
    // The room is stored as one byte, and duplicates are skipped. One place is always kept for the
    // closing 255, so the list holds at most 29 rooms.
    const uint8_t b = static_cast<uint8_t>(room);
    for (int32_t k = 0; k < count; ++k)
        if (linkedRoomList[k] == b)
            return;
    if (count >= kLinkedRoomListSize - 1)
        return;
    linkedRoomList[count++] = b;
    linkedRoomList[count] = 255;
}

} // namespace

void ChangeSalle(int32_t room)
{
    TimerFreeze freeze;
    // A refused room leaves every room and camera global unchanged.
    if (room < 0 || room >= static_cast<int32_t>(rooms.size())) {
        printf("ChangeSalle: roomNumber %d out of range (size %d)\n", room, static_cast<int32_t>(rooms.size()));
        return;
    }
    const Room& next = rooms[room];
    if (gameId <= 2 && next.cameraCount > kRoomCameraDataSlots) {
        // Safety: the raw camera table of these games holds 20 slots.
        printf("[ROOM] ChangeSalle: room %d has %u cameras, more than %d; room change refused\n", room,
               next.cameraCount, kRoomCameraDataSlots);
        return;
    }

    // The old camera and the old room origin are read before currentRoom changes. Without a valid
    // current camera, oldCamera stays -1 and no coordinates are shifted below.
    int32_t oldCamera = -1;
    int32_t oldX = 0, oldY = 0, oldZ = 0;
    if (currentCamera != -1 && currentRoom >= 0 && currentRoom < static_cast<int32_t>(rooms.size()) &&
        currentCamera >= 0 && currentCamera < static_cast<int32_t>(rooms[currentRoom].cameraCount)) {
        const Room& old = rooms[currentRoom];
        oldCamera = old.cameras[currentCamera];
        oldX = old.x;
        oldY = old.y;
        oldZ = old.z;
    }

    // In games up to 2, all 20 camera-data slots are cleared first, so slots past the new room's
    // camera count stay null.
    if (gameId <= 2) {
        currentRoomData = getRoomData(room);
        if (!currentRoomData)
            printf("ChangeSalle: getRoomData(%d) returned null\n", room);
        for (char*& data : roomCameraData)
            data = nullptr;
    }

    currentRoom = static_cast<int16_t>(room);
    roomCameraCount = static_cast<int32_t>(next.cameraCount);
    roomCameras.clear();
    roomCameraViews.assign(next.cameraCount, nullptr);
    int32_t keep = 0;
    // keep becomes the new room's slot that holds the old camera number, so the same camera stays
    // chosen across the change. Slot 0 is used when that camera is absent.
    for (uint32_t i = 0; i < next.cameraCount; ++i) {
        const int16_t c = next.cameras[i];
        if (c == oldCamera)
            keep = static_cast<int32_t>(i);
        // loadFloor dropped camera numbers outside the floor's cameras.
        Camera& camera = cameras[static_cast<size_t>(c)];
        if (gameId <= 2 && floorCamerasData)
            roomCameraData[i] = getCameraData(c);
        roomCameras.push_back(&camera);
        // A camera with no view of this room leaves a null view in its slot.
        roomCameraViews[i] = findView(&camera, room);
    }

    if (oldCamera != -1) {
        // Actor world coordinates shift by ten times the change of room origin. Example: next.x -
        // oldX = 3 gives dx = 30, so worldX drops by 30.
        const int16_t dx = static_cast<int16_t>(10 * (next.x - oldX));
        const int16_t dy = static_cast<int16_t>(10 * (next.y - oldY));
        const int16_t dz = static_cast<int16_t>(10 * (next.z - oldZ));
        for (int32_t i = 0; i < kActorSlotCount; ++i) {
            Actor& a = actorTable[i];
            if (a.worldObjIndex == -1)
                continue;
            // The camera target is not shifted; its world coordinates are reset to its room
            // coordinates.
            if (i == cameraTargetActor) {
                a.worldX = a.roomX;
                a.worldY = a.ROOM_Y;
                a.worldZ = a.roomZ;
            } else {
                // Quirk: X runs the other way from Y and Z in the room-frame rule.
                a.worldX = static_cast<int16_t>(a.worldX - dx);
                a.worldY = static_cast<int16_t>(a.worldY + dy);
                a.worldZ = static_cast<int16_t>(a.worldZ + dz);
            }
        }
    }

    // Requests a camera set-up with chosenCamera and clears the pending room-change request.
    chosenCamera = keep;
    cameraSetupNeeded = 1;
    roomChangeRequested = 0;
}

int32_t cameraAngleMeasure(int32_t cameraBeta, int32_t actorBeta)
{
    // The shorter way round between the two headings, 0..512: the camera that
    // looks most nearly along the target's heading wins.
    const int32_t d = (cameraBeta - actorBeta) & 1023;
    return d > 512 ? 1024 - d : d;
}

void chooseCamera()
{
    // The current camera is kept while the target stays in its view. With no target, nothing
    // changes.
    if (currentCamera != -1) {
        if (cameraTargetActor == -1)
            return;
        if (cameraTargetActor >= 0 && cameraTargetActor < kActorSlotCount && currentCamera >= 0 &&
            currentCamera < static_cast<int32_t>(roomCameraViews.size()) &&
            targetInView(roomCameraViews[currentCamera], actorTable[cameraTargetActor]))
            return;
    }
    if (cameraTargetActor < 0 || cameraTargetActor >= kActorSlotCount)
        return;
    const Actor& target = actorTable[cameraTargetActor];
    // 32000 exceeds any measure, so the first camera seeing the target is always taken. Only a
    // strictly smaller measure replaces it, so ties keep the lower slot.
    int32_t best = 32000;
    int32_t found = -1;
    const int32_t slots = std::min<int32_t>(roomCameraCount, static_cast<int32_t>(roomCameraViews.size()));
    for (int32_t i = 0; i < slots; ++i) {
        if (!targetInView(roomCameraViews[i], target))
            continue;
        const int32_t m = cameraAngleMeasure(roomCameras[i]->beta, target.BETA);
        if (m < best) {
            best = m;
            found = i;
        }
    }
    // When no camera sees the target, the current camera stays and no set-up is requested.
    if (found == -1)
        found = currentCamera;
    if (found != currentCamera) {
        chosenCamera = found;
        cameraSetupNeeded = 1;
    }
}

void buildLinkedRoomList()
{
    int32_t count = 0;
    // The list is rebuilt from empty. It takes the rooms of the current room's type-0 scene zones
    // first, then each room the current camera views.
    linkedRoomList[0] = 255;
    if (currentRoom >= 0 && currentRoom < static_cast<int32_t>(rooms.size()))
        for (const RoomBox& zone : rooms[currentRoom].sceneZones)
            if (zone.type == 0)
                addLinkedRoom(count, static_cast<int32_t>(zone.param));
    if (const Camera* camera = currentCameraRecord())
        for (const CameraView& view : camera->views)
            addLinkedRoom(count, view.room);
}

int32_t isLinkedRoom(int32_t room)
{
    // Scanning stops at the first 255 or after all 30 bytes.
    for (int32_t k = 0; k < kLinkedRoomListSize && linkedRoomList[k] != 255; ++k)
        if (linkedRoomList[k] == room)
            return 1;
    return 0;
}

bool addToDrawList(int32_t entry)
{
    // A negative count is refused as well.
    if (drawListCount < 0 || drawListCount >= kDrawListSize) {
        printf("[ROOM] Draw list full, entry %d dropped\n", entry);
        return false;
    }
    drawList[drawListCount++] = entry;
    return true;
}

void buildVisibleActorList()
{
    // Only actor slots are listed. Slots without a body, in a room the current camera has no view
    // of, or failing isActorVisibleInCamera are left out.
    drawListCount = 0;
    const Camera* camera = currentCameraRecord();
    for (int32_t i = 0; i < kActorSlotCount; ++i) {
        Actor& a = actorTable[i];
        if (a.worldObjIndex == -1 || a.BODY == -1)
            continue;
        if (!findView(camera, a.ROOM) || !isActorVisibleInCamera(a))
            continue;
        addToDrawList(i);
        if (!(a.flags & (kActorAnimated | kActorNeverStill)))
            a.flags |= kActorStill;
    }
}

bool isActorVisibleInCamera(const Actor& actor)
{
    // The rules are tried in order. Game 0 draws every actor, game 1 draws non-sprites in the
    // current room, and games 2 and 3 always draw the camera target.
    const bool sprite = (actor.flags & kActorSprite) != 0;
    if (gameId == 0)
        return true;
    if (gameId == 1 && actor.ROOM == currentRoom && !sprite)
        return true;
    if ((gameId == 2 || gameId == 3) && cameraTargetActor >= 0 && cameraTargetActor < kActorSlotCount &&
        &actor == &actorTable[cameraTargetActor])
        return true;
    const CameraView* view = findView(currentCameraRecord(), actor.ROOM);
    // With no view of the actor's room, non-sprites are drawn and sprites are not. A view without
    // visibility rectangles draws the actor except in games 2 and 3.
    if (!view)
        return !sprite;
    const bool laterSeries = gameId == 2 || gameId == 3;
    if (view->visibilityRects.empty())
        return !laterSeries;
    // Sprites test their room position alone; others test their position plus the pending step.
    // Outside games 2 and 3, a non-sprite also passes when its box overlaps a rectangle.
    const int32_t px = sprite ? actor.roomX : actor.roomX + actor.stepX;
    const int32_t pz = sprite ? actor.roomZ : actor.roomZ + actor.stepZ;
    for (const ZoneRect& r : view->visibilityRects) {
        if (r.x1 <= px && px <= r.x2 && r.z1 <= pz && pz <= r.z2)
            return true;
        if (!sprite && !laterSeries && actor.ZV.x2 >= r.x1 && actor.ZV.x1 <= r.x2 && actor.ZV.z2 >= r.z1 &&
            actor.ZV.z1 <= r.z2)
            return true;
    }
    return false;
}

int32_t findCameraViewOfRoom(int32_t room)
{
    // Reset first, so foundViewIndex is -1 whenever 0 is returned.
    foundViewIndex = -1;
    const Camera* camera = currentCameraRecord();
    if (!camera)
        return 0;
    for (size_t i = 0; i < camera->views.size(); ++i) {
        if (camera->views[i].room == room) {
            foundViewIndex = static_cast<int16_t>(i);
            return 1;
        }
    }
    return 0;
}
