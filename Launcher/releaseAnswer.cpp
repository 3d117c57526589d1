#include "releaseAnswer.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Streams through the answer keeping only the tag and the asset names, so a
// large or deeply nested answer costs no memory beyond those texts.
struct ReleaseSax final : nlohmann::json_sax<Json> {
    ReleaseAnswer answer;
    std::string error;
    int level = 0;            // open objects and arrays
    bool tagSeen = false;     // the first top-level "tag_name" was read
    bool assetsSeen = false;  // the first top-level "assets" was opened
    bool inAssets = false;    // that array is open
    std::string rootKey;      // the last key of the top-level object
    std::string assetKey;     // the last key of an asset object

    // A value of any kind starts: text is set for a string.
    bool value(const std::string* text)
    {
        if (level == 0) return refuse("not a JSON object");
        if (level == 1 && rootKey == "tag_name" && !tagSeen) {
            tagSeen = true;
            if (text) answer.tag = *text;
        } else if (level == 3 && inAssets && assetKey == "name" && text) {
            answer.assets.push_back(*text);
        }
        return true;
    }
    bool refuse(const char* why)
    {
        error = why;
        return false;
    }
    bool open(bool array)
    {
        if (level == 0 && array) return refuse("not a JSON object");
        if (level > 0 && !value(nullptr)) return false;
        if (level == 1 && array && rootKey == "assets" && !assetsSeen) assetsSeen = inAssets = true;
        ++level;
        if (level == 3) assetKey.clear();
        return true;
    }
    bool close()
    {
        if (--level == 1) inAssets = false;
        return true;
    }

    bool null() override { return value(nullptr); }
    bool boolean(bool) override { return value(nullptr); }
    bool number_integer(number_integer_t) override { return value(nullptr); }
    bool number_unsigned(number_unsigned_t) override { return value(nullptr); }
    bool number_float(number_float_t, const string_t&) override { return value(nullptr); }
    bool string(string_t& text) override { return value(&text); }
    bool binary(binary_t&) override { return value(nullptr); }
    bool start_object(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override
    {
        if (level == 1) rootKey = name;
        if (level == 3) assetKey = name;
        return true;
    }
    // The message would quote the answer: the position is enough.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override
    {
        error = "not JSON (at byte " + std::to_string(position) + ")";
        return false;
    }
};

} // namespace

bool parseReleaseAnswer(std::string_view text, ReleaseAnswer& out, std::string& error)
{
    ReleaseSax sax;
    if (!Json::sax_parse(text.begin(), text.end(), &sax)) {
        error = sax.error.empty() ? "not JSON" : sax.error;
        return false;
    }
    out = std::move(sax.answer);
    return true;
}

// --- Versions ---

namespace {

struct Version {
    std::vector<std::string_view> core, preRelease;   // views into the text
};

bool isNumber(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isIdentifier(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// Every part between dots, empty ones included: "1..2" and "1.2." hold one.
std::vector<std::string_view> splitAtDots(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

bool parseVersion(std::string_view text, Version& out, std::string& why)
{
    // The first "+" ends the rest; the first "-" before it starts the
    // pre-release, whose identifiers may hold more of them.
    const size_t plus = text.find('+');
    const std::string_view build = plus == std::string_view::npos ? std::string_view() : text.substr(plus + 1);
    text = text.substr(0, plus);
    const size_t dash = text.find('-');
    Version v;
    v.core = splitAtDots(text.substr(0, dash));
    if (dash != std::string_view::npos) v.preRelease = splitAtDots(text.substr(dash + 1));
    if (!std::all_of(v.core.begin(), v.core.end(), isNumber)) {
        why = "its core is not numbers between dots";
        return false;
    }
    if (!std::all_of(v.preRelease.begin(), v.preRelease.end(), isIdentifier)) {
        why = "its pre-release is not identifiers between dots";
        return false;
    }
    if (plus != std::string_view::npos) {
        const std::vector<std::string_view> metadata = splitAtDots(build);
        if (!std::all_of(metadata.begin(), metadata.end(), isIdentifier)) {
            why = "its build metadata is not identifiers between dots";
            return false;
        }
    }
    out = std::move(v);
    return true;
}

int32_t sign(long long value)
{
    return (value > 0) - (value < 0);
}

// By value, at any length: leading zeros off, then the longer is larger.
int32_t compareNumbers(std::string_view x, std::string_view y)
{
    x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
    y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return sign(x.compare(y));
}

int32_t compareVersionsParsed(const Version& a, const Version& b)
{
    for (size_t i = 0; i < a.core.size() && i < b.core.size(); ++i)
        if (const int32_t c = compareNumbers(a.core[i], b.core[i])) return c;
    // With equal common numbers the longer core is newer: 1.7 < 1.7.0 < 1.7.0.1.
    if (a.core.size() != b.core.size()) return a.core.size() < b.core.size() ? -1 : 1;
    if (a.preRelease.empty() || b.preRelease.empty())
        return sign(static_cast<long long>(a.preRelease.empty()) - static_cast<long long>(b.preRelease.empty()));
    for (size_t i = 0; i < a.preRelease.size() && i < b.preRelease.size(); ++i) {
        const std::string_view x = a.preRelease[i], y = b.preRelease[i];
        const bool nx = isNumber(x), ny = isNumber(y);
        const int32_t c = nx && ny ? compareNumbers(x, y) : nx != ny ? (nx ? -1 : 1) : sign(x.compare(y));
        if (c != 0) return c;
    }
    return sign(static_cast<long long>(a.preRelease.size()) - static_cast<long long>(b.preRelease.size()));
}

} // namespace

bool isReleaseVersion(std::string_view text, std::string& why)
{
    Version v;
    return parseVersion(text, v, why);
}

int32_t compareVersions(std::string_view a, std::string_view b)
{
    Version va, vb;
    std::string why;
    const bool okA = parseVersion(a, va, why), okB = parseVersion(b, vb, why);
    if (!okA || !okB) return int32_t(okA) - int32_t(okB);
    return compareVersionsParsed(va, vb);
}
