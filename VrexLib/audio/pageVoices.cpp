// Book page voices, the narrator choice and the pre-decoding cache.
#include "audio/pageVoices.h"

#include "audio/cdMusic.h"
#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/voc.h"
#include "audio/voices.h"
#include "data/paths.h"
#include "platform/config.h"
#include "platform/jobSystem.h"
#include "world/startSequences.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

namespace {

// A page is joined at its first voice's rate. A rate far outside what voices
// use, or far from the page's, would have the resampler write thousands of
// samples for each one read.
constexpr float kMinVoiceRate = 2000.0f;
constexpr float kMaxVoiceRate = 192000.0f;
// A voice is refused when its rate is more than 8 times above or below the page's: on an 11,025 Hz
// page, 88,200 Hz is the highest kept.
constexpr double kMaxRateRatio = 8.0;
// About six minutes at 44,100 Hz, far more than a page holds: 64 MB of
// samples while joining, 32 MB of WAV.
constexpr size_t kMaxPageSamples = size_t(1) << 24;

// Keyed by makeVocPageKey; an entry stays until the cache is cleared, ready or not, so each key is
// queued for decoding at most once between clears.
std::unordered_map<std::string, std::shared_ptr<PreDecodedVocPage>> s_voicePageCache;
std::mutex s_voicePageCacheMutex;   // before any entry's mutex

// Little-endian writes, the byte order of the WAV header: put32 of 0x11223344 writes 44 33 22 11.
void put16(uint8_t* p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    put16(p, (uint16_t)v);
    put16(p + 2, (uint16_t)(v >> 16));
}

// The set's voice v, or the game's "%06d.VOC".
bool readVoice(const NarratorVoices* set, int32_t v, std::vector<uint8_t>& bytes, std::string& extension)
{
    if (set)
        return set->load(v, bytes, extension);
    char name[32];
    snprintf(name, sizeof name, "%06d.VOC", v);
    size_t size = 0;
    uint8_t* data = loadVocFile(name, &size);
    if (!data)
        return false;
    bytes.assign(data, data + size);
    delete[] data;
    extension = ".voc";
    return true;
}

} // namespace

// Rebuilt only when the configured name differs from the last one seen, so a name that fails is
// tried and logged once rather than on every call; an empty name gives null.
std::shared_ptr<const NarratorVoices> getNarratorVoices()
{
    static bool filled = false;
    static std::string cachedName;
    static std::shared_ptr<const NarratorVoices> cached;
    const std::string value = gameConfig.voices;
    if (filled && value == cachedName)
        return cached;
    filled = true;
    cachedName = value;
    cached.reset();
    if (value.empty())
        return cached;
    // A value that leaves "Voices" is no set of it.
    const bool inside = value.find('/') == std::string::npos && value.find('\\') == std::string::npos &&
                        value != "." && value != "..";
    auto set = std::make_shared<NarratorVoices>();
    const std::filesystem::path voices = childPathNoCase("", "Voices");
    if (inside && set->init(childPathNoCase(voices, value))) {
        if (set->image)
            printf("[VO] Narrator: %s (CD image %s)\n", value.c_str(),
                   set->image->imagePath.filename().string().c_str());
        else
            printf("[VO] Narrator: %s (voice files)\n", value.c_str());
        cached = std::move(set);
    } else {
        printf("[VO] Narrator %s: no voices in %s/%s, the game's narrator is used\n", value.c_str(), "Voices",
               value.c_str());
    }
    return cached;
}

