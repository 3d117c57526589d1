/*
 * Tests the music code from the AdLib driver upward: a hand-built piece is ticked through
 * callMusicDriver and renderAdlibMusic while adlibRegisterTrace logs each register write. The
 * request layer (playMusic, runMusicQueue, updateMusicSource) is checked choosing a CD drive, a
 * track file, a CD image or a LISTMUS piece per gameId and gameConfig.musicAdlib. Further tests
 * cover CD image track decoding and the order of track file names. The code keeps its state in
 * globals such as currentMusic, nextMusic, musicHqrCache, gameId and the drive backend, so
 * fixtures set them in SetUp and restore them in TearDown.
 */
#include "audio/adlib.h"
#include "audio/audio.h"
#include "audio/cdMusic.h"
#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/voices.h"
#include "data/detect.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "os/cdDrive.h"
#include "platform/config.h"
#include "platform/osystem.h"
#include "world/gameTime.h"

#include "fixtures/audio.h"
#include "fixtures/pak.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The worked piece: channel 0 plays C (octave 4) for 60 ticks, then ends.
fx::Bytes workedPiece()
{
    // 93 bytes: p[8] and p[52] hold the offsets 0x40 and 0x50 at which the track and the
    // instrument are copied below. The 13-byte instrument ends exactly at byte 93, and every byte
    // not set stays zero.
    fx::Bytes p(93, 0);
    p[8] = 0x40;
    p[52] = 0x50;
    p[61] = 1;
    const uint8_t track[] = {0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x02, 0x40, 0x81, 0x3c, 0x00, 0x80, 0x00};
    std::copy(std::begin(track), std::end(track), p.begin() + 0x40);
    const uint8_t instrument[] = {0x00, 0x00, 0x21, 0x01, 0x00, 0xf0, 0x0f, 0x3f, 0x21, 0x00, 0x00, 0xf0, 0x0f};
    std::copy(std::begin(instrument), std::end(instrument), p.begin() + 0x50);
    return p;
}

using Writes = std::vector<std::pair<int, int>>;
// The trace lambda captures nothing, so it reaches the running fixture's log through this pointer,
// which SetUp points at that fixture's writes.
Writes* s_writes = nullptr;

class DriverLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_writes = &writes;
        // Installed before initMusic, so every register write the driver makes from here on lands
        // in writes.
        adlibRegisterTrace = [](int reg, int value) { s_writes->push_back({reg, value}); };
        initMusic();
    }
    void TearDown() override
    {
        // Cleared before writes is destroyed, because s_writes points into it.
        adlibRegisterTrace = nullptr;
        shutdownAdlib();
    }
    Writes writes;
};

TEST_F(DriverLog, WorkedPieceGivesItsRegisterLog)
{
    fx::Bytes piece = workedPiece();
    AdlibPiece p{piece.data(), piece.size()};
    // Each DriverLog test loads the piece with call 3, then makes call 2 and the control below.
    // The log is cleared afterwards, so it starts at the first tick.
    callMusicDriver(3, &p);
    callMusicDriver(2, nullptr);
    EXPECT_EQ(musicControl(127, 0x80), -1);
    writes.clear();

    // Call 0 runs one driver tick. The first tick gives all 14 writes below, and musicControl(0,
    // 0x10) then reads 1 while the note is held.
    callMusicDriver(0, nullptr);
    // Channels without a track write nothing: a reset shadow counts as stopped.
    const Writes tick1 = {{0xC0, 0x01}, {0x60, 0xF0}, {0x80, 0x0F}, {0x20, 0x21}, {0xE0, 0x00},
                          {0x63, 0xF0}, {0x83, 0x0F}, {0x23, 0x21}, {0xE3, 0x00}, {0x40, 0x3F},
                          {0x43, 0x00}, {0xB0, 0x00}, {0xA0, 0x57}, {0xB0, 0x31}};
    EXPECT_EQ(writes, tick1);
    EXPECT_EQ(musicControl(0, 0x10), 1);
    // Ticks 2 to 60 write nothing and keep the reading at 1: the 60-tick hold counts from tick 1,
    // so the key-off falls on tick 61.
    for (int t = 2; t <= 60; ++t) {
        writes.clear();
        callMusicDriver(0, nullptr);
        ASSERT_TRUE(writes.empty()) << "tick " << t;
        ASSERT_EQ(musicControl(0, 0x10), 1) << "tick " << t;
    }
    writes.clear();
    callMusicDriver(0, nullptr);
    // Tick 61 writes three registers, and the reading drops to -1.
    const Writes tick61 = {{0xB0, 0x00}, {0xA0, 0x57}, {0xB0, 0x11}};
    EXPECT_EQ(writes, tick61);
    EXPECT_EQ(musicControl(0, 0x10), -1);
}

