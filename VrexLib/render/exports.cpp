// The picture exports. They run beside the game thread and read game files
// only through the game file layer; they touch no engine state.
#include "render/exports.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "data/entryReader.h"
#include "data/atomicFile.h"
#include "data/detect.h"
#include "data/folders.h"
#include "data/pak.h"
#include "data/pngWriter.h"
#include "platform/advancedOptions.h"
#include "render/frame.h"
#include "render/sequence.h"
#include "render/services.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kPixels = 64000;

// state is 0 before any run, 1 running, 2 finished and 3 failed, as set below. Both fields are
// atomic because the worker thread writes what the game thread polls.
struct ExportState {
    std::atomic<int32_t> state{0};
    std::atomic<int32_t> count{0};
};
ExportState s_backgrounds, s_masks, s_sequences;

struct PakData {
    char* bytes = nullptr;
    size_t size = 0;
    // Owns the block loadPak returns and releases it with free; null bytes means nothing was
    // loaded.
    PakData(const char* name, int32_t entry) { bytes = loadPak(name, entry, &size); }
    ~PakData() { free(bytes); }
    // Not copyable, so the block is freed once.
    PakData(const PakData&) = delete;
    PakData& operator=(const PakData&) = delete;
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes); }
};

// The first 768 bytes of a KVD_RESS entry, as stored. The size is asked
// first: loadPak hands out a zeroed block for an entry that is not there.
bool loadPaletteEntry(int32_t entry, uint8_t palette[768])
{
    if (getPakSize("KVD_RESS", entry) < 768)
        return false;
    PakData data("KVD_RESS", entry);
    if (!data.bytes || data.size < 768)
        return false;
    memcpy(palette, data.bytes, 768);
    return true;
}

// The game palette: KVD_RESS entry 3, converted.
bool loadGamePalette(uint8_t palette[768])
{
    if (!loadPaletteEntry(3, palette))
        return false;
    convertGamePalette(palette);
    return true;
}

