#pragma once
// Voices: one current voice on the sound bus, from a voice file (found on the
// game CD, beside the working folder or in the player's CD image), from WAV
// bytes in memory, or from a CD audio track. Game thread.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

void osystem_playVoice(const char* name);
void osystem_playVocByIndex(int32_t n);
void osystem_playCdTrackVoice(int32_t track, int32_t seconds);
void osystem_stopVoice();

// Takes the open file over (closed on failure too).
bool playVoiceFile(std::FILE* file, const char* label);
// Plays WAV bytes without copying them; owned bytes (new[]) become the
// voice's, and are freed on failure.
bool playVoiceBuffer(uint8_t* bytes, size_t size, bool owned, const char* label);
// Keeps the owner of borrowed voice bytes alive until the voice stops.
void holdVoiceBytes(std::shared_ptr<const void> owner);
// Converts Creative Voice File bytes (still the caller's) and plays the WAV.
bool playVocBuffer(const uint8_t* bytes, size_t size, const char* label);
// A voice file's bytes (new[]), by the search of the game's own voices; null
// when none.
uint8_t* loadVocFile(const char* name, size_t* size);
uint8_t* loadVocFromCdImage(const char* name, size_t* size);

// The voice handle playing, 0 none (tests).
uint32_t currentVoiceHandleForTest();
