// Track modes and the camera-relative stick.
//   --- Turning ---          getTurnDirection, manualRotate
//   --- Manual and follow --- 
//   --- Track scripts ---    the macros
//   --- Stick heading ---
#include "world/track.h"

#include <cmath>
#include <cstdio>

#include "data/detect.h"
#include "data/hqr.h"
#include "platform/input.h"
#include "render/rotate.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/interpolated.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/world.h"

// Set while the back (0x02) and run (0x40) bits are both held, so that holding the pair starts
// only one half turn. It is cleared on the first frame the pair is not held.
uint8_t halfTurnLatched = 0;
// The slot whose half turn is running. It goes back to -1 once the 18-tick half turn ends.
int32_t halfTurnActor = -1;
uint32_t halfTurnStartTime = 0;
int16_t halfTurnStartBeta = 0;
uint32_t lastForwardTime = 0;
// Indexed by actor slot and used only when gameId is 3. A gated macro waits until 5 ticks have
// passed since that slot's last gated macro.
uint32_t lastGatedMacroTime[50] = {};

bool stickHeadingActive = false;
int32_t stickHeadingActor = -1;
int32_t stickHeading = 0;
// A key built from floor, room and camera. A change to it while a heading is valid starts
// holdingHeading with holdAngle set to the stick angle at that moment.
int32_t stickContext = -1;
bool walkingToward = false;
bool headingValid = false;
bool holdingHeading = false;
float holdAngle = 0.0f;
uint32_t lastStickTurnTime = 0;

// --- Turning ---

static int32_t side(int32_t angle, int32_t dx, int32_t dz)
{
    // Returns the sign of the cross product of the facing vector for `angle` with (dx, dz): 1, -1
    // or 0 for the side of the facing line the target lies on. The products are 64-bit so large
    // offsets cannot overflow.
    int32_t vz = 0, vx = 0;
    rotatePoint2D(angle, 0, 1000, vz, vx);
    const int64_t a = int64_t(vx) * dz;
    const int64_t b = int64_t(vz) * dx;
    return a > b ? 1 : (a < b ? -1 : 0);
}

// Probes facings 4 angle units either side of beta. Both probes giving -1 returns -1. The mixed
// cases (o=-1 with p not -1, or o=0 with p not 1) return 0, meaning no turn. o=1 with p=-1 falls
// back to the side of beta itself, and any other o=1 case returns 1.
int32_t getTurnDirection(int32_t x, int32_t z, int32_t beta, int32_t tx, int32_t tz)
{
    const int32_t dx = tx - x;
    const int32_t dz = tz - z;
    const int32_t o = side(beta - 4, dx, dz);
    const int32_t p = side(beta + 4, dx, dz);
    if (o == -1)
        return p == -1 ? -1 : 0;
    if (o == 0)
        return p == 1 ? 1 : 0;
    return p == -1 ? side(beta, dx, dz) : 1;
}

// Turns by the left / right input bits, a quarter turn over `time` ticks
// (half of it on the spot).
static void turnByInput(Actor& a, int32_t time)
{
    // Bit 4 ramps BETA up by 256 and bit 8 ramps it down by 256, a quarter of the 1024-unit
    // circle. With time 40 and speed 0 the ramp lasts 20 ticks.
    if (frameJoyD & 4) {
        // Reversing direction drops the running ramp, so the new ramp starts from the current
        // angle instead of finishing the old one.
        if (a.rotateDir != 1)
            a.rotate.duration = 0;
        a.rotateDir = 1;
        // A ramp starts only when none is running. Every call, while the bit is held, then samples
        // it.
        if (a.rotate.duration == 0)
            initInterpolatedValue(a.BETA, static_cast<int16_t>(a.BETA + 256),
                                  static_cast<int16_t>(a.speed != 0 ? time : time / 2), a.rotate);
        a.BETA = getInterpolatedAngle(a.rotate);
    }
    if (frameJoyD & 8) {
        if (a.rotateDir != -1)
            a.rotate.duration = 0;
        a.rotateDir = -1;
        if (a.rotate.duration == 0)
            initInterpolatedValue(a.BETA, static_cast<int16_t>(a.BETA - 256),
                                  static_cast<int16_t>(a.speed != 0 ? time : time / 2), a.rotate);
        a.BETA = getInterpolatedAngle(a.rotate);
    }
    // 0x3C covers bits 4, 8, 0x10 and 0x20. With none of them held, the turn and its ramp stop.
    if (!(frameJoyD & 0x3C)) {
        a.rotateDir = 0;
        a.rotate.duration = 0;
    }
}

