#include "platform/rumble.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "data/detect.h"
#include "data/engineData.h"
#include "platform/config.h"
#include "platform/input.h"
#include "support.h"
#include "world/gameTime.h"
#include "world/room.h"
#include "world/world.h"

namespace {

struct RumbleCall {
    uint16_t low, high;
    bool operator==(const RumbleCall&) const = default;
};
std::vector<RumbleCall> rumbles;

// The stops that settle() sends are not recorded.
bool SDLCALL recordRumble(void*, Uint16 low, Uint16 high)
{
    if (low || high) rumbles.push_back({low, high});
    return true;
}

// SDL passes a request equal to the running rumble on to no driver; stopping
// between steps lets a repeated strength be seen.
void settle()
{
    if (gamepadOpen) SDL_RumbleGamepad(openGamepad, 0, 0, 0);
}

const RumbleCall kDeath{49151, 39321};
const RumbleCall kHit{22937, 32767};
const RumbleCall kThrow{13107, 29490};

// A game with a loaded vars table, a hero in slot 0 and a virtual gamepad
// whose rumble calls are recorded.
class RumbleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = "Rumble Pad";
        desc.Rumble = recordRumble;
        padId = SDL_AttachVirtualJoystick(&desc);
        ASSERT_NE(padId, 0u);
        openFirstGamepad();
        ASSERT_TRUE(gamepadOpen);
        getAnalogSettings().vibration = true;
        rumbles.clear();

        useGame(0, 64);
        gameTimer = 1000;
        cameraTargetActor = 0;
        gameConfig.cheatsEnabled = gameConfig.infiniteLife = true;
        resetRumbleState();
        watchedLifeVar = nullptr;
    }
    void TearDown() override
    {
        closeGamepad();
        SDL_DetachVirtualJoystick(padId);
        SDL_Quit();
        free(vars);
        vars = nullptr;
        varsSize = 0;
        CVars.clear();
    }

    // A fresh vars table of count entries, all 0.
    // Allocated before the old one is freed, so the address always changes.
    void useGame(int32_t id, int32_t count)
    {
        gameId = id;
        int16_t* old = vars;
        vars = static_cast<int16_t*>(calloc(static_cast<size_t>(count), sizeof(int16_t)));
        varsSize = count * 2;
        free(old);
    }
    // One frame of the main loop: life first changed by the game, then the watchers.
    void frame()
    {
        watchPlayerLife();
        applyInfiniteLifeCheat();
    }

    SDL_JoystickID padId = 0;
};

TEST_F(RumbleTest, LifeVariableOfEachGame)
{
    struct Case { int32_t game; int32_t index; };
    for (Case c : {Case{0, 21}, Case{1, 6}, Case{2, 8}}) {
        SCOPED_TRACE(c.game);
        useGame(c.game, 64);
        EXPECT_EQ(getPlayerLifeVar(), &vars[c.index]);
        ASSERT_NE(getInfiniteLifeRule(), nullptr);
        EXPECT_EQ(getInfiniteLifeRule()->lifeVar, c.index);
    }
    useGame(3, 64);
    EXPECT_EQ(getPlayerLifeVar(), nullptr);   // CVars too short
    CVars = {0, 0, 40};
    EXPECT_EQ(getPlayerLifeVar(), &vars[40]);
    EXPECT_EQ(getInfiniteLifeRule(), nullptr);
    CVars = {0, 0, 64};
    EXPECT_EQ(getPlayerLifeVar(), nullptr);   // outside vars
    CVars = {0, 0, -1};
    EXPECT_EQ(getPlayerLifeVar(), nullptr);
    useGame(4, 64);
    EXPECT_EQ(getPlayerLifeVar(), nullptr);
    useGame(0, 21);                           // too short for entry 21
    EXPECT_EQ(getPlayerLifeVar(), nullptr);
    free(vars);
    vars = nullptr;
    EXPECT_EQ(getPlayerLifeVar(), nullptr);
}

