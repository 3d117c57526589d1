// Save writer: the three byte layouts (first game's edition, later games'
// edition, older engine), scrambling, interpolated values, the language
// marker, and the atomic write of a slot.
//
// Sections: layouts and names, block I/O, the writer, saveGameState.
#include "world/saveFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "audio/music.h"
#include "data/atomicFile.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/folders.h"
#include "data/languages.h"
#include "render/snapshot.h"
#include "world/actors.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/savePreview.h"
#include "world/thirdGame.h"
#include "world/world.h"

// Layout of the block being written or read. buildSaveFile sets it, and the interpolated-value
// functions take their 2- or 4-byte time width from it.
SaveLayout currentSaveLayout = kOlderEngineSaveLayout;
// XOR byte shared by writeScrambled and readScrambled; 0 leaves bytes unchanged.
uint8_t saveScrambleByte = 0;
std::vector<uint8_t> saveExtraData;
uint32_t saveCarriedValue = 0;

// --- Layouts and names ---

SaveLayout getSaveLayoutOfGame(int32_t game)
{
    // Game 3 differs from game 2 only in the last value. Game 1 and any other game use the
    // older-engine layout.
    switch (game) {
    case 0: return {1, 2, 1, 0, 0};
    case 2: return {2, 2, 1, 1, 0};
    case 3: return {2, 2, 1, 1, 1};
    default: return kOlderEngineSaveLayout;
    }
}

std::string getSaveFileName(int32_t slot, const char* extension)
{
    // No separator is added. Slot 3 with ".KVD" gives the saves folder directly followed by
    // SAVE3.KVD.
    return std::string(getSavesFolder()) + "SAVE" + std::to_string(slot) + extension;
}

void clearSaveExtraData()
{
    saveExtraData.clear();
}

// --- Block I/O ---

size_t writeScrambled(const void* data, size_t size, size_t count, SaveBuffer& file)
{
    const size_t n = size * count;
    // The buffer grows only when a write runs past its end. A write at an earlier pos, as in
    // patch32be, overwrites in place.
    if (file.bytes.size() < file.pos + n)
        file.bytes.resize(file.pos + n);
    uint8_t* out = file.bytes.data() + file.pos;
    if (n > 0)
        memcpy(out, data, n);
    if (saveScrambleByte != 0)
        for (size_t i = 0; i < n; ++i)
            out[i] ^= saveScrambleByte;
    file.pos += n;
    return count;
}

size_t readScrambled(void* data, size_t size, size_t count, SaveReader& file)
{
    const size_t n = size * count;
    // pos is checked against size before size - pos is taken, so the subtraction cannot wrap. A
    // failed read clears ok, so every later read fails too and leaves the caller's bytes
    // untouched.
    if (!file.ok || file.pos > file.size || n > file.size - file.pos) {
        file.ok = false;
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(data);
    if (n > 0)
        memcpy(out, file.data + file.pos, n);
    if (saveScrambleByte != 0)
        for (size_t i = 0; i < n; ++i)
            out[i] ^= saveScrambleByte;
    file.pos += n;
    return count;
}

namespace {

void put16(SaveBuffer& f, int32_t v)
{
    // Writes the low 16 bits little-endian. -1 gives FF FF, and 0x12345 gives 45 23.
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    writeScrambled(b, 1, 2, f);
}

void put32(SaveBuffer& f, uint32_t v)
{
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    writeScrambled(b, 1, 4, f);
}

// Header values and the actor block offset: big-endian, never scrambled.
void put32be(SaveBuffer& f, uint32_t v)
{
    // Scrambling is off only for these four bytes and is then restored, so this can be called
    // between scrambled writes.
    const uint8_t saved = saveScrambleByte;
    saveScrambleByte = 0;
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v)};
    writeScrambled(b, 1, 4, f);
    saveScrambleByte = saved;
}

void patch32be(SaveBuffer& f, size_t at, uint32_t v)
{
    // Used only for offsets already written, so the buffer does not grow; pos returns to the end
    // afterwards.
    const size_t back = f.pos;
    f.pos = at;
    put32be(f, v);
    f.pos = back;
}

} // namespace

void writeInterpolatedValue(const InterpolatedValue& value, SaveBuffer& file)
{
    put16(file, value.from);
    put16(file, value.to);
    put16(file, value.duration);
    // Writes 8 bytes in the 2-byte time layout and 10 otherwise. The 2-byte layout keeps only the
    // low 16 bits of start.
    if (currentSaveLayout.timeBytes == 2)
        put16(file, static_cast<int32_t>(value.start & 0xFFFF));
    else
        put32(file, value.start);
}

