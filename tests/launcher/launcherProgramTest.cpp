// The launcher program itself, started as the player starts it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "kestoRun.h"
#include "popups.h"
#include "startedProgram.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

struct LauncherRun {
    int status = -1;
    std::string log;
};

class LauncherProgram : public testing::Test {
protected:
    fx::DataFolder root;
    fs::path appFolder;
    fs::path workingFolder;   // the launcher's; empty: the test's
    void SetUp() override
    {
        appFolder = root.path() / "my games \xC3\xA9t\xC3\xA9";
        fs::create_directories(appFolder);
        fs::copy_file(LAUNCHER_PROGRAM, appFolder / "Launcher");
    }
    // Starts the launcher with env (NAME=value entries) and script, and waits
    // for its end. When termOnce is given, sends SIGTERM once that file
    // exists. A launcher still running after fx::kSlowMachineWait fails the
    // test and is ended.
    LauncherRun run(const std::vector<std::string>& env, const std::string& script = "", const fs::path& termOnce = {})
    {
        if (!script.empty()) {
            std::ofstream(appFolder / "script.txt") << script;
        }
        fx::StartedProgram launcher([&] {
            for (const char* name : {"SDL_VIDEO_DRIVER", "SDL_RENDER_DRIVER", "DISPLAY", "WAYLAND_DISPLAY",
                                     "LAUNCHER_TEST_SCRIPT"})
                unsetenv(name);
            for (const std::string& e : env) putenv(strdup(e.c_str()));
            if (!script.empty()) setenv("LAUNCHER_TEST_SCRIPT", (appFolder / "script.txt").c_str(), 1);
            if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
            const std::string program = (appFolder / "Launcher").string();
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        });
        if (!termOnce.empty()) {
            EXPECT_TRUE(launcher.waitUntil([&] { return fs::exists(termOnce); }, fx::kSlowMachineWait))
                << "no " << termOnce << " from the launcher";
            launcher.signal(SIGTERM);
        }
        EXPECT_TRUE(launcher.waitFor(fx::kSlowMachineWait)) << "the launcher still runs";
        LauncherRun result;
        result.status = launcher.end();
        result.log = fx::readText(appFolder / "launcher.log");
        return result;
    }
    // Runs the launcher until it has drawn a frame, then sends SIGTERM.
    LauncherRun runUntilDrawnThenTerm(const std::vector<std::string>& env)
    {
        const fs::path drawn = root.path() / "drawn.png";
        return run(env, "frames 1\npng " + drawn.string() + "\n", drawn);
    }
    static bool exitedWith(const LauncherRun& r, int code) { return WIFEXITED(r.status) && WEXITSTATUS(r.status) == code; }
};

const std::vector<std::string> kHeadless = {"SDL_VIDEO_DRIVER=dummy", "SDL_RENDER_DRIVER=software",
                                            "SDL_DISPLAY_USABLE_BOUNDS=0,0,1920,1040"};

// Waits for a file that a program the launcher started writes.
bool appears(const fs::path& file)
{
    return fx::waitUntil([&] { return fs::exists(file); });
}

} // namespace

