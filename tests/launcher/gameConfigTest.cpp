/*
 * Tests for the launcher's reading and writing of the game's options file, using the
 * GameConfigFile fixture. That fixture supplies `folder` (the data folder string), `data`, `cfg`
 * (the expected file path) and `lines()` to read the file back. Loading fills
 * LauncherState::gameOptions, clamping and filtering values, and saving rewrites known keys in
 * place while appending any that are missing. Writes go through a temporary file, so a failure
 * leaves the old file untouched.
 */
#include "gameConfig.h"

#include <fstream>
#include <sstream>

#include "launcherState.h"
#include "launcherTestSupport.h"
#include "platform/bindings.h"

namespace fs = std::filesystem;

TEST_F(GameConfigFile, PathFollowsTheFolderKind)
{
    EXPECT_EQ(getGameConfigPath(folder), cfg);
    // Asking for the path also creates its parent folder.
    EXPECT_TRUE(fs::is_directory(cfg.parent_path()));
    setDataFolderDebugMode(true);
    // In debug mode the file lives inside the data folder itself, for the fixture's folder and for
    // any other folder alike.
    EXPECT_EQ(getGameConfigPath(folder), data.path() / "nctv_remaster.cfg");
    fx::DataFolder other;
    EXPECT_EQ(getGameConfigPath(other.str()), other.path() / "nctv_remaster.cfg");
}

TEST_F(GameConfigFile, ReadsValuesWithTheirRules)
{
    fs::create_directories(cfg.parent_path());
    std::ofstream(cfg) << "postprocessing.scanlineLevel = 9\n"
                          "audio.musicVolume = -5\n"
                          "audio.soundVolume = 100000000000000000000\n"
                          "audio.music = AdLib\n"
                          "graphics.vsync = 0\n"
                          "graphics.frameLimit = 7\n"
                          "gamedata.language = \"FRANCAIS\"\n"
                          "audio.voices = \"My set\"\n"
                          "controls.up = key:Up, pad:a, nonsense\n"
                          "controls.down =\n"
                          "controls.jump = key:Space\n"
                          "Graphics.fullscreen = true\n";
    LauncherState state;
    loadLauncherGameConfig(folder, state);
    const LauncherGameConfig& o = state.gameOptions;
    // 9 is clamped to 4, and 0 is raised to 1 further down, so the level stays within 1 to 4.
    EXPECT_EQ(o.scanlineLevel, 4);
    EXPECT_EQ(o.musicVolume, 0);
    // Volumes are clamped to 0..100, even when the number overflows an int.
    EXPECT_EQ(o.soundVolume, 100);
    // The value spelled "AdLib" does not turn the AdLib music option on.
    EXPECT_FALSE(o.musicAdlib);
    EXPECT_FALSE(o.vsync);
    EXPECT_EQ(o.frameLimit, 7);
    // The key with a capital G is not recognised, so fullscreen keeps its default.
    EXPECT_FALSE(o.fullscreen);
    EXPECT_EQ(o.language, "FRANCAIS");
    EXPECT_EQ(o.voices, "My set");
    ASSERT_EQ(o.bindings.size(), 10u);
    // An unparsable entry such as "nonsense" is dropped while the valid ones are kept; an empty
    // value gives an empty list.
    ASSERT_EQ(o.bindings[0].size(), 2u);
    EXPECT_EQ(formatBinding(o.bindings[0][0]), "key:Up");
    EXPECT_EQ(formatBinding(o.bindings[0][1]), "pad:a");
    EXPECT_TRUE(o.bindings[1].empty());
    // Actions not named in the file keep their default bindings.
    EXPECT_EQ(o.bindings[4], getDefaultBindings(4));
    EXPECT_TRUE(logHas("Game config: language=FRANCAIS frameLimit=7 vsync=0 filmGrain=0 scanlines=0 bloom=0 ssao=0 "
                       "animationSmoothing=0"));

    std::ofstream(cfg) << "postprocessing.scanlineLevel = 0\ncontroller.vibration = false\n";
    loadLauncherGameConfig(folder, state);
    EXPECT_EQ(state.gameOptions.scanlineLevel, 1);
    EXPECT_FALSE(state.gameOptions.vibration);
    std::ofstream(cfg) << "postprocessing.scanlineLevel = 3\n";
    loadLauncherGameConfig(folder, state);
    EXPECT_TRUE(state.gameOptions.vibration);   // every default is set before reading
}