TEST_F(DriverLog, RenderedBytesTickTheKeyOffOnTime)
{
    fx::Bytes piece = workedPiece();
    AdlibPiece p{piece.data(), piece.size()};
    callMusicDriver(3, &p);
    callMusicDriver(2, nullptr);
    musicControl(127, 0x80);
    // One driver tick spans 1500 of renderAdlibMusic's count. Sixty calls reach 90,000 and tick 61
    // is due at 91,500. So 1498 more (91,498) still holds the note, and the final 2 reach the tick
    // and key the note off.
    std::vector<int16_t> buffer(750);
    // 60 ticks keep the note; the 61st keys it off.
    for (int t = 0; t < 60; ++t)
        renderAdlibMusic(buffer.data(), 1500);
    EXPECT_EQ(musicControl(0, 0x10), 1);
    renderAdlibMusic(buffer.data(), 1498);
    EXPECT_EQ(musicControl(0, 0x10), 1);
    renderAdlibMusic(buffer.data(), 2);
    EXPECT_EQ(musicControl(0, 0x10), -1);
}

// --- Music requests ---

struct ScriptedDrive : os::CdDriveBackend {
    std::vector<os::CdDriveInfo> list;
    int trackCount = 6;
    std::vector<std::string> sent;
    std::vector<os::CdDriveInfo> drives() override { return list; }
    // Records every command and answers the track-count query with trackCount. A play request
    // whose start track is above trackCount fails; 18 is the length of "play cdaudio from ", so
    // atoi reads the start track.
    bool sendString(const std::string& command, std::string& answer) override
    {
        sent.push_back(command);
        answer.clear();
        if (command == "status cdaudio number of tracks")
            answer = std::to_string(trackCount);
        if (command.rfind("play cdaudio from ", 0) == 0) {
            int n = atoi(command.c_str() + 18);
            return n <= trackCount;
        }
        return true;
    }
};

class MusicRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sets up the engine at 44,100 Hz before the music code; the queue test later drives it by
        // calling soloudEngine->mix itself.
        initCaptureAudio(44100);
        initMusic();
        dataFolderPath = folder.str() + "/";
        // Nothing playing and nothing queued, so a test's first playMusic is never taken for a
        // repeat.
        currentMusic = -1;
        nextMusic = -1;
        // The drive scan result is global, so it is cleared and the scripted backend installed
        // before each test; TearDown does both again.
        resetGameCdDriveScan();
        os::setCdDriveBackend(&drive);
    }
    void TearDown() override
    {
        // Undoes every global the tests touch, so results don't depend on test order.
        stopMusic();
        osystem_shutdownAudio();
        shutdownAdlib();
        delete musicHqrCache;
        musicHqrCache = nullptr;
        dataFolderPath.clear();
        gameConfig.musicAdlib = false;
        gameId = 0;
        os::setCdDriveBackend(nullptr);
        resetGameCdDriveScan();
    }
    // Pieces 0..entries-1, each one note held 60 ticks.
    void listmus(int entries)
    {
        // Every entry is the same one-note piece, so the LISTMUS index that plays shows only in
        // the log line.
        std::vector<std::string> pieces(entries, R"(
            instr 0: 00 21 01 00 f0 0f 3f 21 00 00 f0 0f
            track 0: i0 v0 p0 n40 w60 end
        )");
        folder.write("LISTMUS.PAK", fx::makeListmus(pieces));
        musicHqrCache = createHqrCache("LISTMUS", 44464);
    }
    fx::DataFolder folder;
    ScriptedDrive drive;
};

