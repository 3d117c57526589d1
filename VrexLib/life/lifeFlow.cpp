/*
 * Carries out the life opcodes that steer the script, change variables and defines, post messages,
 * set an object's life value and end the game. runLifeFlowOpcode reads each opcode's operands
 * through readLifeWord and evalVar, acts on currentActor or global state, and returns true only
 * for RETURN, END, GAME_OVER and WAIT_GAME_OVER. A test opcode reads its jump offset after the
 * test and jumps by it through lifeJump when the test fails. SWITCH leaves its value in the
 * caller's LifeFlowState for the CASE and MULTI_CASE that follow, so that state must live for the
 * whole call.
 */
#include "life/lifeFlow.h"

#include <cstdio>

#include "audio/music.h"
#include "data/detect.h"
#include "life/life.h"
#include "life/lifeOpcodes.h"
#include "platform/input.h"
#include "platform/rumble.h"
#include "world/actors.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/messages.h"
#include "world/thirdGame.h"
#include "world/world.h"

// Holds the last SET_GROUND value; starts at 0.
int32_t groundLevel = 0;

namespace {

// Third game: scripts whose VAR 319 = 10 must not lower a count already past 10.
bool isVar319FixScript(int32_t life)
{
    switch (life) {
    case 734: case 872: case 873: case 908: case 944: case 954: case 955: case 1090: case 1220:
        return true;
    default:
        return false;
    }
}

// c is one of the six IF opcodes; any other value falls to the less-than test.
bool compare(int32_t c, int32_t a, int32_t b)
{
    switch (c) {
    case LIFE_IF_EGAL: return a == b;
    case LIFE_IF_DIFFERENT: return a != b;
    case LIFE_IF_SUP_EGAL: return a >= b;
    case LIFE_IF_SUP: return a > b;
    case LIFE_IF_INF_EGAL: return a <= b;
    default: return a < b;   // IF_INF
    }
}

// Reads the else offset and jumps by it unless the test held.
void jumpUnless(bool held)
{
    // The jump is measured from the offset word's own position, so that position is taken before
    // the read.
    const uint8_t* const at = lifePtr;
    const int16_t k = readLifeWord("Offset");
    if (!held)
        lifeJump(at, k);
}

void gameOverAfterFade()
{
    musicControl(0, 0x8000);
    storeGameTimer(musicFadeStart);
    // Draws frames until 120 ticks have passed since the stored start, then sets gameOver.
    while (ticksSince(musicFadeStart) < 120)
        nextFrame();
    gameOver = 1;
}

void waitGameOver()
{
    // Live input, not the frame's latch: a key still held from the screen
    // before must be let go first.
    while (key || JoyD || Click)
        nextFrame();
    // Then waits for a new press of a key, a joystick direction or a click.
    do
        nextFrame();
    while (!(key || JoyD || Click));
    gameOver = 1;
}

void setLife(Actor& actor, int16_t life)
{
    // Logs only when the value changes; when gameId is 3, a change to life 8 also triggers
    // rumbleDeath.
    if (life != actor.LIFE) {
        printf("[LIFE] Object %d: life %d -> %d (script %d)\n", actor.worldObjIndex, actor.LIFE, life, currentLifeNum);
        if (gameId == 3 && life == 8)
            rumbleDeath();
    }
    actor.LIFE = life;
}

}  // namespace

