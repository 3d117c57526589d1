#pragma once
// Data and user folders: where the game's files are and where ours go. Set
// once by setupDataFolders on the main thread before any other thread starts;
// only read afterwards, without a lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class CdImage;

// Reads the command line and "launcher.cfg", picks the data folder and the user
// folder, and makes the working directory the folder that holds the logs.
void setupDataFolders(int argc, char** argv);
// Prints the one-line summary of the chosen layout (nothing when empty).
void printDataFolderSummary();

// One place whose files the game-file check reads.
struct FileCheckSource {
    int32_t gameKind = 0;               // 0 first game, 1 Vethra, 2 second, 3 third
    std::filesystem::path folder;       // game files folder, or the CD image file
    std::shared_ptr<CdImage> image;     // opened image when the files are inside one
    std::string imageFolder;            // folder inside the image; empty for a folder
    std::string label;                  // put before every name of the result lines
};

extern FileCheckSource fileCheckSource;
extern bool gameFilesFound;
extern std::filesystem::path fileCheckCachePath;
extern std::string dataFolderSummary;

// Getters of the folder state; fixed after setupDataFolders.
const std::string& getConfigFolder();   // "" (working directory) or ".../UserData/"
const char* getSavesFolder();
const char* getBackgroundsFolder();
const char* getMasksFolder();
const char* getExportsFolder();
bool isUserFolderUsable();
const std::string& getPlayerCdImagePath();
const std::string& getPlayerCdImageCuePath();
const std::string& getPlayerCdImageGameFolder();   // "KORVYN".."VETH" for a CD image, else ""
const std::string& getGogFolder();

// Value of "--data", empty when absent.
std::filesystem::path getDataArgument(int argc, char** argv);
// The program folder (shared with the launcher), with a trailing separator.
std::filesystem::path getLauncherFolder();
// Value of key in "launcher.cfg" next to the programs; "" when missing.
std::string readLauncherSetting(const char* key);

// seriesNumber: 0 first game (and Vethra), 1 second, 2 third.
bool isGogInstall(const std::filesystem::path& folder, int32_t seriesNumber);
std::filesystem::path findGogCueSheet(const std::filesystem::path& folder);
// The image file named by the cue sheet's first FILE line, found ignoring case.
std::filesystem::path getCueSheetImagePath(const std::filesystem::path& cuePath);
bool folderHasCdImageOfGame(const std::filesystem::path& folder, int32_t seriesNumber);
const char* markerFileOfGame(int32_t seriesNumber);

// Stores folder + separator into dataFolderPath (game file layer).
void setDataFolderPath(const std::filesystem::path& folder);
