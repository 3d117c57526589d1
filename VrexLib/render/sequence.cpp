/*
 * Plays the animated picture sequences kept in pak archives, and the ending shown when gameId is
 * 0, drawing each frame through Aux, the background layer and the platform palette.
 * getSequenceName picks the archive for an index by gameId. playSequence loads each entry into
 * screenBuffer and builds the frame in Aux, either by copying a whole picture or by decoding a
 * delta with decodeSequenceDelta. playEnding lays flame deltas over one base picture and drives
 * its fades with blendPalette. Both raise documentShown while they play, restore it afterwards,
 * and set cameraSetupNeeded so the room camera is set up again.
 */
#include "render/sequence.h"

// Index:
//   --- Names and deltas ---
//   --- playSequence ---
//   --- playEnding ---

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/samples.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/pak.h"
#include "life/lifeRoutines.h"
#include "life/lifeServices.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/renderer.h"
#include "render/fades.h"
#include "render/frame.h"
#include "world/gameTime.h"
#include "world/room.h"

namespace {

constexpr int32_t kPalettePart = 768;
constexpr int32_t kFirstEntryBytes = kPalettePart + kScreenBytes + 2;   // palette, picture, frame count
constexpr int32_t kEndingBaseBytes = 2 + kPalettePart + kScreenBytes;

const char* const kSecondGameSequences[] = {
    "BATL", "GRAP", "CLE1", "CLE2", "COOK", "EXPL", "FALA", "FAL2", "GLIS", "GREN", "JEND",
    "MANI", "MER",  "TORD", "PANT", "VERE", "PL21", "PL22", "ENDX", "SORT", "EFER", "STAR",
    "MEDU", "PROL", "GRAS", "STRI", "ITRO", "BILL", "PIRA", "PIR2", "VENT", "FIN",  "LAST",
};

// Little-endian: bytes {0x10, 0x00, 0x01, 0x00} give 0x10010.
uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Frames stay on screen at least this long.
uint32_t minimumFrameTicks() { return gameId == 3 ? 5 : 4; }

} // namespace

// --- Names and deltas ---

std::string getSequenceName(int32_t index)
{
    // With gameId 1 only index 0 has a sequence; every other index gives the empty name, which
    // playSequence reports and skips.
    if (gameId == 1) return index == 0 ? "PERE" : "";
    if (gameId == 2) {
        if (index < 0 || index >= int32_t(std::size(kSecondGameSequences))) return "";
        return kSecondGameSequences[index];
    }
    // Names are built from the index, so index 7 gives "AN7"; indices outside 0..63 give the empty
    // name.
    if (gameId == 3) return index >= 0 && index < 64 ? "AN" + std::to_string(index) : "";
    return "";
}

// Safety: a record cut by the delta's end is not applied, so nothing past the
// entry is read (SequenceDeltaTest.RecordsCoverPixelsFromTheFirstOnAndZeroLeavesThem).
void decodeSequenceDelta(const uint8_t* delta, size_t size, uint8_t* picture)
{
    size_t pos = 0;
    int32_t out = 0;
    while (pos < size && out < kScreenBytes) {
        // Each record is an opcode, an optional count and a value byte. Opcodes 1 and 2 are
        // themselves the count, 3 takes a one-byte count, and any higher opcode takes a two-byte
        // little-endian count. Opcode 0 ends the delta.
        const uint8_t op = delta[pos++];
        if (op == 0) return;
        size_t count = 0;
        if (op == 1 || op == 2) {
            count = op;
        } else if (op == 3) {
            if (pos >= size) return;
            count = delta[pos++];
        } else {
            if (size - pos < 2) return;
            count = size_t(delta[pos] | delta[pos + 1] << 8);
            pos += 2;
        }
        if (pos >= size) return;
        const uint8_t value = delta[pos++];
        // The run is clamped to the screen, so {3, 10, 7} at out 0 fills pixels 0..9 with 7 and
        // leaves out at 10; a value of 0 only moves out forward and leaves those pixels as they
        // were.
        const int32_t end = int32_t(std::min<size_t>(size_t(out) + count, size_t(kScreenBytes)));
        if (value != 0) memset(picture + out, value, size_t(end - out));
        out = end;
    }
}

void blendPalette(const uint8_t palette[768], const uint8_t colour[3], float t, uint8_t out[768])
{
    for (int32_t i = 0; i < 768; ++i) {
        const float p = float(palette[i]);
        // Linear step from the palette toward the colour, channel by channel (i % 3 picks red,
        // green or blue). A channel of 100 going toward 200 with t 0.5 gives 150; t 0 keeps the
        // palette and t 1 gives the colour.
        out[i] = uint8_t(int32_t((float(colour[i % 3]) - p) * t + p));
    }
}

// --- playSequence ---

