/*
 * Tests loadConfig and saveConfig, which move gameConfig, the analog stick settings and the action
 * bindings to and from nctv_remaster.cfg. ConfigTest runs each test in a fresh working directory
 * with the settings reset, so path and globals start alike. Loading parses line by line over the
 * defaults, clamping numbers, accepting only exact boolean words, unquoting or cutting text and
 * parsing binding lists. Saving writes the layout of kDefaultFile with the current values. The
 * round-trip tests require that saving, loading and saving again give identical text.
 */
#include "platform/config.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <cstring>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "platform/bindings.h"
#include "platform/input.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// Runs the test inside a fresh folder: the configuration folder is the
// working directory until the folders are set up.
class ConfigTest : public testing::Test {
protected:
    // The working directory is saved first so TearDown can restore it. The reset stops one test's
    // settings from leaking into the next through the globals.
    void SetUp() override
    {
        saved = fs::current_path();
        fs::current_path(folder.path());
        resetConfigToDefaults();
    }
    void TearDown() override { fs::current_path(saved); }

    void writeConfig(std::string_view text) { folder.write("nctv_remaster.cfg", text); }
    std::string readConfig() { return fx::readText(folder.path() / "nctv_remaster.cfg"); }

    fx::DataFolder folder;
    fs::path saved;
};

// This is the exact text saved from the defaults. audio.voices has no blank after '=' and empty
// quotes, and reads back as empty, so the file survives a load and a save unchanged.
const char kDefaultFile[] =
    "# Noctavel: Ashgrove - options (written by the launcher and the game)\n"
    "\n"
    "# Screen\n"
    "graphics.fullscreen = false\n"
    "graphics.frameLimit = 60\n"
    "graphics.vsync = true\n"
    "graphics.aspect = 0\n"
    "graphics.resolution = 0\n"
    "graphics.integerScale = 0\n"
    "graphics.integerResolution = 0\n"
    "graphics.enhancedText = false\n"
    "graphics.customBackgrounds = false\n"
    "\n"
    "# Screen effects and animation\n"
    "postprocessing.bloom = false\n"
    "postprocessing.filmGrain = false\n"
    "postprocessing.scanlines = false\n"
    "postprocessing.scanlineLevel = 2\n"
    "postprocessing.ssao = false\n"
    "postprocessing.antialiasing = 0\n"
    "animation.poseSmoothing = false\n"
    "\n"
    "# Audio (0-100), narrator (a folder of Voices, empty = English) and language\n"
    "audio.musicVolume = 100\n"
    "audio.soundVolume = 100\n"
    "audio.music = cd\n"
    "audio.voices =\"\"\n"
    "gamedata.language = \"\"\n"
    "\n"
    "# Cheats (F1): enabled turns them on\n"
    "cheats.enabled = false\n"
    "cheats.infiniteLife = false\n"
    "\n"
    "# Controls (modernStick: the left stick walks where it points, seen from the camera;\n"
    "# vibration: the controller vibrates when hit, dying or shooting)\n"
    "controller.modernStick = true\n"
    "controller.vibration = true\n"
    "controls.up = key:Up, key:W, pad:dpup, axis:lefty-\n"
    "controls.down = key:Down, key:S, pad:dpdown, axis:lefty+\n"
    "controls.left = key:Left, key:A, pad:dpleft, axis:leftx-\n"
    "controls.right = key:Right, key:D, pad:dpright, axis:leftx+\n"
    "controls.action = key:Space, pad:a\n"
    "controls.confirm = key:Return, pad:start\n"
    "controls.cancel = key:Escape, pad:b\n"
    "controls.run = key:Left Shift, pad:leftstick, axis:righttrigger+\n"
    "controls.map = key:Tab, pad:y\n"
    "controls.options = key:F1, key:Home, pad:back\n"
    "\n"
    "# Developer settings (by hand)\n"
    "graphics.renderer = auto\n"
    "debug.graphicsValidation = false\n"
    "debug.logLifeScripts = false\n"
    "debug.logDrawOrder = false\n"
    "debug.dumpLifeScripts = false\n"
    "debug.generateNativeLifeScripts = false\n"
    "debug.enableNativeLifeScripts = false\n";

