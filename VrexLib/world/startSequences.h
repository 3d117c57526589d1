#pragma once
// Each game's start sequence (title, intro, menu, new game, load, quit) and
// the per-game screens other parts call by game: the character choice and
// intro of the first game, the document screens, the second game's page
// voices and inventory pictures. Game thread only.
//
// The flows themselves are declared in world/gameFlow.h.
#include <cstdint>

#include "data/engineData.h"

// The choice screen as last shown (the title screen and the character
// choice draw into it before they show it).
extern uint8_t backgroundCopy[kScreenBytes];
// Second game: the inventory heroes' sprites ("KVD_RESS" entry 18), kept
// for the run once the flow loaded them.
extern char* secondGameHeroSprites;
// Third game: 1 while the intro plays (the life scripts let cancel end it).
extern int32_t introRunning;
// Character choice: the pointer's position when the screen is shown, then
// the last move taken into account, window pixels; both negative while
// there is none.
extern float choiceMouseX, choiceMouseY;

// 0 left character, 1 right character, -1 cancelled.
int32_t chooseCharacter();
int32_t playIntroFirstGame();

// The reading screens of showDocument: kind 0, 1 or 2 picks the frame
// picture and the text box; any other kind shows nothing.
void showDocumentFirstGame(int32_t text, int32_t kind, int32_t book);
void showDocumentSecondGame(int32_t text, int32_t kind, int32_t book);
void showDocumentThirdGame(int32_t text, int32_t kind, int32_t book);
void showDocumentVethra(int32_t text, int32_t kind, int32_t book);

// Second game: the CD-track voice of a page of a document.
void playPageVoiceSecondGame(int32_t text, int32_t page);
// Second game: the inventory's background by hero, and the hero's picture.
void drawInventoryBackgroundSecondGame();
void drawInventoryHeroSecondGame();

// The line shown while the first game's new game loads, by language PAK.
const char* waitingLineFor(const char* language);

// --- Screens and entry points the flows call ---
// The menus and the loader are reached through here so tests can answer for
// them; quit never returns in the program (a test's may, and the flow then
// returns).
struct StartSequencePort {
    int32_t (*runTitleScreen)();               // 0: it ran to its end
    int32_t (*runMainMenu)();                  // 0 new game, 1 load, 2 quit, -1 its wait ran out
    int32_t (*loadGameMenu)(bool inGame);      // 1: a save was loaded
    void (*readBook)(int32_t text, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t mode, int32_t colour,
                     int32_t value, int32_t book);
    void (*startGame)(int32_t floor, int32_t room, int32_t mode);
    void (*mainLoop)(int32_t mode);
    void (*quit)();
};
extern StartSequencePort startSequencePort;
extern const StartSequencePort kDefaultStartSequencePort;

// --- Services of other areas (logged stand-ins until they land) ---
int32_t runTitleScreen();
int32_t runMainMenu();
int32_t loadGameMenu(bool inGame);

extern int32_t textLineHeight;   // line step of menus, lists and books
extern int32_t pageTurnEffect;   // 1: the book reader animates page turns (wide frame)
void setClipRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void drawFramedBox(int32_t centreX, int32_t centreY, int32_t width, int32_t height);
void drawSpriteTransparent(int32_t x, int32_t y, int32_t n, const char* set);
void drawText(int32_t x, int32_t y, uint8_t* buffer, const char* text);

// A document's voice table row: per page, the CD track in the low byte and
// its length in seconds in the high byte (0: no voice).
struct PageVoiceRow {
    int32_t textId;
    uint16_t pages[10];
};
void playPageVoice(const PageVoiceRow* table, int32_t rows, int32_t textId, int32_t page);
