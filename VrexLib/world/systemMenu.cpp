// The in-game system menu, the menus' UI sounds and the scaled picture of
// the paused game.
#include "world/systemMenu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/music.h"
#include "audio/samples.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/pak.h"
#include "data/texts.h"
#include "platform/config.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/osystem.h"
#include "render/batches.h"
#include "render/draw2d.h"
#include "render/fades.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/services.h"
#include "render/snapshot.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/menus.h"
#include "world/room.h"
#include "world/screenKit.h"
#include "world/screens.h"
#include "world/startSequences.h"
#include "world/thirdGame.h"

// Set only by playUiSound, so a sound skipped while soundEnabled is 0 changes neither this nor
// uiSoundCount.
const char* lastUiSound = nullptr;
int32_t uiSoundCount = 0;

namespace {

// Row r of the menu shows item kRows…[r]; the third game inserts item 10 after load (row 3), both
// lists end with quit (9), and items 6 to 8 appear in neither.
constexpr int32_t kRowsOtherGames[] = {0, 1, 2, 3, 4, 5, 9};
constexpr int32_t kRowsThirdGame[] = {0, 1, 2, 10, 3, 4, 5, 9};
// Size of the buffer the third game's picture is copied into; applyMenuPalette reads the 768 bytes
// that start at offset kScreenBytes.
constexpr size_t kMenuPictureBytes = kScreenBytes + 768;   // pixels, then the palette

// Third game: KVD_RESS 17 while the menu is open (pixels, then its palette).
uint8_t* s_menuPicture = nullptr;

// When loadPak fails, loadPakOrFatal supplies the entry but size stays 0, so nothing is copied and
// the whole buffer, pixels and palette, stays zero. Must be paired with freeMenuPicture, which
// runSystemMenu does on both of its exits.
void loadMenuPicture()
{
    size_t size = 0;
    char* entry = loadPak("KVD_RESS", 17, &size);
    if (!entry)
        entry = loadPakOrFatal("KVD_RESS", 17);
    // calloc zeroes the buffer, so every byte past the copied part is index 0 and palette value 0.
    s_menuPicture = static_cast<uint8_t*>(calloc(kMenuPictureBytes, 1));
    // Safety: a short picture shows what it holds, black after it
    // (SystemMenu.ShortThirdGamePictureShowsWhatItHolds).
    const size_t have = std::min(size, kMenuPictureBytes);
    memcpy(s_menuPicture, entry, have);
    if (have < kMenuPictureBytes)
        printf("[MENU] System menu picture: KVD_RESS entry 17 holds %zu bytes of %zu; the rest is black\n", size,
               kMenuPictureBytes);
    // The hook receives the padded copy, not the raw entry, which is already freed here.
    free(entry);
    if (hookBackgroundLoaded)
        hookBackgroundLoaded("KVD_RESS", 17, s_menuPicture);
}

// Needs s_menuPicture loaded. It converts a copy of the picture's palette and applies it without
// touching currentPalette, so freeMenuPicture and runSaveScreen can put the game's palette back.
void applyMenuPalette()
{
    uint8_t palette[768];
    duplicatePalette(s_menuPicture + kScreenBytes, palette);
    convertGamePalette(palette);
    osystem_applyPalette(palette);
}

void freeMenuPicture()
{
    free(s_menuPicture);
    s_menuPicture = nullptr;
    osystem_applyPalette(currentPalette);
}

// An unknown id counts as width 0, so anything placed by half the width sits on the centre line.
int32_t textWidthOf(int32_t id)
{
    const TextEntry* e = findText(id);
    return e ? e->width : 0;
}

}   // namespace

// --- Items and rows ---

int32_t getSystemMenuRowCount() { return gameId == 3 ? 8 : 7; }

// For example, row 3 is item 10 in the third game and item 3 in the others; rows below 0 or past
// the count give -1.
int32_t getSystemMenuItem(int32_t row)
{
    if (row < 0 || row >= getSystemMenuRowCount())
        return -1;
    return gameId == 3 ? kRowsThirdGame[row] : kRowsOtherGames[row];
}

