#include "life/nativeGenerator.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

#include "data/detect.h"
#include "data/hqr.h"
#include "data/pak.h"
#include "life/lifeDump.h"
#include "life/lifeExprText.h"
#include "life/lifeOpcodes.h"
#include "life/nativeRegistry.h"

FILE* nativeSourceFile = nullptr;

void printNativeSource(const char* format, ...)
{
    if (!nativeSourceFile)
        return;
    char buf[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    fputs(buf, nativeSourceFile);
}

namespace {

// Helper of each canonical opcode written as a plain call; null where the
// opcode has a form of its own.
const char* const kHelpers[LIFE_FIRE_UP_DOWN + 1] = {
    "life_DoMove", "life_AnimOnce", "life_AnimAllOnce", "life_Body",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,   // 4..12
    "life_AnimRepeat", "life_AnimMove", "life_Move", "life_Hit", "life_Message", "life_MessageValue",
    nullptr, nullptr, nullptr, nullptr, nullptr,   // 19..23 variables
    "life_LifeMode", nullptr, nullptr, "life_Camera", "life_StartChrono", nullptr,
    "life_Found", "life_SetLife", "life_Delete", "life_Take", "life_InHand", "life_Read",
    "life_AnimSample", "life_Special", "life_DoRealZv", "life_Sample", "life_Type", "life_GameOver",
    "life_ManualRot", "life_RndFreq", "life_Music", "life_SetBeta", "life_DoRotZv", "life_Stage",
    "life_FoundName", "life_FoundFlag", "life_FoundLife", "life_CameraTarget", "life_Drop", "life_Fire",
    "life_TestCol", "life_FoundBody", "life_SetAlpha", "life_StopBeta", "life_DoMaxZv", "life_Put",
    nullptr, "life_DoNormalZv", "life_DoCarreZv", "life_SampleThen", "life_Light", "life_Shaking",
    "life_Inventory", "life_FoundWeight", "life_UpCoorY", "life_Speed", "life_PutAt", "life_DefZv",
    "life_HitObject", "life_GetHardClip", "life_Angle", "life_RepSample", "life_Throw", "life_Water",
    "life_Picture", "life_StopSample", "life_NextMusic", "life_FadeMusic", "life_StopHitObject",
    "life_CopyAngle", "life_EndSequence", "life_SampleThenRepeat", "life_WaitGameOver",
    "life_GetMatrice", "life_StageLife", "life_ContinueTrack", "life_AnimReset",
    "life_ResetMoveManual", "life_Pluie", "life_AnimHybrideOnce", "life_AnimHybrideRepeat", nullptr,
    "life_CallInventory", "life_BodyReset", "life_DelInventory", "life_SetInventory",
    "life_PlaySequence", "life_2dAnimSample", "life_SetGround", "life_Protect", "life_DefAbsZv", nullptr,
    "life_ReadOnPicture", "life_FireUpDown",
};

// Arguments each helper takes (its operands as the first game lays them out).
const int8_t kArgs[LIFE_FIRE_UP_DOWN + 1] = {
    0, 2, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7, 2, 6, 1, 2, 0,   // 0..19
    0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 3, 3, 1, 0, 1,   // 20..39
    1, 0, 0, 1, 1, 2, 0, 5, 1, 1, 1, 1, 2, 6, 1, 1, 2, 0, 0, 9,   // 40..59
    0, 0, 0, 2, 1, 1, 1, 1, 0, 1, 2, 6, 2, 0, 3, 1, 7, 1, 3, 0,   // 60..79
    1, 1, 0, 1, 0, 2, 0, 1, 1, 0, 2, 0, 1, 2, 2, 0, 0, 2, 1, 1,   // 80..99
    3, 3, 1, 0, 6, 0, 9, 6,                                       // 100..107
};

// World-object variant of the eighteen target-block opcodes; "" for the one
// without (ANIM_RESET), null for the others.
const char* worldObjHelper(int32_t canonical)
{
    switch (canonical) {
    case LIFE_ANIM_ONCE: return "life_WorldObj_AnimOnce";
    case LIFE_ANIM_ALL_ONCE: return "life_WorldObj_AnimAllOnce";
    case LIFE_BODY: return "life_WorldObj_Body";
    case LIFE_ANIM_REPEAT: return "life_WorldObj_AnimRepeat";
    case LIFE_MOVE: return "life_WorldObj_Move";
    case LIFE_LIFE_MODE: return "life_WorldObj_LifeMode";
    case LIFE_LIFE: return "life_WorldObj_Life";
    case LIFE_TYPE: return "life_WorldObj_Type";
    case LIFE_STAGE: return "life_WorldObj_Stage";
    case LIFE_FOUND_NAME: return "life_WorldObj_FoundName";
    case LIFE_FOUND_FLAG: return "life_WorldObj_FoundFlag";
    case LIFE_FOUND_LIFE: return "life_WorldObj_FoundLife";
    case LIFE_TEST_COL: return "life_WorldObj_TestCol";
    case LIFE_FOUND_BODY: return "life_WorldObj_FoundBody";
    case LIFE_FOUND_WEIGHT: return "life_WorldObj_FoundWeight";
    case LIFE_ANGLE: return "life_WorldObj_Angle";
    case LIFE_ANIM_RESET: return "";
    case LIFE_BODY_RESET: return "life_WorldObj_BodyReset";
    default: return nullptr;
    }
}

}  // namespace

bool hasNativeLifeTargetForm(int32_t canonical)
{
    return worldObjHelper(canonical) != nullptr;
}

namespace {

// The layout the generator steps by: the interpreter's, except that SPEED's
// operand is written although the interpreter ignores it.
const char* generatorLayout(int32_t game, int32_t canonical)
{
    return canonical == LIFE_SPEED ? "e" : lifeOperandLayout(game, canonical);
}

bool isJump(int32_t canonical)
{
    return (canonical >= LIFE_IF_EGAL && canonical <= LIFE_GOTO) || canonical == LIFE_CASE
        || canonical == LIFE_MULTI_CASE;
}

// Operands that draw on shared state as they are read, so their order counts.
bool hasSideEffect(const std::string& text)
{
    return text.find("life_GetRANDOM(") != std::string::npos
        || text.find("life_GetTEST_ZV_END_ANIM(") != std::string::npos;
}

std::string label(int offset)
{
    char buf[24];
    snprintf(buf, sizeof buf, "L_%04X", static_cast<unsigned>(offset));
    return buf;
}

struct Operand {
    bool expression = false;
    std::string text;
    int word = 0;
    int at = 0;   // byte offset of the word (jump offsets)
};

struct Instruction {
    int offset = 0;
    int raw = 0;
    int32_t canonical = -1;
    bool hasObject = false;
    int object = 0;
    std::vector<Operand> ops;
    std::vector<int> values;   // MULTI_CASE values / DEF_SEQUENCE_SAMPLE words
};

// Reads one instruction at c (the opcode word already checked). False when
// its operands run past the entry.
bool readInstruction(LifeCursor& c, int32_t game, Instruction& in)
{
    in.offset = static_cast<int>(c.pos);
    const int16_t word = readLifeCursorWord(c);
    in.raw = word & 0x7FFF;
    if (word < 0) {
        in.hasObject = true;
        in.object = readLifeCursorWord(c);
    }
    in.canonical = mapLifeOpcode(game, in.raw);
    for (const char* step = generatorLayout(game, in.canonical); *step && c.ok; ++step) {
        Operand op;
        op.at = static_cast<int>(c.pos);
        switch (*step) {
        case 'e':
            op.expression = true;
            op.text = generateLifeExpression(c, game);
            break;
        case 'n': {
            const int count = readLifeCursorWord(c);
            for (int i = 0; i < count && c.ok; ++i)
                in.values.push_back(readLifeCursorWord(c));
            continue;
        }
        case 'p': {
            const int count = static_cast<uint16_t>(readLifeCursorWord(c));
            op.word = count;
            for (int i = 0; i < 2 * count && c.ok; ++i)
                in.values.push_back(readLifeCursorWord(c));
            break;
        }
        default:
            op.word = readLifeCursorWord(c);
            op.text = std::to_string(op.word);
            break;
        }
        in.ops.push_back(op);
    }
    return c.ok;
}

int jumpTarget(const Instruction& in)
{
    const Operand& k = in.ops.back();
    return k.at + 2 + 2 * k.word;
}

// Every instruction start of the entry, its end, and whether the walk kept
// inside it.
struct Walk {
    std::set<int> starts;
    std::vector<int> targets;
    int end = 0;          // where the listing stops (a trailing zero word is not listed)
    bool inside = true;
};

Walk walkEntry(const uint8_t* data, size_t size, int32_t game)
{
    Walk walk;
    LifeCursor c{data, size, 0, true};
    while (c.size - c.pos >= 2) {
        if (c.size - c.pos == 2 && data[c.pos] == 0 && data[c.pos + 1] == 0)
            break;   // trailing zero word
        Instruction in;
        walk.starts.insert(static_cast<int>(c.pos));
        if (!readInstruction(c, game, in)) {
            walk.inside = false;
            break;
        }
        if (isJump(in.canonical) && !in.ops.empty())
            walk.targets.push_back(jumpTarget(in));
    }
    walk.end = static_cast<int>(c.pos);
    return walk;
}

std::string joined(const std::vector<Operand>& ops, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count && i < ops.size(); ++i)
        out += (i ? ", " : "") + ops[i].text;
    return out;
}

// Writes the statement of one instruction into out.
void writeStatement(const Instruction& in, std::string& out)
{
    static const char* const kNegated[6] = {"!=", "==", "<", "<=", ">", ">="};
    std::vector<Operand> ops = in.ops;
    const int32_t op = in.canonical;

    // Two operands with side effects run left to right through locals.
    std::string open, close;
    int effects = 0;
    for (const Operand& o : ops)
        effects += o.expression && hasSideEffect(o.text);
    if (effects >= 2) {
        open = "    {";
        int n = 0;
        for (Operand& o : ops) {
            if (!o.expression)
                continue;
            const std::string name = "_e" + std::to_string(n++);
            open += " const int " + name + " = " + o.text + ";";
            o.text = name;
        }
        open += "\n";
        close = "    }\n";
    }
    out += open;

    if (op >= LIFE_IF_EGAL && op <= LIFE_IF_INF) {
        out += "    if (" + ops[0].text + " " + kNegated[op - LIFE_IF_EGAL] + " " + ops[1].text + ") goto "
            + label(jumpTarget(in)) + ";\n";
    } else if (op == LIFE_GOTO) {
        out += "    goto " + label(jumpTarget(in)) + ";\n";
    } else if (op == LIFE_RETURN || op == LIFE_END) {
        out += "    return;\n";
    } else if (op == LIFE_SWITCH) {
        out += "    switchVal = " + ops[0].text + ";\n";
    } else if (op == LIFE_CASE) {
        out += "    if (switchVal != " + ops[0].text + ") goto " + label(jumpTarget(in)) + ";\n";
    } else if (op == LIFE_MULTI_CASE) {
        if (in.values.empty()) {
            out += "    goto " + label(jumpTarget(in)) + ";\n";   // no value can match
        } else {
            out += "    if (";
            for (size_t i = 0; i < in.values.size(); ++i)
                out += (i ? " && switchVal != " : "switchVal != ") + std::to_string(in.values[i]);
            out += ") goto " + label(jumpTarget(in)) + ";\n";
        }
    } else if (op == LIFE_VAR || op == LIFE_ADD || op == LIFE_SUB || op == LIFE_C_VAR || op == LIFE_MODIF_C_VAR) {
        const char* table = (op == LIFE_C_VAR || op == LIFE_MODIF_C_VAR) ? "CVars" : "vars";
        const char* assign = op == LIFE_ADD ? " += " : op == LIFE_SUB ? " -= " : " = ";
        out += std::string("    ") + table + "[" + ops[0].text + "]" + assign + ops[1].text + ";\n";
    } else if (op == LIFE_INC || op == LIFE_DEC) {
        out += "    vars[" + ops[0].text + (op == LIFE_INC ? "]++;\n" : "]--;\n");
    } else if (op == LIFE_DEF_SEQUENCE_SAMPLE) {
        const int n = ops[0].word;
        if (n == 0) {
            out += "    life_DefSequenceSample(0, nullptr);\n";   // no empty array in the language
        } else {
            out += "    { int _seqPairs[] = {";
            for (size_t i = 0; i + 1 < in.values.size(); i += 2)
                out += (i ? ", " : " ") + std::to_string(in.values[i]) + ", " + std::to_string(in.values[i + 1]);
            out += " };\n    life_DefSequenceSample(" + std::to_string(n) + ", _seqPairs); }\n";
        }
    } else {
        const char* helper = op >= 0 && op <= LIFE_FIRE_UP_DOWN ? kHelpers[op] : nullptr;
        size_t args = helper ? static_cast<size_t>(kArgs[op]) : 0;
        if (op == LIFE_TYPE && ops.size() == 1)
            ops[0].text = std::to_string((ops[0].word & 0x1FF) | (ops[0].word & 0x400));
        if ((op == LIFE_READ || op == LIFE_READ_ON_PICTURE) && ops.size() + 1 == args) {
            Operand voice;
            voice.text = "-1";   // no voice word in the later games
            ops.push_back(voice);
        }
        if (op == LIFE_PUT && ops.size() == 9)
            std::rotate(ops.begin(), ops.begin() + 1, ops.end());   // the routine takes the object last
        if (op == LIFE_REP_SAMPLE && ops.size() == 2)
            ops.pop_back();   // the frequency word is not passed
        if (!helper || ops.size() != args) {
            // Unmapped, above the table, or laid out otherwise in this game.
            char buf[128];
            snprintf(buf, sizeof buf, "    /* UNHANDLED: %s (opcode=0x%02X) */\n", getDecompilerOpcodeName(op), in.raw);
            out += buf;
        } else {
            const std::string args_ = joined(ops, ops.size());
            const char* world = worldObjHelper(op);
            if (in.hasObject && world) {
                const std::string obj = std::to_string(in.object);
                out += "    LIFE_TARGET_BEGIN(" + obj + ")\n";
                out += std::string("        ") + helper + "(" + args_ + ");\n";
                out += "    LIFE_TARGET_ELSE\n";
                if (*world)
                    out += std::string("        ") + world + "(" + obj + (args_.empty() ? "" : ", ") + args_ + ");\n";
                else
                    out += "        // AnimReset not supported when not loaded\n";
                out += "    LIFE_TARGET_END\n";
            } else {
                out += std::string("    ") + helper + "(" + args_ + ");\n";
            }
        }
    }
    out += close;
}

std::string functionHead(int lifeNum)
{
    const std::string n = std::to_string(lifeNum);
    return "// Life script " + n + " - auto-generated from bytecode\n"
        + "static void nativeLife_" + n + "(int lifeNum, bool callFoundLife)\n{\n"
        + "    int switchVal = 0;\n"
        + "    (void)switchVal; (void)lifeNum; (void)callFoundLife;\n\n";
}

}  // namespace

