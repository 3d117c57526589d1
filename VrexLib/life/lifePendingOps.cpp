#include "life/life.h"

// Opcodes of the actor and object groups whose routines are not written yet:
// each reads exactly the operands the running game's layout gives, so the
// script goes on at the right word, and says once that it did nothing.

#include <bitset>
#include <cstdio>

#include "data/detect.h"
#include "life/lifeOpcodes.h"

namespace {

std::bitset<LIFE_OPCODE_COUNT> s_reported;

}  // namespace

void skipUnbuiltLifeOpcode(int32_t canonical)
{
    LifeCursor cursor{lifeStart, static_cast<size_t>(lifeEnd - lifeStart), static_cast<size_t>(lifePtr - lifeStart)};
    if (!skipLifeOperands(cursor, gameId, canonical)) {
        breakLifeCall("ran past the end of its entry");
        return;
    }
    lifePtr = lifeStart + cursor.pos;
    if (canonical >= 0 && canonical < LIFE_OPCODE_COUNT && !s_reported[canonical]) {
        s_reported[canonical] = true;
        printf("[LIFE] Opcode %s is not built yet: operands skipped\n", getLifeOpcodeName(canonical));
    }
}

bool runLifeActorOpcode(int32_t canonical)
{
    skipUnbuiltLifeOpcode(canonical);
    return false;
}

bool runLifeObjectOpcode(int32_t canonical, bool)
{
    if (canonical == LIFE_DELETE && skippedVarLife == currentLifeNum) {
        // Third game: the DELETE that follows a skipped VAR 319 write removes nothing.
        if (gameId == 0 || gameId == 1)
            readLifeWord("Object");
        else
            evalVar("Object");
        skippedVarLife = -1;
        return false;
    }
    skipUnbuiltLifeOpcode(canonical);
    return false;
}
