#include "life/lifeExprText.h"

#include <cstdio>

namespace {

std::string number(int v)
{
    return std::to_string(v);
}

// Fields printed without the object, even when the operand names one.
bool isGlobalField(int32_t field)
{
    switch (field) {
    case FIELD_FOUND: case FIELD_ACTION: case FIELD_KEYBOARD: case FIELD_BUTTON: case FIELD_IN_HAND:
    case FIELD_CAMERA: case FIELD_RANDOM: case FIELD_OBJ_FOUND: case FIELD_TEST_ZV_END_ANIM:
    case FIELD_CURRENT_MUSIC: case FIELD_CVAR: case FIELD_THROWN:
        return true;
    default:
        return false;
    }
}

// Fields measured from the current actor: their object form is a helper
// that takes the object (life_ObjGetDIST ...).
bool isScopedField(int32_t field)
{
    return field == FIELD_DIST || field == FIELD_POSREL || field == FIELD_TEST_ZV_END_ANIM;
}

// The parameter words of a field, as decimal texts joined by ", ".
std::string readParams(LifeCursor& c, LifeFieldParams params)
{
    const int count = params == LifeFieldParams::oneWord ? 1 : params == LifeFieldParams::twoWords ? 2 : 0;
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ", ";
        out += number(readLifeCursorWord(c));
    }
    return out;
}

struct Operand {
    bool done = false;     // constant or variable: text is final
    std::string text;
    bool hasObject = false;
    int object = 0;
    int32_t field = 0;      // selector as the running game numbers it
    int32_t first = 0;      // the first game's number of that field, 0 none
    bool laterOnly = false; // a field of the running game the first game lacks
    const char* name = nullptr;   // first game's name, null when unknown
    LifeFieldParams params = LifeFieldParams::none;
};

// Reads the head of an operand: the constant or variable whole, or the field
// selector and its object word (parameters still to come). The parameters
// follow the running game's layout; the texts name the field by the first
// game's numbering.
Operand readHead(LifeCursor& c, int32_t game)
{
    Operand op;
    const int16_t w = readLifeCursorWord(c);
    if (w == -1 || w == 0) {
        const int v = readLifeCursorWord(c);
        op.done = true;
        op.text = w == -1 ? number(v) : "vars[" + number(v) + "]";
        return op;
    }
    op.field = w & 0x7FFF;
    if (w & 0x8000) {
        op.hasObject = true;
        op.object = readLifeCursorWord(c);
    }
    op.params = lifeFieldParams(game, op.field);
    op.first = firstGameLifeField(game, op.field);
    op.laterOnly = op.params != LifeFieldParams::unhandled && op.first == 0;
    op.name = op.first ? getLifeFieldName(0, op.first) : nullptr;
    return op;
}

std::string decompile(LifeCursor& c, int32_t game, int depth)
{
    if (depth > kLifeMaxOperandDepth) {
        c.ok = false;
        return "0";
    }
    Operand op = readHead(c, game);
    if (op.done)
        return op.text;
    if (op.params == LifeFieldParams::operand)
        return "FOUND(" + decompile(c, game, depth + 1) + ")";
    const std::string params = readParams(c, op.params);
    const std::string self = op.hasObject ? "worldObj[" + number(op.object) + "]." : "self.";
    if (!op.name)
        return self + "UNKNOWN_FIELD_" + formatOpcodeHex(op.field - 1);
    if (op.first == FIELD_CVAR)
        return "CVars[" + params + "]";
    std::string text = isGlobalField(op.first) ? std::string(op.name) : self + op.name;
    if (op.params == LifeFieldParams::oneWord || op.params == LifeFieldParams::twoWords)
        text += "(" + params + ")";
    return text;
}

std::string generate(LifeCursor& c, int32_t game, int depth)
{
    if (depth > kLifeMaxOperandDepth) {
        c.ok = false;
        return "0";
    }
    Operand op = readHead(c, game);
    if (op.done)
        return op.text;
    // The evaluator reads a prefixed field only when the object has an
    // actor: otherwise (or out of range) it gives 0, ROOM and STAGE aside,
    // and evaluates no parameter. A global field is then guarded, and a field
    // measured from the actor goes through a helper that takes the object.
    const std::string object = number(op.object);
    if (op.params == LifeFieldParams::operand) {
        const std::string found = "life_GetFOUND(" + generate(c, game, depth + 1) + ")";
        return op.hasObject ? "(life_ObjHasActor(" + object + ") ? " + found + " : 0)" : found;
    }
    const std::string params = readParams(c, op.params);
    const bool global = op.name && isGlobalField(op.first);
    if (op.hasObject && op.name && isScopedField(op.first))
        return std::string("life_ObjGet") + op.name + "(" + object + ", " + params + ")";
    if (op.hasObject && global)
        return "(life_ObjHasActor(" + object + ") ? life_Get" + op.name + "(" + params + ") : 0)";
    // life_ObjGetField takes the first game's field index; a later game's
    // own field would alias another there.
    if (op.hasObject && !op.laterOnly)
        return "life_ObjGetField(" + object + ", " + formatOpcodeHex((op.name ? op.first : op.field) - 1)
            + ")";
    if (!op.name)
        return "/* UNKNOWN_FIELD_" + formatOpcodeHex(op.field - 1) + " */ 0";
    return std::string("life_Get") + op.name + "(" + params + ")";
}

}  // namespace

std::string formatOpcodeHex(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(v));
    return buf;
}

std::string decompileLifeExpression(LifeCursor& c, int32_t game)
{
    return decompile(c, game, 0);
}

std::string generateLifeExpression(LifeCursor& c, int32_t game)
{
    return generate(c, game, 0);
}
