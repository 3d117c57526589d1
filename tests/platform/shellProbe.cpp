// The real engine shell with a stub game body, for the shell tests.
// PROBE_MODE: "frames" (run frames until ended from outside), "return"
// (return 0 after PROBE_FRAMES frames), "throw" (throw on the game thread),
// "mainThrow" (a key press makes the main thread's key hook throw).
// Each frame checks that the two threads hand over in lock step.
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/hooks.h"
#include "platform/osystem.h"
#include "platform/platformMain.h"

#include <SDL3/SDL_mutex.h>
#include <SDL3/SDL_timer.h>

// Its line shows that exit-time destructors ran while the threads were alive.
static struct StaticWitness {
    ~StaticWitness() { printf("[MAIN] probe: static destructor ran\n"); }
} s_witness;

static void throwOnKey(int32_t)
{
    throw std::runtime_error("probe failure on the main thread");
}

static int32_t probeFlow()
{
    const char* mode = getenv("PROBE_MODE");
    int frames = getenv("PROBE_FRAMES") ? atoi(getenv("PROBE_FRAMES")) : 10;
    if (mode && strcmp(mode, "throw") == 0) throw std::runtime_error("probe failure");
    if (mode && strcmp(mode, "mainThrow") == 0) {
        platformHooks.onKey = throwOnKey;
        SDL_Event press {};
        press.type = SDL_EVENT_KEY_DOWN;
        press.key.scancode = SDL_SCANCODE_B;
        press.key.down = true;
        SDL_PushEvent(&press);
    }
    long long ticks = 0;
    int outOfStep = 0;
    for (int frame = 1;; ++frame) {
        osystem_endFrame();
        ticks += osystem_startFrame();
        // In lock step the main thread took this frame's done signal and gave
        // one go, which this start took; while the frame runs it waits.
        outOfStep += SDL_GetSemaphoreValue(frameGoSemaphore) != 0 || SDL_GetSemaphoreValue(frameDoneSemaphore) != 0;
        SDL_Delay(2);
        outOfStep += SDL_GetSemaphoreValue(frameGoSemaphore) != 0;
        if (frame == frames) {
            printf("[MAIN] probe: frames out of step: %d\n", outOfStep);
            printf("[MAIN] probe: %d frames, %lld ticks\n", frame, ticks);
            if (mode && strcmp(mode, "return") == 0) return 0;
        }
    }
}

int main(int argc, char** argv)
{
    gameFlowOverride = probeFlow;
    return guardedMain(argc, argv);
}
