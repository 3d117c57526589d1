/*
 * Runs life bytecode for the current actor, or a registered native function in its place when
 * native scripts are enabled. processLife finds the entry and its size in the LISTLIFE cache, and
 * runLifeScript saves the global cursor and owner, runs the loop and restores them, so
 * found-object scripts can nest. runInstructions reads one opcode word at a time. A set top bit
 * adds an object word: the instruction either writes a world object that has no actor, or runs
 * with that object's actor as currentActor for that one instruction. Otherwise the group table
 * sends the opcode to the flow, actor or object routine. All routines share lifePtr and
 * lifeBroken, and the loop checks lifeBroken after each read to stop the call.
 */
#include "life/life.h"

// Index:
//   --- Interpreter state ---
//   --- Cursor ---
//   --- Variables and defines ---
//   --- World-object forms ---
//   --- Checks after an instruction ---
//   --- Dispatch ---
//   --- processLife ---

#include <array>
#include <cstdio>
#include <cstring>

#include "data/anim.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/hqr.h"
#include "life/lifeFlow.h"
#include "life/lifeOpcodes.h"
#include "life/nativeRegistry.h"
#include "platform/config.h"
#include "world/actors.h"
#include "world/world.h"

// The do/while(0) wrapper lets the macro stand as one statement inside an unbraced if/else.
#define LOG_IF(cond, ...) do { if (cond) printf(__VA_ARGS__); } while (0)

// --- Interpreter state ---

const uint8_t* lifePtr = nullptr;
// lifeStart and lifeEnd bound the running entry, and jumps and operand skips are checked against
// them.
const uint8_t* lifeStart = nullptr;
const uint8_t* lifeEnd = nullptr;
// Once set, the loop stops after the current step and the call ends; runLifeScript restores the
// outer call's value afterwards.
bool lifeBroken = false;
// Zero means no limit, because the loop only counts steps when this is nonzero.
uint32_t lifeStepLimit = 0;

int32_t currentLifeNum = -1;
// The owner of the running call: currentActor goes back to this after each prefixed instruction
// and when the call ends.
Actor* lifeActor = nullptr;
int32_t lifeActorIndex = -1;
int32_t skippedVarLife = -1;

// --- Cursor ---

void breakLifeCall(const char* why)
{
    // Only the first reason is logged, so a later failure in the same call does not hide the first
    // one.
    if (lifeBroken)
        return;
    lifeBroken = true;
    printf("[LIFE] Life %d %s (byte %d of %d): call ended\n", currentLifeNum, why,
           static_cast<int32_t>(lifePtr - lifeStart), static_cast<int32_t>(lifeEnd - lifeStart));
}

void lifeJump(const uint8_t* offsetWord, int32_t k)
{
    // The offset counts words from just past the offset word. Example: an offset word at byte 10
    // with k = 3 lands on 10 + 2 + 6 = 18, and k = -6 lands on 0. The 64-bit sum keeps a large k
    // from wrapping.
    const int64_t target = (offsetWord - lifeStart) + 2 + 2 * int64_t(k);
    // A target equal to the entry size is allowed; the next opcode read then runs off the end and
    // ends the call there.
    if (target < 0 || target > lifeEnd - lifeStart) {
        // Safety: a jump outside the entry ends the call (BrokenScriptsEndTheCall).
        if (!lifeBroken)
            printf("[LIFE] Life %d: jump to byte %lld outside its entry (%d bytes): call ended\n", currentLifeNum,
                   static_cast<long long>(target), static_cast<int32_t>(lifeEnd - lifeStart));
        // Set even when already broken; only the log line depends on the earlier state.
        lifeBroken = true;
        return;
    }
    lifePtr = lifeStart + target;
}

// --- Variables and defines ---

int32_t readLifeVar(int32_t index)
{
    // varsSize is halved to get the variable count, so varsSize 200 allows indices 0 to 99. Any
    // other index reads 0 and logs.
    if (vars && index >= 0 && index < varsSize / 2)
        return vars[index];
    printf("[LIFE] Variable %d out of range (%d variables), 0 used\n", index, vars ? varsSize / 2 : 0);
    return 0;
}

void writeLifeVar(int32_t index, int32_t value)
{
    if (vars && index >= 0 && index < varsSize / 2) {
        // Only the low 16 bits are kept: writing 70000 stores 4464.
        vars[index] = static_cast<int16_t>(value);
        return;
    }
    printf("[LIFE] Variable %d out of range (%d variables), not written\n", index, vars ? varsSize / 2 : 0);
}

