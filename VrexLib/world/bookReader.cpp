// The book reader, documents, page voices and the page-turn animation.
//
// Index:
//   --- Page layout ---
//   --- Drawing a page ---
//   --- The reader ---
//   --- Documents and page voices ---
//   --- Page-turn animation ---
#include "world/bookReader.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/music.h"
#include "audio/samples.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/languages.h"
#include "data/pak.h"
#include "life/lifeRoutines.h"
#include "life/lifeServices.h"
#include "platform/input.h"
#include "platform/osystem.h"
#include "platform/renderer.h"
#include "render/batches.h"
#include "render/draw2d.h"
#include "render/fades.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/services.h"
#include "render/snapshot.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/screenKit.h"
#include "world/screens.h"
#include "world/startSequences.h"
#include "world/thirdGame.h"

// The page-turn animation runs only when this is nonzero and gameId is 3 (see showPage).
int32_t pageTurnEffect = 0;
int32_t readerFramed = 1;   // set by the life scripts' READ; the reader's layout does not depend on it
size_t bookPages[kBookPageCount] = {};
int32_t bookResult = 0;

// --- Page layout ---

namespace {

// Byte 26 ends the text. at() also returns it past size, so every loop that stops on this byte
// also stops at the end of the buffer.
constexpr uint8_t kTextEnd = 26;

struct LineWord {
    std::string text;
    int32_t width = 0;   // with the 3 pixels after it
};

// Lays out one page. run() calls layOutLine until the page is full or has ended. layOutLine
// gathers a line's words through addWord and hands #G to placePicture. pos_ moves through the text
// and becomes page_.end, the next page's start.
class PageLayouter {
public:
    PageLayouter(const BookLayout& l, size_t start) : l_(l), pos_(start) {}

    // A line is laid only while a whole line still fits. With y1 10, y2 190 and lineHeight 16,
    // lines start at 10, 26, …, 170; 186 is past 174, so that makes 11 lines before any paragraph
    // gaps.
    BookPage run()
    {
        y_ = l_.y1;
        while (!pageEnds_ && y_ <= l_.y2 - l_.lineHeight)
            layOutLine();
        page_.end = pos_;
        return page_;
    }

private:
    // Safety: the end of the bytes ends the text as byte 26 does, so the
    // reader never reads past its buffer (BookLayout.EndOfBytesEndsTheText).
    uint8_t at(size_t p) const { return p < l_.size ? l_.text[p] : kTextEnd; }

    // Every word carries the 3-pixel gap after it, so used sums words and gaps. Without a
    // wordWidth callback every word measures 3.
    int32_t widthOf(const std::string& word) const { return (l_.wordWidth ? l_.wordWidth(word.c_str()) : 0) + 3; }

