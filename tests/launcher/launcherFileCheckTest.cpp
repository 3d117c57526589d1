#include "launcherFileCheck.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <imgui.h>

#include "actions.h"
#include "cdImage.h"
#include "launcherState.h"
#include "launcherTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Small tables of known editions: rows without values take any content.
struct Tables {
    std::vector<std::vector<KnownFile>> groups = std::vector<std::vector<KnownFile>>(6);
    void install()
    {
        std::vector<KnownFileGroup> list;
        for (const auto& rows : groups) list.push_back({rows.data(), int32_t(rows.size())});
        setKnownFileTablesForTests(list);
    }
};

// Takes the calling thread's power to read past file modes (root has it) out
// of its effective set, so a file of mode 000 is unreadable even to root.
// Threads started meanwhile inherit the reduced set; the permitted set stays,
// so the destructor raises it again.
class NoPermissionBypass {
public:
    NoPermissionBypass()
    {
        if (syscall(SYS_capget, &header, saved) != 0) return;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        changed = syscall(SYS_capset, &header, reduced) == 0;
    }
    ~NoPermissionBypass()
    {
        if (changed) syscall(SYS_capset, &header, saved);
    }
    NoPermissionBypass(const NoPermissionBypass&) = delete;
    NoPermissionBypass& operator=(const NoPermissionBypass&) = delete;

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool changed = false;
};

// A gate for the check thread: it holds the file "SLOW.PAK" until the check
// is asked to stop (10 s at most), as a slow read would, and notes when the
// thread that held it has ended.
std::atomic<bool> s_gateEntered{false};
std::atomic<bool> s_gatedThreadEnded{false};
struct GatedThreadEnd {
    bool armed = false;
    ~GatedThreadEnd()
    {
        if (armed) s_gatedThreadEnded = true;
    }
};
thread_local GatedThreadEnd s_gatedThreadEnd;

void holdSlowFile(const std::string& name, const std::atomic<bool>& cancel)
{
    if (name != "SLOW.PAK") return;
    s_gatedThreadEnd.armed = true;
    s_gateEntered = true;
    const auto start = std::chrono::steady_clock::now();
    while (!cancel && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class LauncherFileCheck : public LauncherFolderTest {
protected:
    fx::DataFolder data;
    LauncherState state;
    Tables tables;
    void SetUp() override
    {
        LauncherFolderTest::SetUp();
        createUserDataTree();
        data.write("LISTBOD2.PAK", "x");
        tables.groups[0] = {{"LISTBOD2.PAK", 0, 0, false}, {"ENGLISH.PAK", 5, 0x11111111, true}};
        tables.install();
        state.dataFolder[0] = data.str();
    }
    void TearDown() override
    {
        stopLauncherFileCheck();
        fileCheckFileHookForTests = nullptr;
        setKnownFileTablesForTests({});
        LauncherFolderTest::TearDown();
    }
    // Refreshes the game (which starts the check), optionally asks to play,
    // and takes the result as the frame loop does.
    void check(const std::string& playKey = "")
    {
        refreshSelectedGame(state);
        state.pendingGameKey = playKey;
        ASSERT_TRUE(state.checkRunning);
        for (int i = 0; i < 500 && state.checkRunning; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            logGameFileCheckResult(state);
        }
        ASSERT_FALSE(state.checkRunning);
    }
    std::string cachePath() { return (app.path() / "UserData/NCTV1/fileCheck.cfg").string(); }
};

} // namespace

TEST(FileCheckDigest, LinesInOrderThenMissingNames)
{
    struct Case {
        std::vector<std::string> unknown, missing;
        const char* digest;
    };
    const Case cases[] = {
        {{"A"}, {"B"}, "DE0377AA"},   // "A\n-B\n"
        {{}, {}, ""},
        {{"A", "B"}, {}, "2DE1A10B"},
        {{"B", "A"}, {}, "14795D26"},
    };
    for (const Case& c : cases) {
        FileCheckResult result;
        result.unmatchedFiles = c.unknown;
        result.missingFiles = c.missing;
        EXPECT_EQ(digestFileCheckResult(result), c.digest);
    }
}

TEST_F(LauncherFileCheck, SourcesByKindOfFolder)
{
    EXPECT_EQ(getFileCheckCachePath(2), (app.path() / "UserData/NCTV3/fileCheck.cfg").string());
    EXPECT_TRUE(buildFileCheckSources("").empty());
    EXPECT_TRUE(buildFileCheckSources((data.path() / "nothing").string()).empty());

    std::vector<FileCheckSource> sources = buildFileCheckSources(data.str());
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].gameKind, 0);
    EXPECT_EQ(sources[0].folder, data.path());

    data.write("VETH/PERE.PAK", "pere");
    sources = buildFileCheckSources(data.str());
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[1].gameKind, 1);
    EXPECT_EQ(sources[1].label, "VETH/");
    EXPECT_EQ(sources[1].folder, data.path() / "VETH");

    fx::DataFolder second;   // Vethra belongs to the first game only
    second.write("MER.PAK", "x");
    second.write("VETH/PERE.PAK", "pere");
    sources = buildFileCheckSources(second.str());
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].gameKind, 2);

    fx::DataFolder cd;
    cd.write("GAME.ISO", fx::makeIso({{"KORVYN/LISTBOD2.PAK", fx::Bytes{1}}, {"VETH/PERE.PAK", fx::Bytes{2}}}));
    sources = buildFileCheckSources(cd.str());
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].folder, cd.path() / "GAME.ISO");
    EXPECT_EQ(sources[0].imageFolder, "KORVYN");
    EXPECT_EQ(sources[1].imageFolder, "VETH");
    EXPECT_EQ(sources[1].folder, cd.path() / "GAME.ISO");
    EXPECT_TRUE(sources[0].image && sources[0].image == sources[1].image);
}