bool runLifeFlowOpcode(int32_t c, LifeFlowState& flow)
{
    Actor* const actor = currentActor;
    switch (c) {
    case LIFE_IF_EGAL:
    case LIFE_IF_DIFFERENT:
    case LIFE_IF_SUP_EGAL:
    case LIFE_IF_SUP:
    case LIFE_IF_INF_EGAL:
    case LIFE_IF_INF: {
        // A is evaluated before B, which fixes the order in which the operand bytes are read.
        const int32_t a = evalVar("A");
        const int32_t b = evalVar("B");
        jumpUnless(compare(c, a, b));
        return false;
    }
    case LIFE_GOTO: jumpUnless(false); return false;
    case LIFE_RETURN:
    case LIFE_END: return true;
    case LIFE_MESSAGE: {
        int32_t text = readLifeWord("Text");
        // When this script's VAR 319 write was skipped, message 107 is replaced by 1026.
        if (gameId == 3 && text == 107 && skippedVarLife == currentLifeNum)
            text = 1026;
        postMessage(text);
        return false;
    }
    case LIFE_MESSAGE_VALUE: {
        const int32_t text = readLifeWord("Text");
        // The value word is read only to keep the stream in place; only the text is posted.
        readLifeWord("Value");
        postMessage(text);
        return false;
    }
    case LIFE_VAR: {
        const int32_t index = readLifeWord("Var");
        const int32_t value = evalVar("Value");
        // The write is dropped only when all of these hold, and the script is then stored in
        // skippedVarLife for a later MESSAGE or DELETE of the same script to check.
        if (gameId == 3 && index == 319 && value == 10 && isVar319FixScript(currentLifeNum)
            && readLifeVar(319) >= 10) {
            skippedVarLife = currentLifeNum;
            return false;
        }
        writeLifeVar(index, value);
        return false;
    }
    case LIFE_INC:
    case LIFE_DEC: {
        const int32_t index = readLifeWord("Var");
        writeLifeVar(index, readLifeVar(index) + (c == LIFE_INC ? 1 : -1));
        return false;
    }
    case LIFE_ADD:
    case LIFE_SUB: {
        const int32_t index = readLifeWord("Var");
        const int32_t value = evalVar("Value");
        writeLifeVar(index, c == LIFE_ADD ? readLifeVar(index) + value : readLifeVar(index) - value);
        return false;
    }
    case LIFE_LIFE_MODE: {
        const int16_t mode = readLifeWord("LifeMode");
        if (actor) {
            // From gameId 2 on, only the low two bits of the stored mode are compared, so mode 1
            // against a stored 5 writes nothing and keeps the high bits.
            const int32_t current = gameId >= 2 ? (actor->lifeMode & 3) : actor->lifeMode;
            if (mode != current)
                actor->lifeMode = mode;
        }
        return false;
    }
    case LIFE_SWITCH: flow.switchValue = evalVar("Switch"); return false;
    case LIFE_CASE: {
        const int32_t value = readLifeWord("Case");
        // CASE compares one plain word, not an expression, with the stored switch value.
        jumpUnless(value == flow.switchValue);
        return false;
    }
    case LIFE_START_CHRONO:
        if (actor)
            storeGameTimer(actor->CHRONO);
        return false;
    case LIFE_MULTI_CASE: {
        // Safety: a negative count reads no value (LifeFlow.SwitchCaseAndMultiCase).
        const int32_t count = readLifeWord("Count");
        bool matched = false;
        // Every value is read even after a match, so the cursor reaches the jump offset after the
        // list.
        for (int32_t i = 0; i < count && !lifeBroken; ++i)
            if (readLifeWord("Case") == flow.switchValue)
                matched = true;
        jumpUnless(matched);
        return false;
    }
    case LIFE_LIFE: {
        const int16_t life = readLifeWord("Life");
        if (actor)
            setLife(*actor, life);
        return false;
    }
    case LIFE_GAME_OVER: gameOverAfterFade(); return true;
    case LIFE_RND_FREQ:
    case LIFE_PLUIE: readLifeWord("Ignored"); return false;
    case LIFE_C_VAR:
    case LIFE_MODIF_C_VAR: {
        const int32_t index = readLifeWord("CVar");
        const int32_t value = evalVar("Value");
        writeLifeCVar(index, value);
        // Writing CVar index 2 also calls applyDifficultyToHeroLife.
        if (index == 2)
            applyDifficultyToHeroLife();
        return false;
    }
    case LIFE_WAIT_GAME_OVER: waitGameOver(); return true;
    case LIFE_STAGE_LIFE: {
        const int16_t life = readLifeWord("StageLife");
        // The index is checked against worldObj, so an actor without a valid world object changes
        // nothing.
        if (actor && actor->worldObjIndex >= 0 && actor->worldObjIndex < static_cast<int32_t>(worldObj.size()))
            worldObj[actor->worldObjIndex].stageLife = life;
        return false;
    }
    case LIFE_SET_GROUND:
        groundLevel = readLifeWord("Ground");
        printf("[LIFE] SET_GROUND %d\n", groundLevel);
        return false;
    case LIFE_PROTECT: printf("[LIFE] LM_PROTECT\n"); return false;
    default: return false;
    }
}
