#include "updater.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <sstream>
#include <thread>

#include <imgui.h>

#include "data/atomicFile.h"
#include "launcherApp.h"
#include "launcherState.h"
#include "launcherTexts.h"
#include "popups.h"
#include "releaseAnswer.h"
#include "screens.h"
#include "zipReader.h"

namespace fs = std::filesystem;

// Index:
//   --- State ---
//   --- Tools ---
//   --- Update folder lock ---
//   --- Check ---
//   --- Replacing files ---
//   --- Installation ---
//   --- Popup ---

// States: 0 idle, 1 checking, 2 not newer (or its package not published),
// 3 newer available, 4 check failed, 5 installing, 6 installed (open the
// launcher again), 7 installation failed.

const char* const kUpdateProgramNames[2] = {"Launcher", "Kesto"};
const char* const kVersionFileName = "version.txt";
void (*afterUpdateFileReplacedForTests)(const std::string& name) = nullptr;
void (*beforeUpdateFileUnpackedForTests)() = nullptr;
void (*afterUpdateFolderLockedForTests)() = nullptr;

namespace {

std::atomic<int32_t> s_state{0};
std::mutex s_versionMutex;   // guards s_latestVersion only
std::string s_latestVersion;
std::atomic<bool> s_installingFiles{false};

// A running tool, ended by its pid at exit.
std::mutex s_toolMutex;
pid_t s_toolPid = 0;
bool s_stopping = false;

// Main thread only. Joined at exit; the destructor is the last resort of a
// program that ends without waitForUpdateInstall.
struct UpdaterThreads {
    std::thread check, install;
    ~UpdaterThreads();
} s_threads;
std::thread& s_checkThread = s_threads.check;
std::thread& s_installThread = s_threads.install;

constexpr const char* kJournalName = "journal";
// A line per file of the package's root ("0 " or "1 ", the name, a line
// end): every package the zip reader takes fits.
constexpr int64_t kMaxJournalBytes = int64_t(kZipMaxEntries) * (kZipMaxNameLength + 3);

std::string utf8(const fs::path& path)
{
    return path.string();
}

} // namespace

UpdateSettings& updateSettings()
{
    static UpdateSettings settings{VREX_UPDATE_API_ADDRESS,
                                   VREX_UPDATE_WEB_ADDRESS,
                                   VREX_UPDATE_OWNER,
                                   VREX_UPDATE_REPOSITORY,
                                   VREX_UPDATE_PUBLIC_KEY,
                                   "/usr/bin/curl",
                                   "",
                                   30,
                                   600,
                                   1 << 20,
                                   int64_t(512) << 20};
    return settings;
}

// --- State ---

const char* getCurrentVersion()
{
    return "1.7.4";
}

int32_t getUpdateState()
{
    return s_state.load();
}

std::string getLatestVersion()
{
    std::lock_guard<std::mutex> lock(s_versionMutex);
    return s_latestVersion;
}

fs::path getUpdateFolder()
{
    return fs::path(getAppFolder()) / "Update";
}

std::string getPackageName(const std::string& version)
{
    return "Ashgrove-" + version + "-linux-x64.zip";
}

// --- Tools ---

namespace {

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Logs the tool's error text, one line each, at most this much of it.
constexpr size_t kMaxToolErrorText = 4096;

void logToolErrorText(const std::string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        if (!line.empty()) launcherLog("Update: %s", line.c_str());
        start = end + 1;
    }
}

} // namespace