TEST_F(LauncherFileCheck, ResultLinesLogAndAHeldStart)
{
    data.write("EXTRA.PAK", "abc");
    data.write("VETH/PERE.PAK", "pere");
    tables.groups[0].push_back({"NEEDED.PAK", 1, 0x12345678, true});
    tables.groups[1] = {{"PERE.PAK", 4, 0x24B6F8E8, true}, {"VOIX.PAK", 1, 1, true}};
    tables.install();
    check("nctv1");
    EXPECT_EQ(state.unknownFiles, std::vector<std::string>{"EXTRA.PAK 3 0x352441C2"});
    EXPECT_EQ(state.missingFiles, (std::vector<std::string>{"NEEDED.PAK", "VETH/VOIX.PAK"}));
    EXPECT_FALSE(state.checkAccepted);
    EXPECT_EQ(state.pendingGameKey, "nctv1");   // missing files hold the start
    EXPECT_NE(log().find("\nGame files: 2 needed files are missing:\n  NEEDED.PAK\n  VETH/VOIX.PAK\n"
                         "Game files: 1 are in no edition we know (another edition, changed or damaged):\n"
                         "  EXTRA.PAK 3 0x352441C2\n"),
              std::string::npos)
        << log();
    const FileCheckProgress progress = getFileCheckProgress();
    EXPECT_EQ(progress.filesDone, 3);
    EXPECT_EQ(progress.filesTotal, 3);
}

TEST_F(LauncherFileCheck, SevenMissingFilesAreNamed)
{
    for (const char* name : {"M1.PAK", "M2.PAK", "M3.PAK", "M4.PAK", "M5.PAK", "M6.PAK", "M7.KVD"})
        tables.groups[0].push_back({name, 1, 1, true});
    tables.install();
    check();
    EXPECT_NE(log().find("\nGame files: 7 needed files are missing:\n  M1.PAK\n  M2.PAK\n  M3.PAK\n  M4.PAK\n"
                         "  M5.PAK\n  M6.PAK\n  M7.KVD\n"),
              std::string::npos)
        << log();
}

// Missing files alone, with every present file known, hold a start that
// waited for the check and open the files popup.
TEST_F(LauncherFileCheck, MissingFilesAloneHoldAWaitingStart)
{
    tables.groups[0].push_back({"NEEDED.PAK", 1, 1, true});
    tables.install();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(980, 610);
    io.DeltaTime = 1.0f / 60.0f;
    buildLauncherFonts(1.0f);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    check("nctv1");
    EXPECT_TRUE(ImGui::IsPopupOpen("##filesPopup"));
    ImGui::EndFrame();
    ImGui::DestroyContext();
    EXPECT_TRUE(state.unknownFiles.empty());
    EXPECT_EQ(state.missingFiles, std::vector<std::string>{"NEEDED.PAK"});
    EXPECT_EQ(state.pendingGameKey, "nctv1");
    EXPECT_EQ(log().find("Kesto"), std::string::npos) << log();   // no start was tried
}

TEST_F(LauncherFileCheck, AcceptedFilesStartAtOnceUntilOneMoreAppears)
{
    check();
    EXPECT_TRUE(logHas("Game files: a known edition (1 files checked)"));
    data.write("EXTRA.PAK", "abc");
    check();
    EXPECT_FALSE(state.checkAccepted);
    acceptFileCheckResult();
    EXPECT_NE(fx::readText(cachePath()).find("\naccepted = 3FE76C0F\n"), std::string::npos);

    fileCheckReads = 0;
    check("nctv1");
    EXPECT_EQ(fileCheckReads.load(), 0);   // an unchanged folder is measured from the cache
    EXPECT_TRUE(state.checkAccepted);
    EXPECT_TRUE(logHas("Game files: 1 are in no edition we know (another edition, changed or damaged); the player "
                       "chose not to be warned again:"));
    EXPECT_TRUE(state.pendingGameKey.empty());
    EXPECT_NE(log().find("\nERROR: Kesto not found in "), std::string::npos);   // the start went ahead

    data.write("ZZZ.PAK", "x");
    check("nctv1");
    EXPECT_FALSE(state.checkAccepted);
    EXPECT_EQ(state.pendingGameKey, "nctv1");
    EXPECT_NE(fx::readText(cachePath()).find("\naccepted = 3FE76C0F\n"), std::string::npos);   // kept as read
}

