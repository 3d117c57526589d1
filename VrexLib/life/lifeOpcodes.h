#pragma once
// Life-script opcodes: the canonical numbering every game maps onto, the
// raw-to-canonical maps of the two game families, and the operand layout of
// every opcode and evaluator field per game. The layouts are the one table
// that the interpreter, the dump, the generator and the safety walk share, so
// no two of them can step through a script differently.
#include <array>
#include <cstddef>
#include <cstdint>

enum LifeOpcode : int32_t {
    LIFE_DO_MOVE = 0, LIFE_ANIM_ONCE, LIFE_ANIM_ALL_ONCE, LIFE_BODY, LIFE_IF_EGAL, LIFE_IF_DIFFERENT,
    LIFE_IF_SUP_EGAL, LIFE_IF_SUP, LIFE_IF_INF_EGAL, LIFE_IF_INF, LIFE_GOTO, LIFE_RETURN, LIFE_END,
    LIFE_ANIM_REPEAT, LIFE_ANIM_MOVE, LIFE_MOVE, LIFE_HIT, LIFE_MESSAGE, LIFE_MESSAGE_VALUE, LIFE_VAR,
    LIFE_INC, LIFE_DEC, LIFE_ADD, LIFE_SUB, LIFE_LIFE_MODE, LIFE_SWITCH, LIFE_CASE, LIFE_CAMERA,
    LIFE_START_CHRONO, LIFE_MULTI_CASE, LIFE_FOUND, LIFE_LIFE, LIFE_DELETE, LIFE_TAKE, LIFE_IN_HAND,
    LIFE_READ, LIFE_ANIM_SAMPLE, LIFE_SPECIAL, LIFE_DO_REAL_ZV, LIFE_SAMPLE, LIFE_TYPE, LIFE_GAME_OVER,
    LIFE_MANUAL_ROT, LIFE_RND_FREQ, LIFE_MUSIC, LIFE_SET_BETA, LIFE_DO_ROT_ZV, LIFE_STAGE,
    LIFE_FOUND_NAME, LIFE_FOUND_FLAG, LIFE_FOUND_LIFE, LIFE_CAMERA_TARGET, LIFE_DROP, LIFE_FIRE,
    LIFE_TEST_COL, LIFE_FOUND_BODY, LIFE_SET_ALPHA, LIFE_STOP_BETA, LIFE_DO_MAX_ZV, LIFE_PUT,
    LIFE_C_VAR, LIFE_DO_NORMAL_ZV, LIFE_DO_CARRE_ZV, LIFE_SAMPLE_THEN, LIFE_LIGHT, LIFE_SHAKING,
    LIFE_INVENTORY, LIFE_FOUND_WEIGHT, LIFE_UP_COOR_Y, LIFE_SPEED, LIFE_PUT_AT, LIFE_DEF_ZV,
    LIFE_HIT_OBJECT, LIFE_GET_HARD_CLIP, LIFE_ANGLE, LIFE_REP_SAMPLE, LIFE_THROW, LIFE_WATER,
    LIFE_PICTURE, LIFE_STOP_SAMPLE, LIFE_NEXT_MUSIC, LIFE_FADE_MUSIC, LIFE_STOP_HIT_OBJECT,
    LIFE_COPY_ANGLE, LIFE_END_SEQUENCE, LIFE_SAMPLE_THEN_REPEAT, LIFE_WAIT_GAME_OVER,
    LIFE_GET_MATRICE, LIFE_STAGE_LIFE, LIFE_CONTINUE_TRACK, LIFE_ANIM_RESET, LIFE_RESET_MOVE_MANUAL,
    LIFE_PLUIE, LIFE_ANIM_HYBRIDE_ONCE, LIFE_ANIM_HYBRIDE_REPEAT, LIFE_MODIF_C_VAR,
    LIFE_CALL_INVENTORY, LIFE_BODY_RESET, LIFE_DEL_INVENTORY, LIFE_SET_INVENTORY,
    LIFE_PLAY_SEQUENCE, LIFE_2D_ANIM_SAMPLE, LIFE_SET_GROUND, LIFE_PROTECT, LIFE_DEF_ABS_ZV,
    LIFE_DEF_SEQUENCE_SAMPLE, LIFE_READ_ON_PICTURE, LIFE_FIRE_UP_DOWN, LIFE_DO_ROT_CLUT,
    LIFE_STOP_CLUT, LIFE_IF_IN, LIFE_IF_OUT, LIFE_SET_VOLUME_SAMPLE, LIFE_FADE_IN_MUSIC,
    LIFE_SET_MUSIC_VOLUME, LIFE_MUSIC_AND_LOOP, LIFE_MUSIC_THEN, LIFE_MUSIC_THEN_LOOP,
    LIFE_START_FADE_IN_MUSIC, LIFE_START_FADE_IN_MUSIC_THEN, LIFE_START_FADE_IN_MUSIC_LOOP,
    LIFE_FADE_OUT_MUSIC_STOP, LIFE_MUSIC_ALTER_TEMPO, LIFE_REP_SAMPLE_N_TIME,
    LIFE_OPCODE_COUNT   // 124
};

