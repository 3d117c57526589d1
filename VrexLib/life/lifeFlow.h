#pragma once
// Life opcodes that steer the script itself, read and write variables and
// defines, post messages, change an object's life and end the game.
#include <cstdint>

// State that lives for one processLife call.
struct LifeFlowState {
    int32_t switchValue = 0;   // set by SWITCH, read by CASE and MULTI_CASE
};

// Carries out canonical opcode c (one of this group); true when it ends the call.
bool runLifeFlowOpcode(int32_t c, LifeFlowState& flow);
