#include "life/lifeOpcodes.h"

// Index:
//   --- Raw maps ---
//   --- Names ---
//   --- Operand layouts ---
//   --- Fields ---
//   --- Bounded walk ---

#include <array>
#include <cstring>

// --- Raw maps ---

namespace {

constexpr std::array<int32_t, kLifeRawMapSizeFirstGame> makeFirstGameMap()
{
    std::array<int32_t, kLifeRawMapSizeFirstGame> m{};
    for (int32_t r = 0; r < kLifeRawMapSizeFirstGame; ++r)
        m[r] = r;
    return m;
}

// Later games, as runs of raw codes: {first raw, last raw, first canonical};
// the raw codes between runs (104, 106, 107) map to none.
struct RawRun { int32_t rawFirst, rawLast, canonicalFirst; };
constexpr RawRun kLaterGameRuns[] = {
    {0, 17, 0}, {18, 25, 19}, {26, 54, 28}, {55, 56, 58}, {57, 63, 61}, {64, 66, 70},
    {67, 76, 74}, {77, 103, 85}, {105, 105, 112}, {108, 118, 113},
};

constexpr std::array<int32_t, kLifeRawMapSizeLaterGames> makeLaterGamesMap()
{
    std::array<int32_t, kLifeRawMapSizeLaterGames> m{};
    for (int32_t& row : m)
        row = -1;
    for (const RawRun& run : kLaterGameRuns)
        for (int32_t r = run.rawFirst; r <= run.rawLast; ++r)
            m[r] = run.canonicalFirst + (r - run.rawFirst);
    return m;
}

}  // namespace

const std::array<int32_t, kLifeRawMapSizeFirstGame> lifeOpcodeMapFirstGame = makeFirstGameMap();
const std::array<int32_t, kLifeRawMapSizeLaterGames> lifeOpcodeMapLaterGames = makeLaterGamesMap();

int32_t lifeRawOpcode(int32_t game, int32_t canonical)
{
    const int32_t* map = game == 0 ? lifeOpcodeMapFirstGame.data() : lifeOpcodeMapLaterGames.data();
    const int32_t rows = game == 0 ? kLifeRawMapSizeFirstGame : kLifeRawMapSizeLaterGames;
    for (int32_t r = 0; r < rows; ++r)
        if (map[r] == canonical)
            return r;
    return -1;
}

// --- Names ---

namespace {

const char* const kOpcodeNames[LIFE_OPCODE_COUNT] = {
    "DO_MOVE", "ANIM_ONCE", "ANIM_ALL_ONCE", "BODY", "IF_EGAL", "IF_DIFFERENT", "IF_SUP_EGAL",
    "IF_SUP", "IF_INF_EGAL", "IF_INF", "GOTO", "RETURN", "END", "ANIM_REPEAT", "ANIM_MOVE", "MOVE",
    "HIT", "MESSAGE", "MESSAGE_VALUE", "VAR", "INC", "DEC", "ADD", "SUB", "LIFE_MODE", "SWITCH",
    "CASE", "CAMERA", "START_CHRONO", "MULTI_CASE", "FOUND", "LIFE", "DELETE", "TAKE", "IN_HAND",
    "READ", "ANIM_SAMPLE", "SPECIAL", "DO_REAL_ZV", "SAMPLE", "TYPE", "GAME_OVER", "MANUAL_ROT",
    "RND_FREQ", "MUSIC", "SET_BETA", "DO_ROT_ZV", "STAGE", "FOUND_NAME", "FOUND_FLAG", "FOUND_LIFE",
    "CAMERA_TARGET", "DROP", "FIRE", "TEST_COL", "FOUND_BODY", "SET_ALPHA", "STOP_BETA",
    "DO_MAX_ZV", "PUT", "C_VAR", "DO_NORMAL_ZV", "DO_CARRE_ZV", "SAMPLE_THEN", "LIGHT", "SHAKING",
    "INVENTORY", "FOUND_WEIGHT", "UP_COOR_Y", "SPEED", "PUT_AT", "DEF_ZV", "HIT_OBJECT",
    "GET_HARD_CLIP", "ANGLE", "REP_SAMPLE", "THROW", "WATER", "PICTURE", "STOP_SAMPLE",
    "NEXT_MUSIC", "FADE_MUSIC", "STOP_HIT_OBJECT", "COPY_ANGLE", "END_SEQUENCE",
    "SAMPLE_THEN_REPEAT", "WAIT_GAME_OVER", "GET_MATRICE", "STAGE_LIFE", "CONTINUE_TRACK",
    "ANIM_RESET", "RESET_MOVE_MANUAL", "PLUIE", "ANIM_HYBRIDE_ONCE", "ANIM_HYBRIDE_REPEAT",
    "MODIF_C_VAR", "CALL_INVENTORY", "BODY_RESET", "DEL_INVENTORY", "SET_INVENTORY",
    "PLAY_SEQUENCE", "2D_ANIM_SAMPLE", "SET_GROUND", "PROTECT", "DEF_ABS_ZV",
    "DEF_SEQUENCE_SAMPLE", "READ_ON_PICTURE", "FIRE_UP_DOWN", "DO_ROT_CLUT", "STOP_CLUT", "IF_IN",
    "IF_OUT", "SET_VOLUME_SAMPLE", "FADE_IN_MUSIC", "SET_MUSIC_VOLUME", "MUSIC_AND_LOOP",
    "MUSIC_THEN", "MUSIC_THEN_LOOP", "START_FADE_IN_MUSIC", "START_FADE_IN_MUSIC_THEN",
    "START_FADE_IN_MUSIC_LOOP", "FADE_OUT_MUSIC_STOP", "MUSIC_ALTER_TEMPO", "REP_SAMPLE_N_TIME",
};

}  // namespace