namespace {

// Loads entry i of the sequence into screenBuffer; an entry that cannot be
// read, or that would not fit, ends the program.
int32_t loadSequenceEntry(const char* name, int32_t i)
{
    const int32_t size = getPakSize(name, i);
    // Safety: an entry larger than the buffer would overrun it, and a first
    // entry without its whole picture would be read past its end
    // (SequenceDeathTest.OversizedOrShortEntriesAreUnreadable).
    if (size <= 0 || size > kScreenBufferBytes || (i == 0 && size < kFirstEntryBytes) ||
        !loadPakToPtr(name, i, screenBuffer, size_t(kScreenBufferBytes)))
        fatalFileError(name);
    return size;
}

// Draws the frames' wait: false when a key stopped it.
bool waitFrame()
{
    const uint32_t start = tickCounter;
    // Unsigned subtraction keeps the elapsed count right even when tickCounter wraps around.
    while (tickCounter - start < minimumFrameTicks()) {
        if (key) return false;
        nextFrame();
    }
    return key == 0;
}

} // namespace

void playSequence(int32_t index, int32_t fadeFlags, int32_t times)
{
    const std::string name = getSequenceName(index);
    if (name.empty()) {
        printf("[SEQ] No sequence %d in this game\n", index);
        return;
    }
    printf("[SEQ] Playing sequence: %s (fade %d, times %d)\n", name.c_str(), fadeFlags, times);
    const int32_t entries = getPakNumFiles(name.c_str());
    // Bit 1 of fadeFlags fades the old picture out first; bits 2 and 4 fade the first frame in.
    if (fadeFlags & 1) fadeOut(16);

    const bool documentWasShown = documentShown;
    documentShown = true;
    // The UI layer is cleared so nothing drawn over the game shows above the sequence.
    memset(uiLayer, 0, sizeof uiLayer);
    int32_t frameCount = 1;
    int32_t shown = 0;
    bool stopped = false, skipped = false, firstShown = false;
    while (!stopped) {
        // Every repeat starts again at entry 0, so the palette, the base picture and the frame
        // count are reloaded for each pass.
        for (int32_t i = 0; !stopped; ++i) {
            gameTimer = tickCounter;
            if (i >= entries) {
                stopped = true;
                break;
            }
            const int32_t size = loadSequenceEntry(name.c_str(), i);
            // Entry 0 holds the palette, the whole first picture and a little-endian frame count,
            // in that order.
            if (i == 0) {
                uint8_t palette[kPalettePart];
                memcpy(palette, screenBuffer, sizeof palette);
                memcpy(Aux, screenBuffer + kPalettePart, size_t(kScreenBytes));
                frameCount = screenBuffer[kPalettePart + kScreenBytes] | screenBuffer[kPalettePart + kScreenBytes + 1] << 8;
                convertGamePalette(palette);
                osystem_applyPalette(palette);
                memcpy(currentPalette, palette, sizeof palette);
            } else if (size >= 4 && readU32(screenBuffer) >= uint32_t(kScreenBytes)) {
                memcpy(Aux, screenBuffer, size_t(std::min(size, kScreenBytes)));
            } else if (size > 4) {
                decodeSequenceDelta(screenBuffer + 4, size_t(size - 4), Aux);
            }
            // Samples are matched by entry index, so one listed with frame i starts when entry i
            // is drawn.
            for (int32_t s = 0; s < std::min(sequenceSampleCount, int32_t(kSequenceSampleCount)); ++s)
                if (sequenceSamples[s].frame == i) playSample(sequenceSamples[s].sample);
            if (hookSequenceFrame) hookSequenceFrame(index, i, Aux);
            osystem_copyToBackground(Aux, 0, 0, 320, 200);
            // setScreenEffectsFade(0) blacks out the first drawn frame so that fadeIn can bring it
            // up from black.
            if ((fadeFlags & 6) && !firstShown) {
                setScreenEffectsFade(0.0f);
                drawBackground();
                fadeIn(16);
            } else {
                drawBackground();
            }
            firstShown = true;
            ++shown;
            if (!waitFrame()) {
                stopped = skipped = true;
                break;
            }
            // The frame count from entry 0 can end a pass before the pak's entries run out.
            if (i + 1 >= frameCount) break;
        }
        // Times 1 plays a single pass. Times 0 or below never reaches 0 when decremented, so
        // playback repeats until a key stops it or the entry index reaches the entry count.
        if (stopped || --times == 0) break;
    }
    printf("[SEQ] Sequence %s: %d of %d frames shown%s\n", name.c_str(), shown, entries,
           skipped ? ", skipped with a key" : "");
    documentShown = documentWasShown;
    cameraSetupNeeded = 2;
}

// --- playEnding ---

namespace {

void applyBlend(const uint8_t* palette, const uint8_t* colour, float t)
{
    uint8_t out[768];
    blendPalette(palette, colour, t, out);
    osystem_applyPalette(out);
}

// Draws and steps frames until ticks have passed.
void holdFrames(uint32_t ticks)
{
    const uint32_t start = tickCounter;
    do {
        drawBackground();
        nextFrame();
    } while (tickCounter - start < ticks);
}

} // namespace