// A new check while one is in a file: the old thread stops at that file and
// is joined before the new check starts; nothing of it is published or
// written to "fileCheck.cfg".
TEST_F(LauncherFileCheck, ARestartJoinsTheOldCheckAndKeepsNothingOfIt)
{
    fx::DataFolder slow;
    slow.write("LISTBOD2.PAK", "x");
    slow.write("SLOW.PAK", "abc");
    fileCheckFileHookForTests = holdSlowFile;
    state.dataFolder[0] = slow.str();
    refreshSelectedGame(state);
    for (int i = 0; i < 1000 && !s_gateEntered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(s_gateEntered);

    state.dataFolder[0] = data.str();
    refreshSelectedGame(state);
    EXPECT_TRUE(s_gatedThreadEnded);
    for (int i = 0; i < 500 && state.checkRunning; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        logGameFileCheckResult(state);
    }
    ASSERT_FALSE(state.checkRunning);
    EXPECT_TRUE(state.unknownFiles.empty());
    EXPECT_TRUE(state.missingFiles.empty());
    EXPECT_TRUE(logHas("Game files: a known edition (1 files checked)")) << log();
    EXPECT_EQ(log().find("SLOW.PAK"), std::string::npos) << log();
    const std::string cache = fx::readText(cachePath());
    EXPECT_NE(cache.find(data.str() + "||LISTBOD2.PAK"), std::string::npos) << cache;
    EXPECT_EQ(cache.find(slow.str() + "|"), std::string::npos) << cache;
}

TEST_F(LauncherFileCheck, AcceptBeforeAResultDoesNothing)
{
    stopLauncherFileCheck();
    startLauncherFileCheck({}, "");
    stopLauncherFileCheck();
    acceptFileCheckResult();
    EXPECT_FALSE(fs::exists(cachePath()));
}

// A file of the image whose bytes cannot be read is missing, not a match.
TEST_F(LauncherFileCheck, UnreadableImageFileIsMissing)
{
    fx::DataFolder cd;
    fx::Bytes iso = fx::makeIso({{"KORVYN/LISTBOD2.PAK", fx::Bytes{1}}, {"KORVYN/ZZZ.PAK", fx::Bytes{2}}});
    const size_t record = fx::findDirectoryRecord(iso, "ZZZ.PAK;1");
    ASSERT_NE(record, std::string::npos);
    for (size_t i = 0; i < 4; ++i) iso[record + 2 + i] = 0x7F;   // extent far past the end
    cd.write("GAME.ISO", iso);
    tables.groups[0].push_back({"ZZZ.PAK", 0, 0, false});
    tables.install();
    state.dataFolder[0] = cd.str();
    check();
    EXPECT_EQ(state.missingFiles, std::vector<std::string>{"ZZZ.PAK"});
    EXPECT_TRUE(state.unknownFiles.empty());
}

// The image went away between the folder's choice and the check: its needed
// files are missing, never a known edition.
TEST_F(LauncherFileCheck, AnImageThatNoLongerOpensMissesItsFiles)
{
    tables.groups[0].push_back({"NEEDED.PAK", 1, 1, true});
    tables.install();
    fx::DataFolder gone;
    DataFolderInfo info;
    info.found = info.hasPlayerCdImage = true;
    info.gameKind = 0;
    info.folder = gone.path();
    const std::vector<FileCheckSource> sources = buildFileCheckSources(info);
    ASSERT_EQ(sources.size(), 1u);
    startLauncherFileCheck(sources, cachePath());
    FileCheckProgress progress;
    for (int i = 0; i < 500 && !(progress = getFileCheckProgress()).done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(progress.done);
    EXPECT_EQ(progress.missingFiles, (std::vector<std::string>{"LISTBOD2.PAK", "NEEDED.PAK"}));
    EXPECT_TRUE(progress.unknownFiles.empty());
}

TEST_F(LauncherFileCheck, UnreadableFileIsMissing)
{
    const fs::path locked = data.write("LOCKED.PAK", "x");
    fs::permissions(locked, fs::perms::none);
    fs::permissions(data.write("ASTRAY.PAK", "x"), fs::perms::none);
    tables.groups[0].push_back({"LOCKED.PAK", 0, 0, false});   // any content of the name would do
    tables.install();
    NoPermissionBypass noBypass;
    const int fd = open(locked.c_str(), O_RDONLY);
    if (fd >= 0) close(fd);
    ASSERT_LT(fd, 0) << "the file stayed readable";
    check();
    // The needed file through the tables, the other after them; each once.
    EXPECT_EQ(state.missingFiles, (std::vector<std::string>{"LOCKED.PAK", "ASTRAY.PAK"}));
    EXPECT_TRUE(state.unknownFiles.empty());
}