void manualRotate(int32_t time)
{
    if (currentActor != nullptr)
        turnByInput(*currentActor, time);
}

// Turns toward (x, z) by `amount` over `time` ticks with direction dir.
static void turnToward(Actor& a, int32_t dir, int32_t amount, int32_t time)
{
    // The target is BETA - dir * amount, so dir 1 lowers BETA. A new ramp starts only when none
    // runs or the direction changed.
    if (a.rotate.duration == 0 || dir != a.rotateDir)
        initInterpolatedValue(a.BETA, static_cast<int16_t>(a.BETA - dir * amount), static_cast<int16_t>(time),
                              a.rotate);
    a.rotateDir = static_cast<int16_t>(dir);
    // dir 0 means the target is already ahead, so the ramp is dropped rather than left to carry
    // the actor past it.
    if (dir != 0)
        a.BETA = getInterpolatedAngle(a.rotate);
    else
        a.rotate.duration = 0;
}

static int32_t turnDirectionTo(const Actor& a, int32_t x, int32_t z)
{
    // The current position is the room position plus the step offset, the same sum the script
    // macros use.
    return getTurnDirection(a.roomX + a.stepX, a.roomZ + a.stepZ, a.BETA, x, z);
}

void setTrackMode(int32_t mode, int32_t parameter)
{
    if (currentActor == nullptr)
        return;
    Actor& a = *currentActor;
    a.trackMode = static_cast<int16_t>(mode);
    // For follow, the parameter is a world object index. For a script, it is a track number. Other
    // modes leave NUM_TRACK as it was.
    if (mode == kTrackFollow || mode == kTrackScript) {
        a.NUM_TRACK = static_cast<int16_t>(parameter);
        a.MARK = -1;
        a.speedChange.duration = 0;
        if (mode == kTrackScript)
            a.positionInTrack = 0;
    }
}

// --- Manual and follow ---

static void processManual(Actor& a, int32_t slot)
{
    // Back plus run together request a half turn.
    if ((frameJoyD & 0x02) && (frameJoyD & 0x40)) {
        if (halfTurnLatched == 0) {
            halfTurnLatched = 1;
            // Pressing again while this slot's half turn runs does not restart it.
            if (halfTurnActor != slot) {
                halfTurnActor = slot;
                halfTurnStartTime = gameTimer;
                halfTurnStartBeta = a.BETA;
            }
        }
    } else {
        halfTurnLatched = 0;
    }
    // During the half turn the actor stands still and BETA is set directly: 512 over 18 ticks. At
    // e=9, for example, BETA is start+256. The end value start-512 equals start+512 modulo 1024.
    if (halfTurnActor == slot) {
        a.speed = 0;
        a.rotate.duration = 0;
        const uint32_t e = gameTimer - halfTurnStartTime;
        if (e < 18) {
            a.rotateDir = 1;
            a.BETA = static_cast<int16_t>((halfTurnStartBeta + int32_t(e) * 512 / 18) & 1023);
        } else {
            a.rotateDir = 0;
            a.BETA = static_cast<int16_t>((halfTurnStartBeta - 512) & 1023);
            halfTurnActor = -1;
        }
        return;
    }
    // A stick heading, when active for this actor, replaces the digital turn for this frame.
    const bool turned = turnTowardStickHeading();
    if (!turned)
        turnByInput(a, 40);
    if (frameJoyD & 1) {
        // lastForwardTime is refreshed on every frame that forward is held. Holding forward
        // therefore keeps speed 4 thanks to the speed != 4 test, while releasing and pressing
        // again within 10 ticks gives run (5). A run held this way stays at 5.
        if ((frameJoyD & 0x40) || (!turned && gameTimer - lastForwardTime < 10 && a.speed != 4))
            a.speed = 5;
        else if (a.speed == 0 || a.speed == -1)
            a.speed = 4;
        lastForwardTime = gameTimer;
    } else {
        a.speed = 0;
    }
    // Back gives -1 when standing or when speed is above 3, so it overrides walk and run.
    if ((frameJoyD & 2) && (a.speed == 0 || a.speed > 3))
        a.speed = -1;
}

