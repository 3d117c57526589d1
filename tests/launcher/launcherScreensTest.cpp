// The launcher's screen on a bare ImGui context: where the controls are at
// 980 x 610 and what a press asks for.
#include <gtest/gtest.h>

#include <imgui.h>

#include "covers.h"
#include "launcherApp.h"
#include "launcherTexts.h"
#include "screens.h"

namespace {

class LauncherScreen : public testing::Test {
protected:
    LauncherFonts fonts;
    LauncherMetrics metrics;
    LauncherView view;
    void SetUp() override
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(980, 610);
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
        io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
        fonts = buildLauncherFonts(1.0f);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        metrics = computeLauncherMetrics(980, 610, 1.0f, false);
        rebuildLauncherTheme(0);
        uiLanguageIndex = 0;
    }
    void TearDown() override { ImGui::DestroyContext(); }
    LauncherActions frame()
    {
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        const LauncherActions actions = drawLauncherWindow(view, metrics, fonts);
        ImGui::EndFrame();
        return actions;
    }
    // A press and release at (x, y), over three frames; the actions of each.
    std::vector<LauncherActions> click(float x, float y)
    {
        ImGuiIO& io = ImGui::GetIO();
        std::vector<LauncherActions> out;
        io.AddMousePosEvent(x, y);
        out.push_back(frame());
        io.AddMouseButtonEvent(0, true);
        out.push_back(frame());
        io.AddMouseButtonEvent(0, false);
        out.push_back(frame());
        return out;
    }
    static bool any(const std::vector<LauncherActions>& all, bool LauncherActions::*field)
    {
        for (const LauncherActions& a : all)
            if (a.*field) return true;
        return false;
    }
    static int32_t selected(const std::vector<LauncherActions>& all)
    {
        for (const LauncherActions& a : all)
            if (a.selectGame >= 0) return a.selectGame;
        return -1;
    }
};

TEST_F(LauncherScreen, LibraryEntriesSelectOtherGamesOnly)
{
    // Entries at x 14..202, y 104 + 68 i, 64 high.
    struct Case {
        float x, y;
        int32_t game;
    } cases[] = {{100, 136, -1}, {100, 204, 1}, {30, 272, 2}, {208, 300, -1}, {100, 320, -1}};
    for (const Case& c : cases) EXPECT_EQ(selected(click(c.x, c.y)), c.game) << c.x << ", " << c.y;
    view.selectedGame = 2;   // a game with no folder is selectable
    EXPECT_EQ(selected(click(100, 136)), 0);
}

TEST_F(LauncherScreen, BottomBarBrowseAndSidebarTextButtons)
{
    // Browse: 40 px from the right edge of the bar (y 558..610), 30 high.
    EXPECT_TRUE(any(click(930, 584), &LauncherActions::browseFolder));
    EXPECT_FALSE(any(click(800, 584), &LauncherActions::browseFolder));
    // About at (22, 580), Exit right-aligned at 194.
    EXPECT_TRUE(any(click(30, 586), &LauncherActions::openAbout));
    EXPECT_TRUE(any(click(185, 586), &LauncherActions::exit));
}

TEST_F(LauncherScreen, DisabledControlsWithoutAValidFolder)
{
    // The settings cards and PLAY ask for nothing while the folder is not valid.
    view.dataFolder = "/nowhere";
    for (float y = 60; y < 550; y += 8) {
        const std::vector<LauncherActions> all = click(700, y);
        EXPECT_FALSE(any(all, &LauncherActions::play)) << y;
        EXPECT_FALSE(any(all, &LauncherActions::openAdvanced)) << y;
        EXPECT_FALSE(any(all, &LauncherActions::openControls)) << y;
    }
}

TEST_F(LauncherScreen, PlayAndCardsWithAValidFolder)
{
    view.folderValid = true;
    view.dataFolder = "/games/one";
    view.folderKindText = "Copy of the game";
    bool play = false, controls = false, audio = false, advanced = false;
    // Sweep the page column: each control answers somewhere in it.
    for (float y = 60; y < 550; y += 6)
        for (float x : {300.0f, 560.0f, 700.0f, 850.0f}) {
            const std::vector<LauncherActions> all = click(x, y);
            play = play || any(all, &LauncherActions::play);
            advanced = advanced || any(all, &LauncherActions::openAdvanced);
            controls = controls || any(all, &LauncherActions::openControls);
            audio = audio || any(all, &LauncherActions::openAudio);
        }
    EXPECT_TRUE(play);
    EXPECT_TRUE(advanced);
    EXPECT_TRUE(controls);
    EXPECT_TRUE(audio);
}

