// Text records of a language PAK's entry 0 over any bytes: every record must
// point inside the entry and end there, in the spare byte at the latest.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TextEntry table[kTextEntryCount];
    std::vector<char> entry(data, data + size);
    entry.push_back('\x7F');   // the spare byte, not zero on purpose
    const int32_t count = parseTextRecords(entry.data(), size, table,
                                           [](const char* text) { return int32_t(strlen(text)); });
    if (count < 0 || count > kTextEntryCount)
        abort();
    const char* end = entry.data() + entry.size();
    for (int32_t i = 0; i < count; ++i) {
        const char* text = table[i].text;
        if (!text || text < entry.data() || text >= end || !memchr(text, 0, size_t(end - text)))
            abort();
    }
    return 0;
}