bool makeFolder(const std::string& folder)
{
    std::error_code ec;
    // The error_code overloads do not throw. Success is judged by the folder existing afterwards,
    // so a folder that is already there counts.
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

bool start(ExportState& e, void (*run)(int32_t), int32_t argument)
{
    // The early test and the compare_exchange together let only one caller move state to 1; a
    // finished or failed export may be started again.
    int32_t expected = e.state.load();
    if (expected == 1 || !e.state.compare_exchange_strong(expected, 1))
        return false;
    // count is reset only after winning the state. The thread is detached and reports by setting
    // state to 2 or 3 itself.
    e.count = 0;
    std::thread(run, argument).detach();
    return true;
}

std::string archiveName(const char* prefix, int32_t floor)
{
    char name[16];
    // A two-digit floor: ("CAMERA", 3) gives "CAMERA03".
    snprintf(name, sizeof name, "%s%02d", prefix, floor);
    return name;
}

// --- Background export ---

void runBackgroundExport(int32_t game)
{
    uint8_t palette[768];
    if (!loadGamePalette(palette)) {
        printf("[MAIN] Background export: the game palette (KVD_RESS 3) could not be read\n");
        // Without the palette nothing is written.
        s_backgrounds.state = 3;
        return;
    }
    const std::string folder = getExportsFolder();
    if (!makeFolder(folder)) {
        printf("[MAIN] Background export: cannot create %s\n", folder.c_str());
        s_backgrounds.state = 3;
        return;
    }
    for (int32_t floor = 0; floor < 32; ++floor) {
        const std::string name = archiveName("CAMERA", floor);
        const int32_t n = getPakNumFiles(name.c_str());
        // Archives reporting fewer than 1 entry or more than 4096 are skipped.
        if (n < 1 || n > 4096) continue;
        for (int32_t e = 0; e < n; ++e)
            if (exportCameraPicture(folder, name.c_str(), e, palette, game)) ++s_backgrounds.count;
    }
    // For game 0 the KVD_RESS pictures are listed by number; 15 to 19 are the ones
    // specialPictureOf pairs with cameras.
    if (game == 0) {
        for (int32_t e : {15, 16, 17, 18, 19})
            if (exportCameraPicture(folder, "KVD_RESS", e, palette, 0)) ++s_backgrounds.count;
        uint8_t second[768];
        // Entry 2 uses KVD_RESS entry 1's palette as stored, or the game palette when entry 1
        // holds under 768 bytes.
        if (!loadPaletteEntry(1, second)) memcpy(second, palette, 768);
        for (int32_t e : {2, 6, 7, 8, 10, 11, 12, 13, 14})
            if (exportCameraPicture(folder, "KVD_RESS", e, e == 2 ? second : palette, 0)) ++s_backgrounds.count;
    } else if (game >= 1 && game <= 3) {
        // Later games export up to 256 KVD_RESS entries, each with its own palette where the entry
        // carries one (see exportCameraPicture).
        const int32_t n = std::min(getPakNumFiles("KVD_RESS"), 256);
        for (int32_t e = 0; e < n; ++e)
            if (exportCameraPicture(folder, "KVD_RESS", e, palette, game)) ++s_backgrounds.count;
    }
    printf("[MAIN] Background export: %d pictures in %s\n", s_backgrounds.count.load(), folder.c_str());
    // Set last, so the count is final once a poller sees 2.
    s_backgrounds.state = 2;
}

// --- Mask export ---

struct MaskSource {
    std::string name;
    int32_t index = 0;
    // The background the guide is drawn on; without one, only the mask file is written.
    std::optional<std::vector<uint8_t>> picture;
};

struct MaskRun {
    std::string masksFolder, guidesFolder;
    const uint8_t* palette = nullptr;
    std::vector<MaskSource> sources;
};

// MaskSink for both readers. It writes the mask once per source, so a special camera also gets a
// pair named after KVD_RESS. It always returns true, so reading never stops early.
bool exportToSources(void* context, int32_t view, int32_t mask, const uint8_t* buffer)
{
    MaskRun& run = *static_cast<MaskRun*>(context);
    for (const MaskSource& s : run.sources)
        if (exportMaskWithGuide(run.masksFolder, run.guidesFolder, s.name.c_str(), s.index, view, mask, buffer,
                                s.picture ? s.picture->data() : nullptr, run.palette))
            ++s_masks.count;
    return true;
}

// The first game's special cameras shown with a picture of KVD_RESS too.
int32_t specialPictureOf(int32_t floor, int32_t camera)
{
    // Each row is {floor, camera, KVD_RESS entry}: floor 6, camera 5 gives 18.
    static const int32_t kSpecial[][3] = {{6, 0, 17}, {6, 5, 18}, {6, 8, 19}, {7, 0, 15}, {7, 1, 16}};
    for (const auto& s : kSpecial)
        if (s[0] == floor && s[1] == camera) return s[2];
    return -1;
}

void runMaskExport(int32_t game)
{
    uint8_t palette[768] = {};
    // A palette that fails to load is zeroed, and guides are still written with it.
    if (!loadGamePalette(palette)) memset(palette, 0, sizeof palette);
    const std::string root = getExportsFolder();
    MaskRun run;
    run.masksFolder = root + "masks/";
    run.guidesFolder = root + "masks_guides/";
    run.palette = palette;
    for (const std::string& folder : {run.masksFolder, run.guidesFolder})
        if (!makeFolder(folder)) {
            printf("[MAIN] Mask export: cannot create %s\n", folder.c_str());
            s_masks.state = 3;
            return;
        }
    for (int32_t floor = 0; floor < 32; ++floor) {
        const std::string cameras = archiveName("CAMERA", floor);
        // Later games keep masks in MASKnn, entry e belonging to camera e of CAMERAnn. Entries
        // whose size is 0 or less are skipped before loading.
        if (game >= 1) {
            const std::string masks = archiveName("MASK", floor);
            const int32_t n = std::min(getPakNumFiles(masks.c_str()), 4096);
            for (int32_t e = 0; e < n; ++e) {
                if (getPakSize(masks.c_str(), e) <= 0) continue;
                PakData entry(masks.c_str(), e);
                if (!entry.bytes) continue;
                run.sources = {{cameras, e, loadPictureEntry(cameras.c_str(), e)}};
                readLaterGameMasks(entry.data(), entry.size, exportToSources, &run);
            }
            continue;
        }
        // The first game keeps them in entry 1 of ETAGEnn: one 32-bit offset per camera to its
        // record, checked here for the 20 bytes readFirstGameMasks needs.
        const std::string floorName = archiveName("ETAGE", floor);
        if (getPakNumFiles(floorName.c_str()) <= 1) continue;
        PakData block(floorName.c_str(), 1);
        if (!block.bytes) continue;
        const int32_t n = std::min(getPakNumFiles(cameras.c_str()), 4096);
        for (int32_t c = 0; c < n; ++c) {
            bool ok = true;
            const uint32_t record = entryU32At(block.data(), block.size, size_t(c) * 4, ok);
            if (!ok || record > block.size || block.size - record < 20) continue;
            run.sources = {{cameras, c, loadPictureEntry(cameras.c_str(), c)}};
            const int32_t special = specialPictureOf(floor, c);
            if (special >= 0) run.sources.push_back({"KVD_RESS", special, loadPictureEntry("KVD_RESS", special)});
            readFirstGameMasks(block.data(), block.size, record, exportToSources, &run);
        }
    }
    printf("[MAIN] Mask export: %d masks in %s (guides in %s)\n", s_masks.count.load(), run.masksFolder.c_str(),
           run.guidesFolder.c_str());
    s_masks.state = 2;
}

// --- Sequence export ---

void runSequenceExport(int32_t)
{
    int32_t total = 0;
    const std::string root = getExportsFolder();
    for (int32_t n = 0;; ++n) {
        const std::string name = getSequenceName(n);
        if (name.empty()) break;
        const int32_t entries = getPakNumFiles(name.c_str());
        if (entries < 1 || entries > 4096) continue;
        // Entry 0 must hold a 768-byte palette followed by a whole 64,000-byte frame; the size is
        // checked before loading and again on the loaded block.
        if (getPakSize(name.c_str(), 0) < 64768) continue;
        std::vector<uint8_t> frame(kPixels);
        uint8_t palette[768];
        {
            PakData first(name.c_str(), 0);
            if (!first.bytes || first.size < 64768) continue;
            memcpy(palette, first.bytes, 768);
            memcpy(frame.data(), first.bytes + 768, kPixels);
        }
        convertGamePalette(palette);
        const std::string folder = root + "sequences/" + name + "/";
        if (!makeFolder(folder)) continue;
        for (int32_t i = 0; i < entries; ++i) {
            // Each later entry updates the running frame. A first word above 63,999 with at least
            // 64,000 bytes is a whole frame; anything else is a delta decoded from byte 4 onto the
            // previous frame. An entry under 4 bytes leaves the frame as it was.
            if (i > 0) {
                PakData entry(name.c_str(), i);
                // A failed load ends this sequence; the frames before it stay written.
                if (!entry.bytes) break;
                bool ok = true;
                const uint32_t head = entryU32At(entry.data(), entry.size, 0, ok);
                if (ok && head > 63999 && entry.size >= kPixels)
                    memcpy(frame.data(), entry.bytes, kPixels);
                else if (ok)
                    decodeSequenceDelta(entry.data() + 4, entry.size - 4, frame.data());
            }
            char file[16];
            // Frames are named from 000.png in entry order.
            snprintf(file, sizeof file, "%03d.png", i);
            if (writePalettedPng(folder + file, frame.data(), palette)) ++total;
        }
        printf("[MAIN] Background export: sequence %s, %d frames\n", name.c_str(), entries);
    }
    s_sequences.count = total;
    printf("[MAIN] Sequence export: %d frames in %ssequences/\n", total, root.c_str());
    // Failed unless at least one frame was written across all sequences.
    s_sequences.state = total >= 1 ? 2 : 3;
}

} // namespace

