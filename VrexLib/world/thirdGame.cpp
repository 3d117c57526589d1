// Third-game rules (see thirdGame.h). Index:
//   Difficulty, fixed colours, floor map, inventory backdrop, narration
//   timings, object-specific corrections.
#include "world/thirdGame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/languages.h"
#include "data/pak.h"
#include "render/debugLines.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "render/batches.h"
#include "render/draw2d.h"
#include "render/fades.h"
#include "render/frame.h"
#include "render/services.h"
#include "render/snapshot.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/screenKit.h"
#include "world/startSequences.h"
#include "world/world.h"

// --- Difficulty ---

int16_t difficultySettings[3] = {1, 1, 1};

// vars holds 16-bit values, hence varsSize / 2 entries. Level 2 doubles, level 0 halves
// (truncating), and level 1 leaves the value alone: 15 becomes 30 or 7. Each call scales again, so
// two calls at level 2 quadruple the value; a value over 32767 after doubling does not fit int16_t
// and wraps in the conversion.
void applyDifficultyToHeroLife()
{
    if (gameId != 3 || CVars.size() < 3)
        return;
    const int32_t i = CVars[2];   // slot 2 itself, not a symbolic define
    if (!vars || i < 0 || i >= varsSize / 2)
        return;
    if (difficultySettings[0] == 2)
        vars[i] = int16_t(vars[i] * 2);
    else if (difficultySettings[0] == 0)
        vars[i] = int16_t(vars[i] / 2);
    printf("[LIFE] Difficulty: hero life points (vars[%d]) %d\n", i, vars[i]);
}

// The third setting applies when the victim is the camera's target, the second otherwise. Level 0
// subtracts 2 but never goes below 1 (2 gives 1, 5 gives 3); level 2 adds 3. A force of 0 or less
// is returned unchanged.
int32_t scaleDamageByDifficulty(const Actor* victim, int32_t force)
{
    if (gameId != 3 || !victim || force <= 0)
        return force;
    const int32_t level = victim->worldObjIndex == cameraTarget ? difficultySettings[2] : difficultySettings[1];
    if (level == 0)
        return std::max(force - 2, int32_t(1));
    if (level == 2)
        return force + 3;
    return force;
}

// --- Fixed colours ---

void setFixedColors(uint8_t* palette)
{
    // 8-bit values; the shift by 2 brings them to the 0..63 range of the palette (252 gives 63, 48
    // gives 12).
    static const uint8_t kColours[16][3] = {
        {0, 0, 0},       {252, 252, 252}, {48, 48, 56},   {192, 188, 252}, {120, 88, 60},   {0, 0, 0},
        {240, 112, 16},  {252, 252, 252}, {72, 80, 96},   {196, 84, 92},   {84, 148, 84},   {84, 188, 252},
        {252, 136, 84},  {172, 84, 252},  {252, 252, 252}, {252, 252, 248},
    };
    if (!palette)
        return;
    for (int32_t i = 0; i < 16; ++i)
        for (int32_t c = 0; c < 3; ++c)
            palette[i * 3 + c] = uint8_t(kColours[i][c] >> 2);
}

// --- Floor map ---

