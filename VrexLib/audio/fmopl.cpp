// OPL2 model: integer tables built once, then a fixed amount of integer work
// per sample (no floating point after creation).
//
// Index:
//   --- Constant tables ---
//   --- Shared tables ---
//   --- Chip state ---
//   --- Register writes ---
//   --- Rendering ---
//   --- Chip set ---
//
// Units: phases are unsigned 16.16 (10-bit waveform index above), envelope
// timing 16.16, LFO counters 8.24; levels are attenuations in 1/32 dB-ish
// steps where 0 is loudest and 511 silent.
#include "audio/fmopl.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// --- Constant tables ---

constexpr int kTlRows = 12;
// Row r of the level table holds the 256 base levels halved r times, each at an even index as a
// positive value followed by its negative at the next odd index, so 12 rows x 512 entries make
// 6144.
constexpr int kTlTableSize = kTlRows * 512;   // 6144
// 384 x 16 = 6144 = kTlTableSize, so an envelope of 384 or more pushes any lookup index to the
// sentinel entry and the operator adds 0.
constexpr uint32_t kEnvQuiet = 384;           // at or above: the operator is silent
// Envelope ceiling: the sustain and release steps clamp volume here, and resets and new operators
// start at it.
constexpr int32_t kMaxAttenuation = 511;

// The order is relied on: keyOff moves any state above kRelease (sustain, decay or attack) to
// release and leaves kOff alone.
enum EnvelopeState : uint8_t { kOff = 0, kRelease = 1, kSustain = 2, kDecay = 3, kAttack = 4 };

