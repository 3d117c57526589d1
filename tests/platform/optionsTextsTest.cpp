// Texts, language choice, palette, scale rule and the list helpers of the
// options windows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include "platform/advancedOptions.h"
#include "platform/optionsStyle.h"
#include "platform/optionsTexts.h"

TEST(OptionTexts, LanguageFromTheLanguagePakName)
{
    const struct {
        const char* name;
        int32_t index;
    } cases[] = {{"FRANCAIS", 2}, {"ESPAGNOL", 1}, {"ITALIANO", 3}, {"DEUTSCH", 4}, {"francais", 0},
                 {"USA", 0},      {"TEXTES", 0},   {"KOREAN", 0},   {"", 0},        {nullptr, 0}};
    for (const auto& c : cases) EXPECT_EQ(uiLanguageIndexOf(c.name), c.index) << (c.name ? c.name : "null");
}

TEST(OptionTexts, TellingRowsInAllFiveLanguages)
{
    const struct {
        int32_t row;
        const char* texts[5];
    } rows[] = {
        {0, {"ADVANCED OPTIONS", "OPCIONES AVANZADAS", "OPTIONS AVANCÉES", "OPZIONI AVANZATE", "ERWEITERTE OPTIONEN"}},
        {58, {"CLOSE", "CERRAR", "FERMER", "CHIUDI", "SCHLIESSEN"}},
        {61,
         {"Press a key for: %s  (Esc: cancel)", "Pulsa una tecla para: %s  (Esc: cancelar)",
          "Appuyez sur une touche pour : %s  (Échap : annuler)", "Premi un tasto per: %s  (Esc: annulla)",
          "Drücke eine Taste für: %s  (Esc: abbrechen)"}},
        {65, {"+ Add", "+ Añadir", "+ Ajouter", "+ Aggiungi", "+ Hinzufügen"}},
        {80, {"Map (NCTV 3)", "Mapa (NCTV 3)", "Carte (NCTV 3)", "Mappa (NCTV 3)", "Karte (NCTV 3)"}},
        {89, {"English", "Inglés", "Anglais", "Inglese", "Englisch"}},
        {90, {"French", "Francés", "Français", "Francese", "Französisch"}},
        {91, {"Spanish", "Español", "Espagnol", "Spagnolo", "Spanisch"}},
        {92, {"Italian", "Italiano", "Italien", "Italiano", "Italienisch"}},
        {93, {"German", "Alemán", "Allemand", "Tedesco", "Deutsch"}},
        {122, {"Triangle", "Triángulo", "Triangle", "Triangolo", "Dreieck"}},
    };
    for (const auto& r : rows)
        for (int32_t l = 0; l < 5; ++l) EXPECT_STREQ(optionText(r.row, l), r.texts[l]) << r.row << "/" << l;
    // A language outside 0..4 reads English; a row outside the table nothing.
    EXPECT_STREQ(optionText(58, 7), "CLOSE");
    EXPECT_STREQ(optionText(58, -1), "CLOSE");
    EXPECT_STREQ(optionText(123, 0), "");
    // formatOptionText fills the %s of row 61 in the chosen language, here 2.
    EXPECT_EQ(formatOptionText(61, 2, "Courir"), "Appuyez sur une touche pour : Courir  (Échap : annuler)");
}

// UTF-8 to code points; -1 for a malformed sequence.
static std::vector<int32_t> codePoints(const char* s)
{
    // The lead byte sets the count of continuation bytes: from 0xF0 three, from 0xE0 two, from
    // 0xC0 one, below 0x80 none, and a bare 0x80 to 0xBF byte is malformed. Example: C3 A9 gives
    // (0x03 << 6) | 0x29 = 0xE9.
    std::vector<int32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        int32_t c = *p, extra = 0;
        if (c >= 0xF0) c &= 0x07, extra = 3;
        else if (c >= 0xE0) c &= 0x0F, extra = 2;
        else if (c >= 0xC0) c &= 0x1F, extra = 1;
        else if (c >= 0x80) return {-1};
        ++p;
        for (int32_t i = 0; i < extra; ++i, ++p) {
            // A sequence cut short meets the ending 0, which fails this check, so reading never
            // passes the end of the string.
            if ((*p & 0xC0) != 0x80) return {-1};
            c = c << 6 | (*p & 0x3F);
        }
        out.push_back(c);
    }
    return out;
}

TEST(OptionTexts, EveryTextIsFilledFormattedSafelyAndDrawable)
{
    stbtt_fontinfo fonts[2];
    ASSERT_TRUE(stbtt_InitFont(&fonts[0], interRegularData, stbtt_GetFontOffsetForIndex(interRegularData, 0)));
    ASSERT_TRUE(stbtt_InitFont(&fonts[1], interSemiBoldData, stbtt_GetFontOffsetForIndex(interSemiBoldData, 0)));
    for (int32_t row = 0; row < kOptionTextRows; ++row) {
        for (int32_t l = 0; l < kOptionLanguages; ++l) {
            // The table is flat, row by row: cell (row, l) sits at row × kOptionLanguages + l.
            const char* text = optionTexts[row * kOptionLanguages + l];
            ASSERT_NE(text, nullptr);
            EXPECT_GT(strlen(text), 0u) << row << "/" << l;
            const std::string s = text;
            const size_t percents = std::count(s.begin(), s.end(), '%');
            if (row == 61 || row == 62) {
                EXPECT_EQ(percents, 1u) << row << "/" << l;
                EXPECT_NE(s.find("%s"), std::string::npos) << row << "/" << l;
            } else {
                EXPECT_EQ(percents, 0u) << row << "/" << l;
            }
            // The menus' atlas holds Basic Latin and Latin-1; Inter has them all.
            for (int32_t c : codePoints(text)) {
                // A control character or a malformed sequence (-1) stops the test here.
                ASSERT_GE(c, 0x20) << row << "/" << l;
                EXPECT_LE(c, 0xFF) << row << "/" << l << " U+" << std::hex << c;
                for (const stbtt_fontinfo& f : fonts)
                    EXPECT_NE(stbtt_FindGlyphIndex(&f, c), 0) << row << "/" << l << " U+" << std::hex << c;
            }
        }
    }
}