const char* getLifeOpcodeName(int32_t canonical)
{
    if (canonical < 0 || canonical >= LIFE_OPCODE_COUNT)
        return "UNKNOWN";
    return kOpcodeNames[canonical];
}

// --- Operand layouts ---

namespace {

// What the interpreter reads in the first game; later-game differences below.
const char* const kLayouts[LIFE_OPCODE_COUNT] = {
    "",        // 0 DO_MOVE
    "ww",      // 1 ANIM_ONCE: anim, next
    "ww",      // 2 ANIM_ALL_ONCE
    "e",       // 3 BODY
    "eek", "eek", "eek", "eek", "eek", "eek",   // 4..9 IF_xx: a, b, else offset
    "k",       // 10 GOTO
    "", "",    // 11 RETURN, 12 END
    "w",       // 13 ANIM_REPEAT
    "wwwwwww", // 14 ANIM_MOVE: stand, walk, run, stop, back, turnRight, turnLeft
    "ww",      // 15 MOVE: mode, track
    "wwwwew",  // 16 HIT: anim, frame, group, box, force, next
    "w",       // 17 MESSAGE
    "ww",      // 18 MESSAGE_VALUE
    "we",      // 19 VAR
    "w", "w",  // 20 INC, 21 DEC
    "we", "we",// 22 ADD, 23 SUB
    "w",       // 24 LIFE_MODE
    "e",       // 25 SWITCH
    "wk",      // 26 CASE: value, else offset
    "",        // 27 CAMERA (inert)
    "",        // 28 START_CHRONO
    "nk",      // 29 MULTI_CASE: count, values, else offset
    "w",       // 30 FOUND
    "w",       // 31 LIFE
    "w",       // 32 DELETE
    "w",       // 33 TAKE
    "w",       // 34 IN_HAND
    "www",     // 35 READ: type, text, voice
    "eww",     // 36 ANIM_SAMPLE: sample, anim, frame
    "w",       // 37 SPECIAL
    "",        // 38 DO_REAL_ZV
    "e",       // 39 SAMPLE
    "w",       // 40 TYPE
    "",        // 41 GAME_OVER
    "",        // 42 MANUAL_ROT
    "w",       // 43 RND_FREQ
    "w",       // 44 MUSIC
    "ww",      // 45 SET_BETA: angle, time
    "",        // 46 DO_ROT_ZV
    "wwwww",   // 47 STAGE: stage, room, x, y, z
    "w", "w", "w",   // 48 FOUND_NAME, 49 FOUND_FLAG, 50 FOUND_LIFE
    "w",       // 51 CAMERA_TARGET
    "ew",      // 52 DROP: object, by
    "wwwwww",  // 53 FIRE: anim, frame, emitPoint, zvSize, force, next
    "w",       // 54 TEST_COL
    "w",       // 55 FOUND_BODY
    "ww",      // 56 SET_ALPHA
    "",        // 57 STOP_BETA (inert)
    "",        // 58 DO_MAX_ZV
    "wwwwwwwww", // 59 PUT: obj, x, y, z, room, stage, alpha, beta, gamma
    "we",      // 60 C_VAR
    "",        // 61 DO_NORMAL_ZV (inert)
    "",        // 62 DO_CARRE_ZV
    "ee",      // 63 SAMPLE_THEN
    "w", "w", "w",   // 64 LIGHT, 65 SHAKING, 66 INVENTORY
    "w",       // 67 FOUND_WEIGHT
    "",        // 68 UP_COOR_Y
    "",        // 69 SPEED (inert)
    "ww",      // 70 PUT_AT
    "wwwwww",  // 71 DEF_ZV
    "ww",      // 72 HIT_OBJECT: flags, force
    "",        // 73 GET_HARD_CLIP
    "www",     // 74 ANGLE
    "ew",      // 75 REP_SAMPLE
    "wwwwwww", // 76 THROW
    "w",       // 77 WATER
    "www",     // 78 PICTURE: picture, delay, sample
    "",        // 79 STOP_SAMPLE
    "w", "w",  // 80 NEXT_MUSIC, 81 FADE_MUSIC
    "",        // 82 STOP_HIT_OBJECT
    "w",       // 83 COPY_ANGLE
    "",        // 84 END_SEQUENCE
    "ee",      // 85 SAMPLE_THEN_REPEAT
    "",        // 86 WAIT_GAME_OVER
    "",        // 87 GET_MATRICE (inert)
    "w",       // 88 STAGE_LIFE
    "",        // 89 CONTINUE_TRACK
    "ww",      // 90 ANIM_RESET
    "",        // 91 RESET_MOVE_MANUAL
    "w",       // 92 PLUIE
    "ww", "ww",// 93 ANIM_HYBRIDE_ONCE, 94 ANIM_HYBRIDE_REPEAT: set, sequence
    "we",      // 95 MODIF_C_VAR
    "",        // 96 CALL_INVENTORY
    "ee",      // 97 BODY_RESET
    "",        // 98 DEL_INVENTORY
    "w",       // 99 SET_INVENTORY
    "www",     // 100 PLAY_SEQUENCE: seq, fade, repeat
    "eww",     // 101 2D_ANIM_SAMPLE
    "w",       // 102 SET_GROUND
    "",        // 103 PROTECT
    "wwwwww",  // 104 DEF_ABS_ZV
    "p",       // 105 DEF_SEQUENCE_SAMPLE: count, (frame, sample) pairs
    "wwwwwwww",// 106 READ_ON_PICTURE: picture, text, x1, y1, x2, y2, colour, extra
    "ewwwwwwe",// 107 FIRE_UP_DOWN
    "www",     // 108 DO_ROT_CLUT
    "", "", "", "", "", "", "", "", "", "", "",   // 109..119 (inert)
    "wwwww",   // 120 START_FADE_IN_MUSIC_LOOP
    "", "", "",// 121..123 (inert)
};

}  // namespace

