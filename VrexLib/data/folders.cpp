/*
 * Picks, at start-up, where the game's files are read from and where the program's own files go,
 * and keeps the choice in file-level state that the getters hand out. setupDataFolders reads
 * "--game", "--debug", "--final" and "--data" from the command line, falling back to
 * "launcher.cfg". It then tries several folders in turn and recognizes a plain copy of the data, a
 * GOG-style installation or a player's CD image. It fills fileCheckSource and fileCheckCachePath
 * for the game-file check, and moves the working directory into the data folder and then, outside
 * debug mode over a plain copy, into the per-game user folder.
 */
#include "data/folders.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "data/cdImage.h"
#include "data/gameFile.h"
#include "data/launchOptions.h"
#include "data/paths.h"
#include "data/playerCdImage.h"

// Index:
//   --- Folder state and getters ---
//   --- Launcher settings and command line ---
//   --- Installations and CD images ---
//   --- setupDataFolders ---

namespace fs = std::filesystem;

// --- Folder state and getters ---

FileCheckSource fileCheckSource;
// Set to true only once the marker file (PERE.PAK for Vethra) was found; every earlier return
// leaves it false, so the file check does not start.
bool gameFilesFound = false;
// First the game files folder; replaced by the user folder once user-folder mode succeeds.
fs::path fileCheckCachePath;
std::string dataFolderSummary;

// Empty means the working directory; set to the data folder for Vethra in debug mode, or to
// ".../UserData/" in user-folder mode.
static std::string s_configFolder;
static std::string s_savesFolder;
// These defaults are relative to the working directory and stay in force in debug mode or when the
// user folder cannot be entered; user-folder mode replaces them.
static std::string s_backgroundsFolder = "backgrounds_custom/";
static std::string s_masksFolder = "backgrounds_custom/";
static std::string s_exportsFolder = "backgrounds_export/";
static bool s_userFolderUsable = false;
static std::string s_playerCdImagePath;
static std::string s_playerCdImageCuePath;
static std::string s_playerCdImageGameFolder;
static std::string s_gogFolder;

const std::string& getConfigFolder() { return s_configFolder; }
const char* getSavesFolder() { return s_savesFolder.c_str(); }
const char* getBackgroundsFolder() { return s_backgroundsFolder.c_str(); }
const char* getMasksFolder() { return s_masksFolder.c_str(); }
const char* getExportsFolder() { return s_exportsFolder.c_str(); }
bool isUserFolderUsable() { return s_userFolderUsable; }
const std::string& getPlayerCdImagePath() { return s_playerCdImagePath; }
const std::string& getPlayerCdImageCuePath() { return s_playerCdImageCuePath; }
const std::string& getPlayerCdImageGameFolder() { return s_playerCdImageGameFolder; }
const std::string& getGogFolder() { return s_gogFolder; }

void printDataFolderSummary()
{
    if (!dataFolderSummary.empty())
        printf("%s", dataFolderSummary.c_str());
}

void setDataFolderPath(const fs::path& folder)
{
    // Not cut to a fixed length: paths of any length work.
    dataFolderPath = folder.string() + "/";
}

