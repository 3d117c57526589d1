// The save-slot screen: nine slots with their state, file time and the
// selected slot's preview, for saving and for loading. Its own frame loop on
// the game thread.
#include "world/saveSlots.h"

#include <imgui.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/pictureDecoder.h"
#include "platform/input.h"
#include "platform/osystem.h"
#include "platform/window.h"
#include "render/batches.h"
#include "render/draw2d.h"
#include "render/fades.h"
#include "render/font.h"
#include "render/frame.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/saveFile.h"
#include "world/savePreview.h"
#include "world/screenKit.h"
#include "world/screens.h"

namespace {

// This is file-scoped, so it outlives one call of chooseSaveSlot. It drives the highlight's bounce
// for 250 ms after each selection change.
uint64_t s_selectionTime = 0;                 // SDL ms of the last selection change
// A value of (-1, -1) means no position is known yet. The first reading is then only stored, so a
// mouse resting over a row does not move the selection.
float s_lastMouseX = -1.0f, s_lastMouseY = -1.0f;   // window pixels

// 3 x 5 glyphs, a byte a row: bit 4 left, bit 2 middle, bit 1 right.
const uint8_t kDigitGlyphs[12][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {1, 1, 2, 4, 4}, {0, 2, 0, 2, 0},
};

// Gathered once when the screen opens. sameLanguage and time are filled only for slots whose save
// file exists.
struct SlotInfo {
    bool exists = false;
    bool sameLanguage = true;
    std::string time;
};

// A cache keyed by slot, so the PNG is read and decoded only when the selection changes.
struct Preview {
    int32_t slot = -1;   // slot whose preview is loaded, -1 none
    std::vector<uint8_t> rgba;
    int32_t width = 0, height = 0;
};

void loadPreview(Preview& p, int32_t slot, bool exists)
{
    // p.slot is set even when nothing loads, so a missing or broken preview is not retried on
    // every frame; the empty rgba makes the screen show "No Preview".
    p.rgba.clear();
    p.width = p.height = 0;
    p.slot = slot;
    if (!exists)
        return;
    FILE* file = fopen(getSaveFileName(slot, ".png").c_str(), "rb");
    if (!file)
        return;
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    size_t n = 0;
    // Reading stops once the buffer passes kSaveMaxFileBytes * 4, so a huge file is never read
    // whole. The last chunk can add up to 16384 bytes past that mark.
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0 && bytes.size() < kSaveMaxFileBytes * 4)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(file);
    if (!decodeSavePreview(bytes.data(), bytes.size(), p.rgba, p.width, p.height))
        printf("[MAIN] Save %d: the preview cannot be shown\n", slot);
}

} // namespace

bool decodeSavePreview(const uint8_t* bytes, size_t size, std::vector<uint8_t>& rgba, int32_t& width,
                       int32_t& height)
{
    // The outputs are cleared first, so on any failure the caller sees an empty vector and a 0 x 0
    // size.
    rgba.clear();
    width = height = 0;
    // Safety: the chunks and the header are read first; a small file may
    // announce a picture or a data chunk of gigabytes
    // (SaveSlots.PreviewsLargerThanTheEngineWritesAreNotShown).
    DecodedImage image = decodePictureBytes(bytes, size, 4, [](int32_t w, int32_t h) {
        // Accepts only sides in 1..kPreviewMaxSide; any other size gets a reason and stops the
        // decode.
        return w <= 0 || h <= 0 || w > kPreviewMaxSide || h > kPreviewMaxSide ? "too large" : "";
    });
    if (!image.pixels)
        return false;
    // The decoder's pixels are copied (width * height * 4 bytes) and its buffer is freed at once,
    // so the caller owns only the vector.
    rgba.assign(image.pixels, image.pixels + static_cast<size_t>(image.width) * image.height * 4);
    width = image.width;
    height = image.height;
    freeDecodedImage(image);
    return true;
}