const char* lifeOperandLayout(int32_t game, int32_t canonical)
{
    if (canonical < 0 || canonical >= LIFE_OPCODE_COUNT)
        return "";
    const bool vethra = game == 1, second = game == 2, third = game == 3, fifth = game == 4;
    if (game != 0) {
        switch (canonical) {
        case LIFE_DELETE:
        case LIFE_IN_HAND: return vethra ? "w" : "e";
        case LIFE_TAKE: return fifth ? "ewww" : "w";
        case LIFE_READ: return "ww";
        case LIFE_ANIM_SAMPLE: return fifth ? "ewww" : "eww";
        case LIFE_SAMPLE: return (second || third) ? "w" : fifth ? "ew" : "e";
        case LIFE_FIRE: return "ewwwwwe";
        case LIFE_SAMPLE_THEN: return vethra ? "ee" : "ww";
        case LIFE_REP_SAMPLE: return fifth ? "ew" : "ww";
        case LIFE_PICTURE: return fifth ? "wwew" : "www";
        case LIFE_STOP_SAMPLE: return fifth ? "w" : "";
        case LIFE_PLAY_SEQUENCE: return vethra ? "w" : "www";
        default: break;
        }
    }
    return kLayouts[canonical];
}

bool isLifeOpcodeInert(int32_t canonical)
{
    switch (canonical) {
    case LIFE_CAMERA:
    case LIFE_STOP_BETA:
    case LIFE_DO_NORMAL_ZV:
    case LIFE_SPEED:
    case LIFE_GET_MATRICE:
        return true;
    default:
        return (canonical >= LIFE_STOP_CLUT && canonical <= LIFE_START_FADE_IN_MUSIC_THEN)
            || (canonical >= LIFE_FADE_OUT_MUSIC_STOP && canonical <= LIFE_REP_SAMPLE_N_TIME);
    }
}