static void stopFollowing(Actor& a)
{
    a.trackMode = kTrackNone;
    a.rotateDir = 0;
    a.speed = 0;
}

static void processFollow(Actor& a)
{
    // In follow mode, NUM_TRACK holds a world object index, not a track number.
    const int32_t w = a.NUM_TRACK;
    if (w < 0 || w >= static_cast<int32_t>(worldObj.size())) {
        printf("[TRACK] Followed object %d outside the %zu world objects, follow stopped\n", w, worldObj.size());
        stopFollowing(a);
        return;
    }
    const int32_t followed = worldObj[w].actorIndex;
    // -1 means the object plays no actor slot right now. The follow ends without a message.
    if (followed == -1) {
        stopFollowing(a);
        return;
    }
    if (followed < 0 || followed >= kActorSlotCount) {
        printf("[TRACK] Followed object %d plays slot %d, follow stopped\n", w, followed);
        stopFollowing(a);
        return;
    }
    const Actor& f = actorTable[followed];
    int32_t x = f.roomX, z = f.roomZ;
    const bool bothValid = f.ROOM >= 0 && a.ROOM >= 0 && f.ROOM < int32_t(rooms.size()) &&
                           a.ROOM < int32_t(rooms.size());
    bool aimed = false;
    // First game, different rooms: aim at a type-4 box of this actor's room. The first one whose
    // param is the followed room is preferred, then the last type-4 box. With no type-4 box at
    // all, the room's first box is used.
    if (f.ROOM != a.ROOM && gameId == 0 && a.ROOM >= 0 && a.ROOM < int32_t(rooms.size())) {
        const std::vector<RoomBox>& boxes = rooms[a.ROOM].hardCols;
        const RoomBox* door = nullptr;
        for (const RoomBox& b : boxes) {
            if (b.type != 4)
                continue;
            door = &b;   // the last one unless one leads to the followed room
            if (int32_t(b.param) == f.ROOM)
                break;
        }
        if (door == nullptr && !boxes.empty())
            door = &boxes[0];
        if (door != nullptr) {
            // The aim point is the box's XZ midpoint. For example, x1=100 and x2=300 give x=200.
            x = door->zv.x1 + (door->zv.x2 - door->zv.x1) / 2;
            z = door->zv.z1 + (door->zv.z2 - door->zv.z1) / 2;
            aimed = true;
        }
    }
    // Later games, and a first-game room without boxes: the followed
    // position carried into this actor's room.
    if (!aimed && bothValid && f.ROOM != a.ROOM) {
        // Room offsets scale by 10, with x subtracted and z added, the same convention fromRoom
        // uses.
        x -= 10 * (rooms[a.ROOM].x - rooms[f.ROOM].x);
        z += 10 * (rooms[a.ROOM].z - rooms[f.ROOM].z);
    }
    const int32_t dir = turnDirectionTo(a, x, z);
    if (a.rotate.duration == 0 || dir != a.rotateDir) {
        // Games 2 and 3 shorten the quarter-turn ramp near the target: 60 ticks per 800 units,
        // clamped to 10..60. A distance of 400 gives 30 ticks, and 100 gives 7, which is raised to
        // 10.
        int32_t d = 60;
        if (gameId == 2 || gameId == 3) {
            const double dx = x - a.stepX - a.roomX;
            const double dz = z - a.stepZ - a.roomZ;
            d = static_cast<int32_t>(std::sqrt(dx * dx + dz * dz)) * 60 / 800;
            d = d < 10 ? 10 : (d > 60 ? 60 : d);
        }
        initInterpolatedValue(a.BETA, static_cast<int16_t>(a.BETA - dir * 256), static_cast<int16_t>(d), a.rotate);
    }
    a.rotateDir = static_cast<int16_t>(dir);
    if (dir != 0)
        a.BETA = getInterpolatedAngle(a.rotate);
    else
        a.rotate.duration = 0;
    // A following actor always walks, even while it turns.
    a.speed = 4;
}

// --- Track scripts ---