namespace {

// Runs frames until the key, joystick direction and click are all clear. The press that opened the
// screen cannot then pick a slot at once, and the press that closed it does not carry on to the
// caller.
void waitForRelease()
{
    while (key != 0 || JoyD != 0 || Click != 0)
        nextFrame();
}

// Draws with the 3 x 5 digit font at a 4-pixel advance. Characters other than digits, '/' and ':'
// only advance, so a 14-character time is 56 pixels wide with a gap at the space.
void drawSaveTime(int32_t x, int32_t y, const std::string& text, uint8_t colour)
{
    for (char c : text) {
        int glyph = -1;
        if (c >= '0' && c <= '9')
            glyph = c - '0';
        else if (c == '/')
            glyph = 10;
        else if (c == ':')
            glyph = 11;
        if (glyph >= 0)
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col) {
                    if (!(kDigitGlyphs[glyph][row] & (4 >> col)))
                        continue;
                    const int32_t px = x + col, py = y + row;
                    // Safety: the highlight bar fills the UI layer too, and the UI layer
                    // covers the picture: a time only in screenBuffer would vanish under
                    // it on the selected row (SaveSlots.ScreenGoldens).
                    if (px >= 0 && px < 320 && py >= 0 && py < 200)
                        screenBuffer[py * 320 + px] = uiLayer[py * 320 + px] = colour;
                }
        // The advance is 4 pixels: a 3-pixel glyph plus one blank column.
        x += 4;
    }
}

// Row band under a game position, or -1.
int32_t rowAt(float x, float y)
{
    // The bands match the drawn rows: row j covers y from 30 + 16j up to 46 + 16j (exclusive), so
    // y = 62 gives row 2. The x range 28..160 covers the labels.
    if (x < 28.0f || x > 160.0f)
        return -1;
    for (int32_t j = 0; j < kSaveSlotCount; ++j)
        if (y >= 30.0f + 16.0f * j && y < 46.0f + 16.0f * j)
            return j;
    return -1;
}

} // namespace

std::string formatSaveTime(const char* path)
{
    // Returns an empty string if stat or localtime_r fails, so the caller only has to test for
    // empty.
    struct stat st{};
    if (stat(path, &st) != 0)
        return {};
    struct tm local{};
    if (!localtime_r(&st.st_mtime, &local))
        return {};
    char text[64] = {};
    // The two-digit year is the screen's own: the digit font has eight columns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
    strftime(text, sizeof(text), "%d/%m/%y %H:%M", &local);
#pragma GCC diagnostic pop
    return text;
}

