// Life opcodes on world objects, the inventories, the camera target, samples
// and music, the room's light, water and shaking, and the full-screen
// documents, pictures and sequences a script shows.
#include "life/life.h"

// Index:
//   --- Checks ---
//   --- Objects and inventory ---
//   --- Camera, light, sound and music ---
//   --- Screens ---
//   --- Dispatch ---

#include <cstdio>
#include <cstring>

#include "audio/music.h"
#include "audio/samples.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/pak.h"
#include "life/lifeOperands.h"
#include "life/lifeRoutines.h"
#include "life/lifeServices.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/osystem.h"
#include "platform/renderer.h"
#include "render/frame.h"
#include "render/services.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/messages.h"
#include "world/room.h"
#include "world/thirdGame.h"
#include "world/world.h"

// Filled by DEF_SEQUENCE_SAMPLE; only the first sequenceSampleCount entries are valid, at most
// kSequenceSampleCount.
SequenceSample sequenceSamples[kSequenceSampleCount];
int32_t sequenceSampleCount = 0;

namespace {

// --- Checks ---

bool validObject(int32_t object, const char* opcode)
{
    // The opcodes that index worldObj directly check the script's value here first; an index out
    // of range is logged and that opcode does nothing.
    if (object >= 0 && object < static_cast<int32_t>(worldObj.size()))
        return true;
    printf("[LIFE] %s: object %d out of range (%d objects), ignored (script %d)\n", opcode, object,
           static_cast<int32_t>(worldObj.size()), currentLifeNum);
    return false;
}

WorldObj* actorWorldObj(const char* opcode)
{
    // Null when no actor runs the script or its world-object index is out of range; callers then
    // skip the write.
    if (!currentActor)
        return nullptr;
    const int32_t o = currentActor->worldObjIndex;
    if (o >= 0 && o < static_cast<int32_t>(worldObj.size()))
        return &worldObj[o];
    printf("[LIFE] %s: actor %d has no world object, ignored\n", opcode, currentActorIndex);
    return nullptr;
}

int32_t inventoryIndex()
{
    // Safety: a save could hold any value; only inventories 0 and 1 exist.
    return currentInventory == 1 ? 1 : 0;
}

// Sets or clears bit 15 (in the inventory) on every object of inventory n.
void markInventory(int32_t n, bool carried)
{
    // Clamps the stored count to 0..kInventorySize, so a bad count cannot walk past the array.
    const int32_t count = inventoryCount[n] < 0 ? 0 : (inventoryCount[n] > kInventorySize ? kInventorySize
                                                                                           : inventoryCount[n]);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t o = inventory[n][i];
        if (o < 0 || o >= static_cast<int32_t>(worldObj.size())) {
            printf("[LIFE] Inventory %d entry %d names object %d out of range, skipped\n", n, i, o);
            continue;
        }
        if (carried)
            worldObj[o].foundFlags |= 0x8000;
        else
            worldObj[o].foundFlags &= 0x7FFF;
    }
}

// --- Objects and inventory ---

void deleteObject(int32_t o)
{
    if (skippedVarLife == currentLifeNum) {
        // Third game: the DELETE that follows a skipped VAR 319 write removes nothing.
        skippedVarLife = -1;
        return;
    }
    if (!validObject(o, "DELETE"))
        return;
    removeObject(o);
    WorldObj& obj = worldObj[o];
    // After removal, an object whose FOUND_BODY is not -1 gets bit 14 set; gameId 0 also clears
    // bit 15.
    if (obj.FOUND_BODY != -1) {
        if (gameId == 0)
            obj.foundFlags &= 0x7FFF;
        obj.foundFlags |= 0x4000;
    }
}

void delInventory()
{
    // Only gameId 3 empties an inventory; other games only log.
    if (gameId != 3) {
        printf("[LIFE] DEL_INVENTORY only known in NCTV3\n");
        return;
    }
    const int32_t n = inventoryIndex();
    // The carried bits are cleared before the count is zeroed, because markInventory walks the
    // count.
    markInventory(n, false);
    inHand[n] = -1;
    inventoryCount[n] = 0;
    action = 0;
    printf("[LIFE] DEL_INVENTORY %d\n", currentInventory);
}

