/*
 * Tests of the launcher window's pure helpers: the start window size, layout scaling, when fonts
 * are rebuilt, the five UI fonts, theme colours, the UI language column lookup and the log file.
 * Most are table-driven and need no window. The font test builds a Dear ImGui context and destroys
 * it again afterwards.
 */
#include "launcherApp.h"

#include "launcherTestSupport.h"

TEST(LauncherWindowSize, FitsTheUsableArea)
{
    struct Case {
        int32_t savedW, savedH;
        int usableW, usableH;
        float contentScale;
        int w, h;
    } cases[] = {
        {0, 0, 1920, 1040, 1.0f, 980, 610},
        {0, 0, 1920, 1040, 1.5f, 1470, 915},
        {300, 300, 1920, 1040, 1.0f, 400, 520},
        {5000, 5000, 1920, 1040, 1.0f, 1824, 988},
        {0, 0, 1920, 1040, 0.0f, 980, 610},     // a scale not above 0 counts as 1
        {0, 0, 1920, 1040, -2.0f, 980, 610},
        {0, 0, 300, 300, 1.0f, 400, 520},       // tiny display: limits raised to the minimum
        {2147483647, 0, 2147483647, 1040, 1.0f, 2040109464, 610},
    };
    for (const Case& c : cases) {
        const WindowSize size = computeWindowSize(c.savedW, c.savedH, c.usableW, c.usableH, c.contentScale);
        EXPECT_EQ(size.width, c.w) << c.savedW << " " << c.contentScale;
        EXPECT_EQ(size.height, c.h) << c.savedH << " " << c.contentScale;
    }
}

TEST(LauncherMetricsTest, ScaleAndLayout)
{
    struct Case {
        int w, h;
        float d;
        int32_t narrow;
        float scale;
    } cases[] = {
        {980, 610, 1.0f, 0, 1.0f},
        {1000, 1200, 1.0f, 1, 1200.0f / 900.0f},
        {600, 400, 1.0f, 0, 0.8f},
        {9800, 6100, 1.0f, 0, 3.0f},
        {9800, 6100, 0.05f, 0, 3.0f},    // display scale not above 0.1 counts as 1
        {1960, 1220, 2.0f, 0, 2.0f},
        {600, 400, 2.0f, 0, 1.6f},
    };
    for (const Case& c : cases) {
        const LauncherMetrics m = computeLauncherMetrics(c.w, c.h, c.d, false);
        EXPECT_EQ(m.narrow, c.narrow) << c.w << "x" << c.h;
        EXPECT_NEAR(m.scale, c.scale, 1e-4) << c.w << "x" << c.h;
        // The logical size is always the pixel size divided by the scale.
        EXPECT_NEAR(m.width, c.w / m.scale, 1e-3);
        EXPECT_NEAR(m.height, c.h / m.scale, 1e-3);
    }
}

TEST(LauncherFontsTest, RebuiltOnlyPastTenPercent)
{
    // A previous scale of 0 means no fonts have been built yet, so a build is always needed.
    EXPECT_TRUE(fontsNeedRebuild(0.0f, 1.0f));
    EXPECT_FALSE(fontsNeedRebuild(1.0f, 1.08f));
    // The threshold holds both ways: 1.08 and 1/1.09 keep the fonts, while 1.11 and 0.9 (a ratio
    // of about 1.11) rebuild them.
    EXPECT_FALSE(fontsNeedRebuild(1.0f, 1.0f / 1.09f));
    EXPECT_TRUE(fontsNeedRebuild(1.0f, 1.11f));
    EXPECT_TRUE(fontsNeedRebuild(1.0f, 0.9f));
}

TEST(LauncherFontsTest, FiveFontsAtTheScale)
{
    ImGui::CreateContext();
    const LauncherFonts fonts = buildLauncherFonts(1.5f);
    const ImFont* all[] = {fonts.regular15, fonts.semibold16, fonts.semibold20, fonts.semibold34, fonts.regular13};
    const float sizes[] = {15, 16, 20, 34, 13};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(all[i], nullptr);
        // Each font's size is its base size times the scale.
        EXPECT_FLOAT_EQ(all[i]->LegacySize, sizes[i] * 1.5f);
    }
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 5);
    ImGui::DestroyContext();
}

TEST(LauncherThemeTest, SlotsFromTheAccentPair)
{
    rebuildLauncherTheme(1);
    EXPECT_EQ(launcherTheme[3], 0xFFF09C4Au);
    EXPECT_EQ(launcherTheme[19], 0xFFB8561Au);
    EXPECT_EQ(launcherTheme[21], 0xFF6078DEu);
    EXPECT_EQ(launcherTheme[22], 0xFA2C2422u);
    // The accent 35 % of the way to white: (74, 156, 240) -> (137.35, 190.65, 245.25).
    EXPECT_EQ(launcherTheme[4], 0xFFF5BF89u);
    // The alpha of the result is forced to FF, and each channel is rounded to the nearest value.
    EXPECT_EQ(blendThemeColour(0x00000000, 0x00FFFFFF, 0.5f), 0xFF808080u);   // 127.5 rounds up
    EXPECT_EQ(blendThemeColour(0xFF102030, 0xFF102030, 0.3f), 0xFF102030u);
    rebuildLauncherTheme(7);   // outside 0..2: the first game's pair
    EXPECT_EQ(launcherTheme[3], 0xFF6AD18Fu);
}

TEST(LauncherLanguageIndex, CodesMapToColumns)
{
    EXPECT_EQ(uiLanguageIndexOf("en"), 0);
    EXPECT_EQ(uiLanguageIndexOf("de"), 4);
    EXPECT_EQ(uiLanguageIndexOf("xx"), 0);
    // Lookup is case-sensitive, and unknown codes fall back to column 0.
    EXPECT_EQ(uiLanguageIndexOf("DE"), 0);
}

using LauncherLog = LauncherFolderTest;

TEST_F(LauncherLog, StartLineThenOneLineAMessage)
{
    launcherLog("Version %s", "1.7.4");
    launcherLog("%s", std::string(3000, 'a').c_str());
    const std::string text = log();
    // The first line is a start banner stamped with the time.
    EXPECT_EQ(text.rfind("=== Launcher started 20", 0), 0u);
    // The first line ends with a space followed by eight characters.
    EXPECT_EQ(text[text.find('\n') - 9], ' ');
    // A long message of 3000 characters is kept whole on a single line.
    EXPECT_NE(text.find("\nVersion 1.7.4\n" + std::string(3000, 'a') + "\n"), std::string::npos);
    closeLauncherLogForTests();
    launcherLog("nothing");   // no log open: silently nothing
}