enum TrackMacro : int32_t {
    // Ids are those after the remap in processScript. Ids 12 and 20 have no macro.
    kWarp = 0, kGoto = 1, kEnd = 2, kRewind = 3, kMark = 4, kWalk = 5, kRun = 6, kStop = 7, kBackward = 8,
    kRotate = 9, kCollisionOff = 10, kCollisionOn = 11, kZonesOff = 13, kZonesOn = 14, kGoto3d = 15,
    kStorePos = 16, kStairsX = 17, kStairsZ = 18, kSetAngles = 19, kHold = 21,
};

// The macros that gameId 3 throttles with lastGatedMacroTime.
static bool isGated(int32_t id)
{
    switch (id) {
    case kWarp: case kEnd: case kRewind: case kMark: case kCollisionOff: case kCollisionOn:
    case kZonesOff: case kZonesOn: case kStorePos: case kSetAngles:
        return true;
    default:
        return false;
    }
}

// Safety: a bad track number, read position, operand or room ends the track
// instead of reading outside it (Track.BadIndexesStopTheTrack).
static void stopTrack(Actor& a)
{
    a.speed = 0;
    a.NUM_TRACK = -1;
    a.trackMode = kTrackNone;
}

static bool validRoom(int32_t room)
{
    return room >= 0 && room < static_cast<int32_t>(rooms.size());
}

// Moves a point of room r into the actor's room frame.
static void fromRoom(const Actor& a, int32_t r, int32_t& x, int32_t& y, int32_t& z)
{
    // r must already be a valid room; the callers check it with checkRoom. An invalid own room
    // leaves the point unchanged.
    if (r == a.ROOM || !validRoom(a.ROOM))
        return;
    x -= 10 * (rooms[a.ROOM].x - rooms[r].x);
    y += 10 * (rooms[a.ROOM].y - rooms[r].y);
    z += 10 * (rooms[a.ROOM].z - rooms[r].z);
}

static WorldObj* worldObjectOf(const Actor& a)
{
    // Null when the actor has no world object, as with an index of -1 or -2.
    return a.worldObjIndex >= 0 && a.worldObjIndex < static_cast<int32_t>(worldObj.size())
               ? &worldObj[a.worldObjIndex]
               : nullptr;
}

// stairsAxisPos is the actor's coordinate on the stair axis. s and sy are the start axis value and
// height stored by kStorePos, and target and y are the end. For s=0, sy=0, target=1000, y=500 and
// a position of 400, the height is 200.
static void stairs(Actor& a, int32_t stairsAxisPos, int32_t s, int32_t sy, int32_t target, int32_t x, int32_t y,
                   int32_t z)
{
    const int32_t height = a.ROOM_Y + a.stepY;
    // Within 100 of the end height, the actor snaps to y and the track moves past the macro word
    // and its 3 operands.
    if (height >= y - 100 && height <= y + 100) {
        const int32_t dy = y - a.worldY;
        a.stepY = 0;
        a.worldY = static_cast<int16_t>(a.worldY + dy);
        a.ROOM_Y = static_cast<int16_t>(a.ROOM_Y + dy);
        a.ZV.y1 += dy;
        a.ZV.y2 += dy;
        a.positionInTrack = static_cast<int16_t>(a.positionInTrack + 4);
        return;
    }
    // target == s would divide by zero, so the start height is used instead.
    const int32_t newY = target == s ? sy : sy + (stairsAxisPos - s) * (y - sy) / (target - s);
    const int32_t dy = newY - a.worldY;
    a.worldY = static_cast<int16_t>(newY);
    a.ROOM_Y = static_cast<int16_t>(a.ROOM_Y + dy);
    // The collision box moves by the same dy as the actor, keeping the two together.
    a.ZV.y1 += dy;
    a.ZV.y2 += dy;
    turnToward(a, turnDirectionTo(a, x, z), 256, 60);
}

