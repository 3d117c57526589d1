// Camera set-up: background and palette, masks of both forms, projection,
// and the camera helpers of the close-up screens.
//   --- Background ---          loadCameraBackground and its replacement tables
//   --- Masks, later games ---  loadCameraMasks, isMaskPixelSet
//   --- Masks, first game ---   loadCameraMasksFirstGame
//   --- Projection ---          setCameraAngles .. rotatePoint, captureSnapshot
//   --- setupCamera ---
#include "world/camera.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/pak.h"
#include "platform/hooks.h"
#include "render/frame.h"
#include "render/services.h"
#include "render/snapshot.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/room.h"
#include "world/sineTable.h"
#include "world/thirdGame.h"

CameraAngles cameraAngles;
CameraPosition cameraPosition;
Projection projection;
uint8_t backgroundChanged = 0;
// setupCamera sets this to 2 when cameraSetupNeeded is 2. Otherwise it becomes 1, unless it is
// already 2.
int32_t drawSceneMode = 0;
std::vector<std::vector<MaskPicture>> cameraMasks;
// This is the raw mask entry; loadCameraMasks frees and replaces it on each call.
char* maskPakEntry = nullptr;
RotationAngles rotationAngles;

namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenPixels = 320 * 200;
constexpr size_t kPictureBytes = 64000;
constexpr size_t kPaletteBytes = 768;

// The bounds test is written so that pos + 4 cannot overflow. A failed read returns 0 and clears
// ok; ok is never set back to true here, so one check can cover a run of reads.
uint32_t readU32(const uint8_t* data, size_t size, size_t pos, bool& ok)
{
    if (pos > size || 4 > size - pos) {
        ok = false;
        return 0;
    }
    return static_cast<uint32_t>(data[pos]) | (static_cast<uint32_t>(data[pos + 1]) << 8) |
           (static_cast<uint32_t>(data[pos + 2]) << 16) | (static_cast<uint32_t>(data[pos + 3]) << 24);
}

uint16_t readU16(const uint8_t* data, size_t size, size_t pos, bool& ok)
{
    if (pos > size || 2 > size - pos) {
        ok = false;
        return 0;
    }
    return static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
}

// Returns 0 for an id with no CVars slot.
int32_t cvarOf(int32_t id)
{
    const int32_t slot = cvarIndexOf(id);
    return slot >= 0 && slot < static_cast<int32_t>(CVars.size()) ? CVars[slot] : 0;
}

// --- Background ---

struct ThirdGameBackground {
    int32_t define, floor, room, camera, entry;
};
// The first matching row whose define is set wins; a row whose define is 0
// does not stop the search.
constexpr ThirdGameBackground kThirdGameBackgrounds[] = {
    {5, 9, 10, 17, 61}, {5, 9, 10, 1, 62},  {6, 12, 11, 6, 63}, {6, 12, 11, 4, 64}, {6, 0, 15, 1, 5},
    {6, 0, 15, 7, 6},   {6, 0, 0, 1, 5},    {6, 0, 0, 7, 6},    {7, 3, 4, 11, 10},  {9, 1, 6, 24, 65},
    {8, 13, 13, 5, 11}, {8, 13, 14, 5, 11}, {8, 13, 13, 13, 12}, {11, 1, 0, 17, 9}, {10, 11, 6, 11, 66},
};

// Entry of "KVD_RESS" that replaces the camera's picture, or -1.
int32_t replacementBackground(int32_t camera)
{
    // The first game uses a replacement only when define 12 is exactly 1, and only for these floor
    // and camera pairs.
    if (gameId == 0 && cvarOf(12) == 1) {
        if (currentFloor == 6 && camera == 0) return 17;
        if (currentFloor == 6 && camera == 5) return 18;
        if (currentFloor == 6 && camera == 8) return 19;
        if (currentFloor == 7 && camera == 0) return 15;
        if (currentFloor == 7 && camera == 1) return 16;
    }
    if (gameId == 2 && currentFloor == 11 && cvarOf(20) != 0) {
        if (camera == 1) return 5;
        if (camera == 11) return 6;
        if (camera == 12) return 7;
        if (camera == 13) return 8;
    }
    if (gameId == 3) {
        for (const ThirdGameBackground& row : kThirdGameBackgrounds) {
            if (row.floor != currentFloor || row.room != currentRoom || row.camera != camera)
                continue;
            // Here the row's define is used directly as a CVars index, not through cvarIndexOf.
            if (row.define < static_cast<int32_t>(CVars.size()) && CVars[row.define] != 0)
                return row.entry;
        }
    }
    return -1;
}

