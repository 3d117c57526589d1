// The launcher's popups on a bare ImGui context.
#include <chrono>
#include <functional>
#include <thread>

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_misc.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "folderPicker.h"
#include "launcherState.h"
#include "launcherTestSupport.h"
#include "popups.h"

namespace fs = std::filesystem;

namespace {

// The fixture draws the launcher's popups on an ImGui context with no renderer. Each test runs the
// frames itself and feeds key and mouse events through ImGuiIO between them.
class LauncherPopups : public GameConfigFile {
protected:
    // The draw functions take these three. SetUp fills them before any frame, and state is also
    // where the tests read what a popup did.
    LauncherState state;
    LauncherFonts fonts;
    LauncherMetrics metrics;
    void SetUp() override
    {
        GameConfigFile::SetUp();
        // The context must exist before the fonts and the IO settings below. TearDown destroys it
        // before the base class tears down, so each test starts with a fresh context.
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // This matches the 980 x 610 passed to computeLauncherMetrics below, so the metrics and
        // ImGui's layout agree on the display size.
        io.DisplaySize = ImVec2(980, 610);
        fonts = buildLauncherFonts(1.0f);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // ImGui's NewFrame needs a built font atlas, and asking for its texture data builds it.
        // The pixels are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        metrics = computeLauncherMetrics(980, 610, 1.0f, false);
        // The first game points at the fixture's folder and is marked valid, so the popups see a
        // valid data folder.
        state.dataFolder[0] = folder;
        state.folderValid = true;
    }
    void TearDown() override
    {
        ImGui::DestroyContext();
        GameConfigFile::TearDown();
    }
    // When an ID is given, that popup is opened inside the frame before any popup is drawn. All
    // four popups are then drawn in a fixed order. EndFrame without Render is enough, since
    // nothing is displayed.
    void frame(const char* open = nullptr)
    {
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        if (open) openLauncherPopup(open);
        drawAdvancedOptionsPopup(state, metrics, fonts);
        drawAboutPopup(metrics, fonts);
        drawFilesPopup(state, metrics, fonts);
        drawFolderPathPopup(metrics, fonts);
        ImGui::EndFrame();
    }
    // The texts the open popups show, as ImGui's log takes them from their
    // widgets: a field's text in braces.
    std::string shown()
    {
        // Only the files and folder-path popups are drawn here, so the logged text comes from them
        // alone. The buffer is copied before LogFinish ends the logging.
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::LogToBuffer();
        drawFilesPopup(state, metrics, fonts);
        drawFolderPathPopup(metrics, fonts);
        const std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::EndFrame();
        return text;
    }
    // The press and the release go to separate frames, so the widget sees the key down for a whole
    // frame. A modifier goes down before the key and up after it, which Ctrl+A needs.
    void press(ImGuiKey key, ImGuiKey modifier = ImGuiKey_None)
    {
        ImGuiIO& io = ImGui::GetIO();
        if (modifier != ImGuiKey_None) io.AddKeyEvent(modifier, true);
        io.AddKeyEvent(key, true);
        frame();
        io.AddKeyEvent(key, false);
        if (modifier != ImGuiKey_None) io.AddKeyEvent(modifier, false);
        frame();
    }
};

// The config file is checked absent first, so the bloom line found at the end can only come from
// closing the popup.
TEST_F(LauncherPopups, BackRequestClosesTheAdvancedPopupAndWritesTheOptions)
{
    frame("##advancedPopup");
    frame();
    EXPECT_TRUE(ImGui::IsPopupOpen("##advancedPopup", ImGuiPopupFlags_AnyPopupId));
    EXPECT_FALSE(std::filesystem::exists(cfg));
    state.gameOptions.bloom = true;
    // The flag is set between frames. The popup must clear it and close within the next two
    // frames.
    backRequest[kBackAdvancedPopup] = true;
    frame();
    frame();
    EXPECT_FALSE(backRequest[kBackAdvancedPopup]);
    EXPECT_FALSE(ImGui::IsPopupOpen("##advancedPopup", ImGuiPopupFlags_AnyPopupId));
    bool bloom = false;
    // Any line equal to the bloom entry passes. The file's whole text goes into the failure
    // message.
    for (const std::string& line : lines()) bloom = bloom || line == "postprocessing.bloom = true";
    EXPECT_TRUE(bloom) << fx::readText(cfg);
}

TEST_F(LauncherPopups, BackRequestClosesTheAboutPopupWithoutWriting)
{
    frame("##aboutPopup");
    frame();
    backRequest[kBackAboutPopup] = true;
    frame();
    frame();
    EXPECT_FALSE(backRequest[kBackAboutPopup]);
    // An empty ID with AnyPopupId asks whether any popup at all is open.
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_FALSE(std::filesystem::exists(cfg));
}

// Seven names give the first six plus ", ...". Exactly six give no ellipsis. A name with a folder
// part is kept whole, and an empty list gives an empty string.
TEST(LauncherFilesPopupText, AtMostSixNames)
{
    const std::vector<std::string> seven = {"A.PAK", "B.PAK", "C.PAK", "D.PAK", "E.PAK", "F.PAK", "G.PAK"};
    EXPECT_EQ(listMissingFileNames(seven), "A.PAK, B.PAK, C.PAK, D.PAK, E.PAK, F.PAK, ...");
    EXPECT_EQ(listMissingFileNames({seven.begin(), seven.begin() + 6}), "A.PAK, B.PAK, C.PAK, D.PAK, E.PAK, F.PAK");
    EXPECT_EQ(listMissingFileNames({"VETH/X.PAK"}), "VETH/X.PAK");
    EXPECT_EQ(listMissingFileNames({}), "");
}

// Clicks a button of the popup's bottom row: 0 the left, 1 the right.
void clickPopupButton(const char* popup, int button, const std::function<void()>& frame)
{
    // The click point comes from the popup's window rectangle: 24 px margins and a 10 px gap
    // between two equal buttons. A 400 px wide popup gives w = (400 - 58) / 2 = 171, so button 0
    // is at Pos.x + 109.5 and button 1 is 181 px further right. The y is 52 px above the bottom
    // edge.
    ImGuiWindow* window = ImGui::FindWindowByName(popup);
    // An ASSERT here returns from this function only. The test goes on without the click.
    ASSERT_NE(window, nullptr);
    const float w = (window->Size.x - 48 - 10) / 2;
    const ImVec2 at(window->Pos.x + 24 + w / 2 + static_cast<float>(button) * (w + 10),
                    window->Pos.y + window->Size.y - 20 - 4 - 8 - 20);
    ImGuiIO& io = ImGui::GetIO();
    // Moving, pressing and releasing take three frames: ImGui first hovers the button, then sees
    // the press on it, then the release that activates it.
    io.AddMousePosEvent(at.x, at.y);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
}

// A build without a project page opens nothing from the about popup (a
// fake xdg-open on the path shows what SDL would open).
TEST_F(LauncherPopups, AboutOpensNothingInABuildWithoutAPage)
{
    // The test applies only when projectPageAddress is empty. Otherwise it is skipped.
    if (*projectPageAddress) GTEST_SKIP() << "this build has a project page";
    fx::DataFolder bin;
    const fs::path opened = bin.path() / "opened";
    // The script writes its first argument to `opened`. owner_all makes it executable, and PATH is
    // put back at the end.
    const fs::path fake = bin.write("xdg-open", "#!/bin/sh\necho \"$1\" > " + opened.string() + "\n");
    fs::permissions(fake, fs::perms::owner_all);
    const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin.str() + ":" + path).c_str(), 1);
    // This polls up to 100 times at 20 ms, about two seconds, because the opener runs as a
    // separate process.
    auto waitForOpened = [&] {
        for (int i = 0; i < 100 && !fs::exists(opened); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return fs::exists(opened);
    };
    ASSERT_TRUE(SDL_OpenURL("https://example.invalid/"));   // the fake answers
    ASSERT_TRUE(waitForOpened());
    fs::remove(opened);

    frame("##aboutPopup");
    frame();
    clickPopupButton("##aboutPopup", 0, [this] { frame(); });
    // Here the wait must run out with no file: the left button opened nothing, and the popup is
    // still open.
    EXPECT_FALSE(waitForOpened()) << fx::readText(opened);
    EXPECT_TRUE(ImGui::IsPopupOpen("##aboutPopup", ImGuiPopupFlags_AnyPopupId));
    setenv("PATH", path.c_str(), 1);
}