// Linear search over the current game's rows; an item the game does not list (10 outside the third
// game, or 6 to 8) gives -1.
int32_t getSystemMenuRow(int32_t item)
{
    for (int32_t r = 0; r < getSystemMenuRowCount(); ++r)
        if (getSystemMenuItem(r) == item)
            return r;
    return -1;
}

// The music and sound rows choose between two text ids by their switch: music on (1) gives 41 and
// off gives 42, sound off (0) gives 43 and on gives 44. Any unlisted item, quit included, gives
// 47.
int32_t getSystemMenuText(int32_t item)
{
    switch (item) {
    case 0: return 48;
    case 1: return 45;
    case 2: return 46;
    case 3: return 42 - musicEnabled;
    case 4: return 43 + soundEnabled;
    case 5: return 49;
    case 10: return 53;
    default: return 47;
    }
}

// The third game uses fixed rows 14 pixels apart. The others centre the block on the inner box: 56
// is half of 7 rows × 16, so row 0 starts 56 above the box's middle.
int32_t getSystemMenuItemY(int32_t item)
{
    const int32_t r = getSystemMenuRow(item);
    if (gameId == 3)
        return 37 + 14 * r;
    return (boxInnerRect.y2 - boxInnerRect.y1) / 2 + boxInnerRect.y1 + 16 * r - 56;
}

// Hit testing uses fixed row tops (37 + 14r, or 44 + 16r) and half-open bands. For example, y = 60
// outside the third game falls in row 1 (44 + 16 = 60), giving item 1. Only the x range 0..320 is
// checked, not the text's extent.
int32_t getSystemMenuItemAtMouse()
{
    const ScreenMouse m = readScreenMouse();
    if (!m.present || m.x < 0.0f || m.x > 320.0f)
        return -1;
    for (int32_t r = 0; r < getSystemMenuRowCount(); ++r) {
        const float top = gameId == 3 ? 37.0f + 14.0f * r : 44.0f + 16.0f * r;
        if (m.y >= top && m.y < top + (gameId == 3 ? 14.0f : 16.0f))
            return getSystemMenuItem(r);
    }
    return -1;
}

// --- Drawing ---

void playUiSound(const char* fileName)
{
    // With sound off nothing plays and the test counters stay as they were.
    if (!soundEnabled)
        return;
    lastUiSound = fileName;
    ++uiSoundCount;
    osystem_playSoundFile(fileName);
}

// Nearest-neighbour scale: each target pixel takes the source pixel at int(offset × 320/w, offset
// × 200/h). For the band 23..136 × 23..91 (w 114, h 69), the last column j = 113 reads source x
// 317 and the last row reads source y 197. Target rows and columns are clipped to 0..199 and
// 0..319, so a band partly off the screen draws only its visible part.
void blitScaledBand(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* src)
{
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (w <= 0 || h <= 0 || !src)
        return;
    const float fx = 320.0f / static_cast<float>(w), fy = 200.0f / static_cast<float>(h);
    for (int32_t row = std::max(y1, 0); row <= y2 && row <= 199; ++row) {
        const int32_t sy = static_cast<int32_t>(static_cast<float>(row - y1) * fy);
        if (sy > 199)
            continue;
        for (int32_t j = std::max(0, -x1); j < w && x1 + j <= 319; ++j) {
            const int32_t sx = static_cast<int32_t>(static_cast<float>(j) * fx);
            if (sx <= 319)
                screenBuffer[row * 320 + x1 + j] = src[sy * 320 + sx];
        }
    }
}

// The picture replaces the whole screen when loaded; the box and clip become the full screen. The
// selected row gets shadowed text flanked by sprites 1 and 2 of frameSprites, each 6 pixels beyond
// half the text's width from x = 160 and centred on the line height. For example, with a text 80
// wide and a sprite 10 wide, the left sprite starts at 104 and the right one at 206.
void drawSystemMenuThirdGame(int32_t selectedItem)
{
    if (s_menuPicture)
        memcpy(screenBuffer, s_menuPicture, kScreenBytes);
    boxInnerRect = {0, 0, 319, 199};
    setClipRect(0, 0, 319, 199);
    for (int32_t r = 0; r < getSystemMenuRowCount(); ++r) {
        const int32_t item = getSystemMenuItem(r), text = getSystemMenuText(item);
        const int32_t y = 37 + 14 * r;
        if (item != selectedItem) {
            drawTextCentred(160, y, text, 4);
            continue;
        }
        drawTextCentredShadowed(160, y, text, 1, 4);
        int32_t w1 = 0, h1 = 0;
        getSpriteSize(1, frameSprites, w1, h1);
        const int32_t t = textWidthOf(text) / 2, sy = y + (textLineHeight - h1) / 2;
        drawSpriteTransparent(154 - w1 - t, sy, 1, frameSprites);
        drawSpriteTransparent(166 + t, sy, 2, frameSprites);
    }
}