// Operator slot (2 x channel + operator) of register number & 0x1F; -1 none.
constexpr int8_t kSlotOfRegister[32] = {0,  2,  4,  1,  3,  5,  -1, -1, 6,  8,  10, 7,  9,  11, -1, -1,
                                        12, 14, 16, 13, 15, 17, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Twice the chip's multiplier (x0.5, 1, 2 ... 15).
constexpr uint8_t kMultipliers[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Compared with the envelope volume: decay ends once volume reaches this level. Field 15 jumps to
// 496 instead of following the steps of 16.
constexpr uint32_t kSustainLevels[16] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 496};

// Key-scale level by block x 16 + top four F-number bits.
constexpr uint8_t kKslTable[128] = {
    0, 0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0, 0,  0,   0,   0,   0,   0,   0,   0,   8,   12,  16,  20,  24,  28,  32,
    0, 0,  0,   0,   0,   12,  20,  28,  32,  40,  44,  48,  52,  56,  60,  64,
    0, 0,  0,   20,  32,  44,  52,  60,  64,  72,  76,  80,  84,  88,  92,  96,
    0, 0,  32,  52,  64,  76,  84,  92,  96,  104, 108, 112, 116, 120, 124, 128,
    0, 32, 64,  84,  96,  108, 116, 124, 128, 136, 140, 144, 148, 152, 156, 160,
    0, 64, 96,  116, 128, 140, 148, 156, 160, 168, 172, 176, 180, 184, 188, 192,
    0, 96, 128, 148, 160, 172, 180, 188, 192, 200, 204, 208, 212, 216, 220, 224,
};

// Envelope steps: row r, cycle (counter >> shift) & 7.
constexpr uint8_t kEnvelopeIncrements[15 * 8] = {
    0, 1, 0, 1, 0, 1, 0, 1,   // 0
    0, 1, 0, 1, 1, 1, 0, 1,   // 1
    0, 1, 1, 1, 0, 1, 1, 1,   // 2
    0, 1, 1, 1, 1, 1, 1, 1,   // 3
    1, 1, 1, 1, 1, 1, 1, 1,   // 4
    1, 1, 1, 2, 1, 1, 1, 2,   // 5
    1, 2, 1, 2, 1, 2, 1, 2,   // 6
    1, 2, 2, 2, 1, 2, 2, 2,   // 7
    2, 2, 2, 2, 2, 2, 2, 2,   // 8
    2, 2, 2, 4, 2, 2, 2, 4,   // 9
    2, 4, 2, 4, 2, 4, 2, 4,   // 10
    2, 4, 4, 4, 2, 4, 4, 4,   // 11
    4, 4, 4, 4, 4, 4, 4, 4,   // 12
    8, 8, 8, 8, 8, 8, 8, 8,   // 13
    0, 0, 0, 0, 0, 0, 0, 0,   // 14: never moves
};
// The start of row 13, used for attack when ar + ksr is 78 or more. With shift 0 every tick
// applies, and ~volume * 8 >> 3 equals -(volume + 1), so volume 511 goes to -1, is clamped to 0
// and the envelope enters decay in one tick.
constexpr uint8_t kRowInstant = 13 * 8;
// The largest register rate gives ar = 76, so the instant attack needs some key scaling: ksr of 2
// or more.
constexpr int kAttackLimit = 78;

// Row x 8 and shift of each rate + ksr (0..95).
struct RateTables {
    // select holds the row start (row x 8) into kEnvelopeIncrements; shift sets how many low
    // counter bits must be zero before a step is taken.
    uint8_t select[96];
    uint8_t shift[96];
};
// Combined rates 0..15 map to row 14, which never moves. Rates 16..67 use rows 0..3 with shift 12
// - (i - 16) / 4; for example i = 30 gives row 2 and shift 9, so one step every 512 ticks. Rates
// 68..75 use rows 4..11 and rates 76..95 use row 12, both with shift 0.
constexpr RateTables makeRateTables()
{
    RateTables t{};
    for (int i = 0; i < 96; ++i) {
        if (i < 16) {
            t.select[i] = 14 * 8;
            t.shift[i] = 0;
        } else if (i < 68) {
            int rate = (i - 16) / 4;
            t.select[i] = (uint8_t)(((i - 16) % 4) * 8);
            t.shift[i] = (uint8_t)(12 - rate);
        } else if (i < 76) {
            t.select[i] = (uint8_t)((4 + (i - 68)) * 8);
            t.shift[i] = 0;
        } else {
            t.select[i] = 12 * 8;
            t.shift[i] = 0;
        }
    }
    return t;
}
// Computed at compile time, so no start-up work is needed for the rate tables.
constexpr RateTables kRates = makeRateTables();

// The tremolo triangle: 0 x7, 1..25 x4, 26 x3, 25..1 x4 (210 steps).
struct TremoloTable {
    // 7 + 25 x 4 + 3 + 25 x 4 = 210 entries, peaking at 26.
    uint8_t v[210];
};
constexpr TremoloTable makeTremolo()
{
    TremoloTable t{};
    int n = 0;
    for (int i = 0; i < 7; ++i)
        t.v[n++] = 0;
    for (int x = 1; x <= 25; ++x)
        for (int i = 0; i < 4; ++i)
            t.v[n++] = (uint8_t)x;
    for (int i = 0; i < 3; ++i)
        t.v[n++] = 26;
    for (int x = 25; x >= 1; --x)
        for (int i = 0; i < 4; ++i)
            t.v[n++] = (uint8_t)x;
    return t;
}
constexpr TremoloTable kTremolo = makeTremolo();
// The AM counter is 8.24, so its top byte indexes the triangle; subtracting this wrap keeps that
// byte in 0..209.
constexpr uint32_t kTremoloWrap = 210u << 24;

// Vibrato F-number offsets: row = F-number bits 7-9, column = LFO_PM 0..15.
constexpr int8_t kVibrato[128] = {
    0, 0, 0, 0,  0,  0,  0, 0, 0, 0, 0, 0,  0,  0,  0, 0,   //
    0, 0, 0, 0,  0,  0,  0, 0, 1, 0, 0, 0,  -1, 0,  0, 0,   //
    1, 0, 0, 0,  -1, 0,  0, 0, 2, 1, 0, -1, -2, -1, 0, 1,   //
    1, 0, 0, 0,  -1, 0,  0, 0, 3, 1, 0, -1, -3, -1, 0, 1,   //
    2, 1, 0, -1, -2, -1, 0, 1, 4, 2, 0, -2, -4, -2, 0, 2,   //
    2, 1, 0, -1, -2, -1, 0, 1, 5, 2, 0, -2, -5, -2, 0, 2,   //
    3, 1, 0, -1, -3, -1, 0, 1, 6, 3, 0, -3, -6, -3, 0, 3,   //
    3, 1, 0, -1, -3, -1, 0, 1, 7, 3, 0, -3, -7, -3, 0, 3,   //
};

// --- Shared tables ---
// Built with the first chip, released with the last.
// 16-bit entries keep both tables inside the first-level cache.
int16_t* s_totalLevel = nullptr;   // kTlTableSize: +/- level by attenuation
// Entries are 2 x attenuation plus 1 for a negative sample. Adding env << 4 to an entry gives the
// index into s_totalLevel, where odd indices hold the negated level.
uint16_t* s_sine = nullptr;        // 4 x 1024: attenuation x2 (+1 = negative)
// Reference count: one per chip created, dropped by releaseTables.
int s_tableUsers = 0;

// Only the first user builds the tables; later calls just count. On allocation failure both
// pointers are reset and the count stays 0, so a later call retries from scratch.
bool acquireTables()
{
    if (s_tableUsers > 0) {
        ++s_tableUsers;
        return true;
    }
    // One extra entry holds the zero sentinel that clamped indices read.
    s_totalLevel = new (std::nothrow) int16_t[kTlTableSize + 1];
    s_sine = new (std::nothrow) uint16_t[4 * 1024];
    if (!s_totalLevel || !s_sine) {
        delete[] s_totalLevel;
        delete[] s_sine;
        s_totalLevel = nullptr;
        s_sine = nullptr;
        return false;
    }
    for (int x = 0; x < 256; ++x) {
        // m = 65536 / 2^((x + 1) / 256), rounded down. For x = 0 that is 65358, then >> 4 gives
        // 4084, so row 0 holds 4084 and -4084, row 1 holds 2042 and row 11 holds 1.
        double m = std::floor(65536.0 / std::pow(2.0, (x + 1) / 256.0));
        int32_t n = (int32_t)m >> 4;
        // Rounds an odd n up to the next even value: (n >> 1) + (n & 1) is n / 2 rounded up, then
        // doubled.
        n = ((n >> 1) + (n & 1)) * 2;
        for (int r = 0; r < kTlRows; ++r) {
            s_totalLevel[512 * r + 2 * x] = (int16_t)(n >> r);
            s_totalLevel[512 * r + 2 * x + 1] = (int16_t)-(n >> r);
        }
    }
    s_totalLevel[kTlTableSize] = 0;   // every index past the table reads this
    for (int i = 0; i < 1024; ++i) {
        // Samples the middle of each of the 1024 steps of a full cycle. 2i + 1 is odd, so the
        // angle is never a multiple of pi, s is never 0 and the log stays finite.
        double s = std::sin((2 * i + 1) * M_PI / 1024.0);
        // Attenuation in units of 1/256 of a halving: 8 x 32 = 256 units per factor of two. Near
        // the peak, at i = 256, o is about 0.002, so the entry is 0 and full level is 4084.
        double o = 8.0 * std::log2(1.0 / std::fabs(s)) * 32.0;
        int32_t n = (int32_t)(2.0 * o);
        // Rounds 2o half-up to an integer attenuation.
        n = (n >> 1) + (n & 1);
        s_sine[i] = (uint16_t)(2 * n + (s < 0.0 ? 1 : 0));
    }
    for (int i = 0; i < 1024; ++i) {
        // Builds the other three waveforms from the first. Waveform 1 keeps the first half and
        // writes kTlTableSize in the second, which clamps to the silent sentinel. Waveform 2
        // repeats the positive half twice. Waveform 3 plays the first quarter of each half and is
        // silent for the rest.
        s_sine[1024 + i] = (i & 512) ? (uint16_t)kTlTableSize : s_sine[i];
        s_sine[2048 + i] = s_sine[i & 511];
        s_sine[3072 + i] = (i & 256) ? (uint16_t)kTlTableSize : s_sine[i & 255];
    }
    s_tableUsers = 1;
    return true;
}

// Does nothing if no reference is held. The tables are freed only when the last reference goes.
void releaseTables()
{
    if (s_tableUsers == 0 || --s_tableUsers > 0)
        return;
    delete[] s_totalLevel;
    delete[] s_sine;
    s_totalLevel = nullptr;
    s_sine = nullptr;
}

// --- Chip state ---

struct Operator {
    // Rates stored as 16 + 4 x register value, or 0 for register value 0. ksr is added to them
    // before indexing kRates.
    uint32_t ar = 0, dr = 0, rr = 0;
    // KSR is a shift (0 or 2) applied to the channel's kcode, and ksr is the result. ksl is the
    // shift applied to ksl_base, where 31 removes it. mul is twice the multiplier.
    uint8_t KSR = 0, ksr = 0, ksl = 0, mul = 0;
    // Cnt is the 16.16 phase, whose top 10 bits index the waveform. Incr is the channel's fc times
    // mul.
    uint32_t Cnt = 0, Incr = 0;
    uint32_t step = 0;   // Incr, or the vibrato-bent step of the current LFO_PM
    // Only op[0] of a channel uses these. FB is a shift of 0 (no feedback) or 8..14. CON set sends
    // the modulator to the output instead of into the carrier's phase.
    uint8_t FB = 0, CON = 0;
    // The modulator's last two outputs: [1] is the newest. Their sum drives feedback, and [1] is
    // what the next sample hears.
    int32_t op1_out[2] = {0, 0};
    // With eg_type set, sustain holds the level. With it clear, sustain falls at the release rate.
    uint8_t eg_type = 0, state = kOff;
    uint32_t TL = 0;
    // TLL = TL + key-scale level. volume is the envelope's attenuation in 0..511; its start value
    // of 511 means silent.
    int32_t TLL = 0, volume = kMaxAttenuation;
    uint32_t sl = 0;
    uint8_t eg_sh_ar = 0, eg_sel_ar = 0, eg_sh_dr = 0, eg_sel_dr = 0, eg_sh_rr = 0, eg_sel_rr = 0;
    // Key sources as bits: 1 from the channel's B0-B8 register, 2 from rhythm register 0xBD.
    // AMmask is all ones when tremolo applies and 0 otherwise.
    uint32_t key = 0, AMmask = 0;
    uint8_t vib = 0;
    // Offset of the waveform in s_sine: 0, 1024, 2048 or 3072.
    uint32_t wavetable = 0;
};

// block_fnum packs the F-number in bits 0-9 and the block in bits 10-12. fc is the phase step
// before mul. kcode is block x 2 plus one F-number bit, 0..15.
struct Channel {
    Operator op[2];
    uint32_t block_fnum = 0, fc = 0, ksl_base = 0;
    uint8_t kcode = 0;
};

// freqbase is chip samples (clock / 72) per output sample; every per-sample increment below is
// scaled by it. eg_timer gains eg_timer_add per output sample and gives one envelope tick, counted
// in eg_cnt, per 65536.
struct Chip {
    Channel ch[9];
    uint32_t eg_cnt = 0, eg_timer = 0, eg_timer_add = 0, eg_timer_overflow = 65536;
    uint8_t rhythm = 0;
    // Phase step of each F-number at block 7; lower blocks shift it right.
    uint32_t fn_tab[1024] = {};
    uint8_t lfo_am_depth = 0, lfo_pm_depth_range = 0;
    uint32_t lfo_am_cnt = 0, lfo_am_inc = 0, lfo_pm_cnt = 0, lfo_pm_inc = 0;
    uint32_t noise_rng = 1, noise_p = 0, noise_f = 0;
    uint8_t wavesel = 0;
    uint32_t T[2] = {0, 0};
    uint8_t st[2] = {0, 0};
    uint8_t address = 0, status = 0, statusmask = 0, mode = 0;
    int32_t clock = 0, rate = 0;
    double freqbase = 0.0, TimerBase = 0.0;
    // The LFO values of the last sample of the most recent block.
    uint32_t LFO_AM = 0, LFO_PM = 0;
};

Chip* s_chips[kFmoplMaxChips] = {};
int s_chipCount = 0;

// Even slots are the modulator op[0] and odd slots the carrier op[1]. Register 0x23 maps to slot
// 1, which is channel 0's carrier.
Operator& slotOp(Chip& c, int slot) { return c.ch[slot / 2].op[slot & 1]; }

// --- Register writes ---

void setAttackRate(Operator& op)
{
    // An ar of 0 gives an index under 16 while ksr stays at most 15, so the attack never moves.
    if (op.ar + op.ksr < (uint32_t)kAttackLimit) {
        op.eg_sh_ar = kRates.shift[op.ar + op.ksr];
        op.eg_sel_ar = kRates.select[op.ar + op.ksr];
    } else {
        op.eg_sh_ar = 0;
        op.eg_sel_ar = kRowInstant;
    }
}

void setDecayRate(Operator& op)
{
    // dr + ksr is at most 76 + 15 = 91, inside the 96 entries.
    op.eg_sh_dr = kRates.shift[op.dr + op.ksr];
    op.eg_sel_dr = kRates.select[op.dr + op.ksr];
}

void setReleaseRate(Operator& op)
{
    op.eg_sh_rr = kRates.shift[op.rr + op.ksr];
    op.eg_sel_rr = kRates.select[op.rr + op.ksr];
}

void updateFrequency(Channel& ch, Operator& op)
{
    // Called after mul or the channel's frequency changes, so the step stays fc x mul.
    op.Incr = ch.fc * op.mul;
    // With KSR 0 all four kcode bits scale the rates; with KSR 2 only the top two do. For example,
    // kcode 13 gives ksr 13 or 3.
    uint8_t k = (uint8_t)(ch.kcode >> op.KSR);
    if (op.ksr != k) {
        op.ksr = k;
        setAttackRate(op);
        setDecayRate(op);
        setReleaseRate(op);
    }
}

// Only the first key source restarts the phase and starts the attack. volume is left as it is, so
// the attack starts from the current level.
void keyOn(Operator& op, uint32_t bit)
{
    if (op.key == 0) {
        op.Cnt = 0;
        op.state = kAttack;
    }
    op.key |= bit;
}

void keyOff(Operator& op, uint32_t bit)
{
    // Release starts only when every key source is clear. A second source being released leaves
    // the note held.
    if (op.key == 0)
        return;
    op.key &= ~bit;
    if (op.key == 0 && op.state > kRelease)
        op.state = kRelease;
}

void writeRegister(Chip& c, int r, int v)
{
    // The switch below selects a group of 32 registers by the top three bits.
    r &= 0xFF;
    v &= 0xFF;
    switch (r & 0xE0) {
    case 0x00:
        switch (r) {
        case 0x01:
            // Only bit 0x20 is kept; while it is clear, writes to 0xE0-0xF5 are ignored.
            c.wavesel = (uint8_t)(v & 0x20);
            break;
        case 0x02:
            // Reload value 0 gives the longest count, 1024; value 255 gives 4. Timer 1 counts in
            // steps four times larger.
            c.T[0] = (uint32_t)(256 - v) * 4;
            break;
        case 0x03:
            c.T[1] = (uint32_t)(256 - v) * 16;
            break;
        case 0x04:
            // Timers exist as registers only: nothing reaches the sound.
            if (v & 0x80) {
                // With bit 7 set only the flag bits are cleared, and the mask and start bits keep
                // their values.
                c.status &= (uint8_t)~0x77;
            } else {
                c.status &= (uint8_t)~(v & 0x70);
                c.statusmask = (uint8_t)(~v & 0x78);
                c.st[0] = (uint8_t)(v & 1);
                c.st[1] = (uint8_t)((v >> 1) & 1);
            }
            break;
        case 0x08:
            c.mode = (uint8_t)v;
            break;
        default:
            // Only registers 0x00-0x1F other than the five handled above reach here.
            printf("[FMOPL] write to unknown register: %02x\n", r);
            break;
        }
        return;
    case 0x20: {
        // Offsets 6, 7, 0x0E, 0x0F and 0x16 and above have no operator and are ignored.
        int slot = kSlotOfRegister[r & 0x1F];
        if (slot < 0)
            return;
        Channel& ch = c.ch[slot / 2];
        Operator& op = ch.op[slot & 1];
        op.mul = kMultipliers[v & 0x0F];
        // Bit 0x10 set selects full key scaling (shift 0).
        op.KSR = (v & 0x10) ? 0 : 2;
        op.eg_type = (uint8_t)(v & 0x20);
        op.vib = (uint8_t)(v & 0x40);
        op.AMmask = (v & 0x80) ? ~0u : 0u;
        // Makes the new mul and KSR take effect at once.
        updateFrequency(ch, op);
        return;
    }
    case 0x40: {
        int slot = kSlotOfRegister[r & 0x1F];
        if (slot < 0)
            return;
        Channel& ch = c.ch[slot / 2];
        Operator& op = ch.op[slot & 1];
        int field = v >> 6;
        // Field 1, 2 or 3 gives shift 2, 1 or 0, so a ksl_base of 224 adds 56, 112 or 224. Field 0
        // gives shift 31, which turns any base of 224 or less into 0.
        op.ksl = field == 0 ? 31 : (uint8_t)(3 - field);
        // Six bits times 4 gives an attenuation of 0..252.
        op.TL = (uint32_t)(v & 0x3F) * 4;
        op.TLL = (int32_t)(op.TL + (ch.ksl_base >> op.ksl));
        return;
    }
    case 0x60: {
        int slot = kSlotOfRegister[r & 0x1F];
        if (slot < 0)
            return;
        Operator& op = slotOp(c, slot);
        // Rate 15 gives 76, which with ksr 2 or more reaches kAttackLimit.
        op.ar = (v >> 4) ? 16 + ((uint32_t)(v >> 4) << 2) : 0;
        op.dr = (v & 0x0F) ? 16 + ((uint32_t)(v & 0x0F) << 2) : 0;
        setAttackRate(op);
        setDecayRate(op);
        return;
    }
    case 0x80: {
        int slot = kSlotOfRegister[r & 0x1F];
        if (slot < 0)
            return;
        Operator& op = slotOp(c, slot);
        op.sl = kSustainLevels[v >> 4];
        op.rr = (v & 0x0F) ? 16 + ((uint32_t)(v & 0x0F) << 2) : 0;
        setReleaseRate(op);
        return;
    }
    case 0xA0: {
        if (r == 0xBD) {
            // Bit 0x80 gives the full tremolo triangle; otherwise prepareBlock uses a quarter of
            // it. Bit 0x40 moves vibrato to columns 8..15 of kVibrato.
            c.lfo_am_depth = (uint8_t)(v & 0x80);
            c.lfo_pm_depth_range = (v & 0x40) ? 8 : 0;
            // Bit 0x20 is rhythm mode and bits 0..4 key the five voices.
            c.rhythm = (uint8_t)(v & 0x3F);
            Operator& bdMod = c.ch[6].op[0];
            Operator& bdCar = c.ch[6].op[1];
            Operator& hh = c.ch[7].op[0];
            Operator& sd = c.ch[7].op[1];
            Operator& tom = c.ch[8].op[0];
            Operator& cym = c.ch[8].op[1];
            // Rhythm keys use source bit 2, so a voice also keyed from its channel register stays
            // held until both are released. The bass drum bit keys both operators of channel 6.
            if (c.rhythm & 0x20) {
                auto set = [](Operator& op, bool on) { on ? keyOn(op, 2) : keyOff(op, 2); };
                set(bdMod, v & 0x10);
                set(bdCar, v & 0x10);
                set(hh, v & 0x01);
                set(sd, v & 0x08);
                set(tom, v & 0x04);
                set(cym, v & 0x02);
            } else {
                // Leaving rhythm mode clears only source bit 2, so key-ons from the channel
                // registers survive.
                for (Operator* op : {&bdMod, &bdCar, &hh, &sd, &tom, &cym})
                    keyOff(*op, 2);
            }
            return;
        }
        // Covers 0xA0-0xA8 and 0xB0-0xB8. The rest of 0xA9-0xBF, other than 0xBD, is ignored.
        int index = r & 0x0F;
        if (index > 8)
            return;
        Channel& ch = c.ch[index];
        uint32_t bf;
        // A0-A8 replace the low eight F-number bits. B0-B8 replace F-number bits 8-9 and the block
        // from v & 0x1F, and bit 0x20 keys the channel.
        if ((r & 0x10) == 0) {
            bf = (ch.block_fnum & 0x1F00) | (uint32_t)v;
        } else {
            bf = ((uint32_t)(v & 0x1F) << 8) | (ch.block_fnum & 0xFF);
            if (v & 0x20) {
                keyOn(ch.op[0], 1);
                keyOn(ch.op[1], 1);
            } else {
                keyOff(ch.op[0], 1);
                keyOff(ch.op[1], 1);
            }
        }
        // The derived values are recomputed only when the frequency changed, though the key is
        // still applied above.
        if (ch.block_fnum != bf) {
            uint32_t block = bf >> 10;
            ch.block_fnum = bf;
            // bf >> 6 is block x 16 plus the top four F-number bits. That is at most 127, which
            // fits kKslTable.
            ch.ksl_base = kKslTable[bf >> 6];
            // Block 7 uses the full table step and each lower block halves it.
            ch.fc = c.fn_tab[bf & 0x3FF] >> (7 - block);
            // Example: block 4 with F-number 0x200 gives 8 from the block, plus 1 from F-number
            // bit 9, so kcode 9. Mode bit 0x40 takes bit 8 instead.
            ch.kcode = (uint8_t)((bf & 0x1C00) >> 9);
            ch.kcode |= (c.mode & 0x40) ? (uint8_t)((bf >> 8) & 1) : (uint8_t)((bf >> 9) & 1);
            for (Operator& op : ch.op) {
                op.TLL = (int32_t)(op.TL + (ch.ksl_base >> op.ksl));
                updateFrequency(ch, op);
            }
        }
        return;
    }
    case 0xC0: {
        // The group also holds 0xC9-0xDF, all of which are dropped here.
        if (r > 0xC8)
            return;
        Operator& mod = c.ch[r & 0x0F].op[0];
        int fb = (v >> 1) & 7;
        // A field of 1..7 becomes shift 8..14. The feedback offset is (sum of the two outputs <<
        // FB) >> 16, so field 7 uses a quarter of the sum and field 1 uses 1/256.
        mod.FB = fb ? (uint8_t)(fb + 7) : 0;
        mod.CON = (uint8_t)(v & 1);
        return;
    }
    case 0xE0: {
        // Writes are ignored while wavesel is clear, and the current waveform is kept.
        if (!c.wavesel)
            return;
        int slot = kSlotOfRegister[r & 0x1F];
        if (slot < 0)
            return;
        slotOp(c, slot).wavetable = (uint32_t)(v & 3) * 1024;
        return;
    }
    default:
        return;
    }
}

void resetChip(Chip& c)
{
    c.eg_timer = 0;
    c.eg_cnt = 0;
    c.noise_rng = 1;
    c.mode = 0;
    // Keeps only bit 7 of the status.
    c.status &= 0x80;
    // Register 1 goes first, so wavesel is cleared and the 0xE0 writes in the loop below are
    // ignored. That is why the wavetables are reset directly afterwards.
    writeRegister(c, 0x01, 0);
    writeRegister(c, 0x02, 0);
    writeRegister(c, 0x03, 0);
    writeRegister(c, 0x04, 0);
    // Writes 0 to every register from 0xFF down to 0x20, including 0xBD, which ends rhythm mode
    // and releases rhythm keys.
    for (int r = 0xFF; r >= 0x20; --r)
        writeRegister(c, r, 0);
    for (Channel& ch : c.ch)
        for (Operator& op : ch.op) {
            op.wavetable = 0;
            // Forces silence whatever the register writes did to the key states.
            op.state = kOff;
            op.volume = kMaxAttenuation;
        }
}

// --- Rendering ---

inline uint32_t envelopeOf(uint32_t lfoAm, const Operator& op)
{
    // Example: TLL 40, volume 100 and tremolo 13 with AMmask set give 153. With AMmask 0 the
    // tremolo is dropped, giving 140.
    return (uint32_t)op.TLL + (uint32_t)op.volume + (lfoAm & op.AMmask);
}

// Level of an operator at phase (16.16) plus an offset in waveform steps.
inline int32_t lookup(uint32_t phase, uint32_t env, int32_t offset, uint32_t wavetable)
{
    // The offset is added before masking to 10 bits, so modulation wraps around the cycle. Each
    // unit of env moves 16 entries, which is 8 level steps.
    uint32_t index = (env << 4) + s_sine[wavetable + ((uint32_t)((int32_t)(phase >> 16) + offset) & 1023)];
    return s_totalLevel[index < (uint32_t)kTlTableSize ? index : (uint32_t)kTlTableSize];
}

// The modulator's turn: shifts its output history and returns the older
// value, which goes to the output (CON 1) or the carrier's phase (CON 0).
inline int32_t modulatorStep(Operator& mod, uint32_t env)
{
    // heard is the previous sample's output, so the carrier and the output get the modulator one
    // sample late.
    int32_t out = mod.op1_out[0] + mod.op1_out[1];
    int32_t heard = mod.op1_out[1];
    mod.op1_out[0] = heard;
    mod.op1_out[1] = 0;
    if (env < kEnvQuiet) {
        // The output is reinterpreted as signed after the shift. FB 0 means no feedback.
        int32_t fbOffset = mod.FB ? (int32_t)((uint32_t)out << mod.FB) >> 16 : 0;
        // If env is 384 or more, op1_out[1] stays 0.
        mod.op1_out[1] = lookup(mod.Cnt, env, fbOffset, mod.wavetable);
    }
    return heard;
}

int32_t rhythmStep(Chip& c, uint32_t lfoAm, uint32_t noise)
{
    int32_t output = 0;
    // Bass drum: a two-operator voice at double level, the modulator never
    // heard directly.
    Operator& bdMod = c.ch[6].op[0];
    Operator& bdCar = c.ch[6].op[1];
    // The modulator output is used only as phase modulation and only when CON is clear.
    int32_t m = modulatorStep(bdMod, envelopeOf(lfoAm, bdMod));
    int32_t pm = bdMod.CON ? 0 : m;
    uint32_t env = envelopeOf(lfoAm, bdCar);
    if (env < kEnvQuiet)
        output += 2 * lookup(bdCar.Cnt, env, pm, bdCar.wavetable);

    Operator& hh = c.ch[7].op[0];
    Operator& sd = c.ch[7].op[1];
    Operator& tom = c.ch[8].op[0];
    Operator& cym = c.ch[8].op[1];
    uint32_t hhPhase = hh.Cnt >> 16;
    // res1 and res2 combine phase bits of the hi-hat and cymbal operators. Both the hi-hat and the
    // cymbal are built from them.
    uint32_t b7 = (hhPhase >> 7) & 1, b3 = (hhPhase >> 3) & 1, b2 = (hhPhase >> 2) & 1;
    uint32_t res1 = (b2 ^ b7) | b3;
    uint32_t cymPhase = cym.Cnt >> 16;
    uint32_t res2 = ((cymPhase >> 3) & 1) ^ ((cymPhase >> 5) & 1);

    env = envelopeOf(lfoAm, hh);
    if (env < kEnvQuiet) {
        // res2 forces the 0x234 point. A set noise bit then replaces the point with one of two
        // others, chosen by its bit 0x200.
        uint32_t phase = res1 ? 0x234 : 0xD0;
        if (res2)
            phase = 0x234;
        if (noise)
            phase = (phase & 0x200) ? 0x2D0 : 0x34;
        // A fixed waveform index is shifted up into the 16.16 phase position that lookup expects.
        output += 2 * lookup(phase << 16, env, 0, hh.wavetable);
    }
    env = envelopeOf(lfoAm, sd);
    if (env < kEnvQuiet) {
        // Bit 8 of the hi-hat phase picks the point, and the noise bit flips bit 0x100.
        uint32_t phase = ((hhPhase >> 8) & 1) ? 0x200 : 0x100;
        if (noise)
            phase ^= 0x100;
        output += 2 * lookup(phase << 16, env, 0, sd.wavetable);
    }
    env = envelopeOf(lfoAm, tom);
    // The tom plays its own phase without modulation.
    if (env < kEnvQuiet)
        output += 2 * lookup(tom.Cnt, env, 0, tom.wavetable);
    env = envelopeOf(lfoAm, cym);
    if (env < kEnvQuiet) {
        // The cymbal is high whenever either result bit is set.
        uint32_t phase = (res1 | res2) ? 0x300 : 0x100;
        output += 2 * lookup(phase << 16, env, 0, cym.wavetable);
    }
    return output;
}

inline uint32_t increment(uint8_t sel, uint32_t cnt, uint8_t sh)
{
    // The cycle index (cnt >> sh) & 7 walks the selected row.
    return kEnvelopeIncrements[sel + ((cnt >> sh) & 7)];
}

// One envelope-generator tick of one operator at counter value cnt.
inline void envelopeTick(Operator& op, uint32_t cnt)
{
    // Each state steps only on ticks whose low sh bits of cnt are zero, that is once every 2^sh
    // ticks.
    switch (op.state) {
    case kAttack:
        if ((cnt & ((1u << op.eg_sh_ar) - 1)) == 0) {
            // ~volume is -(volume + 1), so attack moves by a fraction of the remaining distance.
            // From 511 with step 1: -512 >> 3 = -64 gives 447, then -448 >> 3 = -56 gives 391.
            op.volume += (~op.volume * (int32_t)increment(op.eg_sel_ar, cnt, op.eg_sh_ar)) >> 3;
            if (op.volume <= 0) {
                op.volume = 0;
                op.state = kDecay;
            }
        }
        break;
    case kDecay:
        if ((cnt & ((1u << op.eg_sh_dr) - 1)) == 0) {
            op.volume += (int32_t)increment(op.eg_sel_dr, cnt, op.eg_sh_dr);
            // Steps are not clamped here; sl is at most 496, and decay hands over to sustain at
            // the first tick that reaches it.
            if ((uint32_t)op.volume >= op.sl)
                op.state = kSustain;
        }
        break;
    case kSustain:
        // Percussive sounds fade at the release rate while held.
        if (!op.eg_type && (cnt & ((1u << op.eg_sh_rr) - 1)) == 0) {
            // The state stays kSustain at 511, so channelSilent does not treat such a channel as
            // off.
            op.volume += (int32_t)increment(op.eg_sel_rr, cnt, op.eg_sh_rr);
            if (op.volume >= kMaxAttenuation)
                op.volume = kMaxAttenuation;
        }
        break;
    case kRelease:
        if ((cnt & ((1u << op.eg_sh_rr) - 1)) == 0) {
            op.volume += (int32_t)increment(op.eg_sel_rr, cnt, op.eg_sh_rr);
            // Release reaching 511 is the only path to kOff here.
            if (op.volume >= kMaxAttenuation) {
                op.volume = kMaxAttenuation;
                op.state = kOff;
            }
        }
        break;
    default:
        break;
    }
}

// The step of a channel's operators for an LFO_PM value: the plain
// increment, or the F-number bent by the vibrato table.
void updatePhaseSteps(const Chip& c, Channel& ch, uint32_t lfoPm)
{
    // Row 0 of kVibrato is all zeros, so a nonzero offset needs an F-number of at least 0x80.
    // Subtracting up to 7 therefore cannot borrow from the block.
    int8_t o = kVibrato[lfoPm + 16 * ((ch.block_fnum >> 7) & 7)];
    for (Operator& op : ch.op) {
        if (op.vib && o != 0) {
            // The offset is added to the whole block_fnum, so a carry out of the F-number raises
            // the block. Example: F-number 0x3FF with offset 7 gives F-number 6 at block + 1.
            uint32_t bf = ch.block_fnum + (uint32_t)(int32_t)o;
            uint32_t block = (bf & 0x1C00) >> 10;
            op.step = (c.fn_tab[bf & 0x3FF] >> (7 - block)) * op.mul;
        } else {
            op.step = op.Incr;
        }
    }
}

void advanceNoise(Chip& c)
{
    // The integer part of noise_p is the number of chip-rate steps since the last sample. With
    // freqbase 1.5, noise_f is 98304 and samples alternate one and two steps.
    c.noise_p += c.noise_f;
    uint32_t k = c.noise_p >> 16;
    c.noise_p &= 0xFFFF;
    while (k--) {
        // The feedback mask is applied only when the bit shifted out is 1.
        if (c.noise_rng & 1)
            c.noise_rng ^= 0x800302;
        c.noise_rng >>= 1;
    }
}

// What every channel of a sample shares, worked out first for a block: the
// LFO values, the noise bit and the envelope ticks that follow the sample.
constexpr int kBlock = 256;
struct BlockShared {
    uint32_t lfoAm[kBlock];
    uint8_t lfoPm[kBlock];
    uint8_t noise[kBlock];
    // There can be more than one tick when eg_timer_add is 65536 or more.
    uint8_t ticks[kBlock];       // envelope ticks after the sample
    // eg_cnt is incremented before each tick, so tick t of sample i uses firstTick + t, the same
    // counter values that per-sample stepping would use.
    uint32_t firstTick[kBlock];  // eg_cnt of the first of them
    // Accumulator that every channel group and the rhythm voices add into; the loop clears it.
    int32_t out[kBlock];
};

// Advances the chip's LFO, noise and envelope counters for all count samples before any channel
// renders, so every channel reads the same values. count must be at least 1.
void prepareBlock(Chip& c, BlockShared& b, int count)
{
    for (int i = 0; i < count; ++i) {
        c.lfo_am_cnt += c.lfo_am_inc;
        if (c.lfo_am_cnt >= kTremoloWrap)
            c.lfo_am_cnt -= kTremoloWrap;
        uint32_t t = kTremolo.v[c.lfo_am_cnt >> 24];
        // Without depth the triangle is quartered, so its peak of 26 becomes 6.
        b.lfoAm[i] = c.lfo_am_depth ? t : t >> 2;
        c.lfo_pm_cnt += c.lfo_pm_inc;
        // Three counter bits plus depth bit 8 give a kVibrato column in 0..15.
        b.lfoPm[i] = (uint8_t)(((c.lfo_pm_cnt >> 24) & 7) | c.lfo_pm_depth_range);
        // The noise bit is taken before the register advances.
        b.noise[i] = (uint8_t)(c.noise_rng & 1);
        advanceNoise(c);
        c.eg_timer += c.eg_timer_add;
        uint32_t ticks = 0;
        b.firstTick[i] = c.eg_cnt + 1;
        // Ticks are counted here, but envelopes are stepped by the render functions.
        while (c.eg_timer >= c.eg_timer_overflow) {
            c.eg_timer -= c.eg_timer_overflow;
            ++c.eg_cnt;
            ++ticks;
        }
        b.ticks[i] = (uint8_t)ticks;
        b.out[i] = 0;
    }
    c.LFO_AM = b.lfoAm[count - 1];
    c.LFO_PM = b.lfoPm[count - 1];
}

// A channel that is off renders silence and nothing of it can be heard
// until a key-on, which restarts its phase: it is skipped.
inline bool channelSilent(const Channel& ch)
{
    // The modulator history must be zero as well: modulatorStep would still return op1_out[1] on
    // the next sample.
    return ch.op[0].state == kOff && ch.op[1].state == kOff && ch.op[0].op1_out[0] == 0 &&
           ch.op[0].op1_out[1] == 0;
}

// lookup with the tables passed in, so the hot loop keeps them in registers.
inline int32_t lookupIn(const uint16_t* sine, const int16_t* level, uint32_t phase, uint32_t env, int32_t offset,
                        uint32_t wavetable)
{
    uint32_t index = (env << 4) + sine[wavetable + ((uint32_t)((int32_t)(phase >> 16) + offset) & 1023)];
    return level[index < (uint32_t)kTlTableSize ? index : (uint32_t)kTlTableSize];
}

// An envelope that no tick can move: sustain at its level, or off.
inline bool envelopeStill(const Operator& op)
{
    // Neither of these states changes volume in envelopeTick. Other states may stay in place too,
    // but they are not counted as still.
    return op.state == kOff || (op.state == kSustain && op.eg_type);
}

// Channels are independent within a sample, so a group of them runs through
// the whole block with its state in locals, the group's dependency chains
// overlapping; the result equals sample-by-sample order exactly. With
// `Moving` false no envelope of the group can change in the block.
//
// The level checks of the operators are folded into the lookup: an
// attenuation of 384 or more always indexes past the level table, which
// reads 0, the same as skipping the operator.
template <int N, bool Moving>
void renderChannels(const Chip& c, Channel* const* group, BlockShared& b, int count)
{
    // The step arrays start at 0 and are loaded on the first sample. pm starts at ~0u, which no
    // lfoPm value in 0..15 matches.
    uint32_t cnt0[N], cnt1[N], step0[N] = {}, step1[N] = {}, base0[N], base1[N], am0[N], am1[N], wt0[N], wt1[N];
    uint32_t fb[N], fbMask[N], con[N];
    int32_t hist0[N], hist1[N];
    for (int k = 0; k < N; ++k) {
        const Channel& ch = *group[k];
        cnt0[k] = ch.op[0].Cnt;
        cnt1[k] = ch.op[1].Cnt;
        // Tremolo is added per sample because it changes within the block.
        base0[k] = (uint32_t)ch.op[0].TLL + (uint32_t)ch.op[0].volume;
        base1[k] = (uint32_t)ch.op[1].TLL + (uint32_t)ch.op[1].volume;
        am0[k] = ch.op[0].AMmask;
        am1[k] = ch.op[1].AMmask;
        wt0[k] = ch.op[0].wavetable;
        wt1[k] = ch.op[1].wavetable;
        fb[k] = ch.op[0].FB;
        // This mask is needed because with FB 0 the shift expression still gives feedback >> 16
        // rather than 0.
        fbMask[k] = ch.op[0].FB ? ~0u : 0u;
        // Masks that send the modulator's output to the sum (CON 1) or to the carrier's phase
        // offset (CON 0) without a branch.
        con[k] = ch.op[0].CON ? ~0u : 0u;
        hist0[k] = ch.op[0].op1_out[0];
        hist1[k] = ch.op[0].op1_out[1];
    }
    const uint16_t* sine = s_sine;
    const int16_t* level = s_totalLevel;
    uint32_t pm = ~0u;
    for (int i = 0; i < count; ++i) {
        if (b.lfoPm[i] != pm) {
            pm = b.lfoPm[i];
            for (int k = 0; k < N; ++k) {
                updatePhaseSteps(c, *group[k], pm);
                step0[k] = group[k]->op[0].step;
                step1[k] = group[k]->op[1].step;
            }
        }
        const uint32_t am = b.lfoAm[i];
        int32_t sum = 0;
        for (int k = 0; k < N; ++k) {
            int32_t feedback = hist0[k] + hist1[k];
            int32_t heard = hist1[k];
            hist0[k] = heard;
            int32_t offset = (int32_t)(((int32_t)((uint32_t)feedback << fb[k]) >> 16) & (int32_t)fbMask[k]);
            // Same order as modulatorStep: the history is shifted first, then the new output is
            // stored as hist1.
            hist1[k] = lookupIn(sine, level, cnt0[k], base0[k] + (am & am0[k]), offset, wt0[k]);
            int32_t pmIn = heard & (int32_t)~con[k];
            sum += (heard & (int32_t)con[k]) + lookupIn(sine, level, cnt1[k], base1[k] + (am & am1[k]), pmIn, wt1[k]);
            // Phases advance after the lookups, using the step for this sample's LFO_PM.
            cnt0[k] += step0[k];
            cnt1[k] += step1[k];
        }
        b.out[i] += sum;
        if (Moving) {
            // The ticks follow sample i, so the refreshed bases take effect from sample i + 1.
            for (uint32_t t = 0; t < b.ticks[i]; ++t) {
                for (int k = 0; k < N; ++k) {
                    envelopeTick(group[k]->op[0], b.firstTick[i] + t);
                    envelopeTick(group[k]->op[1], b.firstTick[i] + t);
                }
            }
            for (int k = 0; k < N; ++k) {
                base0[k] = (uint32_t)group[k]->op[0].TLL + (uint32_t)group[k]->op[0].volume;
                base1[k] = (uint32_t)group[k]->op[1].TLL + (uint32_t)group[k]->op[1].volume;
            }
        }
    }
    // Only the phases and the modulator history live in locals; envelopes were updated in place.
    for (int k = 0; k < N; ++k) {
        Channel& ch = *group[k];
        ch.op[0].Cnt = cnt0[k];
        ch.op[1].Cnt = cnt1[k];
        ch.op[0].op1_out[0] = hist0[k];
        ch.op[0].op1_out[1] = hist1[k];
    }
}

template <int N>
void renderGroup(const Chip& c, Channel* const* group, BlockShared& b, int count)
{
    // If every operator of the group is still, the version without envelope ticks is used.
    bool still = true;
    for (int k = 0; k < N; ++k)
        still = still && envelopeStill(group[k]->op[0]) && envelopeStill(group[k]->op[1]);
    if (still)
        renderChannels<N, false>(c, group, b, count);
    else
        renderChannels<N, true>(c, group, b, count);
}

// Runs sample by sample on the chip state in the same order as renderChannels: output, then
// envelope ticks, then steps, then phase advance.
void renderRhythm(Chip& c, BlockShared& b, int count)
{
    uint32_t pm = ~0u;
    for (int i = 0; i < count; ++i) {
        b.out[i] += rhythmStep(c, b.lfoAm[i], b.noise[i]);
        for (int ch = 6; ch < 9; ++ch) {
            for (uint32_t t = 0; t < b.ticks[i]; ++t) {
                envelopeTick(c.ch[ch].op[0], b.firstTick[i] + t);
                envelopeTick(c.ch[ch].op[1], b.firstTick[i] + t);
            }
        }
        if (b.lfoPm[i] != pm) {
            pm = b.lfoPm[i];
            for (int ch = 6; ch < 9; ++ch)
                updatePhaseSteps(c, c.ch[ch], pm);
        }
        for (int ch = 6; ch < 9; ++ch) {
            c.ch[ch].op[0].Cnt += c.ch[ch].op[0].step;
            c.ch[ch].op[1].Cnt += c.ch[ch].op[1].step;
        }
    }
}

void generate(Chip& c, int16_t* buffer, int count)
{
    BlockShared b;
    // Read once per call, so a rhythm write between calls takes effect at the next call.
    const bool rhythmOn = (c.rhythm & 0x20) != 0;
    while (count > 0) {
        // Blocks of at most 256 samples, the size of BlockShared.
        int n = count < kBlock ? count : kBlock;
        prepareBlock(c, b, n);
        // Channels 7 and 8 always run: the rhythm voices read their phases
        // whether or not they were keyed.
        int melodic = rhythmOn ? 6 : 9;
        Channel* group[3];
        int grouped = 0;
        for (int ch = 0; ch < melodic; ++ch) {
            // Only channels 0-6 can be skipped as silent.
            if (ch < 7 && channelSilent(c.ch[ch]))
                continue;
            group[grouped++] = &c.ch[ch];
            // Channels render in groups of three. Five active channels give one group of three,
            // then one group of two.
            if (grouped == 3) {
                renderGroup<3>(c, group, b, n);
                grouped = 0;
            }
        }
        if (grouped == 2)
            renderGroup<2>(c, group, b, n);
        else if (grouped == 1)
            renderGroup<1>(c, group, b, n);
        if (rhythmOn)
            renderRhythm(c, b, n);
        for (int i = 0; i < n; ++i) {
            int32_t out = b.out[i];
            // Saturates the summed voices to the 16-bit range.
            buffer[i] = (int16_t)(out > 32767 ? 32767 : out < -32768 ? -32768 : out);
        }
        buffer += n;
        count -= n;
    }
}

Chip* createChip(int clock, int rate)
{
    // Takes a table reference before allocating, and drops it if the Chip cannot be allocated.
    if (!acquireTables())
        return nullptr;
    Chip* c = new (std::nothrow) Chip();
    if (!c) {
        releaseTables();
        return nullptr;
    }
    c->clock = clock;
    c->rate = rate;
    // A rate of 0 gives freqbase 0, so every increment below is 0.
    c->freqbase = rate ? (clock / 72.0) / rate : 0.0;
    c->TimerBase = clock ? 1.0 / (clock / 72.0) : 0.0;
    for (int i = 0; i < 1024; ++i)
        c->fn_tab[i] = (uint32_t)((double)i * 64 * c->freqbase * 64);
    // With freqbase 1 the 8.24 counter gains 1/64 of a step per sample, so the 210-step triangle
    // lasts 13440 samples.
    c->lfo_am_inc = (uint32_t)((1 << 18) * c->freqbase);
    // With freqbase 1 each of the 8 vibrato phases lasts 1024 samples.
    c->lfo_pm_inc = (uint32_t)((1 << 14) * c->freqbase);
    c->noise_f = (uint32_t)(65536.0 * c->freqbase);
    // One envelope tick and one noise step per chip sample.
    c->eg_timer_add = (uint32_t)(65536.0 * c->freqbase);
    c->eg_timer_overflow = 65536;
    return c;
}

} // namespace

