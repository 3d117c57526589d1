// The AdLib music driver and its mixer stream.
//
// Index:
//   --- Tables ---
//   --- Driver state ---
//   --- Register writes ---
//   --- Sequencer ---
//   --- Entries ---
//   --- Stream ---
#include "audio/adlib.h"

#include "audio/fmopl.h"
#include "audio/mixer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Piece (a LISTMUS entry, little-endian):
//   0   8 bytes    not read
//   8   u32 x 11   track offset of channels 0..10, 0 = no track
//   52  u16        offset of the instrument table (13 bytes an instrument)
//   54  6 bytes    not read
//   60  u8         bits 6-7: AM and vibrato depth of register 0xBD
//   61  u8         0 rhythm mode, else melodic
// Track command: u16 word, low byte = code (bits 0-6) | end of group (bit 7),
// high byte = parameter; the wait command has one more byte (its high half).

// --- Tables ---

namespace {

constexpr int kChannels = 11;
constexpr uint8_t kNone = 0xFF;
constexpr uint16_t kFlagRestart = 0x02;
constexpr uint16_t kFlagStopped = 0x40;
constexpr int kTickBytes = 1500;

const uint8_t kMelodicMap[kChannels][2] = {{0, 3},   {1, 4},   {2, 5},   {8, 11},  {9, 12},   {10, 13},
                                           {16, 19}, {17, 20}, {18, 21}, {kNone, kNone}, {kNone, kNone}};
const uint8_t kRhythmMap[kChannels][2] = {{0, 3},      {1, 4},      {2, 5},      {8, 11},     {9, 12},     {10, 13},
                                          {16, 19},    {20, kNone}, {18, kNone}, {21, kNone}, {17, kNone}};
const uint8_t kChannelOfOperator[22] = {0,     1,     2,     kNone, kNone, kNone, kNone, kNone, 3,     4,     5,
                                        kNone, kNone, kNone, kNone, kNone, 6,     7,     8,     kNone, kNone, kNone};
const uint8_t kRhythmBits[5] = {0x10, 0x08, 0x04, 0x02, 0x01};
const uint8_t kResetOperators[18] = {0, 3, 1, 4, 2, 5, 8, 11, 9, 12, 10, 13, 16, 19, 17, 20, 18, 21};

const uint16_t kFrequencies[12][25] = {
    {343, 344, 345, 346, 346, 347, 348, 349, 350, 351, 351, 352, 353, 354, 355, 356, 356, 357, 358, 359, 360, 360, 361, 362, 363},
    {364, 365, 365, 366, 367, 368, 369, 370, 371, 372, 372, 373, 374, 375, 376, 377, 378, 379, 379, 380, 381, 382, 383, 384, 385},
    {385, 387, 387, 388, 389, 390, 391, 392, 393, 394, 395, 396, 397, 398, 398, 399, 400, 401, 402, 403, 404, 405, 406, 407, 408},
    {408, 410, 410, 411, 412, 413, 415, 415, 416, 417, 418, 419, 420, 421, 422, 423, 424, 425, 426, 427, 428, 429, 430, 431, 432},
    {433, 434, 435, 436, 437, 438, 439, 440, 441, 442, 443, 444, 445, 447, 448, 449, 450, 451, 452, 453, 454, 455, 456, 457, 458},
    {459, 460, 461, 462, 463, 464, 466, 467, 468, 469, 470, 471, 472, 473, 474, 475, 477, 478, 479, 480, 481, 482, 483, 484, 485},
    {486, 488, 489, 490, 491, 492, 493, 495, 496, 497, 498, 499, 500, 502, 503, 504, 505, 506, 507, 509, 510, 511, 512, 513, 514},
    {515, 517, 518, 519, 520, 522, 523, 524, 525, 527, 528, 529, 530, 532, 533, 534, 535, 537, 538, 539, 540, 541, 543, 544, 545},
    {546, 548, 549, 550, 551, 553, 554, 556, 557, 558, 559, 561, 562, 564, 565, 566, 567, 569, 570, 571, 572, 574, 575, 577, 578},
    {579, 581, 582, 583, 584, 586, 587, 589, 590, 592, 593, 594, 596, 597, 599, 600, 601, 603, 604, 606, 607, 608, 610, 611, 612},
    {614, 615, 617, 618, 619, 621, 622, 624, 625, 627, 628, 630, 631, 633, 634, 636, 637, 639, 640, 642, 643, 645, 646, 648, 649},
    {650, 652, 653, 655, 657, 658, 660, 661, 663, 665, 666, 668, 669, 671, 672, 674, 675, 677, 679, 680, 682, 683, 685, 687, 688},
};

// --- Driver state ---

struct AdlibChannel {
    int16_t index = 0;
    uint16_t flags = kFlagStopped;
    int64_t trackStart = -1;   // byte offset into the piece, -1 no track
    int64_t command = -1;
    int16_t waitCounter = 0, waitReload = 0;
    uint8_t instrument = 0;
    uint16_t note = 0;         // bit 15: written to the chip
    uint8_t pitchStep = 0;
    uint16_t noteCounter = 0;
    uint8_t targetVolume = 127, volume = 127, attenuation = 0;
};

// What the chip holds for a channel.
struct AdlibOplShadow {
    uint16_t note = 0xFFFF;
    uint16_t stopped = kFlagStopped;
    uint8_t instrument = kNone;
    uint8_t level = kNone;
    uint8_t pitchStep = 156;
    uint16_t fresh = 0xFFFF;
};

AdlibChannel s_channels[kChannels];
AdlibOplShadow s_shadows[kChannels];
const uint8_t (*s_operatorMap)[2] = kMelodicMap;
uint8_t s_rhythmRegister = 0xC0;
uint8_t s_melodicMode = 1;
AdlibPiece s_piece;
int64_t s_instrumentTable = -1;
int32_t s_byteCounter = 0;
int32_t s_nextTick = kTickBytes;

AdlibSource* s_source = nullptr;
uint32_t s_handle = 0;

// Faults of the loaded piece that the ticks meet on the audio thread, which
// holds the mixer's lock and musicMutex: the tick only notes the first of each
// kind, and reportAdlibFaults logs it on the game thread, once a load.
struct AdlibFaults {
    int trackChannel = -1;   // first channel whose track ran off the piece
    int instrument = -1;     // first instrument outside the piece
    bool trackLogged = false, instrumentLogged = false;
};
AdlibFaults s_faults;

void setNone(AdlibOplShadow& s)
{
    s.note = 0xFFFF;
    s.instrument = kNone;
    s.level = kNone;
    s.pitchStep = 156;
}

// A reset shadow counts as stopped: a channel that never starts (no track)
// writes nothing, rather than one key-off after every reset.
void resetShadow(AdlibOplShadow& s)
{
    setNone(s);
    s.stopped = kFlagStopped;
    s.fresh = 0xFFFF;
}

// --- Register writes ---

void writeRegister(int reg, int value)
{
    if (adlibRegisterTrace)
        adlibRegisterTrace(reg, value & 0xFF);
    fmoplWrite(0, 0, reg);
    fmoplWrite(0, 1, value & 0xFF);
}

// Instrument byte i (1..12) of instrument n; 0 (logged once per load) when
// the record lies outside the piece.
bool instrumentBytes(uint8_t n, uint8_t out[13])
{
    if (s_instrumentTable < 0)
        return false;
    uint64_t at = (uint64_t)s_instrumentTable + 13ull * n;
    if (at > s_piece.size || s_piece.size - at < 13)
        return false;
    memcpy(out, s_piece.data + at, 13);
    return true;
}

void setFrequency(int channel, uint8_t note, uint16_t flags, uint16_t pitch)
{
    if ((pitch & 0x8000) == 0)
        writeRegister(0xB0 + channel, 0);
    // Left open: rows past 11 and steps past 24 take the nearest entry.
    int row = std::min(note & 15, 11);
    int step = std::min(pitch & 0xFF, 24);
    uint16_t f = kFrequencies[row][step];
    writeRegister(0xA0 + channel, f & 0xFF);
    int b = ((f >> 8) & 3) | ((note >> 2) & 0x1C);
    if (!(note & 0x80) && !(flags & kFlagStopped))
        b |= 0x20;
    writeRegister(0xB0 + channel, b);
}

void setOperatorLevel(uint8_t op, uint8_t instrumentByte, int volume)
{
    if (op == kNone)
        return;
    int scaled = ((instrumentByte & 63) * volume * 2 + 127) / 254;
    writeRegister(0x40 + op, (instrumentByte & 0xC0) | ((63 - scaled) & 63));
}

// r[1..6]: level, 0x20, 0xC0, 0xE0, 0x60, 0x80 bytes of one operator (r[0]
// is the byte before them).
void setInstrument(uint8_t op, const uint8_t* r)
{
    if (op < 22 && kChannelOfOperator[op] != kNone)
        writeRegister(0xC0 + kChannelOfOperator[op], r[3]);
    writeRegister(0x60 + op, r[5]);
    writeRegister(0x80 + op, r[6]);
    writeRegister(0x20 + op, r[2]);
    writeRegister(0xE0 + op, r[4]);
}

void keyChannel(int channel, uint8_t note, uint16_t flags, uint16_t pitch)
{
    if (s_melodicMode != 0 || channel < 6) {
        setFrequency(channel, note, flags, pitch);
        return;
    }
    if (channel == 6) {
        setFrequency(6, note, kFlagStopped, pitch);
    } else if (channel == 8 && !(note & 0x80)) {
        setFrequency(8, note, kFlagStopped, pitch);
        // The tom-tom also tunes the snare's channel a fifth above, octave 0.
        setFrequency(7, (uint8_t)(((note & 15) + 7) % 12), kFlagStopped, pitch);
    }
    uint8_t bit = kRhythmBits[channel - 6];
    uint8_t value = s_rhythmRegister & (uint8_t)~bit;
    writeRegister(0xBD, value);
    if (!(flags & kFlagStopped) && !(note & 0x80)) {
        value |= bit;
        writeRegister(0xBD, value);
    }
    s_rhythmRegister = value;
}

// --- Sequencer ---

void runCommand(AdlibChannel& c, uint8_t code, uint8_t param)
{
    switch (code) {
    case 0:
        c.flags |= kFlagStopped | kFlagRestart;
        break;
    case 1: {
        uint8_t high = 0;
        // Safety: the wait's third byte is read only inside the piece.
        if (c.command >= 0 && (uint64_t)c.command < s_piece.size)
            high = s_piece.data[c.command];
        c.command += 1;
        int16_t wait = (int16_t)(param | (high << 8));
        c.waitCounter = wait;
        c.waitReload = wait;
        break;
    }
    case 2:
        c.note = param;
        c.noteCounter++;
        break;
    case 3:
        c.instrument = param;
        break;
    case 4:
        c.attenuation = param;
        break;
    case 5:
        c.pitchStep = param;
        break;
    default:
        break;
    }
}

void stepTrack(AdlibChannel& c)
{
    if (c.flags & kFlagStopped)
        return;
    if (c.flags & kFlagRestart) {
        c.command = c.trackStart;
        c.flags &= (uint16_t)~kFlagRestart;
        c.noteCounter = 0;
    } else {
        c.waitCounter--;
        if (c.waitCounter > 0)
            return;
        c.waitCounter = c.waitReload;
    }
    for (;;) {
        // Safety: a track that runs off the piece ends there, as an end
        // command would (adlibTest.TrackRunningOffThePieceStops).
        if (c.command < 0 || (uint64_t)c.command > s_piece.size || s_piece.size - (uint64_t)c.command < 2) {
            if (s_faults.trackChannel < 0)
                s_faults.trackChannel = c.index;
            c.flags |= kFlagStopped | kFlagRestart;
            return;
        }
        uint8_t code = s_piece.data[c.command];
        uint8_t param = s_piece.data[c.command + 1];
        c.command += 2;
        runCommand(c, code & 0x7F, param);
        if (code & 0x80)
            return;
    }
}

void updateChannel(AdlibChannel& c, AdlibOplShadow& s)
{
    uint16_t stopped = c.flags & kFlagStopped;
    if (stopped != s.stopped) {
        s.stopped = stopped;
        if (stopped) {
            keyChannel(c.index, (uint8_t)((c.note & 0xFF) | 0x80), kFlagStopped, c.pitchStep);
            setNone(s);
            return;
        }
    } else if (stopped) {
        return;
    }
    if (s.fresh) {
        setNone(s);
        s.fresh = 0;
    }
    uint8_t o1 = s_operatorMap[c.index][0], o2 = s_operatorMap[c.index][1];
    if (o1 == kNone && o2 == kNone)
        return;
    uint8_t inst[13] = {};
    bool haveInstrument = instrumentBytes(c.instrument, inst);
    if (c.instrument != s.instrument) {
        s.instrument = c.instrument;
        if (haveInstrument) {
            setInstrument(o1, inst);
            if (o2 != kNone)
                setInstrument(o2, inst + 6);
        } else if (s_faults.instrument < 0) {
            s_faults.instrument = c.instrument;
        }
        s.level = kNone;
    }
    int level = std::max(0, (int)c.volume - (int)c.attenuation);
    if (level != s.level) {
        s.level = (uint8_t)level;
        setOperatorLevel(o1, inst[1], o2 != kNone ? c.volume : level);
        if (o2 != kNone)
            setOperatorLevel(o2, inst[7], level);
    }
    uint16_t pitch;
    if (c.pitchStep != s.pitchStep) {
        s.pitchStep = c.pitchStep;
        pitch = c.pitchStep | (c.note == s.note ? 0x8000 : 0);
    } else if (c.note == s.note) {
        return;
    } else {
        pitch = c.pitchStep;
    }
    c.note |= 0x8000;
    s.note = c.note;
    keyChannel(c.index, (uint8_t)(c.note & 0xFF), c.flags, pitch);
}

// --- Entries ---

int adlibTick(void*)
{
    for (int i = 0; i < kChannels; ++i) {
        stepTrack(s_channels[i]);
        updateChannel(s_channels[i], s_shadows[i]);
    }
    return 0;
}

int adlibReset(void*)
{
    writeRegister(0x01, 0x20);
    writeRegister(0x08, 0);
    writeRegister(0xBD, s_rhythmRegister);
    for (uint8_t op : kResetOperators) {
        writeRegister(0x60 + op, 0xFF);
        writeRegister(0x80 + op, 0xFF);
    }
    for (int ch = 0; ch < 9; ++ch) {
        writeRegister(0xA0 + ch, 0);
        writeRegister(0xB0 + ch, 0);
    }
    for (AdlibOplShadow& s : s_shadows)
        resetShadow(s);
    if (s_melodicMode == 0) {
        for (int ch = 6; ch < 9; ++ch) {
            writeRegister(0xA0 + ch, 0);
            writeRegister(0xB0 + ch, 0);
            writeRegister(0xB0 + ch, 0);
            uint16_t f = ch == 7 ? kFrequencies[7][0] : kFrequencies[0][0];
            writeRegister(0xA0 + ch, f & 0xFF);
            writeRegister(0xB0 + ch, (f >> 8) & 3);
        }
    }
    return 0;
}

// The mixer's rate, read by callMusicDriver before it takes musicMutex.
int s_initRate = 0;

int adlibInit(void*)
{
    // Left open: without a chip the driver stays off and renders silence.
    if (fmoplInit(1, 3579545, s_initRate) != 0 && !adlibRunning) {
        printf("[MUSIC] AdLib emulator could not be created\n");
        return 0;
    }
    for (int i = 0; i < kChannels; ++i) {
        s_channels[i] = AdlibChannel{};
        s_channels[i].index = (int16_t)i;
        resetShadow(s_shadows[i]);
    }
    adlibReset(nullptr);
    adlibRunning = true;
    return 0;
}

uint32_t readU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }

