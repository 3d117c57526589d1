// Faults on purpose, on the main thread or on a thread named like the game
// thread, after printing where its faulting function lives.
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/crashHandler.h"
#include "platform/log.h"

extern "C" __attribute__((noinline)) void crashProbeFault(volatile int* target)
{
    *target = 42;
}

static int SDLCALL faultingThread(void*)
{
    setCrashSiteName("VrexMainThread");
    crashProbeFault(nullptr);
    return 0;
}

int main(int argc, char** argv)
{
    openLogFile();
    installCrashHandlers();
    printf("[MAIN] probe fault function at %p\n", reinterpret_cast<void*>(&crashProbeFault));
    if (argc > 1 && strcmp(argv[1], "game") == 0) {
        SDL_Thread* t = SDL_CreateThread(faultingThread, "VrexMainThread", nullptr);
        SDL_WaitThread(t, nullptr);
    } else {
        crashProbeFault(nullptr);
    }
    printf("[MAIN] probe survived\n");
    return 0;
}