int32_t readLifeCVar(int32_t index)
{
    // Bounded by the define table's current size; out-of-range reads give 0 instead of failing.
    if (index >= 0 && index < static_cast<int32_t>(CVars.size()))
        return CVars[index];
    printf("[LIFE] Define %d out of range (%d defines), 0 used\n", index, static_cast<int32_t>(CVars.size()));
    return 0;
}

void writeLifeCVar(int32_t index, int32_t value)
{
    if (index >= 0 && index < static_cast<int32_t>(CVars.size())) {
        // Truncated to 16 bits like the variables.
        CVars[index] = static_cast<int16_t>(value);
        return;
    }
    printf("[LIFE] Define %d out of range (%d defines), not written\n", index, static_cast<int32_t>(CVars.size()));
}

// --- World-object forms ---

namespace {

// An instruction whose prefix object has no actor: it writes the world object.
void runWorldObjectForm(WorldObj& obj, int32_t raw, int32_t c)
{
    // Games other than 0 also reset FRAME on the animation forms and MARK on MOVE.
    const bool laterGame = gameId != 0;
    switch (c) {
    case LIFE_ANIM_ONCE:
    case LIFE_ANIM_ALL_ONCE: {
        const int16_t anim = readLifeWord("Anim");
        const int16_t next = readLifeWord("Next");
        obj.ANIM = anim;
        obj.animInfo = next;
        // animType is 0 for ANIM_ONCE and 2 for ANIM_ALL_ONCE; ANIM_REPEAT uses 1 and ANIM_RESET
        // uses 4.
        obj.animType = c == LIFE_ANIM_ONCE ? 0 : 2;
        if (laterGame)
            obj.FRAME = 0;
        break;
    }
    case LIFE_BODY: obj.BODY = static_cast<int16_t>(evalVar("Body")); break;
    case LIFE_ANIM_REPEAT:
        obj.ANIM = readLifeWord("Anim");
        obj.animInfo = -1;
        obj.animType = 1;
        if (laterGame)
            obj.FRAME = 0;
        break;
    case LIFE_MOVE: {
        const int16_t mode = readLifeWord("TrackMode");
        const int16_t track = readLifeWord("Track");
        obj.trackMode = mode;
        obj.NUM_TRACK = track;
        obj.positionInTrack = 0;
        if (laterGame)
            obj.MARK = -1;
        break;
    }
    case LIFE_LIFE_MODE: {
        const int16_t mode = readLifeWord("LifeMode");
        if (obj.lifeMode != mode)
            obj.lifeMode = mode;
        break;
    }
    // Reads no operands and changes nothing on the world object.
    case LIFE_START_CHRONO: break;
    case LIFE_LIFE: obj.LIFE = readLifeWord("Life"); break;
    case LIFE_TYPE: {
        const uint16_t type = static_cast<uint16_t>(readLifeWord("Type"));
        // The two masks are disjoint and cover all 16 bits, so the sum acts as an OR. Bits 0x1D1
        // come from the operand and the rest stay from the old flags. Example: type 0xFFFF with
        // flags 0 gives 0x01D1.
        obj.flags = static_cast<uint16_t>((type & 0x1D1) + (obj.flags & 0xFE2E));
        break;
    }
    case LIFE_STAGE: {
        const int16_t stage = readLifeWord("Stage");
        const int16_t room = readLifeWord("Room");
        const int16_t x = readLifeWord("X");
        const int16_t y = readLifeWord("Y");
        const int16_t z = readLifeWord("Z");
        obj.STAGE = stage;
        obj.ROOM = room;
        obj.x = x;
        obj.y = y;
        obj.z = z;
        break;
    }
    case LIFE_FOUND_NAME: obj.FOUND_NAME = readLifeWord("Name"); break;
    case LIFE_FOUND_FLAG:
        // The top three bits survive and the whole operand word is ORed in. Example: old 0xE005
        // with operand 0x0010 gives 0xE010.
        obj.foundFlags = static_cast<uint16_t>((obj.foundFlags & 0xE000) | static_cast<uint16_t>(readLifeWord("Flag")));
        break;
    case LIFE_TEST_COL:
        // A zero operand clears collision bit 0x20, and any other value sets it.
        if (readLifeWord("TestCol") == 0)
            obj.flags &= static_cast<uint16_t>(~0x20);
        else
            obj.flags |= 0x20;
        break;
    case LIFE_FOUND_BODY: obj.FOUND_BODY = readLifeWord("Body"); break;
    case LIFE_FOUND_WEIGHT: obj.positionInTrack = readLifeWord("Weight"); break;
    case LIFE_ANGLE: {
        const int16_t alpha = readLifeWord("Alpha");
        const int16_t beta = readLifeWord("Beta");
        const int16_t gamma = readLifeWord("Gamma");
        obj.ALPHA = alpha;
        obj.BETA = beta;
        obj.GAMMA = gamma;
        break;
    }
    case LIFE_ANIM_RESET: {
        const int16_t anim = readLifeWord("Anim");
        const int16_t next = readLifeWord("Next");
        obj.ANIM = anim;
        obj.animInfo = next;
        obj.animType = 4;
        // Unlike ANIM_ONCE, this clears FRAME in every game.
        obj.FRAME = 0;
        break;
    }
    case LIFE_BODY_RESET: {
        obj.BODY = static_cast<int16_t>(evalVar("Body"));
        obj.ANIM = static_cast<int16_t>(evalVar("Anim"));
        break;
    }
    default: {
        printf("[LIFE] Unsupported opcode %X when actor isn't in floor\n", static_cast<unsigned>(raw));
        // Safety: the operands are skipped by the layout table so the stream
        // keeps its place (UnsupportedWorldObjectFormSkipsItsOperands).
        LifeCursor cursor{lifeStart, static_cast<size_t>(lifeEnd - lifeStart), static_cast<size_t>(lifePtr - lifeStart)};
        // The cursor starts at lifePtr. lifePtr advances only when the whole operand layout fits
        // in the entry; otherwise the call ends.
        if (skipLifeOperands(cursor, gameId, c))
            lifePtr = lifeStart + cursor.pos;
        else
            breakLifeCall("ran past the end of its entry");
        break;
    }
    }
}

}  // namespace

