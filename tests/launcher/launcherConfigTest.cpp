/*
 * Tests for launcher.cfg: parsing a single "key = value" line, reading numbers and booleans, and
 * loading and saving the settings file through LauncherState. Loading ignores unknown and comment
 * lines, and a later copy of a key wins. Saving always writes the same fixed set of nine lines,
 * through a temporary file that is renamed over the old one.
 */
#include "launcherConfig.h"

#include "launcherState.h"
#include "launcherTestSupport.h"

TEST(LauncherConfigLine, ParsesTable)
{
    struct Case {
        const char* line;
        bool accepted;
        const char* key;
        const char* value;
    } cases[] = {
        {"debugMode=1", true, "debugMode", "1"},
        {"nctv1.dataFolder = \"D:\\Games\\Data\"", true, "nctv1.dataFolder", "D:\\Games\\Data"},
        {"nctv1.dataFolder = D:\\Games\\Data", true, "nctv1.dataFolder", "D:\\Games\\Data"},
        {"nctv1.dataFolder = \"\"", true, "nctv1.dataFolder", ""},
        {"a = b=c", true, "a", "b=c"},
        {"   # nctv1.dataFolder = x", false, "", ""},
        {"", false, "", ""},
        {" \t\r\n", false, "", ""},
        {"no separator", false, "", ""},
        {" = value", true, "", "value"},
        {"k = \"", true, "k", "\""},
        {"k = \" a \"b\" \"", true, "k", " a \"b\" "},
        {"k = value\r", true, "k", "value"},
    };
    for (const Case& c : cases) {
        std::string key, value;
        EXPECT_EQ(parseConfigLine(c.line, key, value), c.accepted) << c.line;
        if (!c.accepted) continue;
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

TEST(LauncherConfigValue, NumbersAndBooleans)
{
    // Leading digits are read and trailing text is ignored; with no digits at all, or a bare sign,
    // the result is 0.
    EXPECT_EQ(readConfigNumber("1470px"), 1470);
    EXPECT_EQ(readConfigNumber("abc"), 0);
    EXPECT_EQ(readConfigNumber("-12"), -12);
    EXPECT_EQ(readConfigNumber("+7"), 7);
    EXPECT_EQ(readConfigNumber("-"), 0);
    // Saturates instead of wrapping.
    EXPECT_EQ(readConfigNumber("99999999999999999999"), 2147483647);
    EXPECT_EQ(readConfigNumber("-99999999999999999999"), -2147483647 - 1);
    EXPECT_EQ(readConfigNumber("2147483648"), 2147483647);
    // Only the exact strings "true" and "1" count as true.
    EXPECT_TRUE(readConfigBool("true"));
    EXPECT_TRUE(readConfigBool("1"));
    EXPECT_FALSE(readConfigBool("TRUE"));
    EXPECT_FALSE(readConfigBool("yes"));
}

using LauncherConfigFile = LauncherFolderTest;

TEST_F(LauncherConfigFile, MissingFileKeepsDefaults)
{
    LauncherState state;
    loadLauncherConfig(state);
    EXPECT_TRUE(logHas("launcher.cfg not found, using defaults"));
    EXPECT_EQ(state.uiLanguage, "en");
    EXPECT_FALSE(state.debugMode);
    EXPECT_EQ(state.windowWidth, 0);
}

TEST_F(LauncherConfigFile, ReadsKeysAnyOrderLastWins)
{
    app.write("launcher.cfg", "debugMode=1\n"
                              "ui.language = xx\n"
                              "   # nctv2.dataFolder = \"/nowhere\"\n"
                              "window.width = 1470px\n"
                              "window.height = abc\n"
                              "window.maximized = TRUE\n"
                              "nctv1.dataFolder = \"/a b\"\n"
                              "nctv1.dataFolder = /c=d\n"
                              "Nctv3.dataFolder = /ignored\n");
    LauncherState state;
    loadLauncherConfig(state);
    EXPECT_TRUE(state.debugMode);
    EXPECT_EQ(state.uiLanguage, "xx");
    // The second nctv1.dataFolder line wins, and its '=' stays in the value.
    EXPECT_EQ(state.dataFolder[0], "/c=d");
    EXPECT_EQ(state.dataFolder[1], "");
    // Keys are case-sensitive, so Nctv3 is ignored, just like the commented nctv2 line.
    EXPECT_EQ(state.dataFolder[2], "");
    EXPECT_EQ(state.windowWidth, 1470);
    EXPECT_EQ(state.windowHeight, 0);
    // "TRUE" is not true, and a width of "abc" reads as 0.
    EXPECT_FALSE(state.windowMaximized);
    EXPECT_TRUE(logHas("Loaded launcher.cfg: ui.language=xx nctv1.dataFolder=/c=d nctv2.dataFolder= nctv3.dataFolder="));
}

TEST_F(LauncherConfigFile, SaveWritesExactlyNineLines)
{
    app.write("launcher.cfg", "# old\nextra = 1\nui.language = fr\n");
    LauncherState state;
    loadLauncherConfig(state);
    state.uiLanguage = "xx";
    state.dataFolder[1] = "/games/nctv 2";
    state.windowWidth = -3;
    state.windowHeight = 700;
    state.windowMaximized = true;
    saveLauncherConfig(state);
    // Comments and unknown keys from the old file are dropped, and even a negative width is
    // written unchanged.
    EXPECT_EQ(fx::readText(app.path() / "launcher.cfg"), "# Noctavel: Ashgrove - launcher settings\n"
                                                         "ui.language = xx\n"
                                                         "nctv1.dataFolder = \"\"\n"
                                                         "nctv2.dataFolder = \"/games/nctv 2\"\n"
                                                         "nctv3.dataFolder = \"\"\n"
                                                         "debugMode = 0\n"
                                                         "window.width = -3\n"
                                                         "window.height = 700\n"
                                                         "window.maximized = 1\n");
    // Reading the file back returns the saved quoted path with its space.
    LauncherState again;
    loadLauncherConfig(again);
    EXPECT_EQ(again.dataFolder[1], "/games/nctv 2");
    EXPECT_TRUE(again.windowMaximized);
}

TEST_F(LauncherConfigFile, FailedWriteLeavesOldFileWhole)
{
    app.write("launcher.cfg", "ui.language = de\n");
    // A directory with the temporary file's name blocks the write, so the old file is never
    // replaced.
    app.mkdir("launcher.cfg.tmp");   // the temporary file cannot be made, even by root
    LauncherState state;
    saveLauncherConfig(state);
    EXPECT_EQ(fx::readText(app.path() / "launcher.cfg"), "ui.language = de\n");
    EXPECT_TRUE(logHas("ERROR: could not write launcher.cfg"));
}
