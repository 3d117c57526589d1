// The engine program's two threads. The main thread owns the window and the
// event queue and executes the recorded frames; the game thread
// "VrexMainThread" owns all engine state. They run one frame at a time:
// the main thread signals GO, the game thread runs a frame and signals DONE.
#include "platform/platformMain.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <unistd.h>

#include "audio/audio.h"
#include "data/detect.h"
#include "data/fileCheck.h"
#include "data/folders.h"
#include "data/languages.h"
#include "gfx/bgfx.h"
#include "platform/advancedOptions.h"
#include "platform/config.h"
#include "platform/crashHandler.h"
#include "platform/hooks.h"
#include "platform/imguiSdl.h"
#include "platform/input.h"
#include "platform/jobSystem.h"
#include "platform/log.h"
#include "platform/messageBox.h"
#include "platform/osystem.h"
#include "platform/renderer.h"
#include "platform/window.h"
#include "render/customPictures.h"
#include "render/frame.h"
#include "world/gameFlow.h"
#include "world/mainLoop.h"
#include "world/menus.h"
#include "world/objectFixes.h"

int launchArgc = 0;
char** launchArgv = nullptr;
SDL_Semaphore* frameGoSemaphore = nullptr;
SDL_Semaphore* frameDoneSemaphore = nullptr;
std::atomic<bool> gameThreadEnded{false};
int32_t gameThreadResult = 0;
SDL_Window* mainWindow = nullptr;
bool fullscreenRequest = false;
uint64_t tickClockBase = 0;
bool tickClockStarted = false;
int32_t (*gameFlowOverride)() = nullptr;
bool (*rendererStartOverride)(int32_t argc, char** argv) = nullptr;

static constexpr uint64_t kNanosecondsPerTick = 16666666;   // 60 Hz

// --- Ending the program ---

void exitProgram(int32_t code)
{
    flushLog();
    fflush(nullptr);
    _exit(code);
}

void stopJobSystem()
{
    JobSystem::instance().shutdown();
}

void osystem_quit()
{
    saveOptionsBeforeQuit();
    closeGamepad();
    closeCdMusic();
    osystem_shutdownAudio();
    shutdownAdlib();
    osystem_clearVocPageCache();
    stopJobSystem();
    exitProgram(0);
}

