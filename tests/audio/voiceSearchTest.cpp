// Voices found on disk and in the player's CD image. The image is opened
// once a process, so every test here starts on the same one.
#include "audio/cdMusic.h"
#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/pageVoices.h"
#include "audio/voices.h"
#include "data/detect.h"
#include "data/folders.h"
#include "data/paths.h"
#include "platform/config.h"
#include "platform/jobSystem.h"
#include "platform/osystem.h"
#include "life/lifeServices.h"
#include "world/startSequences.h"
#include "soloud.h"

#include "fixtures/audio.h"
#include "fixtures/cdImage.h"
#include "fixtures/folders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 20,000 Hz: time constant 206.
fx::Bytes voc(size_t samples) { return fx::makeVoc({fx::vocSound(206, fx::sine8(samples, 0.02)), fx::vocEnd()}); }

// Each test runs against a game data folder built as a CD image. SetUp writes it, points the data
// folders at it with the same arguments the program takes, makes the working folder current and
// starts audio capture at 44,100 Hz. TearDown stops any voice and the audio.
class VoiceSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx::GameLayout game;
        game.series = 0;
        // The image carries one voice, 001234.VOC, of 2,000 samples; the lookup test falls back to
        // it when the current folder has no copy.
        game.files = {{"001234.VOC", voc(2000)}};
        fx::ImageOptions options;
        // CD audio runs at 75 frames a second, so tracks 2 to 4 last one second each; track 9,
        // used below, is past the last track of the image.
        options.audioFrames = {75, 75, 75, 75 * 13};   // tracks 2 to 5; track 5 lasts 13 s
        fx::makeImageFolder(data.path(), game, options);
        setProgramFolderForTests(program.path());
        const std::string dataArg = data.str();
        const char* argv[] = {"Kesto", "--game", "nctv1", "--data", dataArg.c_str()};
        // The count, 5, matches argv; the cast is there because the call takes char**.
        setupDataFolders(5, const_cast<char**>(argv));
        // Files the tests write under Voices in work are then found by relative path.
        fs::current_path(work.path());
        initCaptureAudio(44100);
    }
    void TearDown() override
    {
        // The voice is stopped before the audio shuts down. The narrator setting's first character
        // is zeroed because several tests assign gameConfig.voices and SetUp does not reset it.
        osystem_stopVoice();
        osystem_shutdownAudio();
        gameConfig.voices[0] = 0;
    }
    // program is registered as the program folder, data holds the image, and work is the folder
    // made current between cases.
    fx::DataFolder program, data, work;
};

