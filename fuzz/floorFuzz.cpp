// Floor blocks, camera masks and "OBJETS.KVD" records over any bytes.
// Input: u8 game (mod 5), u16 rooms-block size, rooms block, u16 cameras-block
// size, cameras block, then the mask entry of every camera; the whole input
// is also read as an object table. The blocks become the entries of
// ETAGE00.PAK (and MASK00.PAK) in a private folder; the floor is loaded and
// every room entered with each of its cameras, whose masks are built while
// the input's mask budget lasts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/detect.h"
#include "data/gameFile.h"
#include "fuzzFiles.h"
#include "render/services.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/room.h"
#include "world/world.h"

namespace {

void setUp()
{
    dataFolderPath = fuzzFolder("vrexFloorFuzz").string() + "/";
    if (!getenv("VREX_FUZZ_LOG"))
        freopen("/dev/null", "w", stdout);
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// PAK of stored entries (an empty entry is written as one zero byte).
void writePak(const char* name, const std::vector<std::vector<uint8_t>>& entries)
{
    std::vector<uint8_t> pak;
    put32(pak, 0);
    uint32_t at = static_cast<uint32_t>(4 + 4 * entries.size());
    for (const std::vector<uint8_t>& e : entries) {
        put32(pak, at);
        at += 16 + static_cast<uint32_t>(std::max<size_t>(e.size(), 1));
    }
    for (const std::vector<uint8_t>& e : entries) {
        const uint32_t size = static_cast<uint32_t>(std::max<size_t>(e.size(), 1));
        put32(pak, 0);
        put32(pak, size);
        put32(pak, size);
        pak.insert(pak.end(), {0, 0, 0, 0});
        pak.insert(pak.end(), e.begin(), e.end());
        if (e.empty())
            pak.push_back(0);
    }
    writeFuzzFile(dataFolderPath + name, pak.data(), pak.size());
}

std::vector<uint8_t> take(const uint8_t*& data, size_t& size)
{
    size_t n = 0;
    if (size >= 2) {
        n = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
        data += 2;
        size -= 2;
    }
    std::vector<uint8_t> out(data, data + n);
    data += n;
    size -= n;
    return out;
}

// Every mask is a 320 x 200 picture to fill and dilate, the same work
// whatever the data: two an input keep thousands of inputs a second.
constexpr size_t kMaskBudget = 2;

// Masks the camera on screen asks for, as its loader reads the counts: the
// first game from the view's mask list in the floor's camera block, the
// others from the views' mask zones.
size_t masksAsked()
{
    if (currentCamera < 0 || currentCamera >= static_cast<int32_t>(roomCameras.size()) || !roomCameras[currentCamera])
        return 0;
    size_t asked = 0;
    for (const CameraView& view : roomCameras[currentCamera]->views) {
        if (gameId != 0) {
            asked += view.maskZones.size();
            continue;
        }
        if (currentCamera >= kRoomCameraDataSlots || !roomCameraData[currentCamera] || !floorCamerasData)
            return 0;
        const int64_t list = (roomCameraData[currentCamera] - floorCamerasData) + int64_t(view.maskListOffset);
        if (list >= 0 && list + 2 <= floorCamerasSize) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(floorCamerasData) + list;
            asked += size_t(p[0] | (p[1] << 8));
        }
    }
    return asked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (setUp(), true);
    (void)ready;
    if (size < 1)
        return 0;
    gameId = data[0] % 5;
    readWorldObjects(data, size);
    const uint8_t* p = data + 1;
    size_t left = size - 1;
    const std::vector<uint8_t> roomsBlock = take(p, left);
    const std::vector<uint8_t> camerasBlock = take(p, left);
    const std::vector<uint8_t> mask(p, p + left);
    writePak("ETAGE00.PAK", {roomsBlock, camerasBlock});
    writePak("MASK00.PAK", std::vector<std::vector<uint8_t>>(8, mask));

    for (Actor& a : actorTable)
        a = Actor{};
    Actor& target = actorTable[0];
    target.worldObjIndex = 0;
    target.BODY = 0;
    target.ZV = {-100, 100, -100, 0, -100, 100};
    cameraTargetActor = 0;

    loadFloor(0);
    size_t maskBudget = kMaskBudget;
    const size_t roomCount = std::min<size_t>(rooms.size(), 8);
    for (size_t r = 0; r < roomCount; ++r) {
        ChangeSalle(static_cast<int32_t>(r));
        const int32_t slots = std::min<int32_t>(roomCameraCount, 4);
        for (int32_t c = 0; c < slots; ++c) {
            clearRenderRecords();
            currentCamera = static_cast<int16_t>(c);
            buildLinkedRoomList();
            const size_t asked = masksAsked();
            if (asked <= maskBudget) {
                maskBudget -= asked;
                if (gameId == 0)
                    loadCameraMasksFirstGame();
                else
                    loadCameraMasks(rooms[r].cameras[static_cast<size_t>(c)]);
                isMaskPixelSet(0, 0, 10, 10);
            }
            findCameraViewOfRoom(static_cast<int32_t>(r));
            target.ROOM = static_cast<int16_t>(r);
            buildVisibleActorList();
            chooseCamera();
        }
    }
    clearRenderRecords();
    return 0;
}