TEST_F(MusicRequests, EachGameFindsItsSource)
{
    listmus(20);
    // Only 03.wav exists, so only game 3's music 3 can come from a file. Every other case ends in
    // a LISTMUS piece or in silence.
    folder.write("03.wav", fx::makeWav(fx::sine8(2000, 0.01)));
    struct Case {
        int game;
        bool adlib;
        int music;
        const char* line;
    };
    const Case cases[] = {
        {3, false, 3, "[AL] Music: CD track 4 from its file (03.ogg, .wav or .mp3)\n"},
        {3, false, 0, "[MUSIC] Music 0: AdLib (LISTMUS 0)\n"},
        {0, true, 18, "[MUSIC] Music 18: no AdLib piece, silence\n"},
        {0, true, 4, "[MUSIC] Music 4: AdLib (LISTMUS 0)\n"},
        {2, true, 4, "[MUSIC] Music 4: AdLib (LISTMUS 4)\n"},
        {1, false, 4, "[MUSIC] Music 4: AdLib (LISTMUS 4)\n"},
    };
    // stopMusic before each request keeps a repeated music number from being ignored. The table
    // maps one number differently per game: music 4 plays LISTMUS 0 for game 0 but LISTMUS 4 for
    // games 1 and 2, and game 0 has no piece for music 18.
    for (const Case& c : cases) {
        gameId = c.game;
        gameConfig.musicAdlib = c.adlib;
        stopMusic();
        fx::LogCapture log;
        playMusic(c.music);
        EXPECT_TRUE(log.contains(c.line)) << c.game << "/" << c.music << ": " << log.text();
        EXPECT_EQ(currentMusic, c.music);
        if (c.game == 1)
            EXPECT_TRUE(drive.sent.empty());   // Vethra never asks for CD audio
    }
}

TEST_F(MusicRequests, RepeatIsIgnoredAndSwitchMovesThePiece)
{
    listmus(5);
    folder.write("03.wav", fx::makeWav(fx::sine8(44100, 0.01)));
    gameId = 2;
    playMusic(3);   // CD track 5: nothing has it, so LISTMUS 3
    EXPECT_FALSE(musicFromCd);
    EXPECT_FALSE(isMusicFinished());
    {
        fx::LogCapture log;
        // A second request for the music already playing must log nothing at all.
        playMusic(3);
        EXPECT_EQ(log.text(), "");
    }
    fx::LogCapture log;
    // Turning musicAdlib on and calling updateMusicSource moves the same music 3 to the AdLib,
    // leaving currentMusic unchanged.
    gameConfig.musicAdlib = true;
    updateMusicSource();
    EXPECT_TRUE(log.contains("[MUSIC] Music 3: now from the AdLib\n")) << log.text();
    EXPECT_TRUE(useAdlibMusic);
    EXPECT_EQ(currentMusic, 3);
}

TEST_F(MusicRequests, FirstGameKeepsThePiecePlayingOrFallsSilent)
{
    listmus(8);
    gameId = 0;
    gameConfig.musicAdlib = true;
    {
        fx::LogCapture log;
        // With game 0 and the AdLib, music 3 has no piece, so the request sets musicSilenced.
        playMusic(3);
        EXPECT_TRUE(log.contains("[MUSIC] Music 3: no AdLib piece, silence\n"));
        EXPECT_TRUE(musicSilenced);
    }
    playMusic(4);
    fx::LogCapture log;
    // Once music 4 plays, asking again for the pieceless music 3 leaves music 4's piece running
    // instead of silencing it.
    playMusic(3);
    EXPECT_TRUE(log.contains("[MUSIC] Music 3: the AdLib piece playing goes on\n")) << log.text();
    EXPECT_EQ(musicControl(0, 0x10), 0);   // still running, no note struck yet
}

