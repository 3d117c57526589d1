// The title screen, the main menu and the difficulty menu.
//
// Index:
//   --- Title screen ---
//   --- Main menu ---
//   --- Difficulty menu ---
#include "world/menus.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/music.h"
#include "audio/samples.h"
#include "data/body.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/pak.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/osystem.h"
#include "platform/platformMain.h"
#include "render/bodyRenderer.h"
#include "render/batches.h"
#include "render/draw2d.h"
#include "render/fades.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/services.h"
#include "render/snapshot.h"
#include "world/camera.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/screenKit.h"
#include "world/screens.h"
#include "world/startSequences.h"
#include "world/systemMenu.h"
#include "world/thirdGame.h"

uint64_t menuMoveTime = 0;
bool windowRaiseRequested = false;

void serveWindowRaiseRequest()
{
    if (!windowRaiseRequested)
        return;
    windowRaiseRequested = false;
    if (mainWindow)
        SDL_RaiseWindow(mainWindow);
}

namespace {

constexpr const char* kResources = "KVD_RESS";

// The entry's bytes from `from` into out (want bytes), black past what it
// holds; false when it was short.
bool copyEntryBytes(const char* entry, size_t size, size_t from, uint8_t* out, size_t want)
{
    // Bytes available past `from`, capped at `want`; a null entry or `from` at or beyond `size`
    // gives 0. For example, size 1000, from 770 and want 64000 give have 230: 230 bytes are
    // copied, the other 63770 are zeroed, and the call answers false.
    const size_t have = entry && size > from ? std::min(size - from, want) : 0;
    if (have)
        memcpy(out, entry + from, have);
    memset(out + have, 0, want - have);
    return have == want;
}

// loadPakOrFatal with the entry's size.
char* loadResourceOrFatal(int32_t index, size_t& size)
{
    // loadPak is tried first because only it reports the entry's size; when it answers null, the
    // entry is loaded through loadPakOrFatal instead.
    char* entry = loadPak(kResources, index, &size);
    return entry ? entry : loadPakOrFatal(kResources, index);
}

int32_t defineValue(int32_t id)
{
    const int32_t slot = cvarIndexOf(id);
    // A slot at or beyond the end of CVars answers 0, so an unknown id plays sample 0 in the title
    // flash.
    return slot < static_cast<int32_t>(CVars.size()) ? CVars[slot] : 0;
}

void clearTitleSky()
{
    // Only the first 141 rows are cleared; the rows below them are left as they are. The whole
    // 320x200 copy is then pushed to the background.
    memset(backgroundCopy, 0, 141 * 320);
    osystem_copyToBackground(backgroundCopy, 0, 0, 320, 200);
}

void drawTitleBody(const Body* body, int32_t beta, int32_t distance)
{
    // The camera always circles the origin, and only beta and distance change from call to call.
    // Without a body, only the camera is placed.
    placeCameraAroundTarget(0, 0, 0, 8, beta, 0, distance);
    if (body)
        renderModel(0, 0, 0, 0, 0, 0, body);
}

}   // namespace

// --- Title screen ---

