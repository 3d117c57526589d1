#pragma once
// Narrator voice sets: replacement readings of the books, each a folder of
// voice files ("%06d" + ".voc", ".wav" or ".ogg") or a CD image holding
// "KORVYN/%06d.VOC". Without the mixer or engine state: the launcher offers
// the same sets in its audio window.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/cdImage.h"

// One voice set; only read once init has run, so any thread may use it.
class NarratorVoices {
public:
    // True when voice 0 of the set can be read.
    bool init(const std::filesystem::path& path);
    bool has(int32_t n) const;
    // Voice n whole, and its extension (".voc", ".wav" or ".ogg").
    bool load(int32_t n, std::vector<uint8_t>& bytes, std::string& extension) const;

    std::filesystem::path folder;
    std::string name;               // the folder's last component
    std::unique_ptr<CdImage> image; // null: loose files
};

// True when the folder holds a usable voice set.
bool isNarratorFolder(const std::filesystem::path& folder);

// Names of the sub-folders that hold a usable voice set, sorted; what was
// found before a listing error.
std::vector<std::string> listNarratorFolders(const std::filesystem::path& folder);

// The usable sets of the folder "Voices" below the working folder, for the
// options window; reads no engine state.
std::vector<std::string> osystem_listNarratorVoices();
