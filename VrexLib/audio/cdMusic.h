#pragma once
// CD music: track n of the game CD in a drive, of a CD image (raw CD-DA), or
// of a music file holding that one track (Ogg Vorbis, WAV, MP3). Game thread;
// CdTrackInstance reads ahead on a thread of its own.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "soloud.h"

struct CdTrack;

// Raw CD-DA: 4-byte frames of two little-endian int16, left then right.
class CdTrackSource : public SoLoud::AudioSource {
public:
    CdTrackSource(std::filesystem::path file, int64_t start, int64_t end);
    ~CdTrackSource() override;
    SoLoud::AudioSourceInstance* createInstance() override;

    std::filesystem::path trackFile;
    int64_t startByte = 0;
    int64_t endByte = 0;
};

class CdTrackInstance : public SoLoud::AudioSourceInstance {
public:
    CdTrackInstance(const std::filesystem::path& file, int64_t start, int64_t end);
    ~CdTrackInstance() override;
    unsigned int getAudio(float* buffer, unsigned int samplesToRead, unsigned int bufferSize) override;
    bool hasEnded() override { return mPosition >= mEndByte; }

private:
    void readAhead();
    void readLoop();

    static constexpr size_t kRingFrames = 16384;
    std::FILE* mFile = nullptr;
    bool mFailed = false;
    int64_t mPosition = 0;   // audio thread: next byte handed out
    int64_t mEndByte = 0;
    int64_t mReadPosition = 0;   // reader: next byte read from the file
    std::vector<uint8_t> mRing;
    std::vector<uint8_t> mBlock;   // reader only
    std::atomic<uint64_t> mWritten{0};
    std::atomic<uint64_t> mRead{0};
    std::atomic<bool> mReadEnded{false};
    std::mutex mWakeMutex;
    std::condition_variable mWake;
    bool mQuit = false;   // under mWakeMutex
    std::thread mThread;
};

// What openMusicTrack found: a file or a CD image track (or neither), owned
// by the caller.
struct MusicTrackSource {
    std::FILE* file = nullptr;
    CdTrackSource* source = nullptr;
    const char* origin = "";
};

extern bool cdAudioPlaying;
extern bool gameCdDriveScanned;
extern bool gameCdDriveFound;
extern char gameCdDriveLetter;

bool osystem_playCdTrack(int32_t track);
void osystem_stopCdMusic();
bool osystem_isCdMusicPlaying();
void findGameCdDrive();
MusicTrackSource openMusicTrack(int32_t track);
// folder + "%02d.ext" of track - 1, and "Track%02d.ext" of track when
// alsoTrackNames, for ogg, wav, mp3 in turn; names match in any case.
std::FILE* openTrackFile(const std::string& folder, int32_t track, bool alsoTrackNames);
// The first audio track numbered track with a file and bytes; null when none.
CdTrackSource* makeCdTrackSource(const std::vector<CdTrack>& tracks, int32_t track);
CdTrackSource* openPlayerCdTrack(int32_t track);
CdTrackSource* openLanguageCdTrack(int32_t track);

// Test seam: forget the drive scan of the run.
void resetGameCdDriveScan();
