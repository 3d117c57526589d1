#pragma once
// The release service's answer to the latest-release request: a JSON object
// whose top-level "tag_name" names the release and whose "assets" array
// lists the files published with it, each by its "name". Nothing else of
// the answer is read (release notes may name any file).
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