// Line-by-line difference, so a failure names the first wrong line.
void expectSameLines(const std::string& expected, const std::string& actual)
{
    // Walks both texts one line at a time. When one runs out, substr at its end gives "", so an
    // extra line shows as a mismatch against empty. ASSERT_EQ leaves only this helper. The final
    // EXPECT_EQ catches what the loop misses: "a\n" against "a" both yield line "a".
    size_t e = 0, a = 0;
    for (int line = 1; e < expected.size() || a < actual.size(); ++line) {
        size_t ee = expected.find('\n', e), ae = actual.find('\n', a);
        std::string el = expected.substr(e, ee == std::string::npos ? std::string::npos : ee - e);
        std::string al = actual.substr(a, ae == std::string::npos ? std::string::npos : ae - a);
        ASSERT_EQ(el, al) << "line " << line;
        e = ee == std::string::npos ? expected.size() : ee + 1;
        a = ae == std::string::npos ? actual.size() : ae + 1;
    }
    EXPECT_EQ(expected, actual);
}

// Values are changed before the load, so finding the defaults afterwards proves a reset rather
// than leftovers.
TEST_F(ConfigTest, MissingFileGivesDefaultsAndCreatesNothing)
{
    gameConfig.frameLimit = 5;
    getAnalogSettings().vibration = false;
    setActionBindings(kActionUp, {});
    fx::LogCapture log;
    loadConfig();
    EXPECT_TRUE(log.contains("[CFG] No config file found, using defaults\n"));
    EXPECT_FALSE(fs::exists(folder.path() / "nctv_remaster.cfg"));
    EXPECT_EQ(gameConfig.frameLimit, 60);
    EXPECT_TRUE(getAnalogSettings().vibration);
    EXPECT_EQ(getActionBindings(kActionUp), getDefaultBindings(kActionUp));
}

TEST_F(ConfigTest, DefaultFileIsWrittenByteForByte)
{
    loadConfig();
    fx::LogCapture log;
    saveConfig();
    EXPECT_TRUE(log.contains("[CFG] Settings saved\n"));
    expectSameLines(kDefaultFile, readConfig());
}

// Loading the default text and saving it again must give the same bytes, so the reader and the
// writer agree on every line.
TEST_F(ConfigTest, DefaultFileReadsBackAsDefaults)
{
    writeConfig(kDefaultFile);
    fx::LogCapture log;
    loadConfig();
    EXPECT_TRUE(log.contains("[CFG] Settings loaded\n"));
    saveConfig();
    EXPECT_EQ(readConfig(), kDefaultFile);
}

struct LineCase {
    const char* name;
    const char* text;
    std::function<void()> check;
};