// Slot states are read once before the loop. Each frame redraws the list and the preview box,
// presents them, then reads input. In loading mode (0), an empty or other-language slot cannot be
// chosen: confirming it is consumed and the loop goes on.
int32_t chooseSaveSlot(int32_t mode)
{
    SlotInfo slots[kSaveSlotCount];
    for (int32_t j = 0; j < kSaveSlotCount; ++j) {
        // A slot counts as existing if its .KVD file opens for reading.
        const std::string path = getSaveFileName(j, ".KVD");
        FILE* file = fopen(path.c_str(), "rb");
        slots[j].exists = file != nullptr;
        if (file)
            fclose(file);
        if (slots[j].exists) {
            slots[j].sameLanguage = checkSaveLanguage(j);
            slots[j].time = formatSaveTime(path.c_str());
        }
    }
    // Pending input is cleared and the mouse memory reset before the first frame, so stale input
    // cannot act.
    waitForRelease();
    resetMouseMemory(s_lastMouseX, s_lastMouseY, MouseUnits::windowPixels);

    int32_t selected = 0;
    int32_t result = -1;
    // For the first 15 frames, confirming and mouse handling are ignored.
    int32_t delay = 15;
    Preview preview;
    bool cancelled = false;
    while (result == -1 && !cancelled) {
        if (preview.slot != selected)
            loadPreview(preview, selected, slots[selected].exists);

        drawFramedBox(160, 100, 280, 180);
        // Game 2's frame sprites move the box inside, so its rows start from boxInnerRect rather
        // than the fixed x of 28.
        const int32_t rowX = gameId == 2 ? boxInnerRect.x1 + 2 : 28;
        const uint64_t now = screenMilliseconds();
        char label[64];
        for (int32_t j = 0; j < kSaveSlotCount; ++j) {
            const int32_t y = 30 + 16 * j;
            const SlotInfo& s = slots[j];
            if (!s.exists)
                snprintf(label, sizeof(label), "Slot %d - Empty", j);
            else if (mode == 1 || s.sameLanguage)
                snprintf(label, sizeof(label), "Slot %d", j);
            else
                snprintf(label, sizeof(label), "Slot %d - Other language", j);
            uint8_t colour = 4;
            if (j == selected) {
                const uint64_t d = now - s_selectionTime;
                // The bar grows by a, which rises from 0 to 6 and back by a half sine over 250 ms.
                // At d = 125, a = 6, so the bar runs from y - 4 to y + 20 and out to x 172.
                const int32_t a = d < 250 ? static_cast<int32_t>(6.0 * std::sin(static_cast<double>(d) / 250.0 * 3.14159)) : 0;
                // The bar's colour index pulses between 100 and 108 with the screen clock.
                const uint8_t bar = static_cast<uint8_t>(100 + static_cast<int32_t>(8.0 * std::fabs(std::sin(0.004 * static_cast<double>(now)))));
                fillRect(rowX, y - a / 2 - 1, 160 + 2 * a, y + 14 + a, bar);
                colour = 15;
            }
            setFont(fontData, colour);
            drawText(rowX + 2, y, screenBuffer, label);
            // The time is drawn only where the label is the plain "Slot n", to the right of the
            // label and 5 pixels down.
            if (s.exists && !s.time.empty() && (mode == 1 || s.sameLanguage))
                drawSaveTime(rowX + 10 + getTextWidth(label), y + 5, s.time, colour);
        }

        drawFramedBox(235, 80, 120, 90);
        ScreenRect area{183, 43, 286, 126};
        if (gameId == 2)
            area = boxInnerRect;
        // Without a decoded preview, the picture area is filled black with a label.
        if (!preview.rgba.empty() && preview.width > 0 && preview.height > 0) {
            drawSavePreview(area.x1, area.y1, area.x2, area.y2, preview.rgba.data(), preview.width, preview.height);
        } else {
            fillRect(area.x1, area.y1, area.x2, area.y2, 0);
            setFont(fontData, 4);
            drawText(185, 70, screenBuffer, "No Preview");
        }

        // The order matters: screenBuffer is copied to the background, then the frame and UI layer
        // are composed and presented, and only then are the buffers cleared for the next redraw.
        osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
        beginRenderFrame();
        composeUiLayer();
        nextFrame();
        clearScreenBuffers();

        if (delay > 0)
            --delay;

        bool mouseAction = false;
        if (delay == 0) {
            const WindowMouse m = readWindowMouse();
            const bool uiTakes = osystem_isInputTakenByUi();
            if (m.present) {
                // While the UI has the input, the position is followed but not acted on, so the
                // selection does not jump when control returns.
                if (uiTakes) {
                    s_lastMouseX = m.x;
                    s_lastMouseY = m.y;
                } else if (s_lastMouseX < 0 && s_lastMouseY < 0) {
                    s_lastMouseX = m.x;
                    s_lastMouseY = m.y;
                } else if (key == 0 && JoyD == 0) {
                    const float dx = m.x - s_lastMouseX, dy = m.y - s_lastMouseY;
                    if (dx * dx + dy * dy >= 9.0f) {
                        s_lastMouseX = m.x;
                        s_lastMouseY = m.y;
                        const int32_t row = rowAt(m.gameX, m.gameY);
                        if (row >= 0 && row != selected) {
                            selected = row;
                            s_selectionTime = screenMilliseconds();
                        }
                    }
                }
                // A click on any row counts as confirming the selected slot, the same as Click.
                if (m.clicked && !uiTakes && rowAt(m.gameX, m.gameY) >= 0)
                    mouseAction = true;
            }
        }

        const bool actionInput = Click != 0 || mouseAction;
        // waitRelease is the shared latch: after an input has acted, nothing more acts until key,
        // JoyD and the action inputs are all clear.
        if (waitRelease) {
            if (key == 0 && JoyD == 0 && !actionInput)
                waitRelease = 0;
        } else if ((key == 28 || actionInput) && delay == 0) {
            // Saving (mode 1) accepts any slot. Loading needs a slot that exists in the same
            // language. Either way the press is latched.
            if (mode == 1 || (slots[selected].exists && slots[selected].sameLanguage))
                result = selected;
            waitRelease = 1;
        } else if (key == 27) {
            cancelled = true;
        } else if (JoyD == 1 || JoyD == 2) {
            // The selection wraps: up from slot 0 goes to kSaveSlotCount - 1, and down from the
            // last slot goes to 0.
            selected = JoyD == 1 ? (selected + kSaveSlotCount - 1) % kSaveSlotCount : (selected + 1) % kSaveSlotCount;
            s_selectionTime = screenMilliseconds();
            waitRelease = 1;
        }
        osystem_submitPrimitives();
    }
    waitForRelease();
    return cancelled ? -1 : result;
}

int32_t saveGameMenu()
{
    const int32_t slot = chooseSaveSlot(1);
    // A cancel returns 0 without saving.
    return slot < 0 ? 0 : saveGameState(slot);
}

int32_t loadGameMenu(bool inGame)
{
    // Outside a game, the screen is cleared and faded in before the list is drawn.
    if (!inGame) {
        clearScreenBuffers();
        osystem_submitPrimitives();
        fadeIn(64);
    }
    const int32_t slot = chooseSaveSlot(0);
    return slot < 0 ? 0 : loadGameState(slot);
}