// --- Checks after an instruction ---

void checkActorBody(int32_t lifeNum, Actor* actor)
{
    // A negative BODY already means no body, so there is nothing to check.
    if (!actor || actor->BODY < 0)
        return;
    // Without a body cache only the 5000 bound applies. A failing body becomes -1, which the check
    // above then leaves alone.
    if (actor->BODY > 5000 || (bodyHqrCache && !bodyHqrCache->getBody(actor->BODY))) {
        printf("[LIFE] Body %d not found (life %d, object %d): object hidden\n", actor->BODY, lifeNum,
               actor->worldObjIndex);
        actor->BODY = -1;
    }
}

void checkActorAfterLifeOpcode(int32_t lifeNum, int32_t canonical, Actor* actor)
{
    if (!actor)
        return;
    switch (canonical) {
    case LIFE_DO_MOVE:
    case LIFE_MOVE:
        checkActorBody(lifeNum, actor);
        // Speeds outside -200 to 200 reset to 20, and modes outside 0 to 3 become 1. A duration of
        // -1 is kept, and anything lower becomes 0.
        if (actor->speed < -200 || actor->speed > 200) {
            printf("[LIFE] Speed %d out of range (life %d, object %d): reset\n", actor->speed, lifeNum,
                   actor->worldObjIndex);
            actor->speed = 20;
        }
        if (actor->trackMode < 0 || actor->trackMode > 3) {
            printf("[LIFE] Movement mode %d out of range (life %d, object %d): manual\n", actor->trackMode, lifeNum,
                   actor->worldObjIndex);
            actor->trackMode = 1;
        }
        if (actor->speedChange.duration < -1)
            actor->speedChange.duration = 0;
        break;
    case LIFE_ANIM_ONCE:
    case LIFE_ANIM_ALL_ONCE:
    case LIFE_ANIM_REPEAT: {
        // No animation or no cache means nothing can be checked.
        if (actor->ANIM < 0 || !animHqrCache)
            break;
        const Anim* anim = animHqrCache->getAnim(actor->ANIM);
        if (!anim) {
            printf("[LIFE] Animation %d not found (life %d, object %d): animation stopped\n", actor->ANIM, lifeNum,
                   actor->worldObjIndex);
            actor->ANIM = -1;
        } else if (anim->numFrames > 0 && actor->FRAME >= anim->numFrames) {
            printf("[LIFE] Frame %d past the end of animation %d (life %d, object %d): last frame used\n",
                   actor->FRAME, actor->ANIM, lifeNum, actor->worldObjIndex);
            actor->FRAME = static_cast<int16_t>(anim->numFrames - 1);
        }
        break;
    }
    case LIFE_BODY: checkActorBody(lifeNum, actor); break;
    default: break;
    }
}

