#include "life/lifeDump.h"

#include <cstdarg>
#include <vector>

#include "data/detect.h"
#include "data/hqr.h"
#include "data/pak.h"
#include "life/lifeExprText.h"
#include "life/lifeOpcodes.h"

// Non-null only between the fopen and fclose in dumpLifeScripts; printLifeDump appends each text
// to it.
FILE* lifeDumpFile = nullptr;
std::string* lifeDumpCapture = nullptr;

void printLifeDump(const char* format, ...)
{
    // vsnprintf cuts longer results to fit this buffer, so one call never writes past it.
    char buf[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (!lifeDumpCapture)
        fputs(buf, stdout);
    // The escape-free copy is made once and shared by the file and the capture, so colour codes
    // reach only the terminal.
    if (lifeDumpFile || lifeDumpCapture) {
        const std::string plain = stripAnsiEscapes(buf);
        if (lifeDumpFile)
            fputs(plain.c_str(), lifeDumpFile);
        if (lifeDumpCapture)
            *lifeDumpCapture += plain;
    }
}

// Drops each sequence from ESC up to and including the next 'm'; for example "\x1B[31mOK\x1B[0m"
// becomes "OK". An ESC with no later 'm' drops the rest of the text.
std::string stripAnsiEscapes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\x1B') {
            out += text[i];
            continue;
        }
        const size_t end = text.find('m', i);
        if (end == std::string_view::npos)
            break;
        // The loop's ++i then steps past the 'm' itself.
        i = end;
    }
    return out;
}

const char* getDecompilerOpcodeName(int32_t canonical)
{
    // The range check keeps getLifeOpcodeName to the canonical table; any value outside it,
    // negative ones included, gives "UNKNOWN".
    return canonical >= 0 && canonical <= LIFE_FIRE_UP_DOWN ? getLifeOpcodeName(canonical) : "UNKNOWN";
}

