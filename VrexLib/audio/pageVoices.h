#pragma once
// Book page voices: the voice files of a page joined into one 16-bit mono
// WAV, decoded now or ahead on the job system into a cache keyed by narrator,
// book and page.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/narratorScan.h"

// The chosen narrator voice set ("audio.voices"), null for the game's own
// voices. Game thread; rebuilt when the setting changes.
std::shared_ptr<const NarratorVoices> getNarratorVoices();

struct PreDecodedVocPage {
    std::mutex mutex;
    std::condition_variable readyChanged;
    uint8_t* data = nullptr;   // owned
    size_t size = 0;
    bool ready = false;
    ~PreDecodedVocPage() { delete[] data; }
};

// A CD-track voice of a document plays (from its first until stopPageVoice);
// playPageVoice and stopPageVoice are declared with the book reader.
extern uint8_t cdVoiceActive;

void osystem_playVocPage(int32_t book, int32_t page);
void osystem_preDecodeVocPage(int32_t book, int32_t page);
void osystem_clearVocPageCache();

// Voice files first .. first + count - 1 (up to the first missing, bad or
// refused one: a rate outside 2,000 to 192,000 Hz or more than 8 times off the
// first file's, or past the page's length bound) joined at the first file's
// rate; new[] bytes, null when none or when memory ran out (logged).
uint8_t* decodeVocPage(const NarratorVoices* set, int32_t first, int32_t count, size_t* size);
bool decodeVoiceSamples(const std::vector<uint8_t>& bytes, const std::string& extension, std::vector<float>& samples,
                        float& rate);
std::string makeVocPageKey(const NarratorVoices* set, int32_t book, int32_t page);
// The ready entry of key (kept by the cache), or null; never waits.
std::shared_ptr<PreDecodedVocPage> takePreDecodedVocPage(const std::string& key);
// The set (or null) and first voice number that speak page p of book b.
int32_t pageFirstVoice(const NarratorVoices* set, int32_t book, int32_t page, bool& fromSet);
