/*
 * Evaluates the operands of life scripts. Each operand reads from the script stream a constant, a
 * variable, or a field of the current actor or of a named world object, followed by that field's
 * own parameters. evalVar serves the first game and hands every later game to evalVar2, which uses
 * another field numbering. Both read the operand head with readOperandHead, try the shared field
 * tables and then their own cases. When a field cannot be evaluated, its parameters are still
 * skipped so that lifePtr stays on the next operand.
 */
#include "life/life.h"

// Index:
//   --- Helpers ---
//   --- First game ---
//   --- Later games ---
//   --- getPosRel, testZvEndAnim ---

#include <cstdio>
#include <cstdlib>

#include "audio/music.h"
#include "data/anim.h"
#include "data/detect.h"
#include "data/hqr.h"
#include "life/lifeOpcodes.h"
#include "world/actors.h"
#include "world/collision.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/objects.h"
#include "world/room.h"
#include "world/sineTable.h"
#include "world/world.h"

// Only one direction bit is reported, tested in the order 4, 8, 1, 2. With frameJoyD 5 the result
// is 4; with 3 it is 1.
int32_t keyboardValue()
{
    if (frameJoyD & 4)
        return 4;
    if (frameJoyD & 8)
        return 8;
    if (frameJoyD & 1)
        return 1;
    if (frameJoyD & 2)
        return 2;
    return 0;
}