void setInventory(int32_t n)
{
    // Only a change to inventory 0 or 1 moves the carried bit from the old list to the new one;
    // any other value is only logged.
    if (n != currentInventory && (n == 0 || n == 1)) {
        markInventory(inventoryIndex(), false);
        currentInventory = static_cast<int16_t>(n);
        markInventory(n, true);
    }
    printf("[LIFE] SET_INVENTORY %d\n", n);
}

// --- Camera, light, sound and music ---

void requestRoomOrFloor(int32_t stage, int32_t room)
{
    // On the current floor a room change is requested only if the room differs; on another floor a
    // floor change is requested with the room.
    if (stage == currentFloor) {
        if (room != currentRoom) {
            roomChangeRequested = 1;
            newRoom = static_cast<int16_t>(room);
        }
        return;
    }
    floorChangeRequested = 1;
    newFloor = static_cast<int16_t>(stage);
    newRoom = static_cast<int16_t>(room);
}

void cameraTargetOpcode(int32_t o)
{
    // Naming the current target again does nothing.
    if (o == cameraTarget)
        return;
    if (!validObject(o, "CAMERA_TARGET"))
        return;
    cameraTarget = static_cast<int16_t>(o);
    const WorldObj& obj = worldObj[o];
    const int32_t slot = obj.actorIndex;
    // An object without a valid actor slot requests its stored STAGE and ROOM, and
    // cameraTargetActor is left unchanged.
    if (slot < 0 || slot >= kActorSlotCount) {
        requestRoomOrFloor(obj.STAGE, obj.ROOM);
        return;
    }
    const Actor& a = actorTable[slot];
    // gameId 0 ignores the actor's stage and treats it as on the current floor.
    if (gameId == 0 || a.STAGE == currentFloor) {
        cameraTargetActor = static_cast<int16_t>(slot);
        if (a.ROOM != currentRoom) {
            roomChangeRequested = 1;
            newRoom = a.ROOM;
        }
        return;
    }
    floorChangeRequested = 1;
    newFloor = a.STAGE;
    newRoom = a.ROOM;
}

void light(int32_t n)
{
    // LIGHT 1 gives state 0, which is logged as lit; LIGHT 0 gives state 2. Any other value gives
    // another non-zero state, logged as dark.
    const int32_t state = 2 - 2 * n;
    // In gameId 0, define 12, when present and non-zero, blocks every LIGHT change.
    if (gameId == 0 && hasCVar(12) && readLifeCVar(cvarIndexOf(12)) != 0)
        return;
    // Repeating the current state neither logs nor sets roomLightChanged.
    if (state == roomLight)
        return;
    printf("[LIFE] LIGHT: the room is %s (script %d)\n", state != 0 ? "dark" : "lit", currentLifeNum);
    if (state != 0)
        markRoomDark();
    roomLight = static_cast<int16_t>(state);
    roomLightChanged = 1;
}

void shaking(int32_t amplitude)
{
    const int32_t before = shakeAmplitude;
    shakeAmplitude = static_cast<int16_t>(amplitude);
    // Zero ends the shake; any other amplitude calls beginScreenShake again even if it is
    // unchanged, and only a change is logged.
    if (amplitude == 0)
        endScreenShake();
    else
        beginScreenShake(amplitude);
    if (amplitude != before)
        printf("[LIFE] LM_SHAKING set to amplitude %d\n", amplitude);
}

void stopSamples()
{
    printf("[LIFE] [SOUND] Stop samples by object %d (life %d)\n", currentActorIndex, currentLifeNum);
    osystem_stopAllSounds();
}

void fadeMusic(int32_t m)
{
    // With no music playing, the new music starts at once; otherwise the current one is faded, m
    // waits in nextMusic and currentMusic is marked -2.
    if (currentMusic == -1) {
        playMusic(m);
        return;
    }
    musicControl(0, 0x8000);
    storeGameTimer(musicFadeStart);
    nextMusic = m;
    currentMusic = -2;
}

// --- Screens ---

void loadScreenPicture(int32_t picture)
{
    // The hook is called before the pak load fills Aux.
    if (hookScreenPictureLoaded)
        hookScreenPictureLoaded("KVD_RESS", picture, Aux);
    if (Aux)
        loadPakToPtr("KVD_RESS", picture, Aux, kAuxBufferBytes);
}