int32_t runSystemTool(const std::string& program, const std::vector<std::string>& arguments,
                      const std::function<bool(const char*, size_t)>& output)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // No variable of ours reaches the tool: proxies, trusted certificates,
    // the home folder with its settings file are the user's, not the
    // updater's.
    char* noEnvironment[] = {nullptr};
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        const int error = errno;
        for (int fd : {out[0], out[1], err[0], err[1]})
            if (fd >= 0) close(fd);
        launcherLog("Update: ERROR: %s could not be started (error %lu)", fs::path(program).filename().c_str(),
                    static_cast<unsigned long>(error));
        return -1;
    }
    posix_spawn_file_actions_t actions;
    int error = posix_spawn_file_actions_init(&actions);
    const bool actionsMade = error == 0;
    if (!error) error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!error) error = posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (!error) error = posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Descriptors the launcher opened without close-on-exec (its log, a
    // library's) stay ours, as for the game.
    if (!error) error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    {
        std::lock_guard<std::mutex> lock(s_toolMutex);
        if (!error)
            error = s_stopping ? ECANCELED
                               : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), noEnvironment);
        if (error == 0) s_toolPid = pid;
    }
    if (actionsMade) posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (error != 0) {
        close(out[0]);
        close(err[0]);
        launcherLog("Update: ERROR: %s could not be started (error %lu)", fs::path(program).filename().c_str(),
                    static_cast<unsigned long>(error));
        return -1;
    }

    // Both pipes to their end; once output refuses, the tool is ended and
    // the rest of what it writes is dropped.
    std::string errorText;
    bool refused = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    char buffer[65536];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (pollfd& p : fds) {
            if (p.fd < 0 || p.revents == 0) continue;
            const ssize_t n = read(p.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(p.fd);
                p.fd = -1;
                continue;
            }
            if (&p == &fds[1]) {
                errorText.append(buffer, std::min(size_t(n), kMaxToolErrorText - errorText.size()));
            } else if (!refused && !output(buffer, size_t(n))) {
                refused = true;
                kill(pid, SIGTERM);   // not reaped yet: still ours
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    // Wait without reaping first: until the pid is forgotten it cannot be
    // given to another process that the exit would then end.
    siginfo_t info{};
    while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(s_toolMutex);
        s_toolPid = 0;
    }
    int status = 0;
    pid_t waited;
    do waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    logToolErrorText(errorText);
    if (waited != pid) return 1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

bool downloadWithCurl(const std::string& address, const fs::path& target, int32_t seconds, int64_t maxBytes)
{
    const UpdateSettings& settings = updateSettings();
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        launcherLog("Update: ERROR: %s could not be written: %s", utf8(target).c_str(), strerror(errno));
        return false;
    }
    // -q first: no settings file. https only, also after a redirection;
    // bounded in time, and in size here as the bytes come (a server need
    // not announce a length).
    std::vector<std::string> arguments = {"-q",           "-fsSL",  "--proto",    "=https",
                                          "--proto-redir", "=https", "--max-time", std::to_string(seconds),
                                          "--max-filesize", std::to_string(maxBytes)};
    if (!settings.caFile.empty()) arguments.insert(arguments.end(), {"--cacert", settings.caFile});
    arguments.push_back(address);
    int64_t written = 0;
    bool tooLarge = false, writeFailed = false;
    const int32_t code = runSystemTool(settings.curlProgram, arguments, [&](const char* data, size_t size) {
        if (int64_t(size) > maxBytes - written) {
            tooLarge = true;
            return false;
        }
        if (!writeAll(fd, data, size)) {
            writeFailed = true;
            return false;
        }
        written += int64_t(size);
        return true;
    });
    writeFailed = close(fd) != 0 || writeFailed;
    if (tooLarge || writeFailed || code != 0) {
        std::error_code ec;
        fs::remove(target, ec);
    }
    if (tooLarge) {
        launcherLog("Update: ERROR: download of %s failed (more than %lld bytes)", address.c_str(),
                    static_cast<long long>(maxBytes));
        return false;
    }
    if (code != 0) {
        launcherLog("Update: ERROR: download of %s failed (curl %d)", address.c_str(), code);
        return false;
    }
    if (writeFailed) {
        launcherLog("Update: ERROR: %s could not be written", utf8(target).c_str());
        return false;
    }
    return true;
}