namespace {

// Operands nest through FOUND only; deeper than this is refused.
int32_t s_evalDepth = 0;

// --- Helpers ---

bool isObjectIndex(int32_t object)
{
    return object >= 0 && object < static_cast<int32_t>(worldObj.size());
}

// Actor slot of a world object, -1 when it has none (or a slot out of range).
int32_t objectActorIndex(int32_t object)
{
    if (!isObjectIndex(object))
        return -1;
    const int32_t slot = worldObj[object].actorIndex;
    // An actorIndex outside the actor table counts as no actor, so callers never index actorTable
    // with it.
    return (slot >= 0 && slot < kActorSlotCount) ? slot : -1;
}

// World object of an actor-index field: -1 for -1 (or a slot out of range).
int32_t actorObject(int32_t slot)
{
    if (slot < 0 || slot >= kActorSlotCount)
        return -1;
    return actorTable[slot].worldObjIndex;
}

// A world-object parameter read from the script, checked.
const WorldObj* paramObject(int32_t object, const char* field)
{
    if (isObjectIndex(object))
        return &worldObj[object];
    printf("[EVAL] %s: object %d out of range (%d objects)\n", field, object,
           static_cast<int32_t>(worldObj.size()));
    return nullptr;
}

// Actor slot of a world-object parameter, -1 when none; an object out of
// range is logged.
int32_t paramActorIndex(int32_t object, const char* field)
{
    if (!isObjectIndex(object)) {
        // Called only for its log line; the object is already known to be out of range.
        paramObject(object, field);
        return -1;
    }
    return objectActorIndex(object);
}

int32_t readParam()
{
    return readLifeWord("Param");
}

int32_t chronoSeconds(const uint32_t& stamp)
{
    // Elapsed ticks in whole units of 60: 150 ticks since the stamp give 2.
    return ticksSince(stamp) / 60;
}

int32_t inHandValue()
{
    // Only inventories 0 and 1 have a hand slot; any other inventory gives -1.
    return (currentInventory == 0 || currentInventory == 1) ? inHand[currentInventory] : -1;
}

int32_t randomValue(int32_t n)
{
    // Safety: RANDOM(0) or a negative bound gives 0 (EvalVar.OperandsPerGame).
    return n > 0 ? rand() % n : 0;
}

int32_t cameraValue()
{
    if (currentCamera < 0)
        return -1;
    // The first game keeps camera numbers per room and returns the one at the current slot, read
    // as unsigned 16-bit. Later games hold pointers into cameras and return the index of the one
    // pointed at, found by a linear search.
    if (gameId == 0) {
        // The camera number in the room's list at the current slot.
        if (currentRoom >= 0 && currentRoom < static_cast<int32_t>(rooms.size())) {
            const std::vector<int16_t>& list = rooms[currentRoom].cameras;
            if (currentCamera < static_cast<int32_t>(list.size()))
                return static_cast<uint16_t>(list[currentCamera]);
        }
        return -1;
    }
    if (currentCamera >= static_cast<int32_t>(roomCameras.size()) || !roomCameras[currentCamera])
        return -1;
    for (size_t i = 0; i < cameras.size(); ++i)
        if (&cameras[i] == roomCameras[currentCamera])
            return static_cast<int32_t>(i);
    return -1;
}

int32_t distance(const Actor& a, int32_t x, int32_t y, int32_t z)
{
    // The sum of the axis distances, not a straight-line distance: offsets 3, 4 and 0 give 7.
    return abs(a.worldX - x) + abs(a.worldY - y) + abs(a.worldZ - z);
}

// Fields that read nothing and do not differ between the games.
bool commonField(const Actor& self, int32_t field, int32_t& value)
{
    // None of these fields read from the script. Any field not listed returns false, so the caller
    // can go on to commonParamField and its own cases.
    switch (field) {
    case FIELD_COL: value = actorObject(self.COL[0]); return true;
    case FIELD_HARD_DEC: value = self.HARD_DEC; return true;
    case FIELD_HARD_COL: value = self.HARD_COL; return true;
    case FIELD_HIT: value = actorObject(self.HIT); return true;
    case FIELD_HIT_BY: value = actorObject(self.HIT_BY); return true;
    case FIELD_ANIM: value = self.ANIM; return true;
    case FIELD_END_ANIM: value = self.END_ANIM; return true;
    case FIELD_FRAME: value = self.FRAME; return true;
    case FIELD_END_FRAME: value = self.END_FRAME; return true;
    case FIELD_BODY: value = self.BODY; return true;
    case FIELD_MARK: value = self.MARK; return true;
    case FIELD_NUM_TRACK: value = self.NUM_TRACK; return true;
    case FIELD_CHRONO: value = chronoSeconds(self.CHRONO); return true;
    case FIELD_ROOM_CHRONO: value = chronoSeconds(self.ROOM_CHRONO); return true;
    case FIELD_COL_BY: value = actorObject(self.COL_BY); return true;
    case FIELD_ACTION: value = static_cast<int32_t>(action); return true;
    case FIELD_KEYBOARD: value = keyboardValue(); return true;
    // frameClick is read as a signed byte, so 255 gives -1.
    case FIELD_BUTTON: value = static_cast<int8_t>(frameClick); return true;
    case FIELD_COL_OR_COL_BY:
        // A collision the actor made wins over one it received.
        value = self.COL[0] != -1 ? actorObject(self.COL[0]) : actorObject(self.COL_BY);
        return true;
    case FIELD_ALPHA: value = self.ALPHA; return true;
    case FIELD_BETA: value = self.BETA; return true;
    case FIELD_GAMMA: value = self.GAMMA; return true;
    case FIELD_IN_HAND: value = inHandValue(); return true;
    case FIELD_HIT_FORCE: value = self.HIT_FORCE; return true;
    case FIELD_CAMERA: value = cameraValue(); return true;
    case FIELD_FALLING: value = self.FALLING; return true;
    case FIELD_ROOM: value = self.ROOM; return true;
    case FIELD_LIFE: value = self.LIFE; return true;
    default: return false;
    }
}

// Fields with parameters shared by both numberings (DIST and COL_BY differ
// and are handled by the callers).
bool commonParamField(const Actor& self, int32_t field, int32_t& value)
{
    switch (field) {
    case FIELD_FOUND: {
        // FOUND's parameter is itself a full operand, read by a nested evalVar. This is the
        // nesting that s_evalDepth bounds.
        const WorldObj* obj = paramObject(evalVar("Found"), "FOUND");
        value = (obj && (obj->foundFlags & 0x8000)) ? 1 : 0;
        return true;
    }
    case FIELD_POSREL: {
        const int32_t slot = paramActorIndex(readParam(), "POSREL");
        // A target object with no actor in the table gives 0.
        value = slot >= 0 ? getPosRel(&self, &actorTable[slot]) : 0;
        return true;
    }
    case FIELD_RANDOM: value = randomValue(readParam()); return true;
    case FIELD_OBJ_FOUND: {
        const WorldObj* obj = paramObject(readParam(), "OBJ_FOUND");
        // Either of the top two flag bits counts here, where FOUND needs bit 0x8000 alone.
        value = (obj && (obj->foundFlags & 0xC000)) ? 1 : 0;
        return true;
    }
    default: return false;
    }
}

// Skips the parameters of a field that was not evaluated.
void skipFieldParams(int32_t game, int32_t field)
{
    // Works on a copy of the position, so lifePtr moves only when every parameter lay inside the
    // entry.
    LifeCursor c{lifeStart, static_cast<size_t>(lifeEnd - lifeStart), static_cast<size_t>(lifePtr - lifeStart)};
    switch (lifeFieldParams(game, field)) {
    case LifeFieldParams::oneWord: readLifeCursorWord(c); break;
    case LifeFieldParams::twoWords: readLifeCursorWord(c); readLifeCursorWord(c); break;
    case LifeFieldParams::operand: skipLifeExpression(c, game); break;
    // Fields without parameters leave the stream where it is.
    default: return;
    }
    if (!c.ok) {
        breakLifeCall("ran past the end of its entry");
        return;
    }
    lifePtr = lifeStart + c.pos;
}

// Reads the first word and the object of a field operand. Returns true with
// value set when the operand is complete (constant, variable, or a field of
// an object that cannot be read); else sets self / selfIndex / field.
bool readOperandHead(const char* who, int32_t& value, const Actor*& self, int32_t& selfIndex,
                     int32_t& field, bool& prefixed, int32_t& object)
{
    // The type word: -1 means a constant follows, and 0 means a variable number follows. Anything
    // else is a field in the low 15 bits, with bit 15 set when an object number comes before the
    // field's parameters.
    const int16_t w = readLifeWord("Type");
    if (w == -1) {
        value = readLifeWord("Constant");
        return true;
    }
    if (w == 0) {
        value = readLifeVar(readLifeWord("Variable"));
        return true;
    }
    field = w & 0x7FFF;
    prefixed = w < 0;
    self = lifeActor;
    selfIndex = lifeActorIndex;
    object = -1;
    // Without an object, the field belongs to the script's own actor.
    if (!prefixed)
        return false;
    object = readLifeWord("Object");
    if (!isObjectIndex(object)) {
        printf("[EVAL] %s: objectNumber %d out of bounds (size %d)\n", who, object,
               static_cast<int32_t>(worldObj.size()));
        // Safety: the parameters are skipped so the stream keeps its place.
        skipFieldParams(gameId == 0 ? 0 : 1, field);
        value = 0;
        return true;
    }
    selfIndex = objectActorIndex(object);
    // An object with no actor slot leaves self null and returns false. The caller then reads what
    // it can from the world object.
    self = selfIndex >= 0 ? &actorTable[selfIndex] : nullptr;
    return false;
}

}  // namespace

