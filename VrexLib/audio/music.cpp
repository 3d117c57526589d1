// Music requests: a game's music number becomes a CD track or an AdLib piece.
#include "audio/music.h"

#include "audio/adlib.h"
#include "audio/cdMusic.h"
#include "data/detect.h"
#include "data/hqr.h"
#include "platform/config.h"
#include "world/gameTime.h"

#include <cstdio>

int16_t currentMusic = -1;
int32_t nextMusic = -1;
uint32_t musicFadeStart = 0;
bool useAdlibMusic = false;
bool musicFromCd = false;
bool musicSilenced = false;
int32_t musicEnabled = 1;

namespace {

constexpr int32_t kAdlibStartVolume = 127;

// CD track of each music number of the second game.
const int32_t kSecondGameMusicTracks[24] = {21, 9, 7, 5, 4, 18, 8, 10, 14, 11, 12, 6,
                                            13, 20, 15, 2, 3, 16, 17, 19, 22, 0, 0, 0};
// LISTMUS piece of each music number of the first game: -1 silence, -2 the
// piece playing goes on.
const int32_t kFirstGameAdlibPieces[18] = {-1, -1, 7, -2, 0, -1, -1, -1, 2, 6, -1, -1, 1, -1, -1, 3, 5, 4};

MusicControl s_control;

// Every frame step runs the live switch (the slot is constant-initialised
// empty before this runs).
const bool s_frameHookPlugged = [] {
    frameStepHooks.updateMusicSource = updateMusicSource;
    return true;
}();

bool adlibChosen() { return gameConfig.musicAdlib && (gameId == 0 || gameId == 2); }

int32_t cdTrackFor(int32_t n)
{
    switch (gameId) {
    case 2:
        return n >= 0 && n < 24 ? kSecondGameMusicTracks[n] : 0;
    case 3:
        return n >= 0 ? n + 1 : n;
    default:
        return n;
    }
}

bool pieceEnded()
{
    if (musicFromCd)
        return !osystem_isCdMusicPlaying();
    return musicControl(0, 0x10) == -1;
}

void silence(int32_t n)
{
    musicSilenced = true;
    musicControl(0, 0x40);
    printf("[MUSIC] Music %d: no AdLib piece, silence\n", n);
}

// The bytes of LISTMUS entry p and their count, or false.
bool fetchPiece(int32_t p, AdlibPiece& piece)
{
    const char* data = musicHqrCache->get(p);
    if (!data)
        return false;
    for (const HqrSlot& slot : musicHqrCache->slots) {
        if (slot.data == data) {
            piece.data = reinterpret_cast<const uint8_t*>(data);
            piece.size = slot.size;
            return true;
        }
    }
    return false;
}

} // namespace

int32_t musicControl(int32_t volume, int32_t flags)
{
    std::lock_guard<std::recursive_mutex> lock(musicMutex);
    s_control.volume = volume;
    s_control.flags = flags;
    return callMusicDriver(5, &s_control);
}

void playMusic(int32_t n)
{
    if (n == currentMusic)
        return;
    currentMusic = static_cast<int16_t>(n);
    useAdlibMusic = adlibChosen();
    musicSilenced = false;
    printf("[MUSIC] Music %d requested\n", n);

    if (gameId != 1 && !useAdlibMusic) {
        if (osystem_playCdTrack(cdTrackFor(n))) {
            musicControl(0, 0x40);
            musicFromCd = true;
            return;
        }
    }
    musicFromCd = false;
    int32_t p = n;
    if (gameId == 0 && n >= 0) {
        if (n >= 18) {
            silence(n);
            return;
        }
        p = kFirstGameAdlibPieces[n];
        if (p == -2) {
            if (musicControl(0, 0x10) != -1) {
                printf("[MUSIC] Music %d: the AdLib piece playing goes on\n", n);
                return;
            }
            p = -1;
        }
        if (p == -1) {
            silence(n);
            return;
        }
    }
    if (n < 0)
        return;
    if (!musicHqrCache) {
        printf("[MUSIC] LISTMUS not loaded, skipping music %d\n", n);
        return;
    }
    musicControl(0, 0x40);
    AdlibPiece piece;
    if (!fetchPiece(p, piece)) {
        printf("[MUSIC] LISTMUS entry %d not found, skipping\n", p);
        return;
    }
    printf("[MUSIC] Music %d: AdLib (LISTMUS %d)%s\n", n, p,
           adlibRunning ? "" : ", but the AdLib emulation is not running");
    {
        std::lock_guard<std::recursive_mutex> lock(musicMutex);
        callMusicDriver(3, &piece);
        callMusicDriver(2, nullptr);
        musicControl(kAdlibStartVolume, 0x80);
    }
    // The mixer is called without musicMutex: the mix takes them the other way.
    startAdlibOutput();
}

void stopMusic()
{
    musicControl(0, 0x40);
    osystem_stopCdMusic();
    currentMusic = -1;
}

bool isMusicFinished() { return pieceEnded(); }

void runMusicQueue()
{
    if (currentMusic == -1)
        return;
    if (currentMusic == -2) {
        // The queued number is requested even when it is -1: that request is
        // what stops a CD or file track that still plays.
        if (ticksSince(musicFadeStart) > 180) {
            playMusic(nextMusic);
            nextMusic = -1;
        }
        return;
    }
    if (isMusicFinished()) {
        currentMusic = -1;
        if (nextMusic != -1) {
            playMusic(nextMusic);
            nextMusic = -1;
        }
    }
}

void updateMusicSource()
{
    // Every frame step passes here: the game thread logs what the AdLib ticks
    // met, outside the locks the audio thread holds.
    reportAdlibFaults();
    const bool adlib = adlibChosen();
    if (adlib == useAdlibMusic)
        return;
    useAdlibMusic = adlib;
    const int32_t m = currentMusic;
    if (m < 0)
        return;
    if (pieceEnded() && !musicSilenced)
        return;
    printf("[MUSIC] Music %d: now from the %s\n", m, adlib ? "AdLib" : "CD");
    musicControl(0, 0x40);
    osystem_stopCdMusic();
    currentMusic = -1;
    playMusic(m);
}