namespace {

// Line texts after the offset comment: '$' is the object prefix, '@' the next
// operand's text. Null: the unhandled line.
const char* const kLines[LIFE_FIRE_UP_DOWN + 1] = {
    "DO_MOVE();", "$ANIM_ONCE(@, @);", "$ANIM_ALL_ONCE(@, @);", "$BODY(@);",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,   // 4..10: IF_xx, GOTO
    "return;", "end;", "$ANIM_REPEAT(@);",
    "ANIM_MOVE(stand=@, walk=@, run=@, stop=@, back=@, turnR=@, turnL=@);", "$MOVE(@, @);",
    "HIT(anim=@, frame=@, group=@, hitbox=@, force=@, next=@);", "MESSAGE(@);", "MESSAGE_VALUE(@, @);",
    "vars[@] = @;", "vars[@]++;", "vars[@]--;", "vars[@] += @;", "vars[@] -= @;", "$LIFE_MODE(@);",
    "switch (@) {", "case @: // else jump +@", "CAMERA();", "START_CHRONO();",
    "case @: // else jump +@",   // 29 MULTI_CASE: the values come as one text
    "FOUND(@);", "$LIFE(@);", "DELETE(@);", "TAKE(@);", "IN_HAND(@);", "READ(type=@, index=@, voc=@);",
    "ANIM_SAMPLE(@, anim=@, frame=@);", "SPECIAL(@);", "DO_REAL_ZV();", "SAMPLE(@);", "$TYPE(@);",
    "GAME_OVER();", "MANUAL_ROT();", "RND_FREQ(@);", "MUSIC(@);", "SET_BETA(@, @);", "DO_ROT_ZV();",
    "$STAGE(@, @, @, @, @);", "$FOUND_NAME(@);", "$FOUND_FLAG(@);", "$FOUND_LIFE(@);", "CAMERA_TARGET(@);",
    "DROP(@, @);", "FIRE(anim=@, frame=@, emit=@, zv=@, force=@, next=@);", "$TEST_COL(@);",
    "$FOUND_BODY(@);", "SET_ALPHA(@, @);", "STOP_BETA();", "DO_MAX_ZV();",
    "PUT(@, x=@, y=@, z=@, room=@, stage=@, a=@, b=@, g=@);", "CVars[@] = @;", "DO_NORMAL_ZV();",
    "DO_CARRE_ZV();", "SAMPLE_THEN(@, @);", "LIGHT(@);", "SHAKING(@);", "INVENTORY(@);",
    "$FOUND_WEIGHT(@);", "UP_COOR_Y();", "SPEED(@);", "PUT_AT(@, @);", "DEF_ZV(@, @, @, @, @, @);",
    "HIT_OBJECT(@, @);", "GET_HARD_CLIP();", "$ANGLE(@, @, @);", "REP_SAMPLE(@, freq=@);",
    "THROW(@, @, @, @, @, @, @);", "WATER(@);", "PICTURE(@, delay=@, sample=@);", "STOP_SAMPLE();",
    "NEXT_MUSIC(@);", "FADE_MUSIC(@);", "STOP_HIT_OBJECT();", "COPY_ANGLE(@);", "END_SEQUENCE();",
    "SAMPLE_THEN_REPEAT(@, @);", "WAIT_GAME_OVER();", nullptr, "STAGE_LIFE(@);", "CONTINUE_TRACK();",
    "$ANIM_RESET(@, @);", "RESET_MOVE_MANUAL();", "PLUIE(@);", "ANIM_HYBRIDE_ONCE(@, @);",
    "ANIM_HYBRIDE_REPEAT(@, @);", "CVars[@] = @;", "CALL_INVENTORY();", "$BODY_RESET(@, @);",
    "DEL_INVENTORY(@);", "SET_INVENTORY(@);", "PLAY_SEQUENCE(@, @, @);", "2D_ANIM_SAMPLE(@, @, @);",
    "SET_GROUND(@);", "PROTECT();", "DEF_ABS_ZV(@, @, @, @, @, @);", nullptr /* 105: own form */,
    "READ_ON_PICTURE(@, @, @, @, @, @, @, @, voc=@);", nullptr,
};

// The six comparison opcodes are contiguous from IF_EGAL to IF_INF; kCompare below is indexed in
// the same order.
bool isIf(int32_t op)
{
    return op >= LIFE_IF_EGAL && op <= LIFE_IF_INF;
}

// The layout the dump steps by: the interpreter's, except that SPEED's
// operand is listed although the interpreter ignores it.
const char* dumpLayout(int32_t game, int32_t canonical)
{
    // With the layout "e", readOperands reads SPEED's single operand as an expression.
    return canonical == LIFE_SPEED ? "e" : lifeOperandLayout(game, canonical);
}

// Parallel vectors: every push adds to both, so index i names the same operand in texts and words.
struct Operands {
    std::vector<std::string> texts;
    std::vector<int> words;   // value of each text that is a plain word, else 0
};

// Steps through the layout one letter per operand: 'e' an expression, 'n' a counted list of case
// values, 'p' a count followed by that many word pairs, and any other letter one plain word. It
// stops at the end of the layout or once c.ok turns false, leaving the operands read so far in
// out.
void readOperands(LifeCursor& c, int32_t game, int32_t canonical, Operands& out)
{
    for (const char* step = dumpLayout(game, canonical); *step && c.ok; ++step) {
        switch (*step) {
        case 'e':
            out.texts.push_back(decompileLifeExpression(c, game));
            out.words.push_back(0);
            break;
        case 'n': {
            // MULTI_CASE: the values as one text.
            const int count = readLifeCursorWord(c);
            std::string list;
            for (int i = 0; i < count && c.ok; ++i)
                list += (i ? ", " : "") + std::to_string(readLifeCursorWord(c));
            out.texts.push_back(list);
            out.words.push_back(0);
            break;
        }
        case 'p': {
            // The count is taken as unsigned, so 0xFFFF means 65535 pairs rather than a negative
            // count; the loop still stops when the cursor fails.
            const int count = static_cast<uint16_t>(readLifeCursorWord(c));
            out.texts.push_back(std::to_string(count));
            out.words.push_back(count);
            // Each pair adds two entries after the count, so DEF_SEQUENCE_SAMPLE later finds them
            // at indices 1,2, then 3,4, and so on.
            for (int i = 0; i < 2 * count && c.ok; ++i) {
                const int w = readLifeCursorWord(c);
                out.texts.push_back(std::to_string(w));
                out.words.push_back(w);
            }
            break;
        }
        default: {
            const int w = readLifeCursorWord(c);
            out.texts.push_back(std::to_string(w));
            out.words.push_back(w);
            break;
        }
        }
    }
}

// Counts the places a template expects; the caller compares this with the operands actually read
// to choose fillLine or plainLine.
size_t placeCount(const char* line)
{
    size_t n = 0;
    for (const char* p = line; *p; ++p)
        n += *p == '@';
    return n;
}

// Replaces '$' with the object prefix (empty unless the opcode word was negative) and each '@'
// with the next text in order; a missing text leaves its place empty. For example "$BODY(@);" with
// prefix "worldObj[3]." and text "12" gives "worldObj[3].BODY(12);".
std::string fillLine(const char* line, const std::string& prefix, const std::vector<std::string>& texts)
{
    std::string out;
    size_t next = 0;
    for (const char* p = line; *p; ++p) {
        if (*p == '$')
            out += prefix;
        else if (*p == '@')
            out += next < texts.size() ? texts[next++] : std::string();
        else
            out += *p;
    }
    return out;
}

// An instruction whose operands the game lays out otherwise than the line
// expects: its name and every operand in reading order.
std::string plainLine(const char* line, int32_t canonical, const std::string& prefix,
                      const std::vector<std::string>& texts)
{
    // The prefix is used only when '$' starts the template.
    std::string out = line[0] == '$' ? prefix : std::string();
    out += getDecompilerOpcodeName(canonical);
    out += '(';
    for (size_t i = 0; i < texts.size(); ++i)
        out += (i ? ", " : "") + texts[i];
    return out + ");";
}

}  // namespace