// Draws over whatever is in screenBuffer; runSystemMenu first restores the paused picture from
// Aux2, which is also the source of the thumbnail.
void drawSystemMenu(int32_t selectedItem)
{
    if (gameId == 3) {
        drawSystemMenuThirdGame(selectedItem);
        return;
    }
    if (gameId == 2)
        fillRect(0, 0, 319, 199, 0);
    drawFramedBox(160, 100, 320, 200);
    // The thumbnail's drawFramedBox changes boxInnerRect, so the outer box's inner rectangle is
    // kept here and restored before the rows are drawn.
    const ScreenRect inner = boxInnerRect;
    if (gameId == 2) {
        // c is the leftmost start of any row's text, and e the free width left of it, less 8. The
        // thumbnail keeps the screen's 16:10 shape: for inner.x1 = 8 and c = 100, e = 84 and f =
        // 840, giving a box 84 × 52 centred at (52, inner.y1 + 28). When e is below 40, no
        // thumbnail is drawn.
        int32_t c = 160;
        for (int32_t r = 0; r < getSystemMenuRowCount(); ++r)
            c = std::min(c, 160 - textWidthOf(getSystemMenuText(getSystemMenuItem(r))) / 2);
        const int32_t e = c - inner.x1 - 8;
        if (e >= 40) {
            const int32_t f = 10 * e;
            drawFramedBox(inner.x1 + e / 2 + 2, inner.y1 + f / 32 + 2, e, f / 16);
            blitScaledBand(boxInnerRect.x1, boxInnerRect.y1, boxInnerRect.x2, boxInnerRect.y2, Aux2);
        }
    } else {
        // Outside games 2 and 3, the box and the band are fixed.
        drawFramedBox(80, 55, 120, 70);
        blitScaledBand(23, 23, 136, 91, Aux2);
    }
    boxInnerRect = inner;
    setClipRect(inner.x1, inner.y1, inner.x2, inner.y2);
    for (int32_t r = 0; r < getSystemMenuRowCount(); ++r) {
        const int32_t item = getSystemMenuItem(r);
        const int32_t y = getSystemMenuItemY(item), text = getSystemMenuText(item);
        if (item == selectedItem)
            drawTextCentredShadowed(160, y, text, 15, 4);
        else
            drawTextCentred(160, y, text, 4);
    }
}

// --- The menu ---

namespace {

// Wraps around the rows: from row 0 stepping by -1 with 7 rows lands on row 6 (quit). An item not
// in the list counts as row 0.
int32_t stepItem(int32_t item, int32_t by)
{
    const int32_t n = getSystemMenuRowCount();
    const int32_t r = std::max(getSystemMenuRow(item), 0);
    return getSystemMenuItem((r + by + n) % n);
}

// Runs a save or load screen with the game's palette around it; the loader's result.
int32_t runSaveScreen(bool load)
{
    if (gameId == 3)
        osystem_applyPalette(currentPalette);
    const int32_t result = load ? startSequencePort.loadGameMenu(true) : saveGameMenu();
    // After a successful load (result 1) the menu closes and freeMenuPicture restores
    // currentPalette, so the menu palette is not applied again.
    if (gameId == 3 && s_menuPicture && !(load && result == 1))
        applyMenuPalette();
    // The slot screen keeps its own mouse memory: a move made there is not the menu's.
    resetMouseMemory(menuMouseX, menuMouseY);
    return result;
}

}   // namespace

