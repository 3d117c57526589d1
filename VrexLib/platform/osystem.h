#pragma once
// Entry points of the platform layer, called by the rest of the engine.
#include <cstdint>

// --- Frames (game thread) ---
// Waits for the main thread's go, starts the frame and returns the whole 60 Hz
// ticks elapsed since the last frame (0 to 15).
int32_t osystem_startFrame();
// Finishes the frame (batches, UI layer, overlays, present) and signals done.
void osystem_endFrame();

// Ends the program at once with exit code 0, from either thread.
[[noreturn]] void osystem_quit();

// --- Input ---
// True while the cursor is hidden because the gamepad was used last.
bool osystem_isCursorHidden();
// True while the options window holds the input: the menus ignore the mouse.
bool osystem_isInputTakenByUi();
void osystem_clearWindowResized();
// Game thread: rumbles the open gamepad when vibration is on (strengths 0 to 1).
void osystem_rumble(float low, float high, uint32_t milliseconds);

// --- Audio ---
void osystem_initAudio();
void osystem_updateAudioVolumes();
void osystem_shutdownAudio();
void osystem_clearVocPageCache();
// Book voices: the narrated voice of a page (stopping the current voice),
// decoded ahead; a CD audio track played as a voice for some seconds.
void osystem_playVocPage(int32_t book, int32_t page);
void osystem_preDecodeVocPage(int32_t book, int32_t page);
void osystem_stopVoice();
void osystem_playCdTrackVoice(int32_t track, int32_t seconds);
void osystem_stopCdMusic();
// Stop the looping sounds / every sound that plays, and forget them.
void osystem_stopLoopingSounds();
void osystem_stopAllSounds();
// Sample bytes (VOC, WAV/Ogg, or a raw body of the first four games) played
// once / looping on the sound bus; the bytes are copied.
void osystem_playSound(const uint8_t* data, int32_t size);
void osystem_playLoopingSound(const uint8_t* data, int32_t size, float volume);
// A menu sound file; replaces the previous menu sound.
void osystem_playSoundFile(const char* path);
bool osystem_isSoundPlaying();
bool osystem_isLoopingSoundPlaying();
// Stops the newest sound unless it loops.
void osystem_stopLastSound();
