#pragma once
// Game time: gameTimer counts 60 Hz ticks; freezes nest and the time spent
// frozen is not counted. nextFrame is the frame step of every game loop.
// Game thread only; nothing is locked.
#include <cstdint>

extern uint32_t gameTimer;          // game time in ticks; every game-side stamp is one
extern uint32_t tickCounter;        // running tick count; gameTimer equals it after nextFrame
extern int32_t frameTicks;          // ticks credited by the last nextFrame, 0..15
extern int32_t timerFreezeDepth;    // nesting depth of freezeTimer
extern uint32_t frozenTimer;        // tickCounter when the outermost freeze began
extern uint8_t optionsWindowRunning;   // 1 while nextFrame runs the options window

// The frame slots start on the platform's entry points (tests put a fake
// clock there); the music slot stays null until the audio plugs in its
// updateMusicSource, and a null slot is skipped.
struct FrameStepHooks {
    int32_t (*startFrame)();
    void (*endFrame)();
    void (*updateMusicSource)();
};
extern FrameStepHooks frameStepHooks;

// Ends this frame, begins the next, advances the game time and runs the F1
// options window when the UI asks for it.
void nextFrame();
// Shows the options window over the frozen game until the UI closes it.
void runOptionsWindow();

void freezeTimer();
void unfreezeTimer();   // freezes must pair

uint32_t getTimerForSave();   // the time before the freeze while frozen
void setTimer(uint32_t t);    // after a load
void storeGameTimer(uint32_t& stamp);
// Signed difference gameTimer - stamp (unsigned subtraction): a stamp from
// after a setTimer that moved time back gives a negative value.
int32_t ticksSince(const uint32_t& stamp);