TEST_F(RumbleTest, StrengthsOfEachEvent)
{
    rumbleDeath();
    rumbleOnPlayerHit(0);
    rumbleOnThrow(0);
    rumbleOnPlayerHit(3);   // not the hero
    rumbleOnThrow(-1);
    cameraTargetActor = -1;
    rumbleOnPlayerHit(-1);  // no hero: -1 is not a match
    EXPECT_EQ(rumbles, (std::vector<RumbleCall>{kDeath, kHit, kThrow}));

    rumbles.clear();
    osystem_rumble(2.0f, -1.0f, 10);
    EXPECT_EQ(rumbles, (std::vector<RumbleCall>{{65535, 0}}));
}

TEST_F(RumbleTest, NoVibrationOrNoPadMakesNoCallButHitsAreRecorded)
{
    getAnalogSettings().vibration = false;
    rumbleOnPlayerHit(0);
    EXPECT_TRUE(rumbles.empty());
    EXPECT_TRUE(wasPlayerHitRecently());

    getAnalogSettings().vibration = true;
    closeGamepad();
    hitRecorded = false;
    rumbleOnPlayerHit(0);
    rumbleDeath();
    EXPECT_TRUE(rumbles.empty());
    EXPECT_TRUE(wasPlayerHitRecently());
}

TEST_F(RumbleTest, RecentHitLastsSixtyTicks)
{
    EXPECT_FALSE(wasPlayerHitRecently());
    markPlayerHit();
    gameTimer += 60;
    EXPECT_TRUE(wasPlayerHitRecently());
    gameTimer += 1;
    EXPECT_FALSE(wasPlayerHitRecently());
    // Across the wrap of the 32-bit timer.
    gameTimer = 0xFFFFFFF0u;
    markPlayerHit();
    gameTimer = 0x10;
    EXPECT_TRUE(wasPlayerHitRecently());
    resetRumbleState();
    EXPECT_FALSE(wasPlayerHitRecently());
}

TEST_F(RumbleTest, LossesOfLifeRumble)
{
    gameConfig.cheatsEnabled = false;
    vars[21] = 50;
    fx::LogCapture log;
    watchPlayerLife();
    settle();
    EXPECT_TRUE(log.contains("[LIFE] Player's life: vars[21] = 50\n"));
    EXPECT_TRUE(rumbles.empty());

    // A hit rumbles at once; the loss it causes right after does not again.
    rumbleOnPlayerHit(0);
    settle();
    vars[21] = 45;
    gameTimer += 10;
    watchPlayerLife();
    settle();
    EXPECT_EQ(rumbles, (std::vector<RumbleCall>{kHit}));

    // A loss a second or more after the last hit rumbles with the hit strengths.
    gameTimer += 61;
    vars[21] = 40;
    watchPlayerLife();
    settle();
    EXPECT_EQ(rumbles, (std::vector<RumbleCall>{kHit, kHit}));

    // Healing does not rumble.
    vars[21] = 48;
    watchPlayerLife();
    settle();
    EXPECT_EQ(rumbles.size(), 2u);

    // Down to 0 or less: death, whatever the hit time.
    rumbleOnPlayerHit(0);
    settle();
    vars[21] = -2;
    watchPlayerLife();
    settle();
    EXPECT_EQ(rumbles, (std::vector<RumbleCall>{kHit, kHit, kHit, kDeath}));

    // From 0, a further drop is no longer a loss of a living hero.
    vars[21] = -5;
    watchPlayerLife();
    settle();
    EXPECT_EQ(rumbles.size(), 4u);
}

TEST_F(RumbleTest, NewVarsOrALoadedGameStartOver)
{
    gameConfig.cheatsEnabled = false;
    vars[21] = 50;
    watchPlayerLife();
    vars[21] = 10;
    resetRumbleState();   // a save was loaded
    watchPlayerLife();
    EXPECT_TRUE(rumbles.empty());

    fx::LogCapture log;
    useGame(0, 64);       // a new game: new table
    vars[21] = 5;
    watchPlayerLife();
    EXPECT_TRUE(rumbles.empty());
    EXPECT_TRUE(log.contains("[LIFE] Player's life: vars[21] = 5\n"));
}

