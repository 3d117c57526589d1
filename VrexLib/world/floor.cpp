// Floors: rooms and cameras, read from the two blocks of "ETAGE" or from
// one PAK entry per room and per camera.
//   --- Bounded reading ---    Span
//   --- Rooms ---              getRoomCount, getRoomData, parseRoom
//   --- Cameras ---            parseCamera and its lists
//   --- loadFloor ---
#include "world/floor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/detect.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "data/pak.h"
#include "platform/osystem.h"
#include "render/services.h"
#include "world/room.h"

int16_t currentFloor = 0;
std::vector<Room> rooms;
std::vector<Camera> cameras;
char* floorRoomsData = nullptr;
char* floorCamerasData = nullptr;
int32_t floorRoomsSize = 0;
int32_t floorCamerasSize = 0;

namespace {

// --- Bounded reading ---

// One loaded entry or block; every read names its absolute position and
// fails (ok = false, value 0) past the end.
struct Span {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool ok = true;

    bool has(size_t pos, size_t n) const { return pos <= size && n <= size - pos; }
    uint16_t u16(size_t pos)
    {
        if (!has(pos, 2)) {
            ok = false;
            return 0;
        }
        return static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
    }
    int16_t s16(size_t pos) { return static_cast<int16_t>(u16(pos)); }
    uint32_t u32(size_t pos)
    {
        if (!has(pos, 4)) {
            ok = false;
            return 0;
        }
        return static_cast<uint32_t>(data[pos]) | (static_cast<uint32_t>(data[pos + 1]) << 8) |
               (static_cast<uint32_t>(data[pos + 2]) << 16) | (static_cast<uint32_t>(data[pos + 3]) << 24);
    }
};

// prefix and the floor in two digits: "ETAGE07".
std::string archiveName(const char* prefix, int32_t floor)
{
    char name[32];
    snprintf(name, sizeof(name), "%s%02d", prefix, floor);
    return name;
}

bool archiveExists(const std::string& name)
{
    return gameFileExists((name + ".PAK").c_str());
}

// Room count of a rooms block: leading offsets, at most off[0] / 4, each
// below the block's size; a first offset below 4 means no room.
int32_t roomCountOfBlock(const uint8_t* block, size_t size)
{
    Span s{block, size};
    const uint32_t first = s.u32(0);
    if (!s.ok || first < 4)
        return 0;
    int32_t count = 0;
    for (uint32_t i = 0; i < first / 4; ++i) {
        const uint32_t off = s.u32(i * 4);
        if (!s.ok || off >= size)
            break;
        ++count;
    }
    return count;
}

// --- Rooms ---

// Box list: u16 n, then n x {i16 x1, x2, y1, y2, z1, z2, u16 param, u16 type}.
void readBoxList(Span& s, size_t pos, std::vector<RoomBox>& out, int32_t room, const char* what)
{
    const uint16_t n = s.u16(pos);
    if (!s.ok) {
        printf("[FLOOR] Room %d: %s list at %zu lies outside the record, no boxes\n", room, what, pos);
        s.ok = true;
        return;
    }
    pos += 2;
    for (uint16_t i = 0; i < n; ++i, pos += 16) {
        if (!s.has(pos, 16)) {
            printf("[FLOOR] Room %d: %s list cut short, %d of %d boxes kept\n", room, what, i, n);
            return;
        }
        RoomBox b;
        b.zv.x1 = s.s16(pos);
        b.zv.x2 = s.s16(pos + 2);
        b.zv.y1 = s.s16(pos + 4);
        b.zv.y2 = s.s16(pos + 6);
        b.zv.z1 = s.s16(pos + 8);
        b.zv.z2 = s.s16(pos + 10);
        b.param = s.u16(pos + 12);
        b.type = s.u16(pos + 14);
        out.push_back(b);
    }
}

// Room record from start (offsets inside the record count from there):
//   +0 u16 hardColListOff   +2 u16 sceneZoneListOff
//   +4 i16 x, y, z (room units)   +10 u16 c   +12 i16 camera[c]
void parseRoom(Span s, size_t start, int32_t index, Room& out)
{
    Room r;
    const uint16_t hardOff = s.u16(start);
    const uint16_t zoneOff = s.u16(start + 2);
    r.x = s.s16(start + 4);
    r.y = s.s16(start + 6);
    r.z = s.s16(start + 8);
    const uint16_t camCount = s.u16(start + 10);
    if (!s.ok) {
        printf("[FLOOR] Room %d: record header cut short, room left empty\n", index);
        return;
    }
    for (uint16_t i = 0; i < camCount; ++i) {
        const int16_t c = s.s16(start + 12 + 2 * size_t{i});
        if (!s.ok) {
            printf("[FLOOR] Room %d: camera list cut short, %d of %d cameras kept\n", index, i, camCount);
            s.ok = true;
            break;
        }
        r.cameras.push_back(c);
    }
    readBoxList(s, start + hardOff, r.hardCols, index, "hard-collision");
    readBoxList(s, start + zoneOff, r.sceneZones, index, "scene-zone");
    r.cameraCount = static_cast<uint32_t>(r.cameras.size());
    r.hardColCount = static_cast<uint32_t>(r.hardCols.size());
    r.sceneZoneCount = static_cast<uint32_t>(r.sceneZones.size());
    out = std::move(r);
}

// --- Cameras ---

// Lists of a view; pos is absolute inside s, counted from the camera record.
bool readRectList(Span& s, size_t& pos, uint16_t count, std::vector<ZoneRect>& out)
{
    if (!s.has(pos, size_t{count} * 8))
        return false;
    for (uint16_t k = 0; k < count; ++k, pos += 8)
        out.push_back({s.s16(pos), s.s16(pos + 2), s.s16(pos + 4), s.s16(pos + 6)});
    return true;
}

// u16 count; each {u16 r; r x ZoneRect} (mask and floor-animation lists).
bool readRectGroups(Span& s, size_t pos, std::vector<std::vector<ZoneRect>>& out)
{
    const uint16_t n = s.u16(pos);
    if (!s.ok)
        return false;
    pos += 2;
    for (uint16_t i = 0; i < n; ++i) {
        const uint16_t r = s.u16(pos);
        pos += 2;
        std::vector<ZoneRect> rects;
        if (!s.ok || !readRectList(s, pos, r, rects))
            return false;
        out.push_back(std::move(rects));
    }
    return true;
}

// u16 polygons; each {u16 p; p x (i16 x, i16 z)}, kept closed.
bool readZones(Span& s, size_t pos, std::vector<std::vector<ZonePoint>>& out)
{
    const uint16_t n = s.u16(pos);
    if (!s.ok)
        return false;
    pos += 2;
    for (uint16_t i = 0; i < n; ++i) {
        const uint16_t p = s.u16(pos);
        pos += 2;
        if (!s.ok || !s.has(pos, size_t{p} * 4))
            return false;
        std::vector<ZonePoint> poly;
        poly.reserve(p + 1u);
        for (uint16_t k = 0; k < p; ++k, pos += 4)
            poly.push_back({s.s16(pos), s.s16(pos + 2)});
        if (p > 0)
            poly.push_back(poly.front());
        out.push_back(std::move(poly));
    }
    return true;
}

// Absolute position of a list offset of a view, or false when it lies
// outside the span.
bool listPos(const Span& s, size_t record, int16_t offset, size_t& pos)
{
    const int64_t p = static_cast<int64_t>(record) + offset;
    if (p < 0 || static_cast<uint64_t>(p) >= s.size)
        return false;
    pos = static_cast<size_t>(p);
    return true;
}

size_t viewRecordSize()
{
    if (gameId == 0)
        return 12;
    return gameId == 4 ? 22 : 16;
}

// Camera record at start:
//   +0 i16 alpha, beta, gamma   +6 i16 x, y, z   +12 depthOffset
//   +14 scaleX  +16 scaleY      +18 u16 viewCount   +20 views
// View: i16 room, maskListOff, zoneListOff [, floorAnimListOff, visibilityListOff]
// (offsets from the camera record's start).
void parseCamera(Span s, size_t start, int32_t index, Camera& out)
{
    Camera c;
    c.alpha = s.s16(start);
    c.beta = s.s16(start + 2);
    c.gamma = s.s16(start + 4);
    c.x = s.s16(start + 6);
    c.y = s.s16(start + 8);
    c.z = s.s16(start + 10);
    c.depthOffset = s.s16(start + 12);
    c.scaleX = s.s16(start + 14);
    c.scaleY = s.s16(start + 16);
    const uint16_t viewCount = s.u16(start + 18);
    if (!s.ok) {
        printf("[FLOOR] Camera %d: record header cut short, camera left empty\n", index);
        return;
    }
    const size_t viewSize = viewRecordSize();
    for (uint16_t i = 0; i < viewCount; ++i) {
        const size_t v = start + 20 + viewSize * i;
        if (!s.has(v, viewSize)) {
            printf("[FLOOR] Camera %d: view table cut short, %d of %d views kept\n", index, i, viewCount);
            break;
        }
        CameraView view;
        view.room = s.s16(v);
        view.maskListOffset = s.s16(v + 2);
        view.zoneListOffset = s.s16(v + 4);
        if (gameId != 0) {
            view.floorAnimListOffset = s.s16(v + 6);
            view.visibilityListOffset = s.s16(v + 8);
        }
        size_t pos = 0;
        bool good = listPos(s, start, view.zoneListOffset, pos) && readZones(s, pos, view.zones);
        if (gameId != 0) {
            good = good && listPos(s, start, view.maskListOffset, pos) && readRectGroups(s, pos, view.maskZones);
            if (good && view.floorAnimListOffset != 0)
                good = listPos(s, start, view.floorAnimListOffset, pos) && readRectGroups(s, pos, view.floorAnimZones);
            if (good && view.visibilityListOffset != 0 && listPos(s, start, view.visibilityListOffset, pos)) {
                const uint16_t n = s.u16(pos);
                pos += 2;
                good = s.ok && readRectList(s, pos, n, view.visibilityRects);
            } else if (good && view.visibilityListOffset != 0) {
                good = false;
            }
        }
        if (!good) {
            printf("[FLOOR] Camera %d view %d: lists reach outside the camera data, kept as far as read\n",
                   index, i);
            s.ok = true;
        }
        c.views.push_back(std::move(view));
    }
    c.viewCount = static_cast<uint16_t>(c.views.size());
    out = std::move(c);
}

// Drops camera numbers outside the floor's cameras so that a room change
// never indexes past them.
void checkRoomCameras()
{
    const int32_t count = static_cast<int32_t>(cameras.size());
    for (size_t r = 0; r < rooms.size(); ++r) {
        Room& room = rooms[r];
        std::vector<int16_t> kept;
        for (int16_t c : room.cameras) {
            if (c < 0 || c >= count) {
                // Safety: the original indexes the camera table with it and ends the game thread.
                printf("[FLOOR] Room %zu: camera %d out of range (%d cameras), dropped\n", r, c, count);
                continue;
            }
            kept.push_back(c);
        }
        room.cameras = std::move(kept);
        room.cameraCount = static_cast<uint32_t>(room.cameras.size());
    }
}

void freeFloorBlocks()
{
    // The raw pointers of the current room point into the blocks.
    currentRoomData = nullptr;
    for (char*& data : roomCameraData)
        data = nullptr;
    free(floorCamerasData);
    free(floorRoomsData);
    floorCamerasData = nullptr;
    floorRoomsData = nullptr;
    floorRoomsSize = 0;
    floorCamerasSize = 0;
}

// Loads an entry whose archive exists, ending the program when it cannot.
char* loadEntryOrFatal(const std::string& name, int32_t index, size_t& size)
{
    size = 0;
    char* data = loadPak(name.c_str(), index, &size);
    if (!data)
        fatalFileError(name.c_str());
    return data;
}

} // namespace