// The 768 palette bytes after the picture in Aux.
void applyPictureDarkPalette(bool fixedColours, bool blackDarks)
{
    if (!Aux)
        return;
    uint8_t palette[768];
    duplicatePalette(Aux + kScreenBytes, palette);
    // Entries whose three components are all 2 or less become pure black; for example (1,2,0)
    // becomes (0,0,0).
    if (blackDarks)
        for (int32_t i = 0; i < 768; i += 3)
            if (palette[i] <= 2 && palette[i + 1] <= 2 && palette[i + 2] <= 2)
                palette[i] = palette[i + 1] = palette[i + 2] = 0;
    if (fixedColours)
        setFixedColors(palette);
    convertGamePalette(palette);
    // The converted palette becomes currentPalette before it is applied.
    memcpy(currentPalette, palette, sizeof palette);
    osystem_applyPalette(currentPalette);
}

void read(int32_t type, int32_t text, int32_t voice)
{
    printf("[LIFE] READ: text %d, type %d (script %d)\n", text + 1, type, currentLifeNum);
    fadeOut(0x20);
    // The text passed and logged is the operand plus one; only gameId 0 passes the voice and does
    // the second fade.
    showDocument(text + 1, type, gameId == 0 ? voice : -1);
    if (gameId == 0)
        fadeOut(0x10);
    cameraSetupNeeded = 2;
    printf("[LIFE] READ: done, back to the game\n");
}

// True when Esc ended the third game's intro: the script stops.
bool picture(int32_t pictureNum, int32_t delay, int32_t sample)
{
    // gameId 0 shows the picture without fades or the dark-palette step.
    const bool later = gameId != 0;
    freezeTimer();
    osystem_stopLoopingSounds();
    loadScreenPicture(pictureNum);
    // Clears the message slots and the UI layer, so nothing of the game is drawn over the picture.
    for (MessageSlot& slot : messageSlots)
        slot = MessageSlot{};
    memset(uiLayer, 0, sizeof uiLayer);
    if (later) {
        fadeOut(0x10);
        applyPictureDarkPalette(false, gameId == 3);
    }
    if (Aux) {
        if (screenBuffer)
            copyScreenBuffer(Aux, screenBuffer);
        osystem_copyToBackground(Aux, 0, 0, 319, 199);
    }
    drawBackground();
    documentShown = true;
    if (later)
        fadeIn(0x10);

    // The timer is frozen: count the frames' ticks on the running clock.
    const uint32_t start = tickCounter;
    playSample(sample);
    // The picture stays up for delay ticks plus minWait, or until a key or click after minWait.
    // For example, with delay 100 in gameId 3, a key at tick 40 is ignored, one at tick 70 ends
    // the picture, and otherwise it ends after tick 160.
    const int64_t minWait = gameId == 3 ? 60 : 0;
    for (;;) {
        nextFrame();
        beginRenderFrame();
        drawBackground();
        startQueuedSample();
        osystem_submitPrimitives();
        const int64_t elapsed = static_cast<int64_t>(tickCounter - start);
        if (elapsed > minWait + delay)
            break;
        if (elapsed >= minWait && (key != 0 || Click != 0))
            break;
    }
    // Esc is checked before the timer and fades, while the key that ended the wait is still down.
    const bool esc = gameId == 3 && introRunning && key == 27;
    unfreezeTimer();
    cameraSetupNeeded = 1;
    if (later)
        fadeOut(0x10);
    documentShown = false;
    if (!esc)
        return false;
    printf("[LIFE] Intro ended with Esc\n");
    // Safety: bounded, so a key that never lifts cannot hang the game.
    for (int32_t i = 0; i < 6000 && key == 27; ++i)
        nextFrame();
    gameOver = 1;
    return true;
}

