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
std::string languageFile;

namespace {

struct LanguageFolder {
    const char* language;
    const char* folder;
};
constexpr LanguageFolder kLanguageFolders[] = {
    {"ENGLISH", "English"}, {"FRANCAIS", "French"}, {"ITALIANO", "Italian"},
    {"ESPAGNOL", "Spanish"}, {"DEUTSCH", "German"},
};

// Byte 3 of "KORVYN3.CFG".
constexpr const char* kConfigLanguages[] = {"FRANCAIS", "ENGLISH", "ESPAGNOL", "DEUTSCH", "ITALIANO"};

std::string lowerCopy(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// --- Launch options ---

void parseLaunchOptions(int argc, char** argv)
{
    const LaunchOptions options = readLaunchOptions(argc, argv);
    launchGame = lowerCopy(options.game);
    launchLanguage = toUpperCopy(options.language);
    printf("[MAIN] Launch options: game=%s lang=%s\n", launchGame.empty() ? "(default)" : launchGame.c_str(),
           launchLanguage.empty() ? "(saved)" : launchLanguage.c_str());
}

void applyLaunchOptions()
{
    if (!launchGame.empty() && launchGame != "nctv1" && launchGame != "veth" && launchGame != "nctv2"
        && launchGame != "nctv3")
        printf("[MAIN] --game %s is not supported yet, starting with the data in the working directory\n",
               launchGame.c_str());

    std::string language = launchLanguage;
    if (language.empty())
        language = toUpperCopy(gameConfig.language);
    if (language.empty())
        return;

    // Language folders are looked at only for the third game named on the
    // command line.
    if (launchGame == "nctv3" && useLanguageFolder(language))
        printf("[MAIN] Language folder: %s\n", languageFolderPrefix.c_str());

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
    languageFolderPrefix.clear();
    languageCdImageOpen = false;
    const std::string prefix = languageFolderOf(language);
    if (prefix.empty())
        return false;
    const std::string pakName = language + ".PAK";
    if (pathExists(prefix + pakName)) {
        const fs::path dataFolder = dataFolderPath.empty() ? fs::path(".") : fs::path(dataFolderPath);
        const std::string missing = listMissingLanguageFiles(prefix, language, dataFolder);
        if (!missing.empty()) {
            printf("[MAIN] Language folder %s not used: it lacks %s\n", prefix.c_str(), missing.c_str());
            return false;
        }
        languageFolderPrefix = prefix;
        return true;
    }
    if (findLanguageCdImage(prefix, pakName, languageCdImage)) {
        languageFolderPrefix = prefix;
        languageCdImageOpen = true;
        const int audioTracks = int(std::count_if(languageCdImage.tracks.begin(), languageCdImage.tracks.end(),
                                                  [](const CdTrack& t) { return t.isAudio; }));
        printf("[MAIN] Language CD image: %s (%d files, %d audio tracks)\n",
               languageCdImage.imagePath.string().c_str(), int(languageCdImage.files.size()), audioTracks);
        return true;
    }
    return false;
}

std::string listMissingLanguageFiles(const fs::path& folder, const std::string& language, const fs::path& dataFolder)
{
    std::string dataLanguage = readFolderLanguage(dataFolder);
    if (dataLanguage.empty())
        dataLanguage = "ENGLISH";
    std::vector<std::string> required = {language + ".PAK", "LISTSAMP.PAK", "LISTLIFE.PAK"};
    // The French edition numbers its world objects differently.
    if ((dataLanguage == "FRANCAIS") != (language == "FRANCAIS"))
        required.push_back("OBJETS.KVD");
    std::string missing;
    for (const std::string& name : required) {
        if (folderHasFileNoCase(folder, name.c_str()))
            continue;
        if (!missing.empty())
            missing += ", ";
        missing += name;
    }
    return missing;
}

std::string readFolderLanguage(const fs::path& folder)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (toUpperCopy(it->path().filename().string()) != "KORVYN3.CFG")
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        unsigned char head[4];
        if (!in.read(reinterpret_cast<char*>(head), 4))
            return {};
        return head[3] < std::size(kConfigLanguages) ? kConfigLanguages[head[3]] : std::string();
    }
    return {};
}

bool findLanguageCdImage(const fs::path& folder, const std::string& required, CdImage& image)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path entry = it->path();
        const std::string extension = toUpperCopy(entry.extension().string());
        if (extension != ".BIN" && extension != ".IMG" && extension != ".ISO")
            continue;
        // The cue sheet beside it, its extension in any case.
        fs::path cue = childPathNoCase(entry.parent_path(), entry.stem().string() + ".cue");
        if (!pathExists(cue))
            cue.clear();
        if (image.open(entry, cue) && image.hasFile("KORVYN3", required.c_str()))
            return true;
    }
    return false;
}
