// Voice and music files made by sox, read back by our code; our joined page
// voice read back by soxi.
#include "audio/cdMusic.h"
#include "audio/mixer.h"
#include "audio/narratorScan.h"
#include "audio/pageVoices.h"
#include "data/gameFile.h"
#include "platform/osystem.h"
#include "soloud.h"

#include "fixtures/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// sox counts as present when its version query exits with status 0.
bool haveSox() { return std::system("sox --version > /dev/null 2>&1") == 0; }

// Runs a shell command with its output discarded; true on exit status 0.
bool run(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

// Collects soxi's output for one option through a pipe and strips trailing newlines and spaces; a
// failed run gives an empty string, which no expectation below accepts.
std::string soxi(const std::string& option, const std::string& path)
{
    std::string out;
    if (FILE* p = popen(("soxi " + option + " '" + path + "' 2>/dev/null").c_str(), "r")) {
        char line[128];
        while (fgets(line, sizeof line, p))
            out += line;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

TEST(voiceCrosscheckTest, JoinedPageVoiceIsReadBySoxi)
{
    FX_NEED_TOOL(haveSox(), "sox");
    fx::DataFolder dir;
    const std::string d = dir.str() + "/";
    // The set is read from this folder: 000000.voc alongside the page voices 010000 and 010001.
    ASSERT_TRUE(run("sox -n -r 20000 -b 8 -c 1 '" + d + "000000.voc' synth 0.05 sine 300"));
    ASSERT_TRUE(run("sox -n -r 20000 -b 8 -c 1 '" + d + "010000.voc' synth 0.1 sine 440"));   // 2,000 samples
    ASSERT_TRUE(run("sox -n -r 10000 -b 8 -c 1 '" + d + "010001.voc' synth 0.1 sine 440"));   // 1,000 samples
    NarratorVoices set;
    ASSERT_TRUE(set.init(dir.path()));
    size_t size = 0;
    // Joins the page starting at voice 10000; the second voice at 10,000 Hz is brought to the
    // 20,000 Hz of the first.
    uint8_t* wav = decodeVocPage(&set, 10000, 100, &size);
    ASSERT_NE(wav, nullptr);
    const auto joined = dir.write("joined.wav", fx::Bytes(wav, wav + size));
    delete[] wav;
    // The joined file keeps the first voice's rate and is written as 16-bit mono.
    EXPECT_EQ(soxi("-r", joined.string()), "20000");
    EXPECT_EQ(soxi("-c", joined.string()), "1");
    EXPECT_EQ(soxi("-b", joined.string()), "16");
    EXPECT_EQ(soxi("-s", joined.string()), "3998");   // 2,000 + 2 x (1,000 - 1)
}

// Strength of a 440 Hz tone in the left channel of interleaved frames,
// against the whole signal (Goertzel).
double toneShare(const std::vector<float>& frames, double hz)
{
    // Goertzel over the left channel only (even indices), with k = 2cos(2πf/44100); the final
    // power is scaled by energy x n / 2, so a pure sine of any amplitude A scores about 1 (n²A²/4
    // against n²A²/4) and a missing tone scores near 0; silence returns 0 instead of dividing by
    // zero.
    const size_t n = frames.size() / 2;
    const double k = 2 * std::cos(2 * M_PI * hz / 44100);
    double s1 = 0, s2 = 0, energy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = frames[2 * i];
        const double s = x + k * s1 - s2;
        s2 = s1;
        s1 = s;
        energy += x * x;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return energy > 0 ? power / (energy * n / 2) : 0;
}

TEST(voiceCrosscheckTest, MusicFilesOfEveryKindPlayTheirTone)
{
    FX_NEED_TOOL(haveSox(), "sox");
    const struct {
        const char* name;
        const char* sox;
    } cases[] = {
        {"01.ogg", "-r 44100 -c 2"},
        {"01.wav", "-r 44100 -c 2 -b 16"},
        {"01.mp3", "-r 44100 -c 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx::DataFolder dir;
        // A 1 s 440 Hz tone at half volume in each format; if sox cannot write a format, that case
        // fails and the loop moves on.
        if (!run(std::string("sox -n ") + c.sox + " '" + dir.str() + "/" + c.name + "' synth 1 sine 440 vol 0.5")) {
            ADD_FAILURE() << "sox cannot write " << c.name;
            continue;
        }
        // Track 2 is looked up in this folder and read from the file named 01; the trailing slash
        // is part of the path.
        dataFolderPath = dir.str() + "/";
        initCaptureAudio(44100);
        ASSERT_TRUE(osystem_playCdTrack(2));
        // 22050 frames is half a second; 440 Hz must dominate, and 660 Hz, which is absent, must
        // stay low.
        std::vector<float> frames(2 * 22050);
        soloudEngine->mix(frames.data(), 22050);
        EXPECT_GT(toneShare(frames, 440), 0.3);
        EXPECT_LT(toneShare(frames, 660), 0.05);
        osystem_stopCdMusic();
        // Shut down on each pass so the next one starts a fresh capture engine with no folder set.
        osystem_shutdownAudio();
        dataFolderPath.clear();
    }
}

TEST(voiceCrosscheckTest, RawCdAudioFromSoxIsReadSampleForSample)
{
    FX_NEED_TOOL(haveSox(), "sox");
    fx::DataFolder dir;
    const std::string raw = dir.str() + "/track.cdda";
    // Raw CD-DA of an image track: 44,100 Hz, two channels, 16-bit little-endian.
    ASSERT_TRUE(run("sox -n -t raw -r 44100 -c 2 -b 16 -e signed -L '" + raw + "' synth 0.2 sine 440 sine 550"));
    const fx::Bytes bytes = fx::readFile(raw);
    // At least 0.2 s: 8820 frames of 4 bytes each (two 16-bit channels).
    ASSERT_GE(bytes.size(), 4u * 8820);
    // Reads the whole file as one track from offset 0.
    CdTrackInstance inst(raw, 0, (int64_t)bytes.size());
    const unsigned int frames = (unsigned int)(bytes.size() / 4);
    std::vector<float> out(2 * frames);
    // The buffer size equals the frame count, so the output is planar: left in the first half,
    // right in the second.
    ASSERT_EQ(inst.getAudio(out.data(), frames, frames), frames);
    for (unsigned int i = 0; i < frames; i += 97) {
        // Every 97th frame is decoded by hand as signed little-endian and scaled by 1/32768, and
        // it must match exactly.
        const int16_t left = (int16_t)(bytes[4 * i] | (bytes[4 * i + 1] << 8));
        const int16_t right = (int16_t)(bytes[4 * i + 2] | (bytes[4 * i + 3] << 8));
        ASSERT_EQ(out[i], left / 32768.0f) << i;
        ASSERT_EQ(out[frames + i], right / 32768.0f) << i;
    }
    // Read as little-endian, sox's sine is there (byte-swapped it would be noise).
    std::vector<float> interleaved(2 * frames);
    for (unsigned int i = 0; i < frames; ++i) {
        interleaved[2 * i] = out[i];
        interleaved[2 * i + 1] = out[frames + i];
    }
    EXPECT_GT(toneShare(interleaved, 440), 0.2);
    // The whole file has been read, so the track reports its end.
    EXPECT_TRUE(inst.hasEnded());
}

} // namespace
