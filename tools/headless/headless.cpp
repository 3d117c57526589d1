#include "headless.h"

#include <cstdlib>
#include <sstream>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/folders.h"
#include "platform/input.h"
#include "platform/platformMain.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/gameFlow.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/room.h"

namespace {

HeadlessRun s_run;
size_t s_pos = 0;
int32_t s_frames = 0;
uint64_t s_ms = 0;
bool s_stopAsked = false;

uint64_t fnv1a(const uint8_t* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    if (!p)
        return 0;
    for (size_t i = 0; i < n; i++) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

int32_t headlessStart()
{
    HeadlessFrame f;
    if (s_pos < s_run.script.size())
        f = s_run.script[s_pos];
    ++s_pos;
    key = f.key;
    Click = f.click;
    JoyD = f.joyD;
    mouseSnapshotX = f.mouseX;
    mouseSnapshotY = f.mouseY;
    cursorRequest = 0;   // no cursor to show or hide
    s_ms += static_cast<uint64_t>(f.ticks) * 1000 / 60;
    return f.ticks;
}

void headlessEnd()
{
    ++s_frames;
    if (s_run.dump) {
        const std::string line = describeFrame(static_cast<uint32_t>(s_frames));
        fprintf(s_run.dump, "%s\n", line.c_str());
    }
    if (s_run.maxFrames > 0 && s_frames >= s_run.maxFrames) {
        if (!s_stopAsked)
            printf("[HEADLESS] %d frames run: asking the game to end\n", s_frames);
        s_stopAsked = true;
        gameOver = 1;
    }
}

bool noGamepad() { return false; }
void noCursor(bool) {}
void snapshotMouse(float& x, float& y)
{
    x = mouseSnapshotX;
    y = mouseSnapshotY;
}

}   // namespace

std::vector<HeadlessFrame> parseHeadlessScript(const std::string& text)
{
    std::vector<HeadlessFrame> frames;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string first;
        if (!(words >> first))
            continue;
        if (first == "repeat") {
            long n = 0;
            if (!(words >> n) || n < 0 || n > 1000000 || frames.empty()) {
                printf("[HEADLESS] Script line %d: bad repeat, skipped\n", lineNo);
                continue;
            }
            const HeadlessFrame last = frames.back();
            frames.insert(frames.end(), static_cast<size_t>(n), last);
            continue;
        }
        HeadlessFrame f;
        std::istringstream all(line);
        long ticks = 1, k = 0, c = 0, j = 0;
        if (!(all >> ticks) || ticks < 0 || ticks > 15) {
            printf("[HEADLESS] Script line %d: bad ticks, skipped\n", lineNo);
            continue;
        }
        all >> k >> c >> j >> f.mouseX >> f.mouseY;
        f.ticks = static_cast<int32_t>(ticks);
        f.key = static_cast<uint8_t>(k);
        f.click = static_cast<uint8_t>(c);
        f.joyD = static_cast<uint8_t>(j);
        frames.push_back(f);
    }
    return frames;
}

void installHeadless(const HeadlessRun& run)
{
    s_run = run;
    s_pos = 0;
    s_frames = 0;
    s_ms = 0;
    s_stopAsked = false;
    headlessStartFrame = headlessStart;
    headlessEndFrame = headlessEnd;
    frameStepHooks.startFrame = osystem_startFrame;
    frameStepHooks.endFrame = osystem_endFrame;
    cursorPort = {snapshotMouse, noCursor, headlessMilliseconds, noGamepad, snapshotMouse};
    resetCursorAutoHide();
    setTimer(0);   // a run does not depend on what ran before it in the process
    srand(run.seed);
}

void removeHeadless()
{
    headlessStartFrame = nullptr;
    headlessEndFrame = nullptr;
}

int32_t headlessFramesRun() { return s_frames; }
uint64_t headlessMilliseconds() { return s_ms; }

std::string describeFrame(uint32_t frame)
{
    std::ostringstream o;
    o << "{\"frame\":" << frame << ",\"gameTimer\":" << gameTimer << ",\"floor\":" << currentFloor
      << ",\"room\":" << currentRoom << ",\"camera\":" << currentCamera << ",\"gameOver\":" << gameOver
      << ",\"actors\":[";
    bool first = true;
    for (int32_t i = 0; i < kActorSlotCount; i++) {
        const Actor& a = actorTable[i];
        if (a.worldObjIndex == -1)
            continue;
        o << (first ? "" : ",") << "{\"slot\":" << i << ",\"object\":" << a.worldObjIndex << ",\"x\":" << a.roomX
          << ",\"y\":" << a.ROOM_Y << ",\"z\":" << a.roomZ << ",\"ANIM\":" << a.ANIM << ",\"FRAME\":" << a.FRAME
          << ",\"LIFE\":" << a.LIFE << "}";
        first = false;
    }
    o << "],\"screenBuffer\":\"" << std::hex << fnv1a(screenBuffer, screenBuffer ? kScreenBytes : 0)
      << "\",\"uiLayer\":\"" << fnv1a(uiLayer, kScreenBytes) << "\"}";
    return o.str();
}

int32_t runHeadlessGame(int argc, char** argv)
{
    setupDataFolders(argc, argv);
    detectGame();
    loadEngineData();
    switch (gameId) {
    case 0: runFirstGameFlow(); break;
    case 1: runVethraFlow(); break;
    case 2: runSecondGameFlow(); break;
    case 3: runThirdGameFlow(); break;
    case 4: startGame(0, 5, 1); break;
    default: printf("[HEADLESS] No game recognised in the data folder\n"); return 1;
    }
    return 0;
}
