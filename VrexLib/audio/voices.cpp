// Voices: the one current voice and the search for its file.
#include "audio/voices.h"

#include "audio/cdMusic.h"
#include "audio/mixer.h"
#include "audio/pageVoices.h"
#include "audio/voc.h"
#include "data/paths.h"
#include "data/playerCdImage.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Handle of the current voice, 0 when none. Each play path sets it from playOnSoundBus, and
// osystem_stopVoice stops it and clears it.
uint32_t s_handle = 0;
// The play functions assign these pointers without freeing the old ones. Callers therefore run
// osystem_stopVoice first, as osystem_playVoice does before any candidate is tried.
SoLoud::WavStream* s_stream = nullptr;
SoLoud::DiskFile* s_file = nullptr;
// A new[] buffer that the stream reads in place. It must outlive s_stream, so osystem_stopVoice
// frees it only after the stream is deleted.
uint8_t* s_buffer = nullptr;
CdTrackSource* s_trackSource = nullptr;
std::shared_ptr<const void> s_borrowed;   // the owner of borrowed bytes

// The empty extension comes first, so a name such as "000042.VOC" is tried exactly as given before
// any suffix is appended.
const char* const kExtensions[] = {"", ".voc", ".ogg", ".wav", ".mp3"};

bool endsWithVoc(const std::string& path)
{
    // Compares the last four characters without regard to case, so "INTRO.VOC" matches. Such files
    // are converted to WAV in memory; all others are streamed from disk.
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".voc") == 0;
}

// The whole file, or null (file closed either way).
uint8_t* readWhole(std::FILE* f, size_t* size)
{
    uint8_t* bytes = nullptr;
    if (fseeko(f, 0, SEEK_END) == 0) {
        // The size comes from seeking to the end. An empty file, a failed seek or a short read
        // gives null, and *size is set only when the bytes are returned.
        const off_t n = ftello(f);
        if (n > 0 && fseeko(f, 0, SEEK_SET) == 0) {
            bytes = new (std::nothrow) uint8_t[(size_t)n];
            if (bytes && fread(bytes, 1, (size_t)n, f) != (size_t)n) {
                delete[] bytes;
                bytes = nullptr;
            }
            if (bytes)
                *size = (size_t)n;
        }
    }
    fclose(f);
    return bytes;
}

// A candidate on disk: the game CD's path as given, others found in any case
// beside the working folder.
std::FILE* openCandidate(const std::string& path, bool onGameCd)
{
    if (onGameCd)
        return fopen(path.c_str(), "rb");
    const std::filesystem::path found = findPathNoCase("", path);
    // An empty result means no file matched, and the candidate counts as absent.
    return found.empty() ? nullptr : fopen(found.c_str(), "rb");
}

// One candidate as osystem_playVoice reads it; true when it plays.
bool tryCandidate(const std::string& path, bool onGameCd)
{
    std::FILE* f = openCandidate(path, onGameCd);
    if (!f)
        return false;
    if (endsWithVoc(path)) {
        size_t size = 0;
        uint8_t* bytes = readWhole(f, &size);
        if (!bytes)
            return false;
        const bool ok = playVocBuffer(bytes, size, path.c_str());
        // playVocBuffer converts the bytes into its own WAV buffer, so the raw file bytes can be
        // freed whether or not the voice played.
        delete[] bytes;
        return ok;
    }
    return playVoiceFile(f, path.c_str());
}

std::string gameCdPath(const char* name, const char* ext)
{
    // For example, drive letter D, name "INTRO" and extension ".voc" give "D:\KORVYN\INTRO.voc".
    return std::string(1, gameCdDriveLetter) + ":\\KORVYN\\" + name + ext;
}

} // namespace

void osystem_stopVoice()
{
    if (!soloudEngine)
        return;
    if (s_handle)
        soloudEngine->stop(s_handle);
    s_handle = 0;
    // Deleting a source stops its voices under the kit's lock first.
    delete s_stream;
    // The stream is deleted before the file, the buffer, the track source and the borrowed owner,
    // since it reads from them.
    s_stream = nullptr;
    delete s_file;
    s_file = nullptr;
    delete[] s_buffer;
    s_buffer = nullptr;
    delete s_trackSource;
    s_trackSource = nullptr;
    s_borrowed.reset();
}

void holdVoiceBytes(std::shared_ptr<const void> owner) { s_borrowed = std::move(owner); }

bool playVoiceFile(std::FILE* file, const char* label)
{
    s_file = new SoLoud::DiskFile(file);
    s_stream = new SoLoud::WavStream();
    if (s_stream->loadFile(s_file) != SoLoud::SO_NO_ERROR) {
        delete s_stream;
        s_stream = nullptr;
        delete s_file;
        s_file = nullptr;
        return false;
    }
    s_handle = playOnSoundBus(*s_stream);
    printf("[VO] Playing VO: %s\n", label);
    return true;
}

bool playVoiceBuffer(uint8_t* bytes, size_t size, bool owned, const char* label)
{
    s_stream = new SoLoud::WavStream();
    // With copy and take-ownership both false, SoLoud reads the bytes in place and never frees
    // them. Owned bytes are kept in s_buffer, and borrowed bytes rely on the caller or
    // holdVoiceBytes to stay alive.
    if (s_stream->loadMem(bytes, (unsigned int)size, false, false) != SoLoud::SO_NO_ERROR) {
        if (owned)
            delete[] bytes;
        delete s_stream;
        s_stream = nullptr;
        printf("[VO] Failed to play the voice %s\n", label);
        return false;
    }
    if (owned)
        s_buffer = bytes;
    s_handle = playOnSoundBus(*s_stream);
    return true;
}