int adlibLoadPiece(void* argument)
{
    const auto* piece = static_cast<const AdlibPiece*>(argument);
    s_faults = AdlibFaults{};
    if (!piece || !piece->data || piece->size < 62) {
        printf("[MUSIC] AdLib piece of %zu bytes is too short\n", piece ? piece->size : (size_t)0);
        // Safety: nothing of the previous piece stays reachable, its bytes
        // may be gone (adlibTest.ShortPieceAndOutOfRangeInstrumentAreRefused).
        s_piece = AdlibPiece{};
        s_instrumentTable = -1;
        for (AdlibChannel& c : s_channels) {
            c.trackStart = -1;
            c.flags |= kFlagStopped;
        }
        return 0;
    }
    s_piece = *piece;
    const uint8_t* d = piece->data;
    s_operatorMap = kMelodicMap;
    uint8_t depth = d[60] & 0xC0;
    s_melodicMode = d[61];
    if (d[61] == 0) {
        s_operatorMap = kRhythmMap;
        depth |= 0x20;
    }
    s_rhythmRegister = depth;
    for (int i = 0; i < kChannels; ++i) {
        uint32_t offset = readU32(d + 8 + 4 * i);
        s_channels[i].trackStart = offset == 0 ? -1 : (int64_t)offset;
        s_channels[i].flags |= kFlagStopped;
    }
    s_instrumentTable = d[52] | (d[53] << 8);
    return 0;
}