std::set<int> collectLifeJumpTargets(const uint8_t* data, size_t size, int32_t game)
{
    std::set<int> targets;
    for (int t : walkEntry(data, size, game).targets)
        if (t >= 0 && static_cast<size_t>(t) <= size)
            targets.insert(t);
    return targets;
}

std::string generateNativeLifeFunction(int lifeNum, const uint8_t* data, size_t size, int32_t game, bool& ok)
{
    const Walk walk = walkEntry(data, size, game);
    const int sizeInt = static_cast<int>(size);
    std::set<int> targets;
    const char* why = walk.inside ? nullptr : "operands run past the end of the entry";
    for (int t : walk.targets) {
        if (why)
            break;
        if (t < 0 || t > sizeInt)
            why = "a jump leaves the entry";
        else if (t != sizeInt && t != walk.end && !walk.starts.count(t))
            why = "a jump lands inside an instruction";
        else
            targets.insert(t);
    }
    std::string out = functionHead(lifeNum);
    ok = !why;
    if (why) {
        out += std::string("    // Not generated: ") + why + ".\n    return;\n}\n\n";
        return out;
    }

    LifeCursor c{data, size, 0, true};
    std::set<int> written;
    int count = 0;
    while (static_cast<int>(c.pos) < walk.end) {
        const int offset = static_cast<int>(c.pos);
        if (targets.count(offset)) {
            out += label(offset) + ":\n";
            written.insert(offset);
        }
        Instruction in;
        readInstruction(c, game, in);
        writeStatement(in, out);
        if (++count > 10000)
            break;
    }
    // Jumps to the end, and past the instruction limit, reach one final label each.
    for (int t : targets)
        if (!written.count(t))
            out += label(t) + ": ;\n";
    out += "}\n\n";
    return out;
}

