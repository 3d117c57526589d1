// Save loader: recognises the layout of a file, parses it whole into a staged
// copy with a bounded reader, checks every index against the running game's
// tables, and only then replaces the running game.
//
// Sections: staged save, recognition and parsing, checks, commit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/music.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "data/pak.h"
#include "platform/rumble.h"
#include "world/actors.h"
#include "world/animation.h"
#include "world/floor.h"
#include "world/foundLife.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/saveFile.h"
#include "world/thirdGame.h"
#include "world/world.h"

namespace {

// --- Staged save ---

struct StagedSave {
    SaveLayout layout;
    int16_t difficulty[3] = {1, 1, 1};
    int16_t room = 0, floor = 0, camera = -1, cameraTarget = -1, cameraTargetActor = -1, worldObjCount = 0;
    std::vector<WorldObj> objects;   // the records read
    std::vector<int16_t> cvars;
    int16_t inHand[2] = {-1, -1};
    int16_t inventoryCount[2] = {0, 0};
    int16_t inventory[2][kInventorySize] = {};
    int16_t inventoryAllowed = 0, currentInventory = 0, gameOver = 0, roomLight = 0, shake = 0, water = 0;
    uint32_t time = 0, carried = 0;
    int16_t music = -1;
    std::vector<uint8_t> extra;
    std::vector<uint8_t> vars;       // all the stored bytes; cut to varsSize at the commit
    Actor actors[kActorSlotCount];
};

// Reads a little-endian 16-bit value through readScrambled; bytes that could not be read stay 0,
// so a reader past the end yields 0 rather than stale data. For example, the bytes 0x34 0x12 give
// 0x1234.
int16_t get16(SaveReader& r)
{
    uint8_t b[2] = {};
    readScrambled(b, 1, 2, r);
    return static_cast<int16_t>(b[0] | b[1] << 8);
}

// Same as get16 for four bytes, least significant first, with unread bytes counting as 0.
uint32_t get32(SaveReader& r)
{
    uint8_t b[4] = {};
    readScrambled(b, 1, 4, r);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

// Header offsets are big-endian, unlike the blocks they point to: 00 00 01 02 gives 258. The test
// of at against size comes first so that size - at cannot wrap, and any field without four bytes
// reads as 0.
uint32_t headerValue(const uint8_t* data, size_t size, size_t at)
{
    if (at > size || size - at < 4)
        return 0;
    return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
           static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
}

// Moves the reader to a block offset; false when it lies outside the file.
bool seekTo(SaveReader& r, uint64_t offset)
{
    // An offset equal to the size is accepted; reading from there then fails through ok.
    if (offset > r.size)
        return false;
    r.pos = static_cast<size_t>(offset);
    // Seeking clears an earlier read failure, so parseSave checks ok before each seek whose
    // preceding reads matter.
    r.ok = true;
    return true;
}

// Reads the fields in field order except field 3 and the last one, which keep what o already held;
// the later layouts store MARK after them.
void readWorldObject(SaveReader& r, WorldObj& o, bool withMark)
{
    for (int field = 0; field < kWorldObjFieldCount - 1; ++field)
        if (field != 3)
            setWorldObjField(o, field, get16(r));
    if (withMark)
        o.MARK = get16(r);
}

void readActor(SaveReader& r, Actor& a, const SaveLayout& layout)
{
    // Reset first, so fields the layout does not store start from Actor's defaults.
    a = Actor{};
    a.worldObjIndex = get16(r);
    a.BODY = get16(r);
    a.flags = static_cast<uint16_t>(get16(r));
    a.testCol = get16(r);
    for (int32_t* v : {&a.ZV.x1, &a.ZV.x2, &a.ZV.y1, &a.ZV.y2, &a.ZV.z1, &a.ZV.z2})
        *v = get16(r);   // sign-extended
    for (int16_t* v : {&a.screenBox.xMin, &a.screenBox.yMin, &a.screenBox.xMax, &a.screenBox.yMax})
        *v = get16(r);
    for (int16_t* v : {&a.roomX, &a.ROOM_Y, &a.roomZ, &a.worldX, &a.worldY, &a.worldZ, &a.ALPHA, &a.BETA, &a.GAMMA})
        *v = get16(r);
    // The two layouts store STAGE and ROOM in opposite orders; stageBeforeRoom is set only for the
    // first game's short-time files.
    if (layout.stageBeforeRoom) {
        a.STAGE = get16(r);
        a.ROOM = get16(r);
    } else {
        a.ROOM = get16(r);
        a.STAGE = get16(r);
    }
    a.lifeMode = get16(r);
    a.LIFE = get16(r);
    a.CHRONO = get32(r);
    a.ROOM_CHRONO = get32(r);
    for (int16_t* v : {&a.ANIM, &a.animType, &a.animInfo, &a.newAnim, &a.newAnimType, &a.newAnimInfo})
        *v = get16(r);
    // In the later layouts these two values are read only to keep the position, and are discarded.
    if (layout.laterGameFormat) {
        get16(r);
        get16(r);
    }
    for (int16_t* v : {&a.FRAME, &a.numFrames, &a.END_FRAME, &a.END_ANIM})
        *v = get16(r);
    if (layout.laterGameFormat)
        a.spriteFrameTime = get32(r);
    for (int16_t* v : {&a.trackMode, &a.NUM_TRACK, &a.MARK, &a.positionInTrack, &a.stepX, &a.stepY, &a.stepZ})
        *v = get16(r);
    if (layout.laterGameFormat)
        for (int16_t* v : {&a.colShiftX, &a.colShiftY, &a.colShiftZ})
            *v = get16(r);
    // Each interpolated value's start takes currentSaveLayout.timeBytes bytes, which is why
    // parseSave sets the layout before calling this.
    readInterpolatedValue(a.yMove, r);
    a.FALLING = get16(r);
    readInterpolatedValue(a.rotate, r);
    a.rotateDir = get16(r);
    a.speed = get16(r);
    readInterpolatedValue(a.speedChange, r);
    for (int16_t* v : {&a.COL[0], &a.COL[1], &a.COL[2], &a.COL_BY, &a.HARD_DEC, &a.HARD_COL, &a.HIT, &a.HIT_BY})
        *v = get16(r);
    for (int16_t* v : {&a.animActionType, &a.animActionAnim, &a.animActionFrame, &a.animActionParam, &a.HIT_FORCE,
                       &a.hotPointId})
        *v = get16(r);
    if (layout.laterGameFormat)
        get16(r);
    for (int16_t& v : a.hotPoint)
        v = get16(r);
    if (layout.laterGameFormat) {
        a.hardMat = get16(r);
        get16(r);
    }
    if (layout.thirdGameFormat)
        get16(r);
    // realZv is not stored; it always starts at 0 after a load.
    a.realZv = 0;
}

// Camera slots of a room of a floor in the game's files, or -1 when the floor
// or the room does not exist. Reads the files only: the loaded floor stays.
int32_t cameraCountOfRoom(int32_t floor, int32_t room)
{
    // Negative numbers cannot name a file, so they are refused before any name is built; floor 3
    // gives "ETAGE03" and "SAL03".
    if (floor < 0 || room < 0)
        return -1;
    char name[32];
    snprintf(name, sizeof(name), "ETAGE%02d", floor);
    std::string etage = name;
    snprintf(name, sizeof(name), "SAL%02d", floor);
    std::string sal = name;
    const bool etageExists = gameFileExists((etage + ".PAK").c_str());
    size_t size = 0;
    char* record = nullptr;
    char* block = nullptr;
    // For game ids up to 3 that have an ETAGE archive, every room sits in entry 0 as one block
    // that begins with an offset table.
    if (gameId <= 3 && etageExists) {
        block = loadPak(etage.c_str(), 0, &size);
        if (!block)
            return -1;
        // Rooms block: u32 offsets from its start, as many as off[0] / 4 below its size.
        auto le32 = [&](size_t at) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(block) + at;
            return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
                   static_cast<uint32_t>(b[3]) << 24;
        };
        uint32_t count = 0;
        // The first offset is also the size of the table in bytes: 12 allows at most three rooms.
        const uint32_t leading = size >= 4 ? le32(0) : 0;
        // Counting stops at the first offset that points at or past the end of the block, so each
        // counted room starts inside it.
        for (uint32_t i = 0; leading >= 4 && i < leading / 4 && (i + 1) * 4 <= size; ++i) {
            if (le32(i * 4) >= size)
                break;
            ++count;
        }
        if (static_cast<uint32_t>(room) >= count) {
            free(block);
            return -1;
        }
        // The record points into the block, and size becomes the bytes left from the record's
        // start, so the check of 12 bytes below bounds the read of the camera count.
        const uint32_t at = le32(static_cast<size_t>(room) * 4);
        record = block + at;
        size -= at;
    } else {
        // Otherwise each room is its own entry, in the ETAGE archive when it exists and in the SAL
        // archive when it does not.
        const std::string& archive = etageExists ? etage : sal;
        if (!gameFileExists((archive + ".PAK").c_str()) || room >= getPakNumFiles(archive.c_str()))
            return -1;
        block = loadPak(archive.c_str(), room, &size);
        if (!block)
            return -1;
        record = block;
    }
    // Room record: +10 u16 camera count.
    const int32_t cams = size >= 12 ? (static_cast<uint8_t>(record[10]) | static_cast<uint8_t>(record[11]) << 8) : 0;
    // The block is freed only after the count has been read, since record points into it.
    free(block);
    return cams;
}

// --- Recognition and parsing ---

bool refuse(int32_t slot, const char* why)
{
    // Also clears saveScrambleByte, so a refused file leaves no scrambling behind for later
    // writes; it always returns false, so callers can return its result.
    printf("[MAIN] Save %d: not loaded, %s\n", slot, why);
    saveScrambleByte = 0;
    return false;
}

// World objects in the player's objects file, or -1 when it cannot be read.
int32_t objectsFileCount()
{
    GameFile f;
    uint8_t b[2] = {};
    if (!f.open("OBJETS.KVD") || f.read(b, 2) != 2)
        return -1;
    // The count is read as a signed 16-bit value, so a stored value of 0x8000 or more is negative
    // and gives -1.
    const int32_t count = static_cast<int16_t>(b[0] | b[1] << 8);
    // Records that actually fit in the file: 52 bytes each in game 0 and 54 in the others, so 5402
    // bytes hold 100 records of 54 bytes.
    const int64_t records = (f.size() - 2) / (gameId == 0 ? 52 : 54);
    return count < 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(count, records));
}

