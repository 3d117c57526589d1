// The book reader: its page layout as a pure function, and the reader
// driven by scripted input.
#include "world/bookReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>

#include "data/languages.h"
#include "screensTestSupport.h"
#include "audio/music.h"
#include "render/frame.h"
#include "world/startSequences.h"

namespace {

// --- Page layout ---

// Every character 4 pixels wide; a word is 4n + 3 with its gap.
int32_t fourEach(const char* word) { return 4 * static_cast<int32_t>(strlen(word)); }

// Fake picture sizes: picture 1 is 40 by 50 and picture 2 is 40 by 200. Any other number is
// unknown.
std::map<int32_t, std::pair<int32_t, int32_t>> s_pictures = {{1, {40, 50}}, {2, {40, 200}}};
// Every number the layout asks pictureSize about, in order, so PictureNumbersSaturate can check
// the parsed value.
std::vector<int32_t> s_asked;
bool pictureSize(int32_t n, int32_t& w, int32_t& h)
{
    s_asked.push_back(n);
    const auto p = s_pictures.find(n);
    if (p == s_pictures.end())
        return false;
    w = p->second.first;
    h = p->second.second;
    return true;
}

// The rectangle 10..105 x 10..100: lines are 99 pixels wide, 16 high.
std::vector<BookPage> layOut(const std::string& text)
{
    // The layout reads only these fields plus the two callbacks, so the tests control both
    // character widths and picture sizes.
    BookLayout l;
    l.text = reinterpret_cast<const uint8_t*>(text.data());
    l.size = text.size();
    l.x1 = 10;
    l.y1 = 10;
    l.x2 = 105;
    l.y2 = 100;
    l.lineHeight = 16;
    l.wordWidth = fourEach;
    l.pictureSize = pictureSize;
    std::vector<BookPage> pages;
    size_t at = 0;
    // Each page starts where the one before ended. Laying out stops at the page marked last or
    // stop, or after kBookPageCount pages.
    for (int i = 0; i < kBookPageCount; ++i) {
        pages.push_back(layoutBookPage(l, at));
        if (pages.back().last || pages.back().stop)
            break;
        at = pages.back().end;
    }
    return pages;
}

using Words = std::vector<BookWord>;
using Pictures = std::vector<BookPicture>;

TEST(BookLayout, LinesWordsAndMarkup)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<Words> pages;
    };
    const Case cases[] = {
        {"CR LF between words goes on with the line", "aa bb\r\ncc\x1A", {{{10, 10, "aa"}, {21, 10, "bb"}, {32, 10, "cc"}}}},
        {"CR LF CR LF ends the paragraph, half a line after it", "aa bb\r\n\r\ncc\x1A",
         {{{10, 10, "aa"}, {21, 10, "bb"}, {10, 34, "cc"}}}},
        {"a full line is justified, the last one not", "aaaa bbbb cccc dddd eeee ffff gggg\x1A",
         {{{10, 10, "aaaa"}, {30, 10, "bbbb"}, {50, 10, "cccc"}, {70, 10, "dddd"}, {90, 10, "eeee"},
           {10, 26, "ffff"}, {29, 26, "gggg"}}}},
        {"#C centres", "#C aa\x1A", {{{54, 10, "aa"}}}},
        {"CR LF before # ends the line unjustified", "aaaa bbbb\r\n#C cc\x1A",
         {{{10, 10, "aaaa"}, {29, 10, "bbbb"}, {54, 26, "cc"}}}},
        {"#T is a word of four spaces", "#T aa\x1A", {{{10, 10, "    "}, {29, 10, "aa"}}}},
        {"unknown commands are skipped", "#Q aa #\x1A", {{{10, 10, "aa"}}}},
        {"#P at the top of a page adds no page", "#P aa #P bb\x1A", {{{10, 10, "aa"}}, {{10, 10, "bb"}}}},
        {"the page ends after its last line", "a\r\n\r\nb\r\n\r\nc\r\n\r\nd\r\n\r\ne\x1A",
         {{{10, 10, "a"}, {10, 34, "b"}, {10, 58, "c"}, {10, 82, "d"}}, {{10, 10, "e"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BookPage> pages = layOut(c.text);
        ASSERT_EQ(pages.size(), c.pages.size());
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(pages[i].words, c.pages[i]) << "page " << i;
        EXPECT_TRUE(pages.back().last);
    }
}

TEST(BookLayout, Pictures)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<Pictures> pictures;
        std::vector<Words> words;
    };
    // "aa" sits on the line at 10, so the picture goes one line lower at 26 and "bb" follows at 26
    // + 50 = 76. A second 50-high picture at 60 would reach 110, past 100, so it moves to page 2.
    // A 200-high picture can never fit, so it takes a page of its own and the text starts the next
    // page.
    const Case cases[] = {
        {"a picture below a line, the text on under it", "aa #G1 bb\x1A", {{{1, 37, 26}}},
         {{{10, 10, "aa"}, {10, 76, "bb"}}}},
        {"too tall for the rest of the page: the next page", "#G1 #G1 cc\x1A", {{{1, 37, 10}}, {{1, 37, 10}}},
         {{}, {{10, 60, "cc"}}}},
        {"taller than a page: drawn on an empty page", "#G2 aa\x1A", {{{2, 37, 10}}, {}}, {{}, {{10, 10, "aa"}}}},
        {"a missing picture draws nothing and moves nothing", "#G7 aa\x1A", {{}}, {{{10, 10, "aa"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BookPage> pages = layOut(c.text);
        ASSERT_EQ(pages.size(), c.pictures.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].pictures, c.pictures[i]) << "page " << i;
            EXPECT_EQ(pages[i].words, c.words[i]) << "page " << i;
        }
    }
}

TEST(BookLayout, PictureNumbersSaturate)
{
    s_asked.clear();
    const std::vector<BookPage> pages = layOut("#G99999999999999999999 aa\x1A");
    // The 20-digit number is clamped to INT32_MAX instead of wrapping. pictureSize refuses it, so
    // "aa" stays at the top.
    EXPECT_EQ(s_asked, std::vector<int32_t>{INT32_MAX});
    EXPECT_EQ(pages[0].words, (Words{{10, 10, "aa"}}));
}

TEST(BookLayout, EndOfBytesEndsTheText)
{
    // No \x1A terminator, or a command cut off at the last byte: the layout stops at the end of
    // the bytes and still marks the page last.
    for (const std::string text : {"aa bb", "aa bb\r\n", "aa #", "aa #G12"}) {
        SCOPED_TRACE(text);
        const std::vector<BookPage> pages = layOut(text);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(pages[0].last);
        EXPECT_EQ(pages[0].words[0], (BookWord{10, 10, "aa"}));
    }
}

TEST(BookLayout, WordWiderThanALineStopsTheReaderAfterThePage)
{
    // 29 b's are 116 pixels, wider than the 99-pixel line. The page keeps only "aa" and is marked
    // stop, not last.
    const std::vector<BookPage> pages = layOut("aa bbbbbbbbbbbbbbbbbbbbbbbbbbbbb cc\x1A");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].stop);
    EXPECT_EQ(pages[0].words, (Words{{10, 10, "aa"}}));
}

TEST(BookLayout, TextOfMoreThan100PagesEndsAtThe100th)
{
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "a #P ";
    // 150 one-word pages are offered, but only 100 are laid out.
    EXPECT_EQ(layOut(text + "\x1A").size(), 100u);
}

// --- The reader ---

class BookReader : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        languageFile = "ENGLISH";
        // Entry 1: three pages.
        fx::writeBookTexts(data, {"none", "One #P Two #P Three\x1A"});
        fx::writeResources(data, {{9, fx::Bytes(2, 0)}});
        copyScreenBuffer(screenBuffer, Aux);
    }
    void TearDown() override
    {
        languageFile.clear();
        pageTurnEffect = 0;
        ScreenTest::TearDown();
    }
    std::string read(const std::string& script, int32_t mode)
    {
        // The same book entry and rectangle for every reader test. Only the mode changes.
        return playLogged(script, [mode] { readBook(1, 48, 2, 260, 197, mode, 15, 0, -1); });
    }
    // Lines in order, each after the one before.
    static bool inOrder(const std::string& log, const std::vector<std::string>& lines)
    {
        size_t at = 0;
        for (const std::string& l : lines) {
            // Each search starts after the end of the previous match. An empty line always
            // matches, because find of "" returns the start position.
            at = log.find(l, at);
            if (at == std::string::npos)
                return false;
            at += l.size();
        }
        return true;
    }
};