    // Words are collected first and placed only when the line is closed, because centring and
    // justification need the line's total width.
    void layOutLine()
    {
        // For example, x1 20 and x2 300 give 284 pixels for words and their trailing gaps.
        const int32_t lineWidth = l_.x2 - l_.x1 + 4;
        std::vector<LineWord> words;
        int32_t used = 0;
        // Lines are justified unless they are centred, end the text, end a paragraph, end before
        // markup, or break for a picture.
        bool centred = false, justified = true, paragraph = false;
        for (bool lineEnds = false; !lineEnds;) {
            const uint8_t b = at(pos_);
            if (b == kTextEnd) {
                page_.last = true;
                pageEnds_ = true;
                justified = false;
                break;
            }
            // Spaces and control bytes between words are skipped without ending the line.
            if (b <= 32) {
                ++pos_;
                continue;
            }
            // command keeps the position of '#', so a picture that does not fit can be read again
            // from there on the next line or page.
            if (b == '#') {
                const size_t command = pos_;
                const uint8_t c = at(pos_ + 1);
                // A '#' just before the end is skipped alone; the next pass then meets the end.
                if (c == kTextEnd) {
                    ++pos_;
                    continue;
                }
                // Any other letter after '#' consumes both bytes and does nothing.
                pos_ += 2;
                if (c == 'C') {
                    centred = true;
                    justified = false;
                } else if (c == 'P') {
                    // #P breaks only when the page or the line already holds something. At the top
                    // of a page it is ignored, so a page-break mark never makes an empty page.
                    if (hasContent_ || !words.empty()) {
                        pageEnds_ = true;
                        lineEnds = true;
                    }
                } else if (c == 'T') {
                    // The four spaces are measured like a word. If they do not fit, pos_ goes back
                    // to the '#' and the line ends.
                    lineEnds = !addWord(words, used, lineWidth, "    ", command);
                } else if (c == 'G') {
                    if (!words.empty()) {
                        // Breaking with a plain break skips the placement code at the end of this
                        // method, so the words already gathered are still placed as this line.
                        pos_ = command;   // the line goes first, as a line's end; the picture opens the next
                        justified = false;
                        break;
                    }
                    placePicture(command);
                    if (pageEnds_)
                        return;
                    break;   // the text goes on below the picture, if there is room
                }
                continue;
            }
            // A word runs to the next byte <= 32, and this includes the end byte 26.
            const size_t wordStart = pos_;
            while (at(pos_) > 32)
                ++pos_;
            const std::string word(reinterpret_cast<const char*>(l_.text) + wordStart, pos_ - wordStart);
            // When addWord refuses, pos_ is already back at wordStart (or the page is stopped),
            // and the line is closed.
            if (!addWord(words, used, lineWidth, word, wordStart))
                break;
            // The byte that ended the word decides how the line goes on.
            const uint8_t e = at(pos_);
            // e is the byte after the word; each branch below consumes it.
            if (e == kTextEnd) {
                page_.last = true;
                pageEnds_ = true;
                justified = false;
                lineEnds = true;
            } else if (e == 13 && at(pos_ + 1) == 10) {
                if (at(pos_ + 2) == 13 && at(pos_ + 3) == 10) {
                    paragraph = true;
                    justified = false;
                    lineEnds = true;
                    pos_ += 4;
                } else if (at(pos_ + 2) == '#') {
                    justified = false;
                    lineEnds = true;
                    pos_ += 2;
                } else {
                    pos_ += 2;
                }
            } else {
                ++pos_;
            }
        }
        if (!words.empty()) {
            // With lineWidth 284 and used 200, a centred line starts at x1 + 42.
            int32_t x = centred ? l_.x1 + (lineWidth - used) / 2 : l_.x1;
            // The spare pixels are shared among the gaps. With used 260 over 5 words, each of the
            // 4 gaps gets 24/4 = 6 more pixels; a remainder from the division is left at the
            // right. A single word is never stretched.
            const int32_t extra =
                justified && words.size() > 1 ? (lineWidth - used) / static_cast<int32_t>(words.size() - 1) : 0;
            for (const LineWord& w : words) {
                page_.words.push_back({x, y_, w.text});
                x += w.width + extra;
            }
            // Only lines with words are counted; playPageVoices plays a book voice only when the
            // count is above 0.
            ++page_.lines;
            hasContent_ = true;
            y_ += l_.lineHeight;
        }
        if (paragraph)
            y_ += l_.lineHeight / 2;
    }

    // False when the line ends here: the word is put back for the next line,
    // or, wider than a whole line, dropped and the reader stops.
    bool addWord(std::vector<LineWord>& words, int32_t& used, int32_t lineWidth, const std::string& word,
                 size_t wordStart)
    {
        const int32_t w = widthOf(word);
        // A word wider than a whole line can never fit. It is dropped and the page is marked stop,
        // so the reader ends after this page.
        if (w > lineWidth) {
            page_.stop = true;
            pageEnds_ = true;
            return false;
        }
        // The word is put back, so the next line starts with it.
        if (used + w > lineWidth) {
            pos_ = wordStart;
            return false;
        }
        words.push_back({word, w});
        used += w;
        return true;
    }

    void placePicture(size_t command)
    {
        // Safety: the number saturates (BookLayout.PictureNumbersSaturate).
        int32_t n = 0;
        while (at(pos_) >= '0' && at(pos_) <= '9') {
            // Once n passes (INT32_MAX − 9) / 10 = 214748363, it is pinned at INT32_MAX instead of
            // overflowing. The remaining digits are still consumed.
            n = n > (INT32_MAX - 9) / 10 ? INT32_MAX : n * 10 + (at(pos_) - '0');
            ++pos_;
        }
        int32_t w = 0, h = 0;
        // The digits are consumed either way, so a missing picture just disappears from the text.
        if (!l_.pictureSize || !l_.pictureSize(n, w, h))
            return;   // a missing picture draws nothing and moves nothing
        printf("[MAIN] Book: illustration %d (%dx%d) at y %d\n", n, w, h, y_);
        // A picture taller than the room left goes to the next page, with pos_ back on its '#'. On
        // a page that is still empty it is placed anyway, even past y2, so layout always moves
        // forward.
        if (y_ + h > l_.y2 && hasContent_) {
            pos_ = command;
            pageEnds_ = true;
            return;
        }
        // The picture is centred across the page: with x1 20, x2 300 and width 100, x is 160 − 50
        // = 110.
        page_.pictures.push_back({n, (l_.x1 + l_.x2) / 2 - w / 2, y_});
        y_ += h;
        hasContent_ = true;
    }