// The later games scramble their state and vars with one byte that the files
// do not name, and the shipped games' byte need not be ours. The header is
// plain, so the state block is found; the high bytes of the room and floor
// are zero in clear, so they are stored as the byte itself. The object count
// confirms it (the player's objects file, the third game's split, the second
// game's padding); otherwise ours.
uint8_t findScrambleByte(int32_t slot, const uint8_t* data, size_t size, const SaveLayout& layout)
{
    // The state block's offset is the header's fourth value; in the third-game format six bytes
    // are added to step over the three difficulty values stored before the room.
    const uint64_t room = static_cast<uint64_t>(headerValue(data, size, 12)) + (layout.thirdGameFormat ? 6 : 0);
    auto plain16 = [&](uint64_t at, uint8_t k) {
        return static_cast<int32_t>(static_cast<int16_t>((data[at] ^ k) | (data[at + 1] ^ k) << 8));
    };
    bool found = false;
    uint8_t k = 0;
    // The sixteen bytes probed are room, floor, camera, the two camera targets, the object count
    // and, in the third game, the split.
    if (room + 16 <= size) {
        k = data[room + 1];
        // The camera is read from the file, so in clear its high byte must be 0 or 0xFF for a
        // small index or -1.
        const uint8_t cameraHigh = data[room + 5] ^ k;
        const int32_t count = plain16(room + 10, k);
        const int32_t own = objectsFileCount();
        bool confirmed = count >= 0 && count == own;
        if (layout.thirdGameFormat) {
            const int32_t a = plain16(room + 12, k), b = plain16(room + 14, k);
            // The third game's split stores min(count, 351) and then the rest: a count of 400
            // gives 351 and 49.
            confirmed = confirmed || (count >= 0 && a == std::min(count, 351) && b == count - a);
        } else if (count >= 0 && count < 400) {
            // Otherwise the records are padded to 400, and the padding must be all k, which is
            // zero in clear: a count of 380 leaves 20 × 54 = 1080 bytes.
            const uint64_t from = room + 12 + static_cast<uint64_t>(count) * 54;
            const uint64_t to = from + static_cast<uint64_t>(400 - count) * 54;
            confirmed = confirmed || (to <= size && std::all_of(data + from, data + to, [k](uint8_t v) { return v == k; }));
        }
        // The floor's high byte must equal k as well; a single check that fails falls back to the
        // engine's byte.
        found = data[room + 3] == k && (cameraHigh == 0 || cameraHigh == 0xFF) && confirmed;
    }
    if (!found)
        k = kSaveScrambleValue;
    printf("[MAIN] Save %d: scramble byte 0x%02X, %s\n", slot, k, found ? "read from the file" : "the engine's own");
    return k;
}