bool hasLifeWorldObjectForm(int32_t canonical)
{
    switch (canonical) {
    case LIFE_ANIM_ONCE: case LIFE_ANIM_ALL_ONCE: case LIFE_BODY: case LIFE_ANIM_REPEAT:
    case LIFE_MOVE: case LIFE_LIFE_MODE: case LIFE_START_CHRONO: case LIFE_LIFE: case LIFE_TYPE:
    case LIFE_STAGE: case LIFE_FOUND_NAME: case LIFE_FOUND_FLAG: case LIFE_TEST_COL:
    case LIFE_FOUND_BODY: case LIFE_FOUND_WEIGHT: case LIFE_ANGLE: case LIFE_ANIM_RESET:
    case LIFE_BODY_RESET:
        return true;
    default:
        return false;
    }
}

// --- Fields ---

namespace {

const char* const kFieldNamesFirstGame[40] = {
    nullptr, "COL", "HARD_DEC", "HARD_COL", "HIT", "HIT_BY", "ANIM", "END_ANIM", "FRAME",
    "END_FRAME", "BODY", "MARK", "NUM_TRACK", "CHRONO", "ROOM_CHRONO", "DIST", "COL_BY", "FOUND",
    "ACTION", "POSREL", "KEYBOARD", "BUTTON", "COL_OR_COL_BY", "ALPHA", "BETA", "GAMMA", "IN_HAND",
    "HIT_FORCE", "CAMERA", "RANDOM", "FALLING", "ROOM", "LIFE", "OBJ_FOUND", "ROOM_Y",
    "TEST_ZV_END_ANIM", "CURRENT_MUSIC", "CVAR", "STAGE", "THROWN",
};

}  // namespace

LifeFieldParams lifeFieldParams(int32_t game, int32_t field)
{
    if (field < 1)
        return LifeFieldParams::unhandled;
    switch (field) {
    case FIELD_DIST:
    case FIELD_POSREL:
    case FIELD_RANDOM:
    case FIELD_OBJ_FOUND:
        return LifeFieldParams::oneWord;
    case FIELD_FOUND:
        return LifeFieldParams::operand;
    default:
        break;
    }
    if (field < 34)
        return LifeFieldParams::none;
    if (game == 0) {
        switch (field) {
        case FIELD_TEST_ZV_END_ANIM: return LifeFieldParams::twoWords;
        case FIELD_CVAR:
        case FIELD_THROWN: return LifeFieldParams::oneWord;
        case FIELD_ROOM_Y:
        case FIELD_CURRENT_MUSIC:
        case FIELD_STAGE: return LifeFieldParams::none;
        default: return LifeFieldParams::unhandled;
        }
    }
    switch (field) {
    case FIELD2_CVAR:
    case FIELD2_THROWN: return LifeFieldParams::oneWord;
    case FIELD2_MATRIX: return LifeFieldParams::twoWords;
    case FIELD2_CURRENT_MUSIC:
    case FIELD2_STAGE:
    case FIELD2_HARD_MAT:
    case FIELD2_ONE_A:
    case FIELD2_ONE_B: return LifeFieldParams::none;
    default: return LifeFieldParams::unhandled;
    }
}

