/*
 * Runs the check of a game's files on a background thread and hands the result to the main thread.
 * startLauncherFileCheck joins any earlier job, resets the shared s_job and starts checkThread,
 * which calls runLauncherFileCheck. That function lists every source's files, checks them one by
 * one with the engine's cached per-file check while advancing the atomic counters, writes the
 * cache, and publishes the missing and unknown lists under resultMutex with done set last. The
 * main thread polls getFileCheckProgress. logGameFileCheckResult takes a finished result once into
 * LauncherState, and acceptFileCheckResult stores its digest so the same result later counts as
 * accepted.
 */
#include "launcherFileCheck.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "data/cdImage.h"
#include "data/paths.h"
#include "data/playerCdImage.h"
#include "dataFolders.h"
#include "launcherApp.h"
#include "launcherState.h"
#include "covers.h"
#include "folderPicker.h"
#include "launcherFileCheck.h"
#include "popups.h"
#include "screens.h"
#include "updater.h"
#include "startGame.h"

namespace fs = std::filesystem;

namespace {

// The atomics are written by the worker and read by the main thread. The two lists and accepted
// are guarded by resultMutex.
struct GameFileCheckJob {
    std::thread thread;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::atomic<int32_t> filesDone{0};
    std::atomic<int32_t> filesTotal{0};
    std::string cachePath;   // main thread only
    std::mutex resultMutex;
    std::vector<std::string> unknownFiles;
    std::vector<std::string> missingFiles;
    bool accepted = false;
    // The tables are made first so that they outlive the job: a check still
    // running when the program ends is stopped here, never left behind.
    GameFileCheckJob() { getKnownFileTables(); }
    ~GameFileCheckJob()
    {
        cancel = true;
        if (thread.joinable()) thread.join();
    }
};

// The one job that every function here shares; a new check reuses it only after the old thread is
// joined.
GameFileCheckJob s_job;

// The engine's cache key of a file (see checkGameFile).
std::string cacheKeyOf(const FileCheckSource& source, const std::string& name)
{
    // Joining folder, image folder and name with '|' gives the same name in different sources or
    // image folders separate cache entries.
    return source.folder.string() + "|" + source.imageFolder + "|" + name;
}

// A file the check would read but cannot: the per-file check measures such a
// file as empty (or, in an image, leaves it out), which a name-only row of
// the tables would take for a known file. Cached files are not opened again.
bool isUnreadableGameFile(const FileCheckSource& source, const std::string& name, const FileCheckCache& cache)
{
    // A file inside an image has no path of its own, so the image file itself is stamped.
    const fs::path path = source.image ? source.folder : source.folder / name;
    const std::string stamp = makeFileStamp(path);
    const auto cached = cache.files.find(cacheKeyOf(source, name));
    // A cached entry with the same non-empty stamp means the file was read before and is
    // unchanged, so it is not opened again. An empty stamp never matches.
    if (!stamp.empty() && cached != cache.files.end() && cached->second.stamp == stamp) return false;
    if (source.image) return stamp.empty();   // a file of the image is judged after its read
    // A folder file is opened once to show it can be read, then closed at once.
    std::FILE* f = openRegularFile(path);
    if (!f) return true;
    std::fclose(f);
    return false;
}

// The engine's per-file check; false when the file could not be read (a
// file of an image that left no measure, or a failure while reading).
bool checkFileOrFail(const FileCheckSource& source, const std::string& name, FileCheckCache& cache,
                     FileCheckResult& result)
{
    // A throw from the engine becomes a false return, so one bad file marks only itself unreadable
    // and the loop goes on.
    try {
        checkGameFile(source, name, cache, result);
    } catch (const std::exception& e) {
        launcherLog("ERROR: %s could not be checked: %s", name.c_str(), e.what());
        return false;
    }
    // For an image, success means the engine left a cache entry for the file. A folder file passes
    // once checkGameFile returns.
    return !source.image || cache.files.count(cacheKeyOf(source, name)) != 0;
}

void publish(FileCheckResult result, bool accepted)
{
    // The lists are moved in and done is set inside the lock. A reader that sees done and then
    // takes the lock therefore finds both lists complete.
    std::lock_guard<std::mutex> lock(s_job.resultMutex);
    s_job.unknownFiles = std::move(result.unmatchedFiles);
    s_job.missingFiles = std::move(result.missingFiles);
    s_job.accepted = accepted;
    s_job.done = true;
}

} // namespace