// A script of one step plus 20 repeats, put before the scripted keys in most reader tests.
constexpr const char* kFade = "1\nrepeat 20\n";

TEST_F(BookReader, NarrationShowsEveryPage300TicksOrStopsAfterAKey)
{
    std::string log = read("15\nrepeat 200\n", 1);
    EXPECT_EQ(bookResult, 0);
    EXPECT_TRUE(inOrder(log, {"[MAIN] Book: reading text 1 (demoMode 1)", "[MAIN] Book: page 0 shown",
                              "[MAIN] Book: page 1 shown", "[MAIN] Book: page 2 shown (last)",
                              "[MAIN] Book: text 1 closed"}))
        << log;
    // The three pages' waits, 20 frames of 15 ticks each, and a frame a page to lay it out.
    EXPECT_EQ(framesRun, 3 * 21);

    // A key while the second page shows: the reader stops after it.
    log = read("15\nrepeat 25\n15 28\n1\n", 1);
    EXPECT_EQ(bookResult, 1);
    EXPECT_TRUE(has(log, "[MAIN] Book: page 1 shown")) << log;
    EXPECT_FALSE(has(log, "[MAIN] Book: page 2 shown")) << log;
}

TEST_F(BookReader, TurningPagesAtTheEnds)
{
    const std::string log = read(std::string(kFade) + "1 0 0 4\n1\n1 0 0 8\n1\n1 0 0 2\n1\n1 0 0 8\n1\n1 28\n1\n", 0);
    // JoyD 0x04 on page 0 asks for the previous page but page 0 stays. 0x08 and 0x02 each advance
    // a page. 0x08 on the last page does nothing, and Enter (key 0x1C) there closes the book.
    EXPECT_TRUE(inOrder(log, {"[MAIN] Book: page 0 shown", "previous page requested (key=0x00 JoyD=0x04 Click=0)",
                              "next page requested (key=0x00 JoyD=0x08 Click=0)", "[MAIN] Book: page 1 shown",
                              "next page requested (key=0x00 JoyD=0x02 Click=0)", "[MAIN] Book: page 2 shown (last)",
                              "next page requested (key=0x00 JoyD=0x08 Click=0)",
                              "next page requested (key=0x1C JoyD=0x00 Click=0)",
                              "[MAIN] Book: closed by Enter on the last page 2", "[MAIN] Book: text 1 closed"}))
        << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n') > 0, true);
    EXPECT_FALSE(has(log, "page 3")) << log;
}

