/*
 * Decides which of the three games a chosen data folder holds and in which layout: an installation
 * whose game subfolder holds the marker (isGog), a folder holding the marker itself, or a player
 * CD image. classifyDataFolder tries these in that order, and every query calls it again. The
 * result fixes where user data, narrator voices and extra languages are read. The file also lays
 * out the UserData tree and replaces configured folders that no longer hold their game.
 */
#include "dataFolders.h"

#include <system_error>

#include "audio/narratorScan.h"
#include "data/cdImage.h"
#include "data/languages.h"
#include "data/paths.h"
#include "data/playerCdImage.h"
#include "launcherApp.h"

namespace fs = std::filesystem;

// Rows are games 0..2.
const char* const gameFolderNames[3][3] = {
    {"NCTV1", "KORVYN", "LISTBOD2.PAK"},
    {"NCTV2", "KORVYN2", "MER.PAK"},
    {"NCTV3", "KORVYN3", "AN1.PAK"},
};

// Pak name, then display name; row i matches languageFolderNames[i], and listGameLanguages walks
// both in this order.
const GameLanguage gameLanguageTable[5] = {
    {"ENGLISH", "English"},
    {"FRANCAIS", "Fran\xC3\xA7" "ais"},
    {"ITALIANO", "Italiano"},
    {"ESPAGNOL", "Espa\xC3\xB1ol"},
    {"DEUTSCH", "Deutsch"},
};
const char* const languageFolderNames[5] = {"English", "French", "Italian", "Spanish", "German"};

// Makes a plain copy keep its user data, voices and languages inside itself; read by every
// classification below.
static bool s_debugMode = false;

void setDataFolderDebugMode(bool debugMode)
{
    s_debugMode = debugMode;
}

// --- User-data tree ---

fs::path getUserDataFolder()
{
    return fs::path(getAppFolder()) / "UserData";
}

static void createFolder(const fs::path& path)
{
    std::error_code ec;
    // Errors are ignored; an existing folder is not an error.
    fs::create_directories(path, ec);
}

void createUserDataTree()
{
    const fs::path root = getUserDataFolder();
    // VETH gets the same four subfolders but no GAME folder, which only the three games get.
    for (const char* user : {"NCTV1", "VETH", "NCTV2", "NCTV3"})
        for (const char* sub : {"Saves", "Backgrounds", "Masks", "Exports"})
            createFolder(root / user / sub);
    createFolder(root / "NCTV1" / "Voices");
    createFolder(root / "NCTV3" / "Languages");
    for (const char* user : {"NCTV1", "NCTV2", "NCTV3"})
        createFolder(root / user / "GAME");
    launcherLog("UserData ready: %s", root.string().c_str());
}

// --- Classification ---

// The entry of folder named name in any letter case; empty when none. The
// engine finds the same entries (findPathNoCase) when it starts here.
static fs::path findEntry(const fs::path& folder, const std::string& name)
{
    return findPathNoCase(folder, name);
}

static bool hasEntry(const fs::path& folder, const std::string& name)
{
    return !findEntry(folder, name).empty();
}

// Marker file of game k inside the game folder of an installation.
static bool hasMarkerInGameFolder(const fs::path& folder, int32_t k)
{
    const fs::path gameFolder = findEntry(folder, gameFolderNames[k][1]);
    return !gameFolder.empty() && hasEntry(gameFolder, gameFolderNames[k][2]);
}

int32_t findGogGameKind(const fs::path& folder)
{
    // With the installation files present any game qualifies; without them only game 2 does, and
    // only with a MUSIC entry.
    const bool gog = hasEntry(folder, "GAME.GOG") && (hasEntry(folder, "GAME.INS") || hasEntry(folder, "GAME.INST"));
    for (int32_t k = 0; k < 3; ++k) {
        const bool qualifies = gog || (k == 2 && hasEntry(folder, "MUSIC"));
        // The first game in index order whose game folder holds its marker wins.
        if (qualifies && hasMarkerInGameFolder(folder, k)) return k;
    }
    return -1;
}