    const BookLayout& l_;
    size_t pos_;
    int32_t y_ = 0;
    bool pageEnds_ = false;
    bool hasContent_ = false;
    BookPage page_;
};

}   // namespace

// The result depends only on the layout, its callbacks and start.
BookPage layoutBookPage(const BookLayout& layout, size_t start) { return PageLayouter(layout, start).run(); }

// --- Drawing a page ---

namespace {

// The book's pictures: a sprite set, KVD_RESS entry 9, loaded on first use.
struct BookPictures {
    char* data = nullptr;
    size_t size = 0;
    bool loaded = false;
};
// bookPictureSize loads this on first use, and freeBookPictures releases it when readBook ends, so
// each reading loads it again.
BookPictures s_pictures;

uint16_t readU16(const char* p) { return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8); }

// As read here, the entry begins with u16 sprite offsets, and the first offset halved is their
// count. Each sprite has an 8-byte header with width at +4 and height at +6, followed by width ×
// height bytes. A first offset of 20 gives 10 sprites.
bool bookPictureSize(int32_t n, int32_t& width, int32_t& height)
{
    if (!s_pictures.loaded) {
        s_pictures.loaded = true;
        s_pictures.data = loadPak("KVD_RESS", 9, &s_pictures.size);
        noteEntrySize(s_pictures.data, s_pictures.size);
    }
    const BookPictures& p = s_pictures;
    // Safety: a number outside the set, or a sprite past the entry, is no
    // picture (BookLayout.Pictures).
    if (!p.data || p.size < 2 || n < 0)
        return false;
    const size_t count = readU16(p.data) / 2u;
    if (static_cast<size_t>(n) >= count || 2u * static_cast<size_t>(n) + 2 > p.size)
        return false;
    const size_t offset = readU16(p.data + 2 * n);
    if (offset > p.size || p.size - offset < 8)
        return false;
    width = readU16(p.data + offset + 4);
    height = readU16(p.data + offset + 6);
    // The pixels must fit inside the entry after the header, or the picture counts as absent.
    if (static_cast<size_t>(width) * height > p.size - offset - 8)
        return false;
    return true;
}

void freeBookPictures()
{
    forgetEntrySize(s_pictures.data);
    free(s_pictures.data);
    // Resetting loaded makes the next bookPictureSize load the entry again.
    s_pictures = {};
}

// Measures with the font readBook selected through setFont.
int32_t bookWordWidth(const char* word) { return getTextWidth(word); }

int32_t defineValue(int32_t id)
{
    const int32_t slot = cvarIndexOf(id);
    return slot < static_cast<int32_t>(CVars.size()) ? CVars[slot] : 0;
}

void playPageTurnSample()
{
    playSample(defineValue(0));
    lastSampleIndex = -1;
    lastSkippedSample = -1;
}

// The kept last page of the third game's animation.
std::vector<uint8_t> s_lastPageScreen, s_lastPageUi;

}   // namespace

// --- The reader ---

