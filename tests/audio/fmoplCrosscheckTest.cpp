// Our OPL2 model against the cycle-accurate OPL3 emulator that AdPlug ships
// (OPL2 mode), fed the same register writes at the chip's own rate.
#include "audio/fmopl.h"

#include <gtest/gtest.h>

#include "fixtures/support.h"

#include <cmath>
#include <complex>
#include <string>
#include <utility>
#include <vector>

#ifdef VREX_HAVE_ADPLUG
#include <adplug/nemuopl.h>
#endif

namespace {

constexpr int kClock = 3579545;
constexpr int kRate = 49716;

using Writes = std::vector<std::pair<int, int>>;

// A program: writes, then samples, then more writes (key off), then samples.
struct Program {
    const char* name;
    Writes start;
    int startSamples;
    Writes later;
    int laterSamples;
    bool checkPitch = true;
    bool checkLevel = true;
};

std::vector<int16_t> renderOurs(const Program& p)
{
    std::vector<int16_t> out(p.startSamples + p.laterSamples);
    EXPECT_EQ(fmoplInit(1, kClock, kRate), 0);
    auto write = [](const Writes& w) {
        for (auto [r, v] : w) {
            fmoplWrite(0, 0, r);
            fmoplWrite(0, 1, v);
        }
    };
    write(p.start);
    fmoplGenerate(0, out.data(), p.startSamples);
    write(p.later);
    if (p.laterSamples)
        fmoplGenerate(0, out.data() + p.startSamples, p.laterSamples);
    fmoplShutdown();
    return out;
}

#ifdef VREX_HAVE_ADPLUG
std::vector<int16_t> renderReference(const Program& p)
{
    CNemuopl opl(kRate);
    opl.init();
    std::vector<int16_t> stereo(2 * (size_t)std::max(p.startSamples, p.laterSamples));
    std::vector<int16_t> out;
    auto run = [&](const Writes& w, int n) {
        for (auto [r, v] : w)
            opl.write(r, v);
        if (n == 0)
            return;
        opl.update(stereo.data(), n);   // interleaved stereo, both sides alike
        for (int i = 0; i < n; ++i)
            out.push_back(stereo[2 * (size_t)i]);
    };
    run(p.start, p.startSamples);
    run(p.later, p.laterSamples);
    return out;
}
#endif

void fft(std::vector<std::complex<double>>& a)
{
    size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> w(std::cos(-2 * M_PI / len), std::sin(-2 * M_PI / len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk(1);
            for (size_t k = 0; k < len / 2; ++k) {
                auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

// Strongest frequency of 32768 samples from `from`, Hann window, parabolic
// interpolation between bins.
double peakHz(const std::vector<int16_t>& s, size_t from)
{
    const size_t n = 32768;
    double mean = 0;
    for (size_t i = 0; i < n && from + i < s.size(); ++i)
        mean += s[from + i] / (double)n;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
        a[i] = from + i < s.size() ? (s[from + i] - mean) * w : 0.0;
    }
    fft(a);
    size_t best = 1;
    for (size_t k = 1; k < n / 2 - 1; ++k)
        if (std::abs(a[k]) > std::abs(a[best]))
            best = k;
    double l = std::abs(a[best - 1]), c = std::abs(a[best]), r = std::abs(a[best + 1]);
    double shift = (l - r) / (2 * (l - 2 * c + r));
    return (best + shift) * kRate / (double)n;
}

double rms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to && i < s.size(); ++i)
        sum += (double)s[i] * s[i];
    return to > from ? std::sqrt(sum / (double)(to - from)) : 0.0;
}

// RMS of 10 ms windows.
std::vector<double> envelope(const std::vector<int16_t>& s)
{
    const size_t w = kRate / 100;
    std::vector<double> e;
    for (size_t i = 0; i + w <= s.size(); i += w)
        e.push_back(rms(s, i, i + w));
    return e;
}

// First window at which the envelope crosses `fraction` of its peak, rising
// (after the start) or falling (after the peak).
int crossing(const std::vector<double>& e, double fraction, bool falling, size_t from = 0)
{
    double top = 0;
    size_t topAt = 0;
    for (size_t i = 0; i < e.size(); ++i)
        if (e[i] > top) {
            top = e[i];
            topAt = i;
        }
    for (size_t i = falling ? std::max(topAt, from) : from; i < e.size(); ++i)
        if (falling ? e[i] < fraction * top : e[i] >= fraction * top)
            return (int)i;
    return -1;
}

// Operator register offsets of channel 0.
constexpr int M = 0x00, C = 0x03;

Writes voice(int modChar, int carChar, int modLevel, int modAdsr, int modSr, int carAdsr, int carSr, int fbCon,
             int fnum, int block, int modWave = 0, int carWave = 0)
{
    return {{0x01, 0x20},         {0x20 + M, modChar}, {0x20 + C, carChar},        {0x40 + M, modLevel},
            {0x40 + C, 0x00},     {0x60 + M, modAdsr}, {0x60 + C, carAdsr},        {0x80 + M, modSr},
            {0x80 + C, carSr},    {0xE0 + M, modWave}, {0xE0 + C, carWave},        {0xC0, fbCon},
            {0xA0, fnum & 0xFF},  {0xB0, 0x20 | (block << 2) | (fnum >> 8)}};
}

Writes sine(int fnum, int block, int wave = 0, int mult = 1)
{
    return voice(0x21, 0x20 | mult, 0x3F, 0xF0, 0x0F, 0xF0, 0x0F, 0x00, fnum, block, 0, wave);
}

Writes keyOff(int fnum, int block) { return {{0xB0, (block << 2) | (fnum >> 8)}}; }

std::vector<Program> programs()
{
    std::vector<Program> p;
    const std::pair<int, int> tones[] = {{0x244, 4}, {0x16B, 2}, {0x1CA, 6}, {0x2AE, 3}, {0x0F0, 7}};
    for (auto [f, b] : tones)
        p.push_back({"tone", sine(f, b), 50000, {}, 0});
    for (int wave = 1; wave < 4; ++wave)
        p.push_back({wave == 1 ? "waveform 1" : wave == 2 ? "waveform 2" : "waveform 3", sine(0x244, 4, wave), 50000, {}, 0});
    p.push_back({"multiplier 3", sine(0x1CA, 3, 0, 3), 50000, {}, 0});
    // Attack 6, decay 5 to sustain level 6, release 6 after key off.
    p.push_back({"adsr", voice(0x21, 0x21, 0x3F, 0xF0, 0x0F, 0x65, 0x66, 0x00, 0x244, 4), 40000,
                 keyOff(0x244, 4), 40000});
    // Percussive (sustain bit clear): fades while held.
    p.push_back({"percussive", voice(0x21, 0x01, 0x3F, 0xF0, 0x0F, 0xF2, 0x25, 0x00, 0x16B, 4), 60000, {}, 0});
    // Key scale rate and key scale level at a high block.
    p.push_back({"ksr ksl", voice(0x21, 0x31, 0x3F, 0xF0, 0x0F, 0x74, 0x46, 0x00, 0x2AE, 6), 40000,
                 keyOff(0x2AE, 6), 20000});
    // Modulator heard beside the carrier, with feedback 5.
    p.push_back({"feedback", voice(0x21, 0x21, 0x00, 0xF0, 0x0F, 0xF0, 0x0F, 0x0B, 0x244, 4), 50000, {}, 0,
                 false});
    // Frequency modulation: modulator x2 into the carrier.
    p.push_back({"fm", voice(0x22, 0x21, 0x18, 0xF0, 0x0F, 0xF0, 0x0F, 0x00, 0x244, 4), 50000, {}, 0});
    // Tremolo and vibrato, deep.
    {
        Writes w = voice(0x21, 0xE1, 0x3F, 0xF0, 0x0F, 0xF0, 0x0F, 0x00, 0x244, 4);
        w.insert(w.begin(), {0xBD, 0xC0});
        p.push_back({"am vibrato", w, 80000, {}, 0});
    }
    // Rhythm mode: every drum keyed, instruments as a music piece sets them.
    {
        Writes w = {{0x01, 0x20}};
        const int ops[] = {0x10, 0x13, 0x11, 0x14, 0x12, 0x15};   // ch 6, 7, 8: mod, car
        for (int op : ops) {
            w.push_back({0x20 + op, 0x01});
            w.push_back({0x40 + op, 0x00});
            w.push_back({0x60 + op, 0xF6});
            w.push_back({0x80 + op, 0x45});
        }
        w.push_back({0xC6, 0x00});
        w.push_back({0xA6, 0x57});
        w.push_back({0xB6, 0x09});
        w.push_back({0xA7, 0x03});
        w.push_back({0xB7, 0x0A});
        w.push_back({0xA8, 0x57});
        w.push_back({0xB8, 0x09});
        const std::pair<const char*, int> drums[] = {{"rhythm all", 0x3F}, {"bass drum", 0x30}, {"snare", 0x28},
                                                     {"tom-tom", 0x24}, {"cymbal", 0x22}, {"hi-hat", 0x21}};
        for (auto [name, bits] : drums) {
            Writes d = w;
            d.push_back({0xBD, bits});
            // All drums at once: the bass drum and tom-tom sum with a phase
            // relation set by when each slot sees its key-on, which differs
            // by design between a per-sample and a per-cycle model; each
            // drum's own level is checked alone.
            p.push_back({name, d, 30000, {{0xBD, 0x20}}, 30000, false, bits != 0x3F});
        }
    }
    return p;
}

TEST(fmoplCrosscheckTest, PitchEnvelopeAndLevelMatchTheCycleAccurateChip)
{
#ifndef VREX_HAVE_ADPLUG
    FX_NEED_TOOL(false, "AdPlug (libadplug-dev, when this was built)");
#else
    for (const Program& p : programs()) {
        std::vector<int16_t> ours = renderOurs(p);
        std::vector<int16_t> ref = renderReference(p);
        ASSERT_EQ(ours.size(), ref.size());
        SCOPED_TRACE(p.name);
        if (p.checkPitch) {
            double a = peakHz(ours, 4000), b = peakHz(ref, 4000);
            EXPECT_NEAR(a, b, b * 0.005) << "peak Hz";
        }
        double ra = rms(ours, 0, ours.size()), rb = rms(ref, 0, ref.size());
        printf("%s: %.2f Hz vs %.2f Hz, RMS %.1f vs %.1f\n", p.name, peakHz(ours, 4000), peakHz(ref, 4000), ra, rb);
        if (p.checkLevel) {
            EXPECT_NEAR(ra, rb, rb * 0.05) << "overall RMS";
        }
        std::vector<double> ea = envelope(ours), eb = envelope(ref);
        for (double fraction : {0.5, 0.9}) {
            int ta = crossing(ea, fraction, false), tb = crossing(eb, fraction, false);
            EXPECT_NEAR(ta, tb, std::max(2.0, tb * 0.05)) << "rise to " << fraction;
        }
        size_t offAt = (size_t)p.startSamples / (kRate / 100);
        for (double fraction : {0.5, 0.1}) {
            int ta = crossing(ea, fraction, true, offAt), tb = crossing(eb, fraction, true, offAt);
            EXPECT_NEAR(ta, tb, std::max(2.0, std::abs(tb) * 0.05)) << "fall to " << fraction;
        }
    }
#endif
}

} // namespace
