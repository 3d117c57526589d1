// The main loop: one pass per displayed frame until the game ends.
#include "world/mainLoop.h"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <strings.h>

#include <cstdio>
#include <set>

#include "audio/music.h"
#include "audio/samples.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/texts.h"
#include "life/life.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/jobSystem.h"
#include "platform/osystem.h"
#include "platform/renderer.h"
#include "platform/rumble.h"
#include "render/frame.h"
#include "render/services.h"
#include "world/actors.h"
#include "world/animation.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/room.h"
#include "world/track.h"
#include "life/lifeServices.h"
#include "world/world.h"

// Copies of key, JoyD and Click taken once per pass so each step sees the same input; screens
// clear them after closing.
uint8_t frameKey = 0;
uint8_t frameJoyD = 0;
uint8_t frameClick = 0;
// Set on each pass to 0x2000 on a click and 0 otherwise, before the found life of the held object;
// runInventory sets it to the chosen action's bit.
uint32_t action = 0;
// Non-zero ends the loop after the actor passes or after the sprite life pass.
int16_t gameOver = 0;
int16_t roomLight = 0;
int16_t roomLightChanged = 0;
int16_t shakeAmplitude = 0;
int16_t waterEffect = 0;

// Slot and saved BODY of the actor hidden by the rocking-horse rule; -1 when none is hidden.
int32_t hiddenHorseSlot = -1;
int16_t hiddenHorseBody = -1;
uint8_t enteredDarkRoomFlag = 0;

namespace {

// Key floor * 1000 + room; example: floor 2, room 7 gives 2007. Keys stay distinct only while room
// numbers are below 1000.
std::set<int32_t> darkRooms;   // floor * 1000 + room; lives for the whole run

int32_t currentRoomKey()
{
    return currentFloor * 1000 + currentRoom;
}

// Waits frame by frame while the predicate holds.
template <typename Held>
void waitWhile(Held held)
{
    while (held())
        nextFrame();
}

}   // namespace

// --- Dark rooms ---

void markRoomDark()
{
    // Marks the current room.
    darkRooms.insert(currentRoomKey());
}

bool enteredDarkRoom()
{
    // True only for the pass in which a room change entered a marked room; mainLoop clears the
    // flag at each pass.
    return enteredDarkRoomFlag != 0;
}

bool isRoomDark(int32_t floor, int32_t room)
{
    return darkRooms.count(floor * 1000 + room) != 0;
}

// --- Rocking-horse rule ---

void restoreHiddenHorse()
{
    // Writes the saved body back when the slot is valid, and clears the record in any case.
    if (hiddenHorseSlot >= 0 && hiddenHorseSlot < kActorSlotCount)
        actorTable[hiddenHorseSlot].BODY = hiddenHorseBody;
    hiddenHorseSlot = -1;
    hiddenHorseBody = -1;
}

// Drops the record without writing the saved body back to any actor.
void forgetHiddenHorse()
{
    hiddenHorseSlot = -1;
    hiddenHorseBody = -1;
}

static bool atRockingHorseView()
{
    // True only on floor 0 when the current camera's entry in the room's camera list is 3; both
    // the count and the list size bound the index.
    if (currentFloor != 0 || currentCamera < 0 || currentRoom < 0)
        return false;
    if (currentRoom >= static_cast<int32_t>(rooms.size()))
        return false;
    const Room& r = rooms[currentRoom];
    if (static_cast<uint32_t>(currentCamera) >= r.cameraCount ||
        static_cast<size_t>(currentCamera) >= r.cameras.size())
        return false;
    return r.cameras[currentCamera] == 3;
}

// While that view is shown, hides the first actor whose found name reads "ROCKING HORSE", compared
// without case, by setting its BODY to -1; once the view is left, the saved body is put back.
void applyRockingHorseRule()
{
    if (atRockingHorseView()) {
        // Only one actor is hidden at a time.
        if (hiddenHorseSlot >= 0)
            return;
        for (int32_t i = 0; i < kActorSlotCount; i++) {
            Actor& a = actorTable[i];
            if (a.worldObjIndex < 0 || a.BODY < 0 || a.worldObjIndex >= worldObjCount)
                continue;
            if (static_cast<size_t>(a.worldObjIndex) >= worldObj.size())
                continue;
            const TextEntry* t = findText(worldObj[a.worldObjIndex].FOUND_NAME);
            if (!t || !t->text || strcasecmp(t->text, "ROCKING HORSE") != 0)
                continue;
            hiddenHorseSlot = i;
            hiddenHorseBody = a.BODY;
            a.BODY = -1;
            return;
        }
        return;
    }
    if (hiddenHorseSlot >= 0 && hiddenHorseSlot < kActorSlotCount)
        restoreHiddenHorse();
}

