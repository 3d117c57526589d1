// Fades and the screen shake (game thread only).
//
// Index:
//   --- Fades ---
//   --- Screen shake ---
#include "render/fades.h"

#include <cstdio>
#include <cstdlib>

#include "data/detect.h"
#include "platform/renderer.h"
#include "render/frame.h"
#include "render/services.h"
#include "render/snapshot.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"

int32_t screenShakeAmplitude = 0;

// --- Fades ---

// Safety: a speed below 1 never reaches the end level; the loop would hold
// the game for ever (Fades.ZeroSpeedIsNamedAndStillEnds).
static int32_t usableSpeed(int32_t speed, const char* direction)
{
    if (speed >= 1)
        return speed;
    printf("[FADE] %s: speed %d never ends, using 1\n", direction, speed);
    return 1;
}

// The palette steps: the scaled palette of each level, over the background.
static void applyFadeLevel(int32_t level)
{
    uint8_t scaled[768];
    scalePalette(currentPalette, scaled, level);
    osystem_applyPalette(scaled);
    drawBackground();
}

void fadeIn(int32_t speed)
{
    speed = usableSpeed(speed, "in");
    freezeTimer();
    if (hasScreenEffects()) {
        fadeWithShader(true, speed);
    } else {
        for (int32_t level = 0; level < 256; level += speed * frameTicks) {
            nextFrame();
            applyFadeLevel(level);
        }
    }
    unfreezeTimer();
}

void fadeOut(int32_t speed)
{
    speed = usableSpeed(speed, "out");
    freezeTimer();
    if (hasScreenEffects() && getScreenEffectsFade() <= 0.0f) {
        printf("[FADE] out: already black\n");
    } else if (hasScreenEffects()) {
        fadeWithShader(false, speed);
    } else {
        // Quirk: the loop ends once the level is below 0, so the last picture
        // shown is the last level at or above 0, not always black.
        int32_t level = 256;
        do {
            nextFrame();
            applyFadeLevel(level);
            level -= speed * frameTicks;
        } while (level >= 0);
    }
    // Every way out ends the freeze this fade began, the already-black one too.
    unfreezeTimer();
}

void fadeWithShader(bool in, int32_t speed)
{
    speed = usableSpeed(speed, in ? "in" : "out");
    const bool overScene = inMainLoop && !documentShown && isSceneCaptureEnabled();
    const bool documentWasShown = documentShown;
    documentShown = true;

    osystem_applyPalette(currentPalette);   // sets the effects' fade level to 1
    rendererFadeLevel = 1.0f;
    if (in) {
        setScreenEffectsFade(0.0f);
        if (overScene) {
            // This frame still captures the scene the fade will show.
            nextFrame();
            disableSceneCapture();
        }
    } else if (overScene) {
        disableSceneCapture();
    }

    int32_t level = in ? 0 : 256;
    int32_t frames = 0;
    int32_t ticks = 0;
    while ((in && level < 256) || (!in && level >= 0)) {
        ++frames;
        setScreenEffectsFade(static_cast<float>(level) / 256.0f);
        if (overScene)
            drawSceneSnapshot();
        else
            drawBackground();
        nextFrame();
        ticks += frameTicks;
        level += in ? speed * frameTicks : -speed * frameTicks;
    }
    setScreenEffectsFade(in ? 1.0f : 0.0f);
    printf("[FADE] %s: %d frames, %d ticks%s\n", in ? "in" : "out", frames, ticks,
           overScene ? ", over the 3D scene" : "");

    if (overScene)
        enableSceneCapture();
    documentShown = documentWasShown;
}

// --- Screen shake ---

void beginScreenShake(int32_t amplitude)
{
    if (amplitude <= 0)
        return;
    shakeAmplitude = static_cast<int16_t>(amplitude);
    screenShakeAmplitude = amplitude;
}

void endScreenShake()
{
    shakeAmplitude = 0;
    screenShakeAmplitude = 0;
    shakeOffset = {};
    ++recordedScreenShakeEnds;
}

void updateScreenShake()
{
    if (screenShakeAmplitude < 1) {
        shakeOffset = {};
        return;
    }
    // Each offset lies in -2a .. 1.98a pixels.
    const float a = static_cast<float>(screenShakeAmplitude);
    shakeOffset.x = static_cast<float>((std::rand() % 200) - 100.0) / 100.0f * a * 2.0f;
    shakeOffset.y = static_cast<float>((std::rand() % 200) - 100.0) / 100.0f * a * 2.0f;
}

void resetScreenShakeOffset()
{
    shakeOffset = {};
}