// Aux2 keeps the screen as it was when the menu opened. Each frame draws that copy with the menu
// over it, presents it, then reads input; a mouse move only selects, while a click selects and is
// turned into frameKey 28, the code the confirm branch tests.
void runSystemMenu()
{
    if (screensLogOnly) {
        printf("[SCREEN] runSystemMenu()\n");
        return;
    }
    disableSceneCapture();
    copyScreenBuffer(screenBuffer, Aux2);
    freezeTimer();
    if (gameId == 3) {
        loadMenuPicture();
        applyMenuPalette();
    }
    resetMouseMemory(menuMouseX, menuMouseY);
    int32_t item = 0;
    bool closing = false;
    for (int32_t frame = 1; !closing; ++frame) {
        if (frame == 3)
            prepareSnapshotPixels();
        copyScreenBuffer(Aux2, screenBuffer);
        drawSystemMenu(item);
        osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
        beginRenderFrame();
        noteSceneDrawn();
        nextFrame();
        // After a resize the same menu picture is drawn into the background again.
        if (windowResized) {
            osystem_clearWindowResized();
            copyScreenBuffer(Aux2, screenBuffer);
            drawSystemMenu(item);
            osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
        }
        clearScreenBuffers();
        latchScreenInput();

        const ScreenMouse m = readScreenMouse();
        if (menuMouseMoved(m)) {
            const int32_t under = getSystemMenuItemAtMouse();
            if (under != -1)
                item = under;
        }
        if (menuMouseClicked(m)) {
            const int32_t under = getSystemMenuItemAtMouse();
            if (under != -1) {
                item = under;
                frameKey = 28;
                frameClick = 0;
            }
        }

        // After a joystick step, input is ignored until both the key and the direction read 0, so
        // holding a direction moves only one row and the confirm branch is not entered meanwhile.
        if (waitRelease) {
            if (frameKey == 0 && frameJoyD == 0)
                waitRelease = 0;
        } else if (frameKey == 28 || frameClick != 0) {
            playUiSound("Select.wav");
            // Confirming music, sound or item 5 does nothing; the music and sound switches change
            // only with directions 4 and 8. Saving stays in the menu.
            switch (item) {
            case 0:
                closing = true;
                break;
            case 1:
                runSaveScreen(false);
                break;
            case 2:
                // A successful load leaves at once, skipping saveConfig, the fade and the input
                // reset of the normal exit.
                if (runSaveScreen(true) == 1) {
                    if (gameId == 3)
                        freeMenuPicture();
                    enableSceneCapture();
                    cameraSetupNeeded = 2;
                    unfreezeTimer();
                    waitForScreenRelease();
                    return;
                }
                break;
            case 9:
                // Game 1 quits the program here; the others set gameOver and leave through the
                // normal exit.
                if (gameId == 1)
                    osystem_quit();
                gameOver = 1;
                osystem_submitPrimitives();
                closing = true;
                break;
            case 10:
                runDifficultyMenu();
                break;
            default:
                break;
            }
        } else {
            // Not an else-if: an Escape key and a direction in the same frame are both handled.
            if (frameKey == 27) {
                playUiSound("Back.wav");
                closing = true;
            }
            if (frameJoyD == 1 || frameJoyD == 2) {
                item = stepItem(item, frameJoyD == 1 ? -1 : 1);
                playUiSound("Navigation.wav");
                waitRelease = 1;
            } else if ((frameJoyD == 4 || frameJoyD == 8) && item == 3) {
                // Switching music off stops the playing music with track -1; switching it on
                // starts nothing.
                musicEnabled = !musicEnabled;
                if (!musicEnabled)
                    playMusic(-1);
                playUiSound("Navigation.wav");
                waitRelease = 1;
            } else if ((frameJoyD == 4 || frameJoyD == 8) && item == 4) {
                // The switch flips first, so the sound plays only when it has just been turned on.
                soundEnabled = !soundEnabled;
                if (soundEnabled)
                    playUiSound("Navigation.wav");
                waitRelease = 1;
            }
        }
        osystem_submitPrimitives();
    }

    // Normal exit: the switches are saved, the latched key, click and direction are cleared so the
    // game does not act on them, and the camera is set up again.
    enableSceneCapture();
    saveConfig();
    fadeOut(32);
    if (gameId == 3)
        freeMenuPicture();
    waitForScreenRelease();
    frameJoyD = 0;
    frameClick = 0;
    frameKey = 0;
    cameraSetupNeeded = 2;
    unfreezeTimer();
}