// Numbers clamp, though some fall back to 0. frameLimit 5 and -3 give 15 and 5000 gives 1000, but
// 0 stays 0. resolution keeps 320 but turns 100 and 3841 into 0. integerScale keeps -1 but not -2
// or 22. Digits are read up to the first other character, so 42abc is 42 and abc is 0. Huge values
// saturate instead of wrapping.
TEST_F(ConfigTest, EdgeLinesReadAsSpecified)
{
    // Booleans accept only lowercase true or 1, so yes and True turn vsync off. A key counts only
    // with matching case and a blank before '='. Comments, empty values and unknown keys leave the
    // defaults.
    const GameConfig& c = gameConfig;
    // Unquoted text ends at a blank, as does text after an unclosed quote, while inner quotes are
    // kept. renderer keeps 31 characters and language 15. A controls line needs '=', allows blanks
    // and tabs after its name, is cleared by an empty value, and drops only an unknown key name.
    const LineCase cases[] = {
        {"frame limit 5", "graphics.frameLimit = 5\n", [&] { EXPECT_EQ(c.frameLimit, 15); }},
        {"frame limit -3", "graphics.frameLimit = -3\n", [&] { EXPECT_EQ(c.frameLimit, 15); }},
        {"frame limit 5000", "graphics.frameLimit = 5000\n", [&] { EXPECT_EQ(c.frameLimit, 1000); }},
        {"frame limit 0", "graphics.frameLimit = 0\n", [&] { EXPECT_EQ(c.frameLimit, 0); }},
        {"aspect 3", "graphics.aspect = 3\n", [&] { EXPECT_EQ(c.aspect, 0); }},
        {"aspect -1", "graphics.aspect = -1\n", [&] { EXPECT_EQ(c.aspect, 0); }},
        {"aspect 2", "graphics.aspect = 2\n", [&] { EXPECT_EQ(c.aspect, 2); }},
        {"resolution 100", "graphics.resolution = 100\n", [&] { EXPECT_EQ(c.resolution, 0); }},
        {"resolution 320", "graphics.resolution = 320\n", [&] { EXPECT_EQ(c.resolution, 320); }},
        {"resolution 3841", "graphics.resolution = 3841\n", [&] { EXPECT_EQ(c.resolution, 0); }},
        {"integer scale -1", "graphics.integerScale = -1\n", [&] { EXPECT_EQ(c.integerScale, -1); }},
        {"integer scale -2", "graphics.integerScale = -2\n", [&] { EXPECT_EQ(c.integerScale, 0); }},
        {"integer scale 22", "graphics.integerScale = 22\n", [&] { EXPECT_EQ(c.integerScale, 0); }},
        {"integer resolution 21", "graphics.integerResolution = 21\n", [&] { EXPECT_EQ(c.integerResolution, 21); }},
        {"integer resolution -1", "graphics.integerResolution = -1\n", [&] { EXPECT_EQ(c.integerResolution, 0); }},
        {"scanline level 9", "postprocessing.scanlineLevel = 9\n", [&] { EXPECT_EQ(c.scanlineLevel, 4); }},
        {"scanline level 0", "postprocessing.scanlineLevel = 0\n", [&] { EXPECT_EQ(c.scanlineLevel, 1); }},
        {"antialiasing 2", "postprocessing.antialiasing = 2\n", [&] { EXPECT_EQ(c.antialiasing, 0); }},
        {"volume 150", "audio.musicVolume = 150\n", [&] { EXPECT_EQ(c.musicVolume, 100); }},
        {"volume -5", "audio.soundVolume = -5\n", [&] { EXPECT_EQ(c.soundVolume, 0); }},
        {"number with trailing text", "audio.soundVolume = 42abc\n", [&] { EXPECT_EQ(c.soundVolume, 42); }},
        {"number without digits", "audio.soundVolume = abc\n", [&] { EXPECT_EQ(c.soundVolume, 0); }},
        {"fullscreen yes", "graphics.fullscreen = yes\n", [&] { EXPECT_FALSE(c.fullscreen); }},
        {"fullscreen 1", "graphics.fullscreen = 1\n", [&] { EXPECT_TRUE(c.fullscreen); }},
        {"vsync True", "graphics.vsync = True\n", [&] { EXPECT_FALSE(c.vsync); }},
        {"music AdLib", "audio.music = AdLib\n", [&] { EXPECT_FALSE(c.musicAdlib); }},
        {"music adlib", "audio.music = adlib\n", [&] { EXPECT_TRUE(c.musicAdlib); }},
        {"no blanks around =", "graphics.vsync=false\n", [&] { EXPECT_TRUE(c.vsync); }},
        {"blank only after key", "graphics.vsync =false\n", [&] { EXPECT_FALSE(c.vsync); }},
        {"key case differs", "Graphics.Vsync = false\n", [&] { EXPECT_TRUE(c.vsync); }},
        {"unknown key", "graphics.sparkles = 7\n", [&] { EXPECT_EQ(c.frameLimit, 60); }},
        {"comment", "#graphics.vsync = false\n", [&] { EXPECT_TRUE(c.vsync); }},
        {"no value", "graphics.vsync =\n", [&] { EXPECT_TRUE(c.vsync); }},
        {"CR LF line end", "graphics.fullscreen = true\r\n", [&] { EXPECT_TRUE(c.fullscreen); }},
        {"value cut at blank", "graphics.renderer = vulkan please\n", [&] { EXPECT_STREQ(c.renderer, "vulkan"); }},
        {"renderer in quotes", "graphics.renderer = \"opengl\"\n", [&] { EXPECT_STREQ(c.renderer, "opengl"); }},
        {"renderer cut to 31", "graphics.renderer = 0123456789012345678901234567890123456789\n",
         [&] { EXPECT_STREQ(c.renderer, "0123456789012345678901234567890"); }},
        {"voices quoted with a blank", "audio.voices = \"Ana Torres\"\n",
         [&] { EXPECT_STREQ(c.voices.c_str(), "Ana Torres"); }},
        {"voices empty quotes", "audio.voices =\"\"\n", [&] { EXPECT_STREQ(c.voices.c_str(), ""); }},
        {"voices without closing quote", "audio.voices = \"Ana Torres\n", [&] { EXPECT_STREQ(c.voices.c_str(), "Ana"); }},
        {"voices with inner quotes", "audio.voices =\"say \"hi\"\"\n", [&] { EXPECT_STREQ(c.voices.c_str(), "say \"hi\""); }},
        // A chosen voice set is a folder name; cutting it would lose it.
        {"voices kept whole past 127",
         "audio.voices = \"Narrador_de_la_edicion_especial_grabado_en_2024_por_el_estudio_de_sonido_Norte "
         "Narrador_de_la_edicion_especial_grabado_en_2024_segunda_parte\"\n",
         [&] {
             // voices is a std::string, unlike the fixed renderer and language buffers, so a value
             // past 127 characters is kept whole.
             EXPECT_EQ(c.voices, "Narrador_de_la_edicion_especial_grabado_en_2024_por_el_estudio_de_sonido_Norte "
                                 "Narrador_de_la_edicion_especial_grabado_en_2024_segunda_parte");
         }},
        {"language cut to 15", "gamedata.language = \"ABCDEFGHIJKLMNOPQRS\"\n",
         [&] { EXPECT_STREQ(c.language, "ABCDEFGHIJKLMNO"); }},
        {"huge number saturates", "graphics.frameLimit = 99999999999\n", [&] { EXPECT_EQ(c.frameLimit, 1000); }},
        {"huge negative saturates", "graphics.frameLimit = -99999999999\n", [&] { EXPECT_EQ(c.frameLimit, 15); }},
        // 2^32 + 10 would wrap to 10 in a 32-bit int.
        {"no wrap past 2^32", "audio.musicVolume = 4294967306\n", [&] { EXPECT_EQ(c.musicVolume, 100); }},
        {"modern stick off", "controller.modernStick = false\n",
         [&] { EXPECT_FALSE(getAnalogSettings().modernStick); }},
        {"vibration off", "controller.vibration = 0\n", [&] { EXPECT_FALSE(getAnalogSettings().vibration); }},
        {"cheats on", "cheats.enabled = true\ncheats.infiniteLife = true\n",
         [&] { EXPECT_TRUE(c.cheatsEnabled && c.infiniteLife); }},
        {"debug switch", "debug.enableNativeLifeScripts = true\n", [&] { EXPECT_TRUE(c.enableNativeLifeScripts); }},
        {"unknown action", "controls.jump = key:J\n",
         [&] { for (int32_t i = 0; i < kActionCount; ++i) EXPECT_EQ(getActionBindings(i), getDefaultBindings(i)); }},
        {"empty action value", "controls.up = \n", [&] { EXPECT_TRUE(getActionBindings(kActionUp).empty()); }},
        {"empty value no blank", "controls.up =\n", [&] { EXPECT_TRUE(getActionBindings(kActionUp).empty()); }},
        {"unknown key name dropped", "controls.up = key:NoSuchKey, pad:a\n",
         [&] { EXPECT_EQ(getActionBindings(kActionUp), (BindingList{{1, SDL_GAMEPAD_BUTTON_SOUTH, true}})); }},
        {"action name with trailing blanks", "controls.map \t = key:M\n",
         [&] { EXPECT_EQ(getActionBindings(kActionMap), (BindingList{{0, SDL_SCANCODE_M, true}})); }},
        {"controls without =", "controls.up key:M\n",
         [&] { EXPECT_EQ(getActionBindings(kActionUp), getDefaultBindings(kActionUp)); }},
        {"controls CR LF", "controls.run = key:Right Shift\r\n",
         [&] { EXPECT_EQ(getActionBindings(kActionRun), (BindingList{{0, SDL_SCANCODE_RSHIFT, true}})); }},
        {"last line without line end", "graphics.aspect = 1", [&] { EXPECT_EQ(c.aspect, 1); }},
    };
    // Each case loads a file of one line. Since every load starts from the defaults, each check
    // sees only that line's effect.
    for (const LineCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        writeConfig(tc.text);
        loadConfig();
        tc.check();
    }
}