void (*fileCheckFileHookForTests)(const std::string& name, const std::atomic<bool>& cancel) = nullptr;

std::string getFileCheckCachePath(int32_t game)
{
    static const char* const folders[3] = {"NCTV1", "NCTV2", "NCTV3"};
    // A game index outside 0..2 uses the first game's folder.
    return (getUserDataFolder() / folders[game >= 0 && game < 3 ? game : 0] / "fileCheck.cfg").string();
}

std::vector<FileCheckSource> buildFileCheckSources(const std::string& dataFolder, int32_t wantedKind)
{
    return buildFileCheckSources(classifyDataFolder(dataFolder, wantedKind));
}

std::vector<FileCheckSource> buildFileCheckSources(const DataFolderInfo& info)
{
    // A folder that was not found gives no sources, so a check over it lists no files.
    if (!info.found) return {};
    // Game indices 0..2 map to engine kinds 0, 2 and 3; kind 1 is the VETH source built beside it.
    static const int32_t kindOfGame[3] = {0, 2, 3};
    FileCheckSource game;
    game.gameKind = kindOfGame[info.gameKind];
    FileCheckSource vethra;
    vethra.gameKind = 1;
    vethra.label = "VETH/";
    bool vethraPresent = false;
    if (info.hasPlayerCdImage) {
        // One CdImage, filled by findPlayerCdImage, is shared by the game source and the VETH
        // source.
        auto image = std::make_shared<CdImage>();
        const PlayerCdImageInfo cd = findPlayerCdImage(info.folder, *image, info.gameKind);
        game.image = image;
        game.imageFolder = gameFolderNames[info.gameKind][1];
        if (cd.gameKind != info.gameKind) {
            // The image went away since the folder was chosen: a source that
            // lists nothing, so every needed file is reported missing.
            game.folder = info.folder;
            game.image = std::make_shared<CdImage>();
            return {game};
        }
        // Both sources then point at the same image file and are told apart by imageFolder.
        game.folder = vethra.folder = cd.imagePath;
        vethra.image = image;
        vethra.imageFolder = "VETH";
        // The VETH source is added only when PERE.PAK lies in the image's VETH folder.
        vethraPresent = image->hasFile("VETH", "PERE.PAK");
    } else {
        game.folder = info.gameFolder;
        vethra.folder = info.vethraFolder;
        std::error_code ec;
        // The error_code overload keeps a file system error from throwing; such an error counts as
        // the file being absent.
        vethraPresent = !info.vethraFolder.empty() && fs::is_regular_file(info.vethraFolder / "PERE.PAK", ec);
    }
    std::vector<FileCheckSource> sources{game};
    // Only game kind 0 is checked together with the VETH source; the other games are checked
    // alone.
    if (game.gameKind == 0 && vethraPresent) sources.push_back(vethra);
    return sources;
}

std::string digestFileCheckResult(const FileCheckResult& result)
{
    std::string text;
    // Unknown lines come first, then missing names with a '-' prefix. The same name in the two
    // lists therefore gives different text, and the order of the lines changes the digest.
    for (const std::string& line : result.unmatchedFiles) text += line + "\n";
    for (const std::string& name : result.missingFiles) text += "-" + name + "\n";
    if (text.empty()) return {};
    // crc32(0, Z_NULL, 0) gives zlib's starting value, which the text is then run through.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()));
    char digest[16];
    // Eight hex digits and the terminator fit in the 16-byte buffer.
    snprintf(digest, sizeof digest, "%08X", static_cast<unsigned>(crc));
    return digest;
}

