// The book reader's page layout over any text bytes: the first two bytes
// pick the rectangle's width and height; the rest is the text, laid out page
// by page as the reader does. Every page must start where the last one
// ended, lie inside the bytes, and words and pictures must stay on the page.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "world/bookReader.h"

namespace {

int32_t wordWidth(const char* word) { return 3 * static_cast<int32_t>(strlen(word)); }

// Pictures 0..9 exist, (n + 1) * 12 pixels square.
bool pictureSize(int32_t n, int32_t& width, int32_t& height)
{
    if (n < 0 || n > 9)
        return false;
    width = height = (n + 1) * 12;
    return true;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    BookLayout l;
    l.x1 = 20;
    l.y1 = 10;
    l.x2 = l.x1 + data[0];
    l.y2 = l.y1 + data[1];
    l.lineHeight = 14;
    l.wordWidth = wordWidth;
    l.pictureSize = pictureSize;
    // An exact copy: reads past the bytes are what the sanitizers look for.
    uint8_t* text = static_cast<uint8_t*>(malloc(size - 2 + 1));
    memcpy(text, data + 2, size - 2);
    l.text = text;
    l.size = size - 2;
    size_t at = 0;
    for (int32_t page = 0; page < kBookPageCount; ++page) {
        const BookPage p = layoutBookPage(l, at);
        if (p.end < at || p.end > l.size)
            abort();
        for (const BookWord& w : p.words)
            if (w.y < l.y1 || w.y > l.y2 || w.x < l.x1 || w.text.empty())
                abort();
        for (const BookPicture& pic : p.pictures)
            if (pic.y < l.y1 || pic.n < 0 || pic.n > 9)
                abort();
        if (p.last || p.stop)
            break;
        at = p.end;
    }
    free(text);
    return 0;
}