// --- Dispatch ---

namespace {

// Which Part's routine carries out each canonical opcode.
enum class OpcodeGroup : uint8_t { flow, actor, object, inert };

// Every opcode defaults to object, and the three passes then override it. Opcodes 109 to 119 and
// 121 upward become inert, while 108 and 120 keep the object default.
constexpr std::array<OpcodeGroup, LIFE_OPCODE_COUNT> makeGroups()
{
    std::array<OpcodeGroup, LIFE_OPCODE_COUNT> g{};
    for (auto& e : g)
        e = OpcodeGroup::object;
    for (int32_t c : {0, 1, 2, 3, 13, 14, 15, 16, 37, 38, 40, 42, 45, 46, 47, 53, 54, 56, 58, 62, 68, 71, 72,
                      73, 74, 76, 82, 83, 89, 90, 91, 93, 94, 97, 104, 107})
        g[c] = OpcodeGroup::actor;
    for (int32_t c : {4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 31, 41, 43,
                      60, 86, 88, 92, 95, 102, 103})
        g[c] = OpcodeGroup::flow;
    for (int32_t c = 0; c < LIFE_OPCODE_COUNT; ++c)
        if (c == 27 || c == 57 || c == 61 || c == 69 || c == 87 || (c >= 109 && c <= 119) || c >= 121)
            g[c] = OpcodeGroup::inert;
    return g;
}

constexpr std::array<OpcodeGroup, LIFE_OPCODE_COUNT> kGroups = makeGroups();

// True when the instruction ends the call.
bool dispatch(int32_t c, int32_t raw, LifeFlowState& flow, bool callFoundLife)
{
    // An inert or negative opcode logs and returns false, so its operands are not skipped and the
    // loop goes on with the next word.
    if (c < 0 || kGroups[c] == OpcodeGroup::inert) {
        printf("[LIFE] Unknown opcode %X in processLife\n", static_cast<unsigned>(raw));
        return false;
    }
    switch (kGroups[c]) {
    case OpcodeGroup::flow: return runLifeFlowOpcode(c, flow);
    case OpcodeGroup::actor: return runLifeActorOpcode(c);
    default: return runLifeObjectOpcode(c, callFoundLife);
    }
}

void runInstructions(int32_t lifeNum, bool callFoundLife)
{
    const int32_t game = gameId;
    const bool log = gameConfig.logLifeScripts;
    // Each call gets its own flow state, so a nested found-object call does not disturb the outer
    // one.
    LifeFlowState flow;
    uint32_t steps = 0;
    bool stop = false;
    while (!stop && !lifeBroken) {
        // Steps are counted only when a limit is set.
        if (lifeStepLimit && ++steps > lifeStepLimit) {
            breakLifeCall("reached the step limit");
            break;
        }
        const int16_t w = readLifeWord("Opcode");
        // A read that ran past the entry shows up here as lifeBroken.
        if (lifeBroken)
            break;
        // The low 15 bits are the opcode and the top bit marks an object prefix. Example: word
        // 0x8012 gives raw 0x12 with an object word after it.
        const int32_t raw = w & 0x7FFF;
        const bool prefixed = w < 0;
        if (prefixed) {
            const int16_t object = readLifeWord("Object");
            if (lifeBroken)
                break;
            // The instruction's operands are not read, so the next word is taken as an opcode.
            if (object == -1) {
                printf("[LIFE] Unsupported newVar = -1\n");
                continue;
            }
            if (object < 0 || object >= static_cast<int32_t>(worldObj.size())) {
                // Safety: an object word out of range ends the call (BrokenScriptsEndTheCall).
                printf("[LIFE] Life %d: object %d out of range (%d objects): call ended\n", lifeNum, object,
                       static_cast<int32_t>(worldObj.size()));
                lifeBroken = true;
                break;
            }
            // A slot outside the table is treated like no actor, which routes the instruction to
            // the world-object form.
            int32_t slot = worldObj[object].actorIndex;
            if (slot != -1 && (slot < 0 || slot >= kActorSlotCount)) {
                printf("[LIFE] Object %d names actor slot %d out of range: taken as none\n", object, slot);
                slot = -1;
            }
            // With no actor, currentActorIndex is -1 while the world object is written, then the
            // owner comes back.
            if (slot == -1) {
                const int32_t c = mapLifeOpcode(game, raw);
                currentActorIndex = -1;
                LOG_IF(log, "[LIFE] Actor %d | Life %d | Opcode 0x%02X -> %s (not-in-floor)\n", currentActorIndex,
                       lifeNum, static_cast<unsigned>(raw), getLifeOpcodeName(c));
                runWorldObjectForm(worldObj[object], raw, c);
                currentActorIndex = lifeActorIndex;
                currentActor = lifeActor;
                continue;
            }
            // The switch lasts one instruction; the prefixed branch below restores the owner.
            currentActorIndex = slot;
            currentActor = &actorTable[slot];
        }
        const int32_t c = mapLifeOpcode(game, raw);
        LOG_IF(log, "[LIFE] Actor %d | Life %d | Opcode 0x%02X -> %s\n", currentActorIndex, lifeNum,
               static_cast<unsigned>(raw), getLifeOpcodeName(c));
        stop = dispatch(c, raw, flow, callFoundLife);
        // When prefixed, the check runs on the prefix target and not on the owner.
        checkActorAfterLifeOpcode(lifeNum, c, currentActor);
        if (prefixed) {
            currentActorIndex = lifeActorIndex;
            currentActor = lifeActor;
        }
    }
}

}  // namespace

