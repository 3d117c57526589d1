/*
 * Drives the game one scripted frame at a time with no window, GPU or audio device. install resets
 * the run state, points the frame hand-off hooks at headlessStart and headlessEnd, and replaces
 * the cursor's mouse and clock with the script's. Each frame, headlessStart plays the current
 * script line into the input globals and advances the tick clock. headlessEnd then counts the
 * frame, writes or observes its JSON line, and handles a stop. The s_ variables are the shared
 * state between these hooks and are reset only by install.
 */
#include "headless.h"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "audio/mixer.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/folders.h"
#include "gfx/bgfx.h"
#include "platform/config.h"
#include "platform/hooks.h"
#include "platform/imguiBgfx.h"
#include "platform/input.h"
#include "platform/osystem.h"
#include "platform/platformMain.h"
#include "platform/window.h"
#include "render/frame.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/room.h"

namespace {

// Frames a stopped game may keep running in program mode before the process is ended; for example,
// a stop at frame 100 ends the program at frame 700.
constexpr int32_t kFramesToEndAfterStop = 600;

HeadlessRun s_run;
size_t s_pos = 0;        // script line being played
uint32_t s_played = 0;   // frames of it played so far
int32_t s_frames = 0;
uint64_t s_ticks = 0;   // scripted ticks so far: the clock, 60 to the second
int32_t s_stoppedAt = 0;   // frame the run was stopped at, 0 while it runs
bool s_programMode = false;
bool s_mixerStarted = false;
CursorPort s_savedCursorPort;

// Hashes n bytes, folding in each byte with an xor and then a multiply, so byte order changes the
// result; a null pointer gives 0 whatever n is.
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

// The main thread's share of the hand-off: this frame's input.
int32_t headlessStart()
{
    // Seeding here, on the first hand-off, rather than only in install keeps the sequence fixed
    // whatever the game thread seeded in between.
    if (s_frames == 0)
        srand(s_run.seed);   // after the game thread's own seeding
    while (s_pos < s_run.script.size() && s_played >= s_run.script[s_pos].count) {
        ++s_pos;
        s_played = 0;
    }
    HeadlessFrame f;
    if (s_pos < s_run.script.size()) {
        f = s_run.script[s_pos];
        ++s_played;
    }
    key = f.key;
    Click = f.click;
    JoyD = f.joyD;
    mouseSnapshotX = f.mouseX;
    mouseSnapshotY = f.mouseY;
    cursorRequest = 0;   // no cursor to show or hide
    if (ImGui::GetCurrentContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(f.mouseX, f.mouseY);
        io.AddMouseButtonEvent(ImGuiMouseButton_Left, f.mouseDown);
    }
    // No real time to keep pace with: the frame limiter has nothing to wait for.
    gameConfig.frameLimit = 0;
    s_ticks += static_cast<uint64_t>(f.ticks);
    return f.ticks;
}

// Runs after each frame. Once a stop is recorded, it keeps setting gameOver on every later frame.
void headlessEnd()
{
    ++s_frames;
    const uint32_t frame = static_cast<uint32_t>(s_frames);
    const bool wantLine = s_run.dump || s_run.observer;
    const std::string line = wantLine ? describeFrame(frame) : std::string();
    if (s_run.dump)
        fprintf(s_run.dump, "%s\n", line.c_str());
    bool stop = s_run.maxFrames > 0 && s_frames >= s_run.maxFrames;
    if (s_run.observer && s_run.observer(frame, line))
        stop = true;
    // Only the first stop is recorded, so the 600-frame count runs from it.
    if (stop && s_stoppedAt == 0) {
        printf("[HEADLESS] Run stopped after %d frames: asking the game to end\n", s_frames);
        s_stoppedAt = s_frames;
    }
    if (s_stoppedAt == 0)
        return;
    gameOver = 1;
    // Only a run started by runHeadlessGame may end the process; a run installed from a test never
    // reaches osystem_quit.
    if (s_programMode && s_frames - s_stoppedAt >= kFramesToEndAfterStop) {
        printf("[HEADLESS] The game went on %d frames after the stop: ending the program\n", kFramesToEndAfterStop);
        if (s_run.dump)
            fflush(s_run.dump);
        osystem_quit();
    }
}

void readSnapshot(float& x, float& y)
{
    x = mouseSnapshotX;
    y = mouseSnapshotY;
}

}   // namespace

// Reads the script one line at a time; a bad line is logged with its 1-based number and dropped
// without ending the parse.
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
            // A repeat with no frame before it has nothing to extend, and counts above a million
            // or below zero are rejected.
            if (!(words >> n) || n < 0 || n > 1000000 || frames.empty()) {
                printf("[HEADLESS] Script line %d: bad repeat, skipped\n", lineNo);
                continue;
            }
            uint32_t& count = frames.back().count;
            // The sum saturates at UINT32_MAX, so repeats never wrap the count to a small number.
            count = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(count) + uint64_t(n), UINT32_MAX));
            continue;
        }
        HeadlessFrame f;
        // A fresh stream re-reads the line from its first word, because the ticks are that word.
        std::istringstream all(line);
        long ticks = 1, k = 0, c = 0, j = 0, button = 0;
        if (!(all >> ticks) || ticks < 0 || ticks > 15) {
            printf("[HEADLESS] Script line %d: bad ticks, skipped\n", lineNo);
            continue;
        }
        // Once one read fails, the later reads are skipped and those fields stay zero, so trailing
        // fields may be omitted.
        all >> k >> c >> j >> f.mouseX >> f.mouseY >> button;
        f.ticks = static_cast<int32_t>(ticks);
        // Only the low 8 bits are kept, so 300 becomes 44.
        f.key = static_cast<uint8_t>(k);
        f.click = static_cast<uint8_t>(c);
        f.joyD = static_cast<uint8_t>(j);
        f.mouseDown = button != 0;
        frames.push_back(f);
    }
    return frames;
}