static void processScript(Actor& a, int32_t slot)
{
    // No script step runs on a frame without elapsed ticks.
    if (frameTicks == 0)
        return;
    const int32_t track = a.NUM_TRACK;
    const char* bytes = trackHqrCache != nullptr && track >= 0 ? trackHqrCache->get(track) : nullptr;
    if (bytes == nullptr) {
        printf("[TRACK] Actor %d: track %d cannot be read, track stopped\n", slot, track);
        stopTrack(a);
        return;
    }
    size_t size = 0;
    // The size comes from the cache slot holding the same pointer. If none matches, size stays 0
    // and the position check below stops the track.
    for (const HqrSlot& s : trackHqrCache->slots)
        if (s.data == bytes) {
            size = s.size;
            break;
        }
    const size_t words = size / 2;
    const int32_t pos = a.positionInTrack;
    auto word = [&](size_t i) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes) + 2 * i;
        return static_cast<int16_t>(p[0] | p[1] << 8);
    };
    if (pos < 0 || static_cast<size_t>(pos) >= words) {
        printf("[TRACK] Actor %d: position %d outside track %d of %zu words, track stopped\n", slot, pos, track,
               words);
        stopTrack(a);
        return;
    }
    int32_t id = word(pos);
    // In games after the first, ids above 4 are renumbered: 5 becomes kHold, and the rest add 3.
    // For example, 6 becomes kRotate (9) and 7 becomes kCollisionOff (10).
    if (gameId != 0 && id > 4)
        id = id == 5 ? kHold : id + 3;
    // Operands per id, not counting the macro word. -1 marks the unused ids 12 and 20.
    static const int8_t operandCounts[22] = {4, 3, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 5, 0, 3, 3, 3, -1, 0};
    // An unknown id leaves the position unchanged, so the same word is read again on the next
    // frame.
    if (id < 0 || id > kHold || operandCounts[id] < 0) {
        printf("[TRACK] Unknown track macro %X\n", static_cast<unsigned>(id));
        return;
    }
    // pos < words was checked above, so words - pos - 1 cannot wrap.
    if (static_cast<size_t>(operandCounts[id]) > words - pos - 1) {
        printf("[TRACK] Actor %d: macro %d at %d of track %d runs past its %zu words, track stopped\n", slot, id, pos,
               track, words);
        stopTrack(a);
        return;
    }
    auto op = [&](int k) { return int32_t(word(pos + 1 + k)); };
    // A throttled macro returns without advancing and runs on a later frame. The slot test keeps
    // the index inside the 50-entry table.
    if (gameId == 3 && isGated(id) && slot >= 0 && slot < 50) {
        if (gameTimer - lastGatedMacroTime[slot] < 5)
            return;
        lastGatedMacroTime[slot] = gameTimer;
    }
    // Positions are relative to pos at the start of the step. n is 1 plus the macro's operand
    // count.
    auto advance = [&](int n) { a.positionInTrack = static_cast<int16_t>(pos + n); };
    auto checkRoom = [&](int32_t room) {
        if (validRoom(room))
            return true;
        printf("[TRACK] Actor %d: room %d of track %d at %d outside the floor's %zu rooms, track stopped\n", slot, room,
               track, pos, rooms.size());
        stopTrack(a);
        return false;
    };

    switch (id) {
    case kWarp: {
        const int32_t room = op(0);
        if (!checkRoom(room))
            return;
        // Only the camera's target actor requests a room change. Other actors just take the new
        // room number.
        if (room != a.ROOM) {
            if (slot == cameraTargetActor) {
                newRoom = static_cast<int16_t>(room);
                roomChangeRequested = 1;
            }
            a.ROOM = static_cast<int16_t>(room);
        }
        // ZV is held in absolute terms, so the old position is removed from it here and the new
        // one is added back after the move.
        const int32_t ox = a.roomX + a.stepX, oy = a.ROOM_Y + a.stepY, oz = a.roomZ + a.stepZ;
        a.ZV.x1 -= ox;
        a.ZV.x2 -= ox;
        a.ZV.y1 -= oy;
        a.ZV.y2 -= oy;
        a.ZV.z1 -= oz;
        a.ZV.z2 -= oz;
        a.roomX = a.worldX = static_cast<int16_t>(op(1));
        a.ROOM_Y = a.worldY = static_cast<int16_t>(op(2));
        a.roomZ = a.worldZ = static_cast<int16_t>(op(3));
        int32_t wx = a.worldX, wy = a.worldY, wz = a.worldZ;
        roomToCurrentFrame(a.ROOM, wx, wy, wz);
        a.worldX = static_cast<int16_t>(wx);
        a.worldY = static_cast<int16_t>(wy);
        a.worldZ = static_cast<int16_t>(wz);
        const int32_t nx = a.roomX + a.stepX, ny = a.ROOM_Y + a.stepY, nz = a.roomZ + a.stepZ;
        a.ZV.x1 += nx;
        a.ZV.x2 += nx;
        a.ZV.y1 += ny;
        a.ZV.y2 += ny;
        a.ZV.z1 += nz;
        a.ZV.z2 += nz;
        a.speed = 0;
        a.rotateDir = 0;
        a.rotate.duration = 0;
        advance(5);
        break;
    }
    case kGoto: {
        const int32_t room = op(0);
        if (!checkRoom(room))
            return;
        int32_t x = op(1), y = 0, z = op(2);
        fromRoom(a, room, x, y, z);
        // Arrival is within 400 units in XZ; the height is ignored. Speed is not changed here, so
        // it stays as the earlier macros set it.
        if (getDistanceXZ(a.roomX + a.stepX, a.roomZ + a.stepZ, x, z) < 400) {
            advance(4);
            break;
        }
        // Small ramps of 64 units over 15 ticks, started again whenever one ends or the direction
        // changes.
        turnToward(a, turnDirectionTo(a, x, z), 64, 15);
        break;
    }
    case kEnd:
        a.speed = 0;
        a.NUM_TRACK = -1;
        // Mode 0 is kTrackNone, which leaves NUM_TRACK at the -1 set just before.
        setTrackMode(0, 0);
        break;
    case kRewind:
        a.positionInTrack = 0;
        break;
    case kMark:
        a.MARK = static_cast<int16_t>(op(0));
        advance(2);
        break;
    case kWalk: a.speed = 4; advance(1); break;
    case kRun: a.speed = 5; advance(1); break;
    case kStop: a.speed = 0; advance(1); break;
    case kBackward: a.speed = -1; advance(1); break;
    case kRotate: {
        const int32_t angle = op(0);
        // Picks the shorter way round. With BETA 100 and angle 900, (100-900)&1023 is 224, which
        // is not above 512, so the result is -1.
        a.rotateDir = ((a.BETA - angle) & 1023) > 512 ? 1 : -1;
        if (a.rotate.duration == 0)
            initInterpolatedValue(a.BETA, static_cast<int16_t>(angle), 120, a.rotate);
        a.BETA = getInterpolatedAngle(a.rotate);
        // The macro ends only when the sampled angle equals the operand exactly.
        if (a.BETA == angle) {
            a.rotateDir = 0;
            advance(2);
        }
        break;
    }
    case kCollisionOff: a.testCol = static_cast<int16_t>(a.testCol & ~1); advance(1); break;
    case kCollisionOn: a.testCol = static_cast<int16_t>(a.testCol | 1); advance(1); break;
    case kZonesOff: a.flags = static_cast<uint16_t>(a.flags & ~kActorTestZones); advance(1); break;
    case kZonesOn: a.flags = static_cast<uint16_t>(a.flags | kActorTestZones); advance(1); break;
    case kGoto3d: {
        const int32_t room = op(0);
        if (!checkRoom(room))
            return;
        int32_t x = op(1), y = op(2), z = op(3);
        fromRoom(a, room, x, y, z);
        const int16_t distance = static_cast<int16_t>(getDistanceXZ(a.roomX + a.stepX, a.roomZ + a.stepZ, x, z));
        // Arrival needs both 100 units vertically and 400 units in XZ.
        if (std::abs(y - a.ROOM_Y) <= 100 && distance < 400) {
            advance(6);
            break;
        }
        const int32_t dir = turnDirectionTo(a, x, z);
        // Safety: -1 means a jump at once to the vertical move; a time below
        // that would start a ramp that never ends (Track.Goto3dNegativeTimeCountsAsZero).
        const int32_t time = op(4) <= -2 ? 0 : op(4);
        // The vertical ramp runs from 0 to the height still to climb, and starts only when none is
        // running.
        if (a.yMove.duration == 0)
            initInterpolatedValue(0, static_cast<int16_t>(y - a.stepY - a.ROOM_Y), static_cast<int16_t>(time),
                                  a.yMove);
        turnToward(a, dir, 256, 60);
        break;
    }
    case kStorePos:
        if (WorldObj* o = worldObjectOf(a)) {
            // The stored position is the start point that kStairsX and kStairsZ read later.
            o->x = static_cast<int16_t>(a.roomX + a.stepX);
            o->y = static_cast<int16_t>(a.ROOM_Y + a.stepY);
            o->z = static_cast<int16_t>(a.roomZ + a.stepZ);
        }
        advance(1);
        break;
    case kStairsX:
    case kStairsZ: {
        const WorldObj* o = worldObjectOf(a);
        if (o == nullptr) {
            printf("[TRACK] Actor %d: stairs without a world object, track stopped\n", slot);
            stopTrack(a);
            return;
        }
        const int32_t x = op(0), y = op(1), z = op(2);
        // StairsX interpolates the height along x and StairsZ along z. The operands are the end
        // point.
        if (id == kStairsX)
            stairs(a, a.roomX + a.stepX, o->x, o->y, x, x, y, z);
        else
            stairs(a, a.roomZ + a.stepZ, o->z, o->y, z, x, y, z);
        break;
    }
    case kSetAngles:
        a.ALPHA = static_cast<int16_t>(op(0));
        a.BETA = static_cast<int16_t>(op(1));
        a.GAMMA = static_cast<int16_t>(op(2));
        a.rotateDir = 0;
        advance(4);
        break;
    case kHold:
        // The position never advances, so the actor stands until its track or mode is changed.
        a.speed = 0;
        break;
    default:
        break;
    }
}

