#include "data/languages.h"

#include <iterator>
#include <system_error>

#include "data/cdImage.h"
#include "data/paths.h"

// The language files of a folder; no engine state, so the launcher shares it.

namespace fs = std::filesystem;

namespace {

// Byte 3 of "KORVYN3.CFG".
constexpr const char* kConfigLanguages[] = {"FRANCAIS", "ENGLISH", "ESPAGNOL", "DEUTSCH", "ITALIANO"};

} // namespace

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
        // What GameFile::open will open from the folder: an entry it finds
        // there but cannot read ends the game, so only a readable file counts.
        if (isReadableFileNoCase(folder, name))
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
        std::FILE* in = openRegularFile(it->path());
        unsigned char head[4];
        const bool read = in && std::fread(head, 1, 4, in) == 4;
        if (in)
            std::fclose(in);
        if (!read)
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