bool getMapLayout(int32_t floor, int32_t room, int32_t& x, int32_t& y)
{
    struct Place {
        int16_t floor, room;   // room -1: every room of the floor
        int16_t x, y;
    };
    // The first matching row wins, in table order; room -1 matches every room of its floor.
    // Unlisted pairs, such as floor 3 room 8, return false and leave x and y unchanged.
    static const Place kPlaces[] = {
        {0, 0, 207, 134},  {0, 15, 207, 134}, {0, 1, 187, 139},  {0, 12, 183, 189}, {0, 14, 211, 113},
        {1, -1, 193, 75},  {2, 0, 172, 162},  {2, 1, 220, 174},  {2, 2, 220, 174},  {3, 0, 245, 61},
        {3, 1, 245, 61},   {3, 2, 204, 61},   {3, 3, 204, 61},   {3, 5, 123, 65},   {3, 4, 156, 70},
        {3, 6, 156, 70},   {3, 7, 156, 70},   {3, 9, 156, 70},   {4, -1, 93, 70},   {5, -1, 90, 45},
        {6, -1, 98, 122},  {7, -1, 98, 122},  {8, -1, 98, 122},  {9, 2, 212, 94},   {9, 3, 212, 94},
        {9, 5, 212, 94},   {9, 6, 212, 94},   {9, 7, 212, 94},   {9, 8, 233, 105},  {9, 9, 233, 105},
        {9, 10, 233, 105}, {10, -1, 173, 100}, {11, -1, 117, 31}, {12, 11, 241, 142}, {12, 13, 279, 138},
        {13, -1, 256, 75},
    };
    for (const Place& p : kPlaces)
        if (p.floor == floor && (p.room == -1 || p.room == room)) {
            x = p.x;
            y = p.y;
            return true;
        }
    return false;
}

namespace {

// Draws into uiLayer by redirecting maskDrawTarget and restoring the previous target afterwards.
// Seven lines fan upward from the point (x, y), the middle one 12 long, and three pairs of short
// strokes on each side branch off that stem, in colours 32 to 37.
void drawMapArrow(int32_t x, int32_t y)
{
    uint8_t* const previous = maskDrawTarget;
    maskDrawTarget = uiLayer;
    static const int8_t kHead[7][3] = {{-3, 4, 32}, {-2, 4, 33}, {-1, 4, 34}, {0, 12, 35},
                                       {1, 4, 34},  {2, 4, 33},  {3, 4, 32}};
    for (const auto& h : kHead)
        drawDebugLine(x, y, x + h[0], y - h[1], h[2]);
    for (const int32_t s : {-3, 3}) {
        drawDebugLine(x, y - 11, x + s, y - 14, 37);
        drawDebugLine(x, y - 9, x + s, y - 12, 36);
        drawDebugLine(x, y - 7, x + s, y - 10, 35);
    }
    maskDrawTarget = previous;
}

} // namespace

// The key and click are first waited out so the key that opened the map does not close it. The
// picture's palette follows its pixels in Aux; unlike the system menu, it replaces currentPalette.
// The hook is called before loadPakToPtr fills Aux, and without Aux the previous background stays.
void showMap()
{
    int32_t x = 0, y = 0;
    const bool arrow = getMapLayout(currentFloor, currentRoom, x, y);
    printf("[MLOOP] Map opened: floor %d, room %d, %s\n", currentFloor, currentRoom,
           arrow ? "with its arrow" : "no arrow there");
    freezeTimer();
    while (key || Click)
        nextFrame();
    fadeOut(32);

    if (hookScreenPictureLoaded)
        hookScreenPictureLoaded("KVD_RESS", 48, Aux);
    if (Aux) {
        loadPakToPtr("KVD_RESS", 48, Aux, kAuxBufferBytes);
        uint8_t palette[768];
        memcpy(palette, Aux + kScreenBytes, sizeof palette);
        convertGamePalette(palette);
        memcpy(currentPalette, palette, sizeof palette);
        osystem_applyPalette(currentPalette);
        memcpy(backgroundCopy, Aux, kScreenBytes);
    }
    memset(uiLayer, 0, sizeof uiLayer);
    osystem_copyToBackground(backgroundCopy, 0, 0, 320, 200);
    drawBackground();
    documentShown = true;
    fadeIn(16);
    uint32_t opened = 0;
    storeGameTimer(opened);

    // A key already down after the fade-in skips the loop. The arrow is redrawn only when its
    // blink state changes; for example, tick 45 gives 45 / 30 = 1, odd, so the arrow is off.
    if (!key) {
        bool shown = false;
        // Without an arrow the map waits for a key or the action button;
        // with one it also closes after 600 ticks, the arrow blinking 30 on, 30 off.
        while (!Click && (!arrow || ticksSince(opened) < 600)) {
            nextFrame();
            const bool on = arrow && (ticksSince(opened) / 30) % 2 == 0;
            if (on != shown) {
                memset(uiLayer, 0, sizeof uiLayer);
                if (on)
                    drawMapArrow(x, y);
                shown = on;
            }
            beginRenderFrame();
            drawBackground();
            osystem_submitPrimitives();
            if (key)
                break;
        }
    }

    // Closing waits until the key, click and joystick are all released and clears the latched
    // input, so the game does not act on the key that closed the map.
    fadeOut(32);
    documentShown = false;
    memset(uiLayer, 0, sizeof uiLayer);
    while (key || Click || JoyD)
        nextFrame();
    frameJoyD = frameClick = frameKey = 0;
    cameraSetupNeeded = 2;
    unfreezeTimer();
    printf("[MLOOP] Map closed\n");
}