TEST_F(MusicRequests, DriveCommandsFollowTheTrackCount)
{
    // Of the two drives, only E, the one with its flag set, is opened. Its label appears
    // upper-cased in the log.
    drive.list = {{'C', false, "SYSTEM"}, {'E', true, "veldrcd"}};
    gameId = 0;
    struct Case {
        int track;
        std::vector<std::string> sent;
        bool played;
    };
    // With 6 tracks, track 5 plays to 6 and the last track plays with no end. Track 7 is past the
    // count, so no play is sent and the device is closed again. Each request after the first stops
    // and closes the device before reopening it.
    const Case cases[] = {
        {5, {"open E: type cdaudio alias cdaudio", "set cdaudio time format tmsf", "status cdaudio number of tracks",
             "play cdaudio from 5 to 6"}, true},
        {6, {"stop cdaudio", "close cdaudio", "open E: type cdaudio alias cdaudio", "set cdaudio time format tmsf",
             "status cdaudio number of tracks", "play cdaudio from 6"}, true},
        {7, {"stop cdaudio", "close cdaudio", "open E: type cdaudio alias cdaudio", "set cdaudio time format tmsf",
             "status cdaudio number of tracks", "close cdaudio"}, false},
    };
    for (const Case& c : cases) {
        drive.sent.clear();
        fx::LogCapture log;
        EXPECT_EQ(osystem_playCdTrack(c.track), c.played) << c.track;
        EXPECT_EQ(drive.sent, c.sent) << c.track;
        if (c.track == 5) {
            EXPECT_TRUE(log.contains("[AL] Detected NCTV1 CD (VELDRCD) on drive E:\\\n"));
            EXPECT_TRUE(log.contains("[AL] Playing CD audio track 5 from drive E:\\\n"));
        }
    }
    // The detected drive letter is kept in gameCdDriveLetter after the scan.
    EXPECT_EQ(gameCdDriveLetter, 'E');
}

TEST_F(MusicRequests, FadeKeepsThePieceUntilTheNextOne)
{
    listmus(5);
    gameId = 1;
    playMusic(1);
    // FADE_MUSIC: only the target volume changes; the piece goes on.
    musicControl(0, 0x8000);
    EXPECT_NE(musicControl(0, 0x10), -1);
    // With currentMusic at -2, as after a fade, the next request starts its piece normally.
    currentMusic = -2;
    fx::LogCapture log;
    playMusic(2);
    EXPECT_TRUE(log.contains("[MUSIC] Music 2: AdLib (LISTMUS 2)\n")) << log.text();
}

TEST_F(MusicRequests, NegativeRequestStopsCdMusicButNotAdlib)
{
    listmus(5);
    folder.write("03.wav", fx::makeWav(fx::sine8(44100, 0.01)));
    gameId = 3;
    playMusic(3);
    ASSERT_TRUE(musicFromCd);
    EXPECT_TRUE(osystem_isCdMusicPlaying());
    // A negative number stops CD or file music and is stored as -1.
    playMusic(-1);
    EXPECT_FALSE(osystem_isCdMusicPlaying());
    EXPECT_EQ(currentMusic, -1);

    playMusic(2);   // CD track 3: nothing has it, so LISTMUS 2
    ASSERT_FALSE(musicFromCd);
    // With an AdLib piece playing, a negative request is stored as given, and the piece keeps
    // running.
    playMusic(-5);
    EXPECT_EQ(currentMusic, -5);
    EXPECT_NE(musicControl(0, 0x10), -1);
    EXPECT_FALSE(isMusicFinished());
}

