#pragma once
// The player's CD image: found in a folder while the data folder is chosen,
// opened once on first use by whichever thread comes first, then only read.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "data/cdImage.h"

struct PlayerCdImageInfo {
    int32_t gameKind = -1;   // -1 none; 0 first, 1 second, 2 third game of the series
    std::filesystem::path imagePath;
    std::filesystem::path cuePath;   // empty for a bare image
};

extern CdImage playerCdImage;
extern bool playerCdImageOpened;

// Cue sheets of the folder first, then bare ".iso", ".bin", ".img" files, each
// in name order. With wantedKind 0..2 only an image of that game is taken (a
// folder may hold the images of several games); with -1 the first image of any.
// image is left opened on the image found (or the last one tried).
PlayerCdImageInfo findPlayerCdImage(const std::filesystem::path& folder, CdImage& image, int32_t wantedKind = -1);

// The series game whose marker file the image holds (first match), or -1.
int32_t cdImageGameKind(const CdImage& image);

// Opens playerCdImage from the paths chosen at start-up; once per run.
bool openPlayerCdImage();
bool playerCdImageHasFile(const char* folder, const char* name);
bool readPlayerCdImageFile(const char* folder, const char* name, std::vector<uint8_t>& out);
