#include "releaseAnswer.h"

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