// Fails on a VOC that does not convert, an empty non-VOC buffer, a load error or a sound with no
// samples; samples and rate only hold a result when it returns true.
bool decodeVoiceSamples(const std::vector<uint8_t>& bytes, const std::string& extension, std::vector<float>& samples,
                        float& rate)
{
    SoLoud::Wav wav;
    SoLoud::result loaded;
    if (extension == ".voc") {
        uint8_t* converted = nullptr;
        size_t size = 0;
        if (!convertVocToWav(bytes.data(), bytes.size(), &converted, &size))
            return false;
        // Freed here also when the load runs out of memory.
        const std::unique_ptr<uint8_t[]> owned(converted);
        loaded = wav.loadMem(converted, (unsigned int)size, true, false);
    } else {
        if (bytes.empty())
            return false;
        loaded = wav.loadMem(bytes.data(), (unsigned int)bytes.size(), true, false);
    }
    if (loaded != SoLoud::SO_NO_ERROR || wav.mSampleCount == 0 || !wav.mData)
        return false;
    // A channel count of 0 is read as mono, so the division below never divides by zero.
    const unsigned int channels = wav.mChannels ? wav.mChannels : 1;
    const std::vector<float>& data = *wav.mData;   // interleaved
    samples.resize(wav.mSampleCount);
    for (unsigned int i = 0; i < wav.mSampleCount; ++i) {
        // Any number of channels comes out as one: each output sample is the mean of the channel
        // values read at its index, so 0.5 and -0.1 give 0.2.
        float sum = 0.0f;
        for (unsigned int c = 0; c < channels; ++c)
            sum += data[(size_t)i * channels + c];
        samples[i] = sum / (float)channels;
    }
    rate = wav.mBaseSamplerate;
    return true;
}

namespace {

// Appends voice v's samples s (at rate) to the page, resampled to the page's
// rate; false, with the reason logged, when the voice is refused.
bool joinVoice(int32_t v, const std::vector<float>& s, float rate, float& pageRate, std::vector<float>& joined)
{
    // Written as a negated range test so that a NaN rate, for which every comparison is false, is
    // refused too.
    if (!(rate >= kMinVoiceRate && rate <= kMaxVoiceRate)) {
        printf("[VO] Voice %06d refused: a rate of %.0f Hz\n", v, rate);
        return false;
    }
    // The first voice accepted fixes the page rate; every later voice is resampled to it.
    if (pageRate == 0.0f)
        pageRate = rate;
    // step is how far the input advances per output sample: a 22,050 Hz voice on an 11,025 Hz page
    // has step 2 and keeps every other sample.
    const double step = (double)rate / (double)pageRate;
    if (step > kMaxRateRatio || step < 1.0 / kMaxRateRatio) {
        printf("[VO] Voice %06d refused: %.0f Hz is too far from the %.0f Hz of the voices before it\n", v, rate,
               pageRate);
        return false;
    }
    // One sample per step below S - 1, and one for the rounding of the steps.
    size_t adds = s.size();
    if (step != 1.0)
        adds = s.size() < 2 ? 0 : (size_t)std::ceil((double)(s.size() - 1) / step) + 1;
    // Compared as a difference so the sum cannot overflow; joined never grows past
    // kMaxPageSamples, so the difference cannot wrap.
    if (adds > kMaxPageSamples - joined.size()) {
        printf("[VO] Voice %06d refused: the joined voice would pass %zu samples\n", v, kMaxPageSamples);
        return false;
    }
    if (joined.capacity() - joined.size() < adds)
        joined.reserve(std::min(kMaxPageSamples, std::max(joined.size() + adds, 2 * joined.capacity())));
    if (step == 1.0) {
        joined.insert(joined.end(), s.begin(), s.end());
        return true;
    }
    // Linear interpolation between neighbours; pos stays below S - 1, so s[m + 1] is always inside
    // the voice.
    for (double pos = 0.0; pos < (double)s.size() - 1; pos += step) {
        const size_t m = (size_t)pos;
        const float frac = (float)(pos - (double)m);
        joined.push_back(s[m] + frac * (s[m + 1] - s[m]));
    }
    return true;
}

} // namespace