// --- First game ---

int32_t evalVar(const char*)
{
    // Later games use another field numbering, handled wholly by evalVar2.
    if (gameId != 0)
        return evalVar2();
    if (s_evalDepth >= kLifeMaxOperandDepth) {
        breakLifeCall("nests operands too deeply");
        return 0;
    }
    int32_t value = 0, selfIndex = -1, field = 0, object = -1;
    const Actor* self = nullptr;
    bool prefixed = false;
    if (readOperandHead("evalVar", value, self, selfIndex, field, prefixed, object))
        return value;

    // Only ROOM and STAGE can be read from an object that has no actor. Every other field gives 0
    // after its parameters are skipped.
    if (!self) {
        if (object < 0) {
            // The owner itself is missing (only from a broken caller).
            skipFieldParams(0, field);
            return 0;
        }
        const WorldObj& obj = worldObj[object];
        if (field == FIELD_ROOM)
            return obj.ROOM;
        if (field == FIELD_STAGE)
            return obj.STAGE;
        printf("[EVAL] Unsupported evalVar %X when actor not in room !\n", field);
        // Safety: the parameters are skipped so the stream keeps its place.
        skipFieldParams(0, field);
        return 0;
    }

    // Raised only once the head is read, so a constant or variable operand never counts toward the
    // depth.
    ++s_evalDepth;
    // Shared fields are tried first, then shared fields with parameters, then the first game's
    // own. Each branch reads its own parameters from the stream.
    if (!commonField(*self, field, value) && !commonParamField(*self, field, value)) {
        switch (field) {
        case FIELD_DIST: {
            const int32_t slot = paramActorIndex(readParam(), "DIST");
            value = slot >= 0 ? distance(*self, actorTable[slot].worldX, actorTable[slot].worldY, actorTable[slot].worldZ)
                              : 32000;
            break;
        }
        case FIELD_ROOM_Y: value = self->ROOM_Y; break;
        case FIELD_TEST_ZV_END_ANIM: {
            // The animation number comes before the height offset in the stream. The two separate
            // statements fix the order of the readParam calls.
            const int32_t anim = readParam();
            const int32_t dy = readParam();
            value = testZvEndAnim(self, animHqrCache ? animHqrCache->getAnim(anim) : nullptr, dy);
            break;
        }
        case FIELD_CURRENT_MUSIC: value = currentMusic; break;
        case FIELD_CVAR: value = readLifeCVar(readParam()); break;
        case FIELD_STAGE: value = self->STAGE; break;
        case FIELD_THROWN: {
            // 0 or 1, as the native scripts give it (the bit itself, 0x1000,
            // would make the two roads disagree).
            const WorldObj* obj = paramObject(readParam(), "THROWN");
            value = obj && (obj->foundFlags & 0x1000) ? 1 : 0;
            break;
        }
        default:
            printf("[EVAL] Unhandled test type %X in evalVar\n", static_cast<unsigned>(field - 1));
            value = 0;
            break;
        }
    }
    --s_evalDepth;
    return value;
}