// The 16 interface colours of the games other than the third (6-bit).
constexpr uint8_t kInterfaceColours[16][3] = {
    {0, 0, 0},    {63, 63, 63}, {12, 12, 14}, {48, 47, 63}, {35, 44, 35}, {42, 29, 42},
    {42, 33, 24}, {63, 5, 42},  {18, 20, 24}, {49, 21, 23}, {21, 37, 21}, {21, 47, 63},
    {63, 34, 21}, {43, 21, 63}, {63, 63, 33}, {63, 63, 63},
};

// --- Masks, later games ---

// Lines of a mask record from pos (after its 12-byte header): per line a u16
// run count and runs of {u8 skip, u8 length}. A line whose runs would pass
// the entry's end ends the drawing.
void drawMaskLines(const uint8_t* entry, size_t size, size_t pos, MaskPicture& m)
{
    drawMaskRuns(entry, size, pos, m.x1, m.y1, m.lineCount, m.pixels.data());
}

const char* maskArchivePrefix()
{
    // Masks switch to the NASK archives under the same second-game condition that replaces its
    // backgrounds, or on the third game's floor 1 when CVars[11] is set.
    const bool secondGameNight = gameId == 2 && currentFloor == 11 && cvarOf(20) != 0;
    const bool thirdGameAlternate = gameId == 3 && currentFloor == 1 && CVars.size() > 11 && CVars[11] != 0;
    return secondGameNight || thirdGameAlternate ? "NASK" : "MASK";
}

const Camera* currentCameraRecord()
{
    if (currentCamera < 0 || currentCamera >= static_cast<int32_t>(roomCameras.size()))
        return nullptr;
    return roomCameras[currentCamera];
}

const Room* currentRoomRecord()
{
    if (currentRoom < 0 || currentRoom >= static_cast<int32_t>(rooms.size()))
        return nullptr;
    return &rooms[currentRoom];
}

// Unfreezes the timer on every way out of the scope that holds it, including setupCamera's early
// return.
struct TimerFreeze {
    TimerFreeze() { freezeTimer(); }
    ~TimerFreeze() { unfreezeTimer(); }
};

} // namespace

void loadCameraBackground(int32_t camera)
{
    char archive[32];
    int32_t entry = replacementBackground(camera);
    if (entry >= 0) {
        snprintf(archive, sizeof(archive), "KVD_RESS");
    } else {
        // For example, floor 3 gives archive "CAMERA03", with the camera number as the entry.
        snprintf(archive, sizeof(archive), "CAMERA%02d", currentFloor);
        entry = camera;
    }
    PakEntryHeader header;
    const PakEntryStatus status = readPakEntryHeader(archive, entry, header);
    // A missing archive is fatal, but a missing entry keeps the last picture.
    if (status == PakEntryStatus::noArchive)
        fatalFileError(archive);
    if (status == PakEntryStatus::missing) {
        // A gap in a modded or damaged archive costs one picture, not the game.
        printf("[CAMERA] Background %s entry %d missing; the last picture stays\n", archive, entry);
        return;
    }
    const int32_t size = pakDecodedSize(header);
    // The size is checked from the header before anything is written into Aux.
    if (size > kAuxBufferBytes) {
        // Safety: the picture goes into Aux, which holds 65,068 bytes.
        printf("[CAMERA] Background %s entry %d is %d bytes, more than the %d of the work buffer; not loaded\n",
               archive, entry, size, kAuxBufferBytes);
        return;
    }
    if (!Aux || !loadPakToPtr(archive, entry, Aux, kAuxBufferBytes))
        fatalFileError(archive);
    // Safety: a short entry must not show the last camera's pixels or palette
    // (Camera.ShortBackgroundIsBlackBelowWhatItHolds).
    const size_t held = static_cast<size_t>(std::max(size, 0));
    // Games after the first need the 64,000-byte picture plus a 768-byte palette (64,768 bytes);
    // the first game needs only the picture.
    const size_t whole = gameId >= 1 ? kPictureBytes + kPaletteBytes : kPictureBytes;
    if (held < whole) {
        // For example, held 50,000 zeroes bytes 50,000–63,999. Because held is below whole, the
        // old palette stays.
        if (held < kPictureBytes)
            memset(Aux + held, 0, kPictureBytes - held);
        const char* outcome = held >= kPictureBytes ? "the palette kept"
                              : gameId >= 1         ? "the rest is black, the palette kept"
                                                    : "the rest is black";
        printf("[CAMERA] Background %s entry %d holds %zu bytes of %zu; %s\n", archive, entry, held, whole, outcome);
    }
    // The palette follows the picture. The third game applies setFixedColors to it; the other
    // games overwrite its first 16 colours (48 bytes) with kInterfaceColours.
    if (gameId >= 1 && held >= whole) {
        memcpy(currentPalette, Aux + kPictureBytes, kPaletteBytes);
        if (gameId == 3)
            setFixedColors(currentPalette);
        else
            memcpy(currentPalette, kInterfaceColours, sizeof(kInterfaceColours));
        convertGamePalette(currentPalette);
        uploadPaletteTexture(currentPalette);
    }
    // The hook is called even for a short picture.
    if (hookBackgroundLoaded)
        hookBackgroundLoaded(archive, entry, Aux);
}

