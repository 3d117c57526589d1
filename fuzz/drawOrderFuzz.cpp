// The draw order of random boxes: up to 50 actors with boxes of any extent
// (inverted, huge, straddling the camera) seen from a random camera, in the
// current room or another one. The order must stay a permutation of the list.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/drawOrder.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/room.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    int32_t next32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | (pos < size ? data[pos++] : 0);
        return int32_t(v);
    }
    int16_t next16() { return int16_t(next32() >> 16); }
    uint8_t next8() { return pos < size ? data[pos++] : 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{data, size};
    rooms.assign(2, Room{});
    rooms[1].x = in.next16();
    rooms[1].y = in.next16();
    rooms[1].z = in.next16();
    currentRoom = 0;
    setCameraAngles(in.next16(), in.next16(), in.next16());
    setCameraPosition(in.next32(), in.next32(), in.next32());
    setProjection(160, 100, in.next16(), in.next16(), in.next16());
    gameTimer = uint32_t(in.next32());

    const int32_t count = in.next8() % 51;
    for (int32_t i = 0; i < count; ++i) {
        Actor& a = actorTable[i];
        a = Actor{};
        a.worldObjIndex = int16_t(i);
        a.ROOM = int16_t(in.next8() & 1);
        // Wide boxes on purpose (sums of faces and centre distances must not
        // overflow), yet room to move between room frames.
        a.ZV = {in.next32() >> 2, in.next32() >> 2, in.next32() >> 2, in.next32() >> 2, in.next32() >> 2,
                in.next32() >> 2};
        drawList[i] = i;
    }
    drawListCount = count;
    sortDrawOrder();

    bool seen[50] = {};
    for (int32_t i = 0; i < count; ++i) {
        if (drawList[i] < 0 || drawList[i] >= count || seen[drawList[i]]) abort();
        seen[drawList[i]] = true;
    }
    return 0;
}
