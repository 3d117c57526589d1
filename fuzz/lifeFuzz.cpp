// The life-script interpreter over random bytecode and random world state.
// Input: u8 game (mod 5), u8 object count (mod 40), one byte per object (its
// actor slot: byte mod 64 - 2, so -2..61 with slots past 49 out of range),
// 4 bytes seeding the actor and variable values, then the script. The script
// runs as the life of actor 0 with a fake one-tick clock whose key toggles,
// so the opcodes that wait end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data/detect.h"
#include "data/engineData.h"
#include "life/life.h"
#include "platform/input.h"
#include "world/actors.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/screens.h"
#include "world/world.h"

namespace {

std::vector<int16_t> s_vars;

int32_t toggleFrame()
{
    key = key ? 0 : 1;
    return 1;
}

void setUp()
{
    if (!getenv("VREX_FUZZ_LOG"))
        freopen("/dev/null", "w", stdout);
    frameStepHooks.startFrame = toggleFrame;
    frameStepHooks.endFrame = nullptr;
    frameStepHooks.updateMusicSource = nullptr;
    lifeStepLimit = 2000;
}

uint32_t s_seed = 1;
int16_t nextValue()
{
    s_seed = s_seed * 1103515245u + 12345u;
    const uint32_t r = s_seed >> 16;
    // Mostly small values and indices, sometimes anything.
    return (r & 3) ? static_cast<int16_t>(static_cast<int32_t>(r % 70) - 5) : static_cast<int16_t>(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (setUp(), true);
    (void)ready;
    if (size < 6)
        return 0;
    size_t pos = 0;
    gameId = data[pos++] % 5;
    const size_t objects = data[pos++] % 40;
    if (size - pos < objects + 4)
        return 0;
    worldObj.assign(objects, WorldObj{});
    for (size_t i = 0; i < objects; ++i) {
        worldObj[i].actorIndex = static_cast<int16_t>(data[pos++] % 64 - 2);
        worldObj[i].foundFlags = static_cast<uint16_t>(nextValue());
        worldObj[i].ROOM = nextValue();
    }
    worldObjCount = static_cast<int16_t>(objects);
    s_seed = data[pos] | data[pos + 1] << 8 | data[pos + 2] << 16 | uint32_t(data[pos + 3]) << 24;
    pos += 4;
    for (Actor& a : actorTable) {
        a = Actor{};
        a.worldObjIndex = nextValue();
        a.COL[0] = nextValue();
        a.COL_BY = nextValue();
        a.HIT = nextValue();
        a.HIT_BY = nextValue();
        a.ROOM = nextValue();
        a.BETA = nextValue();
        a.hardMat = nextValue();
        a.LIFE = nextValue();
    }
    s_vars.assign(64, 0);
    for (int16_t& v : s_vars)
        v = nextValue();
    vars = s_vars.data();
    varsSize = static_cast<int32_t>(s_vars.size() * 2);
    CVars.assign(16, 0);
    key = JoyD = Click = 0;
    gameOver = 0;
    // The screens a script opens (found object, books, menus) wait for a
    // player; their own targets fuzz them. Here they only log their call.
    screensLogOnly = true;
    currentActor = &actorTable[0];
    currentActorIndex = 0;

    // An exact-size copy, so a read past the entry shows under ASan.
    const std::vector<uint8_t> entry(data + pos, data + size);
    runLifeScript(1, false, entry.empty() ? nullptr : entry.data(), entry.size());
    return 0;
}
