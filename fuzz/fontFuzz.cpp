// The bitmap font over any entry bytes, and the polygon filler over any
// points. Input: u8 text length, s16le x, s16le y, the text, then the font
// entry (kept in a buffer of its own size so that a read past it is caught).
// Drawing must stay inside the layer; measuring must not read past the entry.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/engineData.h"
#include "render/draw2d.h"
#include "render/font.h"
#include "render/services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const size_t textLength = data[0];
    const int32_t x = int16_t(data[1] | data[2] << 8);
    const int32_t y = int16_t(data[3] | data[4] << 8);
    data += 5;
    size -= 5;
    if (textLength > size)
        return 0;
    const std::string raw(reinterpret_cast<const char*>(data), textLength);
    const std::string text = raw.c_str();   // up to the first NUL
    std::vector<char> font(data + textLength, data + size);

    char* entry = font.empty() ? nullptr : font.data();
    noteEntrySize(entry, font.size());
    setFont(entry, 7);
    setFontSpacing(int16_t(x & 7), int16_t(y & 3));
    const int32_t width = getTextWidth(text.c_str());
    // Every character advances at most 15 + 7 + 3 pixels.
    if (width < 0 || width > int32_t(text.size()) * 25)
        abort();
    drawText(x, y, nullptr, text.c_str());
    forgetEntrySize(entry);
    setFont(nullptr, 0);

    // The text's bytes as polygon points (u16le x, y taken to -512..511:
    // off-screen edges without rows by the ten thousand).
    static std::vector<uint8_t> target(kScreenBytes);
    maskDrawTarget = target.data();
    std::vector<int16_t> points(raw.size() / 4 * 2);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = int16_t(((uint8_t(raw[i * 2]) | uint8_t(raw[i * 2 + 1]) << 8) & 0x3FF) - 512);
    fillMaskPolygon(points.data(), int32_t(points.size() / 2), 1);
    maskDrawTarget = nullptr;
    return 0;
}
