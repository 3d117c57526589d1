/*
 * Finds the player's CD image in a folder and opens the image chosen at start-up.
 * findPlayerCdImage lists a folder's cue sheets and bare images, sorts each list by name, and
 * opens each candidate in turn. It keeps the first one whose marker file names a wanted game.
 * openPlayerCdImage opens the global playerCdImage once through std::call_once, and
 * playerCdImageHasFile and readPlayerCdImageFile both go through it: whichever runs first opens
 * the image, and later calls only read it.
 */
#include "data/playerCdImage.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "data/folders.h"

namespace fs = std::filesystem;

CdImage playerCdImage;
// Written only inside openPlayerCdImageOnce. call_once makes that write visible to every thread
// that returns from openPlayerCdImage.
bool playerCdImageOpened = false;
static std::once_flag s_playerCdImageOnce;

namespace {

struct GameKindMarker {
    const char* folder;
    const char* marker;
};
// Tested in this order; the first match wins.
constexpr GameKindMarker kGameKindMarkers[] = {
    {"KORVYN", "LISTBOD2.PAK"},
    {"KORVYN2", "MER.PAK"},
    {"KORVYN3", "AN1.PAK"},
};

} // namespace

int32_t cdImageGameKind(const CdImage& image)
{
    // The loop index is the game kind. An image holding several markers counts as the lowest kind.
    for (int32_t kind = 0; kind < 3; ++kind) {
        if (image.hasFile(kGameKindMarkers[kind].folder, kGameKindMarkers[kind].marker))
            return kind;
    }
    return -1;
}

// The kind an opened image counts as: the first whose marker it holds, or,
// when a game is asked for, that game when it holds its marker.
static int32_t imageKind(const CdImage& image, int32_t wantedKind)
{
    if (wantedKind < 0)
        return cdImageGameKind(image);
    const GameKindMarker& m = kGameKindMarkers[wantedKind];
    return image.hasFile(m.folder, m.marker) ? wantedKind : -1;
}

PlayerCdImageInfo findPlayerCdImage(const fs::path& folder, CdImage& image, int32_t wantedKind)
{
    // A kind past the table gives the empty info (gameKind -1) without touching the folder or the
    // image.
    if (wantedKind >= 3)
        return {};
    std::vector<fs::path> cueSheets, images;
    std::error_code ec;
    // An empty path means the working directory. An unreadable folder leaves both lists empty, so
    // the result is the empty info.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (!ec) {
        for (const fs::directory_entry& entry : it) {
            // Upper-cased, so "game.cue" and "GAME.CUE" both count.
            const std::string extension = toUpperCopy(entry.path().extension().string());
            if (extension == ".CUE")
                cueSheets.push_back(entry.path());
            else if (extension == ".ISO" || extension == ".BIN" || extension == ".IMG")
                images.push_back(entry.path());
        }
    }
    // By name: the file system's listing order must not choose between images.
    std::sort(cueSheets.begin(), cueSheets.end());
    std::sort(images.begin(), images.end());

    for (const fs::path& cue : cueSheets) {
        const fs::path imageFile = getCueSheetImagePath(cue);
        // A cue sheet that names no image, or whose image does not open, is passed over.
        if (imageFile.empty() || !image.open(imageFile, cue))
            continue;
        const int32_t kind = imageKind(image, wantedKind);
        if (kind >= 0)
            return {kind, imageFile, cue};
    }
    for (const fs::path& candidate : images) {
        if (!image.open(candidate, fs::path()))
            continue;
        const int32_t kind = imageKind(image, wantedKind);
        if (kind >= 0)
            return {kind, candidate, fs::path()};
    }
    return {};
}

static void openPlayerCdImageOnce()
{
    const std::string& imagePath = getPlayerCdImagePath();
    if (imagePath.empty())
        return;
    const std::string& cuePath = getPlayerCdImageCuePath();
    if (!playerCdImage.open(imagePath, cuePath)) {
        printf("[AL] CD image: no CD file system in %s\n", imagePath.c_str());
        return;
    }
    // The image opened, but the cue sheet gave no tracks or starts with an audio track. This is
    // only reported, and the image still counts as opened.
    if (!cuePath.empty() && (playerCdImage.tracks.empty() || playerCdImage.tracks.front().isAudio))
        printf("[AL] CD image: cannot read the track list %s\n", cuePath.c_str());
    int audioTracks = 0;
    for (const CdTrack& track : playerCdImage.tracks)
        audioTracks += track.isAudio ? 1 : 0;
    playerCdImageOpened = true;
    printf("[AL] CD image: %d files and %d music tracks in %s\n", int(playerCdImage.files.size()), audioTracks,
           imagePath.c_str());
}

bool openPlayerCdImage()
{
    std::call_once(s_playerCdImageOnce, openPlayerCdImageOnce);
    return playerCdImageOpened;
}

bool playerCdImageHasFile(const char* folder, const char* name)
{
    return openPlayerCdImage() && playerCdImage.hasFile(folder, name);
}

bool readPlayerCdImageFile(const char* folder, const char* name, std::vector<uint8_t>& out)
{
    return openPlayerCdImage() && playerCdImage.readFile(folder, name, out);
}