bool fileExists(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

void installUiHooks()
{
    installOptionsUiHooks();
    selectObjectFixes();
    installCustomPictureHooks();
}

// --- Frame hand-off (game thread) ---

int32_t creditFrameTicks(uint64_t nowNs)
{
    if (!tickClockStarted) {
        tickClockBase = nowNs;
        tickClockStarted = true;
    }
    uint64_t ticks = (nowNs - tickClockBase) / kNanosecondsPerTick;
    tickClockBase += ticks * kNanosecondsPerTick;
    if (ticks >= 16) {
        // A stall: credit 15 ticks and drop the rest, no catch-up.
        tickClockBase = nowNs;
        return 15;
    }
    return static_cast<int32_t>(ticks);
}

int32_t (*headlessStartFrame)() = nullptr;
void (*headlessEndFrame)() = nullptr;

int32_t osystem_startFrame()
{
    if (headlessStartFrame) {
        // The harness plays the main thread's share (this frame's input)
        // and gives the frame's ticks; the game thread's share runs as usual.
        const int32_t ticks = headlessStartFrame();
        beginPlatformFrame();
        beginRenderFrame();
        return ticks;
    }
    SDL_WaitSemaphore(frameGoSemaphore);
    beginPlatformFrame();
    beginRenderFrame();
    return creditFrameTicks(SDL_GetTicksNS());
}

void osystem_endFrame()
{
    flushBatches();
    composeUiLayer();
    finishFrame();
    if (headlessEndFrame) {
        headlessEndFrame();
        return;
    }
    SDL_SignalSemaphore(frameDoneSemaphore);
}

// --- Game thread ---

int32_t gameThreadBody(int32_t argc, char** argv)
{
    srand(static_cast<unsigned>(time(nullptr)));
    loadConfig();
    parseLaunchOptions(argc, argv);
    applyLaunchOptions();
    if (!(rendererStartOverride ? rendererStartOverride(argc, argv) : initRenderer(argc, argv))) {
        printf("[BGFX] Renderer initialization failed: ending the program\n");
        exitProgram(1);
    }
    osystem_startFrame();
    loadEngineData();
    setPaletteToColour(currentPalette, 0, 0, 0);
    loadGamePalette();
    uploadPaletteTexture(currentPalette);

    if (gameFlowOverride) return gameFlowOverride();
    switch (gameId) {
    case 0: runFirstGameFlow(); break;
    case 1: runVethraFlow(); break;
    case 2: runSecondGameFlow(); break;
    case 3: runThirdGameFlow(); break;
    case 4: startGame(0, 5, 1); break;
    default: break;
    }
    return 0;
}

int32_t gameThreadCatchAll()
{
    try {
        return gameThreadBody(launchArgc, launchArgv);
    } catch (const std::exception& e) {
        printf("[SDL] CRITICAL: Unhandled C++ exception on game thread: %s\n", e.what());
    } catch (...) {
        printf("[SDL] CRITICAL: Unhandled unknown C++ exception on game thread\n");
    }
    flushLog();
    return -1;
}

int32_t gameThreadEntry()
{
    // Faults on this thread are reported under its name (crash handler).
    setCrashSiteName("VrexMainThread");
    int32_t result = gameThreadCatchAll();
    gameThreadResult = result;
    gameThreadEnded.exchange(true);
    SDL_SignalSemaphore(frameDoneSemaphore);
    return result;
}

static int SDLCALL gameThreadStart(void*)
{
    return gameThreadEntry();
}

// --- Main thread ---

static void endIfGameThreadEnded()
{
    // The game thread may be waiting for a message box only this thread can show.
    serveMessageBoxRequests();
    if (!gameThreadEnded.load()) return;
    printf("[SDL] The game thread ended (result %d): closing the window\n", gameThreadResult);
    exitProgram(gameThreadResult);
}

// Renders recorded frames until the game thread's frame is done, pumping the
// event queue at least every 100 ms so the window stays responsive.
static void renderUntilFrameDone()
{
    bgfx::RenderFrame::Enum r = bgfx::renderFrame(100);
    while (r == bgfx::RenderFrame::Timeout) {
        if (SDL_TryWaitSemaphore(frameDoneSemaphore)) return;
        SDL_PumpEvents();
        endIfGameThreadEnded();
        r = bgfx::renderFrame(100);
    }
    while (!SDL_WaitSemaphoreTimeout(frameDoneSemaphore, 100)) {
        SDL_PumpEvents();
        endIfGameThreadEnded();
    }
}

void platformMain(int32_t argc, char** argv)
{
    launchArgc = argc;
    launchArgv = argv;
    setupDataFolders(argc, argv);
    openLogFile();
    installCrashHandlers();
    printf("[SDL] Log file: kesto.log (previous session: kesto.prev.log)\n");
    printDataFolderSummary();
    startGameFileCheck();
    printf("[SDL] Exception handler initialized - crash logs will be written to crash_log.txt\n");

    frameGoSemaphore = SDL_CreateSemaphore(0);
    frameDoneSemaphore = SDL_CreateSemaphore(0);

    if (!SDL_Init(SDL_INIT_VIDEO)) {
        // Without video there is no window and no renderer: end here.
        fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        exitProgram(1);
    }
    SDL_PumpEvents();
    osystem_initAudio();
    loadConfig();
    JobSystem::instance().start(2, -1);

    mainWindow = createMainWindow("VREX");
    if (!mainWindow) {
        fprintf(stderr, "[SDL] Couldn't create the window: %s\n", SDL_GetError());
        exitProgram(1);
    }
    if (gameConfig.fullscreen) fullscreenRequest = true;

    char compiled[256];
    snprintf(compiled, sizeof compiled, "Compiled the %s at %s\n", __DATE__, __TIME__);
    printf("[SDL] %s", compiled);

    detectGame();

    bgfx::renderFrame(-1);   // before init: makes this thread the render thread
    snapshotWindowSize();    // the game thread's renderer starts at this size
    setMessageBoxServer(true);

    SDL_Thread* thread = SDL_CreateThread(gameThreadStart, "VrexMainThread", nullptr);
    if (!thread) {
        fprintf(stderr, "[SDL] Couldn't start the game thread: %s\n", SDL_GetError());
        exitProgram(1);
    }
    SDL_DetachThread(thread);

    SDL_SignalSemaphore(frameGoSemaphore);
    for (;;) {
        bgfx::renderFrame(100);
        endIfGameThreadEnded();
        if (SDL_TryWaitSemaphore(frameDoneSemaphore)) break;
    }

    bool firstPass = true;
    for (;;) {
        osystem_updateAudioVolumes();
        SDL_PumpEvents();
        SDL_GL_MakeCurrent(nullptr, nullptr);
        if (firstPass)
            firstPass = false;
        else
            processEvents();
        serveCursorRequests();
        serveWindowRaiseRequest();
        if (fullscreenRequest) {
            fullscreenRequest = false;
            toggleFullscreen();
        }
        applyWindowAspect();
        // What the game thread's frame reads of the window and of ImGui's
        // SDL back end, taken here while it waits.
        snapshotWindowSize();
        serveImGuiSdlFrame();
        SDL_SignalSemaphore(frameGoSemaphore);
        renderUntilFrameDone();
        endIfGameThreadEnded();
    }
}

int32_t guardedMain(int32_t argc, char** argv)
{
    platformHooks.uiInit = installUiHooks;
    try {
        platformMain(argc, argv);
    } catch (const std::exception& e) {
        printf("CRITICAL: Unhandled C++ exception on main thread: %s\n", e.what());
    } catch (...) {
        printf("CRITICAL: Unhandled unknown C++ exception on main thread\n");
    }
    // Like every other end: the game thread and the workers may still run,
    // so returning from main (and its static destructors) is no way out.
    exitProgram(-1);
}