void readOnPicture(const LifeOperands& op)
{
    freezeTimer();
    fadeOut(0x20);
    // op[0] names the picture, and op[1] the text, which is passed plus one; op[2] to op[7] go to
    // readBook in order.
    loadScreenPicture(op[0]);
    applyPictureDarkPalette(gameId == 3, false);
    readerFramed = 0;
    suspendScreenEffects(true);
    documentShown = true;
    readBook(op[1] + 1, op[2], op[3], op[4], op[5], 0, op[6], op[7], -1);
    documentShown = false;
    suspendScreenEffects(false);
    if (gameId == 3)
        stopPageVoice();
    cameraSetupNeeded = 2;
    unfreezeTimer();
}

void defSequenceSample()
{
    // The count is read unsigned, so 0xFFFF means 65535 pairs; each pair is still read to keep the
    // stream in place, stopping only if the script breaks.
    const int32_t n = static_cast<uint16_t>(readLifeWord("Count"));
    // Safety: only 30 entries exist; the rest are read and dropped so the
    // stream keeps its place (the game's scripts stay below 30).
    if (n > kSequenceSampleCount)
        printf("[LIFE] DEF_SEQUENCE_SAMPLE: %d pairs, only the first %d kept (script %d)\n", n,
               kSequenceSampleCount, currentLifeNum);
    int32_t kept = 0;
    for (int32_t i = 0; i < n && !lifeBroken; ++i) {
        const int32_t frame = static_cast<uint16_t>(readLifeWord("Frame"));
        const int32_t sample = static_cast<uint16_t>(readLifeWord("Sample"));
        // A pair cut short by the end of the script is not stored.
        if (lifeBroken)
            break;
        if (kept < kSequenceSampleCount)
            sequenceSamples[kept++] = SequenceSample{frame, sample};
    }
    // The count is replaced, not added to, so entries from an earlier, longer list are no longer
    // counted.
    sequenceSampleCount = kept;
}

}  // namespace

// --- Dispatch ---

