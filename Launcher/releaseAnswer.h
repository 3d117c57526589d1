#pragma once
// The release service's answer to the latest-release request: a JSON object
// whose top-level "tag_name" names the release and whose "assets" array
// lists the files published with it, each by its "name". Nothing else of
// the answer is read (release notes may name any file). Also the order of
// the versions that tags name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ReleaseAnswer {
    std::string tag;                   // as published ("v" included); empty: none
    std::vector<std::string> assets;   // the names of the published files
};

// false with a reason in error when the text is not one JSON object. A
// missing or non-text "tag_name" leaves tag empty; the first one counts.
bool parseReleaseAnswer(std::string_view text, ReleaseAnswer& out, std::string& error);

// A version as Semantic Versioning 2.0.0 writes it: numbers between dots,
// then an optional "-" pre-release and "+" build metadata, each made of
// identifiers (letters, digits, "-") between dots. false with a reason in
// why otherwise.
bool isReleaseVersion(std::string_view text, std::string& why);
// Negative, 0 or positive: a is older than, as new as, or newer than b.
// Numbers count by value, a pre-release comes before its release, build
// metadata never counts; a text that is no version is older than any that
// is one, so it is never an update.
int32_t compareVersions(std::string_view a, std::string_view b);