// --- Cursor auto-hide ---

float mouseSnapshotX = 0.0f, mouseSnapshotY = 0.0f;
// 1 shows and 2 hides the cursor; serveCursorRequests applies it and resets it to 0.
int32_t cursorRequest = 0;

void serveCursorRequests()
{
    // Refreshes the position that readMouseSnapshot returns.
    SDL_GetMouseState(&mouseSnapshotX, &mouseSnapshotY);
    if (cursorRequest == 1)
        SDL_ShowCursor();
    else if (cursorRequest == 2)
        SDL_HideCursor();
    cursorRequest = 0;
}

static void readMouseSnapshot(float& x, float& y)
{
    x = mouseSnapshotX;
    y = mouseSnapshotY;
}
static void postCursorRequest(bool visible)
{
    cursorRequest = visible ? 1 : 2;
}
static uint64_t sdlMilliseconds()
{
    return SDL_GetTicks();
}
static void imguiMousePosition(float& x, float& y)
{
    // Without an ImGui context the SDL snapshot is used instead.
    if (!ImGui::GetCurrentContext()) {
        readMouseSnapshot(x, y);
        return;
    }
    const ImVec2 p = ImGui::GetIO().MousePos;
    x = p.x;
    y = p.y;
}

// Default port: snapshot read, cursor request, SDL milliseconds, the platform's cursor-hidden test
// and the UI mouse position.
CursorPort cursorPort = {readMouseSnapshot, postCursorRequest, sdlMilliseconds, osystem_isCursorHidden,
                         imguiMousePosition};

uint64_t screenMilliseconds()
{
    // Falls back to SDL_GetTicks when the port has no clock.
    return cursorPort.milliseconds ? cursorPort.milliseconds() : SDL_GetTicks();
}

namespace {
struct CursorState {
    bool made = false;
    // Start far off-screen so the first read counts as a move.
    float lastX = -9999.0f, lastY = -9999.0f;
    uint64_t lastMoveTime = 0;
    bool hidden = false;
};
CursorState cursor;

// Stamps the first move time when the state is first used, not when it is created.
void makeCursorState()
{
    if (cursor.made)
        return;
    cursor.made = true;
    cursor.lastMoveTime = cursorPort.milliseconds();
}
}   // namespace

// The next update starts again from a fresh state.
void resetCursorAutoHide()
{
    cursor = CursorState{};
}

// Does nothing while the gamepad test reports the cursor hidden. A move of a whole pixel shows the
// cursor; 2000 ms without one hides it. Example: last move at 5000 ms, read at 7000 ms, hides it.
void updateCursorAutoHide()
{
    if (cursorPort.gamepadHidCursor && cursorPort.gamepadHidCursor())
        return;
    makeCursorState();
    float x = 0.0f, y = 0.0f;
    cursorPort.readMouse(x, y);
    if (static_cast<int32_t>(x) != static_cast<int32_t>(cursor.lastX) ||
        static_cast<int32_t>(y) != static_cast<int32_t>(cursor.lastY)) {
        cursor.lastX = x;
        cursor.lastY = y;
        cursor.lastMoveTime = cursorPort.milliseconds();
        if (cursor.hidden) {
            cursorPort.setCursorVisible(true);
            cursor.hidden = false;
        }
    } else if (!cursor.hidden && cursorPort.milliseconds() - cursor.lastMoveTime >= 2000) {
        cursorPort.setCursorVisible(false);
        cursor.hidden = true;
    }
}

// Shows the cursor and takes the current UI position as the baseline, so the next update neither
// counts a move nor hides the cursor for 2000 ms.
void showCursorForScreen()
{
    if (cursorPort.gamepadHidCursor && cursorPort.gamepadHidCursor())
        return;
    makeCursorState();
    if (cursor.hidden) {
        cursorPort.setCursorVisible(true);
        cursor.hidden = false;
    }
    cursor.lastMoveTime = cursorPort.milliseconds();
    cursorPort.uiMousePosition(cursor.lastX, cursor.lastY);
}

// --- Second-game latches ---

