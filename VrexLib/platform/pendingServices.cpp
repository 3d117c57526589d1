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

// --- Frame renderer: batches, glass, snapshot ---
bool inMainLoop = false;

// --- Audio: music requests ---
void stopMusic() { currentMusic = -1; }
int16_t currentMusic = -1;
int32_t nextMusic = -1;
uint32_t musicFadeStart = 0;
void playMusic(int32_t n) { currentMusic = static_cast<int16_t>(n); }
int32_t musicControl(int32_t, int32_t) { return -1; }

// --- World: main loop ---
// Services the main loop calls that their areas have not built yet.
bool isMusicFinished() { return false; }

