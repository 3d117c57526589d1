// Stand-ins for services whose real code has not been written yet. Each
// section goes away when its subsystem provides the functions.
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "audio/audio.h"
#include "data/detect.h"
#include "data/fileCheck.h"
#include "data/folders.h"
#include "data/languages.h"
#include "platform/config.h"
#include "platform/input.h"
#include "platform/osystem.h"
#include "platform/renderer.h"
#include "platform/touchControls.h"
#include "platform/window.h"
#include "render/frame.h"
#include "render/spriteSet.h"
#include "world/gameFlow.h"

// --- Game-file check ---
void startGameFileCheck() {}

// --- Recognition and start-up data ---
int32_t gameId = -1;
uint8_t currentPalette[768];
void detectGame() {}
void loadEngineData() {}
void loadGamePalette() {}

// --- Languages and launch options ---
void parseLaunchOptions(int, char**) {}
void applyLaunchOptions() {}

// --- Touch controls ---
void updateTouchControls(bool) {}
bool isPointOnTouchControl(float, float) { return false; }
void onTouchEvent(const SDL_Event&) {}
void clearTouchActive() {}
float getTouchAxis(int32_t) { return 0.0f; }
bool getTouchButton(int32_t) { return false; }

// --- Renderer start, window ---
bool initRenderer(int, char**) { return true; }
void beginPlatformFrame() {}
void finishFrame() {}
void toggleFullscreen() {}
void applyWindowAspect() {}

// --- Frame renderer ---
void beginRenderFrame() {}
void flushBatches() {}
void composeUiLayer() {}
void setPaletteToColour(uint8_t* palette, int32_t r, int32_t g, int32_t b)
{
    for (int i = 0; i < 256; ++i) {
        palette[i * 3 + 0] = static_cast<uint8_t>(r * 2);
        palette[i * 3 + 1] = static_cast<uint8_t>(g * 2);
        palette[i * 3 + 2] = static_cast<uint8_t>(b * 2);
    }
}
void uploadPaletteTexture(const uint8_t*) {}

// --- Game flows ---
void runFirstGameFlow() {}
void runVethraFlow() {}
void runSecondGameFlow() {}
void runThirdGameFlow() {}
void startGame(int32_t, int32_t, int32_t) {}

// --- Sprite sets ---
void parseSpriteSet(SpriteSet&, const uint8_t*, uint32_t) {}