// --- processLife ---

void runLifeScript(int32_t lifeNum, bool callFoundLife, const uint8_t* data, size_t size)
{
    // A found-object script may run from inside another script: the outer
    // call's cursor and owner come back when this one ends.
    const uint8_t* const savedPtr = lifePtr;
    const uint8_t* const savedStart = lifeStart;
    const uint8_t* const savedEnd = lifeEnd;
    const bool savedBroken = lifeBroken;
    Actor* const savedActor = lifeActor;
    const int32_t savedActorIndex = lifeActorIndex;
    const int32_t savedLifeNum = currentLifeNum;

    // The owner is whichever actor is current when the call starts.
    lifeActorIndex = currentActorIndex;
    lifeActor = currentActor;
    currentLifeNum = lifeNum;
    skippedVarLife = -1;
    lifeStart = data;
    // A null entry gives an empty range, so the first opcode read ends the call.
    lifeEnd = data + (data ? size : 0);
    lifePtr = data;
    lifeBroken = false;

    runInstructions(lifeNum, callFoundLife);

    // currentActor returns to this call's owner before the outer call's saved state is put back.
    currentActorIndex = lifeActorIndex;
    currentActor = lifeActor;
    lifePtr = savedPtr;
    lifeStart = savedStart;
    lifeEnd = savedEnd;
    // Restoring the outer flag keeps a broken inner call from ending the outer one.
    lifeBroken = savedBroken;
    lifeActor = savedActor;
    lifeActorIndex = savedActorIndex;
    currentLifeNum = savedLifeNum;
}

void processLife(int32_t lifeNum, bool callFoundLife)
{
    if (gameConfig.enableNativeLifeScripts) {
        if (NativeLifeScript native = findNativeLifeScript(lifeNum)) {
            // The native path sets the owner and life number but leaves the cursor globals alone
            // and does not restore anything afterwards.
            lifeActorIndex = currentActorIndex;
            lifeActor = currentActor;
            currentLifeNum = lifeNum;
            skippedVarLife = -1;
            LOG_IF(gameConfig.logLifeScripts, "[LIFE] [NATIVE] Actor %d | Life %d\n", currentActorIndex, lifeNum);
            // Quirk: currentLifeNum keeps the native life's number after it returns.
            native(lifeNum, callFoundLife);
            return;
        }
    }
    const char* entry = lifeHqrCache ? lifeHqrCache->get(lifeNum) : nullptr;
    size_t size = 0;
    // The cache returns only a pointer, so the size comes from the slot holding that same pointer.
    // If no slot matches, the size stays 0 and the script is reported missing.
    if (entry)
        for (int32_t i = 0; i < lifeHqrCache->slotsUsed; ++i)
            if (lifeHqrCache->slots[i].data == entry) {
                size = lifeHqrCache->slots[i].size;
                break;
            }
    if (!entry || size == 0) {
        printf("[LIFE] Life script %d not found in LISTLIFE\n", lifeNum);
        return;
    }
    runLifeScript(lifeNum, callFoundLife, reinterpret_cast<const uint8_t*>(entry), size);
}
