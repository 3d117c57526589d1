#pragma once
// The launcher's check of the selected game's files: built on the engine's
// per-file check, run on one background thread at a time that is always
// joined (a new check, a stop and the exit wait for the file in hand).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "data/fileCheck.h"
#include "data/folders.h"

struct LauncherState;
struct DataFolderInfo;

struct FileCheckRequest {
    std::vector<FileCheckSource> sources;
    std::string cachePath;   // UTF-8
};

// A snapshot for the interface; the lists and accepted only once done.
struct FileCheckProgress {
    bool done = false;
    int32_t filesDone = 0;
    int32_t filesTotal = 0;
    std::vector<std::string> unknownFiles;
    std::vector<std::string> missingFiles;
    bool accepted = false;
};

// "fileCheck.cfg" of UserData/NCTV1..3 by game index; Vethra's with the first.
std::string getFileCheckCachePath(int32_t game);
std::vector<FileCheckSource> buildFileCheckSources(const std::string& dataFolder, int32_t wantedKind = -1);
// The same for a folder already classified.
std::vector<FileCheckSource> buildFileCheckSources(const DataFolderInfo& info);
void startLauncherFileCheck(std::vector<FileCheckSource> sources, const std::string& cachePath);
void stopLauncherFileCheck();
FileCheckProgress getFileCheckProgress();
// The player chose not to be warned again about the published result.
void acceptFileCheckResult();
// "%08X" of the CRC-32 of the result's lines; "" for an empty result.
std::string digestFileCheckResult(const FileCheckResult& result);
// Takes a published result once: copies it into the state, logs it, and
// starts a waiting game or opens the files popup.
void logGameFileCheckResult(LauncherState& state);
void runLauncherFileCheck(const FileCheckRequest& request);

// Test seam: called on the check thread before each file, with the flag that
// asks the check to stop (null: none).
extern void (*fileCheckFileHookForTests)(const std::string& name, const std::atomic<bool>& cancel);
