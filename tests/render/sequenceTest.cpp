/*
 * These tests cover sequence playback: delta decoding, palette blending and sequence names per
 * game, then playing PAK sequences and the ending. The playing fixture writes PAK files into a
 * temporary data folder and points `dataFolderPath` at it. It replaces the frame-start hook with a
 * fake clock that counts one tick per call and can press key 27 from a chosen tick on, and a frame
 * hook keeps a copy of each 64000-byte picture shown. Tick counts, recorded pictures and log lines
 * are then compared with exact expectations. TearDown restores the saved hooks, because they are
 * globals shared with every later test.
 */
#include "render/sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "fixtures/pak.h"
#include "fixtures/sprites.h"
#include "image.h"
#include "audio/samples.h"
#include "life/lifeRoutines.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "render/frame.h"
#include "render/screenEffects.h"
#include "world/gameTime.h"
#include "world/room.h"

namespace {

// --- Deltas and palettes ---

TEST(SequenceDeltaTest, RecordsCoverPixelsFromTheFirstOnAndZeroLeavesThem)
{
    struct Case {
        const char* what;
        fx::Bytes delta;
        // Each record picks up at the pixel where the previous one stopped. Ops 1 and 2 write one
        // value byte once or twice, op 3 takes an 8-bit count, and ops 4 and up take a 16-bit
        // little-endian count, so 0x2C, 0x01 is 300 and covers pixels 0 to 299. A value of 0 skips
        // the pixels without writing them.
        std::vector<std::pair<int32_t, uint8_t>> expected;   // first pixels after the delta, over 5s
    };
    const Case cases[] = {
        {"op 1: one pixel", {1, 9, 0}, {{0, 9}, {1, 5}}},
        {"op 2: two pixels", {2, 9, 0}, {{0, 9}, {1, 9}, {2, 5}}},
        {"op 3: a run of n8", {3, 3, 9, 0}, {{2, 9}, {3, 5}}},
        {"op 4 and up: a run of n16", {7, 0x2C, 0x01, 9, 0}, {{299, 9}, {300, 5}}},
        {"op 255 too", {255, 2, 0, 9, 0}, {{1, 9}, {2, 5}}},
        {"value 0 is transparent but moves on", {3, 2, 0, 1, 9, 0}, {{0, 5}, {1, 5}, {2, 9}, {3, 5}}},
        {"op 0 ends the delta", {1, 9, 0, 1, 8}, {{0, 9}, {1, 5}}},
        {"a record cut at the delta's end is not applied", {1, 9, 3, 4}, {{0, 9}, {1, 5}}},
        {"a count cut at the delta's end", {1, 9, 4, 200}, {{0, 9}, {1, 5}}},
        {"no end marker: stops at the last byte", {2, 9}, {{1, 9}, {2, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> picture(64000, 5);
        decodeSequenceDelta(c.delta.data(), c.delta.size(), picture.data());
        for (const auto& [at, value] : c.expected) EXPECT_EQ(picture[size_t(at)], value) << at;
    }
}

TEST(SequenceDeltaTest, WritingStopsAtThePicturesEnd)
{
    // 63,999 pixels skipped, then a run of 10: only the last pixel is written.
    const fx::Bytes delta = fx::makeDelta({{4, 63999, 0}, {3, 10, 7}, {1, 0, 8}});
    // The picture has 16 spare bytes, so any write past pixel 63999 would show up as a changed 5.
    std::vector<uint8_t> picture(64000 + 16, 5);
    decodeSequenceDelta(delta.data(), delta.size(), picture.data());
    EXPECT_EQ(picture[63998], 5);
    EXPECT_EQ(picture[63999], 7);
    for (size_t i = 64000; i < picture.size(); ++i) EXPECT_EQ(picture[i], 5) << i;
}

TEST(SequencePaletteTest, BlendTruncatesTowardTheColour)
{
    uint8_t palette[768] = {};
    palette[0] = 100;
    palette[1] = 10;
    palette[2] = 255;
    const uint8_t colour[3] = {255, 240, 0};
    uint8_t out[768];
    blendPalette(palette, colour, 0.5f, out);
    EXPECT_EQ(out[0], 177);   // 155 x 0.5 + 100 = 177.5
    // (240 - 10) x 0.5 + 10 = 125.
    EXPECT_EQ(out[1], 125);
    EXPECT_EQ(out[2], 127);   // -127.5 + 255 = 127.5
    blendPalette(palette, colour, 1.0f, out);
    // At 1.0 the result equals the colour. Entry 1 of the palette is all zero, so it becomes
    // exactly 255, 240, 0.
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[4], 240);
    EXPECT_EQ(out[5], 0);
    blendPalette(palette, colour, 0.0f, out);
    // At 0.0 the output must equal the palette byte for byte.
    EXPECT_EQ(0, memcmp(out, palette, 768));
}

TEST(SequenceNameTest, NamesByGame)
{
    struct Case {
        int game, index;
        const char* name;
    };
    const Case cases[] = {
        {0, 0, ""},  {1, 0, "PERE"}, {1, 1, ""},    {2, 0, "BATL"}, {2, 12, "MER"},
        {2, 32, "LAST"}, {2, 33, ""}, {2, -1, ""}, {3, 0, "AN0"},  {3, 63, "AN63"},
        {3, 64, ""}, {4, 0, ""},
    };
    for (const Case& c : cases) {
        gameId = c.game;
        EXPECT_EQ(getSequenceName(c.index), c.name) << c.game << " " << c.index;
    }
}

// --- Playing ---

// The fake clock: one tick a frame; key set from frame keyAt on.
int32_t s_frames = 0;
int32_t s_keyAt = -1;
// Each call counts one frame and reports one tick. From tick `s_keyAt` on it keeps setting key 27,
// which the playing code takes as a key press.
int32_t fakeStartFrame()
{
    ++s_frames;
    if (s_keyAt >= 0 && s_frames >= s_keyAt) key = 27;
    return 1;
}

std::vector<fx::Bytes> s_shown;
// The first two arguments are ignored, and only the 64000-byte picture is kept.
void recordFrame(int32_t, int32_t, const uint8_t* picture) { s_shown.emplace_back(picture, picture + 64000); }

class SequenceTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    ScreenEffects effects;
    fx::DataFolder data;
    // This copy is taken when the fixture is built, before SetUp replaces the hooks, so TearDown
    // can put back whatever was there before.
    FrameStepHooks savedHooks = frameStepHooks;

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        fx::useSceneTargets(effects, 640, 400, false);
        dataFolderPath = data.str() + "/";
        // The screen buffer and `Aux` are allocated only when missing and are then kept across
        // tests.
        if (!screenBuffer) allocateScreenBuffer();
        if (!Aux) Aux = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
        frameStepHooks.startFrame = fakeStartFrame;
        frameStepHooks.endFrame = nullptr;
        hookOptionsActive = nullptr;
        s_frames = 0;
        s_keyAt = -1;
        key = 0;
        s_shown.clear();
        hookSequenceFrame = recordFrame;
        sequenceSampleCount = 0;
        documentShown = false;
        cameraSetupNeeded = 0;
    }
    void TearDown() override
    {
        frameStepHooks = savedHooks;
        hookSequenceFrame = nullptr;
        hookScreenPictureLoaded = nullptr;
        key = 0;
        dataFolderPath.clear();
    }
    // Entry 0 (picture of 1s), a whole picture of 2s, a delta writing 3s
    // over the first 10 pixels.
    void writeSequence(const char* name, uint16_t frameCount)
    {
        // The frame count stored in entry 0 may differ from the number of entries written. One
        // test gives 7 with only three entries.
        data.write(std::string(name) + ".PAK",
                   fx::makePak({{fx::sequenceFirstEntry(fx::rampPalette(), fx::filledPicture(1), frameCount)},
                                {fx::sequenceWholeEntry(2)},
                                {fx::sequenceDeltaEntry({{3, 10, 3}})}}));
    }
};

TEST_F(SequenceTest, PassesShowEveryFrameAndLastTheGamesMinimumTicks)
{
    struct Case {
        int game;
        const char* name;
        int32_t ticksPerFrame;
    };
    for (const Case& c : {Case{2, "BATL", 4}, Case{3, "AN0", 5}}) {
        SCOPED_TRACE(c.game);
        gameId = c.game;
        writeSequence(c.name, 3);
        s_frames = 0;
        s_shown.clear();
        fx::LogCapture log;
        playSequence(0, 0, 3);
        EXPECT_TRUE(log.contains(std::string("[SEQ] Playing sequence: ") + c.name + " (fade 0, times 3)\n"));
        EXPECT_TRUE(log.contains(std::string("[SEQ] Sequence ") + c.name + ": 9 of 3 frames shown\n")) << log.text();
        // Three frames played three times makes 9 frames shown. At 4 ticks each in game 2 that is
        // 36 ticks, and at 5 ticks each in game 3 it is 45.
        EXPECT_EQ(s_frames, 9 * c.ticksPerFrame);
        ASSERT_EQ(s_shown.size(), 9u);
        EXPECT_EQ(s_shown[0][0], 1);
        EXPECT_EQ(s_shown[1][0], 2);
        EXPECT_EQ(s_shown[2][9], 3) << "the delta over the whole picture";
        EXPECT_EQ(s_shown[2][10], 2);
        EXPECT_EQ(s_shown[3][9], 1) << "each pass starts from entry 0";
        // After playing, `cameraSetupNeeded` must read 2 and `documentShown` must be false.
        EXPECT_EQ(cameraSetupNeeded, 2);
        EXPECT_FALSE(documentShown);
    }
}

TEST_F(SequenceTest, AKeyInTheSecondPassStopsEverything)
{
    gameId = 2;
    writeSequence("BATL", 3);
    // The first pass takes ticks 1 to 12 and the second pass's frame 0 takes ticks 13 to 16. The
    // key then arrives at tick 18, inside frame 1 of the second pass, so 3 + 2 = 5 frames show and
    // play stops after 18 ticks.
    s_keyAt = 4 * 4 + 2;   // during frame 1 of the second pass
    fx::LogCapture log;
    playSequence(0, 0, 3);
    EXPECT_TRUE(log.contains("[SEQ] Sequence BATL: 5 of 3 frames shown, skipped with a key\n")) << log.text();
    EXPECT_EQ(s_frames, 18);
}

// The fade's frames show as extra frames of the fake clock.
TEST_F(SequenceTest, FadeBitsFadeInOnlyTheCallsVeryFirstFrame)
{
    gameId = 2;
    writeSequence("BATL", 3);
    struct Case {
        int32_t fade, times, frames;
    };
    // 4 ticks a frame shown; the fade in takes 16 frames, the fade out 17.
    const Case cases[] = {{0, 1, 12}, {2, 1, 28}, {4, 2, 40}, {6, 2, 40}, {1, 1, 29}, {3, 1, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fade);
        s_frames = 0;
        playSequence(0, c.fade, c.times);
        EXPECT_EQ(s_frames, c.frames) << c.times;
    }
}

TEST_F(SequenceTest, SampleTriggersPlayAtTheirFrames)
{
    gameId = 2;
    writeSequence("BATL", 3);
    // Each trigger pairs a frame with a sample number. Triggers for frame 1 must be logged in
    // array order (77 then 79) before the one for frame 2 (78). The fourth entry lies beyond
    // `sequenceSampleCount`, so it must never play.
    sequenceSamples[0] = {2, 78};
    sequenceSamples[1] = {1, 77};
    sequenceSamples[2] = {1, 79};
    sequenceSamples[3] = {0, 80};   // past the count
    sequenceSampleCount = 3;
    fx::LogCapture log;
    playSequence(0, 0, 1);
    const std::string text = log.text();
    const size_t a = text.find("Sample missing 77 "), b = text.find("Sample missing 79 "),
                 c = text.find("Sample missing 78 ");
    ASSERT_NE(a, std::string::npos) << text;
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(text.find("Sample missing 80 "), std::string::npos);
    // The sample count is global, so it is cleared to keep later tests from playing these
    // triggers.
    sequenceSampleCount = 0;
}

TEST_F(SequenceTest, FewerEntriesThanFramesStopsAfterTheLast)
{
    gameId = 2;
    writeSequence("BATL", 7);
    fx::LogCapture log;
    playSequence(0, 0, 2);
    // Entry 0 claims 7 frames, but only three entries exist. Play stops after the third entry, the
    // second pass never runs, and the log reports 3.
    EXPECT_TRUE(log.contains("[SEQ] Sequence BATL: 3 of 3 frames shown\n")) << log.text();
}

TEST_F(SequenceTest, UnknownSequencesAreLoggedAndIgnored)
{
    gameId = 1;
    fx::LogCapture log;
    // Game 1 has no sequence at index 3. Nothing is played and no tick passes.
    playSequence(3, 0, 1);
    EXPECT_TRUE(log.contains("[SEQ] No sequence 3 in this game\n"));
    EXPECT_EQ(s_frames, 0);
}

TEST_F(SequenceTest, FirstEntryPaletteBecomesTheCurrentOne)
{
    gameId = 2;
    writeSequence("BATL", 1);
    playSequence(0, 0, 1);
    // 6-bit components widened: entry 5 is (15, 16, 17).
    EXPECT_EQ(currentPalette[15], 15 * 255 / 63);
    EXPECT_EQ(currentPalette[17], 17 * 255 / 63);
}

using SequenceDeathTest = SequenceTest;

TEST_F(SequenceDeathTest, OversizedOrShortEntriesAreUnreadable)
{
    // The threadsafe style runs each death test in a fresh process, because a forked copy would
    // carry this fixture's renderer and globals. Each bad archive must end that process with exit
    // code 1.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    gameId = 2;
    struct Case {
        const char* what;
        std::vector<fx::PakEntry> entries;
    };
    const Case cases[] = {
        {"entry 0 under 64,770 bytes", {{fx::Bytes(64769, 1)}}},
        {"a frame larger than the buffer",
         {{fx::sequenceFirstEntry(fx::rampPalette(), fx::filledPicture(1), 2)}, {fx::Bytes(64801, 1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data.write("BATL.PAK", fx::makePak(c.entries));
        EXPECT_EXIT(playSequence(0, 0, 1), ::testing::ExitedWithCode(1), "");
    }
}

// --- The ending ---

TEST_F(SequenceTest, EndingBurnsTheTreeOverTheBasePicture)
{
    gameId = 0;
    const fx::Bytes palette(768, 100);
    // The base entry is a palette of 100s with a picture of 4s. Flame 1 writes 6 to pixels 0 and
    // 1. Flame 2 skips pixel 0 and writes 7 to pixel 1.
    data.write("ENDSEQ.PAK", fx::makePak({{fx::endingBaseEntry(palette, fx::filledPicture(4))},
                                          {fx::makeDelta({{2, 0, 6}})},
                                          {fx::makeDelta({{1, 0, 0}, {1, 0, 7}})}}));
    std::vector<std::string> loaded;
    hookScreenPictureLoaded = [](const char* archive, int32_t entry, const uint8_t* picture) {
        EXPECT_EQ(picture[0], 4);
        EXPECT_STREQ(archive, "ENDSEQ");
        EXPECT_EQ(entry, 0);
    };
    memset(currentPalette, 9, 768);
    fx::LogCapture log;
    playEnding();
    EXPECT_TRUE(log.contains("[SEQ] Ending: the tree burns (2 flame frames)\n")) << log.text();
    // The last flame: pixel 0 left as the base, pixel 1 the flame.
    EXPECT_EQ(Aux[0], 4);
    EXPECT_EQ(Aux[1], 7);
    EXPECT_EQ(Aux[2], 4);
    // After the ending, `cameraSetupNeeded` must read 1 and `timerFreezeDepth` must be back to 0.
    EXPECT_EQ(cameraSetupNeeded, 1);
    EXPECT_EQ(timerFreezeDepth, 0);
    EXPECT_FALSE(documentShown);
    // 30 darkening frames, 2 flames of 4 ticks, 15 + 60 flash frames, 20 held.
    EXPECT_EQ(s_frames, 30 + 8 + 75 + 20);
}

// This lives at namespace scope because the hook below is a lambda that captures nothing.
fx::Bytes s_darkened;
TEST_F(SequenceTest, EndingDarkensAShortPictureBlackBelow)
{
    gameId = 0;
    data.write("ENDSEQ.PAK", fx::makePak({{fx::endingBaseEntry(fx::Bytes(768, 1), fx::filledPicture(4))},
                                          {fx::makeDelta({})}}));
    std::vector<fx::PakEntry> cameras(8, fx::PakEntry{fx::Bytes(16, 0)});
    cameras[7].bytes = fx::Bytes(1000, 5);
    data.write("CAMERA06.PAK", fx::makePak(cameras));
    // `Aux` is filled with 9s. Every pixel past the entry's 1000 bytes must then come out 0, not
    // 9.
    memset(Aux, 9, kAuxBufferBytes);   // the last camera's picture
    s_darkened.clear();
    hookScreenPictureLoaded = [](const char* archive, int32_t, const uint8_t* picture) {
        if (strcmp(archive, "CAMERA06") == 0) s_darkened.assign(picture, picture + 64000);
    };
    fx::LogCapture log;
    playEnding();
    EXPECT_TRUE(log.contains("[SEQ] Ending: CAMERA06 entry 7 holds 1000 bytes of 64000; the rest is black\n"))
        << log.text();
    ASSERT_EQ(s_darkened.size(), 64000u);
    EXPECT_EQ(s_darkened[999], 5);
    // The 64000 - 1000 = 63000 pixels past the entry's data must all be 0.
    EXPECT_EQ(std::count(s_darkened.begin() + 1000, s_darkened.end(), 0), 63000);
}

TEST_F(SequenceTest, EndingWithoutItsFilesIsSkipped)
{
    struct Case {
        const char* what;
        int game;
        std::vector<fx::PakEntry> entries;   // empty: no ENDSEQ.PAK
        const char* line;
    };
    const Case cases[] = {
        {"no ENDSEQ", 0, {}, "[SEQ] Ending: ENDSEQ.PAK missing\n"},
        {"one entry only", 0, {{fx::endingBaseEntry(fx::Bytes(768, 1), fx::filledPicture(4))}},
         "[SEQ] Ending: ENDSEQ.PAK missing\n"},
        {"a short base entry", 0, {{fx::Bytes(64769, 1)}, {fx::makeDelta({})}}, "[SEQ] Ending: ENDSEQ.PAK missing\n"},
        {"another game", 2, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gameId = c.game;
        // The file is removed before each case, so an archive written by an earlier case cannot
        // satisfy a later one.
        std::filesystem::remove(data.path() / "ENDSEQ.PAK");
        if (!c.entries.empty()) data.write("ENDSEQ.PAK", fx::makePak(c.entries));
        s_frames = 0;
        fx::LogCapture log;
        playEnding();
        // A missing file, an archive with one entry, and a base entry shorter than 64770 bytes all
        // log the same line and spend no ticks. In another game the ending logs nothing at all.
        EXPECT_EQ(log.text(), c.line);
        EXPECT_EQ(s_frames, 0);
    }
}

} // namespace