// Prints a banner, then one line per instruction until the last whole word, a trailing zero word,
// a truncated instruction or the 10000-instruction limit. IF, SWITCH, CASE and MULTI_CASE open an
// indent level. RETURN, END or a negative GOTO close one, never going below zero.
void decompileLifeBytes(int32_t lifeNum, const uint8_t* data, size_t size, int32_t game)
{
    // Indexed by canonical - LIFE_IF_EGAL, in the order of the six IF opcodes.
    static const char* const kCompare[6] = {"==", "!=", ">=", ">", "<=", "<"};
    printLifeDump("\n");
    printLifeDump("[LIFE] ========== LIFE SCRIPT %d (size: %d bytes) ==========\n", lifeNum, static_cast<int>(size));
    printLifeDump("// Decompiled from LISTLIFE entry %d\n", lifeNum);
    printLifeDump("// void life_%d(int lifeNum, bool callFoundLife)\n\n", lifeNum);

    // Starts at byte 0 with ok set; a read past size clears ok, which the truncation checks below
    // test.
    LifeCursor c{data, size, 0, true};
    int depth = 0;
    int count = 0;
    // Needs a whole 16-bit word; an odd trailing byte is never listed.
    while (c.pos + 2 <= c.size) {
        const int offset = static_cast<int>(c.pos);
        const int16_t word = readLifeCursorWord(c);
        // Only a zero word that is also the last word ends the listing here; a zero word anywhere
        // else is listed as opcode 0.
        if (word == 0 && c.pos == c.size)
            break;   // a trailing zero word ends the entry
        std::string prefix;
        // A negative opcode word means the instruction acts on another object whose index is the
        // next word; bit 15 is cleared below to get the raw opcode, for example 0x8003 gives raw
        // 3.
        if (word < 0)
            prefix = "worldObj[" + std::to_string(readLifeCursorWord(c)) + "].";
        const int raw = word & 0x7FFF;
        const int32_t canonical = mapLifeOpcode(game, raw);
        // The indent is taken from the depth before this instruction, so an opener prints at the
        // outer level and its body one level deeper.
        const std::string indent(static_cast<size_t>(depth) * 4, ' ');

        Operands ops;
        // The prefix read may already have run past the entry; then no operands are read and the
        // truncated branch below ends the listing.
        if (c.ok)
            readOperands(c, game, canonical, ops);
        // A null template means the instruction needs a form of its own or is listed as unhandled.
        const char* line = canonical >= 0 && canonical <= LIFE_FIRE_UP_DOWN ? kLines[canonical] : nullptr;
        std::string text;
        if (!c.ok) {
            // Operands that run past the entry: listed as cut, and the listing ends.
            printLifeDump("%s/* %04X */ %s(opcode=0x%02X); // TRUNCATED\n", indent.c_str(), offset,
                          getDecompilerOpcodeName(canonical), raw);
            ++count;
            break;
        }
        // The IF form needs all three operands: two expressions and the jump word in words[2].
        if (isIf(canonical) && ops.texts.size() == 3) {
            printLifeDump("%s/* %04X */ if (%s %s %s) { // else jump +%d\n", indent.c_str(), offset,
                          ops.texts[0].c_str(), kCompare[canonical - LIFE_IF_EGAL], ops.texts[1].c_str(), ops.words[2]);
        } else if (canonical == LIFE_GOTO && ops.words.size() == 1) {
            // A negative offset prints as a closing brace, with the depth lowered first so the
            // brace lines up with its opener; zero or a positive offset prints a plain goto.
            if (ops.words[0] < 0) {
                if (depth > 0)
                    --depth;
                printLifeDump("%s/* %04X */ } // end-if (goto %d)\n", std::string(static_cast<size_t>(depth) * 4, ' ').c_str(),
                              offset, ops.words[0]);
            } else {
                printLifeDump("%s/* %04X */ goto +%d;\n", indent.c_str(), offset, ops.words[0]);
            }
        } else if (canonical == LIFE_DEF_SEQUENCE_SAMPLE && !ops.texts.empty()) {
            printLifeDump("%s/* %04X */ DEF_SEQUENCE_SAMPLE(", indent.c_str(), offset);
            // Index 0 holds the pair count and the pairs start at 1; the i + 1 bound drops a half
            // pair left by truncation.
            for (size_t i = 1; i + 1 < ops.words.size(); i += 2)
                printLifeDump("%s{frame=%d, sample=%d}", i > 1 ? ", " : "", ops.words[i], ops.words[i + 1]);
            printLifeDump(");\n");
        } else if (!line) {
            printLifeDump("%s/* %04X */ %s(opcode=0x%02X); // UNHANDLED\n", indent.c_str(), offset,
                          getDecompilerOpcodeName(canonical), raw);
        } else {
            if (canonical == LIFE_TYPE && ops.words.size() == 1) {
                char hex[16];
                // Only the low nine bits of TYPE's word are shown, in hex.
                snprintf(hex, sizeof hex, "0x%X", ops.words[0] & 0x1FF);
                ops.texts[0] = hex;
            } else if (canonical == LIFE_FOUND_FLAG && ops.words.size() == 1) {
                char hex[16];
                snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(ops.words[0]));
                ops.texts[0] = hex;
            } else if ((canonical == LIFE_READ || canonical == LIFE_READ_ON_PICTURE)
                       && ops.texts.size() + 1 == placeCount(line)) {
                ops.texts.push_back("-1");   // no voice word in the later games
            }
            // Any other mismatch between operands and places falls back to plainLine, which lists
            // every operand after the opcode name rather than misplacing them.
            text = ops.texts.size() == placeCount(line) ? fillLine(line, prefix, ops.texts)
                                                        : plainLine(line, canonical, prefix, ops.texts);
            printLifeDump("%s/* %04X */ %s\n", indent.c_str(), offset, text.c_str());
        }

        // Depth changes after printing, so the opener's own line keeps the outer indent.
        if (isIf(canonical) || canonical == LIFE_SWITCH || canonical == LIFE_CASE || canonical == LIFE_MULTI_CASE)
            ++depth;
        else if ((canonical == LIFE_RETURN || canonical == LIFE_END) && depth > 0)
            --depth;

        // The count includes this instruction, so the limit message follows the 10001st line.
        if (++count > 10000) {
            printLifeDump("[LIFE] Decompiler safety limit reached for Life %d\n", lifeNum);
            break;
        }
    }
    // The count includes a truncated instruction, if one ended the listing.
    printLifeDump("[LIFE] ========== END LIFE SCRIPT %d (%d instructions) ==========\n\n", lifeNum, count);
}