// Button 1 cancels: the pending game is emptied with no play error. Button 0 plays anyway: it logs
// that, empties the pending game and leaves checkAccepted false.
TEST_F(LauncherPopups, MissingFilesPlayAnywayOrCancel)
{
    // missingFiles gives the popup its text, and pendingGameKey is the game that playing would
    // start.
    state.missingFiles = {"LISTLIFE.PAK"};
    state.pendingGameKey = "nctv1";
    frame("##filesPopup");
    frame();
    clickPopupButton("##filesPopup", 1, [this] { frame(); });
    EXPECT_TRUE(state.pendingGameKey.empty());
    EXPECT_TRUE(state.playError.empty());
    EXPECT_FALSE(ImGui::IsPopupOpen("##filesPopup", ImGuiPopupFlags_AnyPopupId));

    // pendingGameKey is set again because Cancel emptied it. missingFiles is still set.
    state.pendingGameKey = "nctv1";
    frame("##filesPopup");
    frame();
    clickPopupButton("##filesPopup", 0, [this] { frame(); });
    EXPECT_TRUE(logHas("Game files missing: playing anyway")) << log();
    EXPECT_TRUE(state.pendingGameKey.empty());
    EXPECT_FALSE(state.checkAccepted);
    // No engine program next to the launcher in this folder.
    EXPECT_EQ(state.playError, "Kesto was not found next to the launcher");
}