bool readBoundedFile(const fs::path& path, int64_t maxBytes, std::string& out)
{
    out.clear();
    // O_NONBLOCK: opening a FIFO waits for no writer (it is refused below).
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool fits = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes;
    if (fits) out.resize(size_t(st.st_size));
    size_t done = 0;
    while (fits && done < out.size()) {
        const ssize_t n = read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
    if (!fits || done != out.size()) {
        out.clear();
        return false;
    }
    return true;
}

// --- Update folder lock ---

namespace {

// Held by the one launcher that works in the update folder (a check, an
// installation, or the removal of leftovers): a second launcher in the same
// folder keeps its hands off the first one's files and journal. The lock is
// on the folder itself, so removing the folder cannot leave a lock file to
// race for.
class UpdateFolderLock {
public:
    bool busy = false;   // take failed because another launcher holds it
    std::string why;     // why take failed

    UpdateFolderLock() = default;
    UpdateFolderLock(const UpdateFolderLock&) = delete;
    UpdateFolderLock& operator=(const UpdateFolderLock&) = delete;
    ~UpdateFolderLock()
    {
        if (fd >= 0) close(fd);
    }
    // Creates the folder when asked; false when it is missing, not a
    // folder, held by another launcher (busy is then set), or no longer the
    // update folder once locked.
    bool take(const fs::path& folder, bool create)
    {
        std::error_code ec;
        if (create) fs::create_directories(folder, ec);
        fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return fail(strerror(errno));
        int rc;
        do rc = flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            busy = errno == EWOULDBLOCK;
            return fail(busy ? "another launcher is updating" : strerror(errno));
        }
        if (afterUpdateFolderLockedForTests) afterUpdateFolderLockedForTests();
        // Locked, but perhaps a folder that its holder removed meanwhile,
        // with a new one, perhaps another launcher's, in its place.
        struct stat held {}, now {};
        if (fstat(fd, &held) != 0 || lstat(folder.c_str(), &now) != 0 || held.st_dev != now.st_dev ||
            held.st_ino != now.st_ino)
            return fail("the folder was removed or replaced meanwhile");
        return true;
    }

private:
    int fd = -1;

    bool fail(const char* reason)
    {
        why = reason;
        if (fd >= 0) close(fd);
        fd = -1;
        return false;
    }
};

constexpr const char* kUpdateFolderBusy = "Update: ERROR: another launcher is updating in this folder";

} // namespace

// --- Check ---

bool updatesAreOn(const UpdateSettings& settings)
{
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    size_t keyLength = 0;
    const std::string& hex = settings.publicKey;
    // The all-zero placeholder and every other small-order or malformed key
    // verify no package (or, worse, forgeries): no point in asking.
    return sodium_init() >= 0 && hex.size() == 2 * sizeof key &&
           sodium_hex2bin(key, sizeof key, hex.c_str(), hex.size(), nullptr, &keyLength, nullptr) == 0 &&
           keyLength == sizeof key && crypto_core_ed25519_is_valid_point(key) == 1 && !settings.apiAddress.empty() &&
           !settings.webAddress.empty() && !settings.owner.empty() && !settings.repository.empty();
}

void updateCheckThread()
{
    const UpdateSettings settings = updateSettings();
    const fs::path folder = getUpdateFolder();
    UpdateFolderLock lock;
    if (!lock.take(folder, true)) {
        launcherLog("%s", lock.busy ? kUpdateFolderBusy : "Update: ERROR: the update folder could not be created");
        s_state.exchange(4);
        return;
    }
    launcherLog("Update: looking for a newer version than %s", getCurrentVersion());
    const fs::path answerFile = folder / "latest.json";
    const std::string address =
        settings.apiAddress + "/repos/" + settings.owner + "/" + settings.repository + "/releases/latest";
    if (!downloadWithCurl(address, answerFile, settings.checkSeconds, settings.maxAnswerBytes)) {
        s_state.exchange(4);
        return;
    }
    std::string answer;
    const bool read = readBoundedFile(answerFile, settings.maxAnswerBytes, answer);
    std::error_code ec;
    fs::remove(answerFile, ec);
    fs::remove(folder, ec);   // only when empty
    ReleaseAnswer release;
    std::string why = "it could not be read";
    if (!read || !parseReleaseAnswer(answer, release, why)) {
        launcherLog("Update: ERROR: GitHub's answer is not a release description: %s", why.c_str());
        s_state.exchange(4);
        return;
    }

    const std::string& tag = release.tag;
    const std::string version = !tag.empty() && tag[0] == 'v' ? tag.substr(1) : tag;
    const bool usable = !version.empty() && std::all_of(version.begin(), version.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '+';
    });
    if (!usable) {
        launcherLog("Update: ERROR: GitHub's answer has no tag_name");
        s_state.exchange(4);
        return;
    }
    // Release files are downloaded from the path "v" + version: any other
    // tag names a release that could not be installed. Past the check
    // above the tag holds nothing that could break a log line.
    why = "it does not start with v";
    if (tag[0] != 'v' || !isReleaseVersion(version, why)) {
        launcherLog("Update: ERROR: the release tag %s is not a version: %s", tag.c_str(), why.c_str());
        s_state.exchange(4);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s_versionMutex);
        s_latestVersion = version;
    }
    const bool newer = compareVersions(version, getCurrentVersion()) > 0;
    // Published: the package and its signature are among the release's files.
    const std::string package = getPackageName(version);
    auto hasAsset = [&](const std::string& name) {
        return std::find(release.assets.begin(), release.assets.end(), name) != release.assets.end();
    };
    const bool published = hasAsset(package) && hasAsset(package + ".sig");
    launcherLog("Update: latest release %s (%s%s)", tag.c_str(), newer ? "newer" : "not newer",
                newer && !published ? ", its package is not ready yet" : "");
    s_state.exchange(newer && published ? 3 : 2);
}