// The main loop's music step, pass by pass, on the game time.
TEST_F(MusicRequests, QueueHandsOverAfterAFadeAndWhenAPieceEnds)
{
    listmus(5);
    // Music n is CD track n + 1, whose file is "%02d" of n.
    folder.write("02.wav", fx::makeWav(fx::sine8(2205, 0.01)));   // a tenth of a second
    folder.write("03.wav", fx::makeWav(fx::sine8(22050, 0.01)));
    gameId = 3;
    // A fixed start time, so the fade window is counted from a known gameTimer.
    setTimer(1000);
    struct Case {
        int next;
        bool trackAfter;   // a CD or file track plays after the hand-over
        int musicAfter;
    };
    // FADE_MUSIC to nothing must stop the file track, not just forget it.
    const Case fades[] = {{-1, false, -1}, {3, true, 3}};
    for (const Case& c : fades) {
        SCOPED_TRACE(c.next);
        stopMusic();
        playMusic(2);
        ASSERT_TRUE(musicFromCd);
        // What FADE_MUSIC does while music plays.
        musicControl(0, 0x8000);
        // The fade is timed from musicFadeStart. After 180 passes, one game-time unit each, the
        // old track still plays and currentMusic stays -2. The 181st pass hands over to nextMusic,
        // which then reads -1; fading to -1 leaves no track, and fading to 3 starts 03.wav.
        storeGameTimer(musicFadeStart);
        nextMusic = c.next;
        currentMusic = -2;
        for (int t = 1; t <= 180; ++t) {
            setTimer(gameTimer + 1);
            runMusicQueue();
        }
        EXPECT_EQ(currentMusic, -2);
        EXPECT_TRUE(osystem_isCdMusicPlaying());
        setTimer(gameTimer + 1);
        runMusicQueue();
        EXPECT_EQ(currentMusic, c.musicAfter);
        EXPECT_EQ(nextMusic, -1);
        EXPECT_EQ(osystem_isCdMusicPlaying(), c.trackAfter);
    }

    // NEXT_MUSIC waits for the end of the piece playing.
    stopMusic();
    playMusic(2);
    nextMusic = 3;
    runMusicQueue();
    EXPECT_EQ(currentMusic, 2);
    // Mixes blocks of 4410 frames, a tenth of a second at 44,100 Hz, up to ten times, until the
    // 02.wav track reports finished. Only then does the queue start music 3.
    std::vector<float> mix(2 * 4410);
    for (int i = 0; i < 10 && !isMusicFinished(); ++i)
        soloudEngine->mix(mix.data(), 4410);
    ASSERT_TRUE(isMusicFinished());
    runMusicQueue();
    EXPECT_EQ(currentMusic, 3);
    EXPECT_EQ(nextMusic, -1);
    EXPECT_TRUE(osystem_isCdMusicPlaying());
}

TEST_F(MusicRequests, MusicTrackSearchOrder)
{
    // Language folder: 01.ogg, then Track02.ogg, then 01.wav; then the
    // language CD image; the data folder only knows the "%02d" names.
    fx::DataFolder language;
    // Global language settings: the language CD image lists track 3 as 4 bytes of audio in
    // lang.bin. They are cleared at the end.
    languageFolderPrefix = language.str() + "/";
    languageCdImage.tracks = {{3, true, language.path() / "lang.bin", 0, 4}};
    languageCdImageOpen = true;
    language.write("lang.bin", fx::Bytes(4, 0));
    folder.write("Track04.ogg", fx::Bytes{'D'});
    folder.write("03.mp3", fx::Bytes{'M'});
    language.write("track02.OGG", fx::Bytes{'T'});
    language.write("01.wav", fx::Bytes{'W'});
    // Every file holds one marker byte, so its first byte shows which candidate was opened. -1
    // means no file was opened, and origin names a source that is not a file.
    auto first = [](int track) {
        MusicTrackSource r = openMusicTrack(track);
        int c = -1;
        if (r.file) {
            c = fgetc(r.file);
            fclose(r.file);
        }
        delete r.source;
        return std::make_pair(c, std::string(r.origin));
    };
    // No 01.ogg exists yet, so track 2, whose numbered name is 01, opens track02.OGG; names match
    // in any letter case.
    EXPECT_EQ(first(2), std::make_pair((int)'T', std::string()));
    language.write("01.Ogg", fx::Bytes{'O'});
    // Once 01.Ogg exists, it wins over track02.OGG.
    EXPECT_EQ(first(2), std::make_pair((int)'O', std::string()));
    // Track 3 has no file anywhere and comes from the language CD image, which gives no FILE.
    EXPECT_EQ(first(3), std::make_pair(-1, std::string("the language CD image")));
    EXPECT_EQ(first(4), std::make_pair((int)'M', std::string()));   // Track04.ogg is not a data-folder name
    // Track 1's numbered name would be 00, and nothing matches.
    EXPECT_EQ(first(1), std::make_pair(-1, std::string()));
    languageFolderPrefix.clear();
    languageCdImage.tracks.clear();
    languageCdImageOpen = false;
}