namespace {

// One row per game: marker identifies the game's data, gameFolder is its subfolder inside an
// installation or image, launcherKey names the saved folder in "launcher.cfg", userFolder is its
// folder under UserData, and fileCheckGame is the FileCheckSource gameKind.
struct SeriesGame {
    const char* marker;
    const char* gameFolder;    // in a GOG installation or a CD image
    const char* launcherKey;
    const char* userFolder;
    int32_t fileCheckGame;
};
// Indexed by series number 0 to 2; Vethra uses row 0 but overrides the folder and the check group.
constexpr SeriesGame kSeriesGames[] = {
    {"LISTBOD2.PAK", "KORVYN", "nctv1.dataFolder", "NCTV1", 0},
    {"MER.PAK", "KORVYN2", "nctv2.dataFolder", "NCTV2", 2},
    {"AN1.PAK", "KORVYN3", "nctv3.dataFolder", "NCTV3", 3},
};

const SeriesGame& seriesGame(int32_t seriesNumber)
{
    // Any number other than 1 or 2, such as -1 or 5, falls back to row 0, so the table is never
    // read out of bounds.
    return kSeriesGames[(seriesNumber == 1 || seriesNumber == 2) ? seriesNumber : 0];
}

// Absolute, normal form, without a trailing separator.
fs::path cleanFolder(const fs::path& folder)
{
    // When the absolute path cannot be formed, the folder is kept as given.
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    if (ec)
        absolute = folder;
    fs::path normal = absolute.lexically_normal();
    // For example "/games/data/" normalizes with an empty file name and is cut to "/games/data"; a
    // bare root has no relative path and stays whole.
    if (normal.has_relative_path() && normal.filename().empty())
        normal = normal.parent_path();
    return normal;
}

// Every name of the game's files and installations is found in any letter case.
bool hasEntry(const fs::path& folder, const std::string& name)
{
    return !findPathNoCase(folder, name).empty();
}

std::string trimmed(const std::string& text, const char* front, const char* back)
{
    // Front and back are separate character sets. For example, the value `  "/games/data" \r` with
    // back set " \t\"\r" becomes /games/data. An all-blank text gives "".
    const size_t start = text.find_first_not_of(front);
    if (start == std::string::npos)
        return {};
    std::string out = text.substr(start);
    const size_t end = out.find_last_not_of(back);
    if (end == std::string::npos)
        return {};
    out.resize(end + 1);
    return out;
}

} // namespace

const char* markerFileOfGame(int32_t seriesNumber)
{
    return seriesGame(seriesNumber).marker;
}

// --- Launcher settings and command line ---

fs::path getLauncherFolder()
{
    return getProgramFolder();
}

std::string readLauncherSetting(const char* key)
{
    if (!key)
        return {};
    // Reopened on every call. Binary mode keeps a trailing CR, which the value trimming removes.
    std::ifstream in(getLauncherFolder() / "launcher.cfg", std::ios::binary);
    if (!in)
        return {};
    std::string line;
    // The first line whose trimmed key matches exactly (case counts) wins. Lines without '=' are
    // skipped.
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (line.empty() || equals == std::string::npos)
            continue;
        if (trimmed(line.substr(0, equals), " \t", " \t") != key)
            continue;
        return trimmed(line.substr(equals + 1), " \t\"", " \t\"\r");
    }
    return {};
}

fs::path getDataArgument(int argc, char** argv)
{
    // Linux argv is UTF-8 already: no wide command line to consult.
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] && argv[i + 1] && std::strcmp(argv[i], "--data") == 0)
            return fs::path(argv[i + 1]);
    }
    return {};
}

// --- Installations and CD images ---

fs::path findGogCueSheet(const fs::path& folder)
{
    // Either cue-sheet name is found in any letter case, GAME.INS first.
    fs::path cue = findPathNoCase(folder, "GAME.INS");
    if (cue.empty())
        cue = findPathNoCase(folder, "GAME.INST");
    return cue;
}

bool isGogInstall(const fs::path& folder, int32_t seriesNumber)
{
    const SeriesGame& game = seriesGame(seriesNumber);
    // A folder counts as an installation with a GAME.GOG image and a cue sheet, or, for the third
    // game only, a MUSIC entry. Either way the game subfolder must hold the marker, e.g.
    // KORVYN3/AN1.PAK.
    const bool gogImage = hasEntry(folder, "GAME.GOG") && !findGogCueSheet(folder).empty();
    const bool thirdGameMusic = seriesNumber == 2 && hasEntry(folder, "MUSIC");
    if (!gogImage && !thirdGameMusic)
        return false;
    return hasEntry(folder, std::string(game.gameFolder) + "/" + game.marker);
}

fs::path getCueSheetImagePath(const fs::path& cuePath)
{
    std::vector<std::string> lines;
    if (!readCueSheet(cuePath, lines))
        return {};
    std::string name, type;
    for (const std::string& line : lines) {
        if (parseCueFileLine(line, name, type))
            return resolveCueSheetFile(cuePath, name);
    }
    return {};
}

bool folderHasCdImageOfGame(const fs::path& folder, int32_t seriesNumber)
{
    // The opened image is thrown away; only the kind found matters.
    CdImage scratch;
    return findPlayerCdImage(folder, scratch, seriesNumber).gameKind == seriesNumber;
}