DataFolderInfo classifyDataFolder(const std::string& folder, int32_t wantedKind)
{
    DataFolderInfo info;
    if (folder.empty()) return info;
    fs::path p = fs::path(folder);
    // "/games/x/" has the parent "/games/x": drop the separator first.
    if (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
    int32_t k = findGogGameKind(p);
    // The parent is tried so that picking the game subfolder inside an installation still finds
    // it; the comparison stops at the root, whose parent is itself.
    if (k < 0 && p.has_parent_path() && p.parent_path() != p) {
        const int32_t parentKind = findGogGameKind(p.parent_path());
        if (parentKind >= 0) {
            p = p.parent_path();
            k = parentKind;
        }
    }
    if (k >= 0) {
        info.found = info.isGog = true;
        info.gameKind = k;
        info.folder = p;
        info.gameFolder = childPathNoCase(p, gameFolderNames[k][1]);
        info.vethraFolder = childPathNoCase(p, "VETH");
        info.userDataFolder = getUserDataFolder();
        return info;
    }
    // Only reached when no installation matched: a folder holding a marker directly is its own
    // game folder.
    for (k = 0; k < 3; ++k) {
        if (!hasEntry(p, gameFolderNames[k][2])) continue;
        info.found = true;
        info.gameKind = k;
        info.folder = info.gameFolder = p;
        info.vethraFolder = childPathNoCase(p, "VETH");
        info.userDataFolder = s_debugMode ? p : getUserDataFolder();
        return info;
    }
    CdImage image;
    // The only step that uses wantedKind; gameFolder and vethraFolder stay empty for an image.
    const PlayerCdImageInfo cd = findPlayerCdImage(p, image, wantedKind);
    if (cd.gameKind >= 0) {
        info.found = info.hasPlayerCdImage = true;
        info.gameKind = cd.gameKind;
        info.folder = p;
        info.userDataFolder = getUserDataFolder();
    }
    return info;
}

int32_t getFolderGameKind(const std::string& folder, int32_t wantedKind)
{
    return classifyDataFolder(folder, wantedKind).gameKind;
}

bool isGogFolder(const std::string& folder)
{
    return classifyDataFolder(folder).isGog;
}

bool hasPlayerCdImage(const std::string& folder)
{
    return classifyDataFolder(folder).hasPlayerCdImage;
}

bool hasVethraData(const std::string& folder)
{
    // Vethra data exists only alongside game 0; wantedKind 0 limits a CD image search to that
    // game's images.
    const DataFolderInfo info = classifyDataFolder(folder, 0);
    if (info.gameKind != 0) return false;
    if (info.hasPlayerCdImage) {
        CdImage image;
        // The classification does not return the image, so it is searched again to read its
        // contents.
        if (findPlayerCdImage(info.folder, image, 0).gameKind < 0) return false;
        return image.hasFile("VETH", "PERE.PAK");
    }
    return hasEntry(info.vethraFolder, "PERE.PAK");
}

std::vector<std::string> listNarratorVoiceSets(const std::string& folder)
{
    const DataFolderInfo info = classifyDataFolder(folder, 0);
    if (info.gameKind != 0) return {};
    const fs::path root =
        info.isGog || info.hasPlayerCdImage || !s_debugMode ? getUserDataFolder() / "NCTV1" : info.gameFolder;
    return listNarratorFolders(childPathNoCase(root, "Voices"));
}

std::vector<GameLanguage> listGameLanguages(const std::string& folder, int32_t wantedKind)
{
    const DataFolderInfo info = classifyDataFolder(folder, wantedKind);
    if (!info.found) return {};
    const fs::path root = childPathNoCase(
        info.isGog || info.hasPlayerCdImage || !s_debugMode ? getUserDataFolder() / "NCTV3" : info.gameFolder,
        "Languages");
    CdImage image;
    const bool useImage = info.hasPlayerCdImage && findPlayerCdImage(info.folder, image, info.gameKind).gameKind >= 0;

    std::string installed;
    if (info.gameKind == 2 && !useImage) {
        // Game 2 may record one installed language; if that pak is missing, the record is ignored
        // and every pak present counts.
        installed = readFolderLanguage(info.gameFolder);
        if (!installed.empty() && !hasEntry(info.gameFolder, installed + ".PAK")) installed.clear();
    }

    std::vector<GameLanguage> list;
    for (int32_t i = 0; i < 5; ++i) {
        const GameLanguage& language = gameLanguageTable[i];
        const std::string file = language.pakName + ".PAK";
        bool present = useImage ? image.hasFile(gameFolderNames[info.gameKind][1], file.c_str())
                                : hasEntry(info.gameFolder, file) && (installed.empty() || installed == language.pakName);
        // Game 2 can also take a language from its folder under Languages: a CD image holding the
        // pak, or loose files that must be complete; an incomplete folder is logged and skipped.
        if (!present && info.gameKind == 2) {
            const fs::path languageFolder = childPathNoCase(root, languageFolderNames[i]);
            CdImage languageImage;
            if (findLanguageCdImage(languageFolder, file, languageImage)) {
                present = true;
            } else if (folderHasFileNoCase(languageFolder, file.c_str())) {
                const std::string missing = listMissingLanguageFiles(languageFolder, language.pakName, info.gameFolder);
                if (!missing.empty())
                    launcherLog("Language folder %s not used: it lacks %s", languageFolder.string().c_str(),
                                missing.c_str());
                present = missing.empty();
            }
        }
        // The list follows gameLanguageTable order.
        if (present) list.push_back(language);
    }
    return list;
}

void checkConfiguredFolders(LauncherState& state)
{
    for (int32_t i = 0; i < 3; ++i) {
        std::string& setting = state.dataFolder[i];
        if (!setting.empty() && getFolderGameKind(setting, i) == i) continue;
        const char* user = gameFolderNames[i][0];
        const std::string portable = (getUserDataFolder() / user / "GAME").string();
        // A portable copy in UserData/<user>/GAME replaces the setting, whether it was empty or
        // not.
        if (getFolderGameKind(portable, i) == i) {
            launcherLog("%s: data folder %s (%s)", user, portable.c_str(),
                        setting.empty() ? "portable copy found" : "the chosen one is gone or has not the game");
            setting = portable;
            continue;
        }
        // A setting is cleared only when its path is gone; a folder that exists but lacks the game
        // stays set.
        if (!setting.empty() && !pathExists(fs::path(setting))) {
            launcherLog("%s: data folder %s is gone and no portable copy: cleared", user, setting.c_str());
            setting.clear();
        }
    }
}