void loadCameraMasks(int32_t camera)
{
    if (gameId == 4)
        return;
    char archive[32];
    snprintf(archive, sizeof(archive), "%s%02d", maskArchivePrefix(), currentFloor);
    // The old entry and masks go first, so a failed load leaves the camera with no masks.
    free(maskPakEntry);
    size_t size = 0;
    maskPakEntry = loadPak(archive, camera, &size);
    cameraMasks.clear();
    if (!maskPakEntry) {
        printf("[MASK] Warning: loadPak returned NULL for %s index %d\n", archive, camera);
        return;
    }
    const uint8_t* entry = reinterpret_cast<const uint8_t*>(maskPakEntry);
    const Camera* cam = currentCameraRecord();
    if (!cam)
        return;
    bool ok = true;
    // The first u32 is the offset of view 0's block, so dividing it by 4 gives the number of block
    // offsets in the table.
    const uint32_t blockCount = readU32(entry, size, 0, ok) / 4;
    // There is one mask list per camera view, even when the entry holds fewer blocks.
    cameraMasks.resize(cam->views.size());
    size_t total = 0;
    for (size_t i = 0; i < cam->views.size(); ++i) {
        const CameraView& view = cam->views[i];
        // Block of view i: offset[i] when it lies inside the entry.
        bool haveBlock = false;
        uint32_t block = 0, maskCount = 0;
        if (i < blockCount) {
            ok = true;
            block = readU32(entry, size, i * 4, ok);
            const uint32_t first = readU32(entry, size, block, ok);
            if (ok) {
                haveBlock = true;
                maskCount = first / 4;
            }
        }
        // The number of masks comes from the view's maskZones, not from the entry. Masks with no
        // record in the entry stay empty.
        size_t built = view.maskZones.size();
        // total counts masks over all views. Once the cap is reached, later views get no masks.
        if (built > kMaxMasksPerCamera - total) {
            // Safety: each mask takes 64,000 bytes; damaged counts must not exhaust memory.
            printf("[MASK] Warning: camera %d view %zu asks for %zu masks, %zu built (at most %zu a camera)\n", camera,
                   i, built, kMaxMasksPerCamera - total, kMaxMasksPerCamera);
            built = kMaxMasksPerCamera - total;
        }
        total += built;
        std::vector<MaskPicture>& masks = cameraMasks[i];
        masks.resize(built);
        for (size_t j = 0; j < built; ++j) {
            MaskPicture& m = masks[j];
            m.pixels.assign(kScreenPixels, 0);
            if (haveBlock && j < maskCount) {
                ok = true;
                const uint32_t maskOff = readU32(entry, size, size_t{block} + j * 4, ok);
                const size_t record = size_t{block} + maskOff;
                // The record's 12-byte header must lie inside the entry.
                if (ok && record <= size && 12 <= size - record) {
                    m.x1 = readU16(entry, size, record, ok);
                    m.y1 = readU16(entry, size, record + 2, ok);
                    m.x2 = readU16(entry, size, record + 4, ok);
                    m.y2 = readU16(entry, size, record + 6, ok);
                    m.extra = readU16(entry, size, record + 8, ok);
                    m.lineCount = readU16(entry, size, record + 10, ok);
                    drawMaskLines(entry, size, record + 12, m);
                } else {
                    // A record outside the entry gives an empty mask with a zero rectangle, extra
                    // and lineCount of 1, and it keeps its pixel buffer.
                    m = MaskPicture{0, 0, 0, 0, 1, 1, std::move(m.pixels)};
                }
            } else {
                m.x1 = m.y1 = m.x2 = m.y2 = 0;
                m.extra = m.lineCount = 1;
            }
            // A texture is built for every mask, including empty ones.
            buildMaskTexture(m.pixels.data(), static_cast<int32_t>(i), static_cast<int32_t>(j), view.room, m.x1,
                             m.y1, m.x2, m.y2);
        }
    }
}

