// The games' start sequences and their per-game screens.
//
// Index:
//   --- Shared pieces ---
//   --- Flows ---
//   --- First game: intro and character choice ---
//   --- Document screens ---
//   --- Second game: page voices and inventory ---
#include "world/startSequences.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/music.h"
#include "audio/samples.h"
#include "data/detect.h"
#include "data/languages.h"
#include "data/pak.h"
#include "life/lifeServices.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/osystem.h"
#include "platform/renderer.h"
#include "platform/window.h"
#include "render/draw2d.h"
#include "render/fades.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/services.h"
#include "world/camera.h"
#include "world/gameFlow.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/thirdGame.h"
#include "world/screens.h"

uint8_t backgroundCopy[kScreenBytes];
char* secondGameHeroSprites = nullptr;
int32_t introRunning = 0;
float choiceMouseX = -1.0f, choiceMouseY = -1.0f;

static void readBookEntry(int32_t text, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t mode, int32_t colour,
                          int32_t value, int32_t book)
{
    readBook(text, x1, y1, x2, y2, mode, colour, value, book);
}

const StartSequencePort kDefaultStartSequencePort = {runTitleScreen, runMainMenu, loadGameMenu, readBookEntry,
                                                     startGame,      mainLoop,    osystem_quit};
StartSequencePort startSequencePort = kDefaultStartSequencePort;

// --- Shared pieces ---

namespace {

constexpr const char* kResources = "KVD_RESS";
constexpr int32_t kPaletteBytes = 768;

// Tells the replacement pictures which full-screen picture is loading.
void announcePicture(int32_t entry, const uint8_t* target)
{
    if (hookScreenPictureLoaded)
        hookScreenPictureLoaded(kResources, entry, target);
}

int32_t defineValue(int32_t id)
{
    const int32_t slot = cvarIndexOf(id);
    return slot < static_cast<int32_t>(CVars.size()) ? CVars[slot] : 0;
}

void setDefine(int32_t id, int32_t value)
{
    const int32_t slot = cvarIndexOf(id);
    if (slot < static_cast<int32_t>(CVars.size()))
        CVars[slot] = static_cast<int16_t>(value);
}

// Copies the w x h rectangle at (x, y) from copySource to copyTarget.
void copyBlock(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!copySource || !copyTarget)
        return;
    const int32_t x2 = std::min(x + w, 320), y2 = std::min(y + h, 200);
    x = std::max(x, 0);
    y = std::max(y, 0);
    for (int32_t row = y; row < y2 && x < x2; ++row)
        memcpy(copyTarget + row * 320 + x, copySource + row * 320 + x, static_cast<size_t>(x2 - x));
}

// Copies up to `want` bytes of an entry from offset `from` and blacks out
// what the entry does not hold; false when it was short.
bool copyEntryPart(const char* entry, size_t entrySize, size_t from, uint8_t* out, size_t want)
{
    const size_t have = entry && entrySize > from ? std::min(entrySize - from, want) : 0;
    if (have)
        memcpy(out, entry + from, have);
    memset(out + have, 0, want - have);
    return have == want;
}

void waitForRelease()
{
    while (key != 0 || JoyD != 0 || Click != 0)
        nextFrame();
}

// The menu's load row: play the loaded game from where it was saved.
void playLoadedGame()
{
    if (startSequencePort.loadGameMenu(false) != 1)
        return;
    waitForRelease();
    updateScreenShake();
    cameraSetupNeeded = 2;
    setupCamera();
    startSequencePort.mainLoop(1);
    fadeOut(8);
}

}   // namespace

// --- Flows ---

void runFirstGameFlow()
{
    printf("[MAIN] Start sequence: first game\n");
    textLineHeight = 16;
    osystem_applyPalette(currentPalette);
    for (;;) {
        suspendScreenEffects(true);
        if (startSequencePort.runTitleScreen() == 0)
            playIntroFirstGame();
        suspendScreenEffects(false);
        for (int32_t choice; (choice = startSequencePort.runMainMenu()) != -1;) {
            if (choice == 0) {
                if (chooseCharacter() == -1)
                    continue;
                do
                    nextFrame();
                while (key != 0);
                startSequencePort.startGame(7, 1, 0);   // the intro scene
                // The press that ended the intro scene must not reach play;
                // a direction held did not end it and carries on.
                while (key != 0 || Click != 0)
                    nextFrame();
                startSequencePort.startGame(0, 0, 1);
            } else if (choice == 1) {
                playLoadedGame();
            } else if (choice == 2) {
                startSequencePort.quit();
                return;
            }
        }
        // The menu waited too long: the intro scene as a demo, then the title.
        setDefine(8, rand() & 1);
        startSequencePort.startGame(7, 1, 0);
    }
}

