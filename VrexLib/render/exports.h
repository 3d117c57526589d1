#pragma once
// The picture exports: every camera background and full-screen picture,
// every mask (with a guide over its background) and every sequence frame,
// written as PNG files named as their replacements must be. Each runs in a
// detached thread of its own; states and counts are atomics the options
// window reads.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// States: 0 idle, 1 running, 2 done, 3 failed or refused.
void startBackgroundExport();
void startMaskExport();
void startSequenceExport();
int32_t getBackgroundExportState();
int32_t getMaskExportState();
int32_t getSequenceExportState();
int32_t getBackgroundExportCount();
int32_t getMaskExportCount();
int32_t getSequenceExportCount();
bool isExportRunning();
bool gameHasSequences();
// Fills the options window's export slots.
void installPictureExportServices();

// 320x200 pixels through the palette (768 bytes of 8-bit RGB) to an RGB PNG;
// true only when every byte was written and the file closed.
bool writePalettedPng(const std::string& path, const uint8_t* pixels, const uint8_t* palette);
bool exportCameraPicture(const std::string& folder, const char* name, int32_t entry, const uint8_t* palette,
                         int32_t gameIndex);
bool exportMaskWithGuide(const std::string& masksFolder, const std::string& guidesFolder, const char* name,
                         int32_t index, int32_t roomView, int32_t mask, const uint8_t* maskBuffer,
                         const uint8_t* background, const uint8_t* palette);
// The entry's 64,000 picture bytes (from byte 770 in a 64,770-byte entry).
std::optional<std::vector<uint8_t>> loadPictureEntry(const char* name, int32_t entry);

// The export's mask readers over one entry or camera record, exporting each
// mask found through the callback (view, mask, 320x200 buffer). Later games:
// a MASK entry; first game: the camera record at recordOffset of ETAGE
// entry 1. The sink returns false to stop the reading. They return the
// number of masks handed over.
// The limits are the export's; the fuzz target reads fewer, the same way.
using MaskSink = bool (*)(void* context, int32_t view, int32_t mask, const uint8_t* buffer);
struct MaskReadLimits {
    uint32_t views = 64;
    uint32_t masksPerView = 256;
    uint32_t polygonsPerMask = 256;   // first game
};
int32_t readLaterGameMasks(const uint8_t* entry, size_t size, MaskSink sink, void* context,
                           MaskReadLimits limits = {});
int32_t readFirstGameMasks(const uint8_t* block, size_t size, size_t recordOffset, MaskSink sink, void* context,
                           MaskReadLimits limits = {});