int adlibControl(void* argument)
{
    const auto* control = static_cast<const MusicControl*>(argument);
    if (!control)
        return -1;
    int result = -1;
    int volume = control->volume;
    for (int i = 0; i < kChannels; ++i) {
        AdlibChannel& c = s_channels[i];
        if (c.trackStart < 0)
            continue;
        if (control->flags & 0x40)
            c.flags |= kFlagStopped;
        if (control->flags & 0x80) {
            volume &= 0x7F;
            c.volume = (uint8_t)volume;
            c.targetVolume = (uint8_t)volume;
            c.attenuation = 0;
            c.flags = kFlagRestart;
            setNone(s_shadows[i]);
        }
        if (control->flags & 0x8000)
            c.targetVolume = (uint8_t)volume;
        if ((control->flags & 0x10) && !(c.flags & kFlagStopped))
            result = std::max(result, (int)c.noteCounter);
    }
    return result;
}

int returnZero(void*) { return 0; }

using DriverEntry = int (*)(void*);
const DriverEntry adlibDriverEntries[9] = {adlibTick, adlibInit,    adlibReset, adlibLoadPiece, returnZero,
                                           adlibControl, returnZero, returnZero, returnZero};

} // namespace

std::recursive_mutex musicMutex;
bool adlibRunning = false;
void (*adlibRegisterTrace)(int reg, int value) = nullptr;