// --- loadFloor ---

int32_t getRoomCount()
{
    if (floorRoomsData && floorRoomsSize > 0)
        return roomCountOfBlock(reinterpret_cast<const uint8_t*>(floorRoomsData), static_cast<size_t>(floorRoomsSize));
    const std::string etage = archiveName("ETAGE", currentFloor);
    if (archiveExists(etage))
        return getPakNumFiles(etage.c_str());
    const std::string sal = archiveName("SAL", currentFloor);
    if (archiveExists(sal))
        return getPakNumFiles(sal.c_str());
    return 0;
}

char* getRoomData(int32_t room)
{
    if (!floorRoomsData || room < 0 || room >= getRoomCount())
        return nullptr;
    Span s{reinterpret_cast<const uint8_t*>(floorRoomsData), static_cast<size_t>(floorRoomsSize)};
    return floorRoomsData + s.u32(static_cast<size_t>(room) * 4);
}

char* getCameraData(int32_t camera, size_t* size)
{
    if (size)
        *size = 0;
    if (!floorCamerasData || camera < 0 || camera >= static_cast<int32_t>(cameras.size()))
        return nullptr;
    Span s{reinterpret_cast<const uint8_t*>(floorCamerasData), static_cast<size_t>(floorCamerasSize)};
    const uint32_t off = s.u32(static_cast<size_t>(camera) * 4);
    if (!s.ok || off >= s.size)
        return nullptr;
    if (size)
        *size = s.size - off;
    return floorCamerasData + off;
}

