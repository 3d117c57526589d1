#pragma once
// The user-data tree next to the launcher and what a chosen data folder holds.
// Every query classifies the folder anew. Name tests ignore letter case; paths
// use the spelling found on disk.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "launcherState.h"

struct DataFolderInfo {
    bool found = false;
    bool isGog = false;
    bool hasPlayerCdImage = false;
    int32_t gameKind = -1;
    std::filesystem::path folder;           // resolved data folder; the engine starts here
    std::filesystem::path gameFolder;       // empty for a CD image
    std::filesystem::path vethraFolder;     // empty for a CD image
    std::filesystem::path userDataFolder;   // folder of the game options file
};

extern const char* const gameFolderNames[3][3];   // user folder, game folder, marker
extern const GameLanguage gameLanguageTable[5];
extern const char* const languageFolderNames[5];

// Kept for the whole run; set once at start before the tree is made.
void setDataFolderDebugMode(bool debugMode);

std::filesystem::path getUserDataFolder();
void createUserDataTree();

// wantedKind 0..2: a CD image is looked for among that game's images only, as
// a folder may hold the images of several games; -1 takes the first of any.
DataFolderInfo classifyDataFolder(const std::string& folder, int32_t wantedKind = -1);
int32_t getFolderGameKind(const std::string& folder, int32_t wantedKind = -1);
bool isGogFolder(const std::string& folder);
bool hasPlayerCdImage(const std::string& folder);
int32_t findGogGameKind(const std::filesystem::path& folder);
bool hasVethraData(const std::string& folder);
std::vector<GameLanguage> listGameLanguages(const std::string& folder, int32_t wantedKind = -1);
std::vector<std::string> listNarratorVoiceSets(const std::string& folder);
void checkConfiguredFolders(LauncherState& state);