static void runCheckThread()
{
    try {
        updateCheckThread();
    } catch (const std::exception& e) {
        launcherLog("Update: ERROR: %s", e.what());
        s_state.exchange(4);
    }
}

void startUpdateCheck()
{
    const int32_t state = s_state.load();
    if (state == 1 || state == 5 || state == 6) return;
    if (!updatesAreOn(updateSettings())) {
        static bool s_told = false;   // main thread only
        if (!s_told) launcherLog("Update: updates are off in this build (no release key or repository)");
        s_told = true;
        return;
    }
    if (s_checkThread.joinable()) s_checkThread.join();   // ended: it set the state
    s_state.exchange(1);
    try {
        s_checkThread = std::thread(runCheckThread);
    } catch (const std::exception& e) {
        launcherLog("Update: ERROR: %s", e.what());
        s_state.exchange(4);
    }
}

// --- Replacing files ---

namespace {

struct ReplacedEntry {
    std::string name;
    bool movedAside;
};

// Puts the old files back: a new file is deleted, an old one moved back.
bool restoreEntry(const fs::path& appFolder, const fs::path& oldFolder, const ReplacedEntry& entry)
{
    std::error_code ec;
    fs::remove(appFolder / entry.name, ec);
    if (!entry.movedAside) return !ec;
    fs::rename(oldFolder / entry.name, appFolder / entry.name, ec);
    return !ec;
}

bool rollBack(const fs::path& appFolder, const fs::path& oldFolder, const std::vector<ReplacedEntry>& replaced)
{
    for (const ReplacedEntry& entry : replaced)
        launcherLog("Update: %s %s", entry.name.c_str(),
                    restoreEntry(appFolder, oldFolder, entry) ? "restored" : "COULD NOT BE RESTORED");
    return false;
}

std::vector<std::string> sortedEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

fs::path findPackageRoot(const fs::path& unpacked)
{
    auto holdsPrograms = [](const fs::path& folder) {
        std::error_code ec;
        return fs::is_regular_file(fs::symlink_status(folder / kUpdateProgramNames[0], ec)) &&
               fs::is_regular_file(fs::symlink_status(folder / kUpdateProgramNames[1], ec));
    };
    if (holdsPrograms(unpacked)) return unpacked;
    for (const std::string& name : sortedEntries(unpacked)) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(unpacked / name, ec)) && holdsPrograms(unpacked / name))
            return unpacked / name;
    }
    return {};
}