int32_t isMaskPixelSet(int32_t view, int32_t mask, int32_t x, int32_t y)
{
    if (view < 0 || view >= static_cast<int32_t>(cameraMasks.size()))
        return 0;
    const std::vector<MaskPicture>& masks = cameraMasks[view];
    // Any index outside the masks or the 320×200 screen returns 0.
    if (mask < 0 || mask >= static_cast<int32_t>(masks.size()) || x < 0 || x >= 320 || y < 0 || y >= 200)
        return 0;
    const std::vector<uint8_t>& pixels = masks[mask].pixels;
    const size_t i = static_cast<size_t>(y * kScreenWidth + x);
    return i < pixels.size() && pixels[i] != 0;
}

// --- Masks, first game ---

// Mask list at the camera record + maskListOffset:
//   u16 maskCount; per mask u16 rectCount, u16 polyOff (from the list's
//   start), rectCount x ZoneRect. At polyOff: u16 polyCount; per polygon
//   u16 points, points x (i16 x, i16 y) screen coordinates.
void loadCameraMasksFirstGame()
{
    const Camera* cam = currentCameraRecord();
    if (!cam || currentCamera >= kRoomCameraDataSlots || !roomCameraData[currentCamera] || !floorCamerasData)
        return;
    const uint8_t* block = reinterpret_cast<const uint8_t*>(floorCamerasData);
    const size_t size = static_cast<size_t>(floorCamerasSize);
    // The camera record's offset inside the floor camera block is its pointer minus the block's
    // start.
    const size_t record = static_cast<size_t>(roomCameraData[currentCamera] - floorCamerasData);
    std::vector<uint8_t> buffer(kScreenPixels);
    for (size_t r = 0; r < cam->views.size(); ++r) {
        const CameraView& view = cam->views[r];
        // The sum is done in 64 bits so that a negative maskListOffset is caught before it becomes
        // a size_t.
        const int64_t listPos = static_cast<int64_t>(record) + view.maskListOffset;
        bool ok = listPos >= 0;
        const size_t list = ok ? static_cast<size_t>(listPos) : 0;
        const uint16_t maskCount = readU16(block, size, list, ok);
        if (!ok) {
            printf("[MASK] Warning: mask list of camera %d view %zu lies outside the camera data\n", currentCamera, r);
            continue;
        }
        // A list with more than 256 masks is skipped as damaged.
        if (maskCount > 256) {
            printf("[MASK] Warning: invalid numMask %d for camera %d room %zu\n", maskCount, currentCamera, r);
            continue;
        }
        size_t entry = list + 2;
        for (uint16_t m = 0; m < maskCount; ++m) {
            const uint16_t rectCount = readU16(block, size, entry, ok);
            const uint16_t polyOff = readU16(block, size, entry + 2, ok);
            if (!ok) {
                printf("[MASK] Warning: mask %d of camera %d lies outside the camera data\n", m, currentCamera);
                break;
            }
            // This skips the mask's two u16 fields and its rectangles of four u16 each. A
            // rectCount of 3 moves on 2 × (2 + 12) = 28 bytes.
            entry += 2 * (2 + 4 * size_t{rectCount});
            std::fill(buffer.begin(), buffer.end(), 0);
            const MaskPolygons filled = fillMaskPolygons(block, size, list + polyOff, buffer.data());
            switch (filled.result) {
            case MaskPolygons::complete:
                break;
            case MaskPolygons::listOutside:
                printf("[MASK] Warning: polygons of mask %d of camera %d lie outside the camera data\n", m,
                       currentCamera);
                break;
            case MaskPolygons::tooManyPolygons:
                printf("[MASK] Warning: invalid numMaskPoly %d for camera %d mask %d\n", filled.value, currentCamera,
                       m);
                break;
            case MaskPolygons::tooManyPoints:
                printf("[MASK] Warning: invalid numPoints %d for camera %d mask %d poly %d\n", filled.value,
                       currentCamera, m, filled.polygon);
                break;
            case MaskPolygons::polygonOutside:
                printf("[MASK] Warning: polygon %d of mask %d of camera %d lies outside the camera data\n",
                       filled.polygon, m, currentCamera);
                break;
            }
            const bool complete = filled.result == MaskPolygons::complete;
            const int32_t minX = filled.minX, minY = filled.minY, maxX = filled.maxX, maxY = filled.maxY;
            // Only fully read masks get a texture, with their bounds widened by one pixel on each
            // side.
            if (complete)
                buildMaskTexture(buffer.data(), static_cast<int32_t>(r), m, view.room, minX - 1, minY - 1, maxX + 1,
                                 maxY + 1);
        }
    }
}

