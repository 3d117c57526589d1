#include "data/atomicFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "data/fileCheck.h"
#include "platform/config.h"
#include "startedProgram.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs body in a child process whose files may not grow past limit bytes
// (a full disk for every write beyond it); returns the child's exit code.
int withFileSizeLimit(rlim_t limit, const std::function<int()>& body)
{
    fx::StartedProgram child([&] {
        signal(SIGXFSZ, SIG_IGN);   // the write fails with EFBIG instead
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        _exit(body());
    });
    child.wait();
    return child.exitCode();
}

} // namespace

TEST(AtomicFile, ReplacesTheFileWhole)
{
    fx::DataFolder folder;
    const fs::path path = folder.path() / "nctv_remaster.cfg";
    struct Case {
        const char* name;
        std::function<void()> before;
        bool ok;
        const char* expected;   // the file's text afterwards
    };
    const Case cases[] = {
        {"a new file", [] {}, true, "new\n"},
        {"an old file", [&] { folder.write("nctv_remaster.cfg", "old\n"); }, true, "new\n"},
        {"a temporary file left by a crash", [&] { folder.write("nctv_remaster.cfg.tmp", "half"); }, true, "new\n"},
        {"a folder in its place", [&] { fs::create_directory(path); }, false, ""},
        {"no folder to write in", [&] { fs::remove_all(folder.path()); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
        c.before();
        EXPECT_EQ(writeFileAtomically(path, "new\n"), c.ok);
        if (c.ok)
            EXPECT_EQ(fx::readText(path), c.expected);
        EXPECT_FALSE(fs::exists(folder.path() / "nctv_remaster.cfg.tmp"));
    }
    fs::create_directories(folder.path());
}

TEST(AtomicFile, KeepsPermissionsAndLinks)
{
    fx::DataFolder folder;
    const fs::path real = folder.path() / "real.cfg";
    const fs::path link = folder.path() / "nctv_remaster.cfg";
    folder.write("real.cfg", "old\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, link);
    ASSERT_TRUE(writeFileAtomically(link, "new\n"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fx::readText(real), "new\n");
    EXPECT_EQ(modeOf(real), mode_t(0600));

    // A link to a device is no file of ours: nothing is written there.
    if (fs::exists("/dev/full")) {
        const fs::path device = folder.path() / "device.cfg";
        fs::create_symlink("/dev/full", device);
        EXPECT_FALSE(writeFileAtomically(device, "new\n"));
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
        EXPECT_TRUE(fs::is_symlink(device));
    }
    // A link planted at the temporary name does not receive the bytes.
    const fs::path other = folder.path() / "other.txt";
    folder.write("other.txt", "untouched");
    fs::create_symlink(other, folder.path() / "real.cfg.tmp");
    ASSERT_TRUE(writeFileAtomically(real, "newer\n"));
    EXPECT_EQ(fx::readText(other), "untouched");
    EXPECT_EQ(fx::readText(real), "newer\n");
}

// A full disk in the middle of a save: each of our writers keeps the old file
// whole and leaves no temporary file behind.
TEST(AtomicFile, FullDiskKeepsTheOldFileOfEveryWriter)
{
    fx::DataFolder folder;
    const std::string big(64 * 1024, 'x');
    struct Writer {
        const char* name;
        const char* file;
        std::function<bool()> write;   // true when the writer reported success
    };
    const fs::path cachePath = folder.path() / "fileCheck.cfg";
    const Writer writers[] = {
        {"writeFileAtomically", "plain.txt", [&] { return writeFileAtomically(folder.path() / "plain.txt", big); }},
        {"saveConfig", "nctv_remaster.cfg",
         [&] {
             fs::current_path(folder.path());   // the configuration folder is not set up
             fx::LogCapture log;
             saveConfig();
             return !log.contains("[CFG] Failed to save config file\n") && log.contains("[CFG] Settings saved\n");
         }},
        {"writeFileCheckCache", "fileCheck.cfg",
         [&] {
             FileCheckCache cache;
             for (int i = 0; i < 2000; ++i)
                 cache.files["/games/x||FILE" + std::to_string(i) + ".PAK"] = {"1:2", 3, 4};
             writeFileCheckCache(cache, cachePath);
             return true;
         }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        folder.write(w.file, "old\n");
        const int reported = withFileSizeLimit(512, [&] { return w.write() ? 1 : 0; });
        if (std::string(w.name) != "writeFileCheckCache")   // it reports nothing, as before
            EXPECT_EQ(reported, 0);
        EXPECT_EQ(fx::readText(folder.path() / w.file), "old\n");
        EXPECT_FALSE(fs::exists(folder.path() / (std::string(w.file) + ".tmp")));
    }
}

// A failure at each step of the write, the second write call included: the
// old file stays whole, no temporary file is left, errno tells the cause.
TEST(AtomicFile, AFailureAtEachStepKeepsTheOldFile)
{
    fx::DataFolder folder;
    const fs::path path = folder.path() / "nctv_remaster.cfg";
    struct Case {
        const char* name;
        AtomicFileStep step;
        int nth;
        int error;
    };
    const Case cases[] = {
        {"open", AtomicFileStep::Open, 1, EACCES},
        {"first write", AtomicFileStep::Write, 1, ENOSPC},
        {"sync", AtomicFileStep::Sync, 1, EIO},
        {"close", AtomicFileStep::Close, 1, EDQUOT},
        {"rename", AtomicFileStep::Rename, 1, EXDEV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("nctv_remaster.cfg", "old\n");
        failAtomicFileStep(c.step, c.nth, c.error);
        errno = 0;
        EXPECT_FALSE(writeFileAtomically(path, "new\n"));
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(fx::readText(path), "old\n");
        EXPECT_FALSE(fs::exists(folder.path() / "nctv_remaster.cfg.tmp"));
        // The fault fires once: the next write goes through.
        EXPECT_TRUE(writeFileAtomically(path, "new\n"));
        EXPECT_EQ(fx::readText(path), "new\n");
    }
    // Armed for the second write: the first one goes through.
    failAtomicFileStep(AtomicFileStep::Write, 2, ENOSPC);
    EXPECT_TRUE(writeFileAtomically(path, "first\n"));
    EXPECT_FALSE(writeFileAtomically(path, "second\n"));
    EXPECT_EQ(fx::readText(path), "first\n");
    failAtomicFileStep(AtomicFileStep::Write, 0, 0);
}