TEST_F(BookReader, StopPageShowsTheArrowAndEndsOnNextPage)
{
    std::string hundredPages;
    for (int i = 0; i < 150; ++i)
        hundredPages += "a #P ";
    // 99 next-page turns lead from page 0 to page 99, the hundredth.
    std::string turnTo99 = kFade;
    for (int i = 0; i < 99; ++i)
        turnTo99 += "1 0 0 8\n1\n";
    struct Case {
        const char* name;
        std::string text;
        int32_t mode;
        std::string turns;   // to the stop page
        int32_t page;
        int32_t arrowX, arrowY;
        uint8_t arrow;
    };
    // arrowX, arrowY and arrow name the screen pixel and the colour the stop arrow leaves there in
    // that mode. The frame callback below watches for them.
    const Case cases[] = {
        {"an over-wide word, document", "aa " + std::string(120, 'b') + " cc\x1A", 0, kFade, 0, 264, 185, 0x4B},
        {"an over-wide word, description panel", "aa " + std::string(120, 'b') + " cc\x1A", 2, kFade, 0, 250,
         191, 0x4E},
        {"the 100th page", hundredPages + "\x1A", 0, turnTo99, 99, 264, 185, 0x4B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::writeBookTexts(data, {"none", c.text});
        const std::string page = "[MAIN] Book: page " + std::to_string(c.page) + " shown";
        bool arrowShown = false;
        const std::string log = playLogged(
            c.turns + "1 0 0 8\n1\n", [&] { readBook(1, 48, 2, 260, 197, c.mode, 15, 0, -1); },
            3000, [&](uint32_t) { arrowShown |= screenBuffer[c.arrowY * 320 + c.arrowX] == c.arrow; });
        // The page line must end right after "shown", with no "(last)" mark, because a stop page
        // is not the final page.
        EXPECT_TRUE(has(log, page + "\r") || has(log, page + "\n")) << "not the last page\n" << log;
        EXPECT_FALSE(has(log, "(last)")) << log;
        EXPECT_TRUE(arrowShown);
        // Only the description panel has a page-turn sound here (no voice book).
        EXPECT_TRUE(inOrder(log, {page, "next page requested (key=0x00 JoyD=0x08 Click=0)",
                                  c.mode == 2 ? "Sample missing 0 " : "", "[MAIN] Book: text 1 closed"}))
            << "the page turns and the reader ends\n" << log;
        EXPECT_FALSE(has(log, "[MAIN] Book: page " + std::to_string(c.page + 1) + " shown")) << log;
    }
}

TEST_F(BookReader, PicturesOfTheRealSetDrawUpToItsLast)
{
    // Entry 9 holding three pictures: #G2 is the last one, #G3 none.
    fx::writeResources(data, {{9, fx::makeSpriteSet({{10, 10, {}, 0x61}, {10, 10, {}, 0x62}, {10, 10, {}, 0x63}})}});
    fx::writeBookTexts(data, {"none", "#G2 #G3 aa\x1A"});
    const std::string log = read(std::string(kFade) + "1 27\n1\n", 0);
    EXPECT_TRUE(has(log, "[MAIN] Book: illustration 2 (10x10) at y 2")) << log;
    EXPECT_FALSE(has(log, "illustration 3")) << log;
    // 100 is one 10 by 10 picture in the third sprite's colour. Picture numbers count from zero,
    // so #G2 draws the third sprite.
    EXPECT_EQ(std::count(screenBuffer, screenBuffer + kScreenBytes, 0x63), 100);
}

TEST_F(BookReader, CancelAndActionClose)
{
    EXPECT_TRUE(has(read(std::string(kFade) + "1 27\n1\n", 0), "[MAIN] Book: closed by ESC on page 0"));
    EXPECT_TRUE(has(read(std::string(kFade) + "1 0 1\n1\n", 0), "[MAIN] Book: closed by action key on page 0"));
    const std::string panel = read(std::string(kFade) + "1 28\n1\n", 2);
    EXPECT_TRUE(has(panel, "[MAIN] Book: text 1 closed")) << panel;
    // In mode 2, confirm (key 28) closes the panel without asking for a page turn.
    EXPECT_FALSE(has(panel, "next page requested")) << "confirm closes a description panel";
}

TEST_F(BookReader, PageSeenAgainIsLaidOutTheSame)
{
    read(std::string(kFade) + "1 0 0 8\n1\n1 27\n1\n", 0);
    const std::vector<uint8_t> once(uiLayer, uiLayer + kScreenBytes);
    EXPECT_GT(std::count_if(once.begin(), once.end(), [](uint8_t p) { return p == 15; }), 0) << "text was drawn";
    // Next, previous and next again lead back to page 1. uiLayer must match the first visit byte
    // for byte.
    read(std::string(kFade) + "1 0 0 8\n1\n1 0 0 1\n1\n1 0 0 8\n1\n1 27\n1\n", 0);
    EXPECT_TRUE(std::equal(once.begin(), once.end(), uiLayer));
}

TEST_F(BookReader, ThirdGameTurnsPagesWithAFold)
{
    selectGame(3);
    pageTurnEffect = 1;
    int foldFrames = 0;
    play(std::string(kFade) + "1 0 0 8\n1\nrepeat 60\n1 27\n1\n",
         [] { readBook(1, 48, 2, 260, 197, 0, 15, 0, -1); }, 3000, [&](uint32_t) {
             // The fold is a column of colour 16 with the strip's 19 right of it.
             for (int32_t x = 0; x + 1 < 320; ++x)
                 if (screenBuffer[100 * 320 + x] == 16 && screenBuffer[100 * 320 + x + 1] == 19) {
                     ++foldFrames;
                     break;
                 }
         });
    // One frame a tick, folds at 260, 250, ... 0 on the screen, then off its left edge.
    EXPECT_EQ(foldFrames, 27);
}

}   // namespace