const uint8_t* fetchLifeEntry(int32_t lifeNum, size_t& size)
{
    // Reset first, so a null return always leaves size 0.
    size = 0;
    const char* data = lifeHqrCache ? lifeHqrCache->get(lifeNum) : nullptr;
    if (!data)
        return nullptr;
    for (uint16_t i = 0; i < lifeHqrCache->slotsUsed; ++i) {
        if (lifeHqrCache->slots[i].data == data) {
            size = lifeHqrCache->slots[i].size;
            break;
        }
    }
    return reinterpret_cast<const uint8_t*>(data);
}

void decompileLife(int32_t lifeNum)
{
    size_t size = 0;
    const uint8_t* data = fetchLifeEntry(lifeNum, size);
    if (!data) {
        printLifeDump("[LIFE] Life script %d not found in LISTLIFE\n", lifeNum);
        return;
    }
    // gameId picks the operand layouts of the loaded game.
    decompileLifeBytes(lifeNum, data, size, gameId);
}

std::string decompileLifeToString(int32_t lifeNum)
{
    std::string text;
    // Set only for this one call; while it is set, printLifeDump writes nothing to standard
    // output.
    lifeDumpCapture = &text;
    decompileLife(lifeNum);
    lifeDumpCapture = nullptr;
    return text;
}

int32_t dumpLifeScripts()
{
    // If the file cannot be opened, the dump still goes to standard output.
    lifeDumpFile = fopen("LISTLIFE_dump.txt", "w");
    if (!lifeDumpFile)
        printf("[LIFE] Could not open LISTLIFE_dump.txt for writing\n");
    printLifeDump("// LISTLIFE Bytecode Dump - Decompiled to pseudo-C\n");
    printLifeDump("// Auto-generated by NCTV Mirewatch native life script system\n\n");
    int32_t count = 0;
    const int32_t entries = getPakNumFiles("LISTLIFE");
    for (int32_t n = 0; n < entries; ++n) {
        if (getPakSize("LISTLIFE", n) > 0) {
            decompileLife(n);
            ++count;
        }
    }
    printLifeDump("\n// Total: %d life scripts dumped\n", count);
    if (lifeDumpFile) {
        // Cleared after closing, so later printLifeDump calls stop writing to the file.
        fclose(lifeDumpFile);
        lifeDumpFile = nullptr;
        printf("[LIFE] Dumped %d life scripts to LISTLIFE_dump.txt\n", count);
    }
    return count;
}