// --- Inventory backdrop ---

std::vector<uint8_t> inventoryBackdrop;
std::vector<uint8_t> inventoryBackground;
int32_t snapshotCountdown = 0;
char* thirdGameHeroSprites = nullptr;
int32_t loadedHeroSprites = -1;

namespace {

// The hero index comes from the CVars slot that cvarIndexOf(25) finds; a missing slot or a value
// outside 0..2 (for example 3) gives hero 0.
int32_t currentHero()
{
    const int32_t slot = cvarIndexOf(25);
    const int32_t hero = slot >= 0 && size_t(slot) < CVars.size() ? CVars[size_t(slot)] : 0;
    return hero >= 0 && hero <= 2 ? hero : 0;
}

} // namespace

// The darkened copy of the screen is available at once; makeBackdropFromSnapshot replaces it on
// its fourth call after this. With no screenBuffer, the backdrop is 64,000 zeros.
void makeInventoryBackdrop()
{
    inventoryBackdrop.assign(kScreenBytes, 0);
    if (screenBuffer)
        for (int32_t i = 0; i < kScreenBytes; ++i)
            inventoryBackdrop[size_t(i)] = darkenPixel(screenBuffer[i]);
    captureSnapshot();
    snapshotCountdown = 4;
}

bool makeBackdropFromSnapshot()
{
    if (snapshotCountdown <= 0)
        return false;
    // Calls with the countdown at 4, 3 or 2 only count down; the call that finds 1 reads the
    // snapshot and leaves the countdown at 0, after which every call returns false until
    // makeInventoryBackdrop runs again.
    if (snapshotCountdown-- != 1)
        return false;
    prepareSnapshotPixels();
    const uint8_t* pixels = getSnapshotPixels();
    const int32_t w = getSnapshotWidth(), h = getSnapshotHeight();
    // Nothing happens once releaseInventoryBackdrop has emptied the backdrop.
    if (!pixels || w <= 0 || h <= 0 || inventoryBackdrop.size() != size_t(kScreenBytes))
        return false;
    // Nearest of palette entries 16..255 per 5-bit colour key, found once.
    std::vector<int16_t> nearest(32 * 32 * 32, -1);
    for (int32_t y = 0; y < 200; ++y) {
        const uint8_t* row = pixels + size_t(y * h / 200) * size_t(w) * 4;
        for (int32_t x = 0; x < 320; ++x) {
            const uint8_t* p = row + size_t(x * w / 320) * 4;
            const int32_t r = p[0], g = p[1], b = p[2];
            const int32_t key = (r / 8) * 1024 + (g / 8) * 32 + b / 8;
            if (nearest[size_t(key)] < 0) {
                int32_t best = 16, bestDistance = INT32_MAX;
                for (int32_t i = 16; i < 256; ++i) {
                    const int32_t dr = r - currentPalette[i * 3], dg = g - currentPalette[i * 3 + 1],
                                  db = b - currentPalette[i * 3 + 2];
                    const int32_t d = dr * dr + dg * dg + db * db;
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = i;
                    }
                }
                nearest[size_t(key)] = int16_t(best);
            }
            inventoryBackdrop[size_t(y * 320 + x)] = darkenPixel(uint8_t(nearest[size_t(key)]));
        }
    }
    return true;
}

