#include "audio/narratorScan.h"

#include <algorithm>
#include <system_error>

#include "data/cdImage.h"
#include "data/paths.h"

namespace fs = std::filesystem;

bool isNarratorFolder(const fs::path& folder)
{
    if (folderHasFileNoCase(folder, "000000.VOC")) return true;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string extension = toUpperCopy(it->path().extension().string());
        if (extension != ".BIN" && extension != ".IMG" && extension != ".ISO") continue;
        fs::path cue = childPathNoCase(folder, it->path().stem().string() + ".cue");
        if (!pathExists(cue)) cue.clear();
        CdImage image;
        if (image.open(it->path(), cue) && image.hasFile("KORVYN", "000000.VOC")) return true;
    }
    return false;
}

std::vector<std::string> listNarratorFolders(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError)) continue;
        if (isNarratorFolder(it->path())) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