// Evaluator field selectors (low 15 bits of an operand's first word). The
// first game's numbering; the later games differ from 34 on (see below).
enum LifeField : int32_t {
    FIELD_COL = 1, FIELD_HARD_DEC, FIELD_HARD_COL, FIELD_HIT, FIELD_HIT_BY, FIELD_ANIM,
    FIELD_END_ANIM, FIELD_FRAME, FIELD_END_FRAME, FIELD_BODY, FIELD_MARK, FIELD_NUM_TRACK,
    FIELD_CHRONO, FIELD_ROOM_CHRONO, FIELD_DIST, FIELD_COL_BY, FIELD_FOUND, FIELD_ACTION,
    FIELD_POSREL, FIELD_KEYBOARD, FIELD_BUTTON, FIELD_COL_OR_COL_BY, FIELD_ALPHA, FIELD_BETA,
    FIELD_GAMMA, FIELD_IN_HAND, FIELD_HIT_FORCE, FIELD_CAMERA, FIELD_RANDOM, FIELD_FALLING,
    FIELD_ROOM, FIELD_LIFE, FIELD_OBJ_FOUND,
    // First game from 34 on.
    FIELD_ROOM_Y = 34, FIELD_TEST_ZV_END_ANIM = 35, FIELD_CURRENT_MUSIC = 36, FIELD_CVAR = 37,
    FIELD_STAGE = 38, FIELD_THROWN = 39,
    // Later games from 34 on.
    FIELD2_CURRENT_MUSIC = 34, FIELD2_CVAR = 35, FIELD2_STAGE = 36, FIELD2_THROWN = 37,
    FIELD2_MATRIX = 38, FIELD2_HARD_MAT = 39, FIELD2_ONE_A = 40, FIELD2_ONE_B = 43,
};

constexpr int32_t kLifeRawMapSizeFirstGame = 87;
constexpr int32_t kLifeRawMapSizeLaterGames = 119;

// Raw opcode tables indexed by the raw code; -1 for a raw code without an
// opcode.
extern const std::array<int32_t, kLifeRawMapSizeFirstGame> lifeOpcodeMapFirstGame;
extern const std::array<int32_t, kLifeRawMapSizeLaterGames> lifeOpcodeMapLaterGames;

// Canonical number of a raw opcode (low 15 bits of the opcode word) in game
// `game` (gameId); -1 when the game's map has no row for it or maps it to none.
inline int32_t mapLifeOpcode(int32_t game, int32_t raw)
{
    if (game == 0)
        return (raw >= 0 && raw < kLifeRawMapSizeFirstGame) ? lifeOpcodeMapFirstGame[raw] : -1;
    return (raw >= 0 && raw < kLifeRawMapSizeLaterGames) ? lifeOpcodeMapLaterGames[raw] : -1;
}

// Raw code of a canonical opcode in game `game`, -1 when the game has none.
int32_t lifeRawOpcode(int32_t game, int32_t canonical);

// "UNKNOWN" for a number outside 0..123.
const char* getLifeOpcodeName(int32_t canonical);

// --- Operand layouts ---
// One character a step, in reading order:
//   'w' one word       'e' one evaluator operand    'k' one jump-offset word
//   'n' a signed count word c, then c words (a count below 1 reads none)
//   'p' an unsigned count word c, then c pairs of words
// The layout is what the interpreter reads in that game; an opcode it does
// not carry out ("Unknown opcode") has the empty layout.
const char* lifeOperandLayout(int32_t game, int32_t canonical);

// True for the opcodes that the interpreter does not carry out (no effect,
// no operand read): CAMERA, STOP_BETA, DO_NORMAL_ZV, SPEED, GET_MATRICE,
// 109..119 and 121..123.
bool isLifeOpcodeInert(int32_t canonical);

// True for the opcodes with a world-object form: a prefix object without an
// actor writes the world object itself.
bool hasLifeWorldObjectForm(int32_t canonical);

// Parameters of evaluator field `field` (low 15 bits of the first word):
enum class LifeFieldParams : int8_t {
    unhandled = -1,   // outside the game's table: reads nothing, gives 0
    none = 0,
    oneWord = 1,
    twoWords = 2,
    operand = 3,      // FOUND: one nested evaluator operand
};
LifeFieldParams lifeFieldParams(int32_t game, int32_t field);

// Field name as the dump prints it ("ANIM", "DIST" ...), null when unhandled.
const char* getLifeFieldName(int32_t game, int32_t field);

// The first game's number of field `field` of game `game` (the later games'
// CURRENT_MUSIC 34 is the first game's 36 ...); 0 when the first game has
// no such field (MATRIX, HARD_MAT, the later games' constants) or the game
// has none at that number.
int32_t firstGameLifeField(int32_t game, int32_t field);

// --- Bounded walk over an entry ---

// A read position inside one entry. Reads past the end return 0 and clear ok.
struct LifeCursor {
    const uint8_t* data = nullptr;
    size_t size = 0;   // bytes
    size_t pos = 0;    // bytes from the start
    bool ok = true;
};

int16_t readLifeCursorWord(LifeCursor& c);

// Operands nested deeper than this (FOUND inside FOUND ...) are refused.
constexpr int32_t kLifeMaxOperandDepth = 32;

// Steps over one evaluator operand as the interpreter of game `game` reads
// it. False (ok cleared) when it runs off the entry or nests too deeply.
bool skipLifeExpression(LifeCursor& c, int32_t game);
// Steps over the operands of canonical opcode `canonical` (after its opcode
// and object words).
bool skipLifeOperands(LifeCursor& c, int32_t game, int32_t canonical);
// Steps over one whole instruction as the interpreter reads it: the opcode
// word, the object word when bit 15 is set, then the operands (none after an
// object word of -1, which the interpreter refuses before decoding).
// canonical gets the opcode, -1 for a raw code without one.
bool skipLifeInstruction(LifeCursor& c, int32_t game, int32_t& canonical);