// Non-zero bytes of the hero's picture overwrite the darkened backdrop, and zero bytes let it show
// through. A missing entry is fatal. The sprite set is reloaded only when the hero changes, with
// forgetEntrySize and noteEntrySize kept in pairs on the same pointer; bytes is reused for the
// sprite entry's size.
void drawInventoryBackgroundThirdGame()
{
    static const int32_t kPictures[3] = {15, 14, 16};
    static const int32_t kSprites[3] = {19, 18, 20};
    const int32_t hero = currentHero();
    if (inventoryBackdrop.size() != size_t(kScreenBytes))
        makeInventoryBackdrop();
    size_t bytes = 0;
    char* picture = loadPak("KVD_RESS", kPictures[hero], &bytes);
    if (!picture)
        fatalFileError("KVD_RESS");
    inventoryBackground = inventoryBackdrop;
    // Safety: a picture shorter than the screen lays what it holds
    // (ThirdGame.InventoryBackgroundAndHeroSprites).
    if (bytes < size_t(kScreenBytes))
        printf("[INV] Inventory picture %d holds %zu of %d bytes; the rest stays dark\n", kPictures[hero], bytes,
               kScreenBytes);
    const size_t laid = std::min(bytes, size_t(kScreenBytes));
    for (size_t i = 0; i < laid; ++i)
        if (picture[i] != 0)
            inventoryBackground[i] = uint8_t(picture[i]);
    free(picture);
    if (screenBuffer)
        memcpy(screenBuffer, inventoryBackground.data(), kScreenBytes);

    if (hero != loadedHeroSprites) {
        if (thirdGameHeroSprites) {
            forgetEntrySize(thirdGameHeroSprites);
            free(thirdGameHeroSprites);
        }
        thirdGameHeroSprites = loadPak("KVD_RESS", kSprites[hero], &bytes);
        if (!thirdGameHeroSprites)
            fatalFileError("KVD_RESS");
        noteEntrySize(thirdGameHeroSprites, bytes);
        loadedHeroSprites = hero;
    }
    inventoryObjectView[0] = 27;
    inventoryObjectView[1] = 100;
    inventoryObjectView[2] = 159;
    inventoryObjectView[3] = 174;
    setProjection(93, 137, 128, 400, 390);
}

// Draws sprites 0, 1 and 2 of the hero's set at that hero's positions; nothing until
// drawInventoryBackgroundThirdGame has loaded a set.
void drawInventoryOverlayThirdGame()
{
    if (!thirdGameHeroSprites)
        return;
    static const int16_t kPlaces[3][3][2] = {
        {{0, 100}, {128, 100}, {286, 100}},
        {{0, 100}, {129, 100}, {286, 100}},
        {{0, 140}, {110, 119}, {282, 141}},
    };
    const int32_t hero = currentHero();
    for (int32_t n = 0; n < 3; ++n)
        drawSpriteTransparent(kPlaces[hero][n][0], kPlaces[hero][n][1], n, thirdGameHeroSprites);
}

// For example, (-5, 190, 10, 250) clamps to x 0..10 and y 190..199: 10 rows of 11 bytes copied
// back, with the same bytes zeroed in uiLayer.
void restoreBackdropRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (inventoryBackground.size() != size_t(kScreenBytes) || !screenBuffer)
        return;
    y2 = std::min(y2, int32_t(199));
    y1 = std::max(y1, int32_t(0));
    x1 = std::max(x1, int32_t(0));
    x2 = std::min(x2, int32_t(319));
    // Safety: x2 < x1 copies nothing (ThirdGame.RestoreBackdropRect).
    if (y2 < y1 || x2 < x1)
        return;
    for (int32_t y = y1; y <= y2; ++y) {
        const size_t at = size_t(y * 320 + x1), n = size_t(x2 - x1 + 1);
        memcpy(screenBuffer + at, inventoryBackground.data() + at, n);
        memset(uiLayer + at, 0, n);
    }
}