namespace {

// buffer holds the text plus 300 zero bytes; size is the text's own length, and layout stops
// there.
struct Reader {
    int32_t text, x1, y1, x2, y2, mode, book;
    std::vector<uint8_t> buffer;
    size_t size = 0;
};

// Lays out page i into the screen buffer and UI layer; the page.
BookPage drawPage(const Reader& r, int32_t i)
{
    // Each page starts from the clean background in Aux and an empty UI layer, and is clipped to
    // the text rectangle.
    copyScreenBuffer(Aux, screenBuffer);
    noteSceneDrawn();
    nextFrame();
    setClipRect(r.x1, r.y1, r.x2, r.y2);
    memset(uiLayer, 0, sizeof uiLayer);
    BookLayout l;
    l.text = r.buffer.data();
    l.size = r.size;
    l.x1 = r.x1;
    l.y1 = r.y1;
    l.x2 = r.x2;
    l.y2 = r.y2;
    l.lineHeight = textLineHeight;
    l.wordWidth = bookWordWidth;
    l.pictureSize = bookPictureSize;
    // bookPages[i] must already be set, either by readBook for page 0 or by the layout of page i −
    // 1.
    const BookPage page = layoutBookPage(l, bookPages[i]);
    for (const BookPicture& p : page.pictures)
        drawSpriteTransparent(p.x, p.y, p.n, s_pictures.data);
    for (const BookWord& w : page.words)
        drawText(w.x, w.y, uiLayer, w.text.c_str());
    return page;
}

void drawPageArrows(const Reader& r, bool first, bool last)
{
    // Only modes 0 and 2 draw arrows, each at its own place. The first page has no previous arrow
    // and the last page has no next arrow.
    if (r.mode == 0) {
        if (!first)
            drawSpriteTransparent(r.x1 - 19, 185, 12, frameSprites);
        if (!last)
            drawSpriteTransparent(r.x2 + 4, 185, 11, frameSprites);
    } else if (r.mode == 2) {
        if (!first)
            drawSpriteTransparent(r.x1 - 3, 191, 13, frameSprites);
        if (!last)
            drawSpriteTransparent(r.x2 - 10, 191, 14, frameSprites);
    }
}

void showPage(const Reader& r, int32_t i, int32_t lastShown, bool last)
{
    const bool animate = gameId == 3 && pageTurnEffect;
    // For the first page, the third game in mode 1 animates forward; otherwise the page is copied
    // and, outside mode 1, faded in. Later pages animate in the direction of the turn, or are
    // simply copied.
    if (lastShown < 0) {
        if (r.mode == 1 && animate) {
            drawBookPage(true);
        } else {
            osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
            if (r.mode != 1)
                fadeIn(16);
        }
    } else if (animate) {
        drawBookPage(i > lastShown);
    } else {
        osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
    }
    drawBackground();
    // The shown page is kept as the starting picture of the next page-turn animation.
    if (gameId == 3) {
        s_lastPageScreen.assign(screenBuffer, screenBuffer + kScreenBytes);
        s_lastPageUi.assign(uiLayer, uiLayer + kScreenBytes);
    }
    printf("[MAIN] Book: page %d shown%s\n", i, last ? " (last)" : "");
}

void playPageVoices(const Reader& r, int32_t i, const BookPage& page, bool last)
{
    if (gameId == 2)
        playPageVoiceSecondGame(r.text, i);
    else if (gameId == 3)
        playPageVoiceThirdGame(r.text, i);
    // Book voices play only for pages with text lines. The next page is decoded ahead unless this
    // is the last page.
    if (r.book >= 0 && page.lines > 0) {
        osystem_playVocPage(r.book, i);
        if (i + 1 < kBookPageCount && !last)
            osystem_preDecodeVocPage(r.book, i + 1);
    }
}

// Mode 1: the page stays up to 300 ticks; true when the player stopped it.
bool waitNarratedPage()
{
    uint32_t start = 0;
    storeGameTimer(start);
    while (ticksSince(start) < 300) {
        noteSceneDrawn();
        nextFrame();
        if (key != 0 || Click != 0)
            return true;
    }
    return false;
}

// A left click on the picture that the options window does not take.
bool clickedOnPage()
{
    const ScreenMouse m = readScreenMouse();
    return menuMouseClicked(m) && m.x >= 0.0f && m.x < 320.0f && m.y >= 0.0f && m.y < 200.0f;
}

// In the third game, sequence samples play one after another, each starting only once nothing is
// sounding. The index stops at the smaller of the two counts.
void playNextSequenceSample(int32_t& next)
{
    if (gameId != 3 || osystem_isSoundPlaying() || next >= std::min(sequenceSampleCount, kSequenceSampleCount))
        return;
    playSample(sequenceSamples[next++].sample);
    lastSampleIndex = -1;
    lastSkippedSample = -1;
}

enum class PageInput { close, next, previous };

// Modes 0 and 2: waits for the player's choice on page i.
PageInput waitPageInput(const Reader& r, int32_t i, bool last)
{
    // Waiting for release first keeps the press that turned the page from being read again on the
    // new page.
    waitForScreenRelease();
    int32_t nextSample = 0;
    for (;;) {
        noteSceneDrawn();
        nextFrame();
        startQueuedSample();
        playNextSequenceSample(nextSample);
        latchScreenInput();
        if (clickedOnPage()) {
            printf("[MAIN] Book: closed by mouse click on page %d\n", i);
            return PageInput::close;
        }
        if (frameKey == 27 || frameClick != 0) {
            printf("[MAIN] Book: closed by %s on page %d\n", frameKey == 27 ? "ESC" : "action key", i);
            return PageInput::close;
        }
        // In mode 2, key 28 closes the book before the next-page test can read it.
        if (r.mode == 2 && frameKey == 28)
            return PageInput::close;
        bool handled = false;
        // On the last page, key 28 closes the book, while the joystick request changes nothing.
        if ((frameJoyD & 0x0A) || frameKey == 28) {
            printf("[MAIN] Book: next page requested (key=0x%02X JoyD=0x%02X Click=%d)\n", frameKey, frameJoyD, 0);
            if (!last)
                return PageInput::next;
            if (frameKey == 28) {
                printf("[MAIN] Book: closed by Enter on the last page %d\n", i);
                return PageInput::close;
            }
            handled = true;
        }
        if (frameJoyD & 0x05) {
            printf("[MAIN] Book: previous page requested (key=0x%02X JoyD=0x%02X Click=%d)\n", frameKey, frameJoyD,
                   frameClick);
            if (i > 0)
                return PageInput::previous;
            handled = true;
        }
        // A request that turns nothing is taken once per press.
        if (handled)
            waitForScreenRelease();
    }
}

}   // namespace