void runLauncherFileCheck(const FileCheckRequest& request)
{
    FileCheckCache cache;
    readFileCheckCache(cache, request.cachePath);
    std::vector<std::vector<std::string>> lists;
    int32_t total = 0;
    // Every list is made before any file is checked, so filesTotal is fixed before filesDone
    // starts to climb.
    for (const FileCheckSource& source : request.sources) {
        lists.push_back(listCheckSourceFiles(source));
        total += static_cast<int32_t>(lists.back().size());
    }
    s_job.filesTotal = total;

    FileCheckResult result;
    for (size_t s = 0; s < request.sources.size(); ++s) {
        const FileCheckSource& source = request.sources[s];
        std::vector<std::string> readable, unreadable;
        for (const std::string& name : lists[s]) {
            // The hook runs just before the cancel test, so a stop asked during the hook ends the
            // check before that file is read.
            if (fileCheckFileHookForTests) fileCheckFileHookForTests(name, s_job.cancel);
            // A cancelled check returns without writing the cache or publishing;
            // stopLauncherFileCheck then sets done itself.
            if (s_job.cancel) return;
            // The cheap test runs first, and the engine's check runs only for files that pass it.
            if (!isUnreadableGameFile(source, name, cache) && checkFileOrFail(source, name, cache, result))
                readable.push_back(name);
            else
                unreadable.push_back(source.label + toUpperCopy(name));
            ++s_job.filesDone;
        }
        // A needed file that could not be read is missing through the
        // tables; any other is added after them.
        findMissingGameFiles(source, readable, result);
        // The find keeps a name that findMissingGameFiles already reported from appearing twice.
        for (const std::string& name : unreadable)
            if (std::find(result.missingFiles.begin(), result.missingFiles.end(), name) == result.missingFiles.end())
                result.missingFiles.push_back(name);
    }
    // The cache is written even when files are missing, so the next run can skip the files that
    // were read.
    writeFileCheckCache(cache, request.cachePath);
    const std::string digest = digestFileCheckResult(result);
    // An empty stored digest never counts. A clean result, whose digest is "", is therefore never
    // marked accepted, and it needs no acceptance.
    const bool accepted = !cache.accepted.empty() && cache.accepted == digest;

    publish(std::move(result), accepted);
}

// The thread owns the request through the unique_ptr and frees it when it returns.
static void checkThread(std::unique_ptr<FileCheckRequest> request)
{
    try {
        runLauncherFileCheck(*request);
        return;
    } catch (const std::exception& e) {
        launcherLog("ERROR: the check of the game files stopped: %s", e.what());
    } catch (...) {
        launcherLog("ERROR: the check of the game files stopped");
    }
    // A check that failed is no known edition: every needed file counts as
    // missing, and a waiting start is held rather than left hanging.
    FileCheckResult result;
    try {
        // A second failure is swallowed so that publish still runs and the main thread does not
        // wait on done forever.
        for (const FileCheckSource& source : request->sources) findMissingGameFiles(source, {}, result);
    } catch (...) {
    }
    publish(std::move(result), false);
}

void stopLauncherFileCheck()
{
    // Cancel is set before the join so the worker stops at its next file instead of finishing the
    // list.
    s_job.cancel = true;
    if (s_job.thread.joinable()) s_job.thread.join();
    // Done is set even when no thread ran or a cancelled one published nothing, so pollers stop
    // waiting.
    s_job.done = true;
}

