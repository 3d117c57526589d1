// Replacement backgrounds, full-screen pictures, sequence frames and masks.
#include "render/customPictures.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "data/folders.h"
#include "data/pak.h"
#include "platform/config.h"
#include "platform/hooks.h"
#include "platform/renderer.h"
#include "render/decodeAhead.h"
#include "render/exports.h"
#include "render/masks.h"
#include "render/sequence.h"
#include "world/floor.h"
#include "world/room.h"

// Keeps two picture slots, a camera background and a full-screen picture or sequence frame, each
// holding the game's own 320x200 palette-index picture as an R8U texture and, when a matching
// replacement file exists, an RGBA8 texture decoded through the decode-ahead cache. The game's
// hooks pass pictures to setCustomPictureSource, which reloads the replacement only when the name,
// index or kind changed. updateCustomPictures loads slots not yet tried and, at most every half
// second, rechecks files by write time and size. Masks are kept per room view and mask number, and
// their file names follow the current background. getActiveCustomPicture picks the slot the
// renderer draws, if any.
CustomPicture customBackgroundSlot;
CustomPicture customScreenSlot;
std::vector<CustomMaskEntry> customMasks;
// Set by onBackgroundUpload when the uploaded picture matches the screen slot's source; cleared
// whenever a new background, screen picture or sequence frame arrives.
bool fullScreenShown = false;
double (*customPictureClock)() = nullptr;