// --- Pictures ---

bool writePalettedPng(const std::string& path, const uint8_t* pixels, const uint8_t* palette)
{
    std::vector<uint8_t> rgb(kPixels * 3);
    // Each index picks 3 bytes of the palette; 960 is the row stride (320 x 3).
    for (size_t i = 0; i < kPixels; ++i) memcpy(&rgb[i * 3], palette + pixels[i] * 3, 3);
    const std::string png = encodePng(rgb.data(), 320, 200, 3, 960);
    // An empty encode counts as failure; the file goes through writeFileAtomically.
    return !png.empty() && writeFileAtomically(path, png);
}

std::optional<std::vector<uint8_t>> loadPictureEntry(const char* name, int32_t entry)
{
    PakData data(name, entry);
    if (!data.bytes || data.size < kPixels) return std::nullopt;
    // A 64,770-byte entry carries a 770-byte header before its pixels; any other size of at least
    // 64,000 bytes starts with them.
    const size_t offset = data.size == 64770 ? 770 : 0;
    return std::vector<uint8_t>(data.bytes + offset, data.bytes + offset + kPixels);
}

bool exportCameraPicture(const std::string& folder, const char* name, int32_t entry, const uint8_t* palette,
                         int32_t gameIndex)
{
    // The size is asked before loading, as in loadPaletteEntry.
    const int32_t size = getPakSize(name, entry);
    if (size < int32_t(kPixels)) return false;
    PakData data(name, entry);
    if (!data.bytes || data.size < kPixels) return false;
    uint8_t own[768];
    const uint8_t* pal = palette;
    // For later games, an entry of at least 64,768 bytes carries its own palette right after the
    // 64,000 pixels, and that palette replaces the given one.
    if (gameIndex > 0 && data.size >= 64768) {
        memcpy(own, data.bytes + kPixels, 768);
        convertGamePalette(own);
        pal = own;
    }
    char file[48];
    // For example CAMERA03_007.png.
    snprintf(file, sizeof file, "%s_%03d.png", name, entry);
    const size_t offset = data.size == 64770 ? 770 : 0;
    return writePalettedPng(folder + file, data.data() + offset, pal);
}

