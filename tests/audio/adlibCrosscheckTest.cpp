// The AdLib driver's register writes for a test piece, replayed by adplay from
// a DOSBox Raw OPL file, against our own render: same pitch, same note length.
#include "audio/adlib.h"

#include "fixtures/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both renders run at this rate, and one driver tick is 750 samples of it, about 17.0 ms.
constexpr int kRate = 44100;

// The trace hook is a lambda without captures, so it reaches the log and the current tick through
// these globals.
struct TimedWrite {
    int tick, reg, value;
};
std::vector<TimedWrite>* s_log = nullptr;
int s_tick = 0;

// Little-endian: low byte first, as the DRO header wants.
void put16(fx::Bytes& b, uint32_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void put32(fx::Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// DOSBox Raw OPL 2.0: one OPL2 chip, delays in milliseconds; each register
// gets a code map entry.
fx::Bytes makeDro(const std::vector<TimedWrite>& writes, int endTick)
{
    // Registers in order of first use; a register's index here is the code byte written before its
    // value.
    std::vector<uint8_t> codemap;
    auto code = [&](int reg) {
        for (size_t i = 0; i < codemap.size(); ++i)
            if (codemap[i] == reg)
                return (uint8_t)i;
        codemap.push_back((uint8_t)reg);
        return (uint8_t)(codemap.size() - 1);
    };
    fx::Bytes data;
    uint32_t pairs = 0;
    int64_t msDone = 0;
    // Delays are cumulative milliseconds, truncated once per tick, so rounding never piles up.
    // Tick 60 gives 60*750000/44100 = 1020 ms; from 0 that is 0xFF with 3 units (768 ms) and 0xFE
    // with 251 (252 ms). Each delay pair counts toward pairs, like a write.
    auto delayTo = [&](int tick) {
        const int64_t ms = (int64_t)tick * 750 * 1000 / kRate;
        int64_t d = ms - msDone;
        while (d > 0) {
            if (d >= 256) {
                const int64_t units = std::min<int64_t>(d / 256, 256);
                data.push_back(0xFF);
                data.push_back((uint8_t)(units - 1));
                d -= units * 256;
            } else {
                data.push_back(0xFE);
                data.push_back((uint8_t)(d - 1));
                d = 0;
            }
            ++pairs;
        }
        msDone = ms;
    };
    for (const TimedWrite& w : writes) {
        delayTo(w.tick);
        data.push_back(code(w.reg));
        data.push_back((uint8_t)w.value);
        ++pairs;
    }
    // Pads the file to the end tick so adplay plays all 100 ticks, 1700 ms.
    delayTo(endTick);
    // Header: version 2.0, pair count, length in ms, then the hardware, format and compression
    // bytes, the short and long delay codes, and the code map.
    fx::Bytes out = fx::bytes("DBRAWOPL");
    put16(out, 2);
    put16(out, 0);
    put32(out, pairs);
    put32(out, (uint32_t)msDone);
    out.push_back(0);   // OPL2
    out.push_back(0);   // interleaved
    out.push_back(0);   // no compression
    out.push_back(0xFE);
    out.push_back(0xFF);
    out.push_back((uint8_t)codemap.size());
    out.insert(out.end(), codemap.begin(), codemap.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<int16_t> wavSamples(const fx::Bytes& wav)
{
    std::vector<int16_t> s;
    // Walks the RIFF chunks after the 12-byte "RIFF", size, "WAVE" header; an odd chunk length is
    // padded by one byte.
    for (size_t pos = 12; pos + 8 <= wav.size();) {
        const uint32_t len = wav[pos + 4] | (wav[pos + 5] << 8) | (wav[pos + 6] << 16) | ((uint32_t)wav[pos + 7] << 24);
        if (memcmp(&wav[pos], "data", 4) == 0) {
            // Stops at the chunk's end or the file's, whichever comes first; no data chunk yields
            // no samples.
            for (size_t i = pos + 8; i + 1 < wav.size() && i + 1 < pos + 8 + len; i += 2)
                s.push_back((int16_t)(wav[i] | (wav[i + 1] << 8)));
            break;
        }
        pos += 8 + len + (len & 1);
    }
    return s;
}

struct Tone {
    double hz = 0;
    double seconds = 0;
};

// Sounding span: 10 ms windows above a fifth of the loudest window; pitch by
// rising zero crossings inside its middle half.
Tone measure(const std::vector<int16_t>& s)
{
    // 441 samples, one 10 ms window.
    const size_t w = kRate / 100;
    std::vector<double> rms;
    for (size_t i = 0; i + w <= s.size(); i += w) {
        double sum = 0;
        for (size_t k = i; k < i + w; ++k)
            sum += (double)s[k] * s[k];
        rms.push_back(std::sqrt(sum / w));
    }
    double peak = 0;
    for (double r : rms)
        peak = std::max(peak, r);
    size_t first = rms.size(), last = 0;
    for (size_t i = 0; i < rms.size(); ++i)
        if (rms[i] > peak / 5) {
            first = std::min(first, i);
            last = i;
        }
    Tone t;
    // No window above a fifth of the peak, as in silence: hz and seconds stay 0.
    if (first >= rms.size())
        return t;
    t.seconds = (double)(last - first + 1) / 100.0;
    // Windows first=0 and last=101 give a=25*441 and b=75*441, skipping the attack and release.
    const size_t a = (first + (last - first) / 4) * w, b = (first + 3 * (last - first) / 4) * w;
    int crossings = 0;
    size_t firstCross = 0, lastCross = 0;
    for (size_t i = a + 1; i < b; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (!crossings)
                firstCross = i;
            lastCross = i;
            ++crossings;
        }
    // Counts whole cycles between the first and last rising crossing: 440 crossings over 44000
    // samples would give 439 cycles, about 440 Hz.
    if (crossings > 1)
        t.hz = (double)(crossings - 1) * kRate / (double)(lastCross - firstCross);
    return t;
}

TEST(adlibCrosscheckTest, AdplayPlaysOurWritesAtOurPitchAndLength)
{
    // Skips the test where adplay is not installed.
    FX_NEED_TOOL(std::system("adplay --version > /dev/null 2>&1") == 0, "adplay");
    fx::DataFolder dir;
    std::vector<TimedWrite> log;
    s_log = &log;
    s_tick = 0;
    adlibRegisterTrace = [](int reg, int value) { s_log->push_back({s_tick, reg, value}); };
    initMusic();
    // A (579, block 4: 439.2 Hz) held 60 ticks, then the end keys it off.
    const fx::Bytes piece = fx::adlibPieceFromText(R"(
        instr 0: 00 21 01 00 f0 0f 3f 21 00 00 f0 0f
        track 0: i0 v0 p0 n49 w60 end
    )");
    AdlibPiece p{piece.data(), piece.size()};
    callMusicDriver(3, &p);
    callMusicDriver(2, nullptr);
    MusicControl start{127, 0x80};
    callMusicDriver(5, &start);
    // Our render: the same ticks through the stream's own path.
    std::vector<int16_t> ours(750 * 100);
    // The second argument is twice the sample count, so 1500 renders exactly one 750-sample tick.
    for (int t = 0; t < 100; ++t) {
        // Set before the render, so every write made during the block is stamped with the tick it
        // ends on.
        s_tick = t + 1;   // the tick at the end of this block
        renderAdlibMusic(ours.data() + 750 * t, 1500);
    }
    adlibRegisterTrace = nullptr;
    shutdownAdlib();

    const auto dro = dir.write("piece.dro", makeDro(log, 100));
    const std::string wav = (dir.path() / "adplay.wav").string();
    const std::string command = "adplay -q -o -O disk -d '" + wav + "' --mono --16bit -f 44100 '" + dro.string() +
                                "' > /dev/null 2>&1";
    // adplay renders mono 16-bit at the same rate, so one measure serves both outputs.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Tone theirs = measure(wavSamples(fx::readFile(wav)));
    const Tone mine = measure(ours);
    ASSERT_GT(mine.hz, 0);
    ASSERT_GT(theirs.hz, 0);
    // Half a percent is about 2.2 Hz; 60 ticks last 1.020 s, and 0.03 s allows three windows of
    // error.
    EXPECT_NEAR(mine.hz, 439.2, 439.2 * 0.005);
    EXPECT_NEAR(theirs.hz, mine.hz, mine.hz * 0.005);
    EXPECT_NEAR(mine.seconds, 60 * 750.0 / kRate, 0.03);
    EXPECT_NEAR(theirs.seconds, mine.seconds, 0.03);
}

} // namespace
