// VOC conversion and the raw sample body over any bytes: the WAV written
// must describe exactly the bytes it holds, and the raw source must play
// only what the entry has.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/samples.h"
#include "audio/voc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The converter logs every damaged block; keep the fuzzer's output readable.
    static const bool quiet = !getenv("VREX_FUZZ_LOG") && freopen("/dev/null", "w", stdout);
    (void)quiet;

    uint8_t* wav = nullptr;
    size_t wavSize = 0;
    if (convertVocToWav(data, size, &wav, &wavSize)) {
        uint32_t dataSize = 0;
        memcpy(&dataSize, wav + 40, 4);
        if (wavSize < 44 || dataSize != wavSize - 44 || dataSize > size)
            abort();
        delete[] wav;
    }

    int32_t size32 = size > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)size;
    std::unique_ptr<KVD_AudioSource> source = makeRawSampleSource(data, size32);
    if (source) {
        if (source->lastIndex + 1 > size32 - 32)
            abort();
        std::unique_ptr<SoLoud::AudioSourceInstance> inst(source->createInstance());
        std::vector<float> out(1024);
        while (!inst->hasEnded() && inst->getAudio(out.data(), 1024, 1024) > 0) {
        }
    }
    return 0;
}