// shown() draws the frame after the popup is opened, so the log holds the popup's text. The
// seventh name must appear nowhere in it.
TEST_F(LauncherPopups, SevenMissingFilesShowSixAndAnEllipsis)
{
    state.missingFiles = {"M1.PAK", "M2.PAK", "M3.PAK", "M4.PAK", "M5.PAK", "M6.PAK", "M7.PAK"};
    state.pendingGameKey = "nctv1";
    frame("##filesPopup");
    const std::string shown = this->shown();
    EXPECT_NE(shown.find("M1.PAK, M2.PAK, M3.PAK, M4.PAK, M5.PAK, M6.PAK, ..."), std::string::npos) << shown;
    EXPECT_EQ(shown.find("M7.PAK"), std::string::npos) << shown;
    EXPECT_TRUE(ImGui::IsPopupOpen("##filesPopup", ImGuiPopupFlags_AnyPopupId));
}

// Keyboard and gamepad navigation reach the popups' buttons: the arrow or
// d-pad moves from the first button to the second, Space or the south
// button presses it.
TEST_F(LauncherPopups, NavigationReachesThePopupButtons)
{
    // Keyboard and gamepad navigation are off by default in ImGui, and the gamepad counts only
    // when the backend flag says one is present.
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    // This press takes no modifier and hides the fixture's press. Down and up still go to separate
    // frames.
    auto press = [&](ImGuiKey key) {
        io.AddKeyEvent(key, true);
        frame();
        io.AddKeyEvent(key, false);
        frame();
    };
    struct Case {
        const char* popup;
        ImGuiKey move, activate;
    };
    const Case cases[] = {
        {"##filesPopup", ImGuiKey_RightArrow, ImGuiKey_Space},
        {"##filesPopup", ImGuiKey_GamepadDpadRight, ImGuiKey_GamepadFaceDown},
        {"##aboutPopup", ImGuiKey_RightArrow, ImGuiKey_Space},
        {"##aboutPopup", ImGuiKey_GamepadDpadRight, ImGuiKey_GamepadFaceDown},
    };
    // Each case sets a missing file and a pending game again, so the files popup has text and its
    // Cancel has something to empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        state.missingFiles = {"M1.PAK"};
        state.pendingGameKey = "nctv1";
        frame(c.popup);
        frame();
        press(c.move);
        press(c.move);   // past the last button nothing moves
        press(c.activate);
        frame();
        EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
        // The second button is the cancel: nothing was started.
        EXPECT_TRUE(state.playError.empty()) << state.playError;
        EXPECT_FALSE(logHas("playing anyway")) << log();
    }
}

