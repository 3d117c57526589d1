// The engine's reader of the options file against the launcher's writer: built
// with the engine's library and the launcher's settings sources only.
#include <fstream>
#include <sstream>

#include "gameConfig.h"
#include "launcherState.h"
#include "launcherTestSupport.h"
#include "platform/bindings.h"
#include "platform/config.h"
#include "platform/input.h"

namespace fs = std::filesystem;

// The engine's own reader takes back every value the launcher writes.
TEST_F(GameConfigFile, EngineReaderReadsWhatTheLauncherWrites)
{
    // Loading first fills every option with its default, so the fields not set below are written
    // with default values.
    LauncherState state;
    loadLauncherGameConfig(folder, state);
    LauncherGameConfig& o = state.gameOptions;
    o.language = "DEUTSCH";
    o.frameLimit = 144;
    o.vsync = false;
    o.aspect = 1;
    o.resolution = 1280;
    o.integerScale = -1;
    o.integerResolution = 3;
    o.fullscreen = true;
    o.filmGrain = o.scanlines = o.bloom = o.ssao = o.poseSmoothing = true;
    o.customBackgrounds = o.enhancedText = true;
    o.scanlineLevel = 3;
    o.antialiasing = 1;
    o.renderer = "vulkan";
    o.musicVolume = 35;
    o.soundVolume = 70;
    o.voices = "Narrator";
    o.musicAdlib = true;
    o.modernStick = false;
    o.vibration = false;
    // Action 7 keeps only its first default binding, to check that a shortened list survives the
    // round trip.
    o.bindings[7] = {getDefaultBindings(7)[0]};
    ASSERT_TRUE(saveLauncherGameConfig(folder, state));

    // Engine side: reset the globals, feed the written file line by line, then run the engine's
    // checks exactly as it does when reading.
    resetConfigToDefaults();
    std::istringstream in(fx::readText(cfg));
    for (std::string line; std::getline(in, line);) applyConfigLine(line);
    applyConfigChecks();
    EXPECT_STREQ(gameConfig.language, "DEUTSCH");
    EXPECT_EQ(gameConfig.frameLimit, 144);
    EXPECT_FALSE(gameConfig.vsync);
    EXPECT_EQ(gameConfig.aspect, 1);
    EXPECT_EQ(gameConfig.resolution, 1280);
    EXPECT_EQ(gameConfig.integerScale, -1);
    EXPECT_EQ(gameConfig.integerResolution, 3);
    EXPECT_TRUE(gameConfig.fullscreen && gameConfig.filmGrain && gameConfig.scanlines && gameConfig.bloom &&
                gameConfig.ssao && gameConfig.poseSmoothing && gameConfig.customBackgrounds &&
                gameConfig.enhancedText);
    EXPECT_EQ(gameConfig.scanlineLevel, 3);
    EXPECT_EQ(gameConfig.antialiasing, 1);
    EXPECT_STREQ(gameConfig.renderer, "vulkan");
    EXPECT_EQ(gameConfig.musicVolume, 35);
    EXPECT_EQ(gameConfig.soundVolume, 70);
    EXPECT_EQ(gameConfig.voices, "Narrator");
    EXPECT_TRUE(gameConfig.musicAdlib);
    EXPECT_FALSE(getAnalogSettings().modernStick);
    EXPECT_FALSE(getAnalogSettings().vibration);
    // The shortened list of action 7 comes back as it was saved.
    EXPECT_EQ(getActionBindings(7), BindingList{getDefaultBindings(7)[0]});
    // An action left alone keeps its full default list.
    EXPECT_EQ(getActionBindings(0), getDefaultBindings(0));
    // The engine's settings and bindings are global, so they are reset to stop this test's values
    // leaking into later tests.
    resetConfigToDefaults();
    resetBindingsToDefaults();
}
