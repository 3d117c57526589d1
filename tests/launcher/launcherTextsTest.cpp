/*
 * Checks the launcher's text table, which is indexed as row * 5 + column. Every cell must be
 * non-empty and carry the same printf conversions as the row's first column. A few cells and the
 * launcherText lookup, including its fallbacks, are checked by value. Every code point of the
 * texts, language names and game titles must have a glyph in both embedded fonts.
 */
#include "launcherTexts.h"

#include <gtest/gtest.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "launcherApp.h"
#include "support.h"

namespace {

// The printf conversions of a text, in order ("%s", "%d", "%%").
std::string conversions(const char* text)
{
    // Flags, widths and precisions between '%' and the conversion letter are skipped, so "%5.2f%%"
    // gives "%f%%"; a '%' left open at the end of the text adds nothing.
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        while (*p && !strchr("sdiuxXcfp%", *p)) ++p;
        if (!*p) break;
        out += '%';
        out += *p;
    }
    return out;
}

std::vector<uint32_t> codePoints(const char* text)
{
    std::vector<uint32_t> out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        uint32_t c = *p;
        // The lead byte gives the number of continuation bytes. Its mask keeps 5, 4 or 3 payload
        // bits for 1, 2 or 3 extra bytes, and each continuation byte adds its low 6 bits. The loop
        // stops early at the terminating zero, so a cut sequence never reads past the text.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= 0x3F >> extra;
        ++p;
        for (; extra > 0 && *p; --extra, ++p) c = (c << 6) | (*p & 0x3F);
        out.push_back(c);
    }
    return out;
}

} // namespace

TEST(LauncherTexts, EveryCellFilledWithTheSameConversions)
{
    for (int32_t row = 0; row < kLauncherTextRows; ++row) {
        // The first column is the reference each translation must match.
        const std::string english = conversions(launcherTexts[row * 5]);
        for (int32_t column = 0; column < kLauncherTextLanguages; ++column) {
            const char* text = launcherTexts[row * 5 + column];
            ASSERT_NE(text, nullptr);
            EXPECT_GT(strlen(text), 0u) << row << " " << column;
            EXPECT_EQ(conversions(text), english) << "row " << row << " column " << column;
        }
    }
    // Rows with known conversions keep the comparison from passing on texts that have none.
    EXPECT_EQ(conversions(launcherTexts[30 * 5]), "%s%s");
    EXPECT_EQ(conversions(launcherTexts[45 * 5]), "%d%%");
}

TEST(LauncherTexts, GivenRowsAndLookUp)
{
    EXPECT_STREQ(launcherTexts[0 * 5 + 4], "Noctavel: Ashgrove - Starter");
    EXPECT_STREQ(launcherTexts[76 * 5 + 2], "BIBLIOTH\xC3\x88QUE");
    EXPECT_STREQ(launcherTexts[66 * 5 + 1], "JUGAR");
    EXPECT_STREQ(launcherTexts[18 * 5], "Kesto was not found next to the launcher");
    EXPECT_EQ(std::string(launcherTexts[65 * 5]).find("Windows"), std::string::npos);
    uiLanguageIndex = 2;
    EXPECT_STREQ(launcherText(36), "Accepter");
    // A language index past the columns falls back to the first column's text.
    uiLanguageIndex = 9;
    EXPECT_STREQ(launcherText(36), "Accept");
    uiLanguageIndex = 0;
    // Rows outside 0..kLauncherTextRows-1 give an empty text rather than reading outside the
    // table.
    EXPECT_STREQ(launcherText(kLauncherTextRows), "");
    EXPECT_STREQ(launcherText(-1), "");
    EXPECT_STREQ(gameTitles[3 + 1], "NCTV 2");
    EXPECT_STREQ(gameTitles[6 + 2], "1994");
}

TEST(LauncherTexts, EveryCodePointInTheEmbeddedFonts)
{
    const std::pair<const unsigned char*, size_t> fonts[] = {{interRegularData, interRegularSize},
                                                             {interSemiBoldData, interSemiBoldSize}};
    for (const auto& [data, size] : fonts) {
        ASSERT_GT(size, 1000u);
        stbtt_fontinfo font;
        ASSERT_TRUE(stbtt_InitFont(&font, data, stbtt_GetFontOffsetForIndex(data, 0)));
        auto check = [&](const char* text) {
            for (uint32_t c : codePoints(text))
                EXPECT_NE(stbtt_FindGlyphIndex(&font, static_cast<int>(c)), 0) << "U+" << std::hex << c << " in " << text;
        };
        for (const char* text : launcherTexts) check(text);
        for (const char* text : uiLanguageNames) check(text);
        for (const char* text : gameTitles) check(text);
    }
}
