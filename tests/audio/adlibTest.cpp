#include "audio/adlib.h"

#include "audio/mixer.h"
#include "platform/osystem.h"

#include "fixtures/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, int>>* s_trace = nullptr;

fx::AdlibPieceOptions opts(std::vector<fx::Bytes> tracks, std::vector<fx::Bytes> instruments = {}, uint8_t depth = 0,
                           uint8_t mode = 1)
{
    fx::AdlibPieceOptions o;
    o.tracks = std::move(tracks);
    o.instruments = std::move(instruments);
    o.depth = depth;
    o.mode = mode;
    return o;
}

// A plain instrument: both operators audible, instant attack, held.
// Level bytes count up to 63, the loudest: the modulator is silent.
const fx::Bytes kOrgan = {0, 0x00, 0x21, 0x00, 0x00, 0xF0, 0x0F, 0x3F, 0x21, 0x00, 0x00, 0xF0, 0x0F};

class AdlibDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_trace = &trace;
        adlibRegisterTrace = [](int reg, int value) { s_trace->push_back({reg, value}); };
        EXPECT_EQ(initMusic(), 0);
        ASSERT_TRUE(adlibRunning);
    }
    void TearDown() override
    {
        adlibRegisterTrace = nullptr;
        shutdownAdlib();
    }
    void start(const fx::AdlibPieceOptions& options)
    {
        piece = fx::makeAdlibPiece(options);
        AdlibPiece p{piece.data(), piece.size()};
        callMusicDriver(3, &p);
        callMusicDriver(2, nullptr);
        MusicControl start{127, 0x80};
        callMusicDriver(5, &start);
        trace.clear();
    }
    // Runs one tick and returns its register writes.
    std::vector<std::pair<int, int>> tick()
    {
        trace.clear();
        callMusicDriver(0, nullptr);
        return trace;
    }
    int query()
    {
        MusicControl q{0, 0x10};
        return callMusicDriver(5, &q);
    }
    static bool has(const std::vector<std::pair<int, int>>& t, int reg, int value)
    {
        return std::find(t.begin(), t.end(), std::make_pair(reg, value)) != t.end();
    }
    static int keyOns(const std::vector<std::pair<int, int>>& t, int channel)
    {
        return (int)std::count_if(t.begin(), t.end(),
                                  [&](auto& w) { return w.first == 0xB0 + channel && (w.second & 0x20); });
    }
    std::vector<std::pair<int, int>> trace;
    fx::Bytes piece;
};

TEST_F(AdlibDriver, RepeatedNoteIsStruckAgain)
{
    start(opts({fx::join({fx::adInstrument(0), fx::adNote(0x20), fx::adWait(1), fx::adNote(0x20),
                                fx::adWait(1), fx::adEnd()})}, {kOrgan}));
    auto first = tick();
    EXPECT_TRUE(has(first, 0x60, 0xF0));   // instrument written
    EXPECT_EQ(keyOns(first, 0), 1);
    auto second = tick();
    // Key off, then the same note on again: octave 2 (block 2), C = 343.
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ(second[0], std::make_pair(0xB0, 0));
    EXPECT_EQ(second[1], std::make_pair(0xA0, 343 & 0xFF));
    EXPECT_EQ(second[2], std::make_pair(0xB0, 0x20 | (2 << 2) | (343 >> 8)));
    EXPECT_FALSE(has(second, 0x60, 0xF0));   // the instrument is not written again
}

TEST_F(AdlibDriver, PitchChangeRetunesWithoutKeyOff)
{
    start(opts({fx::join({fx::adInstrument(0), fx::adNote(0x35), fx::adWait(1), fx::adPitch(12),
                                fx::adWait(1), fx::adEnd()})}, {kOrgan}));
    tick();
    auto t = tick();
    EXPECT_FALSE(has(t, 0xB0, 0));
    int f = 472;   // row 5 (F), step 12
    EXPECT_TRUE(has(t, 0xA0, f & 0xFF));
    EXPECT_TRUE(has(t, 0xB0, 0x20 | (3 << 2) | (f >> 8)));
}