namespace {
// latchFrame counts latchActorEvents calls; an event is visible to a life run when its latch frame
// is after scriptSinceFrame.
uint32_t latchFrame = 0;
uint32_t scriptSinceFrame = 0;
uint32_t lastFullLifePass = 0;
uint32_t endAnimLatchFrame[kActorSlotCount];
uint32_t endFrameLatchFrame[kActorSlotCount];
uint32_t colByLatchFrame[kActorSlotCount];
uint32_t animSwitchLatchFrame[kActorSlotCount];
uint32_t lastLifeRun[kActorSlotCount];
int32_t pendingAnimLatch[kActorSlotCount];
int16_t latchedAnim[kActorSlotCount];
int16_t latchedColBy[kActorSlotCount];

bool validSlot(int32_t i)
{
    return i >= 0 && i < kActorSlotCount;
}
}   // namespace

void resetAnimLatches()
{
    latchFrame = scriptSinceFrame = lastFullLifePass = 0;
    for (int32_t i = 0; i < kActorSlotCount; i++) {
        endAnimLatchFrame[i] = endFrameLatchFrame[i] = colByLatchFrame[i] = 0;
        animSwitchLatchFrame[i] = lastLifeRun[i] = 0;
        pendingAnimLatch[i] = 0;
        latchedAnim[i] = latchedColBy[i] = 0;
    }
}

// Called once per pass in the second game; it stamps end of animation, end of frame and collisions
// with the new latchFrame so they stay visible until the actor's life runs, even on passes that
// skip it.
void latchActorEvents()
{
    scriptSinceFrame = latchFrame;
    latchFrame += 1;
    const uint32_t n = latchFrame;
    for (int32_t i = 0; i < kActorSlotCount; i++) {
        const Actor& a = actorTable[i];
        if (a.worldObjIndex < 0)
            continue;
        if (a.END_ANIM != 0) {
            latchedAnim[i] = a.ANIM;
            endAnimLatchFrame[i] = n;
        }
        if (a.END_FRAME != 0)
            endFrameLatchFrame[i] = n;
        if (a.COL_BY != -1) {
            colByLatchFrame[i] = n;
            latchedColBy[i] = a.COL_BY;
        }
    }
}

bool hasLatchedEndFrame(int32_t i)
{
    // True when the end of frame was latched after the window start.
    return validSlot(i) && endFrameLatchFrame[i] > scriptSinceFrame;
}

bool hasLatchedEndAnim(int32_t i)
{
    // Also true in the frame marked by updateAnimLatch for an animation switch.
    return validSlot(i) && (endAnimLatchFrame[i] > scriptSinceFrame || animSwitchLatchFrame[i] == latchFrame);
}

int32_t getLatchedAnim(int32_t i)
{
    if (!validSlot(i))
        return -1;
    // The latched animation while its end is visible, otherwise the current one.
    return hasLatchedEndAnim(i) ? latchedAnim[i] : actorTable[i].ANIM;
}

// With reset, clears every latch of the slot and starts its window at the current frame.
void updateAnimLatch(int32_t i, bool reset)
{
    if (!validSlot(i))
        return;
    const uint32_t f = latchFrame;
    if (reset) {
        endAnimLatchFrame[i] = pendingAnimLatch[i] = 0;
        endFrameLatchFrame[i] = colByLatchFrame[i] = animSwitchLatchFrame[i] = 0;
        lastLifeRun[i] = f;
        return;
    }
    // If the end was latched this frame and the actor now plays the pending animation, the switch
    // is stamped for f + 1, which hasLatchedEndAnim matches after the next latchActorEvents.
    if (endAnimLatchFrame[i] == f && actorTable[i].ANIM + 1 == pendingAnimLatch[i])
        animSwitchLatchFrame[i] = f + 1;
    if (endAnimLatchFrame[i] != f)
        endAnimLatchFrame[i] = 0;
    pendingAnimLatch[i] = 0;
    if (endFrameLatchFrame[i] != f)
        endFrameLatchFrame[i] = 0;
}

void setPendingAnimLatch(int32_t i, int32_t anim)
{
    // Stored as anim + 1 so that 0 means none pending.
    if (validSlot(i))
        pendingAnimLatch[i] = anim + 1;
}

// Runs the life with events since its last run visible. Example: latchFrame 500, last run 450
// shows events stamped 451..500; a last run at 300 is more than 120 frames back, so only frame 500
// shows.
void runLatchedLife(int32_t j)
{
    if (!validSlot(j))
        return;
    Actor& a = actorTable[j];
    uint32_t s = lastLifeRun[j];
    if (latchFrame - s > 120)
        s = latchFrame - 1;
    scriptSinceFrame = s;
    // Restores a collision latched in the window when the per-pass reset has cleared COL_BY.
    if (a.COL_BY == -1 && colByLatchFrame[j] > s)
        a.COL_BY = latchedColBy[j];
    processLife(a.LIFE, false);
    lastLifeRun[j] = latchFrame;
    // Other queries after this run see only the current frame.
    scriptSinceFrame = latchFrame - 1;
}

