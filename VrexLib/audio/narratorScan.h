#pragma once
// The narrator voice sets of a folder, without the mixer: shared with the
// launcher, which offers them in its audio window.
#include <filesystem>
#include <string>
#include <vector>

// True when the folder holds a voice set: "000000.VOC" (any case), or a CD
// image (".bin", ".img", ".iso") holding it in "KORVYN".
bool isNarratorFolder(const std::filesystem::path& folder);

// Names of the sub-folders that hold a voice set, sorted; empty when the folder
// does not exist or cannot be listed.
std::vector<std::string> listNarratorFolders(const std::filesystem::path& folder);
