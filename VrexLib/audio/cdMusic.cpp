// CD music: the drive, CD image tracks and music files, in that order.
//
// Index:
//   --- CD image tracks ---
//   --- Finding a track ---
//   --- Playing ---
#include "audio/cdMusic.h"

#include "audio/audio.h"
#include "audio/mixer.h"
#include "audio/voices.h"
#include "data/cdImage.h"
#include "data/folders.h"
#include "data/gameFile.h"
#include "data/languages.h"
#include "data/paths.h"
#include "data/playerCdImage.h"
#include "os/cdDrive.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

// True only after a play command on the physical drive has succeeded; closeDrive clears it whether
// or not the stop and close commands succeed.
bool cdAudioPlaying = false;
// The drive scan runs once per run; resetGameCdDriveScan clears all three values so the next
// findGameCdDrive searches again.
bool gameCdDriveScanned = false;
bool gameCdDriveFound = false;
char gameCdDriveLetter = 0;

namespace {

SoLoud::WavStream* s_musicStreamSource = nullptr;
SoLoud::DiskFile* s_musicStreamFile = nullptr;
CdTrackSource* s_musicTrackSource = nullptr;
// Handle of the current music voice, or 0 when none; osystem_playCdTrack releases both sources
// before setting at most one of them.
uint32_t s_musicHandle = 0;

// When the caller wants no answer, the backend still gets a string to write into, and that string
// is dropped.
bool mci(const char* command, std::string* answer = nullptr)
{
    std::string scratch;
    return os::cdDriveBackend().sendString(command, answer ? *answer : scratch);
}

void closeDrive()
{
    mci("stop cdaudio");
    mci("close cdaudio");
    cdAudioPlaying = false;
}

// The DiskFile is deleted last because the WavStream reads through it until the stream is gone.
void releaseMusic()
{
    // Deleting a source stops its voices first.
    delete s_musicStreamSource;
    s_musicStreamSource = nullptr;
    delete s_musicTrackSource;
    s_musicTrackSource = nullptr;
    delete s_musicStreamFile;
    s_musicStreamFile = nullptr;
}

// The "tmsf" time format makes plain track numbers valid positions, so track n plays "from n to
// n+1". For example, n=3 of 10 tracks sends "from 3 to 4", while n=10 plays to the disc's end. Any
// failure after the open closes the alias again.
bool playFromDrive(int32_t n)
{
    char command[64];
    snprintf(command, sizeof command, "open %c: type cdaudio alias cdaudio", gameCdDriveLetter);
    if (!mci(command))
        return false;
    std::string answer;
    if (mci("set cdaudio time format tmsf") && mci("status cdaudio number of tracks", &answer)) {
        // atoi gives 0 for an answer it cannot parse, so the range check below then fails for
        // every n.
        const int count = atoi(answer.c_str());
        if (n >= 1 && n <= count) {
            if (n < count)
                snprintf(command, sizeof command, "play cdaudio from %d to %d", n, n + 1);
            else
                snprintf(command, sizeof command, "play cdaudio from %d", n);
            if (mci(command)) {
                cdAudioPlaying = true;
                printf("[AL] Playing CD audio track %d from drive %c:\\\n", n, gameCdDriveLetter);
                return true;
            }
        }
    }
    mci("close cdaudio");
    return false;
}

std::FILE* openNoCase(const std::filesystem::path& folder, const std::string& name)
{
    const std::filesystem::path path = findPathNoCase(folder, name);
    // An empty path from the case-insensitive search means no match, so the result is null.
    return path.empty() ? nullptr : fopen(path.c_str(), "rb");
}

} // namespace

// --- CD image tracks ---

CdTrackSource::CdTrackSource(std::filesystem::path file, int64_t start, int64_t end)
    : trackFile(std::move(file)), startByte(start), endByte(end)
{
    // CD-DA is always stereo at 44.1 kHz, so these values are fixed and not read from the file.
    mChannels = 2;
    mBaseSamplerate = 44100.0f;
}

// Stops this source's voices while its members still exist.
CdTrackSource::~CdTrackSource() { stop(); }

SoLoud::AudioSourceInstance* CdTrackSource::createInstance()
{
    return new CdTrackInstance(trackFile, startByte, endByte);
}

CdTrackInstance::CdTrackInstance(const std::filesystem::path& file, int64_t start, int64_t end)
    : mPosition(start), mEndByte(end), mReadPosition(start)
{
    mChannels = 2;
    mBaseSamplerate = 44100.0f;
    // Each instance opens its own handle on the track file, so several voices can read the same
    // range independently.
    mFile = fopen(file.c_str(), "rb");
    mFailed = !mFile || fseeko(mFile, start, SEEK_SET) != 0;
    // After a failed open or seek, no reader thread starts, so mThread is not joinable. getAudio
    // then returns 0 and moves mPosition to the end.
    if (mFailed) {
        mReadEnded.store(true);
        return;
    }
    mRing.assign(kRingFrames * 4, 0);
    mBlock.assign(4096 * 4, 0);
    // This first fill happens before the thread starts, so the first getAudio already has frames
    // to hand out.
    readAhead();
    mThread = std::thread([this] { readLoop(); });
}