void runVethraFlow()
{
    printf("[MAIN] Start sequence: Vethra\n");
    textLineHeight = 16;
    startSequencePort.startGame(16, 1, 1);
}

void runSecondGameFlow()
{
    printf("[MAIN] Start sequence: second game\n");
    textLineHeight = 14;
    if (!secondGameHeroSprites) {
        size_t bytes = 0;
        secondGameHeroSprites = loadPak(kResources, 18, &bytes);
        noteEntrySize(secondGameHeroSprites, bytes);
    }
    startSequencePort.startGame(8, 0, 0);   // the intro
    for (;;) {
        const int32_t choice = startSequencePort.runMainMenu();
        if (choice == 0) {
            startSequencePort.startGame(8, 7, 1);
        } else if (choice == 1) {
            playLoadedGame();
        } else if (choice == 2) {
            startSequencePort.quit();
            return;
        }
    }
}

void runThirdGameFlow()
{
    printf("[MAIN] Start sequence: third game\n");
    textLineHeight = 14;
    for (;;) {
        introRunning = 1;
        startSequencePort.startGame(1, 0, 0);
        introRunning = 0;
        for (int32_t choice; (choice = startSequencePort.runMainMenu()) != -1;) {
            if (choice == 0) {
                startSequencePort.startGame(0, 12, 1);
            } else if (choice == 1) {
                playLoadedGame();
            } else if (choice == 2) {
                startSequencePort.quit();
                return;
            }
        }
    }
}

// --- First game: intro and character choice ---

int32_t playIntroFirstGame()
{
    // Entry 13: a 770-byte header, then the 320x200 picture.
    constexpr size_t kIntroHeader = 770;
    announcePicture(13, backgroundCopy);
    size_t size = 0;
    char* p = loadPak(kResources, 13, &size);
    // Safety: a short entry shows what it holds and black below
    // (StartSequences.ShortPicturesShowWhatTheyHold).
    if (!copyEntryPart(p, size, kIntroHeader, backgroundCopy, kScreenBytes))
        printf("[MAIN] Intro picture: %s entry 13 holds %zu bytes of %zu; the rest is black\n", kResources, size,
               kIntroHeader + kScreenBytes);
    osystem_copyToBackground(backgroundCopy, 0, 0, 320, 200);
    fadeIn(8);
    copyScreenBuffer(backgroundCopy, screenBuffer);
    osystem_submitPrimitives();
    free(p);

    uint32_t start = 0;
    storeGameTimer(start);
    while (ticksSince(start) < 128 && key == 0 && Click == 0)
        nextFrame();

    announcePicture(7, Aux);
    loadPakToPtr(kResources, 7, Aux, kAuxBufferBytes);
    storeGameTimer(start);
    while (ticksSince(start) < 48 && key == 0 && Click == 0)
        nextFrame();

    playSample(defineValue(0));   // the page turn
    pageTurnEffect = 1;
    startSequencePort.readBook(defineValue(3) + 1, 48, 2, 260, 197, 1, 26, 0, -1);
    return 0;
}

const char* waitingLineFor(const char* language)
{
    static const struct {
        const char* language;
        const char* line;
    } kLines[] = {
        {"FRANCAIS", "Veuillez Patienter..."},
        {"ITALIANO", "Attendere Prego..."},
        {"ESPAGNOL", "Por Favor Espere..."},
        {"DEUTSCH", "Bitte Warten..."},
    };
    for (const auto& l : kLines)
        if (language && strcmp(language, l.language) == 0)
            return l.line;
    return "Please Wait...";
}