// --- Later games ---

namespace {

int32_t matrixValue(const Actor& self, int32_t selfIndex, int32_t matrix, int32_t object)
{
    // A target without an actor gives f 0, which lies outside the matrix and so yields 0.
    const int32_t otherIndex = objectActorIndex(object);
    const int32_t e = self.hardMat;
    const int32_t f = otherIndex >= 0 ? actorTable[otherIndex].hardMat : 0;
    const char* entry = matHqrCache ? matHqrCache->get(matrix) : nullptr;
    size_t size = 0;
    // The cache returns only a pointer, so the entry's size is found by looking for the slot that
    // holds that same data.
    if (entry)
        for (int32_t i = 0; i < matHqrCache->slotsUsed; ++i)
            if (matHqrCache->slots[i].data == entry)
                size = matHqrCache->slots[i].size;
    if (entry && size >= 2) {
        const int32_t columns = static_cast<uint8_t>(entry[0]);
        const int32_t rows = static_cast<uint8_t>(entry[1]);
        // After two header bytes (columns, then rows), cells are stored row by row. e chooses the
        // row and f the column, both counting from 1. With 4 columns, e 2 and f 3 give offset 1 +
        // 4 + 3 = 8.
        const int64_t offset = 1 + int64_t(e - 1) * columns + f;
        // Safety: the cell must lie inside the entry too (EvalVar.MatrixStaysInsideItsEntry).
        if (e >= 1 && e <= rows && f >= 1 && f <= columns && offset < int64_t(size)) {
            // With gameId 3 cells read unsigned (0..255); otherwise they read signed (-128..127).
            if (gameId == 3)
                return static_cast<uint8_t>(entry[offset]);
            return static_cast<int8_t>(entry[offset]);
        }
    }
    printf("[LIFE] MATRIX %d: object %d (hardMat %d) and object %d (hardMat %d) out of it, 0\n", matrix,
           selfIndex, e, otherIndex, f);
    return 0;
}

}  // namespace