int callMusicDriver(int entry, void* argument)
{
    if (entry < 0 || entry > 8)
        return 0;
    // Safety: the mix holds the engine's lock and then takes musicMutex; the
    // rate (behind the engine's lock) is read before musicMutex, never under
    // it (adlibThreadsTest.InitWhileMixingTakesTheLocksInOneOrder, and
    // tsan.adlibOutputTest.StreamPlaysOnTheMusicBus).
    const int rate = entry == 1 ? getMixerSampleRate() : 0;
    std::lock_guard<std::recursive_mutex> lock(musicMutex);
    if (entry == 1)
        s_initRate = rate;
    return adlibDriverEntries[entry](argument);
}

int32_t initMusic()
{
    callMusicDriver(1, nullptr);
    return callMusicDriver(8, nullptr);
}

void reportAdlibFaults()
{
    AdlibFaults found;
    {
        std::lock_guard<std::recursive_mutex> lock(musicMutex);
        found = s_faults;
        if (s_faults.trackChannel >= 0)
            s_faults.trackLogged = true;
        if (s_faults.instrument >= 0)
            s_faults.instrumentLogged = true;
    }
    if (found.trackChannel >= 0 && !found.trackLogged)
        printf("[MUSIC] AdLib track of channel %d runs past the piece: stopped\n", found.trackChannel);
    if (found.instrument >= 0 && !found.instrumentLogged)
        printf("[MUSIC] AdLib instrument %d lies outside the piece\n", found.instrument);
}