void copyZv(const Zv& source, Zv& destination)
{
    destination = source;
}

uint16_t getDistanceXZ(int32_t x1, int32_t z1, int32_t x2, int32_t z2)
{
    int32_t dx = static_cast<int16_t>(x1 - x2);
    int32_t dz = static_cast<int16_t>(z1 - z2);
    if (dx < 0)
        dx = -dx;
    if (dz < 0)
        dz = -dz;
    const int32_t sum = dx + dz;
    return sum > 65535 ? 32000 : static_cast<uint16_t>(sum);
}

void loadFloor(int32_t floor)
{
    osystem_stopLoopingSounds();
    endScreenShake();
    freeFloorBlocks();
    if (bodyHqrCache)
        bodyHqrCache->clearBodies();
    if (animHqrCache)
        animHqrCache->clearAnims();

    currentFloor = static_cast<int16_t>(floor);
    const std::string etage = archiveName("ETAGE", floor);
    const bool etageExists = archiveExists(etage);
    if (gameId <= 3 && etageExists) {
        size_t size = 0;
        floorRoomsData = loadEntryOrFatal(etage, 0, size);
        floorRoomsSize = static_cast<int32_t>(size);
        floorCamerasData = loadEntryOrFatal(etage, 1, size);
        floorCamerasSize = static_cast<int32_t>(size);
    }

    currentCamera = -1;
    // Safety: the room's camera lists point into the floor being replaced.
    roomCameras.clear();
    roomCameraViews.clear();
    roomCameraCount = 0;
    roomChangeRequested = 1;
    floorChangeRequested = 0;

    // Rooms
    rooms.clear();
    const int32_t roomCount = getRoomCount();
    const std::string roomArchive = etageExists ? etage : archiveName("SAL", floor);
    for (int32_t i = 0; i < roomCount; ++i) {
        Room room;
        if (floorRoomsSize != 0) {
            Span s{reinterpret_cast<const uint8_t*>(floorRoomsData), static_cast<size_t>(floorRoomsSize)};
            parseRoom(s, s.u32(static_cast<size_t>(i) * 4), i, room);
        } else if (archiveExists(roomArchive)) {
            size_t size = 0;
            char* entry = loadEntryOrFatal(roomArchive, i, size);
            parseRoom(Span{reinterpret_cast<const uint8_t*>(entry), size}, 0, i, room);
            free(entry);
        } else {
            continue;
        }
        rooms.push_back(std::move(room));
    }

    // Cameras
    cameras.clear();
    if (floorCamerasData) {
        Span s{reinterpret_cast<const uint8_t*>(floorCamerasData), static_cast<size_t>(floorCamerasSize)};
        const uint32_t first = s.u32(0);
        std::vector<uint32_t> offsets;
        int64_t previous = 0;
        for (uint32_t i = 0; s.ok && i < first / 4; ++i) {
            const uint32_t off = s.u32(i * 4);
            if (!s.ok || static_cast<int32_t>(off) <= previous)
                break;
            previous = static_cast<int32_t>(off);
            offsets.push_back(off);
        }
        cameras.resize(offsets.size());
        for (size_t v = 0; v < offsets.size(); ++v) {
            if (offsets[v] >= s.size)
                break;   // the remaining cameras stay empty
            parseCamera(s, offsets[v], static_cast<int32_t>(v), cameras[v]);
        }
    } else {
        const std::string countArchive = archiveName(gameId == 3 ? "CAMERA" : "CAMSAL", floor);
        const std::string cam = archiveName("CAM", floor);
        const std::string camArchive = archiveExists(cam) ? cam : archiveName("CAMSAL", floor);
        const int32_t count = std::max(getPakNumFiles(countArchive.c_str()), 0);
        cameras.resize(static_cast<size_t>(count));
        for (int32_t v = 0; v < count; ++v) {
            size_t size = 0;
            char* entry = loadEntryOrFatal(camArchive, v, size);
            parseCamera(Span{reinterpret_cast<const uint8_t*>(entry), size}, 0, v, cameras[v]);
            free(entry);
        }
    }
    checkRoomCameras();
}