void readInterpolatedValue(InterpolatedValue& value, SaveReader& file)
{
    uint8_t b[10] = {};
    const size_t n = currentSaveLayout.timeBytes == 2 ? 8 : 10;
    // A short read leaves value unchanged.
    if (readScrambled(b, 1, n, file) != n)
        return;
    value.from = static_cast<int16_t>(b[0] | b[1] << 8);
    value.to = static_cast<int16_t>(b[2] | b[3] << 8);
    value.duration = static_cast<int16_t>(b[4] | b[5] << 8);
    if (n == 8) {
        const uint16_t low = static_cast<uint16_t>(b[6] | b[7] << 8);
        // The latest time not after the restored game time with these low bits.
        value.start = gameTimer - static_cast<uint16_t>(gameTimer - low);
    } else {
        value.start = static_cast<uint32_t>(b[6]) | static_cast<uint32_t>(b[7]) << 8 |
                      static_cast<uint32_t>(b[8]) << 16 | static_cast<uint32_t>(b[9]) << 24;
    }
}

// --- The writer ---

namespace {

void writeWorldObject(SaveBuffer& f, const WorldObj& o, bool withMark)
{
    // Writes every field except field 3 and the last one, then MARK when withMark is set.
    for (int field = 0; field < kWorldObjFieldCount - 1; ++field)
        if (field != 3)
            put16(f, getWorldObjField(o, field));
    if (withMark)
        put16(f, o.MARK);
}

void writeActor(SaveBuffer& f, const Actor& a, const SaveLayout& layout)
{
    put16(f, a.worldObjIndex);
    put16(f, a.BODY);
    put16(f, a.flags);
    put16(f, a.testCol);
    // Box coordinates are int32, but only their low 16 bits reach the file.
    for (int32_t v : {a.ZV.x1, a.ZV.x2, a.ZV.y1, a.ZV.y2, a.ZV.z1, a.ZV.z2})
        put16(f, v);   // low 16 bits
    for (int16_t v : {a.screenBox.xMin, a.screenBox.yMin, a.screenBox.xMax, a.screenBox.yMax})
        put16(f, v);
    for (int16_t v : {a.roomX, a.ROOM_Y, a.roomZ, a.worldX, a.worldY, a.worldZ, a.ALPHA, a.BETA, a.GAMMA})
        put16(f, v);
    // stageBeforeRoom swaps the order of STAGE and ROOM.
    put16(f, layout.stageBeforeRoom ? a.STAGE : a.ROOM);
    put16(f, layout.stageBeforeRoom ? a.ROOM : a.STAGE);
    put16(f, a.lifeMode);
    put16(f, a.LIFE);
    put32(f, a.CHRONO);
    put32(f, a.ROOM_CHRONO);
    for (int16_t v : {a.ANIM, a.animType, a.animInfo, a.newAnim, a.newAnimType, a.newAnimInfo})
        put16(f, v);
    if (layout.laterGameFormat) {
        put16(f, 0);
        put16(f, -1);
    }
    for (int16_t v : {a.FRAME, a.numFrames, a.END_FRAME, a.END_ANIM})
        put16(f, v);
    if (layout.laterGameFormat)
        put32(f, a.spriteFrameTime);
    for (int16_t v : {a.trackMode, a.NUM_TRACK, a.MARK, a.positionInTrack, a.stepX, a.stepY, a.stepZ})
        put16(f, v);
    if (layout.laterGameFormat)
        for (int16_t v : {a.colShiftX, a.colShiftY, a.colShiftZ})
            put16(f, v);
    writeInterpolatedValue(a.yMove, f);
    put16(f, a.FALLING);
    writeInterpolatedValue(a.rotate, f);
    put16(f, a.rotateDir);
    put16(f, a.speed);
    writeInterpolatedValue(a.speedChange, f);
    for (int16_t v : {a.COL[0], a.COL[1], a.COL[2], a.COL_BY, a.HARD_DEC, a.HARD_COL, a.HIT, a.HIT_BY})
        put16(f, v);
    for (int16_t v : {a.animActionType, a.animActionAnim, a.animActionFrame, a.animActionParam, a.HIT_FORCE, a.hotPointId})
        put16(f, v);
    if (layout.laterGameFormat)
        put16(f, 0);
    for (int16_t v : a.hotPoint)
        put16(f, v);
    if (layout.laterGameFormat) {
        put16(f, a.hardMat);
        put16(f, 0);
    }
    if (layout.thirdGameFormat)
        put16(f, 0);
}

// A state the layout cannot hold whole is refused, never cut.
bool layoutHoldsState(int32_t slot, const SaveLayout& layout)
{
    const char* reason = nullptr;
    // Checks run in order, and only the first failing reason is logged. Game 0 writes exactly 300
    // records and the later non-third format pads to 400. varsSize goes out through put16, so each
    // limit keeps a value from being cut or the padding size from going negative.
    if (gameId == 0 && worldObjCount > 300)
        reason = "more than 300 world objects";
    else if (layout.laterGameFormat && !layout.thirdGameFormat && worldObjCount > 400)
        reason = "more than 400 world objects";
    else if (varsSize < 0 || varsSize >= 65536)
        reason = "variables of 65536 bytes or more";
    else if (worldObjCount > static_cast<int32_t>(worldObj.size()))
        reason = "a world-object count beyond the table";
    if (!reason)
        return true;
    printf("[MAIN] Save %d: not written, the save layout cannot hold %s\n", slot, reason);
    return false;
}

} // namespace