bool runLifeObjectOpcode(int32_t c, bool callFoundLife)
{
    // Handled before readLifeOperands because its number of words depends on its first word.
    if (c == LIFE_DEF_SEQUENCE_SAMPLE) {
        defSequenceSample();
        return false;
    }
    const LifeOperands op = readLifeOperands(c);
    // A script that ran out of bytes while its operands were read runs none of these opcodes.
    if (lifeBroken)
        return false;
    switch (c) {
    case LIFE_FOUND:
        if (validObject(op[0], "FOUND"))
            foundObject(op[0], gameId != 0 && callFoundLife ? 2 : 1);
        break;
    case LIFE_DELETE: deleteObject(op[0]); break;
    case LIFE_TAKE:
        // TAKE does nothing when gameId is 4.
        if (gameId != 4 && validObject(op[0], "TAKE"))
            takeObject(op[0]);
        break;
    case LIFE_IN_HAND:
        // -1 empties the hand without the range check.
        if (op[0] == -1 || validObject(op[0], "IN_HAND"))
            inHand[inventoryIndex()] = static_cast<int16_t>(op[0]);
        break;
    case LIFE_READ: read(op[0], op[1], gameId == 0 ? op[2] : -1); break;
    case LIFE_ANIM_SAMPLE: {
        // Fifth game: one ignored word after the sample.
        const int32_t anim = gameId == 4 ? op[2] : op[1];
        const int32_t frame = gameId == 4 ? op[3] : op[2];
        // The sample plays only while the actor has a non-zero END_FRAME and is at the given
        // animation and frame.
        if (currentActor && currentActor->END_FRAME != 0 && currentActor->ANIM == anim && currentActor->FRAME == frame)
            playSample(op[0]);
        break;
    }
    case LIFE_SAMPLE:
        // In gameId 3, SAMPLE -1 stops all sounds instead of playing a sample.
        if (gameId == 3 && op[0] == -1)
            stopSamples();
        else
            playSample(op[0]);
        break;
    case LIFE_MUSIC: playMusic(op[0]); break;
    case LIFE_FOUND_NAME:
        if (WorldObj* o = actorWorldObj("FOUND_NAME"))
            o->FOUND_NAME = static_cast<int16_t>(op[0]);
        break;
    case LIFE_FOUND_FLAG:
        if (WorldObj* o = actorWorldObj("FOUND_FLAG"))
            o->foundFlags = static_cast<uint16_t>((o->foundFlags & 0xE000) | static_cast<uint16_t>(op[0]));
        break;
    case LIFE_FOUND_LIFE:
        if (WorldObj* o = actorWorldObj("FOUND_LIFE"))
            o->FOUND_LIFE = static_cast<int16_t>(op[0]);
        break;
    case LIFE_FOUND_BODY:
        if (WorldObj* o = actorWorldObj("FOUND_BODY"))
            o->FOUND_BODY = static_cast<int16_t>(op[0]);
        break;
    case LIFE_FOUND_WEIGHT:
        if (WorldObj* o = actorWorldObj("FOUND_WEIGHT"))
            o->positionInTrack = static_cast<int16_t>(op[0]);
        break;
    case LIFE_CAMERA_TARGET: cameraTargetOpcode(op[0]); break;
    case LIFE_DROP: life_Drop(op[0], op[1]); break;
    // PUT's object is op[0] but is passed last; the other eight operands follow in order.
    case LIFE_PUT: life_Put(op[1], op[2], op[3], op[4], op[5], op[6], op[7], op[8], op[0]); break;
    case LIFE_SAMPLE_THEN:
        if (gameId == 0) {
            // gameId 0 hands both samples to playSampleThen; later games queue op[1] to follow
            // op[0], with gameIds 2 and 3 using restartSample for op[0].
            playSampleThen(op[0], op[1]);
        } else {
            queuedSample = op[1];
            if (gameId == 2 || gameId == 3)
                restartSample(op[0]);
            else
                playSample(op[0]);
        }
        printf("[LIFE] LM_SAMPLE_THEN\n");
        break;
    case LIFE_LIGHT: light(op[0]); break;
    case LIFE_SHAKING: shaking(op[0]); break;
    case LIFE_INVENTORY: inventoryAllowed = static_cast<int16_t>(op[0]); break;
    case LIFE_PUT_AT:
        if (validObject(op[0], "PUT_AT") && validObject(op[1], "PUT_AT"))
            PutAt(op[0], op[1]);
        break;
    case LIFE_REP_SAMPLE: requestLoopingSample(op[0]); break;
    case LIFE_WATER:
        waterEffect = static_cast<int16_t>(op[0]);
        printf("[LIFE] LM_WATER set to %d\n", op[0]);
        break;
    // The only opcode here whose result can end the call: true when Esc ends the intro in gameId
    // 3.
    case LIFE_PICTURE: return picture(op[0], op[1], op[2]);
    case LIFE_STOP_SAMPLE: stopSamples(); break;
    case LIFE_NEXT_MUSIC:
        // With no music playing, the music starts at once; otherwise it waits in nextMusic.
        if (currentMusic == -1)
            playMusic(op[0]);
        else
            nextMusic = op[0];
        break;
    case LIFE_FADE_MUSIC: fadeMusic(op[0]); break;
    case LIFE_END_SEQUENCE: playEnding(); break;
    // The follow-up sample is passed with bit 14 set.
    case LIFE_SAMPLE_THEN_REPEAT: playSampleThen(op[0], op[1] | 0x4000); break;
    case LIFE_CALL_INVENTORY: runInventory(); break;
    case LIFE_DEL_INVENTORY: delInventory(); break;
    case LIFE_SET_INVENTORY: setInventory(op[0]); break;
    case LIFE_PLAY_SEQUENCE: {
        const int32_t seq = static_cast<uint16_t>(op[0]);
        // gameId 1 ignores the fade and repeat operands and uses fade 0 and repeat 1.
        const int32_t fade = gameId == 1 ? 0 : static_cast<uint16_t>(op[1]);
        const int32_t repeat = gameId == 1 ? 1 : static_cast<uint16_t>(op[2]);
        // The timer is frozen around the sequence, so game time does not advance while it plays.
        freezeTimer();
        playSequence(seq, fade, repeat);
        unfreezeTimer();
        break;
    }
    case LIFE_2D_ANIM_SAMPLE:
        printf("[LIFE] LM_2D_ANIM_SAMPLE(sampleNumber %d, animNumber %d, frameNumber %d)\n", op[0], op[1], op[2]);
        break;
    case LIFE_READ_ON_PICTURE: readOnPicture(op); break;
    default: break;   // DO_ROT_CLUT, START_FADE_IN_MUSIC_LOOP: operands only
    }
    return false;
}