uint8_t* decodeVocPage(const NarratorVoices* set, int32_t first, int32_t count, size_t* size)
{
    std::vector<float> joined;
    float pageRate = 0.0f;
    uint8_t* out = nullptr;
    // Safety: a voice too big for the memory left drops the page's voice, not
    // the game (pageVoicesTest.OutOfMemoryLeavesThePageWithoutVoice).
    try {
        std::vector<uint8_t> bytes;
        std::string extension;
        std::vector<float> s;
        for (int32_t v = first; v < first + count; ++v) {
            float rate = 0.0f;
            if (!readVoice(set, v, bytes, extension) || !decodeVoiceSamples(bytes, extension, s, rate) ||
                !joinVoice(v, s, rate, pageRate, joined))
                break;
        }
        if (joined.empty())
            return nullptr;
        // 44 header bytes plus two bytes per 16-bit sample; allocated inside the try so a failed
        // allocation is caught too.
        out = new uint8_t[44 + 2 * joined.size()];
    } catch (const std::bad_alloc&) {
        printf("[VO] Voices from %06d: out of memory, nothing is joined\n", first);
        return nullptr;
    }
    const size_t n = joined.size();
    // The rate is rounded to the nearest hertz: 22,050.4 gives 22,050.
    const uint32_t r = (uint32_t)(pageRate + 0.5f);
    memcpy(out, "RIFF", 4);
    // The RIFF size counts everything after these 8 bytes: 36 header bytes plus the data.
    put32(out + 4, (uint32_t)(36 + 2 * n));
    memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, 16);
    put16(out + 20, 1);
    put16(out + 22, 1);
    put32(out + 24, r);
    // Mono 16-bit: the byte rate is 2 bytes times the rate, and the block align in the next field
    // is 2.
    put32(out + 28, 2 * r);
    put16(out + 32, 2);
    put16(out + 34, 16);
    memcpy(out + 36, "data", 4);
    put32(out + 40, (uint32_t)(2 * n));
    for (size_t i = 0; i < n; ++i) {
        // Clamped to -1..1 and scaled by 32767 with truncation: 0.5 becomes 16383 and -1 becomes
        // -32767.
        const float x = std::fmin(1.0f, std::fmax(-1.0f, joined[i]));
        put16(out + 44 + 2 * i, (uint16_t)(int16_t)(x * 32767.0f));
    }
    *size = 44 + 2 * n;
    return out;
}

// Voice numbers are book * 10000 + page * 100, so book 3 page 2 starts at 30200. fromSet is true
// only when the set holds that first voice; otherwise the game's numbering is returned.
int32_t pageFirstVoice(const NarratorVoices* set, int32_t book, int32_t page, bool& fromSet)
{
    fromSet = false;
    if (set) {
        int32_t p = page;
        // A set with page 10 (101000) but no page 11 (101100) of book 10 is treated as one page
        // short: page 4 goes to the game's voice and page 5 reads the set's 100400.
        if (book == 10 && set->has(101000) && !set->has(101100)) {
            // This set has no page 4 of book 10: later pages move up one.
            if (page == 4)
                p = -1;
            else if (page > 4)
                p = page - 1;
        }
        if (p >= 0 && set->has(book * 10000 + p * 100)) {
            fromSet = true;
            return book * 10000 + p * 100;
        }
    }
    return book * 10000 + page * 100;
}

std::string makeVocPageKey(const NarratorVoices* set, int32_t book, int32_t page)
{
    // Book 3 page 2 of a set named N gives "N/30002"; the game's own voices give "/30002".
    return (set ? set->name : std::string()) + "/" + std::to_string(book * 10000 + page);
}

std::shared_ptr<PreDecodedVocPage> takePreDecodedVocPage(const std::string& key)
{
    // The cache lock is taken before the entry's lock, the order the cache mutex's comment sets.
    std::lock_guard<std::mutex> lock(s_voicePageCacheMutex);
    auto it = s_voicePageCache.find(key);
    if (it == s_voicePageCache.end())
        return nullptr;
    std::lock_guard<std::mutex> entryLock(it->second->mutex);
    // An entry still decoding, or one whose job produced nothing, gives null and stays in the
    // cache.
    if (!it->second->ready || !it->second->data || it->second->size == 0)
        return nullptr;
    return it->second;
}