// With the countdown at 0, a snapshot still pending is never read.
void releaseInventoryBackdrop()
{
    inventoryBackdrop.clear();
    inventoryBackground.clear();
    snapshotCountdown = 0;
    enableSceneCapture();
}

// --- Narration timings ---

std::vector<PageVoiceRow> pageVoiceTimes;
// Set before the read is tried, so a missing or unusable file is not read again.
uint8_t pageVoiceTimesLoaded = 0;

namespace {

// Text ids and CD tracks are shared; the seconds differ by language:
// default, "ESPAGNOL", "FRANCAIS", "DEUTSCH", "ITALIANO".
struct VoiceRowSource {
    // Tracks end at the first zero, with up to 5 pages; seconds are indexed by language, then by
    // page.
    int32_t textId;
    uint8_t tracks[5];
    uint8_t seconds[5][5];
};
constexpr VoiceRowSource kVoiceRows[kBuiltInPageVoiceRows] = {
    {1, {51}, {{10}, {9}, {12}, {12}, {8}}},
    {2, {25, 26, 27}, {{30, 42, 31}, {19, 23, 19}, {19, 22, 22}, {21, 27, 23}, {25, 23, 25}}},
    {3, {48}, {{10}, {12}, {15}, {15}, {13}}},
    {4, {49}, {{9}, {15}, {16}, {16}, {16}}},
    {5, {31}, {{17}, {17}, {17}, {27}, {18}}},
    {6, {50}, {{7}, {9}, {11}, {9}, {9}}},
    {7, {32}, {{10}, {12}, {16}, {14}, {16}}},
    {8, {33}, {{9}, {10}, {12}, {10}, {13}}},
    {9, {57, 58}, {{21, 7}, {27, 10}, {29, 12}, {29, 9}, {24, 9}}},
    {10,
     {52, 53, 54, 55, 56},
     {{12, 16, 16, 14, 12}, {11, 14, 16, 14, 10}, {13, 15, 16, 14, 10}, {16, 17, 23, 18, 16}, {12, 17, 20, 17, 12}}},
    {11, {24}, {{7}, {8}, {8}, {8}, {8}}},
    {15, {41, 42, 43}, {{5, 30, 10}, {5, 36, 16}, {7, 31, 16}, {7, 31, 13}, {7, 41, 15}}},
    {16, {44}, {{9}, {6}, {9}, {10}, {7}}},
    {17, {45, 46, 47}, {{10, 19, 10}, {8, 16, 9}, {7, 13, 7}, {10, 17, 10}, {10, 21, 9}}},
    {18, {38, 39, 40}, {{4, 9, 8}, {4, 10, 10}, {6, 14, 14}, {7, 14, 11}, {7, 17, 12}}},
    {19, {36, 37}, {{13, 17}, {12, 9}, {10, 9}, {12, 14}, {14, 13}}},
    {21, {28}, {{10}, {12}, {14}, {12}, {15}}},
    {22, {29}, {{11}, {15}, {18}, {16}, {17}}},
    {23, {30}, {{12}, {13}, {17}, {17}, {17}}},
    {24, {59}, {{13}, {14}, {18}, {21}, {13}}},
    {25, {60}, {{15}, {18}, {16}, {26}, {17}}},
    {26, {61}, {{11}, {14}, {12}, {17}, {12}}},
    {37, {34}, {{19}, {19}, {25}, {23}, {23}}},
    {38, {35}, {{10}, {10}, {13}, {15}, {17}}},
};

// Each page packs seconds in the high byte and the track in the low one: text 1 in the default
// language gives 10 << 8 | 51 = 2611. Pages after the last track stay 0.
struct BuiltInTables {
    PageVoiceRow rows[5][kBuiltInPageVoiceRows];
    BuiltInTables()
    {
        for (int32_t l = 0; l < 5; ++l)
            for (int32_t r = 0; r < kBuiltInPageVoiceRows; ++r) {
                PageVoiceRow& row = rows[l][r];
                row = PageVoiceRow{kVoiceRows[r].textId, {}};
                for (int32_t p = 0; p < 5 && kVoiceRows[r].tracks[p]; ++p)
                    row.pages[p] = uint16_t(kVoiceRows[r].seconds[l][p] << 8 | kVoiceRows[r].tracks[p]);
            }
    }
};

// Built on first use and shared by every language afterwards.
const BuiltInTables& builtInTables()
{
    static const BuiltInTables s_tables;
    return s_tables;
}

} // namespace

