#include "data/texts.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "data/gameFile.h"
#include "data/languages.h"
#include "data/pak.h"
#include "render/font.h"

TextEntry* TabTextes = nullptr;
char* languageTextData = nullptr;

TextEntry* findText(int32_t id)
{
    if (!TabTextes)
        return nullptr;
    for (int32_t i = 0; i < kTextEntryCount; ++i) {
        // Safety: free records carry id -1 and no text; asking for -1 must not
        // hand one out (languagesTest FindTextTakesTheFirstMatch).
        if (TabTextes[i].id == id && TabTextes[i].text)
            return &TabTextes[i];
    }
    return nullptr;
}

// Records: "@", decimal id (none = 0), ":", text up to the first byte below 32.
// Bytes outside records are skipped; 0x1A outside a text ends the table.
int32_t parseTextRecords(char* data, size_t size, TextEntry* table, int32_t (*widthOf)(const char*))
{
    for (int32_t i = 0; i < kTextEntryCount; ++i)
        table[i] = TextEntry{};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    int32_t count = 0;
    size_t pos = 0;
    while (pos < size) {
        if (bytes[pos] == 0x1A)
            break;
        if (bytes[pos] != '@') {
            ++pos;
            continue;
        }
        ++pos;
        uint16_t id = 0;   // wraps like the original's 16-bit counter
        while (pos < size && bytes[pos] >= '0' && bytes[pos] <= '9')
            id = uint16_t(id * 10 + (bytes[pos++] - '0'));
        if (pos >= size)
            break;
        if (bytes[pos] != ':') {
            if (bytes[pos] == 0x1A)
                break;
            ++pos;
            continue;
        }
        char* text = data + ++pos;
        while (pos < size && bytes[pos] >= 32)
            ++pos;
        // Safety: a text running to the end of the entry is ended in the
        // spare byte past it, never beyond (languagesTest TextRecords).
        data[pos++] = '\0';
        if (count == kTextEntryCount)
            break;
        table[count].id = int16_t(id);
        table[count].text = text;
        table[count].width = int16_t(widthOf ? widthOf(text) : 0);
        ++count;
    }
    return count;
}

void loadLanguageTexts()
{
    if (!TabTextes)
        TabTextes = new (std::nothrow) TextEntry[kTextEntryCount];
    if (!TabTextes)
        fatalFileError("TabTextes");
    if (languageFile.empty()) {
        for (const char* name : languageFileNames) {
            if (gameFileExists((std::string(name) + ".PAK").c_str())) {
                languageFile = name;
                break;
            }
        }
        if (languageFile.empty())
            printf("[MAIN] Unable to detect language file..\n");
    }
    size_t bufferSize = 0;
    char* entry = loadPak(languageFile.c_str(), 0, &bufferSize);
    if (!entry)
        fatalFileError(languageFile.c_str());
    const int32_t pakSize = getPakSize(languageFile.c_str(), 0);
    const size_t size = pakSize > 0 && size_t(pakSize) < bufferSize ? size_t(pakSize) : bufferSize;
    // One spare byte for the NUL of a text that runs to the end.
    char* data = static_cast<char*>(realloc(entry, size + 1));
    if (!data) {
        free(entry);
        fatalFileError(languageFile.c_str());
    }
    data[size] = '\0';
    languageTextData = data;
    parseTextRecords(languageTextData, size, TabTextes, getTextWidth);
}
