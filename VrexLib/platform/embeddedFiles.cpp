/*
 * Finds pictures compiled into the program by file name: findEmbeddedFile cuts the path down to
 * its last component and compares it, ignoring case, against a fixed table of name, data and size.
 */
#include "platform/embeddedFiles.h"

#include <cctype>
#include <cstring>

namespace {
struct EmbeddedFile {
    const char* name;
    const uint8_t* data;
    uint64_t size;
};

// Only names listed here can be found; any other path makes findEmbeddedFile return false.
const EmbeddedFile s_embeddedFiles[] = {
    {"ControllerHint.png", controllerHintData, controllerHintSize},
};
}   // namespace

bool findEmbeddedFile(const char* path, const uint8_t** data, uint64_t* size)
{
    if (!path) return false;
    const char* base = path;
    // Both separators count, so "ui\sub/controllerhint.PNG" reduces to "controllerhint.PNG" and
    // still matches.
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    for (const EmbeddedFile& file : s_embeddedFiles) {
        const char* a = base;
        const char* b = file.name;
        while (*a && *b && std::toupper(static_cast<unsigned char>(*a)) == std::toupper(static_cast<unsigned char>(*b))) {
            ++a;
            ++b;
        }
        // A match needs both strings to end together: "ControllerHint.png.bak" leaves characters
        // in a and is skipped.
        if (*a || *b) continue;
        if (data) *data = file.data;
        if (size) *size = file.size;
        return true;
    }
    return false;
}
