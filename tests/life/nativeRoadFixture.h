#pragma once
// First-game scripts whose generated functions are compiled into the native
// road tests: the forms a body takes, a trailing zero word, jumps to the end
// of the entry and past it, and a read of every field through an object
// prefix.
#include <string>

#include "life/lifeOpcodes.h"

inline const char* const kNativeRoadScripts =
    ".entry 0\n"
    "IF_EGAL v3, #1, L0; MESSAGE 5; L0: END\n"
    ".entry 1\n"
    "SWITCH v1; CASE 1, A1; VAR 2, #10; GOTO E1\n"
    "A1: MULTI_CASE 2, 2, 3, B1; VAR 2, #20; GOTO E1\n"
    "B1: VAR 2, #30; E1: END\n"
    ".entry 2\n"
    "VAR 4, obj2.ROOM; ADD 4, #3; SUB 5, RANDOM(1); INC 6; DEC 7; C_VAR 1, #9; VAR 10, obj3.ROOM\n"
    "VAR 11, obj3.ANIM; VAR 12, obj2.ANIM; VAR 13, FOUND(#3); VAR 14, THROWN(3)\n"
    "@2 TYPE 0x1A3; @2 TYPE 0xFE01; @3 TYPE 0xFE01; @3 LIFE 40; @2 LIFE 41; @2 FOUND_FLAG 0x10\n"
    "@3 FOUND_NAME 12; @3 TEST_COL 1; @2 LIFE_MODE 2; @2 FOUND_LIFE 8; @3 FOUND_LIFE 7\n"
    "IF_SUP obj2.DIST(0), #100, X2; VAR 8, #1; X2: GOTO Z2; VAR 9, #1; Z2: .raw 0\n"
    ".entry 3\n"
    ".raw 10, 7\n"
    ".entry 4\n"
    "GOTO Z4; VAR 9, #2; Z4:\n"
    ".entry 5\n"
    "SWITCH v1; MULTI_CASE 0, M5; VAR 2, #1; M5: RETURN; .raw 0\n"
    // Where the roads differ on purpose.
    ".entry 6\n"
    "GAME_OVER; VAR 2, #5; END\n"
    // A prefix on an opcode without a target block: the safety walk keeps
    // the life on bytecode.
    ".entry 7\n"
    "@2 START_CHRONO; END\n";

// Entry 10 + f reads field f of object 2 (an actor), 3 (none), 10 and -1
// (out of range of the ten objects), then RANDOM, which shows a parameter
// the interpreter leaves unread. DIST and POSREL measure to another actor.
inline std::string nativeRoadPrefixedReads()
{
    std::string text;
    for (int32_t field = 1; field <= FIELD_THROWN; ++field) {
        const std::string name = getLifeFieldName(0, field);
        auto read = [&](int object) {
            std::string params;
            switch (lifeFieldParams(0, field)) {
            case LifeFieldParams::oneWord:
                params = field == FIELD_DIST || field == FIELD_POSREL ? (object == 2 ? "0" : "2")
                    : field == FIELD_RANDOM ? "7" : field == FIELD_CVAR ? "2" : "3";
                break;
            case LifeFieldParams::twoWords: params = "0, 0"; break;
            case LifeFieldParams::operand: params = "#3"; break;
            default: break;
            }
            return "obj" + std::to_string(object) + "." + name + (params.empty() ? "" : "(" + params + ")");
        };
        text += ".entry " + std::to_string(10 + field) + "\nVAR 0, " + read(2) + "; VAR 1, " + read(3) + "; VAR 2, "
            + read(10) + "; VAR 3, " + read(-1) + "; VAR 4, RANDOM(30000); END\n";
    }
    return text;
}

inline std::string nativeRoadScripts()
{
    return kNativeRoadScripts + nativeRoadPrefixedReads();
}
