/*
 * Keeps the game clock: nextFrame ends the frame, starts the next through the hook slots, adds the
 * ticks it returns to tickCounter and copies that into gameTimer. Freezes nest by depth, and only
 * the outermost pair saves and restores the count, so time spent frozen is dropped. The options
 * window runs inside nextFrame under a freeze and steps frames itself.
 */
#include "world/gameTime.h"

#include <cstdio>

#include "platform/hooks.h"
#include "platform/osystem.h"
#include "render/frame.h"
#include "render/services.h"

uint32_t gameTimer = 0;
uint32_t tickCounter = 0;
int32_t frameTicks = 0;
int32_t timerFreezeDepth = 0;
uint32_t frozenTimer = 0;
uint8_t optionsWindowRunning = 0;

FrameStepHooks frameStepHooks = {osystem_startFrame, osystem_endFrame, nullptr};

void nextFrame()
{
    if (frameStepHooks.endFrame)
        frameStepHooks.endFrame();
    // A null startFrame credits zero ticks, so time stands still.
    const int32_t t = frameStepHooks.startFrame ? frameStepHooks.startFrame() : 0;
    frameTicks = t;
    tickCounter += uint32_t(t);
    gameTimer = tickCounter;
    if (frameStepHooks.updateMusicSource)
        frameStepHooks.updateMusicSource();
    // The options window calls nextFrame itself: it must not open again there.
    if (!optionsWindowRunning && hookOptionsActive && hookOptionsActive()) {
        optionsWindowRunning = 1;
        runOptionsWindow();
        optionsWindowRunning = 0;
    }
}

void runOptionsWindow()
{
    printf("[MLOOP] Options window opened (F1)\n");
    freezeTimer();
    const bool captureWasOn = isSceneCaptureEnabled();
    const bool documentWasShown = documentShown;
    disableSceneCapture();
    documentShown = true;
    while (hookOptionsActive && hookOptionsActive()) {
        drawSceneSnapshot();
        nextFrame();
    }
    documentShown = documentWasShown;
    if (captureWasOn)
        enableSceneCapture();
    unfreezeTimer();
    printf("[MLOOP] Options window closed\n");
}

void freezeTimer()
{
    // Only the outermost freeze records the time: a freeze at 500 and a nested one at 520 leave
    // frozenTimer at 500.
    if (timerFreezeDepth == 0)
        frozenTimer = tickCounter;
    ++timerFreezeDepth;
}

void unfreezeTimer()
{
    --timerFreezeDepth;
    // The counters ran on while frozen (screens shown meanwhile see time
    // pass); the outermost unfreeze takes the game time back.
    if (timerFreezeDepth == 0) {
        tickCounter = frozenTimer;
        gameTimer = frozenTimer;
    }
}

uint32_t getTimerForSave()
{
    return timerFreezeDepth > 0 ? frozenTimer : gameTimer;
}

void setTimer(uint32_t t)
{
    tickCounter = t;
    gameTimer = t;
    // Without this, the outermost unfreeze would put back the time from before the load.
    if (timerFreezeDepth > 0)
        frozenTimer = t;
}

void storeGameTimer(uint32_t& stamp)
{
    stamp = gameTimer;
}

int32_t ticksSince(const uint32_t& stamp)
{
    // A stamp of 100 with gameTimer at 160 gives 60.
    return int32_t(gameTimer - stamp);
}