struct CheatStep {
    int16_t setTo;     // the game's new value before the frame
    int16_t expected;  // the value after the cheat ran
};

void runSteps(int16_t* life, const std::vector<CheatStep>& steps, void (*frame)())
{
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        *life = steps[i].setTo;
        frame();
        EXPECT_EQ(*life, steps[i].expected);
    }
}

void cheatFrame()
{
    watchPlayerLife();
    applyInfiniteLifeCheat();
}

TEST_F(RumbleTest, CheatInTheRuleGames)
{
    struct Case {
        const char* name;
        int32_t game;
        std::vector<CheatStep> steps;
    };
    const Case cases[] = {
        {"first game: drop undone", 0, {{30, 30}, {25, 30}}},
        {"first game: drop to 0 plays the death", 0, {{30, 30}, {0, 0}, {0, 0}}},
        {"first game: drop below 0 undone", 0, {{30, 30}, {-3, 30}}},
        {"first game: kept at least 20", 0, {{10, 20}, {5, 20}}},
        {"first game: healing kept", 0, {{30, 30}, {45, 45}, {40, 45}}},
        {"first game: alive again after a death", 0, {{30, 30}, {0, 0}, {12, 30}}},
        {"Vethra: drop undone", 1, {{30, 30}, {29, 30}, {0, 0}}},
        {"second game: drop undone", 2, {{60, 60}, {40, 60}}},
        {"second game: scripted drop of 1000 stays", 2, {{60, 60}, {-940, -940}, {-950, -950}}},
        {"second game: drop to 0 is not lethal", 2, {{60, 60}, {0, 60}}},
        {"second game: kept at least 50", 2, {{30, 50}, {20, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useGame(c.game, 64);
        resetRumbleState();
        runSteps(getPlayerLifeVar(), c.steps, cheatFrame);
    }
}

TEST_F(RumbleTest, CheatOffOrSwitchedOffForgetsTheBestLife)
{
    vars[21] = 60;
    frame();
    gameConfig.infiniteLife = false;
    vars[21] = 25;
    frame();
    EXPECT_EQ(vars[21], 25);
    EXPECT_EQ(cheatBestLife, 0);
    gameConfig.infiniteLife = true;
    frame();
    vars[21] = 22;
    frame();
    EXPECT_EQ(vars[21], 25);   // not 60
}

TEST_F(RumbleTest, LoadingAGameResetsTheBestLife)
{
    vars[21] = 60;
    frame();
    EXPECT_EQ(cheatBestLife, 60);
    // A save with less life is loaded into the same table.
    vars[21] = 30;
    resetRumbleState();
    frame();
    EXPECT_EQ(vars[21], 30);
    vars[21] = 28;
    frame();
    EXPECT_EQ(vars[21], 30);
}

TEST_F(RumbleTest, CheatInTheThirdGame)
{
    useGame(3, 64);
    CVars = {0, 0, 12};
    int16_t* life = &vars[12];
    *life = 40;
    frame();   // starts watching
    // A drop within a second of a hit is undone.
    rumbleOnPlayerHit(0);
    gameTimer += 30;
    *life = 30;
    frame();
    EXPECT_EQ(*life, 40);
    // A drop with no recent hit stays and becomes the kept value.
    gameTimer += 100;
    *life = 20;
    frame();
    EXPECT_EQ(*life, 20);
    rumbleOnPlayerHit(0);
    *life = 15;
    frame();
    EXPECT_EQ(*life, 20);
    // Healing is kept.
    *life = 50;
    frame();
    EXPECT_EQ(*life, 50);
    // Switched off: losses stay; on again, it starts from the current value.
    gameConfig.cheatsEnabled = false;
    *life = 10;
    frame();
    EXPECT_EQ(*life, 10);
    EXPECT_EQ(cheatWatchedVar, nullptr);
    gameConfig.cheatsEnabled = true;
    frame();
    markPlayerHit();
    *life = 5;
    frame();
    EXPECT_EQ(*life, 10);
}

} // namespace
