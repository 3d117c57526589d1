#pragma once
// State of the main loop read by the life scripts: the frame's latched input,
// the action word, the game-over flag and the second game's latched animation
// events. Game thread only.
#include <cstdint>

extern uint8_t frameJoyD;    // JoyD latched at the start of the frame
extern uint8_t frameClick;   // Click latched at the start of the frame
extern uint32_t action;      // this frame's ACTION: inventory action bits, 0x800 take, 0x2000 action button
extern int16_t gameOver;     // non-zero: the main loop ends
extern int16_t roomLight;          // LIGHT of the life scripts
extern int16_t roomLightChanged;
extern int16_t shakeAmplitude;     // screen shake, 0 off
extern int16_t waterEffect;        // WATER of the life scripts

// Second game: the per-slot animation latch; reset when a slot is filled.
void updateAnimLatch(int32_t slot, bool reset);
// Second game: the follower an ended animation asked for.
void setPendingAnimLatch(int32_t slot, int32_t anim);

// Second game: ANIM as latched at the actor's last END_ANIM, -1 for a slot
// outside 0..49; END_ANIM / END_FRAME happened since its script last ran.
int32_t getLatchedAnim(int32_t actorIndex);
bool hasLatchedEndAnim(int32_t actorIndex);
bool hasLatchedEndFrame(int32_t actorIndex);