void processTrack()
{
    if (currentActor == nullptr)
        return;
    Actor& a = *currentActor;
    switch (a.trackMode) {
    case kTrackManual: processManual(a, currentActorIndex); break;
    case kTrackFollow: processFollow(a); break;
    case kTrackScript: processScript(a, currentActorIndex); break;
    default: break;
    }
    // Every mode leaves BETA inside 0..1023.
    a.BETA = static_cast<int16_t>(a.BETA & 1023);
}

// --- Stick heading ---

static bool screenPoint(float x, float y, float z, float& sx, float& sy)
{
    x -= float(cameraPosition.x);
    y -= float(cameraPosition.y);
    z -= float(cameraPosition.z);
    rotateToCamera(x, y, z);
    // Points at depth 1 or less, which are at or behind the camera plane, cannot be projected.
    const float depth = float(projection.depthOffset) + z;
    if (depth <= 1.0f)
        return false;
    sx = float(projection.scaleX) * x / depth + float(projection.centreX);
    sy = float(projection.scaleY) * y / depth + float(projection.centreY);
    return true;
}

bool projectHeading(int32_t angle, float stickX, float stickY, float& score)
{
    if (currentActor == nullptr)
        return false;
    const Actor& a = *currentActor;
    // Uses world coordinates, unlike the room coordinates the track macros use.
    const float x0 = float(a.worldX + a.stepX), y0 = float(a.worldY + a.stepY), z0 = float(a.worldZ + a.stepZ);
    int32_t oz = 0, ox = 0;
    rotatePoint2D(angle & 1023, 0, 200, oz, ox);
    float ax, ay, bx, by;
    if (!screenPoint(x0, y0, z0, ax, ay) || !screenPoint(x0 + float(ox), y0, z0 + float(oz), bx, by))
        return false;
    const float sx = bx - ax, sy = by - ay;
    const float lengths = std::sqrt(sx * sx + sy * sy) * std::sqrt(stickX * stickX + stickY * stickY);
    if (lengths < 0.0001f)
        return false;
    // The cosine between the projected heading and the stick vector, from -1 to 1.
    score = (sx * stickX + sy * stickY) / lengths;
    return true;
}

