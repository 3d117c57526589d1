// The narration timings searched in any program file's bytes (kept in a
// buffer of their own size): a table found lies inside the bytes, holds 20
// to 40 rows of in-range pages.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "world/startSequences.h"
#include "world/thirdGame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<PageVoiceRow> rows;
    const int32_t at = findPageVoiceTimes(bytes.data(), bytes.size(), rows);
    if (at < 0)
        return rows.empty() ? 0 : (abort(), 0);
    if (size_t(at) + 1200 > size || rows.size() < 20 || rows.size() > 40)
        abort();
    for (const PageVoiceRow& row : rows)
        for (const uint16_t word : row.pages)
            if (word && ((word & 0xFF) < 24 || (word & 0xFF) > 61 || (word >> 8) < 1 || (word >> 8) > 120))
                abort();
    return 0;
}
