/*
 * Holds the game and language chosen at launch and turns them into a language PAK name and, for
 * the third game, a language folder prefix. parseLaunchOptions lower-cases the game, upper-cases
 * the language and drops a language that isPlainLanguageName refuses. applyLaunchOptions reads
 * what parseLaunchOptions stored and falls back to gameConfig.language when no "--lang" was given.
 * useLanguageFolder first resets languageFolderPrefix and languageCdImageOpen. It then accepts
 * either a folder that holds the language PAK and every file listMissingLanguageFiles asks for, or
 * a CD image in that folder that holds the PAK.
 */
#include "data/languages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "data/cdImage.h"
#include "data/gameFile.h"
#include "data/paths.h"
#include "platform/config.h"

namespace fs = std::filesystem;

const char* const languageFileNames[7] = {"TEXTES", "ENGLISH", "USA", "FRANCAIS", "ITALIANO", "ESPAGNOL", "DEUTSCH"};

std::string launchGame;
std::string launchLanguage;
// Set only by applyLaunchOptions, and only once the PAK is found; otherwise it stays "".
std::string languageFile;

namespace {

struct LanguageFolder {
    const char* language;
    const char* folder;
};
// Only these five names have a folder; "USA" and "TEXTES" from languageFileNames get "" from
// languageFolderOf, so useLanguageFolder returns false for them.
constexpr LanguageFolder kLanguageFolders[] = {
    {"ENGLISH", "English"}, {"FRANCAIS", "French"}, {"ITALIANO", "Italian"},
    {"ESPAGNOL", "Spanish"}, {"DEUTSCH", "German"},
};

// Control and non-ASCII bytes as "?", so that a refused value cannot forge
// log lines.
std::string printable(std::string text)
{
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            c = '?';
    }
    return text;
}

std::string lowerCopy(std::string text)
{
    // The cast to unsigned char keeps bytes of 128 and above out of tolower's undefined range.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// --- Launch options ---

bool isPlainLanguageName(const std::string& name)
{
    if (name.empty())
        return false;
    // Checked byte by byte, so any byte of 128 or more (a UTF-8 letter, for instance) fails the
    // name.
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' '
                           || c == '-' || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

void parseLaunchOptions(int argc, char** argv)
{
    const LaunchOptions options = readLaunchOptions(argc, argv);
    launchGame = lowerCopy(options.game);
    launchLanguage = toUpperCopy(options.language);
    // Safety: the language becomes a file name ("<language>.PAK") and picks a
    // folder; "../" or a "/" in it would reach files outside the game's
    // (Languages.OnlyAPlainLanguageNameIsUsed).
    if (!launchLanguage.empty() && !isPlainLanguageName(launchLanguage)) {
        printf("[MAIN] --lang %s ignored: a language is a plain name (letters, digits, blanks, \"-\", \"_\")\n",
               printable(options.language).c_str());
        launchLanguage.clear();
    }
    printf("[MAIN] Launch options: game=%s lang=%s\n", launchGame.empty() ? "(default)" : launchGame.c_str(),
           launchLanguage.empty() ? "(saved)" : launchLanguage.c_str());
}

void applyLaunchOptions()
{
    // An unknown game is only logged; the language is still chosen below.
    if (!launchGame.empty() && launchGame != "nctv1" && launchGame != "veth" && launchGame != "nctv2"
        && launchGame != "nctv3")
        printf("[MAIN] --game %s is not supported yet, starting with the data in the working directory\n",
               launchGame.c_str());

    std::string language = launchLanguage;
    if (language.empty()) {
        language = toUpperCopy(gameConfig.language);
        if (!language.empty() && !isPlainLanguageName(language)) {
            printf("[MAIN] gamedata.language %s ignored: a language is a plain name (letters, digits, blanks, "
                   "\"-\", \"_\")\n",
                   printable(gameConfig.language).c_str());
            // A refused saved language returns before anything is chosen, so languageFile stays ""
            // and no folder is tried.
            return;
        }
    }
    if (language.empty())
        return;

    // Language folders are looked at only for the third game named on the
    // command line.
    if (launchGame == "nctv3" && useLanguageFolder(language))
        printf("[MAIN] Language folder: %s\n", languageFolderPrefix.c_str());

    // The folder is chosen before this check, so the check runs with the new prefix in place; a
    // missing PAK leaves languageFile "".
    if (gameFileExists((language + ".PAK").c_str())) {
        languageFile = language;
        printf("[MAIN] Language: %s\n", languageFile.c_str());
    } else {
        printf("[MAIN] Language file %s.PAK not found, using the first available language\n", language.c_str());
    }
}

// --- Language folders ---

std::string languageFolderOf(const std::string& language)
{
    for (const LanguageFolder& l : kLanguageFolders) {
        if (language == l.language)
            return std::string("Languages/") + l.folder + "/";
    }
    return {};
}

const std::string& getLanguageFolderPrefix()
{
    return languageFolderPrefix;
}

bool useLanguageFolder(const std::string& language)
{
    // Both are reset first, so a failed call leaves no folder or image from an earlier call in
    // use.
    languageFolderPrefix.clear();
    languageCdImageOpen = false;
    if (languageFolderOf(language).empty())
        return false;
    // The folder's own spelling ("languages/french/"), so that every later
    // look-up in it (the loader, music, page voices) names what was checked.
    const fs::path folder = findPathNoCase(fs::path(), languageFolderOf(language));
    if (folder.empty())
        return false;
    // The prefix ends in "/" so that file names can be joined straight onto it.
    const std::string prefix = folder.string() + "/";
    const std::string pakName = language + ".PAK";
    if (!findPathNoCase(prefix, pakName).empty()) {
        // An empty data folder path means the working directory.
        const fs::path dataFolder = dataFolderPath.empty() ? fs::path(".") : fs::path(dataFolderPath);
        const std::string missing = listMissingLanguageFiles(prefix, language, dataFolder);
        if (!missing.empty()) {
            printf("[MAIN] Language folder %s not used: it lacks %s\n", prefix.c_str(), missing.c_str());
            // A folder that has the loose PAK but lacks other files is refused outright; the CD
            // image search below is not tried.
            return false;
        }
        languageFolderPrefix = prefix;
        return true;
    }
    // Reached only when the folder has no loose language PAK; the image found stays open in
    // languageCdImage.
    if (findLanguageCdImage(prefix, pakName, languageCdImage)) {
        languageFolderPrefix = prefix;
        languageCdImageOpen = true;
        // The audio track count is used only for the log line.
        const int audioTracks = int(std::count_if(languageCdImage.tracks.begin(), languageCdImage.tracks.end(),
                                                  [](const CdTrack& t) { return t.isAudio; }));
        printf("[MAIN] Language CD image: %s (%d files, %d audio tracks)\n",
               languageCdImage.imagePath.string().c_str(), int(languageCdImage.files.size()), audioTracks);
        return true;
    }
    return false;
}