TEST_F(AdlibDriver, AttenuationLowersTheCarrierOnly)
{
    // Channel 0: modulator operator 0, carrier operator 3; level register
    // 0x40 + operator holds 63 minus the scaled level.
    fx::Bytes bothLoud = kOrgan;
    bothLoud[1] = 0x3F;
    start(opts({fx::join({fx::adInstrument(0), fx::adVolume(27), fx::adNote(0x20), fx::adWait(1), fx::adVolume(0),
                                fx::adWait(1), fx::adEnd()})}, {bothLoud}));
    auto t = tick();
    EXPECT_TRUE(has(t, 0x43, 63 - (63 * 100 * 2 + 127) / 254));   // 127 - 27
    EXPECT_TRUE(has(t, 0x40, 0));                                  // the modulator keeps the channel volume
    t = tick();
    EXPECT_TRUE(has(t, 0x43, 0));   // back to the loudest
}

TEST_F(AdlibDriver, WaitsOfZeroOrLessRunOnTheNextTick)
{
    start(opts({fx::join({fx::adNote(0x20), fx::adWait(3), fx::adNote(0x21), fx::adWait(0), fx::adNote(0x22),
                                fx::adWait(-5), fx::adNote(0x23), fx::adWait(2), fx::adEnd()})}));
    std::vector<int> strikes;
    for (int i = 1; i <= 8; ++i)
        if (keyOns(tick(), 0) > 0)
            strikes.push_back(i);
    EXPECT_EQ(strikes, (std::vector<int>{1, 4, 5, 6}));
}

TEST_F(AdlibDriver, QueryCountsTheNotesOfRunningChannels)
{
    start(opts({fx::join({fx::adNote(0x20), fx::adNote(0x21), fx::adWait(1), fx::adNote(0x22), fx::adWait(1),
                                fx::adEnd()}),
                      {},
                      fx::join({fx::adNote(0x20), fx::adWait(5), fx::adEnd()})}));
    EXPECT_EQ(query(), 0);
    tick();
    EXPECT_EQ(query(), 2);
    tick();
    EXPECT_EQ(query(), 3);
    tick();   // channel 0 ends; channel 2 still waits
    EXPECT_EQ(query(), 1);
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(query(), -1);
    // Stop: every channel with a track is keyed off at its next update.
    start(opts({fx::join({fx::adNote(0x20), fx::adWait(50), fx::adEnd()})}));
    tick();
    MusicControl stop{0, 0x40};
    callMusicDriver(5, &stop);
    EXPECT_EQ(query(), -1);
    auto t = tick();
    EXPECT_TRUE(has(t, 0xB0, 0));
}

TEST_F(AdlibDriver, RhythmTomTomAlsoTunesTheSnareChannel)
{
    std::vector<fx::Bytes> tracks(11);
    tracks[8] = fx::join({fx::adNote(0x34), fx::adWait(1), fx::adEnd()});
    start(opts(tracks, {}, 0xC0, 0));
    auto t = tick();
    int f8 = 433;   // tom-tom: E (row 4), octave 3
    int f7 = 650;   // snare channel: (4 + 7) % 12 = B, octave 0
    EXPECT_TRUE(has(t, 0xA8, f8 & 0xFF));
    EXPECT_TRUE(has(t, 0xB8, (3 << 2) | (f8 >> 8)));   // no key-on bit: the rhythm register keys it
    EXPECT_TRUE(has(t, 0xA7, f7 & 0xFF));
    EXPECT_TRUE(has(t, 0xB7, f7 >> 8));                // octave 0
    // The tom-tom bit goes off, then on, with rhythm mode and the depths kept.
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[t.size() - 2], std::make_pair(0xBD, 0xE0));
    EXPECT_EQ(t[t.size() - 1], std::make_pair(0xBD, 0xE4));
}

