#pragma once
// The engine program's entry, its main thread and the game thread
// "VrexMainThread", which run in lock-step one frame at a time.
#include <SDL3/SDL.h>
#include <atomic>
#include <cstdint>

extern int launchArgc;
extern char** launchArgv;
extern SDL_Semaphore* frameGoSemaphore;
extern SDL_Semaphore* frameDoneSemaphore;
extern std::atomic<bool> gameThreadEnded;
extern int32_t gameThreadResult;
extern SDL_Window* mainWindow;
extern bool fullscreenRequest;
extern uint64_t tickClockBase;
extern bool tickClockStarted;

// Runs platformMain; a thrown exception that escapes it is logged and ends
// the process through exitProgram(-1). Never returns.
int32_t guardedMain(int32_t argc, char** argv);
[[noreturn]] void platformMain(int32_t argc, char** argv);
int32_t gameThreadEntry();
int32_t gameThreadCatchAll();
int32_t gameThreadBody(int32_t argc, char** argv);

// Ends the process with the code after flushing the log. Exit-time destructors
// are not run: detached threads may still be using the objects they would free.
[[noreturn]] void exitProgram(int32_t code);

void stopJobSystem();
bool fileExists(const char* path);
void installUiHooks();

// Credits whole 60 Hz ticks between the tick clock's base and now (ns); the
// remainder carries, a stall of 16 ticks or more is credited as 15.
int32_t creditFrameTicks(uint64_t nowNs);

// Test seam: when set, the game thread runs this in place of the game's start
// sequence (after all of its start-up steps).
extern int32_t (*gameFlowOverride)();

// Headless frame back end (harness): when set, the frame hand-off calls these
// in place of the semaphores: the start one writes the frame's input and
// returns its ticks, the end one runs after the frame was rendered.
extern int32_t (*headlessStartFrame)();
extern void (*headlessEndFrame)();
// Test seam: when set, the game thread starts its renderer with this in place
// of initRenderer (the harness: the recording renderer, no window).
extern bool (*rendererStartOverride)(int32_t argc, char** argv);
