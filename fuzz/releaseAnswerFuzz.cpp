// The release service's answer over any bytes: every name it returns is a
// text of the answer, and a refusal always says why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "releaseAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReleaseAnswer answer;
    std::string error;
    if (!parseReleaseAnswer(text, answer, error)) {
        if (error.empty()) abort();
        return 0;
    }
    size_t total = answer.tag.size();
    for (const std::string& name : answer.assets) total += name.size();
    if (total > size) abort();
    return 0;
}