TEST_F(AdlibDriver, SequencerTicksEvery750SamplesWhateverTheRequestSize)
{
    fx::Bytes track;
    for (int i = 0; i < 40; ++i)
        track = fx::join({track, fx::adNote(0x24), fx::adWait(1)});
    track = fx::join({track, fx::adEnd()});
    start(opts({track}));
    std::vector<int16_t> buffer(1000);
    int rendered = 0;
    auto renderSamples = [&](int n) {
        while (n > 0) {
            int k = std::min(n, 333);
            renderAdlibMusic(buffer.data(), 2 * k);
            n -= k;
            rendered += k;
        }
    };
    renderSamples(7499);
    EXPECT_EQ(keyOns(trace, 0), 9);
    renderSamples(1);
    EXPECT_EQ(keyOns(trace, 0), 10);
}

TEST_F(AdlibDriver, TrackRunningOffThePieceStops)
{
    // Commands without an end-of-group mark up to the end of the piece.
    fx::Bytes track = fx::join({fx::adNote(0x24), fx::adNote(0x25), fx::adNote(0x26)});
    start(opts({track}));
    fx::LogCapture log;
    tick();
    reportAdlibFaults();
    EXPECT_TRUE(log.contains("[MUSIC] AdLib track of channel 0 runs past the piece: stopped\n")) << log.text();
    EXPECT_EQ(query(), -1);
    // A wait whose third byte lies past the end reads it as 0.
    fx::Bytes cut = fx::join({fx::adNote(0x24), fx::Bytes{0x81, 0x05}});
    start(opts({cut}));
    tick();
    EXPECT_EQ(query(), 1);
}

TEST_F(AdlibDriver, ShortPieceAndOutOfRangeInstrumentAreRefused)
{
    // A piece plays, then a refused one takes its place: nothing of the
    // first stays reachable once its bytes are gone.
    start(opts({fx::join({fx::adNote(0x24), fx::adWait(2), fx::adNote(0x25), fx::adWait(2), fx::adEnd()})}));
    tick();
    fx::LogCapture log;
    fx::Bytes tiny(20, 0);
    AdlibPiece p{tiny.data(), tiny.size()};
    callMusicDriver(3, &p);
    piece.assign(piece.size(), 0xEE);
    piece.clear();
    piece.shrink_to_fit();
    MusicControl restart{127, 0x80};
    callMusicDriver(5, &restart);
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(query(), -1);
    EXPECT_TRUE(log.contains("[MUSIC] AdLib piece of 20 bytes is too short\n"));
    start(opts({fx::join({fx::adInstrument(9), fx::adNote(0x24), fx::adWait(1), fx::adEnd()})}, {kOrgan}));
    tick();
    reportAdlibFaults();
    EXPECT_TRUE(log.contains("[MUSIC] AdLib instrument 9 lies outside the piece\n")) << log.text();
}

TEST_F(AdlibDriver, BadPieceIsLoggedOnceByTheGameThread)
{
    // The piece has no instruments. Channel 0 changes instrument every tick;
    // channel 1, the piece's last bytes, runs off it at once.
    fx::Bytes swaps;
    for (int i = 0; i < 20; ++i)
        swaps = fx::join({swaps, fx::adInstrument(uint8_t(40 + i % 2)), fx::adNote(0x24), fx::adWait(1)});
    const fx::Bytes runaway = fx::join({fx::adNote(0x30), fx::adNote(0x31)});
    start(opts({fx::join({swaps, fx::adEnd()}), runaway}));
    fx::LogCapture log;
    // The audio thread holds the locks while it ticks: it prints nothing.
    std::thread audio([] {
        std::vector<int16_t> buffer(750);
        for (int t = 0; t < 30; ++t)
            renderAdlibMusic(buffer.data(), 1500);
    });
    audio.join();
    EXPECT_EQ(log.text(), "");
    reportAdlibFaults();
    reportAdlibFaults();
    EXPECT_EQ(log.text(), "[MUSIC] AdLib track of channel 1 runs past the piece: stopped\n"
                          "[MUSIC] AdLib instrument 40 lies outside the piece\n");
    // Played again without a new load: already told.
    MusicControl restart{127, 0x80};
    callMusicDriver(5, &restart);
    for (int t = 0; t < 5; ++t)
        tick();
    reportAdlibFaults();
    const std::string text = log.text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

TEST_F(AdlibDriver, SilentWithoutTheChip)
{
    shutdownAdlib();
    std::vector<int16_t> buffer(100, 7);
    renderAdlibMusic(buffer.data(), 200);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 100);
}