bool startRecordingRenderer(int32_t, char**)
{
    // Later calls return true without starting bgfx again, and the arguments are never read.
    static bool started = false;
    if (started)
        return true;
    constexpr int32_t w = 1410, h = 890;   // the window the engine would open
    bgfx::Init init;
    init.type = bgfx::RendererType::Noop;
    init.resolution.width = w;
    init.resolution.height = h;
    init.resolution.reset = BGFX_RESET_NONE;
    init.limits.transientVbSize = 0x600000;
    init.limits.transientIbSize = 0x200000;
    if (!bgfx::init(init)) {
        printf("[HEADLESS] The recording renderer did not start\n");
        return false;
    }
    printf("[BGFX] BGFX initialized successfully with renderer: %s\n", bgfx::getRendererName(bgfx::getRendererType()));
    imguiBGFX_init(18.0f);
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    backbufferSize = {w, h};
    computeGameViewport(w, h, gameViewport);
    computeRenderResolution(gameViewport, renderSize);
    if (platformHooks.uiInit)
        platformHooks.uiInit();
    started = true;
    return true;
}

namespace {

void install(const HeadlessRun& run)
{
    // Every counter is reset, so a second run in the same process starts again from frame 0 at
    // tick 0.
    s_run = run;
    s_pos = 0;
    s_played = 0;
    s_frames = 0;
    s_ticks = 0;
    s_stoppedAt = 0;
    if (!s_mixerStarted) {
        initCaptureAudio(44100);   // the mixer without device
        s_mixerStarted = true;
    }
    headlessStartFrame = headlessStart;
    headlessEndFrame = headlessEnd;
    rendererStartOverride = startRecordingRenderer;
    frameStepHooks.startFrame = osystem_startFrame;
    frameStepHooks.endFrame = osystem_endFrame;
    // Saved so removeHeadless can restore the cursor port as it was before this install.
    s_savedCursorPort = cursorPort;
    cursorPort.readMouse = readSnapshot;
    cursorPort.milliseconds = headlessMilliseconds;
    resetCursorAutoHide();
    // A run does not depend on what ran before it in the process.
    setTimer(0);
    memset(backgroundStaging, 0, sizeof backgroundStaging);
    gameConfig.frameLimit = 0;
    srand(run.seed);
}

}   // namespace

// The renderer is started here because a test run has no game thread body to start it.
void installHeadless(const HeadlessRun& run)
{
    install(run);
    s_programMode = false;
    startRecordingRenderer(0, nullptr);
}

void removeHeadless()
{
    headlessStartFrame = nullptr;
    headlessEndFrame = nullptr;
    rendererStartOverride = nullptr;
    // Puts back the cursor port saved by the last install.
    cursorPort = s_savedCursorPort;
}

int32_t headlessFramesRun() { return s_frames; }
uint64_t headlessMilliseconds()
{
    // From the whole count: 1000/60 a tick, added up, would lose 40 ms a second.
    return s_ticks * 1000 / 60;
}

std::string describeFrame(uint32_t frame)
{
    std::ostringstream o;
    o << "{\"frame\":" << frame << ",\"gameTimer\":" << gameTimer << ",\"floor\":" << currentFloor
      << ",\"room\":" << currentRoom << ",\"camera\":" << currentCamera << ",\"gameOver\":" << gameOver
      << ",\"actors\":[";
    bool first = true;
    for (int32_t i = 0; i < kActorSlotCount; i++) {
        const Actor& a = actorTable[i];
        // Slots whose worldObjIndex is -1 are left out of the list.
        if (a.worldObjIndex == -1)
            continue;
        o << (first ? "" : ",") << "{\"slot\":" << i << ",\"object\":" << a.worldObjIndex << ",\"x\":" << a.roomX
          << ",\"y\":" << a.ROOM_Y << ",\"z\":" << a.roomZ << ",\"ANIM\":" << a.ANIM << ",\"FRAME\":" << a.FRAME
          << ",\"LIFE\":" << a.LIFE << "}";
        first = false;
    }
    // The three hashes are written in hex; a null screenBuffer is hashed as zero bytes and so
    // writes 0.
    o << "],\"screenBuffer\":\"" << std::hex << fnv1a(screenBuffer, screenBuffer ? kScreenBytes : 0)
      << "\",\"uiLayer\":\"" << fnv1a(uiLayer, kScreenBytes) << "\",\"background\":\""
      << fnv1a(backgroundStaging, sizeof backgroundStaging) << "\"}";
    return o.str();
}

int32_t runHeadlessGame(const HeadlessRun& run, int argc, char** argv)
{
    // The main thread's start-up steps the game thread relies on.
    launchArgc = argc;
    launchArgv = argv;
    setupDataFolders(argc, argv);
    printDataFolderSummary();
    // Installing before loadConfig means the config is read with the back end in place;
    // headlessStart clears the frame limit again on every frame in case the config set it.
    install(run);
    s_programMode = true;
    loadConfig();
    detectGame();
    // The recording renderer is started from inside this body via rendererStartOverride.
    return gameThreadCatchAll();
}