int32_t evalVar2()
{
    if (s_evalDepth >= kLifeMaxOperandDepth) {
        breakLifeCall("nests operands too deeply");
        return 0;
    }
    int32_t value = 0, selfIndex = -1, field = 0, object = -1;
    const Actor* self = nullptr;
    bool prefixed = false;
    if (readOperandHead("evalVar2", value, self, selfIndex, field, prefixed, object))
        return value;

    if (!self) {
        if (object < 0) {
            // The owner itself is missing (only from a broken caller).
            skipFieldParams(1, field);
            return 0;
        }
        const WorldObj& obj = worldObj[object];
        if (field == FIELD_ROOM)
            return obj.ROOM;
        if (field == FIELD2_STAGE)
            return obj.STAGE;
        if (field == FIELD_LIFE && gameId == 3)
            return obj.LIFE;
        printf("[EVAL] Unsupported evalVar2 %X when actor not in room !\n", field);
        // Safety: the parameters are skipped so the stream keeps its place.
        skipFieldParams(1, field);
        return 0;
    }

    // Used by the END_ANIM, COL_BY and COL_OR_COL_BY cases below.
    const bool secondOrThird = gameId == 2 || gameId == 3;
    ++s_evalDepth;
    switch (field) {
    case FIELD_ANIM:
        value = gameId == 2 ? getLatchedAnim(selfIndex) : self->ANIM;
        break;
    case FIELD_END_ANIM:
        // A pending animation whose type has bit 4 makes END_ANIM 0 before any latched or stored
        // end is looked at.
        if (secondOrThird && self->newAnim >= 0 && (self->newAnimType & 4))
            value = 0;
        else if (gameId == 2 && hasLatchedEndAnim(selfIndex))
            value = 1;
        else
            value = self->END_ANIM;
        break;
    case FIELD_END_FRAME:
        value = (gameId == 2 && hasLatchedEndFrame(selfIndex)) ? 1 : self->END_FRAME;
        break;
    case FIELD_DIST: {
        const int32_t target = readParam();
        const int32_t slot = paramActorIndex(target, "DIST");
        // Without an actor, a target object in the current room is measured from its stored world
        // position. Anything else gives 32000.
        if (slot >= 0)
            value = distance(*self, actorTable[slot].worldX, actorTable[slot].worldY, actorTable[slot].worldZ);
        else if (isObjectIndex(target) && worldObj[target].ROOM == currentRoom)
            value = distance(*self, worldObj[target].x, worldObj[target].y, worldObj[target].z);
        else
            value = 32000;
        break;
    }
    case FIELD_COL_BY:
        // When no collider is recorded and flag 0x10 is set, the actor overlapping this one is
        // searched for instead.
        if (self->COL_BY == -1 && secondOrThird && (self->flags & 0x10))
            value = actorObject(findOverlappingActor(selfIndex));
        else
            value = actorObject(self->COL_BY);
        break;
    case FIELD_COL_OR_COL_BY:
        if (self->COL[0] == -1 && self->COL_BY == -1 && secondOrThird)
            value = actorObject(findOverlappingActor(selfIndex));
        else
            commonField(*self, field, value);
        break;
    case FIELD2_CURRENT_MUSIC: value = currentMusic; break;
    case FIELD2_CVAR: value = readLifeCVar(readParam()); break;
    case FIELD2_STAGE: value = self->STAGE; break;
    case FIELD2_THROWN: {
        const WorldObj* obj = paramObject(readParam(), "THROWN");
        value = (obj && (obj->foundFlags & 0x1000)) ? 1 : 0;
        break;
    }
    case FIELD2_MATRIX: {
        const int32_t matrix = readParam();
        const int32_t target = readParam();
        value = matrixValue(*self, selfIndex, matrix, target);
        break;
    }
    case FIELD2_HARD_MAT: value = self->hardMat; break;
    case FIELD2_ONE_A:
    case FIELD2_ONE_B: value = 1; break;
    default:
        // Fields numbered from FIELD_ROOM_Y up are never taken from the shared tables in this
        // numbering. They are logged and give 0.
        if (field >= FIELD_ROOM_Y || (!commonField(*self, field, value) && !commonParamField(*self, field, value))) {
            printf("[EVAL] Unhandled test type %X in evalVar\n", static_cast<unsigned>(field - 1));
            value = 0;
        }
        break;
    }
    --s_evalDepth;
    return value;
}