TEST_F(GameConfigFile, MissingFileGivesDefaults)
{
    LauncherState state;
    state.gameOptions.frameLimit = 5;
    loadLauncherGameConfig(folder, state);
    // The stale 5 is replaced by the default of 60.
    EXPECT_EQ(state.gameOptions.frameLimit, 60);
    EXPECT_EQ(state.gameOptions.bindings.size(), 10u);
    EXPECT_TRUE(logHas("No nctv_remaster.cfg in the data folder yet (default settings, first language)"));
    // Without a file, no "Game config:" summary line is logged.
    EXPECT_EQ(log().find("Game config:"), std::string::npos);
}

TEST_F(GameConfigFile, RewritesOnlyTheKnownLines)
{
    fs::create_directories(cfg.parent_path());
    std::ofstream(cfg) << "# my comment\r\n"
                          "cheats.enabled = true\n"
                          "graphics.vsync=0\n"
                          "\n"
                          "audio.musicVolume = 40\n"
                          "debug.logLifeScripts = 1\n"
                          "audio.musicVolume = 20\n";
    LauncherState state;
    loadLauncherGameConfig(folder, state);
    ASSERT_TRUE(saveLauncherGameConfig(folder, state));
    const std::vector<std::string> l = lines();
    ASSERT_GE(l.size(), 7u);
    // The trailing carriage return of the comment line is stripped.
    EXPECT_EQ(l[0], "# my comment");
    EXPECT_EQ(l[1], "cheats.enabled = true");
    // Known keys are rewritten in the "key = value" form, with booleans as true or false.
    EXPECT_EQ(l[2], "graphics.vsync = false");
    EXPECT_EQ(l[3], "");
    // Both copies of a repeated key are rewritten with the value read last, which is 20.
    EXPECT_EQ(l[4], "audio.musicVolume = 20");
    EXPECT_EQ(l[5], "debug.logLifeScripts = 1");
    EXPECT_EQ(l[6], "audio.musicVolume = 20");
    // The 7 existing lines are followed by the 34 entries minus the 2 already present, giving 39.
    EXPECT_EQ(l.size(), 7u + 34u - 2u);
    EXPECT_EQ(l[7], "gamedata.language = \"\"");
    EXPECT_EQ(l.back(), "controls.options = key:F1, key:Home, pad:back");
    const std::string text = log();
    size_t count = 0;
    for (size_t at = 0; (at = text.find("Wrote to nctv_remaster.cfg: ", at)) != std::string::npos; ++at) ++count;
    // The log holds one "Wrote to" line for each of the 34 entries.
    EXPECT_EQ(count, 34u);
}

TEST_F(GameConfigFile, FreshFileHoldsOnlyTheEntries)
{
    LauncherState state;
    loadLauncherGameConfig(folder, state);
    // The binding list is cut to three actions before saving.
    state.gameOptions.bindings.resize(3);
    ASSERT_TRUE(saveLauncherGameConfig(folder, state));
    const std::vector<std::string> l = lines();
    // The file holds 24 lines, and nothing follows controller.vibration.
    ASSERT_EQ(l.size(), 24u);
    EXPECT_EQ(l[0], "gamedata.language = \"\"");
    EXPECT_EQ(l[20], "audio.music = cd");
    EXPECT_EQ(l[23], "controller.vibration = true");
}

TEST_F(GameConfigFile, FailedWriteReturnsFalseAndKeepsTheFile)
{
    fs::create_directories(cfg.parent_path());
    std::ofstream(cfg) << "audio.musicVolume = 40\n";
    fs::path blocker = cfg;
    blocker += ".tmp";
    // A directory with the temporary file's name blocks the write, so saving must fail before the
    // real file is touched.
    fs::create_directory(blocker);   // the temporary file cannot be made, even by root
    LauncherState state;
    const bool written = saveLauncherGameConfig(folder, state);
    EXPECT_FALSE(written);
    EXPECT_EQ(fx::readText(cfg), "audio.musicVolume = 40\n");
    EXPECT_TRUE(logHas("ERROR: could not write " + cfg.string() + " (read-only, or a protected folder)"));
}