TEST_F(ConfigTest, EveryLoadStartsFromTheDefaults)
{
    writeConfig("graphics.frameLimit = 30\ncontrols.up = key:M\ncontroller.vibration = false\n");
    loadConfig();
    EXPECT_EQ(gameConfig.frameLimit, 30);
    writeConfig("# nothing\n");
    loadConfig();
    EXPECT_EQ(gameConfig.frameLimit, 60);
    EXPECT_TRUE(getAnalogSettings().vibration);
    EXPECT_EQ(getActionBindings(kActionUp), getDefaultBindings(kActionUp));
}

// 78 key bindings and a pad binding give a line of about 570 characters. The aspect line after it
// must still be read, so the long line is not broken into stray lines.
TEST_F(ConfigTest, LongControlsLineKeepsEveryBinding)
{
    // Far past the 255 characters a line buffer of 256 bytes would hold.
    std::string line = "controls.action = ";
    BindingList expected;
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 26; ++i) {
            if (!expected.empty()) line += ", ";
            line += std::string("key:") + letters[i];
            // SDL letter scancodes are consecutive, so A + i is the letter. As these cases show,
            // the first member is 0 for a key, 1 for a pad button and 2 for an axis.
            expected.push_back({0, SDL_SCANCODE_A + i, true});
        }
    line += ", pad:x\n";
    expected.push_back({1, SDL_GAMEPAD_BUTTON_WEST, true});
    ASSERT_GT(line.size(), 400u);
    writeConfig(line + "graphics.aspect = 1\n");
    loadConfig();
    EXPECT_EQ(getActionBindings(kActionAction), expected);
    EXPECT_EQ(gameConfig.aspect, 1);
}