bool buildSaveFile(std::vector<uint8_t>& out, int32_t slot)
{
    // Actors whose world-object index is -2 are removed before anything is written.
    for (int32_t i = 0; i < kActorSlotCount; ++i)
        if (actorTable[i].worldObjIndex == -2)
            removeActor(i);
    // A hidden horse body is given back, so no save stores the hidden state.
    restoreHiddenHorse();

    const SaveLayout layout = getSaveLayoutOfGame(gameId);
    if (!layoutHoldsState(slot, layout))
        return false;

    // Scrambling starts off, so the header is plain. currentSaveLayout is set before any
    // interpolated value is written.
    saveScrambleByte = 0;
    currentSaveLayout = layout;
    SaveBuffer f;
    f.bytes.reserve(64 * 1024);

    const bool older = !layout.laterGameFormat && gameId != 0;
    // The offsets of the vars and actor blocks are patched into the header once those blocks
    // start: at 12 and 16, or at 16 and 20 in the later format.
    if (older) {
        for (uint32_t v : {0u, 0u, 20u, 20u, 20u})
            put32be(f, v);
    } else {
        put32be(f, 20);
        put32be(f, 4020);
        put32be(f, layout.laterGameFormat ? 4788 : 4052);
        put32be(f, layout.laterGameFormat ? 4820 : 0);
        put32be(f, 0);
        uint8_t thumbnail[80 * 50] = {};
        // The 80 x 50 thumbnail takes every fourth pixel of every fourth row of the 320-wide Aux
        // buffer. Thumbnail row 2, column 5 reads Aux[8 * 320 + 20]. Without Aux, it stays all
        // zeros.
        if (Aux)
            for (int r = 0; r < 50; ++r)
                for (int c = 0; c < 80; ++c)
                    thumbnail[r * 80 + c] = Aux[(4 * r) * 320 + 4 * c];
        writeScrambled(thumbnail, 1, sizeof(thumbnail), f);
        if (layout.laterGameFormat) {
            uint8_t palette[768];
            for (int i = 0; i < 768; ++i)
                palette[i] = static_cast<uint8_t>(currentPalette[i] >> 2);
            writeScrambled(palette, 1, sizeof(palette), f);
        }
        // Only the third format gets a date text; the others write 32 zero bytes.
        char description[32] = {};
        if (layout.thirdGameFormat) {
            const time_t now = time(nullptr);
            struct tm local{};
            localtime_r(&now, &local);
            strftime(description, sizeof(description), "%d/%m/%Y %H:%M", &local);
        }
        writeScrambled(description, 1, sizeof(description), f);
    }

    // The later formats scramble from here to the end of the main block and the vars bytes. The
    // vars size word and the actor block stay plain.
    saveScrambleByte = layout.laterGameFormat ? kSaveScrambleValue : 0;
    if (layout.thirdGameFormat)
        for (int16_t v : difficultySettings)
            put16(f, v);
    for (int16_t v : {currentRoom, currentFloor, currentCamera, cameraTarget, cameraTargetActor, worldObjCount})
        put16(f, v);
    const int32_t count = std::max<int32_t>(worldObjCount, 0);
    if (layout.thirdGameFormat) {
        // The count is split at 351, so 400 objects write 351 and 49.
        const int32_t first = std::min(count, 351);
        put16(f, first);
        put16(f, count - first);
    }
    // Game 0 always writes 300 records, so a shorter table is first grown with default records.
    if (gameId == 0 && worldObj.size() < 300)
        worldObj.resize(300);   // Quirk: the table stays at 300 records afterwards
    const int32_t records = gameId == 0 ? 300 : count;
    for (int32_t i = 0; i < records; ++i)
        writeWorldObject(f, worldObj[static_cast<size_t>(i)], layout.laterGameFormat);
    if (layout.laterGameFormat && !layout.thirdGameFormat) {
        // Pads to 400 records of 54 bytes each. 380 objects add 20 * 54 = 1080 zero bytes.
        const std::vector<uint8_t> padding(static_cast<size_t>(400 - count) * 54, 0);
        writeScrambled(padding.data(), 1, padding.size(), f);
    }
    for (int16_t v : CVars)
        put16(f, v);
    if (layout.laterGameFormat) {
        put16(f, inHand[0]);
        put16(f, inHand[1]);
        put16(f, inventoryCount[0]);
        put16(f, inventoryCount[1]);
        for (int i = 0; i < 2; ++i)
            for (int16_t v : inventory[i])
                put16(f, v);
    } else {
        // Older layouts write each inventory's hand, count and 30 entries together. The later
        // format writes both hands, both counts, then both whole lists.
        for (int i = 0; i < layout.inventories; ++i) {
            put16(f, inHand[i]);
            put16(f, inventoryCount[i]);
            for (int e = 0; e < 30; ++e)
                put16(f, inventory[i][e]);
        }
    }
    put16(f, inventoryAllowed);
    if (layout.laterGameFormat)
        put16(f, currentInventory);
    for (int16_t v : {gameOver, roomLight, shakeAmplitude, waterEffect})
        put16(f, v);
    put32(f, getTimerForSave());
    put32(f, saveCarriedValue);
    put16(f, currentMusic);
    if (layout.thirdGameFormat) {
        // An empty extra block is written as 8906 zero bytes, and saveExtraData keeps that size
        // afterwards.
        if (saveExtraData.empty())
            saveExtraData.assign(8906, 0);
        writeScrambled(saveExtraData.data(), 1, saveExtraData.size(), f);
    }
    saveScrambleByte = 0;

    const uint32_t varsOffset = static_cast<uint32_t>(f.pos);
    patch32be(f, layout.laterGameFormat ? 16 : 12, varsOffset);
    put16(f, varsSize);
    saveScrambleByte = layout.laterGameFormat ? kSaveScrambleValue : 0;
    if (varsSize > 0)
        writeScrambled(vars, 1, static_cast<size_t>(varsSize), f);
    saveScrambleByte = 0;

    const uint32_t actorOffset = static_cast<uint32_t>(f.pos);
    patch32be(f, layout.laterGameFormat ? 20 : 16, actorOffset);
    for (const Actor& a : actorTable)
        writeActor(f, a, layout);

    out = std::move(f.bytes);
    return true;
}

