#pragma once
// Texts of one evaluator operand: the dump's pseudo-code and the source that
// evaluates it in a generated native script. Both read from a cursor of their
// own into an entry, step exactly as skipLifeExpression does for that game and
// evaluate nothing. Field names follow the first game's numbering.
#include <cstdint>
#include <string>

#include "life/lifeOpcodes.h"

// "0x%02X" of v.
std::string formatOpcodeHex(int v);

std::string decompileLifeExpression(LifeCursor& c, int32_t game);
std::string generateLifeExpression(LifeCursor& c, int32_t game);
