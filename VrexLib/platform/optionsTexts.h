#pragma once
// The texts of the options, audio, cheats and controls windows in five
// languages, shared by the engine and the launcher. UTF-8.
#include <cstdint>
#include <string>

constexpr int32_t kOptionTextRows = 123;
constexpr int32_t kOptionLanguages = 5;   // English, Spanish, French, Italian, German

// Row r in language l is entry r * 5 + l. Rows 61 and 62 hold one "%s".
extern const char* const optionTexts[kOptionTextRows * kOptionLanguages];

// 0..4 from a language PAK name: "ESPAGNOL" 1, "FRANCAIS" 2, "ITALIANO" 3,
// "DEUTSCH" 4, anything else (null and empty included) 0. Exact and
// case-sensitive.
int32_t uiLanguageIndexOf(const char* languageFile);

// A row holding one "%s" with arg in its place (rows 61 and 62).
std::string formatOptionText(int32_t row, int32_t language, const char* arg);

// A language outside 0..4 reads English; a row outside the table gives "".
const char* optionText(int32_t row, int32_t language);