namespace {

TEST(PageVoices, ACdVoiceStopsTheMusicAndItsEndStartsItAgain)
{
    // Each row is a text number followed by ten page entries. Text 8 has no row.
    const PageVoiceRow table[2] = {{7, {0x0503, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, {9, {0x0A04}}};
    cdVoiceActive = 0;
    playPageVoice(table, 2, 8, 0);
    EXPECT_EQ(cdVoiceActive, 0) << "a text without a row";
    playPageVoice(table, 2, 7, 12);
    // Page 12 is past the row's ten entries. No voice plays, yet the active flag is still set.
    EXPECT_EQ(cdVoiceActive, 1) << "pages from 10 on have no voice but the row counts";

    currentMusic = 3;
    fx::LogCapture log;
    // Stopping a CD voice clears the flag and asks for the current music again, which the log
    // records.
    stopPageVoice();
    EXPECT_EQ(cdVoiceActive, 0);
    EXPECT_EQ(currentMusic, 3);
    EXPECT_TRUE(log.contains("[MUSIC] Music 3 requested")) << "asked for again\n" << log.text();
    currentMusic = 4;
    stopPageVoice();
    EXPECT_EQ(currentMusic, 4) << "nothing without a CD voice";
}

TEST_F(BookReader, DocumentFreezesTheGameWhileItIsShown)
{
    int shownFrames = 0, frames = 0;
    const std::string log = playLogged(
        std::string(kFade) + "1 27\n1\n",
        [&] {
            // Kind 3 logs that it has no frame and shows nothing. Resource 6 is written after this
            // call, so only the second document finds its picture.
            showDocument(0, 3, -1);   // a kind without a frame
            fx::writeResources(data, {{6, fx::Bytes(kScreenBytes, 0)}});
            const uint32_t before = gameTimer;
            showDocument(1, 0, -1);
            // The timer is frozen while the document is open. The checks after play also expect
            // timerFreezeDepth back at 0 and documentShown cleared.
            EXPECT_EQ(gameTimer, before) << "the game time stood still";
        },
        3000, [&](uint32_t) {
            ++frames;
            shownFrames += documentShown ? 1 : 0;
        });
    EXPECT_TRUE(has(log, "[MAIN] Document 0: kind 3 has no frame, nothing shown")) << log;
    EXPECT_TRUE(has(log, "[MAIN] Book: closed by ESC on page 0")) << log;
    EXPECT_GT(frames, 0);
    EXPECT_EQ(shownFrames, frames) << "every frame of the document is marked";
    EXPECT_FALSE(documentShown);
    EXPECT_EQ(timerFreezeDepth, 0);
}

}   // namespace