namespace {

// The choice screen with character c framed: the clean picture, a frame
// around that half, the character's picture put back inside it; shown.
void drawCharacterHighlight(int32_t c)
{
    copyScreenBuffer(Aux2, screenBuffer);
    drawFramedBox(c == 0 ? 80 : 240, 100, 160, 200);
    copyBlock(c == 0 ? 10 : 170, 10, 139, 180);
    copyScreenBuffer(screenBuffer, backgroundCopy);
    osystem_copyToBackground(backgroundCopy, 0, 0, 320, 200);
}

// Shown first, and again after a description: only a move made while the
// choice is up picks a half.
void drawChoiceScreen(int32_t c, bool& first)
{
    loadPakToPtr(kResources, 10, Aux, kAuxBufferBytes);
    copyScreenBuffer(Aux, Aux2);
    nextFrame();
    drawBackground();
    stopMusic();
    drawCharacterHighlight(c);
    if (first) {
        beginRenderFrame();
        osystem_submitPrimitives();
        fadeIn(64);
        while (Click != 0 || key != 0)
            nextFrame();
        first = false;
    }
    resetMouseMemory(choiceMouseX, choiceMouseY, MouseUnits::windowPixels);
}

void showWaitingLine()
{
    memset(screenBuffer, 0, kScreenBytes);
    memset(backgroundCopy, 0, kScreenBytes);
    const char* line = waitingLineFor(languageFile.c_str());
    setFont(fontData, 15);
    drawText((320 - getTextWidth(line)) / 2, 92, screenBuffer, line);
    copyScreenBuffer(screenBuffer, backgroundCopy);
    osystem_copyToBackground(backgroundCopy, 0, 0, 320, 200);
    drawBackground();
    nextFrame();
}

enum class ChoiceTurn { stay, confirmed, cancelled };

// One turn of the choice screen's input loop; c follows the player.
ChoiceTurn runChoiceTurn(int32_t& c)
{
    frameKey = key;
    if (frameKey == 28 || Click != 0)
        return ChoiceTurn::confirmed;
    nextFrame();
    drawBackground();
    if (JoyD & 4) {
        c = 0;
        drawCharacterHighlight(c);
        while (JoyD != 0)
            nextFrame();
    }
    if (JoyD & 8) {
        c = 1;
        drawCharacterHighlight(c);
        while (JoyD != 0)
            nextFrame();
    }

    // The mouse counts once it moved 3 pixels, and not while a direction is held.
    WindowMouse m = readWindowMouse();
    if (m.gameX >= 320.0f || m.gameY < 0.0f || m.gameY >= 200.0f)
        m.gameX = -1.0f;   // outside the picture
    const bool uiTakesInput = osystem_isInputTakenByUi();
    if (m.present) {
        const float dx = m.x - choiceMouseX, dy = m.y - choiceMouseY;
        if (uiTakesInput || (choiceMouseX < 0.0f && choiceMouseY < 0.0f)) {
            choiceMouseX = m.x;
            choiceMouseY = m.y;
        } else if (JoyD == 0 && dx * dx + dy * dy >= 9.0f) {
            choiceMouseX = m.x;
            choiceMouseY = m.y;
            const int32_t half = m.gameX >= 160.0f ? 1 : 0;
            if (m.gameX >= 0.0f && half != c) {
                c = half;
                drawCharacterHighlight(c);
            }
        }
    }
    // Quirk: a click picks a half without redrawing the frame.
    if (m.clicked && !uiTakesInput && m.gameX >= 0.0f)
        c = m.gameX >= 160.0f ? 1 : 0;
    else if (frameKey == 27)
        return ChoiceTurn::cancelled;
    return ChoiceTurn::stay;
}

// The chosen character's description over the other half of the choice
// screen; true when the reader was left with confirm.
bool readCharacterDescription(int32_t c)
{
    fadeOut(64);
    pageTurnEffect = 0;
    announcePicture(14, Aux);
    copyScreenBuffer(backgroundCopy, screenBuffer);
    setClipRect(0, 0, 319, 199);
    loadPakToPtr(kResources, 14, Aux, kAuxBufferBytes);
    copyBlock(c == 0 ? 160 : 0, 0, 159, 199);
    copyScreenBuffer(screenBuffer, Aux);
    // The character define holds 1 for the left character, 0 for the right.
    if (c == 0) {
        startSequencePort.readBook(defineValue(6) + 1, 165, 5, 314, 194, 2, 15, 0, 1);
        setDefine(8, 1);
    } else {
        startSequencePort.readBook(defineValue(5) + 1, 5, 5, 154, 194, 2, 15, 0, 0);
        setDefine(8, 0);
    }
    memset(uiLayer, 0, sizeof uiLayer);
    return frameKey == 28;
}

}   // namespace