// EXPECT_STREQ compares the char arrays renderer and language, where EXPECT_EQ would compare
// addresses. voices is a std::string and uses SAME.
void expectSameConfig(const GameConfig& a, const GameConfig& b)
{
#define SAME(field) EXPECT_EQ(a.field, b.field) << #field
#define SAME_TEXT(field) EXPECT_STREQ(a.field, b.field) << #field
    SAME(fullscreen); SAME(frameLimit); SAME(vsync); SAME(aspect); SAME(resolution);
    SAME(integerScale); SAME(integerResolution); SAME(enhancedText); SAME(customBackgrounds);
    SAME_TEXT(renderer); SAME(bloom); SAME(filmGrain); SAME(scanlines); SAME(scanlineLevel);
    SAME(ssao); SAME(antialiasing); SAME(poseSmoothing); SAME(musicVolume); SAME(soundVolume);
    SAME(voices); SAME(musicAdlib); SAME(cheatsEnabled); SAME(infiniteLife); SAME_TEXT(language);
    SAME(graphicsValidation); SAME(logLifeScripts); SAME(logDrawOrder); SAME(dumpLifeScripts);
    SAME(generateNativeLifeScripts); SAME(enableNativeLifeScripts);
#undef SAME
#undef SAME_TEXT
}

// Every field is moved off its default, so a field the writer or reader skips comes back wrong.
TEST_F(ConfigTest, NonDefaultSettingsSurviveAWriteAndARead)
{
    GameConfig& c = gameConfig;
    c.fullscreen = true;
    c.frameLimit = 144;
    c.vsync = false;
    c.aspect = 1;
    c.resolution = 1280;
    c.integerScale = -1;
    c.integerResolution = 3;
    c.enhancedText = true;
    c.customBackgrounds = true;
    strcpy(c.renderer, "vulkan");
    c.bloom = c.filmGrain = c.scanlines = c.ssao = true;
    c.scanlineLevel = 4;
    c.antialiasing = 1;
    c.poseSmoothing = true;
    c.musicVolume = 35;
    c.soundVolume = 0;
    c.voices = "Ana \"T\" Torres";   // blanks and quotes inside: kept by the quoted form
    c.musicAdlib = true;
    c.cheatsEnabled = c.infiniteLife = true;
    strcpy(c.language, "FRANCAIS");
    c.graphicsValidation = c.logLifeScripts = c.logDrawOrder = true;
    c.dumpLifeScripts = c.generateNativeLifeScripts = c.enableNativeLifeScripts = true;
    getAnalogSettings().modernStick = false;
    getAnalogSettings().vibration = false;
    setActionBindings(kActionUp, {});
    // An axis bound with false is written with a minus sign, and bindings keep their order in the
    // file.
    setActionBindings(kActionRun, {{2, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, false}, {0, SDL_SCANCODE_RCTRL, true}});
    setActionBindings(kActionOptions, {{1, SDL_GAMEPAD_BUTTON_GUIDE, true}});
    const GameConfig written = c;
    const BindingTable bindings = getBindings();
    saveConfig();
    std::string text = readConfig();

    // After the reset, a field the load misses shows its default rather than the value left in
    // memory.
    resetConfigToDefaults();
    loadConfig();
    expectSameConfig(written, gameConfig);
    EXPECT_FALSE(getAnalogSettings().modernStick);
    EXPECT_FALSE(getAnalogSettings().vibration);
    for (int32_t i = 0; i < kActionCount; ++i) {
        SCOPED_TRACE(getActionName(i));
        EXPECT_EQ(getActionBindings(i), bindings[i]);
    }
    // An empty binding list is written as the key, '=' and a trailing blank.
    EXPECT_NE(text.find("controls.up = \n"), std::string::npos);
    EXPECT_NE(text.find("controls.run = axis:lefttrigger-, key:Right Ctrl\n"), std::string::npos);
    saveConfig();
    EXPECT_EQ(readConfig(), text);
}