bool replaceProgramFiles(const fs::path& packageRoot, const fs::path& oldFolder)
{
    const fs::path appFolder = fs::path(getAppFolder());
    const fs::path journal = getUpdateFolder() / kJournalName;
    std::error_code ec;
    fs::create_directories(oldFolder, ec);
    std::vector<ReplacedEntry> replaced;
    try {
        // The plan goes to the journal first: a process ended in the middle
        // is rolled back from it at the next start.
        std::vector<ReplacedEntry> plan;
        std::string text;
        for (const std::string& name : sortedEntries(packageRoot)) {
            if (!fs::is_regular_file(fs::symlink_status(packageRoot / name, ec))) continue;
            if (name == "launcher.cfg" || name == "UserData") continue;
            const bool old = fs::exists(fs::symlink_status(appFolder / name, ec));
            plan.push_back({name, old});
            text += std::string(old ? "1 " : "0 ") + name + "\n";
        }
        if (!writeFileAtomically(journal, text)) {
            launcherLog("Update: ERROR: %s could not be written: %s", kJournalName, strerror(errno));
            return false;
        }
        for (const ReplacedEntry& step : plan) {
            const std::string& name = step.name;
            if (step.movedAside) {
                fs::rename(appFolder / name, oldFolder / name, ec);
                if (ec) {
                    launcherLog("Update: ERROR: %s could not be moved aside: %s", name.c_str(), ec.message().c_str());
                    rollBack(appFolder, oldFolder, replaced);
                    fs::remove(journal, ec);
                    return false;
                }
            }
            fs::rename(packageRoot / name, appFolder / name, ec);
            if (ec) {
                launcherLog("Update: ERROR: %s could not be replaced: %s", name.c_str(), ec.message().c_str());
                if (step.movedAside) fs::rename(oldFolder / name, appFolder / name, ec);
                rollBack(appFolder, oldFolder, replaced);
                fs::remove(journal, ec);
                return false;
            }
            replaced.push_back(step);
            launcherLog("Update: %s replaced", name.c_str());
            if (afterUpdateFileReplacedForTests) afterUpdateFileReplacedForTests(name);
        }
        fs::remove(journal, ec);   // the new set is whole
        return true;
    } catch (const std::exception& e) {
        launcherLog("Update: ERROR: %s", e.what());
        rollBack(appFolder, oldFolder, replaced);
        fs::remove(journal, ec);
        return false;
    }
}

// A journal left by a process that ended while it replaced files.
static void rollBackInterruptedUpdate(const fs::path& folder)
{
    const fs::path journal = folder / kJournalName;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(journal, ec))) return;
    // Ours is a regular file within the bound; anything else is not a
    // journal of ours and undoes nothing.
    std::string text;
    if (!readBoundedFile(journal, kMaxJournalBytes, text)) {
        launcherLog("Update: ERROR: %s could not be read, nothing was rolled back", kJournalName);
        return;
    }
    const fs::path appFolder = fs::path(getAppFolder());
    const fs::path oldFolder = folder / "old";
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 3 || (line[0] != '0' && line[0] != '1') || line[1] != ' ') continue;
        const ReplacedEntry entry{line.substr(2), line[0] == '1'};
        if (entry.name.find_first_of(std::string("/\0", 2)) != std::string::npos || entry.name == "." ||
            entry.name == "..")
            continue;
        // An old file still in place was never moved: nothing to undo.
        if (entry.movedAside && !fs::exists(fs::symlink_status(oldFolder / entry.name, ec))) continue;
        launcherLog("Update: %s %s", entry.name.c_str(),
                    restoreEntry(appFolder, oldFolder, entry) ? "restored" : "COULD NOT BE RESTORED");
    }
}

void removeUpdateLeftovers()
{
    const fs::path folder = getUpdateFolder();
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (!fs::exists(status)) return;
    if (!fs::is_directory(status)) {
        // A file or link in its place: no launcher works in it. unlink
        // never removes a folder that took its place meanwhile.
        const bool removed = unlink(folder.c_str()) == 0;
        launcherLog("Update: leftovers of the last update %s", removed ? "removed" : "could not be removed");
        return;
    }
    // Only its holder may touch the folder: another launcher may be
    // installing in it now, or may have put a new one in its place.
    UpdateFolderLock lock;
    if (!lock.take(folder, false)) {
        launcherLog("Update: leftovers of the last update kept: %s", lock.why.c_str());
        return;
    }
    try {
        rollBackInterruptedUpdate(folder);
    } catch (const std::exception& e) {
        launcherLog("Update: ERROR: %s", e.what());
    }
    fs::remove_all(folder, ec);
    launcherLog("Update: leftovers of the last update %s", ec ? "could not be removed" : "removed");
}

// --- Installation ---

bool verifyPackageSignature(const std::string& package, const std::string& signature)
{
    const std::string& hex = updateSettings().publicKey;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    size_t keyLength = 0;
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES ||
        sodium_hex2bin(key, sizeof key, hex.c_str(), hex.size(), nullptr, &keyLength, nullptr) != 0 ||
        keyLength != sizeof key)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(package.data()), package.size(),
                                       key) == 0;
}

static bool stopRequested()
{
    std::lock_guard<std::mutex> lock(s_toolMutex);
    return s_stopping;
}