// --- Chip set ---

int fmoplInit(int chips, int clock, int rate)
{
    // Fails if chips already exist, so fmoplShutdown must come before another fmoplInit.
    if (s_chipCount > 0 || chips <= 0 || chips > kFmoplMaxChips)
        return -1;
    for (int i = 0; i < chips; ++i) {
        s_chips[i] = createChip(clock, rate);
        if (!s_chips[i]) {
            // Each chip created so far gives back the table reference it took.
            for (int j = 0; j < i; ++j) {
                delete s_chips[j];
                s_chips[j] = nullptr;
                releaseTables();
            }
            return -1;
        }
        // Each chip is reset as soon as it is created.
        resetChip(*s_chips[i]);
    }
    // The count is set only after every chip succeeded, so the other calls see no chips until
    // then.
    s_chipCount = chips;
    return 0;
}

int fmoplWrite(int chip, int port, int value)
{
    // Returns 0 for a chip number that does not exist.
    if (chip < 0 || chip >= s_chipCount)
        return 0;
    Chip& c = *s_chips[chip];
    // The latched address persists, so several data writes can follow one address write.
    if ((port & 1) == 0)
        c.address = (uint8_t)(value & 0xFF);
    else
        writeRegister(c, c.address, value);
    return c.status >> 7;
}

void fmoplGenerate(int chip, int16_t* buffer, int count)
{
    // Silently ignores a bad chip number, a null buffer or a count that is not positive.
    if (chip < 0 || chip >= s_chipCount || !buffer || count <= 0)
        return;
    generate(*s_chips[chip], buffer, count);
}

void fmoplShutdown()
{
    // One release per chip matches the one acquire each chip took, so the tables are freed with
    // the last chip.
    for (int i = 0; i < s_chipCount; ++i) {
        delete s_chips[i];
        s_chips[i] = nullptr;
        releaseTables();
    }
    s_chipCount = 0;
}