int32_t runTitleScreen()
{
    // Entry 2: a 770-byte header, then the picture; 0 the body; 1 the palette.
    constexpr size_t kPictureHeader = 770;
    stopMusic();
    size_t pictureSize = 0, bodySize = 0, paletteSize = 0;
    char* picture = loadResourceOrFatal(2, pictureSize);
    char* bodyEntry = loadResourceOrFatal(0, bodySize);
    char* paletteEntry = loadResourceOrFatal(1, paletteSize);
    Body* body = decodeBody(reinterpret_cast<const uint8_t*>(bodyEntry), static_cast<int32_t>(bodySize));
    uint8_t titlePalette[768];
    // A palette entry shorter than 768 bytes leaves its missing colours black; the answer is
    // ignored.
    copyEntryBytes(paletteEntry, paletteSize, 0, titlePalette, sizeof titlePalette);
    // Safety: a short picture shows what it holds, black after it
    // (Menus.ShortTitlePictureShowsWhatItHolds).
    if (!copyEntryBytes(picture, pictureSize, kPictureHeader, backgroundCopy, kScreenBytes))
        printf("[MAIN] Title picture: %s entry 2 holds %zu bytes of %zu; the rest is black\n", kResources,
               pictureSize, kPictureHeader + kScreenBytes);
    if (hookBackgroundLoaded)
        hookBackgroundLoaded(kResources, 2, backgroundCopy);

    // The title palette is applied, and the current palette is saved so it can be restored at the
    // end. The screen is then set to black while currentPalette takes the title colours, so
    // fadeIn(8) fades from black up to the title.
    osystem_applyPalette(titlePalette);
    setProjection(160, 100, 128, 500, 490);
    uint8_t savedPalette[768], black[768];
    copyPaletteBytes(currentPalette, savedPalette);
    setPaletteToColour(black, 0, 0, 0);
    osystem_applyPalette(black);
    copyPaletteBytes(titlePalette, currentPalette);
    copyScreenBuffer(backgroundCopy, Aux2);
    osystem_copyToBackground(backgroundCopy, 0, 0, 320, 200);
    // Only the flag is set here; the main thread does the raise in serveWindowRaiseRequest.
    windowRaiseRequested = true;
    fadeIn(8);

    int32_t result = 0;
    uint32_t start = 0;
    storeGameTimer(start);
    for (;;) {
        noteSceneDrawn();
        nextFrame();
        gameTimer = tickCounter;
        // Any key or click during the 180-tick wait answers 1 and skips the flash and the fly-off
        // altogether.
        if (key != 0 || Click != 0) {
            result = 1;
            break;
        }
        if (ticksSince(start) >= 180)
            break;
    }
    if (result == 0) {
        // The flash: one white frame, the sky cleared, the body drawn.
        playSample(defineValue(4));
        uint8_t white[768];
        setPaletteToColour(white, 63, 63, 63);
        osystem_applyPalette(white);
        clearTitleSky();
        // The body starts 8920 units away, facing beta 256.
        int32_t beta = 256, distance = 8920;
        drawTitleBody(body, beta, distance);
        noteSceneDrawn();
        nextFrame();
        osystem_applyPalette(titlePalette);
        // The body flies off.
        for (;;) {
            clearTitleSky();
            drawTitleBody(body, beta, distance);
            noteSceneDrawn();
            nextFrame();
            gameTimer = tickCounter;
            if (JoyD != 0 || key != 0 || Click != 0) {
                result = 1;
                break;
            }
            // Each elapsed tick moves the body 50 units further away and turns it by 8 while
            // distance stays within 16000. From 8920, the turn stops after 141 ticks at beta 256 -
            // 1128 = -872, and the loop ends on the pass that reaches 142 ticks (distance 16020).
            for (int32_t t = 0; t < frameTicks; ++t) {
                distance += 50;
                if (distance <= 16000)
                    beta -= 8;
            }
            if (distance > 16000)
                break;
        }
    }

    // The three entries are released with free and the decoded body with delete; the body is
    // deleted even when decodeBody gave null.
    free(picture);
    free(bodyEntry);
    free(paletteEntry);
    delete body;
    waitForScreenRelease();
    // The fade speed depends on how the title ended: 32 when the player pressed something, 16 when
    // it ran out.
    fadeOut(result == 1 ? 32 : 16);
    // The palette saved before the title returns to currentPalette only after the fade, so the
    // fade runs on the title colours.
    copyPaletteBytes(savedPalette, currentPalette);
    return result;
}

// --- Main menu ---

namespace {

int32_t mainMenuRows() { return gameId == 3 ? 4 : 3; }

void mainMenuLayout(int32_t& y0, int32_t& h)
{
    if (gameId == 2) {
        // Three rows of textLineHeight are centred on y 100.
        y0 = 100 - 3 * textLineHeight / 2;
        h = textLineHeight;
    } else if (gameId == 3) {
        y0 = 79;
        h = 14;
    } else {
        y0 = 76;
        h = 16;
    }
}

void loadMenuPictureIntoScreen()
{
    // The hook sees screenBuffer before entry 13 is loaded into it.
    if (hookBackgroundLoaded)
        hookBackgroundLoaded(kResources, 13, screenBuffer);
    loadPakToPtr(kResources, 13, screenBuffer, kScreenBytes);
}

}   // namespace

void drawMainMenu(int32_t selectedRow)
{
    if (gameId == 3)
        loadMenuPictureIntoScreen();
    else
        drawFramedBox(160, 100, 320, 80);
    int32_t y0 = 0, h = 0;
    mainMenuLayout(y0, h);
    for (int32_t i = 0; i < mainMenuRows(); ++i) {
        const int32_t y = y0 + i * h;
        if (i != selectedRow) {
            // Row i shows text 11 + i.
            drawTextCentred(160, y, 11 + i, 4);
        } else if (gameId == 3) {
            drawTextCentredShadowed(160, y + 1, 11 + i, 1, 4);
        } else {
            const uint64_t t = screenMilliseconds();
            const int32_t offset = highlightBarBounce(t, menuMoveTime);
            // The bar widens by the bounce offset on each side, clamped to 8..311. For example,
            // offset 3 gives 7..312, clamped to 8..311. In the second game l equals lMin and r
            // equals rMax, so the bar never widens past the box's inner rect.
            int32_t l = 10, r = 309, lMin = 8, rMax = 311;
            if (gameId == 2) {
                l = lMin = boxInnerRect.x1;
                r = rMax = boxInnerRect.x2;
            }
            fillRect(std::max(l - offset, lMin), y, std::min(r + offset, rMax), y + h - 1, highlightBarColour(t));
            drawTextCentredShadowed(160, y, 11 + i, 15, 4);
        }
    }
}