TEST_F(AdlibDriver, GameThreadAndAudioThreadShareTheDriver)
{
    // Channels 0-2 strike one note each, then wait far longer than the test runs.
    std::vector<fx::Bytes> tracks;
    for (uint8_t ch = 0; ch < 3; ++ch)
        tracks.push_back(fx::join({fx::adInstrument(0), fx::adNote(uint8_t(0x20 + ch)), fx::adWait(30000), fx::adEnd()}));
    fx::Bytes bytes = fx::makeAdlibPiece(opts(tracks, {kOrgan}));
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<int16_t> buffer(512);
        while (!done)
            renderAdlibMusic(buffer.data(), 1024);
    });
    // The game thread reloads, restarts and stops while the audio thread
    // ticks: every answer must be one a single thread could give.
    for (int i = 0; i < 300; ++i) {
        AdlibPiece p{bytes.data(), bytes.size()};
        callMusicDriver(3, &p);
        callMusicDriver(2, nullptr);
        MusicControl start{100, 0x80};
        callMusicDriver(5, &start);
        const int playing = query();
        EXPECT_TRUE(playing == 0 || playing == 1) << "iteration " << i << ": " << playing;
        if (i % 3 == 1) {
            MusicControl stop{0, 0x40};
            callMusicDriver(5, &stop);
            EXPECT_EQ(query(), -1) << "iteration " << i;
        }
        if (HasFailure())
            break;   // the audio thread is still to be joined
    }
    // The last start stands: the audio thread's ticks strike the three notes.
    int playing = 0;
    for (int wait = 0; wait < 1000 && playing != 1; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        playing = query();
    }
    done = true;
    audio.join();
    EXPECT_EQ(playing, 1);
    // Channel c holds its note keyed on: octave 2, C, C# and D.
    std::vector<std::pair<int, int>> last;
    for (int reg : {0xA0, 0xA1, 0xA2, 0xB0, 0xB1, 0xB2}) {
        auto it = std::find_if(trace.rbegin(), trace.rend(), [&](auto& w) { return w.first == reg; });
        last.push_back(it == trace.rend() ? std::make_pair(reg, -1) : *it);
    }
    const std::vector<std::pair<int, int>> held = {{0xA0, 343 & 0xFF}, {0xA1, 364 & 0xFF}, {0xA2, 385 & 0xFF},
                                                   {0xB0, 0x29},       {0xB1, 0x29},       {0xB2, 0x29}};
    EXPECT_EQ(last, held);
}

TEST(adlibOutputTest, StreamPlaysOnTheMusicBus)
{
    initCaptureAudio(44100);
    osystem_updateAudioVolumes();
    initMusic();
    fx::Bytes bytes = fx::makeAdlibPiece(
        opts({fx::join({fx::adInstrument(0), fx::adNote(0x44), fx::adWait(100), fx::adEnd()})}, {kOrgan}));
    AdlibPiece p{bytes.data(), bytes.size()};
    callMusicDriver(3, &p);
    callMusicDriver(2, nullptr);
    MusicControl c{127, 0x80};
    callMusicDriver(5, &c);
    std::string text;
    {
        fx::LogCapture log;
        startAdlibOutput();
        startAdlibOutput();   // still playing: nothing
        text = log.text();
    }
    EXPECT_EQ(text, "[MUSIC] AdLib output started (44100 Hz)\n");
    std::vector<float> out(2 * 4096);
    soloudEngine->mix(out.data(), 4096);
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
    osystem_shutdownAudio();
    shutdownAdlib();
}

} // namespace