// --- CD image tracks ---

TEST(CdTrack, SamplesAreScaledAndAShortReadEndsTheTrack)
{
    fx::DataFolder folder;
    // Little-endian samples 1000, -1000, 32767 and -32768 form two stereo frames; the last two
    // bytes are half of a third frame.
    const fx::Bytes raw = {0xE8, 0x03, 0x18, 0xFC, 0xFF, 0x7F, 0x00, 0x80, 0x01, 0x00};   // two frames, half a third
    const auto path = folder.write("track.bin", raw);
    // endByte 400 is past the file's 10 bytes, so the end comes from the short read and not from
    // the range.
    CdTrackInstance inst(path, 0, 400);
    std::vector<float> out(2 * 64, 9.0f);
    // Output is planar with the buffer size as stride: left samples start at out[0] and right
    // samples at out[64]. Samples are divided by 32768, so -32768 maps to exactly -1.
    ASSERT_EQ(inst.getAudio(out.data(), 64, 64), 2u);
    EXPECT_FLOAT_EQ(out[0], 1000 / 32768.0f);
    EXPECT_FLOAT_EQ(out[64], -1000 / 32768.0f);
    EXPECT_FLOAT_EQ(out[1], 32767 / 32768.0f);
    EXPECT_FLOAT_EQ(out[65], -1.0f);
    // The short read ends the track, and further reads return 0 frames.
    EXPECT_TRUE(inst.hasEnded());
    EXPECT_EQ(inst.getAudio(out.data(), 64, 64), 0u);

    // A missing file acts like an empty one: no frames, and the track has ended at once.
    CdTrackInstance missing(folder.path() / "none.bin", 0, 400);
    EXPECT_EQ(missing.getAudio(out.data(), 64, 64), 0u);
    EXPECT_TRUE(missing.hasEnded());
}

TEST(CdTrack, ImageTrackNeedsAudioAFileAndBytes)
{
    std::vector<CdTrack> tracks(4);
    tracks[0] = {1, false, "a.bin", 0, 100};
    tracks[1] = {2, true, "", 0, 100};
    tracks[2] = {2, true, "b.bin", 50, 50};
    tracks[3] = {2, true, "c.bin", 40, 80};
    // Track 1 is not audio. Of the three track 2 entries, one has no file and one has a zero byte
    // range (50 to 50), so only c.bin qualifies. Asking for track 1 gives no source.
    CdTrackSource* s = makeCdTrackSource(tracks, 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->trackFile, "c.bin");
    EXPECT_EQ(s->startByte, 40);
    EXPECT_EQ(s->endByte, 80);
    EXPECT_EQ(s->mChannels, 2u);
    delete s;
    EXPECT_EQ(makeCdTrackSource(tracks, 1), nullptr);
}

TEST(CdTrack, TrackFileNamesInTheirOrder)
{
    fx::DataFolder folder;
    const std::string dir = folder.str() + "/";
    folder.write("01.WAV", fx::makeWav({1}));
    folder.write("track02.ogg", fx::Bytes{2});
    // With the flag true, Track02.ogg comes before 01.WAV; names match in any letter case.
    std::FILE* f = openTrackFile(dir, 2, true);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), 2);   // Track02.ogg comes before 01.wav
    fclose(f);
    f = openTrackFile(dir, 2, false);
    ASSERT_NE(f, nullptr);
    // With the flag false, the Track name is not searched and 01.WAV opens; 'R' is the first byte
    // of its RIFF header.
    EXPECT_EQ(fgetc(f), 'R');
    fclose(f);
    // Nothing answers for track 1, so no FILE is returned.
    EXPECT_EQ(openMusicTrack(1).file, nullptr);
}

} // namespace