void startLauncherFileCheck(std::vector<FileCheckSource> sources, const std::string& cachePath)
{
    // The earlier check must be joined before s_job is reset, or its thread would write into the
    // fresh state.
    stopLauncherFileCheck();
    s_job.cancel = false;
    s_job.done = false;
    s_job.filesDone = 0;
    s_job.filesTotal = 0;
    // Kept for acceptFileCheckResult, which needs the cache path of the result it accepts.
    s_job.cachePath = cachePath;
    {
        std::lock_guard<std::mutex> lock(s_job.resultMutex);
        s_job.unknownFiles.clear();
        s_job.missingFiles.clear();
        s_job.accepted = false;
    }
    auto request = std::make_unique<FileCheckRequest>();
    request->sources = std::move(sources);
    request->cachePath = cachePath;
    try {
        // std::thread throws std::system_error when no thread can be made; the catch turns that
        // into a finished check with empty lists.
        s_job.thread = std::thread(checkThread, std::move(request));
    } catch (const std::exception& e) {
        // Without a thread the check counts as stopped: nothing is published.
        launcherLog("ERROR: the check of the game files could not start: %s", e.what());
        s_job.done = true;
    }
}

FileCheckProgress getFileCheckProgress()
{
    FileCheckProgress progress;
    // Done is read first and the lists only when it is true, so a snapshot taken while the check
    // runs carries counters alone.
    progress.done = s_job.done;
    progress.filesDone = s_job.filesDone;
    progress.filesTotal = s_job.filesTotal;
    if (progress.done) {
        std::lock_guard<std::mutex> lock(s_job.resultMutex);
        progress.unknownFiles = s_job.unknownFiles;
        progress.missingFiles = s_job.missingFiles;
        progress.accepted = s_job.accepted;
    }
    return progress;
}

void acceptFileCheckResult()
{
    // Nothing is stored before a check has finished, or when the job was given no cache path.
    if (!s_job.done || s_job.cachePath.empty()) return;
    FileCheckCache cache;
    // The cache is read again so the worker's file entries are kept and only the accepted digest
    // changes.
    readFileCheckCache(cache, s_job.cachePath);
    std::lock_guard<std::mutex> lock(s_job.resultMutex);
    FileCheckResult result;
    result.unmatchedFiles = s_job.unknownFiles;
    result.missingFiles = s_job.missingFiles;
    // The digest is built the same way as in runLauncherFileCheck, so an unchanged result on a
    // later run compares equal to it.
    cache.accepted = digestFileCheckResult(result);
    writeFileCheckCache(cache, s_job.cachePath);
    s_job.accepted = true;
}

void logGameFileCheckResult(LauncherState& state)
{
    // Only a check the state waits for is taken, and only once, since checkRunning is cleared when
    // the result is copied.
    if (!state.checkRunning) return;
    FileCheckProgress progress = getFileCheckProgress();
    if (!progress.done) return;
    state.checkRunning = false;
    state.unknownFiles = std::move(progress.unknownFiles);
    state.missingFiles = std::move(progress.missingFiles);
    state.checkAccepted = progress.accepted;

    if (state.unknownFiles.empty() && state.missingFiles.empty())
        launcherLog("Game files: a known edition (%d files checked)", progress.filesTotal);
    if (!state.missingFiles.empty()) {
        launcherLog("Game files: %d needed files are missing:", static_cast<int>(state.missingFiles.size()));
        for (const std::string& name : state.missingFiles) launcherLog("  %s", name.c_str());
    }
    if (!state.unknownFiles.empty()) {
        launcherLog("Game files: %d are in no edition we know (another edition, changed or damaged)%s:",
                    static_cast<int>(state.unknownFiles.size()),
                    state.checkAccepted ? "; the player chose not to be warned again" : "");
        for (const std::string& line : state.unknownFiles) launcherLog("  %s", line.c_str());
    }
    if (state.pendingGameKey.empty()) return;
    // A waiting start goes ahead when nothing is missing and any unknown files were accepted;
    // otherwise the files popup takes over.
    if (state.missingFiles.empty() && (state.unknownFiles.empty() || state.checkAccepted)) {
        // The key is moved out and the member cleared before the start, so the game cannot be
        // started twice from one result.
        const std::string key = std::move(state.pendingGameKey);
        state.pendingGameKey.clear();
        playSelectedGame(state, key);
    } else {
        openLauncherPopup("##filesPopup");
    }
}
