#pragma once
// Reads an opcode's operands at lifePtr by the shared layout table, so an
// opcode routine consumes exactly what the dump, the generator and the safety
// walk step over.
#include <cstdint>

#include "data/detect.h"
#include "life/life.h"
#include "life/lifeOpcodes.h"

constexpr int kMaxLifeOperands = 10;

struct LifeOperands {
    int32_t v[kMaxLifeOperands] = {};
    int32_t count = 0;
    int32_t operator[](int32_t i) const { return i < count ? v[i] : 0; }
};

// Words ('w') are signed; 'e' steps are evaluator operands. Layouts with a
// counted list ('n', 'p') are read by their own opcode.
inline LifeOperands readLifeOperands(int32_t canonical)
{
    LifeOperands ops;
    for (const char* step = lifeOperandLayout(gameId, canonical); *step && !lifeBroken; ++step) {
        const int32_t value = *step == 'e' ? evalVar("Operand") : readLifeWord("Operand");
        if (ops.count < kMaxLifeOperands)
            ops.v[ops.count++] = value;
    }
    return ops;
}
