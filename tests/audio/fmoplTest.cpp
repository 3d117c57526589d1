#include "audio/fmopl.h"

#include "fixtures/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kClock = 3579545;
constexpr int kNativeRate = 49716;   // clock / 72: one sample per chip cycle

struct Opl {
    explicit Opl(int rate = kNativeRate) { EXPECT_EQ(fmoplInit(1, kClock, rate), 0); }
    ~Opl() { fmoplShutdown(); }
    void write(int reg, int value)
    {
        fmoplWrite(0, 0, reg);
        fmoplWrite(0, 1, value);
    }
    std::vector<int16_t> render(int count)
    {
        std::vector<int16_t> out(count);
        fmoplGenerate(0, out.data(), count);
        return out;
    }
    // Channel ch (0..8) as a plain sine: modulator silent, carrier at full
    // level with instant attack and sustain.
    void sineVoice(int ch, int fnum, int block, int carrierAr = 15)
    {
        static const int offsets[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
        int mod = offsets[ch], car = mod + 3;
        write(0x20 + mod, 0x21);
        write(0x20 + car, 0x21);
        write(0x40 + mod, 0x3F);
        write(0x40 + car, 0x00);
        write(0x60 + mod, 0xF0);
        write(0x60 + car, (carrierAr << 4) | 0x0);
        write(0x80 + mod, 0x0F);
        write(0x80 + car, 0x0F);
        write(0xC0 + ch, 0x00);
        write(0xA0 + ch, fnum & 0xFF);
        write(0xB0 + ch, 0x20 | (block << 2) | (fnum >> 8));
    }
};

int peak(const std::vector<int16_t>& s, size_t from = 0)
{
    int m = 0;
    for (size_t i = from; i < s.size(); ++i)
        m = std::max(m, std::abs((int)s[i]));
    return m;
}

// Frequency from rising zero crossings over the whole buffer.
double zeroCrossingHz(const std::vector<int16_t>& s, int rate, size_t from)
{
    size_t first = 0, last = 0, count = 0;
    for (size_t i = from + 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (count == 0)
                first = i;
            last = i;
            ++count;
        }
    }
    return count < 2 ? 0.0 : (count - 1) * (double)rate / (double)(last - first);
}

TEST(fmoplTest, ResetChipRendersExactSilence)
{
    Opl opl;
    std::vector<int16_t> out = opl.render(5000);
    EXPECT_EQ(peak(out), 0);
}

TEST(fmoplTest, OnlyOneChipSetAtATime)
{
    EXPECT_EQ(fmoplInit(1, kClock, 44100), 0);
    EXPECT_EQ(fmoplInit(1, kClock, 44100), -1);
    fmoplShutdown();
    EXPECT_EQ(fmoplInit(0, kClock, 44100), -1);
    EXPECT_EQ(fmoplInit(kFmoplMaxChips + 1, kClock, 44100), -1);
    EXPECT_EQ(fmoplInit(2, kClock, 44100), 0);
    fmoplShutdown();
    // Calls on chips that do not exist do nothing.
    int16_t s[4] = {1, 2, 3, 4};
    fmoplGenerate(0, s, 4);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(fmoplWrite(3, 1, 0x20), 0);
}

TEST(fmoplTest, ToneHasTheChipsPitchAtAnyRate)
{
    struct Case {
        int fnum, block, mult, rate;
    };
    const Case cases[] = {{0x244, 4, 1, kNativeRate}, {0x16B, 2, 1, 44100}, {0x2AE, 5, 1, 48000},
                          {0x1CA, 3, 2, 22050}, {0x100, 6, 4, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fnum);
        Opl opl(c.rate);
        opl.sineVoice(0, c.fnum, c.block);
        opl.write(0x23, 0x20 | c.mult);
        std::vector<int16_t> out = opl.render(c.rate);
        double expected = c.fnum * (kClock / 72.0) / std::pow(2.0, 20 - c.block) * c.mult;
        EXPECT_NEAR(zeroCrossingHz(out, c.rate, 2000), expected, expected * 0.002);
        EXPECT_NEAR(peak(out, 2000), 4084, 60);
    }
}

TEST(fmoplTest, UnknownLowRegistersAreLogged)
{
    Opl opl;
    fx::LogCapture log;
    opl.write(0x05, 1);
    opl.write(0x1F, 1);
    opl.write(0x01, 0x20);   // known: no line
    opl.write(0x08, 0x40);
    opl.write(0xF6, 1);      // no operator slot: ignored silently
    opl.write(0xA9, 1);      // channel above 8: ignored silently
    EXPECT_EQ(log.text(), "[FMOPL] write to unknown register: 05\n[FMOPL] write to unknown register: 1f\n");
}

TEST(fmoplTest, AttackRateZeroNeverSoundsAndRateFifteenIsInstant)
{
    {
        Opl opl;
        opl.sineVoice(0, 0x244, 4, 0);
        EXPECT_EQ(peak(opl.render(20000)), 0);
    }
    {
        Opl opl;
        opl.sineVoice(0, 0x244, 4, 15);
        std::vector<int16_t> out = opl.render(200);
        EXPECT_GT(peak(out), 4000);
    }
}

TEST(fmoplTest, SecondKeyBitDoesNotRestartTheNote)
{
    // The bass drum's carrier is keyed by its channel, then again by the
    // rhythm register: the phase and the envelope go on, so the output is the
    // same as with rhythm mode switched on without the bass drum bit.
    auto run = [](int bd) {
        Opl opl;
        opl.sineVoice(6, 0x244, 4);
        opl.render(1000);
        opl.write(0xBD, bd);
        return opl.render(50);
    };
    std::vector<int16_t> keyedTwice = run(0x30);
    std::vector<int16_t> keyedOnce = run(0x20);
    EXPECT_EQ(keyedTwice, keyedOnce);
    EXPECT_NE(peak(keyedTwice), 0);
}

TEST(fmoplTest, RhythmModeStillKeysThroughTheChannelRegister)
{
    Opl opl;
    opl.write(0xBD, 0x20);
    opl.sineVoice(8, 0x244, 4);   // tom-tom (channel 8 operator 0) keyed by 0xB8
    opl.write(0x40 + 18, 0x00);
    opl.write(0x60 + 18, 0xF0);
    EXPECT_GT(peak(opl.render(2000)), 0);
}

TEST(fmoplTest, SumsPastFullScaleClipInsteadOfWrapping)
{
    Opl opl;
    for (int ch = 0; ch < 9; ++ch)
        opl.sineVoice(ch, 0x200, 4);
    std::vector<int16_t> out = opl.render(4000);
    int top = 0, bottom = 0;
    for (int16_t s : out) {
        top += s == 32767;
        bottom += s == -32768;
    }
    EXPECT_GT(top, 10);
    EXPECT_GT(bottom, 10);
    // Around a clipped peak the signal stays high: no wrap to the other sign.
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_LT(std::abs(out[i] - out[i - 1]), 20000) << i;
}

} // namespace
