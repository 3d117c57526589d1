// The release service's answer over any bytes: every name it returns is a
// text of the answer, and a refusal always says why. The same bytes, and
// the tag, as versions: each orders against itself and a few releases the
// same way round, and build metadata never makes one newer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "releaseAnswer.h"

static int32_t sign(int32_t value)
{
    return (value > 0) - (value < 0);
}

static void checkVersion(std::string_view text)
{
    std::string why;
    const bool ok = isReleaseVersion(text, why);
    if (ok != why.empty()) abort();
    if (compareVersions(text, text) != 0) abort();
    for (const char* release : {"1.7.4", "1.8.0-rc.1", "0"})
        if (sign(compareVersions(text, release)) != -sign(compareVersions(release, text))) abort();
    if (ok && text.find('+') == std::string_view::npos && compareVersions(std::string(text) + "+x", text) != 0)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkVersion(text);
    ReleaseAnswer answer;
    std::string error;
    if (!parseReleaseAnswer(text, answer, error)) {
        if (error.empty()) abort();
        return 0;
    }
    size_t total = answer.tag.size();
    for (const std::string& name : answer.assets) total += name.size();
    if (total > size) abort();
    if (!answer.tag.empty() && answer.tag[0] == 'v') checkVersion(std::string_view(answer.tag).substr(1));
    return 0;
}