// The signature covers the package, not the release it is offered as: the
// package names its own version in kVersionFileName at its root, so an
// older package cannot be offered again under a newer tag.
static bool packageIsVersion(const fs::path& root, const std::string& version)
{
    std::string text;
    if (!readBoundedFile(root / kVersionFileName, 64, text)) return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text == version;
}

static bool installVersion(const std::string& version)
{
    const UpdateSettings settings = updateSettings();
    if (compareVersions(version, getCurrentVersion()) <= 0) {
        launcherLog("Update: ERROR: %s is not newer than %s", version.c_str(), getCurrentVersion());
        return false;
    }
    const fs::path folder = getUpdateFolder();
    const std::string packageName = getPackageName(version);
    const fs::path packageFile = folder / packageName;
    const fs::path signatureFile = folder / (packageName + ".sig");
    const fs::path unpacked = folder / "new";

    const std::string base = settings.webAddress + "/" + settings.owner + "/" + settings.repository +
                             "/releases/download/v" + version + "/" + packageName;
    if (!downloadWithCurl(base, packageFile, settings.downloadSeconds, settings.maxPackageBytes) ||
        !downloadWithCurl(base + ".sig", signatureFile, settings.checkSeconds, 4096))
        return false;
    std::string package, signature;
    if (!readBoundedFile(packageFile, settings.maxPackageBytes, package) ||
        !readBoundedFile(signatureFile, 4096, signature) || !verifyPackageSignature(package, signature)) {
        launcherLog("Update: ERROR: the signature of %s does not match", packageName.c_str());
        return false;
    }
    std::string reason;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(package.data()), package.size());
    const std::vector<std::string> programs = {kUpdateProgramNames[0], kUpdateProgramNames[1]};
    auto stop = [] {
        if (beforeUpdateFileUnpackedForTests) beforeUpdateFileUnpackedForTests();
        return stopRequested();
    };
    if (!unpackZip(bytes, unpacked, programs, reason, stop)) {
        launcherLog("Update: ERROR: the package could not be unpacked (%s)", reason.c_str());
        return false;
    }
    const fs::path root = findPackageRoot(unpacked);
    if (root.empty()) {
        launcherLog("Update: ERROR: the package has no %s and %s", kUpdateProgramNames[0], kUpdateProgramNames[1]);
        return false;
    }
    if (!packageIsVersion(root, version)) {
        launcherLog("Update: ERROR: the package's %s does not say %s", kVersionFileName, version.c_str());
        return false;
    }
    {
        // The exit waits for the files from here on; a stop asked before
        // leaves every file as it is.
        std::lock_guard<std::mutex> lock(s_toolMutex);
        if (s_stopping) return false;
        s_installingFiles.exchange(true);
    }
    const bool ok = replaceProgramFiles(root, folder / "old");
    s_installingFiles.exchange(false);
    return ok;
}

void installUpdateThread(std::string version)
{
    const fs::path folder = getUpdateFolder();
    launcherLog("Update: installing %s", version.c_str());
    UpdateFolderLock lock;
    if (!lock.take(folder, true)) {
        launcherLog("%s", lock.busy ? kUpdateFolderBusy : "Update: ERROR: the update folder could not be created");
        launcherLog("Update: failed, nothing was changed");
        s_state.exchange(7);
        return;
    }
    const fs::path unpacked = folder / "new";
    std::error_code ec;
    fs::remove_all(unpacked, ec);
    fs::create_directories(unpacked, ec);
    bool ok = false;
    try {
        ok = installVersion(version);
    } catch (const std::exception& e) {
        launcherLog("Update: ERROR: %s", e.what());
        s_installingFiles.exchange(false);
    }
    const std::string packageName = getPackageName(version);
    fs::remove(folder / packageName, ec);
    fs::remove(folder / (packageName + ".sig"), ec);
    fs::remove_all(unpacked, ec);
    launcherLog("Update: %s", ok ? "done, the launcher must be opened again" : "failed, nothing was changed");
    s_state.exchange(ok ? 6 : 7);
}

void startUpdateInstall()
{
    const int32_t state = s_state.load();
    if (state != 3 && state != 7) return;
    if (s_installThread.joinable()) s_installThread.join();   // the failed one has ended
    if (s_checkThread.joinable()) s_checkThread.join();
    s_state.exchange(5);
    try {
        s_installThread = std::thread(installUpdateThread, getLatestVersion());
    } catch (const std::exception& e) {
        launcherLog("Update: ERROR: %s", e.what());
        s_state.exchange(7);
    }
}