// --- getPosRel, testZvEndAnim ---

int32_t getPosRel(const Actor* subject, const Actor* target)
{
    Zv box = target->ZV;
    // The target's box is moved into the subject's room coordinates, so both boxes compare in one
    // frame.
    if (target->ROOM != subject->ROOM)
        moveBoxBetweenRooms(box, target->ROOM, subject->ROOM);
    const int32_t cx = (box.x1 + box.x2) / 2;
    const int32_t cz = (box.z1 + box.z2) / 2;
    const Zv& own = subject->ZV;

    // With gameId 3, the centre offset is turned by the subject's BETA. The signs of the across
    // part and the along part then pick 1, 2, 4 or 8.
    if (gameId == 3) {
        const int32_t dx = cx - (own.x1 + own.x2) / 2;
        const int32_t dz = cz - (own.z1 + own.z2) / 2;
        const int32_t b = subject->BETA;
        // The & 1023 keeps the index within 0..1023 for any BETA.
        const int64_t c = sineTable[(640 - b) & 1023];
        const int64_t s = sineTable[(384 - b) & 1023];
        const int64_t side = c * dx - s * dz;
        const int64_t front = (c * dz + s * dx) >> 15;
        if (side >= 0)
            return front < 0 ? 8 : 2;
        return front > 0 ? 4 : 1;
    }

    static const int32_t code[7] = {4, 1, 8, 2, 4, 1, 8};
    const int32_t beta = subject->BETA;
    int32_t q;
    // BETA picks one of four quarters, each 256 wide and centred on 0, 256, 512 or 768. BETA 100
    // or 900 gives q 3, and BETA 300 gives 2.
    if (beta < 128)
        q = 3;
    else if (beta < 384)
        q = 2;
    else if (beta < 640)
        q = 1;
    else if (beta < 896)
        q = 0;
    else
        q = 3;
    // A centre inside the subject's z range gives a side code, or 0 when it also lies within the x
    // range; otherwise the z side chooses. The table repeats so that q + 3 stays inside it: BETA 0
    // gives q 3, and a centre past x2 returns code[4], which is 4.
    if (cz >= own.z1 && cz <= own.z2) {
        if (cx > own.x2)
            return code[q + 1];
        if (cx < own.x1)
            return code[q + 3];
        return 0;
    }
    return cz > own.z2 ? code[q + 2] : code[q];
}

int32_t testZvEndAnim(const Actor* actor, const Anim* anim, int32_t dy)
{
    // The sum of every frame's stepZ, kept in 16 bits, so it wraps past 32767.
    int16_t total = 0;
    if (anim)
        for (const AnimFrame& frame : anim->frames)
            total = static_cast<int16_t>(total + frame.stepZ);
    Zv box = actor->ZV;
    // Turns that distance along BETA into x and z steps, which shift the box; dy shifts it in y.
    setMoveStep(0, total, actor->BETA);
    box.x1 += moveStep[0];
    box.x2 += moveStep[0];
    box.z1 += moveStep[2];
    box.z2 += moveStep[2];
    box.y1 += dy;
    box.y2 += dy;
    if (actor->ROOM < 0 || actor->ROOM >= static_cast<int32_t>(rooms.size()))
        return 0;
    const Room& room = rooms[actor->ROOM];
    // The result is 1 only when the shifted box is free of hard collisions and the same box moved
    // 100 further along y hits one.
    if (findHardCollisions(&box, &room))
        return 0;
    box.y1 += 100;
    box.y2 += 100;
    return findHardCollisions(&box, &room) ? 1 : 0;
}