// --- Projection ---

void setCameraAngles(int32_t alpha, int32_t beta, int32_t gamma)
{
    // Angles are kept to 10 bits, and 0 marks the axis inactive. The cosine is the sine a quarter
    // turn (256) ahead: angle 100 reads sineTable[356].
    auto set = [](CameraAxis& axis, int32_t angle) {
        axis.angle = angle & 1023;
        if (axis.angle != 0) {
            axis.sine = sineTable[axis.angle];
            axis.cosine = sineTable[(axis.angle + 256) & 1023];
            axis.active = 1;
        } else {
            axis.active = 0;
        }
    };
    set(cameraAngles.alpha, alpha);
    set(cameraAngles.beta, beta);
    set(cameraAngles.gamma, gamma);
}

void setCameraPosition(int32_t x, int32_t y, int32_t z)
{
    cameraPosition = {x, y, z};
}

void setProjection(int32_t centreX, int32_t centreY, int32_t depthOffset, int32_t scaleX, int32_t scaleY)
{
    projection = {centreX, centreY, depthOffset, scaleX, scaleY};
}

void placeCameraAroundTarget(int32_t x, int32_t y, int32_t z, int32_t alpha, int32_t beta, int32_t gamma,
                             int32_t distance)
{
    const int32_t d = -distance;
    int32_t h = 0, c = d;
    // alpha splits the distance into a vertical part h and a horizontal part c, and beta then
    // splits c between x and z. An angle of −512 skips its split, so the whole distance stays in
    // c, or in z.
    if (alpha != -512) {
        h = (sineTable[(alpha + 512) & 1023] * d * 2) >> 16;
        c = (sineTable[(alpha + 768) & 1023] * d * 2) >> 16;
    }
    int32_t ox = 0, oz = c;
    if (beta != -512) {
        ox = (sineTable[(beta + 512) & 1023] * c * 2) >> 16;
        oz = (sineTable[(beta + 768) & 1023] * c * 2) >> 16;
    }
    // The camera is moved from the target by these offsets, with h taken away from y.
    setCameraPosition(x + ox, y - h, z + oz);
    setCameraAngles(alpha, beta, gamma);
}

