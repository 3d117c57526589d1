#pragma once
// The main loop and the state it owns: the frame's latched input, the action
// word, the game-over flag, the dark rooms, the cursor auto-hide and the
// second game's latched animation events. Game thread only.
#include <cstdint>

extern uint8_t frameKey;     // key latched at the start of the frame
extern uint8_t frameJoyD;    // JoyD latched at the start of the frame
extern uint8_t frameClick;   // Click latched at the start of the frame
extern uint32_t action;      // this frame's ACTION: inventory action bits, 0x800 take, 0x2000 action button
extern int16_t gameOver;     // non-zero: the main loop ends
extern int16_t roomLight;          // LIGHT of the life scripts
extern int16_t roomLightChanged;
extern int16_t shakeAmplitude;     // screen shake, 0 off
extern int16_t waterEffect;        // WATER of the life scripts

// Rocking-horse rule: the slot whose body is hidden (-1 none) and that body.
extern int32_t hiddenHorseSlot;
extern int16_t hiddenHorseBody;
extern uint8_t enteredDarkRoomFlag;

// Runs passes until the game ends; mode 1 play, 0 intro or demo.
void mainLoop(int32_t mode);

// Adds the current floor and room to the dark rooms (LIGHT of the first game).
void markRoomDark();
// True during the one pass whose room change entered a dark room.
bool enteredDarkRoom();
bool isRoomDark(int32_t floor, int32_t room);

// Gives the horse body back to its slot before anything writes that slot
// back into its world object (removeActor, a save); forgets the slot.
void restoreHiddenHorse();
// Forgets the hidden body without giving it back (new game, load: the slots
// are refilled anyway).
void forgetHiddenHorse();
// The rule's step of a pass: in the first game's attic view the rocking
// horse's body is hidden, elsewhere it is given back.
void applyRockingHorseRule();

// Cursor auto-hide. The game thread never calls SDL's mouse or cursor
// functions: it reads the mouse snapshot and posts show/hide requests that the
// main thread serves during the frame hand-off.
struct CursorPort {
    void (*readMouse)(float& x, float& y);   // last mouse position, window pixels
    void (*setCursorVisible)(bool visible);
    uint64_t (*milliseconds)();              // SDL milliseconds (the harness scripts them)
    bool (*gamepadHidCursor)();              // osystem_isCursorHidden
    void (*uiMousePosition)(float& x, float& y);
};
extern CursorPort cursorPort;
// Written by the main thread while the game thread waits in the hand-off.
extern float mouseSnapshotX, mouseSnapshotY;
extern int32_t cursorRequest;   // 0 none, 1 show, 2 hide; the main thread clears it
// SDL milliseconds as the game's screens read them (highlight pulses, the
// pause menu's time); the harness scripts them.
uint64_t screenMilliseconds();
// Main thread, in the frame hand-off: takes the mouse snapshot and serves
// the posted request.
void serveCursorRequests();
void updateCursorAutoHide();
void showCursorForScreen();
void resetCursorAutoHide();   // tests

// Second game: the per-pass latch step, run after the animation pass.
void latchActorEvents();
// Second game: the per-slot animation latch; reset when a slot is filled.
void updateAnimLatch(int32_t slot, bool reset);
// Second game: the follower an ended animation asked for.
void setPendingAnimLatch(int32_t slot, int32_t anim);
// Second game: ANIM as latched at the actor's last END_ANIM, -1 for a slot
// outside 0..49; END_ANIM / END_FRAME happened since its script last ran.
int32_t getLatchedAnim(int32_t actorIndex);
bool hasLatchedEndAnim(int32_t actorIndex);
bool hasLatchedEndFrame(int32_t actorIndex);
// Second game: runs slot j's life script with the latch rules around it.
void runLatchedLife(int32_t slot);
void resetAnimLatches();   // tests

// --- Services of other areas the loop calls (logged stand-ins until they land) ---
void processActorAction();          // current actor's animation action
void advanceSpriteActorAnim();      // current sprite actor
void sortDrawOrder();
void drawScene(int32_t mode);
bool isMusicFinished();
void clearSaveExtraData();
void runSystemMenu();
void runFoundLife(int32_t object);
void showMap();