const char* getLifeFieldName(int32_t game, int32_t field)
{
    if (lifeFieldParams(game, field) == LifeFieldParams::unhandled)
        return nullptr;
    if (game == 0 || field < 34)
        return kFieldNamesFirstGame[field];
    switch (field) {
    case FIELD2_CURRENT_MUSIC: return "CURRENT_MUSIC";
    case FIELD2_CVAR: return "CVAR";
    case FIELD2_STAGE: return "STAGE";
    case FIELD2_THROWN: return "THROWN";
    case FIELD2_MATRIX: return "MATRIX";
    case FIELD2_HARD_MAT: return "HARD_MAT";
    default: return "ONE";
    }
}

int32_t firstGameLifeField(int32_t game, int32_t field)
{
    if (lifeFieldParams(game, field) == LifeFieldParams::unhandled)
        return 0;
    if (game == 0 || field < 34)
        return field;
    switch (field) {
    case FIELD2_CURRENT_MUSIC: return FIELD_CURRENT_MUSIC;
    case FIELD2_CVAR: return FIELD_CVAR;
    case FIELD2_STAGE: return FIELD_STAGE;
    case FIELD2_THROWN: return FIELD_THROWN;
    default: return 0;
    }
}

// --- Bounded walk ---

int16_t readLifeCursorWord(LifeCursor& c)
{
    if (c.pos > c.size || c.size - c.pos < 2) {
        c.ok = false;
        return 0;
    }
    int16_t w;
    memcpy(&w, c.data + c.pos, 2);
    c.pos += 2;
    return w;
}

namespace {

bool skipWords(LifeCursor& c, int32_t count)
{
    for (int32_t i = 0; i < count && c.ok; ++i)
        readLifeCursorWord(c);
    return c.ok;
}

}  // namespace

bool skipLifeExpression(LifeCursor& c, int32_t game)
{
    // FOUND nests whole operands; walked as a count of operands still due, so
    // a long chain costs no stack.
    int32_t pending = 1;
    int32_t depth = 0;
    while (pending > 0 && c.ok) {
        --pending;
        const int16_t w = readLifeCursorWord(c);
        if (w == -1 || w == 0) {
            readLifeCursorWord(c);
            continue;
        }
        const int32_t field = w & 0x7FFF;
        if (w & 0x8000)
            readLifeCursorWord(c);   // object
        switch (lifeFieldParams(game, field)) {
        case LifeFieldParams::oneWord: skipWords(c, 1); break;
        case LifeFieldParams::twoWords: skipWords(c, 2); break;
        case LifeFieldParams::operand:
            if (++depth > kLifeMaxOperandDepth) {
                c.ok = false;
                return false;
            }
            ++pending;
            break;
        default: break;
        }
    }
    return c.ok;
}

bool skipLifeOperands(LifeCursor& c, int32_t game, int32_t canonical)
{
    for (const char* step = lifeOperandLayout(game, canonical); *step && c.ok; ++step) {
        switch (*step) {
        case 'w':
        case 'k': readLifeCursorWord(c); break;
        case 'e': skipLifeExpression(c, game); break;
        case 'n': {
            const int32_t count = readLifeCursorWord(c);   // signed: below 1 reads none
            if (count > 0)
                skipWords(c, count);
            break;
        }
        case 'p': {
            const int32_t count = static_cast<uint16_t>(readLifeCursorWord(c));   // unsigned
            skipWords(c, 2 * count);
            break;
        }
        default: break;
        }
    }
    return c.ok;
}

bool skipLifeInstruction(LifeCursor& c, int32_t game, int32_t& canonical)
{
    const int16_t w = readLifeCursorWord(c);
    canonical = mapLifeOpcode(game, w & 0x7FFF);
    if (w < 0 && readLifeCursorWord(c) == -1)
        return c.ok;
    return c.ok && skipLifeOperands(c, game, canonical);
}
