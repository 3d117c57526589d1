#pragma once
// The book reader: one text of the language PAK laid out page by page with
// its markup, turned on the player's input, with page voices; documents;
// the CD-track page voices; the third game's page-turn animation.
// Game thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Start positions of the laid-out pages (100 at most).
constexpr int32_t kBookPageCount = 100;
extern size_t bookPages[kBookPageCount];
// readBook's result: modes 0 and 2 give 0; mode 1 gives 1 when the player
// stopped the narration, 0 when it ran to its end.
extern int32_t bookResult;
// A CD-track voice started by playPageVoice is playing.
extern uint8_t cdVoiceActive;

// --- Laying out a page ---
// Text bytes: a byte <= 32 ends a word, CR LF ends a source line, 26 (or the
// end of the bytes) ends the text. Markup: "#C" centres the line, "#G<n>"
// places picture n, "#P" breaks the page (not at its top), "#T" is a word
// of four spaces; '#' and any other byte is skipped.
struct BookLayout {
    const uint8_t* text = nullptr;
    size_t size = 0;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t lineHeight = 16;
    int32_t (*wordWidth)(const char* word) = nullptr;   // pixels without the 3 after a word
    // Size of picture n; false when there is none.
    bool (*pictureSize)(int32_t n, int32_t& width, int32_t& height) = nullptr;
};
struct BookWord {
    int32_t x = 0, y = 0;
    std::string text;
    bool operator==(const BookWord&) const = default;
};
struct BookPicture {
    int32_t n = 0, x = 0, y = 0;
    bool operator==(const BookPicture&) const = default;
};
struct BookPage {
    std::vector<BookWord> words;
    std::vector<BookPicture> pictures;
    size_t end = 0;        // where the next page starts
    int32_t lines = 0;     // lines drawn
    bool last = false;     // the text ended on this page
    bool stop = false;     // a word wider than a line: the reader stops after this page
    bool operator==(const BookPage&) const = default;
};
BookPage layoutBookPage(const BookLayout& layout, size_t start);

// --- The reader ---
// mode 0 document, 1 timed narration, 2 description panel; book: the voice
// book, -1 none. value is not read.
void readBook(int32_t text, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t mode, int32_t colour,
              int32_t value, int32_t book);
// The life scripts' READ: the running game's document screen, the game frozen.
void showDocument(int32_t document, int32_t kind, int32_t extra);

struct PageVoiceRow;
void playPageVoice(const PageVoiceRow* table, int32_t rows, int32_t textId, int32_t page);
void stopPageVoice();
// Third game: the page-turn animation from the page kept as the last one
// shown to the page now in the buffers.
void drawBookPage(bool forward);