// Without a system folder dialog the path is typed. The dialog only ever
// gives an existing folder, so a slip is refused in the popup, left there to
// be mended, and nothing is posted for the frame loop to store.
TEST_F(LauncherPopups, ATypedPathThatIsNoFolderStaysInThePopupToBeMended)
{
    // The folder name holds non-ASCII UTF-8 bytes. They must pass unchanged through the field, the
    // refusal message and the log.
    const fs::path accented = data.path() / "Jeux \xC3\xA9t\xC3\xA9";
    fs::create_directories(accented);
    struct Case {
        const char* name;
        std::string typed, fault, mended;
    };
    // Each mended path is a prefix of its typed path, so deleting characters from the end yields
    // it.
    const Case cases[] = {
        {"missing", (accented / "Nothng").string(), "does not exist", accented.string()},
        {"file", (data.path() / "LISTBOD2.PAK").string(), "is not a folder", data.str()},
        {"under a file", (data.path() / "LISTBOD2.PAK" / "GAME").string(), "does not exist", data.str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // pickedFolder is shared state, so it is reset each case. Calling folderDialogAnswered for
        // game 1 with a null folder leads to the folder-path popup that the checks below expect
        // open.
        pickedFolder = PickedFolder();
        folderDialogAnswered(1, nullptr);
        for (int i = 0; i < 4; ++i) frame();   // opened, then the field takes the keys
        press(ImGuiKey_A, ImGuiMod_Ctrl);   // over the last case's text
        // The queued characters reach the field in the next frame, and only then is Enter pressed.
        ImGui::GetIO().AddInputCharactersUTF8(c.typed.c_str());
        frame();
        press(ImGuiKey_Enter);
        frame();
        // The popup must show both the typed path and the error. The log names the fault, and
        // nothing is posted to pickedFolder.
        const std::string text = shown();
        EXPECT_TRUE(ImGui::IsPopupOpen("##folderPathPopup", ImGuiPopupFlags_AnyPopupId));
        EXPECT_NE(text.find(c.typed), std::string::npos) << text;
        EXPECT_NE(text.find("No folder found at this path."), std::string::npos) << text;
        EXPECT_TRUE(logHas("Typed folder refused: '" + c.typed + "' " + c.fault)) << log();
        EXPECT_FALSE(pickedFolder.pending);

        // The field has the keys again: Backspace mends the slip.
        for (size_t i = c.mended.size(); i < c.typed.size(); ++i) press(ImGuiKey_Backspace);
        // For the file case the loop above pressed Backspace 13 times, the length of
        // "/LISTBOD2.PAK". Enter then posts the mended path for game 1 and closes the popup.
        press(ImGuiKey_Enter);
        frame();
        EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
        EXPECT_TRUE(pickedFolder.pending);
        EXPECT_EQ(pickedFolder.folder, c.mended);
        EXPECT_EQ(pickedFolder.game, 1);
    }
}

// A typed path is stored as the system dialog gives a folder: whole, from
// the root, so that it still names that folder when the launcher is started
// from another folder. Relative to the working folder, "~" the home folder.
TEST_F(LauncherPopups, ATypedPathIsStoredWhole)
{
    const fs::path game = data.path() / "Jeux \xC3\xA9t\xC3\xA9";
    fs::create_directories(game / "sub");
    std::string home = SDL_GetUserFolder(SDL_FOLDER_HOME);
    // A trailing slash is dropped so the "~" case compares equal to the stored path. A lone "/" is
    // kept.
    if (home.size() > 1 && home.back() == '/') home.pop_back();
    ASSERT_TRUE(fs::is_directory(home)) << home;
    // The guard records the working folder, moves into data.path(), and moves back in its
    // destructor when the test's scope ends.
    struct WorkingFolder {
        fs::path before = fs::current_path();
        explicit WorkingFolder(const fs::path& to) { fs::current_path(to); }
        ~WorkingFolder() { fs::current_path(before); }
    } working(data.path());
    struct Case {
        const char* name;
        std::string typed, stored;
    };
    // Every form must be stored as game's whole path, with ".", ".." and a last slash resolved.
    // For example, "./<name>/sub/../" typed in data.path() gives data.path()/<name>. The home case
    // builds its text from the path relative to home.
    const Case cases[] = {
        {"relative", "Jeux \xC3\xA9t\xC3\xA9", game.string()},
        {"dots and a last slash", "./Jeux \xC3\xA9t\xC3\xA9/sub/../", game.string()},
        {"whole, with dots", (game / "sub" / ".." / ".").string(), game.string()},
        {"under the home folder", "~/" + fs::relative(game, home).string(), game.string()},
        {"the home folder", "~", home},
        {"the working folder", ".", data.str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pickedFolder = PickedFolder();
        folderDialogAnswered(1, nullptr);
        for (int i = 0; i < 4; ++i) frame();
        press(ImGuiKey_A, ImGuiMod_Ctrl);
        ImGui::GetIO().AddInputCharactersUTF8(c.typed.c_str());
        frame();
        press(ImGuiKey_Enter);
        frame();
        // A refused path would keep the popup open. The launcher log is printed to show why.
        EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) << log();
        EXPECT_TRUE(pickedFolder.pending);
        EXPECT_EQ(pickedFolder.folder, c.stored);
    }
}

}  // namespace