TEST_F(LauncherProgram, StartsAndClosesOnSigterm)
{
    const LauncherRun r = runUntilDrawnThenTerm(kHeadless);
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_EQ(r.log.rfind("=== Launcher started ", 0), 0u);
    EXPECT_NE(r.log.find("\nlauncher.cfg not found, using defaults\nUserData ready: " + (appFolder / "UserData").string() +
                         "\nVersion 1.7.4\n"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("\nLauncher closed\n"), std::string::npos);
    int folders = 0;
    for (const auto& entry : fs::recursive_directory_iterator(appFolder / "UserData")) folders += entry.is_directory();
    EXPECT_EQ(folders + 1, 26);
    EXPECT_EQ(fx::readText(appFolder / "launcher.cfg"), "# Noctavel: Ashgrove - launcher settings\n"
                                                        "ui.language = en\n"
                                                        "nctv1.dataFolder = \"\"\n"
                                                        "nctv2.dataFolder = \"\"\n"
                                                        "nctv3.dataFolder = \"\"\n"
                                                        "debugMode = 0\n"
                                                        "window.width = 980\n"
                                                        "window.height = 610\n"
                                                        "window.maximized = 0\n");
}

// A desktop whose work area lies on another monitor leaves the primary
// display an empty usable area: the launcher sizes itself by the display's
// bounds (1024 x 768 on the dummy driver), not by its smallest size.
TEST_F(LauncherProgram, AnEmptyUsableAreaLeavesTheDisplayAsRoom)
{
    const LauncherRun r = runUntilDrawnThenTerm(
        {"SDL_VIDEO_DRIVER=dummy", "SDL_RENDER_DRIVER=software", "SDL_DISPLAY_USABLE_BOUNDS=0,0,0,0"});
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    const std::string cfg = fx::readText(appFolder / "launcher.cfg");
    EXPECT_NE(cfg.find("window.width = 972\nwindow.height = 610\n"), std::string::npos) << cfg;
}

TEST_F(LauncherProgram, WindowOrSdlFailures)
{
    std::vector<std::string> bogus = kHeadless;
    bogus.push_back("SDL_RENDER_DRIVER=bogus");
    LauncherRun r = run(bogus);
    EXPECT_TRUE(exitedWith(r, 1)) << r.log;
    EXPECT_NE(r.log.find("\nERROR: could not create the window: "), std::string::npos) << r.log;
    EXPECT_FALSE(fs::exists(appFolder / "launcher.cfg"));

    r = run({"SDL_VIDEO_DRIVER=x11"});   // no display to open
    EXPECT_TRUE(exitedWith(r, 1)) << r.log;
    EXPECT_NE(r.log.find("\nERROR: SDL_Init failed: "), std::string::npos) << r.log;
}

TEST_F(LauncherProgram, PlayStartsTheEngineAndCloses)
{
    fs::copy_file(FAKE_ENGINE, appFolder / "Kesto");
    fx::DataFolder game;
    game.write("LISTBOD2.PAK", "x");
    const fs::path record = root.path() / "engine.txt";
    std::vector<std::string> env = kHeadless;
    env.push_back("FAKE_ENGINE_OUT=" + record.string());
    // Longer than a run may take: a launcher that waited for its engine would
    // still run at the run's limit.
    env.push_back("FAKE_ENGINE_SLEEP=150");
    std::ofstream(root.path() / "known.txt") << "0 LISTBOD2.PAK\n";   // the copy is a whole known edition
    env.push_back("LAUNCHER_TEST_KNOWN_FILES=" + (root.path() / "known.txt").string());
    const LauncherRun r = run(env, "frames 2\npick " + game.str() + "\nwaitlog Game 1: data folder OK\nframes 1\n"
                                   "set play 1\nframes 30\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(r.log.find("\nKesto started\nLauncher closed\n"), std::string::npos) << r.log;
    EXPECT_TRUE(appears(record));
    const std::string text = fx::readText(record);
    EXPECT_NE(text.find("arg --game\narg nctv1\narg --final\ncwd " + game.str() + "\nfds 0 1 2 \n"), std::string::npos)
        << text;
    EXPECT_NE(fx::readText(appFolder / "launcher.cfg").find("nctv1.dataFolder = \"" + game.str() + "\""),
              std::string::npos);
}

TEST_F(LauncherProgram, RefusesAFolderTextWithALineBreak)
{
    const LauncherRun r = run(kHeadless, "frames 2\npick /tmp/a\\nb = 1\nframes 2\nquit\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(r.log.find("\nERROR: folder refused: its name holds a line break or NUL\n"), std::string::npos) << r.log;
    const std::string cfg = fx::readText(appFolder / "launcher.cfg");
    EXPECT_NE(cfg.find("nctv1.dataFolder = \"\"\n"), std::string::npos) << cfg;
    EXPECT_EQ(cfg.find("b = 1"), std::string::npos) << cfg;
}

TEST_F(LauncherProgram, FirstGameNextToTheLauncherAndAPicture)
{
    std::ofstream(appFolder / "LISTBOD2.PAK") << "x";
    std::ofstream(root.path() / "known.txt") << "0 LISTBOD2.PAK\n";   // the copy is a whole known edition
    std::vector<std::string> env = kHeadless;
    env.push_back("LAUNCHER_TEST_KNOWN_FILES=" + (root.path() / "known.txt").string());
    const fs::path picture = root.path() / "frame.png";
    const LauncherRun r = run(env, "waitlog Game files: a known edition\nframes 3\npng " + picture.string() +
                                   "\nframes 2\nquit\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(r.log.find("\nGame 1: data folder OK: " + appFolder.string() + "/ (copy of the data, 0 languages, "
                         "Vethra not found)\n"),
              std::string::npos)
        << r.log;
    const fx::Bytes png = fx::readFile(picture);
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr) << "not a picture: " << picture;
    auto rgb = [&](int x, int y) {
        const stbi_uc* p = pixels + (size_t(y) * size_t(w) + size_t(x)) * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    // Counts the pixels of a rectangle for which `pick` holds.
    auto count = [&](int x0, int y0, int x1, int y1, auto pick) {
        int found = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                found += pick(rgb(x, y)) ? 1 : 0;
        return found;
    };
    EXPECT_EQ(w, 980);
    EXPECT_EQ(h, 610);
    auto near = [](uint32_t c, uint32_t want) {
        for (int shift : {0, 8, 16})
            if (std::abs(int(c >> shift & 0xFF) - int(want >> shift & 0xFF)) > 2) return false;
        return true;
    };
    // The library sidebar (14, 15, 20) over the clear colour, "NOCTAVEL" in
    // gold at its top, the status "All files OK" in green in the bottom bar
    // and the PLAY button in the first game's light accent.
    EXPECT_TRUE(near(rgb(5, 400), 0x0E0F14u)) << std::hex << rgb(5, 400);
    EXPECT_GT(count(20, 22, 100, 38, [&](uint32_t c) { return near(c, 0xE8C15Au); }), 20);
    EXPECT_GT(count(260, 572, 820, 596, [&](uint32_t c) { return near(c, 0x6FCF6Fu); }), 20);
    EXPECT_GT(count(530, 300, 660, 420, [&](uint32_t c) {
                  const int r = int(c >> 16), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
                  return g > 180 && g > r + 30 && g > b + 60;
              }),
              500);
    stbi_image_free(pixels);
    EXPECT_NE(fx::readText(appFolder / "launcher.cfg").find("nctv1.dataFolder = \"" + appFolder.string() + "/\""),
              std::string::npos);
}

TEST(LauncherBuilds, OnlyTheTestVariantCarriesTheTestSeams)
{
    // A seam's variable name is its entry: a program that never reads one
    // cannot be steered, pointed at another release service or given another
    // key by a stray environment. The test variant reads each of them.
    const std::string shipped = fx::readText(SHIPPED_LAUNCHER);
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(shipped.find("LAUNCHER_TEST_"), std::string::npos)
        << shipped.substr(shipped.find("LAUNCHER_TEST_"), 40);
    const std::string scripted = fx::readText(LAUNCHER_PROGRAM);
    for (const char* seam : {"LAUNCHER_TEST_SCRIPT", "LAUNCHER_TEST_KNOWN_FILES", "LAUNCHER_TEST_UPDATE_ADDRESS",
                             "LAUNCHER_TEST_UPDATE_KEY"})
        EXPECT_NE(scripted.find(seam), std::string::npos) << seam;
}

// --- The folder dialog ---

class LauncherFolderDialog : public LauncherProgram {
protected:
    fs::path bin, zenityLog, zenityDone;
    void SetUp() override
    {
        LauncherProgram::SetUp();
        bin = root.path() / "bin";
        zenityLog = root.path() / "zenity.txt";
        zenityDone = root.path() / "zenity.done";
        fs::create_directories(bin);
        // A stand-in for zenity: logs its arguments a line each, waits until
        // the launcher's log holds FAKE_ZENITY_AFTER when it is set, prints
        // FAKE_ZENITY_ANSWER or cancels, then creates FAKE_ZENITY_DONE.
        std::ofstream(bin / "zenity") << "#!/bin/sh\n"
                                         "[ \"$1\" = \"--version\" ] && { echo 3.44.0; exit 0; }\n"
                                         "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$FAKE_ZENITY_LOG\"; done\n"
                                         "[ -n \"$FAKE_ZENITY_AFTER\" ] && until grep -qF \"$FAKE_ZENITY_AFTER\" "
                                         "\"$FAKE_ZENITY_LAUNCHER_LOG\"; do sleep 0.02; done\n"
                                         "trap ': > \"$FAKE_ZENITY_DONE\"' EXIT\n"
                                         "[ -n \"$FAKE_ZENITY_ANSWER\" ] || exit 1\n"
                                         "printf '%s\\n' \"$FAKE_ZENITY_ANSWER\"\n";
        fs::permissions(bin / "zenity", fs::perms::owner_all);
    }
    std::vector<std::string> env(const std::string& answer, const std::string& after = "")
    {
        std::vector<std::string> e = kHeadless;
        e.push_back("PATH=" + bin.string() + ":/usr/bin:/bin");
        e.push_back("SDL_FILE_DIALOG_DRIVER=zenity");
        e.push_back("FAKE_ZENITY_LOG=" + zenityLog.string());
        e.push_back("FAKE_ZENITY_ANSWER=" + answer);
        e.push_back("FAKE_ZENITY_AFTER=" + after);
        e.push_back("FAKE_ZENITY_LAUNCHER_LOG=" + (appFolder / "launcher.log").string());
        e.push_back("FAKE_ZENITY_DONE=" + zenityDone.string());
        return e;
    }
    std::string cfg() { return fx::readText(appFolder / "launcher.cfg"); }
};

TEST_F(LauncherFolderDialog, AnAccentedAnswerIsStoredByteForByte)
{
    fx::DataFolder game;
    const fs::path folder = game.path() / "Jeux \xC3\xA9t\xC3\xA9 \xE2\x98\x85";
    fs::create_directories(folder);
    std::ofstream(folder / "LISTBOD2.PAK") << "x";
    const LauncherRun r = run(env(folder.string()),
                              "frames 2\nset browseFolder 1\nwaitlog Game 1: data folder OK\nframes 1\nquit\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(cfg().find("nctv1.dataFolder = \"" + folder.string() + "\"\n"), std::string::npos) << cfg();
    const std::string args = fx::readText(zenityLog);
    EXPECT_NE(args.find("--directory\n--title\nGame data folder\n"), std::string::npos) << args;
}

TEST_F(LauncherFolderDialog, CancelChangesNothing)
{
    const LauncherRun r =
        run(env(""), "frames 2\nset browseFolder 1\nwaitfile " + zenityDone.string() + "\nframes 4\nquit\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(fx::readText(zenityLog).find("--directory\n"), std::string::npos);
    EXPECT_NE(cfg().find("nctv1.dataFolder = \"\"\n"), std::string::npos) << cfg();
    EXPECT_EQ(r.log.find("data folder OK"), std::string::npos) << r.log;
}

TEST_F(LauncherFolderDialog, TheAnswerGoesToTheGameItWasOpenedForAndBrowseWaits)
{
    fx::DataFolder game;
    game.write("LISTBOD2.PAK", "x");
    // Browse on the first game, Browse again and switch to the second game
    // while the dialog is still open.
    // The answer comes while the second game is shown; back on the first
    // game its folder is there.
    const LauncherRun r = run(env(game.str(), "Game 2: data folder not valid"),
                              "frames 2\nset browseFolder 1\nframes 1\nset browseFolder 1\nframes 1\n"
                              "set selectGame 1\nwaitfile " + zenityDone.string() + "\nframes 4\n"
                              "set selectGame 0\nwaitlog Game 1: data folder OK\nframes 1\nquit\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    const std::string args = fx::readText(zenityLog);
    EXPECT_EQ(args.find("--directory"), args.rfind("--directory")) << "one dialog only:\n" << args;
    EXPECT_NE(cfg().find("nctv1.dataFolder = \"" + game.str() + "\"\nnctv2.dataFolder = \"\"\n"), std::string::npos)
        << cfg();
}

TEST_F(LauncherFolderDialog, WithoutADialogServiceThePathIsTyped)
{
    fx::DataFolder game;
    game.write("LISTBOD2.PAK", "x");
    fs::remove(bin / "zenity");
    std::vector<std::string> e = env("");
    const std::string typed = game.str();
    LauncherRun r = run(e, "frames 2\nset browseFolder 1\nframes 4\ntext " + typed +
                           "\nframes 2\nkey Return\nwaitlog Game 1: data folder OK\nframes 1\nquit\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(r.log.find("\nFolder dialog not available ("), std::string::npos) << r.log;
    EXPECT_NE(cfg().find("nctv1.dataFolder = \"" + typed + "\"\n"), std::string::npos) << cfg();

    // An empty answer is a cancel; Escape too.
    fs::remove(appFolder / "launcher.cfg");
    r = run(e, "frames 2\nset browseFolder 1\nframes 4\nkey Return\nframes 2\nset browseFolder 1\nframes 4\n"
               "text /x\nkey Escape\nframes 4\nquit\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(cfg().find("nctv1.dataFolder = \"\"\n"), std::string::npos) << cfg();
}

// The system dialog only gives an existing folder: a typed path that is none
// (a slip, or a file) is refused in the popup, the folder chosen before and
// launcher.cfg stay as they were, and the mended text is taken. The folder
// of the game has an accented name.
TEST_F(LauncherFolderDialog, ATypedPathThatIsNoFolderChangesNothingUntilMended)
{
    fx::DataFolder before, game;
    before.write("LISTBOD2.PAK", "x");
    const fs::path accented = game.path() / "Jeux \xC3\xA9t\xC3\xA9";
    fs::create_directories(accented);
    std::ofstream(accented / "LISTBOD2.PAK") << "x";
    fs::remove(bin / "zenity");
    const std::vector<std::string> e = env("");
    LauncherRun r = run(e, "frames 2\npick " + before.str() + "\nwaitlog Game 1: data folder OK\nframes 1\nquit\n");
    ASSERT_NE(cfg().find("nctv1.dataFolder = \"" + before.str() + "\"\n"), std::string::npos) << cfg();
    const std::string saved = cfg();
    auto typeAndRefuse = [](const std::string& typed, const char* fault) {
        return "frames 2\nset browseFolder 1\nframes 4\ntext " + typed + "\nframes 2\nkey Return\n"
               "waitlog Typed folder refused: '" + typed + "' " + fault + "\nframes 2\n";
    };

    struct Case {
        const char* name;
        std::string typed;
        const char* fault;
    };
    const Case cases[] = {
        {"missing", (accented / "Nothng").string(), "does not exist"},
        {"file", (accented / "LISTBOD2.PAK").string(), "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r = run(e, typeAndRefuse(c.typed, c.fault) + "quit\n");
        EXPECT_TRUE(exitedWith(r, 0)) << r.log;
        EXPECT_NE(r.log.find("\nTyped folder refused: '" + c.typed + "' " + c.fault + "\n"), std::string::npos)
            << r.log;
        EXPECT_EQ(r.log.find("data folder not valid"), std::string::npos) << r.log;
        EXPECT_EQ(cfg(), saved);
    }

    // Backspace mends the slip in the field that keeps it.
    std::string mend = typeAndRefuse(cases[0].typed, cases[0].fault);
    for (size_t i = accented.string().size(); i < cases[0].typed.size(); ++i) mend += "key Backspace\n";
    r = run(e, mend + "key Return\nwaitlog Game 1: data folder OK: " + accented.string() + "\nframes 1\nquit\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(cfg().find("nctv1.dataFolder = \"" + accented.string() + "\"\n"), std::string::npos) << cfg();
}

// A typed path is stored as a folder dialog gives one, whole from the root,
// so the launcher started again from another folder (a desktop starts it
// in the home folder) still has it. Typed relative to the launcher's own
// folder, or under "~".
TEST_F(LauncherFolderDialog, ATypedPathIsStoredWholeAndHoldsFromAnotherFolder)
{
    fx::DataFolder home, elsewhere;
    const fs::path game = home.path() / "worlds" / "game1";
    fs::create_directories(game);
    std::ofstream(game / "LISTBOD2.PAK") << "x";
    fs::remove(bin / "zenity");
    std::vector<std::string> e = env("");
    e.push_back("HOME=" + home.str());
    const std::string stored = "nctv1.dataFolder = \"" + game.string() + "\"\n";
    for (const std::string& typed : {fs::relative(game, appFolder).string(), std::string("~/worlds/./game1/")}) {
        SCOPED_TRACE(typed);
        fs::remove(appFolder / "launcher.cfg");
        workingFolder = appFolder;
        LauncherRun r = run(e, "frames 2\nset browseFolder 1\nframes 4\ntext " + typed +
                                   "\nframes 2\nkey Return\nwaitlog Game 1: data folder OK: " + game.string() +
                                   " \nframes 1\nquit\n");
        EXPECT_TRUE(exitedWith(r, 0)) << r.log;
        EXPECT_NE(cfg().find(stored), std::string::npos) << cfg();

        workingFolder = elsewhere.path();
        r = run(e, "frames 2\nwaitlog Game 1: data folder OK: " + game.string() + " \nquit\n");
        EXPECT_TRUE(exitedWith(r, 0)) << r.log;
        EXPECT_EQ(r.log.find("is gone"), std::string::npos) << r.log;
        EXPECT_NE(cfg().find(stored), std::string::npos) << cfg();
    }
}

// A new player's first start on an X display, by the mouse alone: Browse,
// the about popup with its link (none in a build without a page), then PLAY.
TEST_F(LauncherFolderDialog, NewUsersRoadUnderXvfb)
{
    fx::Xvfb xvfb;
    if (!xvfb.started()) GTEST_SKIP() << "no Xvfb";
    fs::copy_file(FAKE_ENGINE, appFolder / "Kesto");
    fx::DataFolder game;
    game.write("LISTBOD2.PAK", "x");
    const fs::path record = root.path() / "engine.txt", opened = root.path() / "opened.txt";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$FAKE_XDG_LOG\"\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    std::vector<std::string> e = env(game.str());
    e.erase(e.begin(), e.begin() + static_cast<long>(kHeadless.size()));
    e.push_back("DISPLAY=:" + std::to_string(xvfb.display));
    e.push_back("SDL_VIDEO_DRIVER=x11");
    e.push_back("FAKE_ENGINE_OUT=" + record.string());
    e.push_back("FAKE_XDG_LOG=" + opened.string());
    std::ofstream(root.path() / "known.txt") << "0 LISTBOD2.PAK\n";   // the copy is a whole known edition
    e.push_back("LAUNCHER_TEST_KNOWN_FILES=" + (root.path() / "known.txt").string());
    // Browse in the bottom bar, About and its two buttons, then PLAY. The
    // stand-in for xdg-open ends with the launcher: its answer comes first.
    const std::string waitOpened = *projectPageAddress ? "waitfile " + opened.string() + "\n" : "";
    const LauncherRun r = run(e,
                              "frames 3\nclick 930 584\nwaitlog Game 1: data folder OK\nframes 2\n"
                              "click 30 586\nframes 4\nclick 380 432\n" + waitOpened + "frames 4\nclick 600 432\n"
                              "frames 4\nclick 595 367\nframes 60\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(r.log.find("\nKesto started\nLauncher closed\n"), std::string::npos) << r.log;
    EXPECT_TRUE(appears(record));
    const std::string text = fx::readText(record);
    EXPECT_NE(text.find("arg --game\narg nctv1\narg --final\ncwd " + game.str() + "\n"), std::string::npos) << text;
    EXPECT_NE(fx::readText(appFolder / "launcher.cfg").find("nctv1.dataFolder = \"" + game.str() + "\""),
              std::string::npos);
    // The page of this build, if it has one.
    EXPECT_EQ(fx::readText(opened), *projectPageAddress ? std::string(projectPageAddress) + "\n" : "");
}

// A virtual gamepad: its east button closes the about popup when let go;
// only then does the right shoulder button switch games.
TEST_F(LauncherProgram, GamepadBackClosesTheAboutPopup)
{
    const std::string press = "pad rightshoulder down\nframes 3\npad rightshoulder up\nframes 3\n";
    LauncherRun r = run(kHeadless, "frames 2\nset openAbout 1\nframes 3\n" + press + "quit\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(r.log.find("\nController connected: Test pad\n"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("Game 2:"), std::string::npos) << r.log;

    r = run(kHeadless, "frames 2\nset openAbout 1\nframes 3\npad b down\nframes 3\npad b up\nframes 3\n" + press +
                       "quit\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(r.log.find("\nGame 2: data folder not valid: ''\n"), std::string::npos) << r.log;
}

// The keyboard: Escape closes the advanced options and writes the options
// file; with nothing open the shoulder button then switches games, which
// writes it once more.
TEST_F(LauncherProgram, EscapeClosesTheAdvancedOptions)
{
    fx::DataFolder game;
    game.write("LISTBOD2.PAK", "x");
    const LauncherRun r = run(kHeadless, "frames 2\npick " + game.str() +
                                         "\nwaitlog Game 1: data folder OK\nframes 1\nset openAdvanced 1\n"
                                         "frames 3\nkey Escape\nframes 3\npad rightshoulder down\nframes 3\n"
                                         "pad rightshoulder up\nframes 3\nquit\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(r.log.find("\nGame 2: data folder not valid: ''\n"), std::string::npos) << r.log;
    int saves = 0;
    for (size_t at = 0; (at = r.log.find("Wrote to nctv_remaster.cfg: controls.options", at)) != std::string::npos; ++at)
        ++saves;
    EXPECT_EQ(saves, 2) << r.log;
}

// --- The game-file check's popup and the options-not-saved popup ---

class LauncherPlayPopups : public LauncherProgram {
protected:
    fx::DataFolder game;
    std::vector<std::string> env;
    // Known editions of the first game: rows as LAUNCHER_TEST_KNOWN_FILES takes them.
    void SetUp() override
    {
        LauncherProgram::SetUp();
        fs::copy_file(FAKE_ENGINE, appFolder / "Kesto");
        game.write("LISTBOD2.PAK", "x\n");
        env = kHeadless;
        env.push_back("FAKE_ENGINE_OUT=" + (root.path() / "engine.txt").string());
        env.push_back("FAKE_ENGINE_SLEEP=1");
        env.push_back("LAUNCHER_TEST_KNOWN_FILES=" + (root.path() / "known.txt").string());
    }
    void knownEditions(const std::string& rows) { std::ofstream(root.path() / "known.txt") << rows; }
    // Picks the game's folder, waits for the check's verdict and asks to play.
    std::string pickAndPlay(const std::string& verdict)
    {
        return "frames 2\npick " + game.str() + "\nwaitlog " + verdict + "\nframes 1\nset play 1\nframes 2\n";
    }
};

const char* const kSevenMissing = "0 LISTBOD2.PAK\n0 M1.PAK\n0 M2.PAK\n0 M3.PAK\n0 M4.PAK\n0 M5.PAK\n0 M6.PAK\n0 M7.PAK\n";

TEST_F(LauncherPlayPopups, MissingFilesAreLoggedAndHoldThePlay)
{
    knownEditions(kSevenMissing);
    const LauncherRun r = run(env, pickAndPlay("Game files: 7 needed") + "click 378 366\nframes 30\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(r.log.find("\nGame files: 7 needed files are missing:\n  M1.PAK\n  M2.PAK\n  M3.PAK\n  M4.PAK\n"
                         "  M5.PAK\n  M6.PAK\n  M7.PAK\n"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("\nGame files missing: playing anyway\n"), std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("\nKesto started\n"), std::string::npos) << r.log;
}

// PLAY pressed while the folder dialog is open: the dialog answers under the
// files popup, which keeps the game it was opened for; the answer is applied
// once the popup closes. The script asks for the dialog right after PLAY, so
// that the answer comes under the popup however slow the frames are.
TEST_F(LauncherFolderDialog, AnAnswerUnderTheFilesPopupWaitsForItToClose)
{
    fs::copy_file(FAKE_ENGINE, appFolder / "Kesto");
    fx::DataFolder first, second;
    first.write("LISTBOD2.PAK", "x");
    second.write("LISTBOD2.PAK", "x");
    std::ofstream(root.path() / "known.txt") << kSevenMissing;
    const fs::path record = root.path() / "engine.txt";
    std::vector<std::string> e = env(second.str());
    e.push_back("FAKE_ENGINE_OUT=" + record.string());
    e.push_back("FAKE_ENGINE_SLEEP=1");
    e.push_back("LAUNCHER_TEST_KNOWN_FILES=" + (root.path() / "known.txt").string());
    const std::string underThePopup = "frames 2\npick " + first.str() +
                                      "\nwaitlog Game files: 7 needed\nframes 1\nset play 1\nframes 1\n"
                                      "set browseFolder 1\nwaitfile " + zenityDone.string() + "\nframes 10\n";
    LauncherRun r = run(e, underThePopup + "click 378 366\nframes 30\n");   // Play anyway
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(r.log.find("\nGame files missing: playing anyway\n"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("data folder OK: " + second.str()), std::string::npos) << r.log;
    EXPECT_TRUE(appears(record));
    const std::string text = fx::readText(record);
    EXPECT_NE(text.find("arg --game\narg nctv1\narg --final\ncwd " + first.str() + "\n"), std::string::npos) << text;

    fs::remove(record);
    fs::remove(zenityDone);
    fs::remove(appFolder / "launcher.cfg");   // no check of the first folder at the start
    r = run(e, underThePopup + "click 599 366\nwaitlog Game 1: data folder OK: " + second.str() +
                   "\nframes 1\nquit\n");   // Cancel
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(cfg().find("nctv1.dataFolder = \"" + second.str() + "\"\n"), std::string::npos) << cfg();
    EXPECT_FALSE(fs::exists(record));
}

TEST_F(LauncherPlayPopups, AcceptedUnknownFilesPlayAtOnceNextTime)
{
    knownEditions("0 LISTBOD2.PAK 5 11111111\n");   // the copy's file differs
    // Tick "Do not warn again", then "Play anyway".
    LauncherRun r = run(env, pickAndPlay("are in no edition") + "click 289 346\nframes 3\nclick 378 391\nframes 30\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(r.log.find("\nGame files: 1 are in no edition we know (another edition, changed or damaged):\n"
                         "  LISTBOD2.PAK 2 0x46EA081F\n"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("\nGame files in no known edition: the player chose not to be warned again\n"
                         "Game files in no known edition: playing anyway\n"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("\nKesto started\n"), std::string::npos) << r.log;
    // zlib.crc32(b"LISTBOD2.PAK 2 0x46EA081F\n")
    const std::string cache = fx::readText(appFolder / "UserData/NCTV1/fileCheck.cfg");
    EXPECT_NE(cache.find("\naccepted = B5AEF769\n"), std::string::npos) << cache;

    r = run(env, "frames 2\nset play 1\nframes 30\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(r.log.find("\nGame files: 1 are in no edition we know (another edition, changed or damaged); the player "
                         "chose not to be warned again:\n"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("\nKesto started\n"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("playing anyway"), std::string::npos) << r.log;
}

TEST_F(LauncherPlayPopups, OptionsNotSavedPlaysWithTheOldOnes)
{
    knownEditions("0 LISTBOD2.PAK\n");
    fs::create_directories(appFolder / "UserData/nctv_remaster.cfg");   // a folder where the file goes
    const LauncherRun r = run(env, pickAndPlay("Game files: a known") + "click 378 377\nframes 30\n");
    EXPECT_TRUE(exitedWith(r, 0)) << r.log;
    EXPECT_NE(r.log.find("\nERROR: could not write " + (appFolder / "UserData/nctv_remaster.cfg").string()),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("\nOptions not saved: playing anyway with the old ones\nStarting Kesto --game nctv1"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("\nKesto started\n"), std::string::npos) << r.log;
}

// Every popup and option window closes from the keyboard, a virtual gamepad
// and the mouse. A popup that is still open keeps the right shoulder button
// from switching games, so "Game 2:" in the log shows it closed. The east
// button closes the popups the launcher's back request covers; the d-pad and
// the south button reach the other popups' buttons. A frame between two
// steps is enough: ImGui takes a key's press and release in two frames, and a
// button held longer on a slow machine would repeat.
TEST_F(LauncherPlayPopups, EveryPopupClosesFromKeysGamepadAndMouse)
{
    auto press = [](const std::string& button) {
        return "pad " + button + " down\nframes 1\npad " + button + " up\nframes 1\n";
    };
    const std::string dpadRight = press("dpright"), south = press("a"), east = press("b");
    const std::string rightThenSpace = "key Right\nframes 1\nkey Space\nframes 1\n";
    struct Popup {
        const char* name;
        const char* known;   // known editions; empty: no game folder
        bool optionsUnwritable;
        std::string open, key, pad, mouse;
    };
    const Popup popups[] = {
        {"about", "", false, "frames 2\nset openAbout 1\nframes 2\n", rightThenSpace, east,
         "click 600 432\nframes 1\n"},
        // Its Close lies below the fold: no click.
        {"advanced", "", false, "frames 2\nset openAdvanced 1\nframes 2\n", "key Escape\nframes 1\n", east, ""},
        {"update", "", false, "frames 2\nset openUpdate 1\nframes 5\n", "key Down\nframes 1\nkey Space\nframes 1\n",
         east, "click 488 337\nframes 1\n"},
        // Opened from the page, these windows take no gamepad back request,
        // and the d-pad does not reach their Close yet.
        {"controls", "", false, "frames 2\nset openControls 1\nframes 2\n", "key Escape\nframes 1\n", "",
         "click 488 557\nframes 1\n"},
        {"audio", "", false, "frames 2\nset openAudio 1\nframes 2\n", "key Escape\nframes 1\n", "",
         "click 489 404\nframes 1\n"},
        {"files", kSevenMissing, false, pickAndPlay("Game files: 7 needed"), rightThenSpace, dpadRight + south,
         "click 599 366\nframes 1\n"},
        {"options not saved", "0 LISTBOD2.PAK\n", true, pickAndPlay("Game files: a known"), rightThenSpace,
         dpadRight + south, "click 599 377\nframes 1\n"},
    };
    const std::string shoulder = press("rightshoulder") + "quit\n";
    for (const Popup& p : popups) {
        knownEditions(p.known);
        fs::remove_all(appFolder / "UserData");
        fs::remove(appFolder / "launcher.cfg");
        if (p.optionsUnwritable) fs::create_directories(appFolder / "UserData/nctv_remaster.cfg");
        struct Way {
            const char* name;
            const std::string& script;
            bool closes;
        };
        const std::string none;
        const Way ways[] = {{"nothing", none, false}, {"keys", p.key, true}, {"gamepad", p.pad, true},
                            {"mouse", p.mouse, true}};
        for (const Way& way : ways) {
            if (way.closes && way.script.empty()) continue;
            SCOPED_TRACE(std::string(p.name) + " by " + way.name);
            // The pad is plugged in before the way, which may not use it.
            const LauncherRun r =
                run(env, p.open + "pad back up\nwaitlog Controller connected: Test pad\n" + way.script + shoulder);
            EXPECT_TRUE(exitedWith(r, 0)) << r.log;
            EXPECT_EQ(r.log.find("\nGame 2: ") != std::string::npos, way.closes) << r.log;
            EXPECT_EQ(r.log.find("playing anyway"), std::string::npos) << r.log;
            EXPECT_EQ(r.log.find("Kesto started"), std::string::npos) << r.log;
        }
    }
}
