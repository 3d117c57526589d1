#pragma once
// The game's text table: every text of entry 0 of the language PAK, looked up
// by id. Filled once at start-up, read on the game thread.
#include <cstddef>
#include <cstdint>

struct TextEntry {
    int16_t id = -1;          // -1: free record
    char* text = nullptr;     // NUL-terminated, inside languageTextData
    int16_t width = 0;        // pixels in the game font
};

constexpr int32_t kTextEntryCount = 1000;

extern TextEntry* TabTextes;        // kTextEntryCount records
extern char* languageTextData;      // entry 0 of the language PAK, texts ended in place

// The entry with that id, or null.
TextEntry* findText(int32_t id);

// Splits data (size bytes plus one spare byte at data[size]) into records of
// table, ending each text in place; free records get {-1, null, 0}. Returns
// the number of records filled. widthOf may be null (widths 0).
int32_t parseTextRecords(char* data, size_t size, TextEntry* table, int32_t (*widthOf)(const char*));

// Picks a language PAK when none was chosen and fills TabTextes.
void loadLanguageTexts();