bool parseSave(int32_t slot, const uint8_t* data, size_t size, StagedSave& s)
{
    // The header holds five 32-bit offsets, 20 bytes in all.
    if (size < 20)
        return refuse(slot, "the file is shorter than its header");
    SaveLayout layout = kOlderEngineSaveLayout;
    const int32_t cvarCount = static_cast<int32_t>(CVars.size());
    if (gameId == 0) {
        uint32_t h[5];
        for (int i = 0; i < 5; ++i)
            h[i] = headerValue(data, size, static_cast<size_t>(i) * 4);
        // Game 0's form comes from the gap between the third and fourth offsets: d equal to 64
        // means a single inventory, and any other value means two.
        const int64_t d = static_cast<int64_t>(h[3]) - h[2] - (2 * cvarCount + 15632);
        layout.inventories = d == 64 ? 1 : 2;
        // Short times are chosen when the actors block, at the fifth offset, starts exactly 8000
        // bytes before the end; that also selects STAGE before ROOM.
        const bool shortTimes = static_cast<int64_t>(size) - h[4] == 8000;
        layout.timeBytes = shortTimes ? 2 : 4;
        layout.stageBeforeRoom = shortTimes ? 1 : 0;
        printf("[MAIN] Save %d: %s layout (%d inventory, %d-byte times)\n", slot,
               d == 64 ? "original (GOG)" : "older engine", layout.inventories, layout.timeBytes);
    } else if (gameId == 2 || gameId == 3) {
        // Games 2 and 3 use their edition layout only when the first two offsets are 20 and 4020;
        // every other game id keeps the older engine layout.
        if (headerValue(data, size, 0) == 20 && headerValue(data, size, 4) == 4020)
            layout = getSaveLayoutOfGame(gameId);
        printf("[MAIN] Save %d: %s layout\n", slot, layout.laterGameFormat ? "original (GOG)" : "older engine");
    }
    s.layout = layout;
    // Set before any actor is read, since readInterpolatedValue reads its width; both callers
    // restore the previous layout on refusal.
    currentSaveLayout = layout;   // the interpolated values read its timeBytes

    SaveReader r{data, size, 0, true};
    // The state block sits at the fourth header value in the later layouts and at the third in the
    // others.
    if (!seekTo(r, headerValue(data, size, layout.laterGameFormat ? 12 : 8)))
        return refuse(slot, "its state block lies outside the file");
    const uint8_t scramble = layout.laterGameFormat ? findScrambleByte(slot, data, size, layout) : 0;
    saveScrambleByte = scramble;

    if (layout.thirdGameFormat)
        for (int16_t& v : s.difficulty)
            v = get16(r);
    for (int16_t* v : {&s.room, &s.floor, &s.camera, &s.cameraTarget, &s.cameraTargetActor, &s.worldObjCount})
        *v = get16(r);
    // The records read are the stored count, except in game 0, which always has 300, and in the
    // third game, which uses the split's sum of up to 65534.
    int32_t records = std::max<int32_t>(s.worldObjCount, 0);
    if (gameId == 0) {
        records = 300;
    } else if (layout.thirdGameFormat) {
        const int16_t a = get16(r), b = get16(r);
        if (a < 0 || b < 0)
            return refuse(slot, "its world-object split is negative");
        records = a + b;
    } else if (layout.laterGameFormat && s.worldObjCount > 400) {
        return refuse(slot, "it holds more than 400 world objects");
    }
    const size_t recordBytes = layout.laterGameFormat ? 54 : 52;
    // Bounded against the file before resize, so a large count cannot allocate beyond what the
    // file holds.
    if (r.pos > size || static_cast<uint64_t>(records) * recordBytes > size - r.pos)
        return refuse(slot, "its world objects run past the end of the file");
    s.objects.resize(static_cast<size_t>(records));
    for (WorldObj& o : s.objects)
        readWorldObject(r, o, layout.laterGameFormat);
    // This branch is reached only with counts up to 400, so the padding to skip is never negative.
    if (layout.laterGameFormat && !layout.thirdGameFormat &&
        !seekTo(r, static_cast<uint64_t>(r.pos) + static_cast<uint64_t>(400 - std::max<int32_t>(s.worldObjCount, 0)) * 54))
        return refuse(slot, "its world-object padding runs past the end of the file");

    // The number of cvars comes from the running game, not from the file.
    s.cvars.resize(static_cast<size_t>(cvarCount));
    for (int16_t& v : s.cvars)
        v = get16(r);

    if (layout.laterGameFormat) {
        s.inHand[0] = get16(r);
        s.inHand[1] = get16(r);
        s.inventoryCount[0] = get16(r);
        s.inventoryCount[1] = get16(r);
        for (auto& list : s.inventory)
            for (int16_t& v : list)
                v = get16(r);
    } else {
        for (int i = 0; i < layout.inventories; ++i) {
            s.inHand[i] = get16(r);
            // The narrow form always stores 30 entries; a count above 30 is cut to 30, and the
            // rest of the list stays 0.
            s.inventoryCount[i] = std::min<int16_t>(get16(r), 30);
            std::fill(std::begin(s.inventory[i]), std::end(s.inventory[i]), int16_t(0));
            for (int e = 0; e < 30; ++e)
                s.inventory[i][e] = get16(r);
        }
    }
    s.inventoryAllowed = get16(r);
    if (layout.laterGameFormat)
        s.currentInventory = get16(r);
    for (int16_t* v : {&s.gameOver, &s.roomLight, &s.shake, &s.water})
        *v = get16(r);
    s.time = get32(r);
    s.carried = get32(r);
    s.music = get16(r);
    // One check covers every read above, because a reader that ran out keeps returning zeros.
    if (!r.ok)
        return refuse(slot, "its state block runs past the end of the file");

    const uint32_t varsOffset = headerValue(data, size, layout.laterGameFormat ? 16 : 12);
    // In the third game, the bytes between the state's end and the vars, when fewer than 65536,
    // are kept whole as the scrambled extra block.
    if (layout.thirdGameFormat && varsOffset > r.pos && varsOffset - r.pos < 65536) {
        s.extra.resize(varsOffset - r.pos);
        readScrambled(s.extra.data(), 1, s.extra.size(), r);
    }
    // The vars length is stored in clear; only its contents are scrambled.
    saveScrambleByte = 0;

    if (!seekTo(r, varsOffset))
        return refuse(slot, "its variables lie outside the file");
    const uint16_t storedVars = static_cast<uint16_t>(get16(r));
    s.vars.resize(storedVars);
    saveScrambleByte = scramble;
    if (storedVars > 0)
        readScrambled(s.vars.data(), 1, storedVars, r);
    saveScrambleByte = 0;
    if (!r.ok)
        return refuse(slot, "its variables run past the end of the file");

    // In the later layouts the actors follow the vars directly; the others give their offset at
    // the fifth header value.
    const uint64_t actorOffset = layout.laterGameFormat ? static_cast<uint64_t>(varsOffset) + 2 + storedVars
                                                        : headerValue(data, size, 16);
    const size_t actorBytes = 154 + 3 * static_cast<size_t>(layout.timeBytes) + (layout.laterGameFormat ? 20 : 0) +
                              (layout.thirdGameFormat ? 2 : 0);
    // Seeking first keeps size - r.pos from wrapping; every slot must fit before any is read.
    if (!seekTo(r, actorOffset) || kActorSlotCount * actorBytes > size - r.pos)
        return refuse(slot, "its actors run past the end of the file");
    // Stored 16-bit start times are rebuilt against the saved game time.
    const uint32_t runningTimer = gameTimer;
    // gameTimer is swapped for the saved time, so 2-byte starts are rebuilt against it, and it is
    // restored afterwards.
    gameTimer = s.time;
    for (Actor& a : s.actors)
        readActor(r, a, layout);
    gameTimer = runningTimer;
    return r.ok || refuse(slot, "its actors run past the end of the file");
}