int32_t chooseCharacter()
{
    announcePicture(10, Aux);
    memset(uiLayer, 0, sizeof uiLayer);
    setScreenBuffers(Aux, screenBuffer);   // the rectangle copies take from the loaded picture
    int32_t c = 0;
    bool first = true;
    drawChoiceScreen(c, first);
    for (;;) {
        const ChoiceTurn turn = runChoiceTurn(c);
        if (turn == ChoiceTurn::cancelled) {
            memset(uiLayer, 0, sizeof uiLayer);
            setScreenBuffers(Aux2, screenBuffer);
            fadeOut(64);
            return -1;
        }
        if (turn == ChoiceTurn::stay)
            continue;
        if (readCharacterDescription(c))
            break;
        drawChoiceScreen(c, first);
    }
    showWaitingLine();
    setScreenBuffers(Aux2, screenBuffer);
    return c;
}

// --- Document screens ---

namespace {

struct DocumentFrame {
    int32_t firstGamePicture, laterGamePicture;
    int32_t x1, y1, x2, y2;   // the text box
};
constexpr DocumentFrame kDocumentFrames[3] = {
    {6, 2, 60, 10, 245, 190},
    {7, 3, 48, 2, 260, 197},
    {8, 4, 50, 20, 250, 199},
};

const DocumentFrame* documentFrame(int32_t text, int32_t kind)
{
    if (kind >= 0 && kind < 3)
        return &kDocumentFrames[kind];
    printf("[MAIN] Document %d: kind %d has no frame, nothing shown\n", text, kind);
    return nullptr;
}

// The later games' frame picture carries its palette after the pixels.
void showLaterGameDocument(int32_t text, int32_t kind, bool fixedColours)
{
    const DocumentFrame* f = documentFrame(text, kind);
    if (!f)
        return;
    pageTurnEffect = kind == 1 ? 1 : 0;
    announcePicture(f->laterGamePicture, Aux);
    loadPakToPtr(kResources, f->laterGamePicture, Aux, kAuxBufferBytes);
    uint8_t palette[kPaletteBytes];
    duplicatePalette(Aux + kScreenBytes, palette);
    if (fixedColours)
        setFixedColors(palette);
    convertGamePalette(palette);
    copyPaletteBytes(palette, currentPalette);
    osystem_applyPalette(currentPalette);
    osystem_copyToBackground(Aux, 0, 0, 320, 200);
    startSequencePort.readBook(text, f->x1, f->y1, f->x2, f->y2, 0, 124, 124, -1);
    stopPageVoice();
}

}   // namespace

void showDocumentFirstGame(int32_t text, int32_t kind, int32_t book)
{
    const DocumentFrame* f = documentFrame(text, kind);
    if (!f)
        return;
    pageTurnEffect = kind == 1 ? 1 : 0;
    announcePicture(f->firstGamePicture, Aux);
    loadPakToPtr(kResources, f->firstGamePicture, Aux, kAuxBufferBytes);
    startSequencePort.readBook(text, f->x1, f->y1, f->x2, f->y2, 0, 26, 0, book);
}

void showDocumentSecondGame(int32_t text, int32_t kind, int32_t)
{
    showLaterGameDocument(text, kind, false);
}

void showDocumentThirdGame(int32_t text, int32_t kind, int32_t)
{
    showLaterGameDocument(text, kind, true);
}