namespace {

// A C string literal of text.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char ch : text) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20 || ch >= 0x7F) {
                char buf[8];
                snprintf(buf, sizeof buf, "\\%03o", ch);
                out += buf;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    return out + "\"";
}

std::vector<int> generatedLives;
std::vector<std::pair<int, std::string>> references;

}  // namespace

void generateNativeLifeScript(int lifeNum)
{
    size_t size = 0;
    const uint8_t* data = fetchLifeEntry(lifeNum, size);
    if (!data || size == 0)
        return;
    bool ok = false;
    const std::string text = generateNativeLifeFunction(lifeNum, data, size, gameId, ok);
    if (nativeSourceFile)
        fputs(text.c_str(), nativeSourceFile);   // whole: no line is cut
    generatedLives.push_back(lifeNum);
    if (ok)
        references.emplace_back(lifeNum, nativeLifeReferenceText(lifeNum));
}

int generateNativeLifeScripts(const std::string& folder)
{
    const std::string sourceName = folder + "nativeLifeScripts_generated.cpp";
    const std::string referenceName = folder + "nativeLifeReference_generated.cpp";
    nativeSourceFile = fopen(sourceName.c_str(), "w");
    if (!nativeSourceFile) {
        printf("[LIFE] Could not open %s\n", sourceName.c_str());
        return -1;
    }
    const char* const slashes = "///////////////////////////////////////////////////////////////////////////////\n";
    printNativeSource("%s", slashes);
    printNativeSource("// Auto-generated native life scripts (label-based control flow)\n");
    printNativeSource("// Generated by NCTV Mirewatch native life script system\n");
    printNativeSource("// DO NOT EDIT - this file is regenerated from LISTLIFE bytecode\n");
    printNativeSource("%s\n", slashes);
    printNativeSource("#include \"life/nativeLife.h\"\n#include \"life/nativeLifeHelpers.h\"\n\n");

    generatedLives.clear();
    references.clear();
    const int32_t entries = getPakNumFiles("LISTLIFE");
    for (int32_t n = 0; n < entries && n < 1000; ++n) {
        if (getPakSize("LISTLIFE", n) <= 0)
            continue;
        generateNativeLifeScript(n);
        fflush(nativeSourceFile);
    }
    printNativeSource("void registerGeneratedNativeLifeScripts()\n{\n");
    for (int n : generatedLives)
        printNativeSource("    registerNativeLifeScriptIfSafe(%d, nativeLife_%d);\n", n, n);
    printNativeSource("}\n");
    fflush(nativeSourceFile);
    fclose(nativeSourceFile);
    nativeSourceFile = nullptr;
    const int count = static_cast<int>(generatedLives.size());
    printf("[LIFE] Generated %d native life scripts to %s\n", count, sourceName.c_str());

    // The listing of the same run, which the registry validates against.
    FILE* ref = fopen(referenceName.c_str(), "w");
    if (!ref) {
        printf("[LIFE] Could not open %s\n", referenceName.c_str());
        return count;
    }
    fputs("// Auto-generated with nativeLifeScripts_generated.cpp: the listing of each\n"
          "// generated script, which the registry compares with the loaded bytecode.\n"
          "// DO NOT EDIT\n\n#include \"life/nativeRegistry.h\"\n\nnamespace {\n\n", ref);
    for (const auto& [lifeNum, text] : references) {
        fprintf(ref, "const char* const kLife%d[] = {\n", lifeNum);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end + 1;
            fprintf(ref, "    %s,\n", quoted(text.substr(start, end - start)).c_str());
            start = end;
        }
        fputs("    nullptr,\n};\n", ref);
    }
    fputs("\nconst NativeLifeReference kReferences[] = {\n", ref);
    for (const auto& entry : references)
        fprintf(ref, "    {%d, kLife%d},\n", entry.first, entry.first);
    if (references.empty())
        fputs("    {-1, nullptr},\n", ref);
    fputs("};\n\n}  // namespace\n\n", ref);
    fputs("const NativeLifeReference* const generatedNativeLifeReferences = kReferences;\n", ref);
    fprintf(ref, "const size_t generatedNativeLifeReferenceCount = %d;\n", static_cast<int>(references.size()));
    fclose(ref);
    return count;
}

void generateNativeLifeScripts()
{
    generateNativeLifeScripts("");
}