// The unnamed parameter is the header's value, which is not read.
void readBook(int32_t text, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t mode, int32_t colour, int32_t,
              int32_t book)
{
    if (screensLogOnly) {
        printf("[SCREEN] readBook(%d, %d, %d, %d, %d, %d, %d, %d)\n", text, x1, y1, x2, y2, mode, colour, book);
        return;
    }
    printf("[MAIN] Book: reading text %d (demoMode %d)\n", text, mode);
    setFont(fontData, colour);
    if (mode != 1)
        setScreenEffectsFade(0.0f);
    size_t size = 0;
    char* entry = loadPak(languageFile.c_str(), text, &size);
    if (!entry)
        fatalFileError(languageFile.c_str());
    Reader r{text, x1, y1, x2, y2, mode, book, {}, size};
    // The text is copied into a buffer with 300 zero bytes after it, and the PAK entry is freed.
    r.buffer.assign(size + 300, 0);
    memcpy(r.buffer.data(), entry, size);
    free(entry);
    bookPages[0] = 0;
    bookResult = 0;

    int32_t i = 0, lastShown = -1;
    for (;;) {
        const BookPage page = drawPage(r, i);
        // A page cut by an over-wide word or the page limit is not the last:
        // it keeps its next-page arrow, and turning it ends the reader.
        const bool last = page.last;
        // For example, page 99 that is not last gets stop, because i + 1 reaches 100. Such a page
        // keeps its arrow, and turning it ends the reader.
        const bool stop = !last && (page.stop || i + 1 >= kBookPageCount);
        // A page's start is recorded only when a next page can follow.
        if (!last && !stop)
            bookPages[i + 1] = page.end;
        drawPageArrows(r, i == 0, last);
        showPage(r, i, lastShown, last);
        lastShown = i;
        playPageVoices(r, i, page, last);

        // Mode 1 turns pages by itself. A key or click ends the narration with bookResult 1,
        // except on the last page, which just closes.
        if (mode == 1) {
            const bool stopping = waitNarratedPage();
            if (last)
                break;
            if (stopping) {
                bookResult = 1;
                break;
            }
            playPageTurnSample();
            if (stop)
                break;
            ++i;
            continue;
        }
        const PageInput input = waitPageInput(r, i, last);
        if (input == PageInput::close)
            break;
        // The page-turn sample plays in mode 2, with a voice book, or in the third game, and also
        // when turning back.
        if (mode == 2 || book >= 0 || gameId == 3)
            playPageTurnSample();
        if (input == PageInput::next && stop)
            break;
        // waitPageInput returns previous only when i > 0, so i never goes below 0.
        i += input == PageInput::next ? 1 : -1;
    }

    waitForScreenRelease();
    if (book >= 0) {
        osystem_stopVoice();
        osystem_clearVocPageCache();
    }
    printf("[MAIN] Book: text %d closed\n", text);
    freeBookPictures();
}

// --- Documents and page voices ---

void showDocument(int32_t document, int32_t kind, int32_t extra)
{
    if (screensLogOnly) {
        printf("[SCREEN] showDocument(%d, %d, %d)\n", document, kind, extra);
        return;
    }
    // The game timer is frozen and screen effects are suspended around the game's own document
    // screen, and documentShown is true while that screen runs.
    freezeTimer();
    suspendScreenEffects(true);
    documentShown = true;
    switch (gameId) {
    case 0: showDocumentFirstGame(document, kind, extra); break;
    case 1: showDocumentVethra(document, kind, extra); break;
    case 2: showDocumentSecondGame(document, kind, extra); break;
    case 3: showDocumentThirdGame(document, kind, extra); break;
    default: break;
    }
    documentShown = false;
    suspendScreenEffects(false);
    unfreezeTimer();
}