// --- Checks ---

bool checkSave(int32_t slot, StagedSave& s)
{
    // An index is valid below the larger of the records read and the stored count; in game 0 that
    // is 300 even when the count is smaller.
    const int32_t objects = std::max<int32_t>(static_cast<int32_t>(s.objects.size()), s.worldObjCount);
    auto object = [&](int32_t v) { return v >= 0 && v < objects; };
    auto objectOrNone = [&](int32_t v) { return v == -1 || object(v); };
    auto slotOrNone = [](int32_t v) { return v >= -1 && v < kActorSlotCount; };

    for (const WorldObj& o : s.objects)
        if (!slotOrNone(o.actorIndex))
            return refuse(slot, "a world object names an actor slot out of range");
    if (!objectOrNone(s.cameraTarget) || !slotOrNone(s.cameraTargetActor))
        return refuse(slot, "its camera target is out of range");

    // The capacity is clamped, so a capacity beyond the arrays cannot widen the loops.
    const int32_t capacity = std::clamp(getInventoryCapacity(), 0, kInventorySize);
    for (int i = 0; i < 2; ++i) {
        if (s.inventoryCount[i] < 0)
            return refuse(slot, "an inventory count is negative");
        if (s.layout.laterGameFormat) {
            // Cut to the capacity, then every object once, in its first place.
            const int32_t count = std::min<int32_t>(s.inventoryCount[i], capacity);
            int16_t* list = s.inventory[i];
            int32_t kept = 0;
            for (int32_t e = 0; e < count; ++e)
                if (std::find(list, list + kept, list[e]) == list + kept)
                    list[kept++] = list[e];
            std::fill(list + kept, list + count, int16_t(-1));
            s.inventoryCount[i] = static_cast<int16_t>(kept);
        }
        if (!objectOrNone(s.inHand[i]))
            return refuse(slot, "an object in hand is out of range");
        for (int32_t e = 0; e < s.inventoryCount[i]; ++e)
            if (!object(s.inventory[i][e]))
                return refuse(slot, "an inventory entry is out of range");
    }
    // One-inventory files leave the second hand and list empty.
    if (!s.layout.laterGameFormat && s.layout.inventories == 1) {
        s.inHand[1] = -1;
        s.inventoryCount[1] = 0;
    }

    for (int32_t i = 0; i < kActorSlotCount; ++i) {
        Actor& a = s.actors[i];
        // A world object index of -2 marks an effect actor; it becomes a free slot rather than a
        // refusal.
        if (a.worldObjIndex == -2) {
            // An effect's memory block does not outlive the game that made it.
            printf("[MAIN] Save %d: effect actor in slot %d dropped\n", slot, i);
            a.worldObjIndex = -1;
        }
        if (!objectOrNone(a.worldObjIndex))
            return refuse(slot, "an actor names a world object out of range");
        if (a.FRAME < 0)
            return refuse(slot, "an actor's FRAME is negative");
    }

    // Reads the game's files only, so a refused save leaves the loaded floor alone.
    const int32_t cameras = cameraCountOfRoom(s.floor, s.room);
    if (cameras < 0)
        return refuse(slot, "its floor or room is not in the game's files");
    // A camera of -1 is accepted without a lookup.
    if (s.camera != -1 && (s.camera < 0 || s.camera >= cameras))
        return refuse(slot, "its camera is not one of the room's");
    return true;
}

