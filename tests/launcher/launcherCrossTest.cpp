// Checks against Debian's tools: images made by genisoimage and xorriso, and
// the engine's start as strace sees it.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "cdImage.h"
#include "dataFolders.h"
#include "folders.h"
#include "launcherTestSupport.h"

namespace fs = std::filesystem;

using DataFolders = LauncherFolderTest;

// An image made by `tool` of each series' disc is classified as that series.
static void classifiesEachSeries(const char* tool)
{
    FX_NEED_TOOL(fx::hasTool(tool), tool);
    for (int series = 0; series < 3; ++series) {
        const fx::Bytes iso = fx::makeIsoWithTool(tool, fx::imageFilesOf({.series = series}));
        ASSERT_FALSE(iso.empty()) << tool << " failed";
        fx::DataFolder folder;
        folder.write("game.iso", iso);
        EXPECT_EQ(getFolderGameKind(folder.str()), series) << tool;
        EXPECT_TRUE(hasPlayerCdImage(folder.str())) << tool;
    }
}

TEST_F(DataFolders, ImagesOfGenisoimageClassifyAlike)
{
    classifiesEachSeries("genisoimage");
}

TEST_F(DataFolders, ImagesOfXorrisoClassifyAlike)
{
    classifiesEachSeries("xorriso");
}

// strace sees the engine started directly (no shell) with the exact
// arguments, after a chdir into the resolved installation folder.
TEST(LauncherStart, StraceShowsChdirThenTheEngine)
{
    FX_NEED_TOOL(fx::hasTool("strace"), "strace");
    fx::DataFolder root, gog;
    const fs::path appFolder = root.path() / "app folder \xC3\xA9";
    fs::create_directories(appFolder);
    fs::copy_file(LAUNCHER_PROGRAM, appFolder / "Launcher");
    fs::copy_file(FAKE_ENGINE, appFolder / "Kesto");
    gog.write("GAME.GOG", "x");
    gog.write("GAME.INST", "x");
    gog.write("KORVYN2/MER.PAK", "x");
    std::ofstream(appFolder / "launcher.cfg") << "nctv2.dataFolder = \"" << (gog.path() / "KORVYN2").string() << "\"\n";
    std::ofstream(appFolder / "script.txt") << "frames 2\nset selectGame 1\nframes 2\nset play 1\nframes 30\n";
    const fs::path trace = root.path() / "trace.txt";
    const std::string env = "LAUNCHER_TEST_SCRIPT=" + (appFolder / "script.txt").string();
    const std::string out = "FAKE_ENGINE_OUT=" + (root.path() / "engine.txt").string();
    // strace follows the engine to its end: it need not wait.
    const std::string noSleep = "FAKE_ENGINE_SLEEP=0";
    std::ofstream(root.path() / "known.txt") << "2 MER.PAK\n";   // the installation is a whole known edition
    const std::string known = "LAUNCHER_TEST_KNOWN_FILES=" + (root.path() / "known.txt").string();
    const int status = fx::runProgram({"/usr/bin/env", "SDL_VIDEO_DRIVER=dummy", "SDL_RENDER_DRIVER=software", env, out, noSleep,
                                       known, "strace", "-f", "-s", "4096", "-e", "trace=chdir,execve", "-o", trace.string(),
                                       (appFolder / "Launcher").string()});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string text = fx::readText(trace);
    const std::string chdir = "chdir(\"" + gog.str() + "\") = 0";
    // strace writes bytes above 0x7F as octal escapes.
    std::string kesto = (appFolder / "Kesto").string();
    kesto.replace(kesto.find("\xC3\xA9"), 2, "\\303\\251");
    const std::string exec = "execve(\"" + kesto + "\", [\"" + kesto + "\", \"--game\", \"nctv2\", \"--final\"]";
    const size_t chdirAt = text.find(chdir);
    ASSERT_NE(chdirAt, std::string::npos) << text;
    EXPECT_NE(text.find(exec, chdirAt), std::string::npos) << text;
    EXPECT_EQ(text.find("/bin/sh"), std::string::npos) << text;
}