TEST_F(ConfigTest, WritingDropsCommentsAndUnknownLines)
{
    writeConfig("# mine\nmy.own.key = 3\ngraphics.aspect = 1\n");
    loadConfig();
    saveConfig();
    std::string text = readConfig();
    EXPECT_EQ(text.find("# mine"), std::string::npos);
    EXPECT_EQ(text.find("my.own.key"), std::string::npos);
    EXPECT_NE(text.find("graphics.aspect = 1\n"), std::string::npos);
}

// A directory in the file's place makes the save fail. The failure must be reported, success never
// logged, and memory kept.
TEST_F(ConfigTest, UnwritableFileIsReportedAndMemoryKept)
{
    fs::create_directory(folder.path() / "nctv_remaster.cfg");
    gameConfig.frameLimit = 30;
    fx::LogCapture log;
    saveConfig();
    EXPECT_TRUE(log.contains("[CFG] Failed to save config file\n"));
    EXPECT_FALSE(log.contains("[CFG] Settings saved"));
    EXPECT_EQ(gameConfig.frameLimit, 30);
}

// /dev/full opens but rejects every write for lack of space, so the save must check its writes,
// not only the open.
TEST_F(ConfigTest, FullDiskIsAFailureNotASave)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", folder.path() / "nctv_remaster.cfg");
    fx::LogCapture log;
    saveConfig();
    EXPECT_TRUE(log.contains("[CFG] Failed to save config file\n"));
    EXPECT_FALSE(log.contains("[CFG] Settings saved"));
}

TEST_F(ConfigTest, PathIsTheConfigFolderAndFileName)
{
    EXPECT_EQ(getConfigFilePath(), "nctv_remaster.cfg");   // folder not set up: working directory
}

} // namespace