// --- Commit ---

void commitSave(const StagedSave& s)
{
    // The world data is reloaded and the state reset before anything is copied, so the previous
    // game keeps only what is not overwritten below.
    loadWorldData();
    resetGameStateForNewGameOrLoad();
    clearSaveExtraData();
    currentSaveLayout = s.layout;

    if (s.layout.thirdGameFormat)
        std::copy(std::begin(s.difficulty), std::end(s.difficulty), difficultySettings);
    currentCamera = s.camera;
    cameraTarget = s.cameraTarget;
    cameraTargetActor = s.cameraTargetActor;
    const size_t table = static_cast<size_t>(std::max<int32_t>(static_cast<int32_t>(s.objects.size()), s.worldObjCount));
    // The table only grows; records past those read keep their current values.
    if (worldObj.size() < table)
        worldObj.resize(table);
    std::copy(s.objects.begin(), s.objects.end(), worldObj.begin());
    worldObjCount = s.worldObjCount;
    CVars = s.cvars;

    for (int i = 0; i < 2; ++i) {
        inHand[i] = s.inHand[i];
        inventoryCount[i] = s.inventoryCount[i];
        std::copy(std::begin(s.inventory[i]), std::end(s.inventory[i]), inventory[i]);
    }
    inventoryAllowed = s.inventoryAllowed;
    // The second hero is detected from cvar 25 being 2, in game ids 2 and up.
    const bool secondHero = gameId >= 2 && !CVars.empty() && CVars[cvarIndexOf(25)] == 2;
    // The later layouts honour the stored choice or the second hero; game 2 in the older layout
    // follows the hero alone; the other games keep the inventory set by the reset.
    if (s.layout.laterGameFormat)
        currentInventory = s.currentInventory == 1 || secondHero ? 1 : 0;
    else if (gameId == 2)
        currentInventory = secondHero ? 1 : 0;
    gameOver = s.gameOver;
    roomLight = s.roomLight;
    shakeAmplitude = s.shake;
    waterEffect = s.water;
    setTimer(s.time);
    clearFoundLifeChronos();
    saveCarriedValue = s.carried;
    saveExtraData = s.extra;

    loadFloor(s.floor);
    // Cleared after loadFloor and before ChangeSalle; chosenCamera gets the saved camera at the
    // end.
    currentCamera = -1;
    ChangeSalle(s.room);
    // Cleared so that playMusic does not see the previous game's track number.
    currentMusic = -1;
    playMusic(s.music);

    // varsSize can only shrink: stored bytes beyond it are dropped, and a shorter store cuts
    // varsSize to its length.
    varsSize = std::min<int32_t>(static_cast<int32_t>(s.vars.size()), varsSize);
    if (varsSize > 0)
        memcpy(vars, s.vars.data(), static_cast<size_t>(varsSize));

    // In game 0, cvar 8 equal to 1 picks the second body and animation lists; a cache is rebuilt
    // only when its name differs.
    if (gameId == 0 && !CVars.empty()) {
        const bool second = CVars[cvarIndexOf(8)] == 1;
        const char* bodies = second ? "LISTBOD2" : "LISTBODY";
        const char* anims = second ? "LISTANI2" : "LISTANIM";
        if (!bodyHqrCache || bodyHqrCache->name != bodies) {
            delete bodyHqrCache;
            bodyHqrCache = createDecodedHqrCache(bodies, 37000);
        }
        if (!animHqrCache || animHqrCache->name != anims) {
            delete animHqrCache;
            animHqrCache = createDecodedHqrCache(anims, 30000);
        }
    }

    std::copy(std::begin(s.actors), std::end(s.actors), actorTable);
    for (Actor& a : actorTable) {
        // Actors with a body and an animation are posed at their saved FRAME, which checkSave has
        // kept non-negative.
        if (a.worldObjIndex != -1 && a.BODY != -1 && bodyHqrCache) {
            Body* body = bodyHqrCache->getBody(a.BODY);
            Anim* anim = a.ANIM != -1 && animHqrCache ? animHqrCache->getAnim(a.ANIM) : nullptr;
            if (body && anim)
                setAnimKeyframe(a.FRAME, *anim, *body);
        }
        // Under game id 3, a bodiless actor gets a zero-size zone at its room position.
        if (gameId == 3 && a.worldObjIndex != -1 && a.BODY == -1) {
            a.ZV.x1 = a.ZV.x2 = a.roomX;
            a.ZV.y1 = a.ZV.y2 = a.ROOM_Y;
            a.ZV.z1 = a.ZV.z2 = a.roomZ;
        }
    }
    actorListChanged = 1;
    chosenCamera = s.camera;
    saveScrambleByte = 0;
}

} // namespace