// --- The loop ---

namespace {

void selectSlot(int32_t i)
{
    currentActorIndex = i;
    currentActor = &actorTable[i];
}

// Step 5: cancel. Returns true when the loop ends.
bool handleCancel(int32_t mode, uint32_t& playFrames)
{
    // In the second and third games, mode 0 ends the loop once Escape is released; otherwise the
    // pause menu opens over a snapshot of the scene.
    if ((gameId == 2 || gameId == 3) && mode == 0) {
        waitWhile([] { return key == 27; });
        return true;
    }
    captureSnapshot();
    waitWhile([] { return key == 27; });
    showCursorForScreen();
    printf("[MLOOP] Pause menu opened\n");
    const uint64_t opened = screenMilliseconds();
    documentShown = true;
    runSystemMenu();
    documentShown = false;
    printf("[MLOOP] Pause menu closed after %llu ms\n",
           static_cast<unsigned long long>(screenMilliseconds() - opened));
    // Waits until Escape, 28 and clicks are released so the menu's last input does not act in
    // play; the click is dropped.
    waitWhile([] { return key == 27 || key == 28 || Click != 0; });
    frameKey = key;
    frameJoyD = JoyD;
    frameClick = 0;
    printf("[MLOOP] Back to the game after the pause menu\n");
    playFrames = 0;
    return false;
}

// Games 0 and 1 run life when lifeMode is not -1; ids 2..4 need bit 0 or 1 set and bit 2 clear;
// other ids never run it here.
bool slotRunsLife(const Actor& a)
{
    if (a.worldObjIndex < 0 || a.LIFE == -1)
        return false;
    if (gameId == 0 || gameId == 1)
        return a.lifeMode != -1;
    if (gameId >= 2 && gameId <= 4)
        return (a.lifeMode & 3) != 0 && (a.lifeMode & 4) == 0;
    return false;
}

// Step 10. Returns true when gameOver ends the loop.
bool runActorPasses()
{
    for (Actor& a : actorTable) {
        if (a.worldObjIndex < 0)
            continue;
        // Clears the collision and hit fields of each used slot before any animation, so they hold
        // only this pass's events.
        a.COL_BY = a.HIT_BY = a.HIT = a.HARD_DEC = a.HARD_COL = -1;
    }
    for (int32_t i = 0; i < kActorSlotCount; i++) {
        if (actorTable[i].worldObjIndex < 0)
            continue;
        selectSlot(i);
        const uint16_t f = actorTable[i].flags;
        if (gameId >= 2 && (f & kActorSprite))
            advanceSpriteActorAnim();
        else if (f & kActorAnimated)
            updateActorAnimation();
        if (f & kActorTestZones)
            processActorZones();
        if (actorTable[i].animActionType != 0)
            processActorAction();
    }
    bool fullPass = true;
    if (gameId == 2) {
        // Example: last full pass at 100 gives a partial pass at 104 and a full one at 106; a
        // timer below the stamp also forces a full pass.
        fullPass = gameTimer - lastFullLifePass >= 6 || gameTimer < lastFullLifePass;
        if (fullPass)
            lastFullLifePass = gameTimer;
        latchActorEvents();
    }
    for (int32_t i = 0; i < kActorSlotCount; i++) {
        const Actor& a = actorTable[i];
        if (slotRunsLife(a)) {
            selectSlot(i);
            if (gameId == 2) {
                const bool events = ((a.flags & kActorAnimated) && (a.END_FRAME != 0 || a.END_ANIM != 0)) ||
                                    a.HIT_BY != -1 || a.HIT != -1;
                // On partial passes only the camera target and actors with new events run their
                // life.
                if (fullPass || i == cameraTargetActor || events) {
                    runLatchedLife(i);
                    watchPlayerLife();
                    applyInfiniteLifeCheat();
                }
            } else {
                processLife(a.LIFE, false);
                watchPlayerLife();
                applyInfiniteLifeCheat();
            }
        }
        // A floor change stops the pass so actors of the old floor do not run further.
        if (floorChangeRequested)
            break;
    }
    return gameOver != 0;
}

// Step 14: the second life pass, for the sprite actors, with the chosen camera.
void runSpriteLifePass()
{
    // Same lifeMode test as the later games in slotRunsLife, restricted to sprite actors; each run
    // marks the actor list as changed.
    for (int32_t i = 0; i < kActorSlotCount; i++) {
        const Actor& a = actorTable[i];
        if (a.worldObjIndex >= 0 && a.LIFE != -1 && (a.flags & kActorSprite) && (a.lifeMode & 3) != 0 &&
            (a.lifeMode & 4) == 0) {
            selectSlot(i);
            processLife(a.LIFE, false);
            actorListChanged = 1;
        }
        if (floorChangeRequested)
            break;
    }
}

// Stops shake, sounds and, in the third game, music.
void endMainLoop()
{
    waterEffect = 0;
    shakeAmplitude = 0;
    endScreenShake();
    inMainLoop = false;
    osystem_stopAllSounds();
    if (gameId == 3)
        stopMusic();
}

}   // namespace