TEST(OptionTexts, VoiceFolderNames)
{
    EXPECT_EQ(translateVoiceFolderName("", 0), "English");
    EXPECT_EQ(translateVoiceFolderName("", 2), "Anglais");
    EXPECT_EQ(translateVoiceFolderName("FrEnCh", 4), "Französisch");
    EXPECT_EQ(translateVoiceFolderName("german", 1), "Alemán");
    EXPECT_EQ(translateVoiceFolderName("Dutch", 2), "Dutch");
}

// --- Palette and scale ---

static void expectRgb(ImU32 c, int r, int g, int b, const char* what)
{
    // ImU32 keeps red in the low byte, then green and blue, with alpha on top, as the tooltip
    // check reads.
    EXPECT_EQ(static_cast<int>(c & 0xFF), r) << what;
    EXPECT_EQ(static_cast<int>(c >> 8 & 0xFF), g) << what;
    EXPECT_EQ(static_cast<int>(c >> 16 & 0xFF), b) << what;
}

TEST(OptionsTheme, AccentsFollowTheGame)
{
    const struct {
        int32_t game;
        int accent[3];
        int light[3];
    } cases[] = {
        {0, {143, 209, 106}, {182, 225, 158}}, {1, {143, 209, 106}, {182, 225, 158}},
        {2, {74, 156, 240}, {137, 191, 245}},  {3, {240, 122, 60}, {245, 169, 128}},
        {4, {143, 209, 106}, {182, 225, 158}},
    };
    for (const auto& c : cases) {
        const ThemePalette p = makeThemePalette(c.game);
        expectRgb(p.accent, c.accent[0], c.accent[1], c.accent[2], "accent");
        expectRgb(p.accentLight, c.light[0], c.light[1], c.light[2], "accentLight");
        expectRgb(p.windowBg, 20, 21, 27, "windowBg");
        EXPECT_EQ(p.tooltipBg >> 24, 250u);
    }
    // header = blend(frame, second, 0.55): second game (30,31,38) to (26,86,184).
    expectRgb(makeThemePalette(2).header, 28, 61, 118, "header");
}

TEST(OptionsTheme, ScaleFitsTheDesignWithinBounds)
{
    const struct {
        float w, h, d, scale;
    } cases[] = {
        {1920, 1080, 1, 1.2f},   {800, 600, 1, 0.8f},  {1080, 1920, 1, 1.93f}, {3840, 2160, 1, 2.4f},
        {7680, 4320, 1, 3.0f},   {800, 600, 2, 1.6f},  {1920, 1080, 0, 1.2f},  {1920, 1080, 0.05f, 1.2f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(optionsUiScale(c.w, c.h, c.d), c.scale, 0.005f) << c.w << "x" << c.h << " d " << c.d;
}

// --- Integer scaling lists ---

TEST(IntegerScaleRows, SizeListFollowsAspectAndDesktop)
{
    // 0 is Off and -1 Auto; at 1920 × 1080, aspect 0 adds only 5, aspect 1 adds 1 to 5, and with
    // no desktop size (0, 0) every listed size is offered.
    EXPECT_EQ(integerScaleChoices(0, 1920, 1080), (std::vector<int32_t>{0, -1, 5}));
    EXPECT_EQ(integerScaleChoices(1, 1920, 1080), (std::vector<int32_t>{0, -1, 1, 2, 3, 4, 5}));
    EXPECT_EQ(integerScaleChoices(0, 0, 0),
              (std::vector<int32_t>{0, -1, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));

    const struct {
        int32_t value, aspect, language;
        const char* label;
    } labels[] = {{0, 0, 0, "Off"}, {-1, 0, 4, "Automatisch"}, {5, 0, 0, "1280 × 1000"}, {5, 1, 0, "1600 × 1000"},
                  {1, 0, 0, "320 × 200"}};
    // Value 5 reads 1280 × 1000 at aspect 0 and 1600 × 1000 at aspect 1; -1 reads in German for
    // language 4.
    for (const auto& l : labels) {
        char out[64];
        formatIntegerScaleLabel(l.value, l.aspect, l.language, out, sizeof out);
        EXPECT_STREQ(out, l.label);
    }
}

TEST(IntegerScaleRows, ResolutionListKeepsExactDivisors)
{
    const ResolutionSize full{1280, 800};   // 4 x 320 x 200
    // After 0, the exact divisors of 4 below 4, largest first.
    EXPECT_EQ(integerResolutionChoices(full), (std::vector<int32_t>{0, 2, 1}));
    const struct {
        int32_t value;
        int32_t w, h;
    } sizes[] = {{0, 1280, 800}, {-3, 1280, 800}, {1, 320, 200}, {2, 640, 400}, {3, 640, 400}, {21, 1280, 800}};
    for (const auto& s : sizes) {
        const ResolutionSize r = integerResolutionSize(s.value, full);
        EXPECT_EQ(r.width, s.w) << s.value;
        EXPECT_EQ(r.height, s.h) << s.value;
    }
    // 6 x: 3, 2 and 1 divide it.
    EXPECT_EQ(integerResolutionChoices({1920, 1200}), (std::vector<int32_t>{0, 3, 2, 1}));
    // No integer size: every value is one 320 x 200.
    EXPECT_EQ(integerResolutionChoices({0, 0}), (std::vector<int32_t>{0, 1}));
}