bool playVocBuffer(const uint8_t* bytes, size_t size, const char* label)
{
    uint8_t* wav = nullptr;
    size_t wavSize = 0;
    // convertVocToWav logs its own failures, so nothing more is printed here.
    if (!convertVocToWav(bytes, size, &wav, &wavSize))
        return false;
    s_stream = new SoLoud::WavStream();
    if (s_stream->loadMem(wav, (unsigned int)wavSize, false, false) != SoLoud::SO_NO_ERROR) {
        delete[] wav;
        delete s_stream;
        s_stream = nullptr;
        return false;
    }
    // The WAV buffer now belongs to the voice and is freed by osystem_stopVoice.
    s_buffer = wav;
    s_handle = playOnSoundBus(*s_stream);
    printf("[VO] Playing VO: %s (VOC decoded)\n", label);
    return true;
}

uint8_t* loadVocFromCdImage(const char* name, size_t* size)
{
    std::vector<uint8_t> bytes;
    // Looks in the KORVYN folder of the player's CD image, first under the name as given, then
    // with ".VOC" appended. An empty file counts as not found.
    if (!readPlayerCdImageFile("KORVYN", name, bytes) &&
        !readPlayerCdImageFile("KORVYN", (std::string(name) + ".VOC").c_str(), bytes))
        return nullptr;
    if (bytes.empty())
        return nullptr;
    uint8_t* copy = new (std::nothrow) uint8_t[bytes.size()];
    if (!copy)
        return nullptr;
    memcpy(copy, bytes.data(), bytes.size());
    *size = bytes.size();
    return copy;
}

uint8_t* loadVocFile(const char* name, size_t* size)
{
    // Search order: the game CD (only when a drive was found), then the working folder, each with
    // no extension and then ".voc", and finally the CD image. The first file that reads whole is
    // returned, without checking its content.
    findGameCdDrive();
    std::vector<std::pair<std::string, bool>> candidates;
    for (const char* ext : {"", ".voc"}) {
        if (gameCdDriveFound)
            candidates.push_back({gameCdPath(name, ext), true});
    }
    for (const char* ext : {"", ".voc"})
        candidates.push_back({std::string(name) + ext, false});
    for (const auto& [path, onCd] : candidates) {
        if (std::FILE* f = openCandidate(path, onCd)) {
            if (uint8_t* bytes = readWhole(f, size))
                return bytes;
        }
    }
    return loadVocFromCdImage(name, size);
}

void osystem_playVoice(const char* name)
{
    if (!soloudEngine || !name || !*name)
        return;
    // The old voice is stopped even when no new file is found.
    osystem_stopVoice();
    findGameCdDrive();
    if (gameCdDriveFound) {
        for (const char* ext : kExtensions) {
            if (tryCandidate(gameCdPath(name, ext), true))
                return;
        }
    }
    for (const char* ext : kExtensions) {
        if (tryCandidate(std::string(name) + ext, false))
            return;
    }
    size_t size = 0;
    if (uint8_t* bytes = loadVocFromCdImage(name, &size)) {
        const bool ok = playVocBuffer(bytes, size, name);
        delete[] bytes;
        if (ok) {
            printf("[VO] Playing VO: %s (from the CD image)\n", name);
            return;
        }
    }
    printf("[VO] VO file not found: %s\n", name);
}

void osystem_playVocByIndex(int32_t n)
{
    if (!soloudEngine || n < 0)
        return;
    char name[32];
    // For example, n = 42 gives "000042.VOC", which is also the name the file search falls back
    // to.
    snprintf(name, sizeof name, "%06d.VOC", n);
    printf("[VO] Playing VOC by index: %d -> %s\n", n, name);
    std::shared_ptr<const NarratorVoices> narrator = getNarratorVoices();
    if (narrator && narrator->has(n)) {
        osystem_stopVoice();
        size_t size = 0;
        if (uint8_t* wav = decodeVocPage(narrator.get(), n, 1, &size)) {
            const std::string label = narrator->name + " " + name;
            // With owned set to true, playVoiceBuffer takes the decoded bytes on success and frees
            // them on failure, so they are not deleted here.
            if (playVoiceBuffer(wav, size, true, label.c_str()))
                return;
        }
    }
    osystem_playVoice(name);
}

void osystem_playCdTrackVoice(int32_t track, int32_t seconds)
{
    if (!soloudEngine)
        return;
    osystem_stopVoice();
    char label[32];
    snprintf(label, sizeof label, "CD track %d", track);
    // openMusicTrack gives either an open file, streamed through playVoiceFile, or a source that
    // is played directly.
    MusicTrackSource r = openMusicTrack(track);
    if (r.file) {
        if (!playVoiceFile(r.file, label))
            return;
    } else {
        // The track source now belongs to the voice and is deleted by osystem_stopVoice.
        s_trackSource = r.source;
        if (!s_trackSource) {
            printf("[VO] No voice: %s not found\n", label);
            return;
        }
        s_handle = playOnSoundBus(*s_trackSource);
        printf("[VO] Playing VO: %s from %s\n", label, r.origin);
    }
    // Ends the voice the given number of seconds after it starts; for example, 5 stops it five
    // seconds in.
    soloudEngine->scheduleStop(s_handle, (double)seconds);
}

uint32_t currentVoiceHandleForTest() { return s_handle; }
