// Faults on purpose, on the main thread or on a thread named like the game
// thread, after printing where its faulting function lives.
//   crashProbe main|game       fault on that thread
//   crashProbe mallocLock      fault while another thread holds the allocator's lock
//   crashProbe stoppedHelper   fault while the crash helper cannot answer
//   crashProbe stuckReport     begin a report that never ends (as a fault
//                              path blocked for good would)
#include <SDL3/SDL.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <thread>
#include <unistd.h>

#include "os/crash.h"
#include "platform/crashHandler.h"
#include "platform/log.h"

// The fault must reach the crash handler as a fault: UBSan, which stops at
// the null store first when its reports halt, looks away here.
extern "C" __attribute__((noinline, no_sanitize("undefined"))) void crashProbeFault(volatile int* target)
{
    *target = 42;
}

static int SDLCALL faultingThread(void*)
{
    setCrashSiteName("VrexMainThread");
    crashProbeFault(nullptr);
    return 0;
}

// Parks a thread inside malloc_stats, which holds the main arena's lock while
// it prints to standard error: a pipe nobody reads, filled up first.
static void parkThreadInAllocator()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizer's allocator is not the C library's, and its runtime
    // reports through the blocked standard error itself: a plain fault here.
    return;
#endif
    int fds[2];
    if (pipe(fds) != 0) return;
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    static const char kFill[4096] = {};
    while (write(fds[1], kFill, sizeof kFill) > 0) {}
    fcntl(fds[1], F_SETFL, 0);
    dup2(fds[1], STDERR_FILENO);
    std::thread([] { malloc_stats(); }).detach();
    usleep(300 * 1000);
}

// The crash helper's message box, written down: "pid N", the title, the text.
static void recordMessageBox(const char* title, const char* text)
{
    if (FILE* f = fopen("crashBox.txt", "w")) {
        fprintf(f, "pid %d\n%s\n%s", static_cast<int>(getpid()), title, text);
        fclose(f);
    }
}

int main(int argc, char** argv)
{
    openLogFile();
    crashMessageBox = recordMessageBox;
    installCrashHandlers();
    printf("[MAIN] probe pid %d\n", static_cast<int>(getpid()));
    printf("[MAIN] probe fault function at %p\n", reinterpret_cast<void*>(&crashProbeFault));
    const char* mode = argc > 1 ? argv[1] : "main";
    if (strcmp(mode, "game") == 0) {
        SDL_Thread* t = SDL_CreateThread(faultingThread, "VrexMainThread", nullptr);
        SDL_WaitThread(t, nullptr);
    } else if (strcmp(mode, "stuckReport") == 0) {
        oscrash::beginCrashReport();
        for (;;) pause();
    } else {
        if (strcmp(mode, "mallocLock") == 0) parkThreadInAllocator();
        if (strcmp(mode, "stoppedHelper") == 0) {
            printf("[MAIN] probe helper %d\n", oscrash::crashHelperPid());
            kill(oscrash::crashHelperPid(), SIGSTOP);
        }
        crashProbeFault(nullptr);
    }
    printf("[MAIN] probe survived\n");
    return 0;
}
