/*
 * Finds narrator voice sets on disk and reads their voice files. init records the folder and keeps
 * the first .iso, .bin or .img in it (any case) that opens and holds KORVYN/000000.VOC. It then
 * accepts the set only if voice 0 actually loads. has and load read from that image when one was
 * kept, and otherwise from loose files in the folder. isNarratorFolder and listNarratorFolders
 * build a throwaway set for each folder and run the same init test.
 */
#include "audio/narratorScan.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "data/paths.h"

namespace fs = std::filesystem;

namespace {

// The order is the lookup order: for one voice number a .voc file is taken before a .wav, and a
// .wav before an .ogg.
const char* const kLooseExtensions[] = {".voc", ".wav", ".ogg"};

std::string voiceName(int32_t n, const char* extension)
{
    char name[32];
    // Six zero-padded digits: voice 10400 with ".wav" gives "010400.wav".
    snprintf(name, sizeof name, "%06d%s", n, extension);
    return name;
}

bool readWhole(const fs::path& path, std::vector<uint8_t>& bytes)
{
    std::FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes.clear();
    uint8_t block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    fclose(f);
    // An empty file counts as a failure, so load goes on to the next extension.
    return !bytes.empty();
}

} // namespace

bool NarratorVoices::init(const fs::path& path)
{
    folder = path;
    name = path.filename().string();
    // Cleared first so a second init on another folder cannot keep the previous folder's image.
    image.reset();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A listing error ends the scan with what was found.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string extension = toUpperCopy(it->path().extension().string());
        if (extension != ".ISO" && extension != ".BIN" && extension != ".IMG")
            continue;
        auto candidate = std::make_unique<CdImage>();
        if (candidate->open(it->path(), {}) && candidate->hasFile("KORVYN", "000000.VOC")) {
            image = std::move(candidate);
            break;
        }
    }
    std::vector<uint8_t> bytes;
    std::string extension;
    // The listing alone proves nothing: the set counts only when voice 0 loads from the image, or,
    // with no image, from a loose file.
    return load(0, bytes, extension);
}

bool NarratorVoices::has(int32_t n) const
{
    if (image)
        return image->hasFile("KORVYN", voiceName(n, ".VOC").c_str());
    // Loose files are only looked at when no image was kept; with an image they are ignored.
    for (const char* extension : kLooseExtensions) {
        if (folderHasFileNoCase(folder, voiceName(n, extension).c_str()))
            return true;
    }
    return false;
}

bool NarratorVoices::load(int32_t n, std::vector<uint8_t>& bytes, std::string& extension) const
{
    if (image) {
        extension = ".voc";
        return image->readFile("KORVYN", voiceName(n, ".VOC").c_str(), bytes);
    }
    for (const char* ext : kLooseExtensions) {
        const fs::path path = findPathNoCase(folder, voiceName(n, ext));
        if (!path.empty() && readWhole(path, bytes)) {
            extension = ext;
            return true;
        }
    }
    return false;
}

bool isNarratorFolder(const fs::path& folder)
{
    NarratorVoices set;
    return set.init(folder);
}

std::vector<std::string> listNarratorFolders(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        // An entry whose type cannot be read is skipped rather than ending the scan.
        if (!it->is_directory(typeError))
            continue;
        NarratorVoices set;
        if (set.init(it->path()))
            names.push_back(set.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> osystem_listNarratorVoices() { return listNarratorFolders(childPathNoCase("", "Voices")); }