int32_t runMainMenu()
{
    clearScreenBuffers();
    if (gameId == 2 || gameId == 3) {
        // The second game reads its palette from entry 59, the third from entry 47; other games
        // keep the current palette.
        const int32_t entry = gameId == 2 ? 59 : 47;   // the menu's palette
        // loadPakToPtr answers loaded or not; the entry's size says whether a palette is there.
        if (getPakSize(kResources, entry) < 768 || !loadPakToPtr(kResources, entry, Aux, kAuxBufferBytes))
            printf("[MENU] Main menu palette: %s entry %d is short, palette kept\n", kResources, entry);
        else {
            uint8_t palette[768];
            duplicatePalette(Aux, palette);
            convertGamePalette(palette);
            copyPaletteBytes(palette, currentPalette);
            osystem_applyPalette(currentPalette);
        }
    }
    resetMouseMemory(menuMouseX, menuMouseY);
    int32_t s = 0;
    drawMainMenu(s);
    beginRenderFrame();
    osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
    osystem_submitPrimitives();
    fadeIn(16);

    // The wait is counted in game ticks; running out leaves chosen at -1. The third game times out
    // after 900 ticks, the others after 65536.
    const int32_t limit = gameId == 3 ? 900 : 65536;
    uint32_t waitStart = 0;
    storeGameTimer(waitStart);
    int32_t y0 = 0, h = 0;
    mainMenuLayout(y0, h);
    const int32_t rows = mainMenuRows();
    bool waitingForRelease = false;
    int32_t chosen = -1;
    for (;;) {
        clearScreenBuffers();
        drawMainMenu(s);
        osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
        beginRenderFrame();
        // The difficulty menu runs inside this loop, and the main menu then goes on. The timeout
        // restarts, and the press that closed the difficulty menu must be released first.
        if (chosen == 2 && gameId == 3) {
            runDifficultyMenu();
            storeGameTimer(waitStart);
            waitingForRelease = true;
            chosen = -1;
            continue;
        }
        // This check comes after the redraw, so a row chosen in one pass ends the loop on the
        // next, once the chosen row has been drawn.
        if (chosen != -1 || ticksSince(waitStart) >= limit)
            break;

        const uint32_t before = gameTimer;
        noteSceneDrawn();
        nextFrame();
        // In the third game, a jump of more than 30 ticks over one frame restarts the wait, so a
        // stall does not eat into the 900-tick timeout.
        if (gameId == 3 && gameTimer - before > 30)
            storeGameTimer(waitStart);
        // After a resize the menu is drawn again and sent to the background before input is read.
        if (windowResized) {
            osystem_clearWindowResized();
            clearScreenBuffers();
            drawMainMenu(s);
            osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
        }

        const ScreenMouse m = readScreenMouse();
        const bool onRows = m.present && m.x >= 8.0f && m.x <= 311.0f && m.y >= y0 && m.y < y0 + rows * h;
        // The row is found by integer division. With y0 76 and h 16, a mouse at y 100 gives (100 -
        // 76) / 16 = row 1. The x range 8..311 matches the bar's widest extent.
        const int32_t rowAtMouse = onRows ? (static_cast<int32_t>(m.y) - y0) / h : -1;
        if (menuMouseMoved(m)) {
            // In the third game any mouse movement restarts the timeout, even off the rows.
            if (gameId == 3)
                storeGameTimer(waitStart);
            if (rowAtMouse != -1 && rowAtMouse != s) {
                s = rowAtMouse;
                menuMoveTime = screenMilliseconds();
                storeGameTimer(waitStart);
            }
        }
        // A click on a row is handled before the release wait, so it chooses even while a key is
        // still held.
        if (menuMouseClicked(m) && rowAtMouse != -1) {
            playUiSound("Select.wav");
            s = chosen = rowAtMouse;
        } else if (waitingForRelease) {
            waitingForRelease = !screenInputReleased();
        } else if (JoyD == 1 || JoyD == 2) {
            // Up adds rows - 1, which wraps backwards: with 3 rows, row 0 goes to row 2; down from
            // row 2 goes to row 0.
            s = (s + (JoyD == 1 ? rows - 1 : 1)) % rows;
            menuMoveTime = screenMilliseconds();
            playUiSound("Navigation.wav");
            storeGameTimer(waitStart);
            waitingForRelease = true;
        } else if (key == 28 || Click != 0) {
            playUiSound("Select.wav");
            chosen = s;
            waitingForRelease = true;
        }
        osystem_submitPrimitives();
    }

    // The third game's row 3 folds into row 2, so the caller sees the same value for both.
    if (gameId == 3 && chosen == 3)
        chosen = 2;
    // Only row 2 fades out here.
    if (chosen == 2)
        fadeOut(16);
    waitForScreenRelease();
    return chosen;
}