// Case-sensitive exact match; a null or unknown name selects the default column 0.
const PageVoiceRow* builtInPageVoiceTable(const char* language)
{
    static const char* const kLanguages[4] = {"ESPAGNOL", "FRANCAIS", "DEUTSCH", "ITALIANO"};
    int32_t l = 0;
    for (int32_t i = 0; i < 4 && language; ++i)
        if (strcmp(language, kLanguages[i]) == 0)
            l = i + 1;
    return builtInTables().rows[l];
}

// Row j holds text j, with 3-byte triplets in 30-byte rows. The signature is the track 51 of row 1
// followed by a zero triplet, tracks 25, 26 and 27 in row 2 and 48 in row 3. Offsets stop before
// size - 1200, so the last byte read, k + 39 × 30 + 9 × 3 + 2 = k + 1199, stays inside the buffer.
int32_t findPageVoiceTimes(const uint8_t* bytes, size_t size, std::vector<PageVoiceRow>& rows)
{
    rows.clear();
    // Safety: 1,200 bytes or less hold no table and are not searched (no
    // wrap of size - 1200; ThirdGame.NarrationTimingsFromTheProgramFile).
    if (!bytes || size <= 1200)
        return -1;
    // Signature: the CD tracks of texts 1, 2 and 3 in rows of 30 bytes.
    size_t k = 0;
    bool found = false;
    for (; k < size - 1200; ++k) {
        const uint8_t* b = bytes + k;
        if (b[32] == 51 && b[33] == 0 && b[34] == 0 && b[35] == 0 && b[62] == 25 && b[65] == 26 && b[68] == 27 &&
            b[92] == 48) {
            found = true;
            break;
        }
    }
    if (!found)
        return -1;
    std::vector<PageVoiceRow> table;
    for (int32_t j = 0; j < 40; ++j) {
        PageVoiceRow row{j, {}};
        int32_t pages = 0;
        for (int32_t t = 0; t < 10; ++t) {
            const uint8_t* p = bytes + k + size_t(j) * 30 + size_t(t) * 3;
            // Seconds are little-endian, so bytes 10 and 0 give 10.
            const int32_t seconds = p[0] | p[1] << 8, track = p[2];
            if (seconds == 0 && track == 0)
                break;
            // One triplet out of range rejects the whole table rather than resuming the search at
            // a later offset.
            if (track < 24 || track > 61 || seconds < 1 || seconds > 120)
                return -1;
            row.pages[t] = uint16_t(seconds << 8 | track);
            ++pages;
        }
        // Empty rows are dropped, so a text's position in the table is not its id.
        if (pages > 0)
            table.push_back(row);
    }
    if (table.size() < 20)
        return -1;
    rows = std::move(table);
    return int32_t(k);
}