CdTrackInstance::~CdTrackInstance()
{
    {
        // mQuit is set under the mutex so the wait_for predicate cannot miss it. The join comes
        // before fclose because the reader uses mFile.
        std::lock_guard<std::mutex> lock(mWakeMutex);
        mQuit = true;
    }
    mWake.notify_one();
    if (mThread.joinable())
        mThread.join();
    if (mFile)
        fclose(mFile);
}

// Reader (and the constructor): tops the ring up in whole frames.
void CdTrackInstance::readAhead()
{
    while (!mReadEnded.load()) {
        const uint64_t written = mWritten.load(std::memory_order_relaxed);
        // Both counters only grow, so written - read is the number of frames held in the ring. For
        // example, 20000 - 10000 leaves 6384 free frames, and want is then capped at the
        // 4096-frame block.
        const uint64_t space = kRingFrames - (written - mRead.load(std::memory_order_acquire));
        const int64_t left = std::max<int64_t>(0, (mEndByte - mReadPosition) / 4);
        const size_t want = (size_t)std::min<int64_t>({(int64_t)space, left, (int64_t)mBlock.size() / 4});
        if (left == 0) {
            mReadEnded.store(true);
            break;
        }
        // A full ring reads nothing now; the loop returns here and retries after the consumer
        // frees space.
        if (want == 0)
            break;
        const size_t got = fread(mBlock.data(), 4, want, mFile);
        for (size_t i = 0; i < got; ++i)
            memcpy(&mRing[((written + i) % kRingFrames) * 4], &mBlock[i * 4], 4);
        mReadPosition += 4 * (int64_t)got;
        // The release store makes the copied ring bytes visible before the new count is.
        mWritten.store(written + got, std::memory_order_release);
        if (got < want) {
            mReadEnded.store(true);   // a short read ends the track
            break;
        }
    }
}

void CdTrackInstance::readLoop()
{
    // The lock is dropped during readAhead so the destructor can set mQuit. Otherwise the reader
    // wakes every 4 ms, or at once on quit.
    std::unique_lock<std::mutex> lock(mWakeMutex);
    while (!mQuit && !mReadEnded.load()) {
        lock.unlock();
        readAhead();
        lock.lock();
        mWake.wait_for(lock, std::chrono::milliseconds(4), [this] { return mQuit; });
    }
}

unsigned int CdTrackInstance::getAudio(float* buffer, unsigned int samplesToRead, unsigned int bufferSize)
{
    // The frame count is bounded by the bytes left in the track's range, counting 4 bytes per
    // frame.
    const unsigned int frames =
        (unsigned int)std::min<int64_t>(samplesToRead, std::max<int64_t>(0, (mEndByte - mPosition) / 4));
    if (frames == 0 || mFailed) {
        mPosition = mEndByte;
        return 0;
    }
    // The end flag is read before the count: the reader publishes its last
    // frames, then the end.
    const bool readEnded = mReadEnded.load();
    // A relaxed load is enough here because only the audio thread writes mRead.
    const uint64_t read = mRead.load(std::memory_order_relaxed);
    const uint64_t available = mWritten.load(std::memory_order_acquire) - read;
    const unsigned int got = (unsigned int)std::min<uint64_t>(frames, available);
    for (unsigned int i = 0; i < got; ++i) {
        const uint8_t* f = &mRing[((read + i) % kRingFrames) * 4];
        // Left samples go into the first plane of the buffer and right samples into the plane that
        // starts bufferSize floats later.
        buffer[i] = (int16_t)(f[0] | (f[1] << 8)) * (1.0f / 32768.0f);
        buffer[bufferSize + i] = (int16_t)(f[2] | (f[3] << 8)) * (1.0f / 32768.0f);
    }
    // The release store lets the reader see the freed space only after these frames have been
    // copied out.
    mRead.store(read + got, std::memory_order_release);
    mPosition += 4 * (int64_t)got;
    if (got < frames) {
        // Once the reader has finished, a short count means the track is over, and mPosition jumps
        // to the end so hasEnded turns true.
        if (readEnded) {
            mPosition = mEndByte;
            return got;
        }
        // The reader is behind: silence, and the track waits for it.
        for (unsigned int i = got; i < frames; ++i)
            buffer[i] = buffer[bufferSize + i] = 0.0f;
        // The padding does not advance mPosition, so no track audio is skipped while the reader
        // catches up.
        return frames;
    }
    return got;
}

CdTrackSource* makeCdTrackSource(const std::vector<CdTrack>& tracks, int32_t track)
{
    for (const CdTrack& t : tracks) {
        if (t.number == track && t.isAudio && !t.file.empty() && t.startByte < t.endByte)
            return new CdTrackSource(t.file, t.startByte, t.endByte);
    }
    return nullptr;
}

CdTrackSource* openPlayerCdTrack(int32_t track)
{
    // The player image is opened on demand; if it cannot be opened, there is no track.
    if (!openPlayerCdImage())
        return nullptr;
    return makeCdTrackSource(playerCdImage.tracks, track);
}