TEST_F(LauncherScreen, ShoulderButtonsCycleGamesWhenNoPopupIsOpen)
{
    ImGuiIO& io = ImGui::GetIO();
    frame();
    io.AddKeyEvent(ImGuiKey_GamepadL1, true);
    EXPECT_EQ(frame().selectGame, 2);   // L1 on the first game: the third
    io.AddKeyEvent(ImGuiKey_GamepadL1, false);
    frame();
    io.AddKeyEvent(ImGuiKey_GamepadR1, true);
    EXPECT_EQ(frame().selectGame, 1);
    io.AddKeyEvent(ImGuiKey_GamepadR1, false);
    frame();

    ImGui::NewFrame();
    ImGui::OpenPopup("##aboutPopup");
    ImGui::BeginPopupModal("##aboutPopup");
    ImGui::EndPopup();
    ImGui::EndFrame();
    io.AddKeyEvent(ImGuiKey_GamepadR1, true);
    ImGui::NewFrame();
    const LauncherActions actions = drawLauncherWindow(view, metrics, fonts);
    if (ImGui::BeginPopupModal("##aboutPopup")) ImGui::EndPopup();
    ImGui::EndFrame();
    EXPECT_EQ(actions.selectGame, -1);
}

TEST_F(LauncherScreen, NarrowTabsSelectGames)
{
    ImGui::GetIO().DisplaySize = ImVec2(600, 1000);
    metrics = computeLauncherMetrics(600, 1000, 1.0f, false);
    ASSERT_EQ(metrics.narrow, 1);
    const float s = metrics.scale;   // 1000 / 900
    // Column 440 s wide, centred; tabs from y 74 s, 56 s high.
    const float cw = 440 * s, cx = (600 - cw) / 2, tb = (cw - 16 * s) / 3;
    EXPECT_EQ(selected(click(cx + tb * 1.5f + 8 * s, 100 * s)), 1);
    EXPECT_EQ(selected(click(cx + tb * 2.5f + 16 * s, 100 * s)), 2);
    EXPECT_EQ(selected(click(cx + tb * 0.5f, 100 * s)), -1);
}

TEST_F(LauncherScreen, PlayRowItems)
{
    struct Case {
        int32_t game;
        bool valid;
        int languages;
        bool narrow;
        size_t items;
    } cases[] = {
        {0, true, 2, false, 2},    // Vethra entry and the language dropdown
        {0, false, 2, false, 1},   // the Vethra entry stays, disabled
        {1, true, 1, false, 1},    // one language: a dropdown still shows it
        {1, true, 0, false, 0},    // no language: no dropdown
        {2, false, 3, true, 0},
        {0, true, 1, true, 2},
    };
    LauncherActions actions;
    for (const Case& c : cases) {
        view.selectedGame = c.game;
        view.folderValid = c.valid;
        view.languageNames.assign(static_cast<size_t>(c.languages), "English");
        LauncherDrawContext context{view, metrics, fonts, actions};
        context.folderValid = c.valid;
        const std::vector<float> items = context.measurePlayRowItems(400, c.narrow);
        ASSERT_EQ(items.size(), c.items) << c.game << " " << c.languages;
        if (c.narrow)
            for (float w : items) EXPECT_FLOAT_EQ(w, (400.0f - 10.0f * float(items.size() - 1)) / float(items.size()));
    }
}

TEST_F(LauncherScreen, NarrowHeaderTakesASecondLineForItems)
{
    // Second game, valid folder: one language gives the dropdown a line of
    // its own under PLAY, 48 + 10 pixels more than none.
    LauncherActions actions;
    view.selectedGame = 1;
    view.folderValid = true;
    LauncherDrawContext context{view, metrics, fonts, actions};
    context.folderValid = true;
    const float without = context.measureGameHeader(400, true);
    view.languageNames = {"English"};
    EXPECT_FLOAT_EQ(context.measureGameHeader(400, true) - without, 58.0f);
}

TEST_F(LauncherScreen, TitleShrinksToTheWidth)
{
    LauncherActions actions;
    LauncherDrawContext context{view, metrics, fonts, actions};
    EXPECT_FLOAT_EQ(context.fitGameTitle(2000), 34.0f);
    const float full = textWidth(fonts.semibold34, 34.0f, gameTitles[0]);
    EXPECT_NEAR(context.fitGameTitle(full / 2), 17.0f, 1e-3);
}

// --- Path field ---

float byteWidth(const std::string& text, void*)
{
    return static_cast<float>(text.size());
}

TEST(LauncherPathField, ShortensInTheMiddleOnWholeCharacters)
{
    struct Case {
        const char* text;
        float width;
        const char* shown;
    } cases[] = {
        {"/games/one", 20, "/games/one"},
        {"/games/one", 8, "/g...one"},
        {"ab", 0, "ab"},                     // under three bytes: whole
        {"abcdef", -5, "a...f"},             // negative widths count as 0; stops at k = 2
        {"/j\xC3\xA9u\xC3\xA9/x", 7, "/j.../x"},   // never cuts an é in two
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 7, "\xC3\xA9...\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(shortenPathText(c.text, c.width, byteWidth, nullptr), c.shown) << c.text;
}

TEST(LauncherCoverAspect, FallsBackWithoutACover)
{
    CoverTextures cover;
    EXPECT_FLOAT_EQ(coverAspect(nullptr), 1.3333334f);
    EXPECT_FLOAT_EQ(coverAspect(&cover), 1.3333334f);
    cover.width = 684;
    cover.height = 964;
    EXPECT_FLOAT_EQ(coverAspect(&cover), 964.0f / 684.0f);
}

}  // namespace