namespace {

namespace fs = std::filesystem;

// 320 x 200, one byte per pixel.
constexpr uint32_t kPixels = 64000;
constexpr uint64_t kSourceFlags = BGFX_SAMPLER_MIN_POINT | BGFX_SAMPLER_MAG_POINT | BGFX_SAMPLER_MIP_POINT;
constexpr uint64_t kClampFlags = BGFX_SAMPLER_U_CLAMP | BGFX_SAMPLER_V_CLAMP;
// -1 means no check yet, so the first update after a reset checks at once.
double s_lastCheck = -1.0;
uint64_t s_maskDecodes = 0;

double now()
{
    if (customPictureClock) return customPictureClock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Never throws: a file gone between two questions counts as missing.
bool entryExists(const fs::path& path)
{
    std::error_code ec;
    // symlink_status does not follow links, so a link counts as present even when its target is
    // gone; any error gives false.
    return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

fs::file_time_type writeTime(const fs::path& path)
{
    std::error_code ec;
    fs::file_time_type t = fs::last_write_time(path, ec);
    // An error gives min(), the value the slots and masks start with.
    return ec ? fs::file_time_type::min() : t;
}

uintmax_t sizeOf(const fs::path& path)
{
    std::error_code ec;
    const uintmax_t n = fs::file_size(path, ec);
    return ec ? 0 : n;
}

// The file is the one last tried: same write time, same size.
bool sameFile(const fs::path& path, fs::file_time_type time, uintmax_t size)
{
    // Both must match; a file rewritten in place within the clock's resolution still differs by
    // size in most cases.
    return writeTime(path) == time && sizeOf(path) == size;
}

void destroyTexture(bgfx::TextureHandle& handle)
{
    if (bgfx::isValid(handle)) bgfx::destroy(handle);
    // The handle is always reset, so calling this twice is harmless.
    handle = BGFX_INVALID_HANDLE;
}

void dropCustomTexture(CustomPicture& slot)
{
    destroyTexture(slot.customTexture);
    slot.width = slot.height = 0;
    // The source texture and tried are kept; clearing failed lets the next check retry the file.
    slot.failed = false;
}

void dropMaskTextures()
{
    for (CustomMaskEntry& e : customMasks) {
        destroyTexture(e.texture);
        // Entries and their game masks stay; with loaded and failed both false, the next periodic
        // check reloads any file present.
        e.loaded = e.failed = false;
    }
}

void clearMasks()
{
    for (CustomMaskEntry& e : customMasks) destroyTexture(e.texture);
    // Unlike dropMaskTextures the entries themselves go, as they belong to the background being
    // left.
    customMasks.clear();
}

// The texture's memory keeps the decoded picture alive until the renderer
// has uploaded it, whatever happens to the cache or the slot meanwhile.
void releasePicture(void*, void* userData)
{
    // userData is the heap shared_ptr made in loadCustomPicture; deleting it drops that one
    // reference.
    delete static_cast<std::shared_ptr<DecodedPicture>*>(userData);
}

std::string extensionOf(const fs::path& path)
{
    return path.extension().string();
}

void requestAhead(const fs::path& path)
{
    std::error_code ec;
    const fs::file_time_type t = fs::last_write_time(path, ec);
    // Only warms the cache; the returned picture is discarded, and a file whose time cannot be
    // read is skipped.
    if (!ec) requestDecode(path, t);
}

} // namespace

// --- Names and files ---

fs::path findCustomPictureFile(const std::string& name)
{
    // Tried in this order; the first present wins.
    static const char* const kExtensions[] = {".png", ".jpg", ".jpeg", ".PNG", ".JPG", ".JPEG"};
    const std::string base = std::string(getBackgroundsFolder()) + name;
    for (const char* ext : kExtensions) {
        fs::path candidate = base + ext;
        if (entryExists(candidate)) return candidate;
    }
    // When none exists the .png name is returned, so callers still check entryExists.
    return base + ".png";
}

std::string customPictureName(const CustomPicture& slot)
{
    char text[64];
    // Name "CAMERA03", index 5 gives "CAMERA03_005"; sequence "INTRO", frame 12 gives
    // "sequences/INTRO/012".
    if (slot.isSequence)
        snprintf(text, sizeof text, "sequences/%s/%03d", slot.name, slot.index);
    else
        snprintf(text, sizeof text, "%s_%03d", slot.name, slot.index);
    return text;
}

void createCustomFolders()
{
    std::error_code ec;
    // Errors are ignored; masks and exports folders are made only when the user folder is usable.
    fs::create_directories(getBackgroundsFolder(), ec);
    if (isUserFolderUsable()) {
        fs::create_directories(getMasksFolder(), ec);
        fs::create_directories(getExportsFolder(), ec);
    }
}

// --- Slots ---

bool setCustomPictureSource(CustomPicture& slot, const char* name, int32_t index, const uint8_t* picture,
                            bool isSequence)
{
    // Compared before the fields are overwritten, on at most 15 characters, as many as the %.15s
    // below stores.
    const bool same = index == slot.index && isSequence == slot.isSequence && strncmp(name, slot.name, 15) == 0;
    slot.isSequence = isSequence;
    snprintf(slot.name, sizeof slot.name, "%.15s", name);
    slot.index = index;
    // Copied and uploaded even when nothing else changed, so the R8U texture always holds the
    // latest game picture; picture must hold 64000 bytes.
    memcpy(slot.source.data(), picture, kPixels);
    if (!bgfx::isValid(slot.sourceTexture))
        slot.sourceTexture = bgfx::createTexture2D(320, 200, false, 1, bgfx::TextureFormat::R8U, kSourceFlags);
    if (bgfx::isValid(slot.sourceTexture))
        bgfx::updateTexture2D(slot.sourceTexture, 0, 0, 0, 0, 320, 200, bgfx::copy(picture, kPixels));
    // Same picture: the replacement texture is left as it is.
    if (same) return false;
    slot.tried = false;
    if (gameConfig.customBackgrounds)
        loadCustomPicture(slot);
    else
        dropCustomTexture(slot);
    return true;
}

void loadCustomPicture(CustomPicture& slot)
{
    dropCustomTexture(slot);
    // Set before any return so updateCustomPictures does not retry every frame;
    // refreshCustomPicture handles later file changes.
    slot.tried = true;
    if (slot.index < 0) return;
    const fs::path path = findCustomPictureFile(customPictureName(slot));
    if (!entryExists(path)) return;
    slot.fileTime = writeTime(path);
    slot.fileSize = sizeOf(path);
    // A cached picture with the same time and size is reused; otherwise a decode is submitted, and
    // wait() blocks the game thread until it is done.
    std::shared_ptr<DecodedPicture> picture = requestDecode(path, slot.fileTime);
    const bool readyAtOnce = picture->isReady();
    const auto start = std::chrono::steady_clock::now();
    picture->wait();
    const int waited = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                               .count());
    // A file we cannot use is tried again when it changes, not at every
    // check: the decode cache may have let it go, and the line would repeat.
    if (!picture->pixels) {
        slot.failed = true;
        printf("[MAIN] Custom background %s could not be read (%s)\n", path.string().c_str(), picture->error.c_str());
        return;
    }
    const float r = float(picture->width) / float(picture->height);
    // A little below 4/3: 1920x1080 (1.78) passes, 638x480 (1.329) passes, 1024x1024 (1.0) is
    // refused.
    if (r < 1.3233334f) {
        slot.failed = true;
        printf("[MAIN] Custom background %s is narrower than 4:3 (%dx%d): not used\n", path.string().c_str(),
               picture->width, picture->height);
        return;
    }
    const uint32_t bytes = uint32_t(picture->width) * uint32_t(picture->height) * 4;
    // makeRef does not copy; the extra shared_ptr keeps the pixels alive even if the cache drops
    // the picture first.
    slot.customTexture = bgfx::createTexture2D(uint16_t(picture->width), uint16_t(picture->height), false, 1,
                                               bgfx::TextureFormat::RGBA8, kClampFlags,
                                               bgfx::makeRef(picture->pixels, bytes, releasePicture,
                                                             new std::shared_ptr<DecodedPicture>(picture)));
    // Here failed stays false and customTexture invalid, so the next periodic check tries again.
    if (!bgfx::isValid(slot.customTexture)) return;
    slot.width = picture->width;
    slot.height = picture->height;
    // 1920x1200 (1.6) counts as 16:10 and is shown uncropped by getCustomBackgroundView.
    slot.is16by10 = r > 1.59f && r < 1.61f;
    const std::string name = customPictureName(slot), ext = extensionOf(path);
    if (readyAtOnce)
        printf("[MAIN] Custom background %s%s (%dx%d, decoded ahead)\n", name.c_str(), ext.c_str(), slot.width,
               slot.height);
    else
        printf("[MAIN] Custom background %s%s (%dx%d, waited %d ms)\n", name.c_str(), ext.c_str(), slot.width,
               slot.height, waited);
}

void refreshCustomPicture(CustomPicture& slot)
{
    if (slot.index < 0) return;
    const fs::path path = findCustomPictureFile(customPictureName(slot));
    if (entryExists(path)) {
        // A file already loaded, or already failed, is reloaded only when its time or size
        // changed.
        if ((bgfx::isValid(slot.customTexture) || slot.failed) && sameFile(path, slot.fileTime, slot.fileSize))
            return;
        loadCustomPicture(slot);
    } else {
        // tried stays true: a file that reappears is picked up by a later check, not by the
        // untried path.
        dropCustomTexture(slot);
    }
}

// --- Masks ---

static fs::path maskPath(const CustomMaskEntry& entry)
{
    char text[96];
    // Background "CAMERA03" index 5, room view 2, mask 1 gives "CAMERA03_005_mask_2_1.png".
    snprintf(text, sizeof text, "%s_%03d_mask_%d_%d.png", customBackgroundSlot.name, customBackgroundSlot.index,
             entry.roomView, entry.mask);
    return fs::path(std::string(getMasksFolder()) + text);
}

void loadCustomMask(CustomMaskEntry& entry)
{
    destroyTexture(entry.texture);
    // Reset before any return, so a removed file leaves no stale texture behind.
    entry.loaded = entry.failed = false;
    const fs::path path = maskPath(entry);
    if (!entryExists(path)) return;
    entry.fileTime = writeTime(path);
    entry.fileSize = sizeOf(path);
    // Decoded here on the game thread: a large file costs a frame or more.
    ++s_maskDecodes;
    DecodedImage image = decodeImageFile(path, 1);
    if (!image.pixels) {
        // Tried again when the file changes, not at every check.
        entry.failed = true;
        printf("[MAIN] Custom mask %s could not be read (%s)\n", path.string().c_str(), image.error.c_str());
        return;
    }
    entry.loaded = true;
    entry.texture = bgfx::createTexture2D(uint16_t(image.width), uint16_t(image.height), false, 1,
                                          bgfx::TextureFormat::R8, kClampFlags,
                                          bgfx::copy(image.pixels, uint32_t(image.width) * uint32_t(image.height)));
    freeDecodedImage(image);
    const float r = float(image.width) / float(image.height);
    // A wider band than for pictures: 1.57 to 1.63.
    entry.is16by10 = r > 1.57f && r < 1.63f;
    printf("[MAIN] Custom mask %s (%dx%d)\n", path.filename().string().c_str(), image.width, image.height);
}

// The four rectangle values are not used; an existing entry for this room view and mask is updated
// in place, else one is appended.
void onMaskBuilt(int32_t roomView, int32_t mask, const uint8_t* maskPicture, int32_t, int32_t, int32_t, int32_t)
{
    for (CustomMaskEntry& e : customMasks)
        if (e.roomView == roomView && e.mask == mask) {
            destroyTexture(e.texture);
            e.loaded = false;
            e.maskPicture.assign(maskPicture, maskPicture + kPixels);
            if (gameConfig.customBackgrounds) loadCustomMask(e);
            return;
        }
    CustomMaskEntry e;
    e.roomView = roomView;
    e.mask = mask;
    e.maskPicture.assign(maskPicture, maskPicture + kPixels);
    customMasks.push_back(std::move(e));
    // back() is the entry just pushed.
    if (gameConfig.customBackgrounds) loadCustomMask(customMasks.back());
}

bgfx::TextureHandle getCustomMaskTexture(int32_t roomView, int32_t mask, bool* is16by10)
{
    if (is16by10) *is16by10 = false;
    // Masks apply only while the background slot is the one drawn; with a full-screen picture
    // shown none is returned.
    if (getActiveCustomPicture() != &customBackgroundSlot) return BGFX_INVALID_HANDLE;
    for (const CustomMaskEntry& e : customMasks)
        if (e.roomView == roomView && e.mask == mask) {
            if (is16by10) *is16by10 = e.is16by10;
            return e.texture;
        }
    return BGFX_INVALID_HANDLE;
}

// --- Hooks ---

void prefetchRoomCustomBackgrounds()
{
    // No room, or an index past the list: nothing to prefetch.
    if (currentRoom < 0 || size_t(currentRoom) >= rooms.size()) return;
    for (int16_t camera : rooms[size_t(currentRoom)].cameras) {
        char name[32];
        // Floor 3, camera 5 gives "CAMERA03_005".
        snprintf(name, sizeof name, "CAMERA%02d_%03d", currentFloor, camera);
        requestAhead(findCustomPictureFile(name));
    }
}

void onBackgroundLoaded(const char* name, int32_t camera, const uint8_t* picture)
{
    fullScreenShown = false;
    // Checked before setCustomPictureSource overwrites the name and index it compares against.
    if (camera != customBackgroundSlot.index || strncmp(name, customBackgroundSlot.name, 15) != 0) clearMasks();
    setCustomPictureSource(customBackgroundSlot, name, camera, picture, false);
    // The current camera was already requested by the load above, so its request here finds the
    // cache entry.
    if (gameConfig.customBackgrounds) prefetchRoomCustomBackgrounds();
}

void onScreenPictureLoaded(const char* name, int32_t entry, const uint8_t*)
{
    const int32_t size = getPakSize(name, entry);
    // Entries shorter than one picture are ignored.
    if (size < int32_t(kPixels)) return;
    size_t loaded = 0;
    char* data = loadPak(name, entry, &loaded);
    if (!data) return;
    // An entry of exactly 64770 bytes has its first 770 skipped; any other size is read from its
    // start.
    const size_t offset = size == 64770 ? 770 : 0;
    if (loaded >= offset + kPixels)
        setCustomPictureSource(customScreenSlot, name, entry, reinterpret_cast<uint8_t*>(data) + offset, false);
    // setCustomPictureSource copies the pixels, so the buffer can go.
    free(data);
    fullScreenShown = false;
}

void onSequenceFrameNamed(const char* name, int32_t frame, const uint8_t* picture)
{
    setCustomPictureSource(customScreenSlot, name, frame, picture, true);
    fullScreenShown = false;
    if (!gameConfig.customBackgrounds) return;
    // The next four frames are requested ahead: frame 10 asks for 11 to 14.
    for (int32_t next = frame + 1; next <= frame + 4; ++next) {
        char text[64];
        // %.15s matches the name as the slot stores it.
        snprintf(text, sizeof text, "sequences/%.15s/%03d", name, next);
        const fs::path path = findCustomPictureFile(text);
        if (entryExists(path)) requestAhead(path);
    }
}

void onSequenceFrame(int32_t sequence, int32_t frame, const uint8_t* picture)
{
    const std::string name = getSequenceName(sequence);
    onSequenceFrameNamed(name.c_str(), frame, picture);
}

void onBackgroundUpload(const uint8_t* picture)
{
    // The screen slot has never held a picture.
    if (customScreenSlot.index == -1) return;
    int32_t differing = 0;
    for (uint32_t i = 0; i < kPixels; ++i) differing += picture[i] != customScreenSlot.source[i];
    // Fewer than 32000 differing bytes, half of the picture, counts as showing the screen slot's
    // picture.
    fullScreenShown = differing < 32000;
}

CustomPicture* getActiveCustomPicture()
{
    if (!gameConfig.customBackgrounds) return nullptr;
    // The full-screen picture wins over the background; the background needs the main loop and no
    // document on screen.
    if (fullScreenShown && bgfx::isValid(customScreenSlot.customTexture) &&
        bgfx::isValid(customScreenSlot.sourceTexture))
        return &customScreenSlot;
    if (bgfx::isValid(customBackgroundSlot.customTexture) && bgfx::isValid(customBackgroundSlot.sourceTexture) &&
        inMainLoop)
        return documentShown ? nullptr : &customBackgroundSlot;
    return nullptr;
}

bool getCustomBackgroundView(CustomBackgroundView* view)
{
    CustomPicture* slot = getActiveCustomPicture();
    if (!slot || !view) return false;
    view->customTexture = slot->customTexture;
    view->sourceTexture = slot->sourceTexture;
    view->uStart = 0.0f;
    view->uEnd = 1.0f;
    // Wider than 4:3 and not 16:10 is cropped to a centred 4:3: 1920x1080 gives 1440 wide, x = 480
    // * 0.5 / 1920 = 0.125, so u runs 0.125 to 0.875.
    if (slot->width > 0 && slot->height >= 1 && !slot->is16by10 && slot->width > slot->height * 4 / 3) {
        const float x = float(slot->width - slot->height * 4 / 3) * 0.5f / float(slot->width);
        view->uStart = x;
        view->uEnd = 1.0f - x;
    }
    return true;
}

void updateCustomPictures()
{
    // Turning the option off keeps source textures and game masks but drops replacements and the
    // cache; clearing tried makes turning it on reload both slots.
    if (!gameConfig.customBackgrounds) {
        dropCustomTexture(customBackgroundSlot);
        dropCustomTexture(customScreenSlot);
        clearDecodeCache();
        customBackgroundSlot.tried = customScreenSlot.tried = false;
        dropMaskTextures();
        return;
    }
    if (customBackgroundSlot.index >= 0 && !customBackgroundSlot.tried) {
        loadCustomPicture(customBackgroundSlot);
        // Masks are reloaded with the background because their file names come from its name and
        // index.
        for (CustomMaskEntry& e : customMasks) loadCustomMask(e);
    }
    if (customScreenSlot.index >= 0 && !customScreenSlot.tried) loadCustomPicture(customScreenSlot);
    const double t = now();
    // Files are checked at most twice a second.
    if (s_lastCheck >= 0.0 && t - s_lastCheck < 0.5) return;
    s_lastCheck = t;
    refreshCustomPicture(customBackgroundSlot);
    refreshCustomPicture(customScreenSlot);
    for (CustomMaskEntry& e : customMasks) {
        const fs::path path = maskPath(e);
        if (entryExists(path)) {
            if ((e.loaded || e.failed) && sameFile(path, e.fileTime, e.fileSize)) continue;
            loadCustomMask(e);
        } else {
            destroyTexture(e.texture);
            e.loaded = e.failed = false;
        }
    }
}

void installCustomPictureHooks()
{
    hookBackgroundLoaded = onBackgroundLoaded;
    hookScreenPictureLoaded = onScreenPictureLoaded;
    hookSequenceFrame = onSequenceFrame;
    platformHooks.hookCustomPictureUpdate = updateCustomPictures;
    platformHooks.hookCustomBackgroundQuery = getCustomBackgroundView;
    // Stored untyped, so the caller must call each through exactly these signatures.
    platformHooks.hookCustomMaskQuery = reinterpret_cast<void*>(&getCustomMaskTexture);
    platformHooks.hookBackgroundUpload = reinterpret_cast<void*>(&onBackgroundUpload);
    platformHooks.hookMaskBuilt = reinterpret_cast<void*>(&onMaskBuilt);
    installPictureExportServices();
    createCustomFolders();
}

void resetCustomPictures()
{
    for (CustomPicture* slot : {&customBackgroundSlot, &customScreenSlot}) {
        dropCustomTexture(*slot);
        destroyTexture(slot->sourceTexture);
        *slot = CustomPicture{};
    }
    clearMasks();
    fullScreenShown = false;
    s_lastCheck = -1.0;
    s_maskDecodes = 0;
    // Pictures already handed to textures survive this, through the references taken in
    // loadCustomPicture.
    clearDecodeCache();
}

uint64_t customMaskDecodes()
{
    return s_maskDecodes;
}