// Parsing and checks work only on the staged copy; the running game changes only in commitSave,
// and a refusal restores the previous layout.
int32_t loadGameStateFromBytes(int32_t slot, const uint8_t* data, size_t size)
{
    StagedSave staged;
    const SaveLayout before = currentSaveLayout;
    if (!parseSave(slot, data, size, staged) || !checkSave(slot, staged)) {
        currentSaveLayout = before;
        return 0;
    }
    commitSave(staged);
    return 1;
}

// Unlike the loader, this keeps the recognised layout on success.
bool checkSaveBytes(int32_t slot, const uint8_t* data, size_t size)
{
    StagedSave staged;
    const SaveLayout before = currentSaveLayout;
    const bool good = parseSave(slot, data, size, staged) && checkSave(slot, staged);
    if (!good)
        currentSaveLayout = before;
    return good;
}

int32_t loadGameState(int32_t slot)
{
    // Rumble is reset even when the file is missing, which returns 0 without a log line.
    resetRumbleState();
    const std::string path = getSaveFileName(slot, ".KVD");
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    size_t n = 0;
    bool tooLarge = false;
    // Read in 16 KiB chunks; a file of exactly 1 MiB still loads, and one more byte refuses it.
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) {
        if (bytes.size() + n > kSaveMaxFileBytes) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    const bool readError = ferror(file) != 0;
    fclose(file);
    if (tooLarge || readError) {
        refuse(slot, tooLarge ? "the file is larger than 1 MiB" : "the file cannot be read");
        return 0;
    }
    return loadGameStateFromBytes(slot, bytes.data(), bytes.size());
}