void osystem_playVocPage(int32_t book, int32_t page)
{
    if (!soloudEngine || book < 0)
        return;
    osystem_stopVoice();
    std::shared_ptr<const NarratorVoices> narrator = getNarratorVoices();
    bool fromSet = false;
    const int32_t first = pageFirstVoice(narrator.get(), book, page, fromSet);
    // The set is used only when the page was found in it, which matches the key
    // osystem_preDecodeVocPage stores under.
    const NarratorVoices* set = fromSet ? narrator.get() : nullptr;
    const char* who = set ? set->name.c_str() : "the game's";
    char label[48];
    snprintf(label, sizeof label, "of book %d page %d", book, page);

    if (std::shared_ptr<PreDecodedVocPage> entry = takePreDecodedVocPage(makeVocPageKey(set, book, page))) {
        // The entry stays with the voice: a cleared cache frees nothing it plays.
        if (playVoiceBuffer(entry->data, entry->size, false, label)) {
            printf("[VO] Voice of book %d page %d: %s narrator, %u bytes%s\n", book, page, who,
                   (unsigned)entry->size, " (decoded in the background)");
            holdVoiceBytes(entry);
        }
        return;
    }
    size_t size = 0;
    // At most 100 voice files, first to first + 99, all within the page's hundred.
    uint8_t* bytes = decodeVocPage(set, first, 100, &size);
    if (!bytes) {
        printf("[VO] No voice for book %d page %d\n", book, page);
        return;
    }
    if (playVoiceBuffer(bytes, size, true, label))
        printf("[VO] Voice of book %d page %d: %s narrator, %u bytes%s\n", book, page, who, (unsigned)size, "");
}

void osystem_preDecodeVocPage(int32_t book, int32_t page)
{
    // Without started workers nothing is queued, and osystem_playVocPage then decodes the page
    // itself.
    if (!JobSystem::instance().isStarted())
        return;
    findGameCdDrive();   // the scan's state is the game thread's; workers only read it
    std::shared_ptr<const NarratorVoices> narrator = getNarratorVoices();
    bool fromSet = false;
    pageFirstVoice(narrator.get(), book, page, fromSet);
    std::shared_ptr<const NarratorVoices> set = fromSet ? narrator : nullptr;
    const std::string key = makeVocPageKey(set.get(), book, page);
    auto entry = std::make_shared<PreDecodedVocPage>();
    {
        std::lock_guard<std::mutex> lock(s_voicePageCacheMutex);
        // A key already present, whether queued, ready or failed, queues no second job.
        if (!s_voicePageCache.emplace(key, entry).second)
            return;
    }
    JobSystem::instance().submit(
        5, 1,
        [book, page, set, entry] {
            bool unused = false;
            const int32_t first = pageFirstVoice(set.get(), book, page, unused);
            size_t size = 0;
            uint8_t* bytes = decodeVocPage(set.get(), first, 100, &size);
            if (!bytes)
                return;
            {
                std::lock_guard<std::mutex> lock(entry->mutex);
                entry->data = bytes;
                entry->size = size;
                entry->ready = true;
            }
            // Waiters are woken after the lock is released; ready was set under the entry's lock
            // before the wake-up.
            entry->readyChanged.notify_all();
        },
        nullptr);
}

void osystem_clearVocPageCache()
{
    std::lock_guard<std::mutex> lock(s_voicePageCacheMutex);
    // Drops only the cache's references: a running job or a playing voice that holds an entry
    // keeps it alive.
    s_voicePageCache.clear();
}

// --- CD-track voices of documents ---

uint8_t cdVoiceActive = 0;

void playPageVoice(const PageVoiceRow* table, int32_t rows, int32_t textId, int32_t page)
{
    // A null table, or no row for textId, does nothing and leaves the music alone.
    for (int32_t i = 0; table && i < rows; ++i) {
        if (table[i].textId != textId)
            continue;
        // The voice shares the CD with the music: the music stops first.
        if (!cdVoiceActive) {
            osystem_stopCdMusic();
            cdVoiceActive = 1;
        }
        // Pages outside 0..9 read as 0. The low byte is the track, and 0 there stops the voice;
        // the high byte is passed as the second argument, so 0x0305 plays track 5 with 3.
        const uint16_t v = page >= 0 && page < 10 ? table[i].pages[page] : 0;
        if (v & 0xFF)
            osystem_playCdTrackVoice(v & 0xFF, v >> 8);
        else
            osystem_stopVoice();
        return;
    }
}

void stopPageVoice()
{
    // Acts only after playPageVoice started a CD voice; otherwise the music is left as it is.
    if (!cdVoiceActive)
        return;
    cdVoiceActive = 0;
    osystem_stopVoice();
    // The interrupted music starts again.
    if (currentMusic >= 0) {
        const int32_t m = currentMusic;
        // Cleared first because playMusic ignores a request equal to currentMusic.
        currentMusic = -1;
        playMusic(m);
    }
}