namespace {

// The text form builds the worked piece's track and instrument in its own
// layout; the driver's writes are the same.
TEST_F(DriverLog, TextFormPlaysLikeTheWorkedPiece)
{
    const fx::Bytes piece = fx::adlibPieceFromText(R"(
        mode melodic
        instr 0: 00 21 01 00 f0 0f 3f 21 00 00 f0 0f
        track 0: i0 v0 p0 n40 w60 end   # one note, 60 ticks
    )");
    const fx::Bytes track = {0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x02, 0x40, 0x81, 0x3c, 0x00, 0x80, 0x00};
    // The text form lays out a 62-byte header, then the 13-byte track, then the 13-byte
    // instrument. Its track bytes match the worked piece's exactly.
    ASSERT_EQ(piece.size(), 62u + 13 + 13);
    EXPECT_EQ(fx::Bytes(piece.begin() + 62, piece.begin() + 75), track);
    EXPECT_EQ(fx::adlibPieceFromText("track 1: n40 p3 / n41 / c12:7 end")[62 + 2], 0x85);
    EXPECT_EQ(fx::adlibPieceFromText("track 1: n40 p3 / n41 / c12:7 end")[62 + 4], 0x82);
    AdlibPiece p{piece.data(), piece.size()};
    callMusicDriver(3, &p);
    callMusicDriver(2, nullptr);
    musicControl(127, 0x80);
    writes.clear();
    callMusicDriver(0, nullptr);
    // The first tick gives the same count of writes and the same final write as the worked piece's
    // log.
    ASSERT_EQ(writes.size(), 14u);
    EXPECT_EQ(writes.back(), std::make_pair(0xB0, 0x31));
}

} // namespace

#include "world/gameTime.h"

namespace {

TEST(MusicFrameHook, EveryFrameStepRunsTheLiveSwitch)
{
    // The per-frame hook table must point at updateMusicSource, so a change of music source is
    // applied on every frame step.
    EXPECT_EQ(frameStepHooks.updateMusicSource, &updateMusicSource);
}

} // namespace

#include "data/folders.h"
#include "data/paths.h"
#include "fixtures/folders.h"

namespace {

// A GOG or Steam installation's MUSIC folder knows only "Track%02d.ogg".
TEST(MusicTrackSearch, GogMusicFolderHoldsTrackNamedOggOnly)
{
    fx::DataFolder program, data;
    // Builds an installation with a MUSIC folder and a Korvyn3 game folder. Each file written
    // below holds one marker byte.
    fx::makeGogInstall(data.path(), {.series = 2}, {.withImage = false, .musicFolder = true, .gameFolderName = "Korvyn3"});
    data.write("MUSIC/track04.OGG", fx::Bytes{'G'});
    data.write("MUSIC/Track05.wav", fx::Bytes{'W'});
    data.write("MUSIC/05.ogg", fx::Bytes{'N'});
    data.write("Korvyn3/04.wav", fx::Bytes{'D'});
    setProgramFolderForTests(program.path());
    std::string dataArg = data.str() + "/";
    const char* argv[] = {"Kesto", "--game", "nctv3", "--data", dataArg.c_str()};
    // The five arguments pick the game and point --data at the installation, which getGogFolder
    // must then report.
    setupDataFolders(5, const_cast<char**>(argv));
    ASSERT_EQ(getGogFolder(), data.str());
    auto first = [](int track) {
        MusicTrackSource r = openMusicTrack(track);
        int c = -1;
        if (r.file) {
            c = fgetc(r.file);
            fclose(r.file);
        }
        delete r.source;
        return c;
    };
    // Track 4 opens MUSIC/track04.OGG, matched in any letter case.
    EXPECT_EQ(first(4), 'G');
    EXPECT_EQ(first(5), 'D');   // Track05.wav is not looked for there; the data folder's 04.wav is
    EXPECT_EQ(first(6), -1);    // nor 05.ogg
}

} // namespace