void playEnding()
{
    if (gameId != 0) return;
    const int32_t entries = getPakNumFiles("ENDSEQ");
    // The base entry is two leading bytes, then the palette, then the picture, so it must hold at
    // least kEndingBaseBytes.
    if (entries < 2 || getPakSize("ENDSEQ", 0) < kEndingBaseBytes) {
        printf("[SEQ] Ending: ENDSEQ.PAK missing\n");
        return;
    }
    size_t baseSize = 0;
    // loadPak returns a buffer that this function frees with free on every path after it.
    uint8_t* base = reinterpret_cast<uint8_t*>(loadPak("ENDSEQ", 0, &baseSize));
    if (!base) return;
    if (baseSize < size_t(kEndingBaseBytes)) {
        free(base);
        return;
    }
    printf("[SEQ] Ending: the tree burns (%d flame frames)\n", entries - 1);
    // The game timer is frozen until unfreezeTimer below, so the ending does not use up game time.
    freezeTimer();
    const bool documentWasShown = documentShown;
    documentShown = true;
    osystem_applyPalette(currentPalette);

    // The last camera darkens.
    const int32_t darkened = getPakSize("CAMERA06", 7);
    if (darkened > 0 && loadPakToPtr("CAMERA06", 7, Aux, size_t(kAuxBufferBytes))) {
        // Safety: a short picture is black below what it holds, not the last
        // camera's pixels (Sequence.EndingDarkensAShortPictureBlackBelow).
        if (darkened < kScreenBytes) {
            memset(Aux + darkened, 0, size_t(kScreenBytes - darkened));
            printf("[SEQ] Ending: CAMERA06 entry 7 holds %d bytes of %d; the rest is black\n", darkened, kScreenBytes);
        }
        if (hookScreenPictureLoaded) hookScreenPictureLoaded("CAMERA06", 7, Aux);
        osystem_copyToBackground(Aux, 0, 0, 320, 200);
        // The fade falls from 1.0 toward 0.3 over 60 ticks. At t 30 it is 1 - 0.7 * 0.5 = 0.65.
        for (int32_t t = 0; t < 60; t += frameTicks) {
            setScreenEffectsFade(1.0f - 0.7f * float(t) / 60.0f);
            drawBackground();
            nextFrame();
        }
        setScreenEffectsFade(0.3f);
    }

    // The tree comes out of the dark.
    const uint8_t* palette = base + 2;
    const uint8_t* picture = base + 2 + kPalettePart;
    static const uint8_t kBlack[3] = {0, 0, 0};
    if (hookScreenPictureLoaded) hookScreenPictureLoaded("ENDSEQ", 0, picture);
    memcpy(Aux, picture, size_t(kScreenBytes));
    osystem_copyToBackground(Aux, 0, 0, 320, 200);
    // The blend toward black starts at 0.7 and shrinks to 0, so the tree's palette brightens. At t
    // 15 the blend is 0.35.
    for (int32_t t = 0; t < 30; t += frameTicks) {
        applyBlend(palette, kBlack, (1.0f - float(t) / 30.0f) * 0.7f);
        drawBackground();
        nextFrame();
    }
    osystem_applyPalette(palette);

    // The flames, each a delta over the base picture.
    for (int32_t i = 1; i < entries; ++i) {
        size_t size = 0;
        const int32_t stored = getPakSize("ENDSEQ", i);
        uint8_t* delta = stored > 0 ? reinterpret_cast<uint8_t*>(loadPak("ENDSEQ", i, &size)) : nullptr;
        if (!delta) break;
        // Every flame starts again from the base picture rather than from the previous flame,
        // because each delta is stored against the base.
        memcpy(Aux, picture, size_t(kScreenBytes));
        decodeSequenceDelta(delta, size, Aux);
        free(delta);
        osystem_copyToBackground(Aux, 0, 0, 320, 200);
        // Each flame stays on screen for at least 4 ticks. holdFrames always draws once, even for
        // 0 ticks.
        holdFrames(4);
    }

    // The flash: to yellow, then to red.
    static const uint8_t kYellow[3] = {255, 240, 0};
    static const uint8_t kRed[3] = {250, 20, 0};
    for (int32_t t = 0; t < 15; t += frameTicks) {
        applyBlend(palette, kYellow, float(t) / 15.0f);
        drawBackground();
        nextFrame();
    }
    // The full-yellow palette is computed once and used as the starting point for the blend to
    // red.
    uint8_t yellow[768];
    blendPalette(palette, kYellow, 1.0f, yellow);
    osystem_applyPalette(yellow);
    for (int32_t t = 0; t < 60; t += frameTicks) {
        applyBlend(yellow, kRed, float(t) / 60.0f);
        drawBackground();
        nextFrame();
    }
    // Ends at exactly red, since the loop above stops short of t 60, and holds it for 20 ticks.
    applyBlend(yellow, kRed, 1.0f);
    holdFrames(20);

    free(base);
    osystem_applyPalette(currentPalette);
    documentShown = documentWasShown;
    unfreezeTimer();
    // The game's own palette and document state are restored before the camera is set up again.
    cameraSetupNeeded = 1;
}