void requestUpdateStop()
{
    std::lock_guard<std::mutex> lock(s_toolMutex);
    s_stopping = true;
    if (s_toolPid > 0) kill(s_toolPid, SIGTERM);
}

void waitForUpdateInstall()
{
    requestUpdateStop();
    while (s_installingFiles.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (s_checkThread.joinable()) s_checkThread.join();
    if (s_installThread.joinable()) s_installThread.join();
    std::lock_guard<std::mutex> lock(s_toolMutex);
    s_stopping = false;   // the tests run the updater again in one process
}

UpdaterThreads::~UpdaterThreads()
{
    waitForUpdateInstall();
}

void resetUpdaterForTests()
{
    waitForUpdateInstall();
    s_state.exchange(0);
    std::lock_guard<std::mutex> lock(s_versionMutex);
    s_latestVersion.clear();
}

// --- Popup ---

void drawUpdatePopup(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts)
{
    const ImGuiIO& io = ImGui::GetIO();
    const float scale = metrics.scale;
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    const float width = std::min(io.DisplaySize.x * 0.94f, 480.0f * scale);
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, io.DisplaySize.y * 0.94f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24.0f * scale, 20.0f * scale));
    const bool open = ImGui::BeginPopupModal("##updatePopup", nullptr,
                                             ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                                 ImGuiWindowFlags_AlwaysAutoResize |
                                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar);
    ImGui::PopStyleVar();
    if (!open) return;
    const int32_t updateState = getUpdateState();
    const std::string latest = getLatestVersion();
    const bool back = backRequest[kBackUpdatePopup];
    backRequest[kBackUpdatePopup] = false;

    ImGui::PushFont(fonts.semibold20, fonts.semibold20->LegacySize);
    ImGui::PushStyleColor(ImGuiCol_Text, launcherTheme[kThemeHighlight]);
    ImGui::TextUnformatted(launcherText(26));
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::Spacing();

    char message[512];
    // The rows are printf formats in every language.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    switch (updateState) {
    case 2: snprintf(message, sizeof message, launcherText(28), getCurrentVersion()); break;
    case 3: snprintf(message, sizeof message, launcherText(30), latest.c_str(), getCurrentVersion()); break;
    case 4: snprintf(message, sizeof message, "%s", launcherText(29)); break;
    case 5: snprintf(message, sizeof message, launcherText(33), latest.c_str()); break;
    case 6: snprintf(message, sizeof message, launcherText(34), latest.c_str()); break;
    case 7: snprintf(message, sizeof message, "%s", launcherText(35)); break;
    default: snprintf(message, sizeof message, "%s", launcherText(27)); break;
    }
#pragma GCC diagnostic pop
    const bool error = updateState == 4 || updateState == 7;
    ImGui::PushStyleColor(ImGuiCol_Text, launcherTheme[error ? kThemeError : 11]);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(message);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::Spacing();
    ImGui::Spacing();

    // The launcher's framed button for Install and Accept, its secondary
    // button for the others.
    const float height = (metrics.touch ? 44.0f : 40.0f) * scale;
    const float inner = ImGui::GetContentRegionAvail().x;
    if (updateState == 1 || updateState == 5) {
        ImGui::Dummy(ImVec2(inner, height));   // no way out while it works
        ImGui::Dummy(ImVec2(0.0f, 4.0f * scale));
    } else if (updateState == 3) {
        const PopupButtons pressed =
            drawPopupButtonRow("##updateInstall", launcherText(31), "##updateLater", launcherText(32), metrics, fonts);
        if (pressed.primary) startUpdateInstall();
        if (pressed.secondary || back) ImGui::CloseCurrentPopup();
    } else {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImVec2 size(inner, height);
        if (updateState == 6) {
            if (drawFrameButton("##updateAccept", launcherText(36), at, size, fonts.semibold16, true) || back)
                state.quitRequested = true;
        } else if (drawSecondaryButton("##updateClose", launcherText(37), at, size, fonts.semibold16) || back) {
            ImGui::CloseCurrentPopup();
        }
        ImGui::Dummy(ImVec2(0.0f, 4.0f * scale));
    }
    ImGui::EndPopup();
}
