// Stand-ins for services whose real code has not been written yet. Each
// section goes away when its subsystem provides the functions.
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "audio/audio.h"
#include "audio/music.h"
#include "data/body.h"
#include "data/detect.h"
#include "data/fileCheck.h"
#include "data/folders.h"
#include "data/languages.h"
#include "platform/config.h"
#include "platform/input.h"
#include "platform/osystem.h"
#include "platform/rumble.h"
#include "platform/renderer.h"
#include "platform/touchControls.h"
#include "platform/window.h"
#include "render/frame.h"
#include "render/rotate.h"
#include "render/scene.h"
#include "render/screenEffects.h"
#include "render/services.h"
#include "render/snapshot.h"
#include "render/spriteSet.h"
#include "world/gameFlow.h"
#include "life/lifeServices.h"
#include "life/nativeRegistry.h"
#include "world/actors.h"
#include "world/animation.h"
#include "world/collision.h"
#include "world/floor.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/objects.h"
#include "world/startSequences.h"

// --- Touch controls ---
void updateTouchControls(bool) {}
bool isPointOnTouchControl(float, float) { return false; }
void onTouchEvent(const SDL_Event&) {}
void clearTouchActive() {}
float getTouchAxis(int32_t) { return 0.0f; }
bool getTouchButton(int32_t) { return false; }

// --- Frame renderer: batches, glass, snapshot ---
bool inMainLoop = false;

// --- World: title, menus and loading saves ---
// The menu starts one new game, then quits, so a flow run on a data folder ends.
int32_t runTitleScreen()
{
    printf("[STANDIN] runTitleScreen(): 0\n");
    return 0;
}
int32_t runMainMenu()
{
    static int32_t s_calls = 0;
    const int32_t choice = s_calls++ == 0 ? 0 : 2;
    printf("[STANDIN] runMainMenu(): %d\n", choice);
    return choice;
}
int32_t loadGameMenu(bool inGame)
{
    printf("[STANDIN] loadGameMenu(%d): 0\n", inGame ? 1 : 0);
    return 0;
}

// --- Sprite sets ---
void parseSpriteSet(SpriteSet&, const uint8_t*, uint32_t) {}

// --- Render: scene services ---
// What the scene drawing calls of the screens, the special objects and the
// floor animations until they land.
void drawSpecialObject(int32_t)
{
    bodyScreenBox.xMin = 320;
    bodyScreenBox.yMin = 200;
    bodyScreenBox.xMax = -1;
    bodyScreenBox.yMax = -1;
}
FloorAnimSlot floorAnims[kMaxFloorAnims];
int32_t floorAnimCount = 0;
SpriteSet* floorSpriteSet = nullptr;
void drawSpriteSetFrame(int32_t, int32_t, int32_t, const SpriteSet&) {}

// --- World: main loop ---
// Services the main loop calls that their areas have not built yet.
void advanceSpriteActorAnim() {}
void clearSaveExtraData() {}
void runSystemMenu() { printf("[STANDIN] runSystemMenu()\n"); }

// --- World: inventory ---
int16_t currentInventory = 0;
int16_t inventoryCount[2] = {0, 0};
int16_t inHand[2] = {-1, -1};
int16_t inventory[2][kInventorySize] = {};
int16_t inventoryAllowed = 1;
int32_t inventoryObjectView[4] = {0, 0, 0, 0};
int32_t getInventoryCapacity() { return gameId <= 1 ? 30 : 50; }
void foundObject(int32_t object, int32_t mode) { printf("[STANDIN] foundObject: object %d, mode %d\n", object, mode); }

// --- World: documents and inventory screens ---
int32_t readerFramed = 1;
int32_t pageTurnEffect = 0;
void runInventory() { printf("[STANDIN] runInventory()\n"); }
void showDocument(int32_t text, int32_t type, int32_t voice)
{
    printf("[STANDIN] showDocument(%d, %d, %d)\n", text, type, voice);
}
void readBook(int32_t text, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t, int32_t colour, int32_t extra,
              int32_t)
{
    printf("[STANDIN] readBook(%d, %d, %d, %d, %d, %d, %d)\n", text, x1, y1, x2, y2, colour, extra);
}

// --- Render: fades, shake and sequences ---
void playSequence(int32_t sequence, int32_t fade, int32_t repeat)
{
    printf("[STANDIN] playSequence(%d, %d, %d)\n", sequence, fade, repeat);
}
void playEnding() { printf("[STANDIN] playEnding()\n"); }

// --- Life scripts: native registry ---
void initNativeLifeScripts() {}