// --- Page-turn animation ---

namespace {

// The colours between the fold at f and the far edge m of the turning page.
void buildFoldStrip(int32_t f, uint8_t (&strip)[320])
{
    memset(strip, 0, sizeof strip);
    // m lies halfway between the fold and x 280. With f at 260, m is 270, and the colours come out
    // as 261–265 in colour 19, 266–267 in 20, 268 in 21, 269 in 22, and 270 in 24.
    const int32_t m = 280 - (280 - f) / 2;
    const auto fill = [&](int32_t from, int32_t to, uint8_t colour) {
        for (int32_t x = std::max(from, 0); x <= to && x < 320; ++x)
            strip[x] = colour;
    };
    int32_t x = f + 1;
    // The first band takes about half the strip, and each later colour takes half of what is left,
    // so the bands narrow toward m.
    const int32_t end19 = f + (m - f - 1) / 2 + 1;
    fill(x, end19, 19);
    x = end19 + 1;
    for (uint8_t c = 20; c <= 23; ++c) {
        const int32_t span = (m - x + 1) / 2;
        fill(x, x + span - 1, c);
        x += span;
    }
    fill(x, (280 - f) / 2 < -39 ? 319 : m, 24);
}

}   // namespace

void drawBookPage(bool forward)
{
    // Without a kept page of the full size, the new page is shown at once with no animation.
    if (s_lastPageScreen.size() != kScreenBytes || s_lastPageUi.size() != kScreenBytes) {
        osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
        return;
    }
    const std::vector<uint8_t> newScreen(screenBuffer, screenBuffer + kScreenBytes);
    const std::vector<uint8_t> newUi(uiLayer, uiLayer + kScreenBytes);
    // Turning forward, the old page stays on the left of the fold and the new one shows on the
    // right; turning backward swaps them.
    const std::vector<uint8_t>& leftScreen = forward ? s_lastPageScreen : newScreen;
    const std::vector<uint8_t>& leftUi = forward ? s_lastPageUi : newUi;
    const std::vector<uint8_t>& rightScreen = forward ? newScreen : s_lastPageScreen;
    const std::vector<uint8_t>& rightUi = forward ? newUi : s_lastPageUi;
    constexpr int32_t kFolds = 55;   // 260, 250, ... -280
    uint32_t start = 0;
    storeGameTimer(start);
    // Folds follow elapsed ticks, not frames: a slow frame skips folds, and the animation always
    // ends after 55 ticks.
    for (int32_t t = 0; t < kFolds; t = ticksSince(start)) {
        const int32_t index = forward ? t : kFolds - 1 - t;
        // The fold moves 10 pixels per tick, from 260 at index 0 to −280 at index 54. At −280, m
        // is 0, so the right-hand page fills nearly the whole screen.
        const int32_t f = 260 - 10 * std::clamp(index, 0, kFolds - 1);
        const int32_t m = 280 - (280 - f) / 2;
        uint8_t strip[320];
        buildFoldStrip(f, strip);
        for (int32_t y = 0; y < 200; ++y) {
            uint8_t* screenRow = screenBuffer + y * 320;
            uint8_t* uiRow = uiLayer + y * 320;
            for (int32_t x = 0; x < 320; ++x) {
                const int32_t at = y * 320 + x;
                if (x < f) {
                    screenRow[x] = leftScreen[at];
                    uiRow[x] = leftUi[at];
                } else if (x > m) {
                    screenRow[x] = rightScreen[at];
                    uiRow[x] = rightUi[at];
                } else {
                    // Column f is drawn in colour 16 as the fold line, and the strip's text is
                    // cleared from the UI layer.
                    screenRow[x] = x == f ? 16 : strip[x];
                    uiRow[x] = 0;
                }
            }
        }
        osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
        noteSceneDrawn();
        nextFrame();
        beginRenderFrame();
        drawBackground();
        osystem_submitPrimitives();
    }
    // The animation leaves the buffers exactly as the new page drew them.
    memcpy(screenBuffer, newScreen.data(), kScreenBytes);
    memcpy(uiLayer, newUi.data(), kScreenBytes);
    osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
}