bool findStickHeading(float stickX, float stickY, int32_t& heading)
{
    int32_t best = -1;
    float bestScore = -2.0f;
    // A coarse pass over 64 angles 16 apart, then a pass of ±15 around the best one. The second
    // pass replaces the best only on a strictly higher score.
    for (int32_t off = 0; off < 1024; off += 16) {
        float score = 0;
        if (projectHeading(off, stickX, stickY, score) && score > bestScore) {
            bestScore = score;
            best = off;
        }
    }
    if (best < 0)
        return false;
    const int32_t coarse = best;
    for (int32_t i = coarse - 15; i <= coarse + 15; ++i) {
        float score = 0;
        if (projectHeading(i & 1023, stickX, stickY, score) && score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    // The result is shifted by half a turn. A best angle of 100, for example, gives a heading of
    // 612.
    heading = (best - 512) & 1023;
    return true;
}

static int32_t signed10(int32_t v)
{
    // Wraps to -512..511. For example, 1000 gives -24 and 600 gives -424.
    return ((v + 512) & 1023) - 512;
}

void updateStickHeading()
{
    const int32_t keyValue = ((currentFloor * 256 + currentRoom) * 64) + currentCamera;
    const int32_t previous = stickContext;
    stickContext = keyValue;
    stickHeadingActive = false;
    const AnalogStickState& stick = getAnalogStickState();
    // Only the camera's target actor in manual mode, with no action bits or click this frame, is
    // driven by the stick.
    const bool drives = stick.active && stick.actionBits == 0 && frameClick == 0 && cameraTargetActor >= 0 &&
                        cameraTargetActor < kActorSlotCount && actorTable[cameraTargetActor].worldObjIndex >= 0 &&
                        actorTable[cameraTargetActor].trackMode == kTrackManual;
    if (!drives) {
        lastStickTurnTime = gameTimer;
        walkingToward = false;
        headingValid = false;
        holdingHeading = false;
        return;
    }
    const float angle = std::atan2(stick.y, stick.x);
    // After a floor, room or camera change, the last heading is kept while the stick stays within
    // 0.785 radians of its angle at the change.
    if (keyValue != previous && headingValid) {
        holdAngle = angle;
        holdingHeading = true;
    }
    bool search = true;
    if (holdingHeading) {
        // Brings the angle difference into -π..π before comparing.
        float d = std::fmod(angle - holdAngle, 6.2831853f);
        if (d > 3.14159265f)
            d -= 6.2831853f;
        else if (d < -3.14159265f)
            d += 6.2831853f;
        if (std::fabs(d) > 0.785f)
            holdingHeading = false;
        else
            search = false;
    }
    Actor& a = actorTable[cameraTargetActor];
    if (search) {
        // findStickHeading projects from currentActor, so the target actor is swapped in and the
        // saved one restored straight after.
        Actor* saved = currentActor;
        const int32_t savedIndex = currentActorIndex;
        currentActor = &a;
        currentActorIndex = cameraTargetActor;
        int32_t found = 0;
        const bool ok = findStickHeading(stick.x, stick.y, found);
        currentActor = saved;
        currentActorIndex = savedIndex;
        // A failed search keeps the previous heading if there is one. Otherwise nothing drives the
        // input this frame.
        if (ok)
            stickHeading = found;
        else if (!headingValid)
            return;
    }
    const int32_t delta = signed10(stickHeading - a.BETA);
    headingValid = true;
    // Hysteresis: walking starts within 128 units of the heading and continues until the error
    // exceeds 384.
    const int32_t threshold = walkingToward ? 384 : 128;
    uint8_t bits;
    if (std::abs(delta) > threshold) {
        walkingToward = false;
        bits = delta > 0 ? 4 : 8;
    } else {
        walkingToward = true;
        bits = 1;
    }
    stickHeadingActive = true;
    // Replaces only the low four direction bits and keeps the higher bits such as run (0x40). Bit
    // 4 raises BETA in turnByInput, matching a positive delta.
    frameJoyD = static_cast<uint8_t>((frameJoyD & 0xF0) | bits);
    stickHeadingActor = cameraTargetActor;
}

bool turnTowardStickHeading()
{
    if (!stickHeadingActive || stickHeadingActor != currentActorIndex || currentActor == nullptr)
        return false;
    Actor& a = *currentActor;
    // dt is capped at 6 ticks, so one call turns at most 144 units and a long pause cannot snap
    // the actor round.
    uint32_t dt = gameTimer - lastStickTurnTime;
    if (dt > 6)
        dt = 6;
    lastStickTurnTime = gameTimer;
    const int32_t delta = signed10(stickHeading - a.BETA);
    const int32_t stepSize = 24 * int32_t(dt);
    if (std::abs(delta) <= stepSize) {
        a.BETA = static_cast<int16_t>(stickHeading);
        a.rotateDir = 0;
    } else if (delta > 0) {
        a.rotateDir = 1;
        a.BETA = static_cast<int16_t>((a.BETA + stepSize) & 1023);
    } else {
        a.rotateDir = -1;
        a.BETA = static_cast<int16_t>((a.BETA - stepSize) & 1023);
    }
    // Drops any ramp so that the input-driven turn does not resume from an old target.
    a.rotate.duration = 0;
    return true;
}
