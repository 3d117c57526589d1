#pragma once
// The life-script interpreter: runs one LISTLIFE entry for the current actor
// from its first word until an instruction ends the call. Game thread only;
// opcodes that wait run frames from inside it.
#include <cstddef>
#include <cstdint>

struct Actor;
struct Anim;

// Read cursor of the running script: lifePtr is the next word, bounded by
// [lifeStart, lifeEnd). A read past the end gives 0 and marks the call broken.
extern const uint8_t* lifePtr;
extern const uint8_t* lifeStart;
extern const uint8_t* lifeEnd;
extern bool lifeBroken;        // the call ends after the current instruction
// Instructions a call may run before it is ended; 0 = no limit. Set by tests
// and fuzzing, where a script may loop for ever.
extern uint32_t lifeStepLimit;

extern int32_t currentLifeNum;   // running script, -1 none
extern Actor* lifeActor;         // owner of the running script ("self")
extern int32_t lifeActorIndex;
extern int32_t skippedVarLife;   // third game: script whose VAR 319 write was skipped, -1 none
extern int32_t groundLevel;      // SET_GROUND, read by the scene drawing

// Callers set currentActor / currentActorIndex to the owner; both are the
// same on return. A nested call (a found-object script run from inside a
// script) restores the outer call's cursor and owner when it returns.
void processLife(int32_t lifeNum, bool callFoundLife);
// Marks the call broken with a log line naming why.
void breakLifeCall(const char* why);
// processLife on bytes already fetched (tests, fuzzing, tools).
void runLifeScript(int32_t lifeNum, bool callFoundLife, const uint8_t* data, size_t size);

// The word at lifePtr (signed), and lifePtr moves past it. The label names
// the operand for readers of the code and has no effect.
inline int16_t readLifeWord(const char*)
{
    // Safety: never a read outside the entry (BrokenScriptsEndTheCall).
    if (lifeEnd - lifePtr < 2) {
        breakLifeCall("ran past the end of its entry");
        return 0;
    }
    const int16_t w = static_cast<int16_t>(lifePtr[0] | lifePtr[1] << 8);
    lifePtr += 2;
    return w;
}
// Moves the cursor by a jump offset k read at offsetWord: to offsetWord + 1 + k
// words. A target outside the entry is logged and breaks the call.
void lifeJump(const uint8_t* offsetWord, int32_t k);

void checkActorAfterLifeOpcode(int32_t lifeNum, int32_t canonical, Actor* actor);
void checkActorBody(int32_t lifeNum, Actor* actor);

// Bounded access to vars and CVars by index from a script: out of range is
// logged, reads 0 and writes nothing.
int32_t readLifeVar(int32_t index);
void writeLifeVar(int32_t index, int32_t value);
int32_t readLifeCVar(int32_t index);
void writeLifeCVar(int32_t index, int32_t value);

// --- Evaluator ---
// Reads one operand at lifePtr and leaves lifePtr after it.
int32_t evalVar(const char* label);
int32_t evalVar2();
// KEYBOARD: the first held direction of this frame's input, left, right, up, down.
int32_t keyboardValue();
// Which side of subject the target's box centre lies on: 0, 1, 2, 4 or 8.
int32_t getPosRel(const Actor* subject, const Actor* target);
// 1 when the actor, moved by the whole animation, would stand on a hard box.
int32_t testZvEndAnim(const Actor* actor, const Anim* anim, int32_t dy);

// --- Opcodes on actors (lifeActorOps.cpp) and on objects, sound and screens
// (lifeObjectOps.cpp); true when the opcode ends the call ---
bool runLifeActorOpcode(int32_t canonical);
bool runLifeObjectOpcode(int32_t canonical, bool callFoundLife);