// Mode 0 ends on cancel, key 28 or a click; other modes open the pause menu, the inventory and the
// map.
void mainLoop(int32_t mode)
{
    inMainLoop = true;
    uint32_t playFrames = 0;
    for (;;) {
        playFrames += 1;
        JobSystem::instance().runCompletions();
        nextFrame();

        // While the hook holds, only the scene is drawn with the timer frozen; the rest of the
        // pass is skipped.
        if (hookFreezeGame && hookFreezeGame()) {
            printf("[MLOOP] Game frozen (object editor)\n");
            freezeTimer();
            while (hookFreezeGame()) {
                nextFrame();
                drawScene(1);
            }
            unfreezeTimer();
            printf("[MLOOP] Game running again\n");
            continue;
        }
        if (hookFrameUpdate)
            hookFrameUpdate();
        updateCursorAutoHide();

        frameKey = key;
        frameJoyD = JoyD;
        frameClick = Click;
        updateStickHeading();

        // A cancel that ends the loop returns before any other step of the pass.
        if (frameKey == 27 && handleCancel(mode, playFrames))
            break;
        if (frameKey == 28) {
            if (mode == 0)
                break;
            if (inventoryAllowed) {
                showCursorForScreen();
                printf("[MLOOP] Inventory opened by key 0x%02X, frame %u of play\n", frameKey, playFrames);
                runInventory();
                // Waits for release so the closing Escape or 28 does not reopen a screen, keeping
                // frameKey current.
                while (key == 27 || key == 28) {
                    nextFrame();
                    frameKey = key;
                }
            }
        }
        // The map opens on key 15 only in the third game, mode 1, with the inventory allowed and
        // the CVar at cvarIndexOf(15) equal to 0.
        if (frameKey == 15 && gameId == 3 && mode == 1 && inventoryAllowed) {
            const int32_t slot = cvarIndexOf(15);
            if (slot >= 0 && slot < static_cast<int32_t>(CVars.size()) && CVars[slot] == 0)
                showMap();
        }
        if (frameClick) {
            if (mode == 0)
                break;
            action = 0x2000;
        } else {
            action = 0;
        }
        const int32_t hand = currentInventory == 0 || currentInventory == 1 ? currentInventory : 0;
        runFoundLife(inHand[hand]);

        // Skipped when a floor change is already pending.
        if (floorChangeRequested == 0 && runActorPasses())
            break;

        // Cleared on each pass, so enteredDarkRoom is true only in the pass that changed room.
        enteredDarkRoomFlag = 0;
        if (floorChangeRequested)
            loadFloor(newFloor);
        if (roomChangeRequested) {
            ChangeSalle(newRoom);
            setupCamera();
            if (darkRooms.count(currentRoomKey()))
                enteredDarkRoomFlag = 1;
        }
        chooseCamera();

        // The sprite life pass sees the chosen camera as current; currentCamera is restored
        // afterwards, unless gameOver ends the loop first.
        const int16_t savedCamera = currentCamera;
        currentCamera = static_cast<int16_t>(chosenCamera);
        runSpriteLifePass();
        if (gameOver)
            break;
        currentCamera = savedCamera;
        // Screens that changed the projection set this flag, so the camera is set up again before
        // drawing.
        if (cameraSetupNeeded)
            setupCamera();

        updateRoomActors();
        // Runs after updateRoomActors so the hidden body applies to this frame's actors before the
        // visible list is built.
        applyRockingHorseRule();

        buildVisibleActorList();
        sortDrawOrder();
        updateFloorAnims();
        updateScreenShake();
        drawScene(drawSceneMode);
        checkLoopingSample();
        startQueuedSample();
        runMusicQueue();
    }
    // Reached only through a break; it clears the shake and water effects and stops sounds.
    endMainLoop();
}