void shutdownAdlib()
{
    std::lock_guard<std::recursive_mutex> lock(musicMutex);
    fmoplShutdown();
    adlibRunning = false;
}

void renderAdlibMusic(int16_t* buffer, int byteCount)
{
    std::lock_guard<std::recursive_mutex> lock(musicMutex);
    byteCount &= ~1;
    if (byteCount <= 0)
        return;
    if (!adlibRunning) {
        memset(buffer, 0, (size_t)byteCount);
        return;
    }
    int done = 0;
    while (done < byteCount) {
        int k = std::min(byteCount - done, s_nextTick - s_byteCounter);
        if (k > 0) {
            fmoplGenerate(0, buffer + done / 2, k / 2);
            done += k;
            s_byteCounter += k;
        }
        if (s_byteCounter == s_nextTick) {
            callMusicDriver(0, nullptr);
            // Counted from the tick just run: the same phase, and the counter
            // never overflows however long the run.
            s_byteCounter = 0;
            s_nextTick = kTickBytes;
        }
    }
}

// --- Stream ---

// 4096 samples a pass: the kit asks for at most its block of source frames.
static constexpr unsigned int kInstanceBlock = 4096;

AdlibSource::AdlibSource()
{
    mChannels = 1;
    mBaseSamplerate = (float)getMixerSampleRate();
}

SoLoud::AudioSourceInstance* AdlibSource::createInstance() { return new AdlibInstance(); }

AdlibInstance::AdlibInstance() : mSamples(kInstanceBlock) {}

unsigned int AdlibInstance::getAudio(float* buffer, unsigned int samplesToRead, unsigned int)
{
    unsigned int done = 0;
    while (done < samplesToRead) {
        unsigned int n = std::min(samplesToRead - done, kInstanceBlock);
        renderAdlibMusic(mSamples.data(), (int)(2 * n));
        for (unsigned int i = 0; i < n; ++i)
            buffer[done + i] = mSamples[i] * (3.0f / 16384.0f);
        done += n;
    }
    return samplesToRead;
}

void startAdlibOutput()
{
    if (!soloudEngine)
        return;
    if (s_source && s_handle && soloudEngine->isValidVoiceHandle(s_handle))
        return;
    if (!s_source)
        s_source = new AdlibSource();
    s_handle = playOnMusicBus(*s_source);
    printf("[MUSIC] AdLib output started (%d Hz)\n", getMixerSampleRate());
}

void stopAdlibOutput()
{
    if (soloudEngine && s_handle)
        soloudEngine->stop(s_handle);
    delete s_source;
    s_source = nullptr;
    s_handle = 0;
}
