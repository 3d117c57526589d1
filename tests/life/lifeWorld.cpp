/*
 * Sets up the shared life-script test world. The World constructor resets the engine globals that
 * scripts read, including game id, config, world objects, actors, vars, timers and input. It
 * points vars at the World's own varStore and replaces the frame-step hooks with a fake
 * start-frame call that counts frames, calls onFakeFrame and credits fakeFrameTicks; the
 * destructor restores the saved hooks. run assembles script text for the World's game and passes
 * the bytes to runBytes, which runs them as one life and returns the captured log. evalWords reads
 * a single evaluator operand outside any script run.
 */
#include "lifeWorld.h"

#include "data/detect.h"
#include "data/engineData.h"
#include "life/life.h"
#include "life/nativeRegistry.h"
#include "platform/config.h"
#include "platform/input.h"
#include "world/actors.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/screens.h"
#include "world/world.h"

namespace lifeTest {

int fakeFrameTicks = 1;
void (*onFakeFrame)(int) = nullptr;
int fakeFrameCount = 0;

namespace {

int32_t fakeStartFrame()
{
    ++fakeFrameCount;
    if (onFakeFrame)
        onFakeFrame(fakeFrameCount);
    return fakeFrameTicks;
}

FrameStepHooks s_savedHooks;

} // namespace

World::World(int g, int objects) : game(g), varStore(400, 0)
{
    gameId = g;
    gameConfig = GameConfig{};
    screensLogOnly = true;
    worldObj.assign(static_cast<size_t>(objects), WorldObj{});
    for (WorldObj& o : worldObj)
        o.actorIndex = -1;
    worldObjCount = static_cast<int16_t>(objects);
    for (Actor& a : actorTable)
        a = Actor{};
    vars = varStore.data();
    // varsSize counts bytes: 400 int16 words give 800.
    varsSize = static_cast<int32_t>(varStore.size() * 2);
    CVars.assign(20, 0);
    nativeLifeScripts.clear();
    gameTimer = 0;
    tickCounter = 0;
    gameOver = 0;
    lifeStepLimit = 10000;
    currentLifeNum = -1;
    skippedVarLife = -1;
    s_savedHooks = frameStepHooks;
    // Only the start-frame hook is set; the destructor puts back the hooks saved here.
    frameStepHooks = FrameStepHooks{fakeStartFrame, nullptr, nullptr};
    fakeFrameTicks = 1;
    onFakeFrame = nullptr;
    fakeFrameCount = 0;
    key = 0;
    Click = 0;
    addActor(0, 0);
    currentActor = &actorTable[0];
    currentActorIndex = 0;
}

World::~World()
{
    frameStepHooks = s_savedHooks;
    onFakeFrame = nullptr;
    vars = nullptr;
    varsSize = 0;
}

Actor& World::addActor(int object, int slot)
{
    worldObj[static_cast<size_t>(object)].actorIndex = static_cast<int16_t>(slot);
    Actor& a = actorTable[slot];
    a.worldObjIndex = static_cast<int16_t>(object);
    a.BODY = -1;
    a.ANIM = -1;
    return a;
}

std::string World::run(std::string_view text, int lifeNum)
{
    return runBytes(fx::assembleLife(text, game), lifeNum);
}

std::string World::runBytes(const fx::Bytes& bytes, int lifeNum)
{
    fx::LogCapture log;
    // A copy of exactly the entry's size, so a read past it shows under ASan.
    std::vector<uint8_t> entry(bytes.begin(), bytes.end());
    // An empty entry passes nullptr rather than the data pointer of an empty vector.
    runLifeScript(lifeNum, false, entry.empty() ? nullptr : entry.data(), entry.size());
    return log.text();
}

Eval evalWords(const fx::Bytes& words)
{
    std::vector<uint8_t> entry(words.begin(), words.end());
    lifeStart = entry.data();
    lifeEnd = entry.data() + entry.size();
    lifePtr = lifeStart;
    lifeBroken = false;
    lifeActor = currentActor;
    lifeActorIndex = currentActorIndex;
    const int32_t value = evalVar("Test");
    // consumed counts 16-bit words: the bytes read past lifeStart, divided by 2.
    Eval e{value, static_cast<int>((lifePtr - lifeStart) / 2), lifeBroken};
    // The pointers are cleared because entry is freed on return and must not be read afterwards.
    lifeStart = lifeEnd = lifePtr = nullptr;
    return e;
}

} // namespace lifeTest