// --- Difficulty menu ---

namespace {

// Rows 0..2 set the three values, rows 3..5 apply a preset, and row 6 ends the menu.
constexpr int32_t kDifficultyRowY[7] = {48, 62, 76, 92, 106, 120, 134};
// Each preset gives all three difficulty values at once, for rows 3, 4 and 5 in order.
constexpr int16_t kDifficultyPresets[3][3] = {{2, 2, 0}, {1, 1, 1}, {0, 0, 2}};

void drawDifficultyText(int32_t x, int32_t y, int32_t text, bool selected)
{
    if (selected)
        drawTextCentredShadowed(x, y + 1, text, 1, 4);
    else
        drawTextCentred(x, y, text, 4);
}

void drawDifficultyMenu(int32_t selectedRow)
{
    clearScreenBuffers();
    loadMenuPictureIntoScreen();
    for (int32_t r = 0; r < 7; ++r) {
        const bool selected = r == selectedRow;
        if (r <= 2) {
            // Label texts are 80 + r. The value text is 93 plus the setting, clamped so a stray
            // setting still shows one of texts 93..95.
            drawDifficultyText(120, kDifficultyRowY[r], 80 + r, selected);
            drawDifficultyText(240, kDifficultyRowY[r], 93 + std::clamp<int32_t>(difficultySettings[r], 0, 2),
                               selected);
        } else {
            drawDifficultyText(160, kDifficultyRowY[r], 80 + r, selected);
        }
    }
    osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
}

void stepDifficulty(int32_t row, int32_t by)
{
    // Values cycle through 0..2; +3 keeps the sum non-negative, so stepping -1 from 0 gives (0 - 1
    // + 3) % 3 = 2.
    const int32_t v = std::clamp<int32_t>(difficultySettings[row], 0, 2);
    difficultySettings[row] = static_cast<int16_t>((v + by + 3) % 3);
}

// True when the row ends the menu.
bool chooseDifficultyRow(int32_t row)
{
    playUiSound("Select.wav");
    if (row >= 3 && row <= 5)
        std::copy(kDifficultyPresets[row - 3], kDifficultyPresets[row - 3] + 3, difficultySettings);
    return row == 6;
}

}   // namespace

int32_t getMenuRowAtMouse()
{
    const ScreenMouse m = readScreenMouse();
    if (!m.present || m.x < 8.0f || m.x > 311.0f)
        return -1;
    for (int32_t r = 0; r < 7; ++r)
        if (m.y >= kDifficultyRowY[r] && m.y <= kDifficultyRowY[r] + 13)
            return r;
    return -1;
}

void runDifficultyMenu()
{
    resetMouseMemory(menuMouseX, menuMouseY);
    int32_t r = 0;
    // Input is first latched by latchScreenInput; the frame* values read below are that latch.
    bool waitingForRelease = true;   // the press that opened the menu
    for (bool done = false; !done;) {
        drawDifficultyMenu(r);
        beginRenderFrame();
        noteSceneDrawn();
        nextFrame();
        latchScreenInput();

        const ScreenMouse m = readScreenMouse();
        if (menuMouseMoved(m)) {
            const int32_t under = getMenuRowAtMouse();
            if (under != -1)
                r = under;
        }
        // A click on rows 0..2 steps the value forward; on other rows it chooses the row. The
        // continue skips the release wait and the keys for this pass.
        if (menuMouseClicked(m)) {
            const int32_t under = getMenuRowAtMouse();
            if (under != -1) {
                r = under;
                if (r <= 2)
                    stepDifficulty(r, 1);
                else
                    done = chooseDifficultyRow(r);
                continue;
            }
        }
        if (waitingForRelease) {
            waitingForRelease = !screenInputReleased();
            continue;
        }
        if (frameJoyD == 1 || frameJoyD == 2) {
            // Adding 6 modulo 7 moves up one row with wrap, so row 0 goes to row 6.
            r = (r + (frameJoyD == 1 ? 6 : 1)) % 7;
            playUiSound("Navigation.wav");
            waitingForRelease = true;
        } else if ((frameJoyD == 4 || frameJoyD == 8) && r <= 2) {
            stepDifficulty(r, frameJoyD == 4 ? -1 : 1);
            playUiSound("Navigation.wav");
            waitingForRelease = true;
        } else if (frameKey == 28 || frameClick != 0) {
            done = chooseDifficultyRow(r);
            waitingForRelease = true;
        } else if (frameKey == 27) {
            done = true;
        }
    }
    printf("[MENU] Difficulty: life %d, hero hits %d, villain hits %d\n", difficultySettings[0],
           difficultySettings[1], difficultySettings[2]);
    waitForScreenRelease();
}