bool exportMaskWithGuide(const std::string& masksFolder, const std::string& guidesFolder, const char* name,
                         int32_t index, int32_t roomView, int32_t mask, const uint8_t* maskBuffer,
                         const uint8_t* background, const uint8_t* palette)
{
    char file[96];
    snprintf(file, sizeof file, "%s_%03d_mask_%d_%d", name, index, roomView, mask);
    const std::string png = encodePng(maskBuffer, 320, 200, 1, 320);
    // The greyscale mask is written first; if that fails, nothing else is written and the result
    // is false.
    if (png.empty() || !writeFileAtomically(masksFolder + file + ".png", png)) return false;
    if (background) {
        std::vector<uint8_t> rgb(kPixels * 3);
        for (size_t i = 0; i < kPixels; ++i) {
            uint8_t* p = &rgb[i * 3];
            memcpy(p, palette + background[i] * 3, 3);
            // Masked pixels are tinted red: red becomes (r + 510) / 3, at least 170, while green
            // and blue drop to a third. r = 30 gives 180.
            if (maskBuffer[i]) {
                p[0] = uint8_t((p[0] + 510) / 3);
                p[1] = uint8_t(p[1] / 3);
                p[2] = uint8_t(p[2] / 3);
            }
        }
        const std::string guide = encodePng(rgb.data(), 320, 200, 3, 960);
        // A failed guide still returns true; only the mask file decides the result.
        if (!guide.empty()) writeFileAtomically(guidesFolder + file + "_guide.png", guide);
    }
    return true;
}

// --- Control ---

void startBackgroundExport()
{
    start(s_backgrounds, runBackgroundExport, gameId);
}

void startMaskExport()
{
    // Tested before the game check, so a running export's state is not overwritten with 3.
    if (s_masks.state.load() == 1) return;
    // Only game ids 0 to 3 are accepted; runMaskExport reads MASKnn archives for 1 and up and
    // ETAGEnn records for 0.
    if (gameId < 0 || gameId > 3) {
        printf("[MAIN] Mask export: only Noctavel 1, 2 and 3 and Vethra\n");
        s_masks.state = 3;
        return;
    }
    start(s_masks, runMaskExport, gameId);
}

void startSequenceExport()
{
    start(s_sequences, runSequenceExport, 0);
}

int32_t getBackgroundExportState() { return s_backgrounds.state.load(); }
int32_t getMaskExportState() { return s_masks.state.load(); }
int32_t getSequenceExportState() { return s_sequences.state.load(); }
int32_t getBackgroundExportCount() { return s_backgrounds.count.load(); }
int32_t getMaskExportCount() { return s_masks.count.load(); }
int32_t getSequenceExportCount() { return s_sequences.count.load(); }

bool isExportRunning()
{
    // True while any of the three workers runs.
    return s_backgrounds.state.load() == 1 || s_masks.state.load() == 1 || s_sequences.state.load() == 1;
}

bool gameHasSequences()
{
    return !getSequenceName(0).empty();
}

void installPictureExportServices()
{
    // Fills the function table that other code calls the exports through; it must run before those
    // calls.
    pictureExports.isExportRunning = isExportRunning;
    pictureExports.startBackgroundExport = startBackgroundExport;
    pictureExports.getBackgroundExportState = getBackgroundExportState;
    pictureExports.getBackgroundExportCount = getBackgroundExportCount;
    pictureExports.startMaskExport = startMaskExport;
    pictureExports.getMaskExportState = getMaskExportState;
    pictureExports.getMaskExportCount = getMaskExportCount;
    pictureExports.gameHasSequences = gameHasSequences;
    pictureExports.startSequenceExport = startSequenceExport;
    pictureExports.getSequenceExportState = getSequenceExportState;
    pictureExports.getSequenceExportCount = getSequenceExportCount;
}