void showDocumentVethra(int32_t text, int32_t kind, int32_t)
{
    if (kind != 1) {
        printf("[MAIN] Document %d: kind %d has no frame, nothing shown\n", text, kind);
        return;
    }
    // Entry 2: the 320x200 picture, then its palette.
    size_t size = 0;
    char* p = loadPak(kResources, 2, &size);
    // Safety: a short entry shows what it holds, black for the rest
    // (StartSequences.ShortPicturesShowWhatTheyHold).
    const bool whole = copyEntryPart(p, size, 0, Aux, kScreenBytes);
    uint8_t palette[kPaletteBytes];
    if (!copyEntryPart(p, size, kScreenBytes, palette, kPaletteBytes) || !whole)
        printf("[MAIN] Document picture: %s entry 2 holds %zu bytes of %d; the rest is black\n", kResources, size,
               kScreenBytes + kPaletteBytes);
    convertGamePalette(palette);
    copyPaletteBytes(palette, currentPalette);
    osystem_applyPalette(currentPalette);
    free(p);
    announcePicture(2, Aux);
    pageTurnEffect = 1;
    startSequencePort.readBook(text, 60, 10, 245, 190, 0, 124, 124, -1);
}

// --- Second game: page voices and inventory ---

namespace {

constexpr uint16_t voice(int32_t track, int32_t seconds)
{
    return static_cast<uint16_t>(track | seconds << 8);
}

constexpr PageVoiceRow kSecondGamePageVoices[] = {
    {1,
     {voice(44, 12), voice(47, 39), voice(48, 27), voice(49, 41), voice(50, 28), voice(55, 31), voice(56, 19),
      voice(57, 40), voice(58, 10), 0}},
    {3, {voice(29, 29)}},
    {22, {voice(23, 5), voice(24, 44), voice(25, 45), voice(26, 28)}},
    {23, {voice(44, 12), voice(51, 41), voice(52, 11)}},
    {24, {voice(39, 27)}},
    {37, {voice(40, 11), voice(41, 35), voice(42, 38), voice(43, 38)}},
    {38, {voice(33, 11), voice(34, 27), voice(35, 28), voice(36, 28)}},
    {39, {voice(63, 19)}},
    {41, {voice(27, 53), voice(28, 13)}},
    {42, {voice(37, 35), voice(38, 8)}},
    {43, {voice(44, 12), voice(45, 37), voice(46, 22)}},
    {44, {voice(59, 9), voice(60, 43), voice(61, 42), voice(62, 26)}},
    {46, {voice(30, 4), voice(31, 45), voice(32, 38)}},
    {48, {voice(44, 12), voice(53, 39), voice(54, 15)}},
};
constexpr int32_t kSecondGamePageVoiceRows = sizeof kSecondGamePageVoices / sizeof kSecondGamePageVoices[0];
static_assert(kSecondGamePageVoiceRows == 14);

struct HeroPlace {
    int32_t picture, x, y;
};
constexpr HeroPlace kHeroPlaces[3] = {{14, 127, 136}, {15, 118, 104}, {16, 124, 131}};

// The inventory's hero, or null (logged once per value) outside 0..2.
const HeroPlace* heroPlace()
{
    const int32_t hero = defineValue(25);
    if (hero >= 0 && hero < 3)
        return &kHeroPlaces[hero];
    static int32_t s_reported = -1;
    if (hero != s_reported) {
        s_reported = hero;
        printf("[INV] Inventory hero %d is not 0 to 2: no hero picture\n", hero);
    }
    return nullptr;
}

}   // namespace

void playPageVoiceSecondGame(int32_t text, int32_t page)
{
    playPageVoice(kSecondGamePageVoices, kSecondGamePageVoiceRows, text, page);
}

void drawInventoryBackgroundSecondGame()
{
    const HeroPlace* h = heroPlace();
    if (!h)
        return;
    announcePicture(h->picture, screenBuffer);
    loadPakToPtr(kResources, h->picture, screenBuffer, kScreenBufferBytes);
    inventoryObjectView[0] = 27;
    inventoryObjectView[1] = 100;
    inventoryObjectView[2] = 159;
    inventoryObjectView[3] = 174;
    setProjection(93, 137, 128, 400, 390);
}

void drawInventoryHeroSecondGame()
{
    const HeroPlace* h = heroPlace();
    if (!h || !secondGameHeroSprites)
        return;
    drawSpriteTransparent(h->x, h->y, static_cast<int32_t>(h - kHeroPlaces), secondGameHeroSprites);
}
