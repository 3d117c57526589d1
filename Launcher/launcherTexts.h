#pragma once
// Every visible text of the launcher's own screens in five languages, and the
// games' titles, short names and years. UTF-8.
#include <cstdint>

constexpr int32_t kLauncherTextRows = 89;
constexpr int32_t kLauncherTextLanguages = 5;

// Row by row: column 0 English, 1 Spanish, 2 French, 3 Italian, 4 German.
extern const char* const launcherTexts[kLauncherTextRows * kLauncherTextLanguages];
extern const char* const uiLanguageNames[5];
// Full titles, short names, years: [i], [3 + i], [6 + i].
extern const char* const gameTitles[9];
extern const int32_t gameBlurbRows[3];

// Row in the interface language (uiLanguageIndex); row out of range gives "".
const char* launcherText(int32_t row);