// Lookup order for a numbered voice: a .wav beside the name wins over .MP3, a VOC of that name
// wins over the .wav, names match in any case, the CD image is the last resort, and an empty file
// counts as absent.
TEST_F(VoiceSearch, CandidatesInTheirOrder)
{
    struct Case {
        std::vector<std::string> files;   // in the working folder
        int number;
        std::string line;
    };
    const Case cases[] = {
        {{"001234.VOC.wav", "001234.voc.MP3"}, 1234, "[VO] Playing VO: 001234.VOC.wav\n"},
        {{"001234.voc", "001234.VOC.wav"}, 1234, "[VO] Playing VO: 001234.VOC (VOC decoded)\n"},
        {{}, 1234, "[VO] Playing VO: 001234.VOC (from the CD image)\n"},
        {{}, 4321, "[VO] VO file not found: 004321.VOC\n"},
        {{"004321.VOC"}, 4321, "[VO] VO file not found: 004321.VOC\n"},   // empty file: skipped
    };
    for (const Case& c : cases) {
        // Each case gets a fresh folder made current, so the files of one case never reach the
        // next.
        fx::DataFolder here;
        fs::current_path(here.path());
        // Names containing .wav get a WAV, 004321.VOC gets zero bytes, and any other name gets an
        // 800-sample VOC.
        for (const std::string& name : c.files)
            here.write(name, name.find(".wav") != std::string::npos ? fx::makeWav(fx::sine8(800, 0.02))
                             : name == "004321.VOC"                 ? fx::Bytes{}
                                                                    : voc(800));
        fx::LogCapture log;
        osystem_playVocByIndex(c.number);
        const std::string text = log.text();
        // The "00" prefix pads four-digit numbers only: 1234 gives 001234.VOC.
        EXPECT_NE(text.find("[VO] Playing VOC by index: " + std::to_string(c.number) + " -> 00" +
                            std::to_string(c.number) + ".VOC\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        // A voice handle is left exactly when a file was found, so both not-found cases leave it
        // at zero.
        EXPECT_EQ(currentVoiceHandleForTest() != 0, c.line.find("not found") == std::string::npos) << text;
        // Back to work before here goes out of scope and its folder is removed.
        fs::current_path(work.path());
    }
    fx::LogCapture log;
    // A negative index is rejected before any log line, the index line included.
    osystem_playVocByIndex(-1);
    EXPECT_EQ(log.text(), "");
}

// Track 5 lasts 13 s but the voice asks for 12. Each 441-frame block at 44,100 Hz is 10 ms, so the
// handle must survive 1,190 blocks (11.9 s) and be gone after 20 more (12.1 s).
TEST_F(VoiceSearch, CdTrackVoiceStopsAfterItsSeconds)
{
    fx::LogCapture log;
    osystem_playCdTrackVoice(5, 12);
    EXPECT_TRUE(log.contains("[VO] Playing VO: CD track 5 from the CD image\n")) << log.text();
    const uint32_t voice = currentVoiceHandleForTest();
    ASSERT_NE(voice, 0u);
    // Stereo: 441 frames of two floats each.
    std::vector<float> mix(2 * 441);
    for (int block = 0; block < 1190; ++block)   // 11.9 s
        soloudEngine->mix(mix.data(), 441);
    EXPECT_TRUE(soloudEngine->isValidVoiceHandle(voice));
    for (int block = 0; block < 20; ++block)     // 12.1 s
        soloudEngine->mix(mix.data(), 441);
    EXPECT_FALSE(soloudEngine->isValidVoiceHandle(voice));

    osystem_playCdTrackVoice(9, 3);
    EXPECT_TRUE(log.contains("[VO] No voice: CD track 9 not found\n"));

    // A new voice stops the one speaking at once.
    osystem_playCdTrackVoice(5, 12);
    // The stop holds across kinds: a voice started from a file by index ends a CD-track voice.
    const uint32_t first = currentVoiceHandleForTest();
    ASSERT_TRUE(soloudEngine->isValidVoiceHandle(first));
    osystem_playVocByIndex(1234);
    EXPECT_FALSE(soloudEngine->isValidVoiceHandle(first));
    EXPECT_TRUE(soloudEngine->isValidVoiceHandle(currentVoiceHandleForTest()));
}

// Page voices are joined in a background job and kept under a key of narrator and page; playing
// the page then uses the ready bytes instead of decoding again.
TEST_F(VoiceSearch, PreDecodedPageIsPlayedFromTheCache)
{
    work.write("Voices/Reader/000000.wav", fx::makeWav(fx::sine8(100, 0.02)));
    work.write("Voices/Reader/020300.wav", fx::makeWav(fx::sine8(1000, 0.02)));
    work.write("Voices/Reader/020301.wav", fx::makeWav(fx::sine8(500, 0.02)));
    gameConfig.voices = "Reader";
    JobSystem::instance().start(1, 1);
    // Book 2 page 3 reads 020300 and 020301, 1,000 and 500 samples, under the key Reader/20003.
    osystem_preDecodeVocPage(2, 3);
    osystem_preDecodeVocPage(2, 3);   // already asked: no second job
    std::shared_ptr<PreDecodedVocPage> entry;
    // Polls up to 500 times at 2 ms, about a second, for the job to finish.
    for (int i = 0; i < 500 && !entry; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        entry = takePreDecodedVocPage("Reader/20003");
    }
    ASSERT_NE(entry, nullptr);
    // 1,500 joined samples of two bytes each after the 44-byte WAV header give 3,044 bytes, the
    // size the play log reports.
    EXPECT_EQ(entry->size, 44u + 2 * 1500);
    osystem_preDecodeVocPage(2, 3);   // cached already: the ready entry stays
    // Taking an entry does not remove it from the cache: the same pointer comes back.
    EXPECT_EQ(takePreDecodedVocPage("Reader/20003"), entry);
    // The test drops its own reference before the page is played.
    entry.reset();
    fx::LogCapture log;
    osystem_playVocPage(2, 3);
    EXPECT_TRUE(log.contains("[VO] Voice of book 2 page 3: Reader narrator, 3044 bytes (decoded in the background)\n"))
        << log.text();
    // The voice holds the page: clearing the cache frees nothing it plays.
    osystem_clearVocPageCache();
    std::vector<float> mix(2 * 441);
    // One 10 ms block is mixed after the clear while the voice still plays the page.
    soloudEngine->mix(mix.data(), 441);
    osystem_playVocPage(2, 9);
    EXPECT_TRUE(log.contains("[VO] No voice for book 2 page 9\n"));
    // The job system started above is stopped before the next test.
    JobSystem::instance().shutdown();
}

// The setting names a folder under Voices. Any value with .. is refused, even one leading back to
// Reader. A folder without voices falls back to the game's narrator, and an empty value logs
// nothing.
TEST_F(VoiceSearch, NarratorChoiceIsCheckedAndCached)
{
    work.write("Voices/Reader/000000.VOC", voc(100));
    struct Case {
        const char* value;
        const char* line;
        bool set;
    };
    const Case cases[] = {
        {"Reader", "[VO] Narrator: Reader (voice files)\n", true},
        {"../Voices/Reader", "[VO] Narrator ../Voices/Reader: no voices in Voices/../Voices/Reader, the game's narrator is used\n", false},
        {"..", "[VO] Narrator ..: no voices in Voices/.., the game's narrator is used\n", false},
        {"Missing", "[VO] Narrator Missing: no voices in Voices/Missing, the game's narrator is used\n", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        gameConfig.voices = c.value;
        fx::LogCapture log;
        // Each value is asked for twice; the single expected line shows the second answer is not
        // rebuilt.
        EXPECT_EQ(getNarratorVoices() != nullptr, c.set) << c.value;
        EXPECT_EQ(getNarratorVoices() != nullptr, c.set) << c.value;
        EXPECT_EQ(log.text(), c.line);   // once per change
    }
    // Only Reader holds voice files under Voices, so it is the one name listed.
    EXPECT_EQ(osystem_listNarratorVoices(), std::vector<std::string>{"Reader"});
}

// Document pages map to CD tracks through one table row per text. Each page's entry keeps the
// track in its low byte, and 0 means the page is silent.
TEST_F(VoiceSearch, DocumentPagesSpeakFromCdTracks)
{
    // 12 << 8 | 5 is 3077, track 5, its high byte matching the 12 seconds used above; 3 << 8 | 9
    // is 777, track 9.
    const PageVoiceRow table[] = {{4, {0}}, {7, {12 << 8 | 5, 0, 3 << 8 | 9}}};
    struct Step {
        int text, page;
        const char* line;   // empty: no voice after the step
    };
    const Step steps[] = {
        {7, 0, "[VO] Playing VO: CD track 5 from the CD image\n"},
        {7, 1, ""},                                       // no voice on this page
        {7, 2, "[VO] No voice: CD track 9 not found\n"},  // beyond the disc
        {7, 12, ""},                                      // pages from 10 on have none
        {7, 0, "[VO] Playing VO: CD track 5 from the CD image\n"},
    };
    for (const Step& s : steps) {
        std::string text;
        {
            fx::LogCapture log;
            // 2 is the number of rows in table.
            playPageVoice(table, 2, s.text, s.page);
            text = log.text();
        }
        if (*s.line)
            EXPECT_NE(text.find(s.line), std::string::npos) << s.page << ": " << text;
        else
            EXPECT_EQ(text.find("[VO]"), std::string::npos) << s.page << ": " << text;
        // A handle is left only after a step that played a track; silent pages and a missing track
        // leave none.
        EXPECT_EQ(currentVoiceHandleForTest() != 0, *s.line && std::string(s.line).find("No voice") == std::string::npos);
        // The CD-voice flag stays set through every step, silent ones included, until
        // stopPageVoice clears it.
        EXPECT_EQ(cdVoiceActive, 1);
    }
    // Closing the document stops the voice and plays the music again.
    currentMusic = 6;
    std::string text;
    {
        fx::LogCapture log;
        stopPageVoice();
        text = log.text();
    }
    EXPECT_EQ(cdVoiceActive, 0);
    EXPECT_EQ(currentVoiceHandleForTest(), 0u);
    EXPECT_NE(text.find("[MUSIC] Music 6 requested\n"), std::string::npos) << text;
    EXPECT_EQ(currentMusic, 6);
    // The music is stopped so that the quiet block starts with nothing playing.
    stopMusic();
    {
        fx::LogCapture quiet;
        stopPageVoice();                  // no CD voice active: nothing
        playPageVoice(table, 2, 99, 0);   // no row
        text = quiet.text();
    }
    // With no CD voice and no row for text 99, neither call writes a log line.
    EXPECT_EQ(text, "");
}

// With gameId 3, music 3 comes from CD track 4 of the image instead of a file, and stopping it
// sets currentMusic back to -1.
TEST_F(VoiceSearch, ThirdGameMusicFromTheCdImage)
{
    gameId = 3;
    std::string text;
    {
        fx::LogCapture log;
        playMusic(3);
        text = log.text();
    }
    EXPECT_NE(text.find("[AL] Music: CD track 4 from the CD image\n"), std::string::npos) << text;
    EXPECT_TRUE(musicFromCd);
    EXPECT_TRUE(osystem_isCdMusicPlaying());
    stopMusic();
    EXPECT_FALSE(osystem_isCdMusicPlaying());
    EXPECT_EQ(currentMusic, -1);
    // gameId is global and the fixture does not reset it.
    gameId = 0;
}

// A narrator folder holding a CD image takes its voices from the image's KORVYN folder and ignores
// loose files beside it. An image without voices leaves the loose files in use.
TEST_F(VoiceSearch, NarratorSetFromAnImageOrLooseFiles)
{
    work.write("Voices/Disc/set.iso", fx::makeIso({{"KORVYN/000000.VOC", voc(100)}, {"KORVYN/000001.VOC", voc(100)}}));
    work.write("Voices/Disc/000002.VOC", voc(100));   // beside an image: ignored
    work.write("Voices/Loose/other.iso", fx::makeIso({{"README.", fx::bytes("x")}}));
    work.write("Voices/Loose/000000.VOC", voc(100));
    fx::LogCapture log;
    // Only the last setting is cached, so going back to Disc rebuilds the set and logs again.
    const char* steps[] = {"Disc", "Loose", "Disc"};
    std::vector<std::shared_ptr<const NarratorVoices>> sets;
    for (const char* value : steps) {
        gameConfig.voices = value;
        sets.push_back(getNarratorVoices());
        ASSERT_NE(sets.back(), nullptr) << value;
    }
    EXPECT_EQ(log.text(), "[VO] Narrator: Disc (CD image set.iso)\n"
                          "[VO] Narrator: Loose (voice files)\n"
                          "[VO] Narrator: Disc (CD image set.iso)\n");
    EXPECT_NE(sets[0], sets[2]);   // only the last value is cached: built again
    // 000001 comes from the image, while 000002, a loose file beside it, is not part of the set.
    EXPECT_TRUE(sets[0]->has(1));
    EXPECT_FALSE(sets[0]->has(2));
    EXPECT_EQ(sets[1]->image, nullptr);
    std::vector<uint8_t> bytes;
    std::string extension;
    // Loading from the image gives the stored bytes and a lower-case extension.
    ASSERT_TRUE(sets[0]->load(1, bytes, extension));
    EXPECT_EQ(extension, ".voc");
    EXPECT_EQ(bytes, voc(100));
}

} // namespace
