#pragma once
// Languages and the launch options "--game" and "--lang". The language state
// is written once on the game thread at start-up, before any other thread
// reads game files, and only read afterwards.
#include <filesystem>
#include <string>

#include "data/launchOptions.h"

class CdImage;

// Tried in order when no language was chosen (each + ".PAK").
extern const char* const languageFileNames[7];

extern std::string launchGame;       // "--game" value, lower case; "" when absent
extern std::string launchLanguage;   // "--lang" value, upper case; "" when absent
extern std::string languageFile;     // chosen language PAK without ".PAK"; "" until chosen

// True for a non-empty name of ASCII letters, digits, blanks, "-" and "_":
// the only language names used ("--lang", "gamedata.language").
bool isPlainLanguageName(const std::string& name);
// Sets launchGame and launchLanguage and logs them; a "--lang" value that is
// no plain name is logged and ignored.
void parseLaunchOptions(int argc, char** argv);
// Checks the game option; chooses the language and, for the third game, its
// language folder.
void applyLaunchOptions();

// "Languages/<folder>/" of a language name ("FRANCAIS" -> French); "" when the
// name has no folder.
std::string languageFolderOf(const std::string& language);
// Selects the language folder (loose files or a CD image) for the game files.
bool useLanguageFolder(const std::string& language);
// Required files the folder lacks, joined with ", "; "" when none.
std::string listMissingLanguageFiles(const std::filesystem::path& folder, const std::string& language,
                                     const std::filesystem::path& dataFolder);
// Language of a third-game data folder by byte 3 of "KORVYN3.CFG"; "" when none.
std::string readFolderLanguage(const std::filesystem::path& folder);
// First ".bin"/".img"/".iso" of the folder (with its cue sheet when present)
// that holds KORVYN3/required; left open in image.
bool findLanguageCdImage(const std::filesystem::path& folder, const std::string& required, CdImage& image);
const std::string& getLanguageFolderPrefix();