// With no angles set, the point passes unchanged. Otherwise it turns by gamma in X/Y, then by beta
// in X/Z, then by alpha in Y/Z.
void rotatePoint(int32_t x, int32_t y, int32_t z, int32_t& outX, int32_t& outY, int32_t& outZ)
{
    if (!rotationAngles.set) {
        outX = x;
        outY = y;
        outZ = z;
        return;
    }
    const RotationAngles& r = rotationAngles;
    // (a b +- c d) >> 15 with the lowest bit cleared, in 32 bits.
    auto mix = [](int32_t a, int32_t b, int32_t c, int32_t d, int sign) {
        // Unsigned arithmetic wraps on overflow, and the value is then read back as signed.
        const uint32_t v = static_cast<uint32_t>(a) * static_cast<uint32_t>(b) +
                           static_cast<uint32_t>(sign) * static_cast<uint32_t>(c) * static_cast<uint32_t>(d);
        return (static_cast<int32_t>(v) >> 15) & ~1;
    };
    const int32_t x1 = mix(x, r.cosGamma, y, r.sinGamma, -1);
    const int32_t y1 = mix(x, r.sinGamma, y, r.cosGamma, 1);
    outX = mix(x1, r.cosBeta, z, r.sinBeta, -1);
    const int32_t z1 = mix(x1, r.sinBeta, z, r.cosBeta, 1);
    outY = mix(y1, r.cosAlpha, z1, r.sinAlpha, -1);
    outZ = mix(y1, r.sinAlpha, z1, r.cosAlpha, 1);
}

uint32_t captureSnapshot()
{
    disableSceneCapture();
    snapshotPixelsPrepared = false;
    // Returns the frame number bgfx gives for the read, or 0xFFFF when there is no readback
    // texture or buffer.
    if (bgfx::isValid(snapshotReadbackTexture) && !snapshotPixels.empty() && snapshotWidth > 0 && snapshotHeight > 0)
        return bgfx::readTexture(snapshotReadbackTexture, snapshotPixels.data(), 0);
    return 0xFFFF;
}

// --- setupCamera ---

void setupCamera()
{
    {
        TimerFreeze freeze;
        clearFloorAnims();
        const Room* room = currentRoomRecord();
        if (!room || chosenCamera < 0 || chosenCamera >= static_cast<int32_t>(room->cameraCount) ||
            chosenCamera >= static_cast<int32_t>(roomCameras.size())) {
            // An invalid camera clears the request and returns, leaving the current camera as it
            // was.
            printf("[CAMERA] setupCamera: no camera %d in room %d\n", chosenCamera, currentRoom);
            cameraSetupNeeded = 0;
            return;
        }
        currentCamera = static_cast<int16_t>(chosenCamera);
        const int32_t c = room->cameras[currentCamera];
        // The order matters: the background and masks load before the projection and actor lists
        // are rebuilt, and Aux is copied to Aux2 only once the new background is in it.
        loadCameraBackground(c);
        if (gameId >= 1)
            loadCameraMasks(c);
        else
            loadCameraMasksFirstGame();
        backgroundChanged = 1;
        if (gameId >= 1)
            loadFloorSpriteSet(c);

        const Camera& k = *roomCameras[currentCamera];
        setCameraAngles(k.alpha, k.beta, k.gamma);
        // The camera is placed relative to the room, in units times 10, with y and z reversed. For
        // example, camera x 120 in a room at x 100 gives 200.
        setCameraPosition(10 * (k.x - room->x), 10 * (room->y - k.y), 10 * (room->z - k.z));
        setProjection(160, 100, k.depthOffset, k.scaleX, k.scaleY);

        buildLinkedRoomList();
        updateRoomActors();
        buildVisibleActorList();
        copyScreenBuffer(Aux, Aux2);
        if (cameraSetupNeeded == 2)
            drawSceneMode = 2;
        else if (drawSceneMode != 2)
            drawSceneMode = 1;
        cameraSetupNeeded = 0;
    }
    // Floor animations start after the scope ends, so they start with the timer running again.
    if (currentCamera < static_cast<int32_t>(roomCameraViews.size()) && roomCameraViews[currentCamera]) {
        const CameraView& view = *roomCameraViews[currentCamera];
        for (size_t i = 0; i < view.floorAnimZones.size(); ++i)
            startFloorAnim(static_cast<int32_t>(i));
    }
}