// --- setupDataFolders ---

void setupDataFolders(int argc, char** argv)
{
    // "--game" has one reader, shared with the language choice.
    const std::string gameKey = toUpperCopy(readLaunchOptions(argc, argv).game);
    const bool vethra = gameKey == "VETH";
    // Compared in upper case, so "nctv3" gives 2. Any other value, "VETH" included, gives 0.
    const int32_t seriesNumber = gameKey == "NCTV3" ? 2 : gameKey == "NCTV2" ? 1 : 0;
    bool debugMode = false;
    bool debugGiven = false;
    // The last of "--debug" and "--final" wins, and either one overrides the debugMode setting.
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        if (std::strcmp(argv[i], "--debug") == 0) {
            debugMode = true;
            debugGiven = true;
        } else if (std::strcmp(argv[i], "--final") == 0) {
            debugMode = false;
            debugGiven = true;
        }
    }
    if (!debugGiven) {
        const std::string setting = readLauncherSetting("debugMode");
        // Only the exact texts "true" or "1" turn it on.
        debugMode = setting == "true" || setting == "1";
    }
    const SeriesGame& game = seriesGame(seriesNumber);
    const fs::path programFolder = getLauncherFolder();

    // Choosing the data folder.
    fs::path dataFolder = getDataArgument(argc, argv);
    if (dataFolder.empty()) {
        std::error_code ec;
        const fs::path candidate = fs::current_path(ec);
        // Without a working directory nothing is set and gameFilesFound stays false.
        if (ec)
            return;
        const bool accepted = hasEntry(candidate, game.marker) || isGogInstall(candidate, seriesNumber)
                              || isGogInstall(candidate.parent_path(), seriesNumber)
                              || folderHasCdImageOfGame(candidate, seriesNumber);
        const std::string setting = readLauncherSetting(game.launcherKey);
        const fs::path portable = programFolder / "UserData" / game.userFolder / "GAME";
        if (accepted)
            dataFolder = candidate;
        else if (!setting.empty() && pathExists(fs::path(setting)))
            dataFolder = fs::path(setting);
        else if (isGogInstall(portable, seriesNumber) || hasEntry(portable, game.marker)
                 || folderHasCdImageOfGame(portable, seriesNumber))
            dataFolder = portable;
        else
            dataFolder = candidate;
    }
    // Relative folders are taken against the starting working directory: the
    // folder is entered below and its paths must still hold afterwards.
    dataFolder = cleanFolder(dataFolder);

    // Entering the data folder.
    {
        std::error_code ec;
        fs::current_path(dataFolder, ec);
        if (ec) {
            dataFolderSummary = "[MAIN] Data folder not found: " + dataFolder.string() + "\n";
            return;
        }
    }
    // The folder given may be the game subfolder of an installation (e.g. .../KORVYN2); the
    // installation root then becomes the data folder, although the working directory stays where
    // it was entered.
    if (!isGogInstall(dataFolder, seriesNumber) && isGogInstall(dataFolder.parent_path(), seriesNumber))
        dataFolder = dataFolder.parent_path();
    const bool isGog = isGogInstall(dataFolder, seriesNumber);

    CdImage image;
    PlayerCdImageInfo imageInfo;
    bool isCdImage = false;
    // A CD image is searched for only when the folder is neither an installation nor holds the
    // marker directly.
    if (!isGog && !hasEntry(dataFolder, game.marker)) {
        imageInfo = findPlayerCdImage(dataFolder, image, seriesNumber);
        isCdImage = imageInfo.gameKind == seriesNumber;
    }

    fs::path gameFilesFolder = dataFolder;
    // An installation reads from its game subfolder and a plain Vethra copy from VETH. A CD image
    // keeps the data folder, since its files come out of the image.
    if (isGog)
        gameFilesFolder = childPathNoCase(dataFolder, vethra ? "VETH" : game.gameFolder);
    else if (vethra && !isCdImage)
        gameFilesFolder = childPathNoCase(dataFolder, "VETH");
    const std::string imageGameFolder = vethra ? "VETH" : game.gameFolder;

    // Checking the game is there.
    if (vethra) {
        // For the other games, a missing marker returns without any summary.
        const bool found = isCdImage ? image.hasFile("VETH", "PERE.PAK") : hasEntry(gameFilesFolder, "PERE.PAK");
        if (!found) {
            dataFolderSummary = "[MAIN] Vethra: no VETH\\PERE.PAK in the data folder\n";
            return;
        }
    } else if (!isCdImage && !hasEntry(gameFilesFolder, game.marker)) {
        return;
    }
    gameFilesFound = true;
    // gameKind is 1 for Vethra, else the row's group; for a CD image the folder is the image file
    // itself.
    fileCheckSource.gameKind = vethra ? 1 : game.fileCheckGame;
    fileCheckSource.folder = isCdImage ? imageInfo.imagePath : gameFilesFolder;
    if (isCdImage) {
        // Copied into a shared object so the check thread can still read it after the local image
        // goes out of scope.
        fileCheckSource.image = std::make_shared<CdImage>(image);
        fileCheckSource.imageFolder = imageGameFolder;
    }
    fileCheckSource.label.clear();
    fileCheckCachePath = gameFilesFolder / "fileCheck.cfg";

    // Debug mode applies only to a plain copy; installations and CD images always use the user
    // folder. For Vethra, the working directory moves into VETH and configuration goes one level
    // up.
    if (debugMode && !isGog && !isCdImage) {
        if (vethra) {
            std::error_code ignored;
            fs::current_path(gameFilesFolder, ignored);
            s_configFolder = dataFolder.string() + "/";
        }
        dataFolderSummary = "[MAIN] Debug mode, copy of the data: everything in " + gameFilesFolder.string() + "\n";
        return;
    }

    // User-folder mode.
    const fs::path userDataFolder = programFolder / "UserData";
    const fs::path userFolder = userDataFolder / (vethra ? "VETH" : game.userFolder);
    {
        std::error_code ec;
        // The creation error is overwritten; only entering the folder decides. On failure the
        // folder getters keep their defaults and dataFolderPath stays unset.
        fs::create_directories(userFolder, ec);
        fs::current_path(userFolder, ec);
        if (ec) {
            dataFolderSummary = "[MAIN] Cannot use the user folder " + userFolder.string() + ": data folder used\n";
            return;
        }
    }
    // Needed from here on because the working directory is no longer the data folder.
    setDataFolderPath(gameFilesFolder);
    s_userFolderUsable = true;
    fileCheckCachePath = userFolder / "fileCheck.cfg";
    // Configuration is shared by all games in UserData itself, not the per-game folder.
    s_configFolder = userDataFolder.string() + "/";
    s_backgroundsFolder = "Backgrounds/";
    s_masksFolder = "Masks/";
    s_exportsFolder = "Exports/";
    s_savesFolder = "Saves/";
    {
        std::error_code ignored;
        // A failure here is ignored.
        fs::create_directories(userFolder / "Saves", ignored);
    }

    std::string extra;
    // The installation's GAME.GOG becomes the player's CD image path, but the image game folder
    // stays empty, so the game file layer does not read game files from it. Without GAME.GOG the
    // summary names the MUSIC folder.
    if (isGog) {
        s_gogFolder = dataFolder.string();
        s_playerCdImagePath = findPathNoCase(dataFolder, "GAME.GOG").string();
        s_playerCdImageCuePath = findGogCueSheet(dataFolder).string();
        if (!s_playerCdImagePath.empty())
            extra = ", music and voices from " + s_playerCdImagePath;
        else
            extra = ", music from " + (dataFolder / "MUSIC").string();
    } else if (isCdImage) {
        s_playerCdImagePath = imageInfo.imagePath.string();
        s_playerCdImageCuePath = imageInfo.cuePath.string();
        s_playerCdImageGameFolder = imageGameFolder;
        extra = ", everything from the CD image " + s_playerCdImagePath + " (" + s_playerCdImageGameFolder + ")";
    }
    const char* kind = isCdImage ? "Player's CD" : isGog ? "GOG/Steam installation" : "Copy of the data";
    dataFolderSummary = std::string("[MAIN] ") + kind + (debugMode ? " (debug mode)" : "") + ": data in "
                        + gameFilesFolder.string() + " (read only), everything written in " + userFolder.string()
                        + ", configuration in " + s_configFolder + extra + "\n";
}