CdTrackSource* openLanguageCdTrack(int32_t track)
{
    // The language image is only used when it is already open.
    return languageCdImageOpen ? makeCdTrackSource(languageCdImage.tracks, track) : nullptr;
}

// --- Finding a track ---

void findGameCdDrive()
{
    if (gameCdDriveScanned)
        return;
    // The scan is marked done before searching, so a run without the disc does not scan again.
    gameCdDriveScanned = true;
    for (const os::CdDriveInfo& d : os::cdDriveBackend().drives()) {
        if (d.isCdRom && strcasecmp(d.label.c_str(), "VELDRCD") == 0) {
            gameCdDriveLetter = d.letter;
            gameCdDriveFound = true;
            printf("[AL] Detected NCTV1 CD (VELDRCD) on drive %c:\\\n", d.letter);
            return;
        }
    }
}

void resetGameCdDriveScan()
{
    gameCdDriveScanned = false;
    gameCdDriveFound = false;
    gameCdDriveLetter = 0;
}

// Both names are tried for each extension before the next extension. For example, track 5 tries
// "04.ogg", then "Track05.ogg" (when alsoTrackNames is set), then "04.wav".
std::FILE* openTrackFile(const std::string& folder, int32_t track, bool alsoTrackNames)
{
    for (const char* ext : {"ogg", "wav", "mp3"}) {
        char name[32];
        snprintf(name, sizeof name, "%02d.%s", track - 1, ext);
        if (std::FILE* f = openNoCase(folder, name))
            return f;
        if (alsoTrackNames) {
            snprintf(name, sizeof name, "Track%02d.%s", track, ext);
            if (std::FILE* f = openNoCase(folder, name))
                return f;
        }
    }
    return nullptr;
}

MusicTrackSource openMusicTrack(int32_t track)
{
    MusicTrackSource r;
    if (track <= 1)
        return r;   // track 1 is the data track
    // The search order is: language folder files, language CD image, the empty folder string, the
    // data folder, the GOG MUSIC folder, and finally the player CD image. origin stays "" for
    // files.
    const std::string& language = getLanguageFolderPrefix();
    if (!language.empty()) {
        if ((r.file = openTrackFile(language, track, true)))
            return r;
        if ((r.source = openLanguageCdTrack(track))) {
            r.origin = "the language CD image";
            return r;
        }
    }
    if ((r.file = openTrackFile("", track, false)))
        return r;
    if (!dataFolderPath.empty() && (r.file = openTrackFile(dataFolderPath, track, false)))
        return r;
    if (!getGogFolder().empty()) {
        char name[32];
        snprintf(name, sizeof name, "MUSIC/Track%02d.ogg", track);
        if ((r.file = openNoCase(getGogFolder(), name)))
            return r;
    }
    if ((r.source = openPlayerCdTrack(track)))
        r.origin = "the CD image";
    return r;
}

// --- Playing ---

bool osystem_playCdTrack(int32_t n)
{
    if (!soloudEngine)
        return false;
    // The old music is released and the drive closed before choosing a new source, and the
    // physical drive is tried first.
    releaseMusic();
    s_musicHandle = 0;
    if (cdAudioPlaying)
        closeDrive();
    findGameCdDrive();
    if (gameCdDriveFound && playFromDrive(n))
        return true;
    MusicTrackSource r = openMusicTrack(n);
    if (r.source) {
        // This takes ownership of the source; releaseMusic deletes it.
        s_musicTrackSource = r.source;
        s_musicHandle = playOnMusicBus(*r.source);
        printf("[AL] Music: CD track %d from %s\n", n, r.origin);
        return true;
    }
    if (r.file) {
        printf("[AL] Music: CD track %d from its file (%02d.ogg, .wav or .mp3)\n", n, n - 1);
        s_musicStreamFile = new SoLoud::DiskFile(r.file);
        s_musicStreamSource = new SoLoud::WavStream();
        if (s_musicStreamSource->loadFile(s_musicStreamFile) == SoLoud::SO_NO_ERROR) {
            s_musicHandle = playOnMusicBus(*s_musicStreamSource);
            return true;
        }
        // On a failed load, the stream and its file wrapper are freed and the handle stays 0.
        releaseMusic();
        return false;
    }
    return false;
}

void osystem_stopCdMusic()
{
    if (soloudEngine)
        releaseMusic();
    if (cdAudioPlaying)
        closeDrive();
}

bool osystem_isCdMusicPlaying()
{
    if (cdAudioPlaying) {
        std::string answer;
        // Drive playback is judged by the drive's reported mode, and only an exact "playing"
        // counts.
        return mci("status cdaudio mode", &answer) && answer == "playing";
    }
    // A stale handle whose voice has finished makes isValidVoiceHandle false.
    return soloudEngine && s_musicHandle != 0 && soloudEngine->isValidVoiceHandle(s_musicHandle);
}

void closeCdMusic()
{
    if (cdAudioPlaying)
        closeDrive();
    // The voice is stopped before the music objects are freed.
    osystem_stopVoice();
    releaseMusic();
}
