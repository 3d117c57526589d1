#pragma once
// The updater: at start a background check asks the release service for the
// latest release; installing downloads its zip and signature with curl,
// verifies the signature and the version the package names, unpacks the zip
// in process and replaces the program files, rolling back on any failure,
// also after the process was cut short (a journal in "Update", locked while
// in use). The interface follows one atomic state.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct LauncherState;
struct LauncherMetrics;
struct LauncherFonts;

// Settings of the build; the tests replace them before a check starts.
struct UpdateSettings {
    std::string apiAddress;    // the release service's REST address
    std::string webAddress;    // where release files are downloaded
    std::string owner;
    std::string repository;
    std::string publicKey;     // Ed25519, 64 hexadecimal digits
    std::string curlProgram;   // never looked up on the search path
    std::string caFile;        // trusted certificates in place of the system's (tests)
    int32_t checkSeconds = 30;
    int32_t downloadSeconds = 600;
    int64_t maxAnswerBytes = 0;
    int64_t maxPackageBytes = 0;
};
UpdateSettings& updateSettings();

// Without a usable key, owner and repository a build never asks for updates.
bool updatesAreOn(const UpdateSettings& settings);

// Programs of a package: both must be at its root; they get mode 0755.
extern const char* const kUpdateProgramNames[2];
// At the package root: the package's version, as its release tag without
// the "v" (a line end may follow). The signature covers it.
extern const char* const kVersionFileName;

const char* getCurrentVersion();
int32_t getUpdateState();   // 0..7, see updater.cpp
std::string getLatestVersion();
void removeUpdateLeftovers();
void startUpdateCheck();
void startUpdateInstall();
// At exit: ends a running curl, stops an unpack between two files, waits for
// a replacement in progress and joins the updater's threads.
void waitForUpdateInstall();
// Its first step: asks the threads to stop, without waiting.
void requestUpdateStop();
void drawUpdatePopup(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts);

// Parts, open to the tests.
void updateCheckThread();
void installUpdateThread(std::string version);
// Runs program with an empty environment and nothing on its input; its
// output goes to output as it comes (false from output ends the program),
// its error text to the log. The exit code, or -1 when it did not start.
int32_t runSystemTool(const std::string& program, const std::vector<std::string>& arguments,
                      const std::function<bool(const char*, size_t)>& output);
// Fails, leaving no file, past maxBytes whether or not the server said so.
bool downloadWithCurl(const std::string& address, const std::filesystem::path& target, int32_t seconds,
                      int64_t maxBytes);
// A regular file of at most maxBytes, whole; false otherwise (out empty).
bool readBoundedFile(const std::filesystem::path& path, int64_t maxBytes, std::string& out);
std::string getPackageName(const std::string& version);
std::filesystem::path getUpdateFolder();
std::filesystem::path findPackageRoot(const std::filesystem::path& unpacked);
bool replaceProgramFiles(const std::filesystem::path& packageRoot, const std::filesystem::path& oldFolder);
bool verifyPackageSignature(const std::string& package, const std::string& signature);

// Test seam: back to state 0 with no latest version (threads joined first).
void resetUpdaterForTests();
// Test seam: called after each file is replaced (the program tests end the
// process there to show the journal's roll-back).
extern void (*afterUpdateFileReplacedForTests)(const std::string& name);
// Test seam: called before each file of the package is unpacked.
extern void (*beforeUpdateFileUnpackedForTests)();
// Test seam: called once the update folder's lock is taken, before the
// lock makes sure the folder it locked is still the update folder.
extern void (*afterUpdateFolderLockedForTests)();