// Files outside 1 byte to 1 MiB, short reads and tables not found all leave pageVoiceTimes empty,
// so playPageVoiceThirdGame keeps the built-in table.
void loadPageVoiceTimes()
{
    pageVoiceTimesLoaded = 1;
    GameFile f;
    if (!f.open("NCTV3.EXE"))
        return;
    const int64_t size = f.size();
    if (size < 1 || size > 1048576)
        return;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (f.read(bytes.data(), bytes.size()) != bytes.size())
        return;
    std::vector<PageVoiceRow> rows;
    const int32_t at = findPageVoiceTimes(bytes.data(), bytes.size(), rows);
    if (at < 0)
        return;
    pageVoiceTimes = std::move(rows);
    printf("[MAIN] Narrator: seconds of %d texts read from NCTV3.EXE (at 0x%lX)\n", int32_t(pageVoiceTimes.size()),
           static_cast<unsigned long>(at));
}

// The table read from the program file replaces the built-in one only when
// getLanguageFolderPrefix() is empty and that read succeeded; the file is read on the first such
// call.
void playPageVoiceThirdGame(int32_t text, int32_t page)
{
    const PageVoiceRow* table = builtInPageVoiceTable(languageFile.c_str());
    int32_t rows = kBuiltInPageVoiceRows;
    if (getLanguageFolderPrefix().empty()) {
        if (!pageVoiceTimesLoaded)
            loadPageVoiceTimes();
        if (!pageVoiceTimes.empty()) {
            table = pageVoiceTimes.data();
            rows = int32_t(pageVoiceTimes.size());
        }
    }
    playPageVoice(table, rows, text, page);
}

// --- Object-specific corrections ---

bool isActorHiddenByFix(const Actor& actor)
{
    if (gameId != 3 || currentCamera < 0 || currentRoom < 0 || size_t(currentRoom) >= rooms.size())
        return false;
    const Room& room = rooms[size_t(currentRoom)];
    if (uint32_t(currentCamera) >= room.cameraCount || size_t(currentCamera) >= room.cameras.size())
        return false;
    return currentFloor == 13 && room.cameras[size_t(currentCamera)] == 8 && actor.worldObjIndex == 235 &&
           (actor.BETA & 1023) == 256;
}

// BETA is taken modulo 1024. For the listed object on its floor, an angle on the shorter arc from
// `from` towards `to` is moved proportionally onto the arc from `from` towards `target`. Floor 9
// traced: n = 0 - 512 = -512 and c = 74 - 512 = -438, so BETA 256 gives d = -256 and 512 + 112128
// / -512 = 512 - 219 = 293. Angles outside the arc are returned unchanged.
int32_t getFixedActorBeta(const Actor* actor)
{
    if (!actor)
        return 0;
    if (gameId != 3)
        return actor->BETA;
    struct Remap {
        int16_t floor, world, from, to, target;
    };
    static const Remap kRemaps[] = {{9, 404, 512, 1024, 74}, {13, 408, 256, 576, 512}};
    for (const Remap& m : kRemaps) {
        if (m.floor != currentFloor || m.world != actor->worldObjIndex)
            continue;
        const int32_t f = m.from;
        int32_t n = (m.to & 1023) - (f & 1023);
        if (n > 512)
            n -= 1024;
        int32_t d = (actor->BETA & 1023) - f;
        // A zero-length arc would divide by zero below.
        if (n == 0)
            return actor->BETA;
        if (n > 0 && d < 0)
            d += 1024;
        else if (n < 0 && d > 0)
            d -= 1024;
        // An angle on the other side of `from` from `to` is outside the arc; for example, BETA 600
        // on floor 9 wraps to d = -936, longer than 512, and stays 600.
        if ((n < 0) != (d < 0) && d != 0)
            return actor->BETA;
        if (std::abs(d) > std::abs(n))
            return actor->BETA;
        int32_t c = (m.target & 1023) - (f & 1023);
        if (c > 512)
            c -= 1024;
        return (f + d * c / n) & 1023;
    }
    return actor->BETA;
}