// --- saveGameState ---

int32_t saveGameState(int32_t slot)
{
    std::vector<uint8_t> bytes;
    const bool built = buildSaveFile(bytes, slot);
    // The saves folder is created even when the build failed, before that result is checked.
    if (getSavesFolder()[0] != '\0') {
        std::error_code ec;
        std::filesystem::create_directories(getSavesFolder(), ec);   // a failure shows at the write
    }
    if (!built)
        return 0;

    const std::string path = getSaveFileName(slot, ".KVD");
    // On failure, errno is logged and 0 returned, and the marker and preview are left as they
    // were.
    if (!writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        printf("[MAIN] Save %d: cannot write %s: %s\n", slot, path.c_str(), strerror(errno));
        return 0;
    }

    // Game 3 also stores the language in a .LNG file. A failure here is logged, but the save still
    // returns 1.
    if (gameId == 3 && !writeFileAtomically(getSaveFileName(slot, ".LNG"), languageFile))
        printf("[MAIN] Save %d: cannot write the language marker: %s\n", slot, strerror(errno));

    const std::string preview = getSaveFileName(slot, ".png");
    const uint8_t* snapshot = getSnapshotPixels();
    // With a snapshot the preview is rewritten. Without one, any old preview is removed, so no
    // stale image sits beside the new save.
    if (snapshot && getSnapshotWidth() > 0 && getSnapshotHeight() > 0) {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgb = downscalePreview(snapshot, getSnapshotWidth(), getSnapshotHeight(), w, h);
        if (!writePng(preview.c_str(), rgb.data(), w, h))
            printf("[MAIN] Save %d: cannot write the preview %s\n", slot, preview.c_str());
    } else {
        std::error_code ec;
        std::filesystem::remove(preview, ec);
    }
    return 1;
}

bool checkSaveLanguage(int32_t slot)
{
    if (gameId != 3)
        return true;
    FILE* file = fopen(getSaveFileName(slot, ".LNG").c_str(), "rb");
    // A missing marker file accepts any language.
    if (!file)
        return true;
    char text[32] = {};
    // At most 31 bytes are read, so the terminator always fits.
    const size_t n = fread(text, 1, 31, file);
    fclose(file);
    text[n] = '\0';
    // Only French against not-French is compared, so two different non-French languages still
    // match.
    const bool savedFrench = strcmp(text, "FRANCAIS") == 0;
    const bool french = languageFile == "FRANCAIS";
    return savedFrench == french;
}
