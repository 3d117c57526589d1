// Rumble on the hero's hits, losses of life, death and throws; and the
// infinite-life cheat, which undoes losses but lets scripted deaths play.
#include "platform/rumble.h"

#include <SDL3/SDL.h>
#include <cstdio>

#include "data/detect.h"
#include "data/engineData.h"
#include "platform/config.h"
#include "platform/input.h"
#include "platform/osystem.h"
#include "world/gameTime.h"
#include "world/room.h"
#include "world/world.h"

int16_t* watchedLifeVar = nullptr;
int16_t lastLife = 0;
bool lastLifeValid = false;
uint32_t hitTime = 0;
bool hitRecorded = false;
int16_t* cheatWatchedVar = nullptr;
int16_t cheatKeptLife = 0;
int16_t cheatBestLife = 0;
bool cheatDeathLatched = false;

static constexpr uint32_t kRecentHitTicks = 60;   // one second

// By gameId: the first game, Vethra, the second game.
static const InfiniteLifeRule s_lifeRules[] = {
    {21, 20, 0},      // first game
    {6, 20, 0},       // Vethra
    {8, 50, 1000},    // second game
};

static int16_t* varAt(int32_t index)
{
    if (!vars || index < 0 || index >= varsSize / 2) return nullptr;
    return &vars[index];
}

int16_t* getPlayerLifeVar()
{
    switch (gameId) {
    case 0:
    case 1:
    case 2:
        return varAt(s_lifeRules[gameId].lifeVar);
    case 3:
        return CVars.size() >= 3 ? varAt(CVars[2]) : nullptr;
    default:
        return nullptr;
    }
}

const InfiniteLifeRule* getInfiniteLifeRule()
{
    if (gameId < 0 || gameId > 2) return nullptr;
    return &s_lifeRules[gameId];
}

// --- Rumble ---

static float clampStrength(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

void osystem_rumble(float low, float high, uint32_t milliseconds)
{
    if (!getAnalogSettings().vibration || !gamepadOpen) return;
    SDL_RumbleGamepad(openGamepad, static_cast<Uint16>(clampStrength(low) * 65535.0f),
                      static_cast<Uint16>(clampStrength(high) * 65535.0f), milliseconds);
}

void rumbleDeath()
{
    osystem_rumble(0.75f, 0.6f, 600);
}

static bool isHero(int32_t actor)
{
    return actor >= 0 && actor == cameraTargetActor;
}

void rumbleOnPlayerHit(int32_t actor)
{
    if (!isHero(actor)) return;
    markPlayerHit();
    osystem_rumble(0.35f, 0.5f, 150);
}

void rumbleOnThrow(int32_t actor)
{
    if (!isHero(actor)) return;
    osystem_rumble(0.2f, 0.45f, 80);
}

void markPlayerHit()
{
    hitTime = gameTimer;
    hitRecorded = true;
}

bool wasPlayerHitRecently()
{
    return hitRecorded && gameTimer - hitTime <= kRecentHitTicks;
}

void resetRumbleState()
{
    lastLifeValid = false;
    hitRecorded = false;
    // The loaded game's life is the cheat's new start: a best life kept from
    // before the load would be written over it.
    cheatBestLife = 0;
    cheatDeathLatched = false;
    cheatWatchedVar = nullptr;
}

void watchPlayerLife()
{
    int16_t* p = getPlayerLifeVar();
    if (p != watchedLifeVar) {
        if (p) printf("[LIFE] Player's life: vars[%d] = %d\n", static_cast<int>(p - vars), *p);
        watchedLifeVar = p;
        lastLifeValid = false;
    }
    if (!p) return;
    int16_t v = *p;
    if (lastLifeValid && lastLife > 0 && v < lastLife) {
        if (v <= 0) rumbleDeath();
        else if (!wasPlayerHitRecently()) osystem_rumble(0.35f, 0.5f, 150);
    }
    lastLife = v;
    lastLifeValid = true;
}

// --- Infinite life ---

void applyInfiniteLifeCheat()
{
    bool on = gameConfig.cheatsEnabled && gameConfig.infiniteLife;
    if (gameId == 3) {
        int16_t* p = getPlayerLifeVar();
        if (!on || !p) {
            cheatWatchedVar = nullptr;
            return;
        }
        if (p != cheatWatchedVar) {
            cheatWatchedVar = p;
            cheatKeptLife = *p;
            return;
        }
        // Losses that no hit caused (scripted ones) and every gain are kept.
        if (*p < cheatKeptLife && wasPlayerHitRecently()) *p = cheatKeptLife;
        else cheatKeptLife = *p;
        return;
    }

    const InfiniteLifeRule* rule = getInfiniteLifeRule();
    // Safety: the rule's index is checked against vars (a short "VARS.KVD").
    int16_t* p = rule ? varAt(rule->lifeVar) : nullptr;
    if (!on || !p) {
        cheatBestLife = 0;
        cheatDeathLatched = false;
        return;
    }
    int16_t v = *p;
    if (rule->floor > cheatBestLife) cheatBestLife = rule->floor;
    if (v > cheatBestLife) cheatBestLife = v;
    if (v > 0) cheatDeathLatched = false;
    if (v >= cheatBestLife || cheatDeathLatched) return;
    bool lethal = rule->lethalDrop > 0 ? cheatBestLife - v >= rule->lethalDrop : v == 0;
    if (lethal) cheatDeathLatched = true;   // the death plays
    else *p = cheatBestLife;
}
