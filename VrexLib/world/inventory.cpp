// The inventories, the found-object screen and the inventory screen.
//
// Index:
//   --- State ---
//   --- Found object ---
//   --- Inventory screen: drawing ---
//   --- Inventory screen ---
#include "world/inventory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/hqr.h"
#include "platform/input.h"
#include "platform/osystem.h"
#include "render/bodyRenderer.h"
#include "render/batches.h"
#include "render/draw2d.h"
#include "render/fades.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/services.h"
#include "render/snapshot.h"
#include "world/camera.h"
#include "world/foundLife.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/objectPlacement.h"
#include "world/room.h"
#include "world/screenKit.h"
#include "world/screens.h"
#include "world/startSequences.h"
#include "world/systemMenu.h"
#include "world/thirdGame.h"
#include "world/world.h"

// --- State ---

int16_t currentInventory = 0;
// Entry counts of the two lists; currentCount clamps the active one to 0..kInventorySize before
// any loop reads it.
int16_t inventoryCount[2] = {0, 0};
// mainLoop runs the found life of inHand[currentInventory] on each pass, and list 0 is used when
// currentInventory is neither 0 nor 1.
int16_t inHand[2] = {-1, -1};
// Each row holds a world object index; the screens here read only rows below the clamped count of
// the active list.
int16_t inventory[2][kInventorySize] = {};
// mainLoop checks this before it opens the inventory on key 28 and before it shows the map on key
// 15.
int16_t inventoryAllowed = 1;
// Filled from boxInnerRect by drawInventoryBackground in games 0 and 1; drawObjectView clips and
// clears this rectangle, and the counter text goes 4 pixels inside its top-left corner.
int32_t inventoryObjectView[4] = {0, 0, 0, 0};

// Set together by loadFoundBody: index -1 and a null body for an invalid object or a missing body
// cache.
int32_t foundBodyIndex = -1;
Body* foundBody = nullptr;
// The angle drops by 8 per game tick since objectViewTime, which is re-stamped on each frame; both
// screens reset the pair when they open.
int32_t objectViewAngle = 0;
uint32_t objectViewTime = 0;
// Text ids 23 + b for each flag bit b; runInventory turns the chosen id back into the action bit 1
// << (id - 23).
int16_t inventoryActions[5] = {};
int32_t inventoryActionCount = 0;
// Screen milliseconds of the last move of each highlight bar, which drawHighlightBar uses to time
// its bounce.
uint64_t listMoveTime = 0, actionMoveTime = 0;
// foundObject erases an entry once it is more than 59 ticks old, so a declined object can be
// offered again later.
std::map<int32_t, uint32_t> recentFoundOffers;

// Games 0 and 1 give 30, every later id gives 50.
int32_t getInventoryCapacity() { return gameId <= 1 ? 30 : 50; }

namespace {

// Checks o >= 0 first, so the cast to size_t cannot turn a negative index into a large
// valid-looking one.
bool isWorldObject(int32_t o) { return o >= 0 && static_cast<size_t>(o) < worldObj.size(); }

// Any value other than 1 maps to list 0, so a bad currentInventory cannot index past the two
// lists.
int32_t currentList() { return currentInventory == 1 ? 1 : 0; }

// Safety: a count from a damaged save is held to the list's places.
int32_t currentCount() { return std::clamp<int32_t>(inventoryCount[currentList()], 0, kInventorySize); }

// Must run before drawFoundBody whenever the shown object changes; an invalid object leaves a null
// body, so only the camera moves.
void loadFoundBody(int32_t o)
{
    foundBodyIndex = isWorldObject(o) ? worldObj[o].FOUND_BODY : -1;
    foundBody = bodyHqrCache && foundBodyIndex >= 0 ? bodyHqrCache->getBody(foundBodyIndex) : nullptr;
}

// Aims the camera at the origin, turned by objectViewAngle, at `distance`; the camera is placed
// even when there is no body to draw.
void drawFoundBody(int32_t distance)
{
    placeCameraAroundTarget(0, 0, 0, 60, objectViewAngle, 0, distance);
    if (!foundBody)
        return;
    setModelRenderMode(foundBodyIndex);
    renderModel(0, 0, 0, 0, 0, 0, foundBody);
}

// Clears x1..x2-1, y1..y2-1 (clamped) to 0 in the screen buffer and the UI layer.
void clearScreenRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Clamps the rectangle to the 320x200 screen; the x1 < x2 test in the loop skips an empty
    // width, where the size_t cast of x2 - x1 would be huge.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, 320);
    y2 = std::min(y2, 200);
    for (int32_t y = y1; y < y2 && x1 < x2; ++y) {
        // Both buffers are 320 bytes per row, so the same offset clears the same pixel in each.
        memset(screenBuffer + y * 320 + x1, 0, static_cast<size_t>(x2 - x1));
        memset(uiLayer + y * 320 + x1, 0, static_cast<size_t>(x2 - x1));
    }
}

}   // namespace

// --- Found object ---

void drawFoundObjectScreen(int32_t choice, int32_t nameId, int32_t distance)
{
    // Only the current clip rectangle is cleared, so the frame drawn by drawFoundObjectFrame stays
    // while the body and texts are redrawn each frame.
    clearScreenRect(clipRect.x1, clipRect.y1, clipRect.x2, clipRect.y2);
    drawFoundBody(distance);
    // Texts are placed from boxInnerRect, which is set by the framed box drawn earlier.
    const int32_t top = boxInnerRect.y1, bottom = boxInnerRect.y2;
    drawTextCentred(160, top, 20, 1);
    drawTextCentred(160, top + 16, nameId, 1);
    drawTextCentred(160, top + 16, nameId, 1);
    const int32_t y = bottom - 16;
    // Choices 0 and 1 draw texts 21 and 22 side by side with the chosen one shadowed; any other
    // choice draws only text 10 in the centre.
    if (choice == 0) {
        drawTextCentredShadowed(130, y, 21, 1, 4);
        drawTextCentred(190, y, 22, 4);
    } else if (choice == 1) {
        drawTextCentred(130, y, 21, 4);
        drawTextCentredShadowed(190, y, 22, 1, 4);
    } else {
        drawTextCentredShadowed(160, y, 10, 1, 4);
    }
}

namespace {

// 1: the object may be taken; 2: too heavy or no room left.
int32_t firstFoundChoice(int32_t o)
{
    // Outside the third game, the weight is the positionInTrack of this object plus that of each
    // valid carried object, compared with the CVar at cvarIndexOf(2); example: own 3 plus carried
    // 2 and 4 gives 9, which a limit of 8 refuses.
    const int32_t n = currentCount();
    if (gameId != 3) {
        int32_t weight = worldObj[o].positionInTrack;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t carried = inventory[currentList()][i];
            if (isWorldObject(carried))
                weight += worldObj[carried].positionInTrack;
        }
        const int32_t slot = cvarIndexOf(2);
        // When that slot lies past CVars the limit is 0, so any positive weight refuses the
        // object.
        const int32_t limit = slot < static_cast<int32_t>(CVars.size()) ? CVars[slot] : 0;
        if (weight > limit)
            return 2;
    }
    // Room check: outside the third game, with 29 carried, 30 < 30 fails and the result is 2.
    return n + 1 < (gameId == 3 ? 40 : 30) ? 1 : 2;
}

// Clears the whole screen and redraws the 240x120 box centred on the screen; used when the screen
// opens and after a window resize.
void drawFoundObjectFrame(int32_t choice, int32_t o, int32_t distance)
{
    memset(screenBuffer, 0, kScreenBytes);
    drawFramedBox(160, 100, 240, 120);
    drawFoundObjectScreen(choice, worldObj[o].FOUND_NAME, distance);
}

}   // namespace

// Shows the object turning, lets the player take it or leave it, then either calls takeObject or
// records the refusal in recentFoundOffers.
void foundObject(int32_t o, int32_t param)
{
    // In log-only mode the screen is reported and skipped with no state change.
    if (screensLogOnly) {
        printf("[SCREEN] foundObject: object %d, mode %d\n", o, param);
        return;
    }
    // A negative object is ignored quietly; an index past worldObj is logged and ignored.
    if (o < 0)
        return;
    if (!isWorldObject(o)) {
        printf("[INV] foundObject: world object %d outside the %zu world objects, ignored\n", o, worldObj.size());
        return;
    }
    if (param == 2)
        printf("[INV] foundObject with param == 2\n");
    // With a non-zero param, an object with any of these foundFlags bits set returns at once:
    // 0x8000 in the second and third games, 0xC000 in the others.
    const uint16_t carriedBits = gameId == 2 || gameId == 3 ? 0x8000 : 0xC000;
    if (param != 0 && (worldObj[o].foundFlags & carriedBits))
        return;
    // An offer declined 59 ticks ago or less is not shown again. Example: declined at 1000,
    // touched again at 1050 with param 0 returns and restamps to 1050; a touch at 1110 is 60 ticks
    // later, so the entry is erased and the offer goes ahead.
    if (const auto offer = recentFoundOffers.find(o); offer != recentFoundOffers.end()) {
        if (gameTimer - offer->second <= 59) {
            // An object the player keeps touching is not offered again.
            if (param == 0)
                offer->second = gameTimer;
            return;
        }
        recentFoundOffers.erase(offer);
    }

    // Paired with unfreezeTimer after the loop.
    freezeTimer();
    resetScreenShakeOffset();
    int32_t choice = firstFoundChoice(o);
    loadFoundBody(o);
    // The found screen's own projection; cameraSetupNeeded at the end makes the main loop set up
    // its camera again.
    setProjection(160, 100, 128, 300, 298);
    objectViewTime = gameTimer;
    objectViewAngle = 0;
    // The distance bounces between 8000 and 25000 at 200 per tick, starting at 15000 and moving
    // closer.
    int32_t distance = 15000, speed = -200;
    drawFoundObjectFrame(choice, o, distance);
    osystem_submitPrimitives();
    // Input is ignored until everything is released, so the key or touch that opened the screen
    // cannot confirm it at once.
    waitRelease = 1;

    for (bool done = false; !done;) {
        // The composed buffer becomes the background for this frame; drawBackground shows it after
        // nextFrame.
        osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
        noteSceneDrawn();
        nextFrame();
        // A resize redraws the full frame, because a per-frame pass clears only the clip
        // rectangle.
        if (windowResized) {
            osystem_clearWindowResized();
            drawFoundObjectFrame(choice, o, distance);
        }
        drawBackground();
        latchScreenInput();
        if (waitRelease) {
            if (screenInputReleased())
                waitRelease = 0;
        } else if (frameKey == 27) {
            choice = choice == 2 ? 2 : 0;
            done = true;
        } else {
            // frameJoyD 4 selects 0 and 8 selects 1; a choice of 2 cannot be changed, so a refused
            // object can only be dismissed.
            if (choice != 2 && frameJoyD == 4)
                choice = 0;
            if (choice != 2 && frameJoyD == 8)
                choice = 1;
            // Key 28 or a click confirms the highlighted choice.
            done = frameKey == 28 || frameClick != 0;
        }
        // t is the ticks since the last frame; a value above 15 or below 0 becomes 15 with a turn
        // of 120, which is 8 * 15. Example: t = 3 turns by 24 and moves the distance 3 steps.
        int32_t t = static_cast<int32_t>(gameTimer - objectViewTime);
        objectViewTime = gameTimer;
        if (t > 15 || t < 0) {
            objectViewAngle -= 120;
            t = 15;
        } else {
            objectViewAngle -= 8 * t;
        }
        // One step per tick keeps the bounce speed independent of the frame rate. Example: at 8200
        // with speed -200 the next step reaches 8000, which reverses the speed to +200.
        for (int32_t i = 0; i < t; ++i) {
            distance += speed;
            if (distance <= 8000 || distance >= 25000)
                speed = -speed;
        }
        drawFoundObjectScreen(choice, worldObj[o].FOUND_NAME, distance);
    }

    // Waits for release so the confirming input does not reach the main loop; the frame inputs are
    // also cleared below for the same reason.
    waitForScreenRelease();
    unfreezeTimer();
    // Only choice 1 takes the object; choice 0, choice 2 and Escape all record the time of the
    // refusal.
    if (choice == 1)
        takeObject(o);
    else
        recentFoundOffers[o] = gameTimer;
    cameraSetupNeeded = 1;
    frameJoyD = 0;
    frameKey = 0;
    frameClick = 0;
}

// --- Inventory screen: drawing ---

namespace {

// -1 for an invalid object, passed on as the text id.
int32_t nameOf(int32_t o) { return isWorldObject(o) ? worldObj[o].FOUND_NAME : -1; }

// The highlight bar of the first game and Vethra, left..right and 17 rows
// from y: pulsing, bouncing up to 2 pixels wider on each side for 250 ms
// after a move.
void drawHighlightBar(int32_t left, int32_t right, int32_t y, uint64_t moveTime)
{
    // The bounce offset is limited to 2 pixels on each side; the bar covers rows y..y+16.
    const uint64_t t = screenMilliseconds();
    const int32_t offset = highlightBarBounce(t, moveTime);
    fillRect(std::max(left - offset, left - 2), y, std::min(right + offset, right + 2), y + 16,
             highlightBarColour(t));
}

// Third game: the backdrop; the others: colour 0.
void clearPanel(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Keeps the third game's backdrop visible behind its panels.
    if (gameId == 3)
        restoreBackdropRect(x1, y1, x2, y2);
    else
        fillRect(x1, y1, x2, y2, 0);
}

void setBoxInnerRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { boxInnerRect = {x1, y1, x2, y2}; }

}   // namespace

// Draws up to five rows from firstRow, a framed box in games 0 and 1 or a fixed cleared panel in
// the others, and returns the object of the selected row.
int32_t drawInventoryList(int32_t firstRow, int32_t selected, int32_t colour)
{
    const bool framed = gameId == 0 || gameId == 1;
    int32_t y = 28;
    if (framed) {
        drawFramedBox(160, 50, 320, 100);
        y = boxInnerRect.y1 + 1;
    } else {
        setClipRect(27, 25, 292, 98);
        clearPanel(27, 25, 292, 98);
        setBoxInnerRect(30, 27, 288, 95);
    }
    const int32_t count = currentCount();
    int32_t selectedObject = 0;
    // Stops at firstRow + 5 or at the count; example: firstRow 3 with 6 entries draws rows 3, 4
    // and 5.
    for (int32_t row = std::max(firstRow, 0); row < firstRow + 5 && row < count; ++row, y += textLineHeight) {
        const int32_t o = inventory[currentList()][row];
        if (row != selected) {
            drawTextCentred(160, y, nameOf(o), gameId == 3 ? 64 : 4);
            continue;
        }
        selectedObject = o;
        // runInventory passes colour 15 while the list is active and 14 while actions are chosen,
        // so the bar shows only on the active list.
        if (framed) {
            if (colour == 15)
                drawHighlightBar(10, 309, y, listMoveTime);
            drawTextCentredShadowed(160, y, nameOf(o), colour, 4);
        } else {
            drawTextCentred(160, y, nameOf(o), colour);
        }
    }
    // Sprites 10 and 9 mark rows hidden above and below the five shown.
    if (firstRow > 0)
        drawSpriteTransparent(298, 10, 10, frameSprites);
    if (firstRow + 5 < count)
        drawSpriteTransparent(298, 74, 9, frameSprites);
    return selectedObject;
}

// Draws the action list centred on the panel, highlighting selectedRow; -1 highlights none.
void drawInventoryActions(int32_t selectedRow)
{
    const bool framed = gameId == 0 || gameId == 1;
    const int32_t count = std::clamp(inventoryActionCount, 0, 5);
    int32_t y = 0;
    if (framed) {
        drawFramedBox(240, 150, 160, 100);
        // Centred on y = 150; example: three actions start at 150 - 16 * 3 / 2 = 126.
        y = 150 - 16 * count / 2;
    } else {
        setClipRect(162, 100, 292, 174);
        clearPanel(162, 100, 292, 174);
        setBoxInnerRect(166, 104, 288, 170);
        y = 139 - textLineHeight * count / 2;
    }
    for (int32_t row = 0; row < count; ++row, y += textLineHeight) {
        const int32_t text = inventoryActions[row];
        if (row != selectedRow) {
            drawTextCentred(240, y, text, gameId == 3 ? 64 : 4);
        } else if (framed) {
            drawHighlightBar(170, 309, y, actionMoveTime);
            drawTextCentredShadowed(240, y, text, 15, 4);
        } else {
            drawTextCentred(240, y, text, 1);
        }
    }
    // The second game's hero and the third game's overlay are redrawn here so the cleared panel
    // does not cover them.
    if (gameId == 2)
        drawInventoryHeroSecondGame();
    else if (gameId == 3)
        drawInventoryOverlayThirdGame();
}

// --- Inventory screen ---

namespace {

// `opening` is true only on the first call, which builds the third game's backdrop; later redraws
// reuse it.
void drawInventoryBackground(bool opening)
{
    if (gameId == 0 || gameId == 1) {
        drawFramedBox(80, 150, 160, 100);
        inventoryObjectView[0] = boxInnerRect.x1;
        inventoryObjectView[1] = boxInnerRect.y1;
        inventoryObjectView[2] = boxInnerRect.x2;
        inventoryObjectView[3] = boxInnerRect.y2;
        // Games 0 and 1 take the object view from the framed box and centre the projection on it.
        setProjection((inventoryObjectView[0] + inventoryObjectView[2]) / 2,
                      (inventoryObjectView[1] + inventoryObjectView[3]) / 2, 128, 400, 390);
    } else if (gameId == 2) {
        drawInventoryBackgroundSecondGame();
    } else if (gameId == 3) {
        if (opening)
            makeInventoryBackdrop();
        drawInventoryBackgroundThirdGame();
    }
}

// The actions offered: text 23 + b for each bit b of 0..10 set, five at most.
void buildInventoryActions(int32_t o)
{
    // Example: flags 0b101 give ids 23 and 25; bits above 10 and any set bits past the fifth are
    // ignored.
    inventoryActionCount = 0;
    const uint16_t flags = isWorldObject(o) ? worldObj[o].foundFlags : 0;
    for (int32_t b = 0; b <= 10 && inventoryActionCount < 5; ++b)
        if (flags & (1u << b))
            inventoryActions[inventoryActionCount++] = static_cast<int16_t>(23 + b);
}

// Turns the body by 8 per elapsed tick, with the elapsed ticks held to 0..15, and draws it at a
// fixed distance of 24000.
void drawObjectView()
{
    const int32_t* v = inventoryObjectView;
    setClipRect(v[0], v[1], v[2], v[3]);
    clearPanel(v[0], v[1], v[2], v[3]);
    const int32_t t = std::clamp(static_cast<int32_t>(gameTimer - objectViewTime), 0, 15);
    objectViewTime = gameTimer;
    objectViewAngle -= 8 * t;
    drawFoundBody(24000);
}

// A stageLife of -1 means the object shows no counter; any other value is the index of the
// variable printed in the view's corner.
void drawCounterOfSelected(int32_t o)
{
    if (!isWorldObject(o) || worldObj[o].stageLife == -1)
        return;
    const int32_t var = worldObj[o].stageLife;
    // The index must be below varsSize / 2, and vars must be set.
    if (var < 0 || !vars || var >= varsSize / 2) {
        printf("[INV] Object %d shows variable %d outside the %d variables, not shown\n", o, var, varsSize / 2);
        return;
    }
    char text[16];
    snprintf(text, sizeof text, "%d", vars[var]);
    setFont(fontData, gameId == 3 ? 64 : 4);
    drawText(inventoryObjectView[0] + 4, inventoryObjectView[1] + 4, uiLayer, text);
}

// The repeat gate: 2 after a step (wait for release), 0 ready, 1 held,
// -1 repeating every frame.
struct RepeatGate {
    int32_t state = 2;
    uint32_t stamp = 0;
    bool ready() const { return state == 0 || state == -1; }
    void afterInput(bool anyInput)
    {
        // The first input in state 0 stamps the time and blocks further steps; once more than
        // 2621440 of ticksSince have passed while held, state -1 lets each frame step.
        if (state == 0 && anyInput) {
            storeGameTimer(stamp);
            state = 1;
        } else if (state == 1 && ticksSince(stamp) > 2621440) {
            state = -1;
        }
    }
};

}   // namespace

// Lets the player pick a carried object and one of its actions; with an empty list it returns
// before any sound or redraw.
void runInventory()
{
    if (screensLogOnly) {
        printf("[SCREEN] runInventory()\n");
        return;
    }
    const int32_t count = currentCount();
    if (count <= 0)
        return;
    playUiSound("Expand.wav");
    objectViewAngle = 0;
    objectViewTime = gameTimer;
    freezeTimer();
    // Saved here and restored at the end, with a fresh updateScreenShake.
    const int16_t savedShake = shakeAmplitude, savedWater = waterEffect;
    resetScreenShakeOffset();
    drawInventoryBackground(true);

    // s is the selected row, r the first row shown, k the selected action, and lastDrawn the row
    // last drawn in the active mode; -1 forces a redraw.
    int32_t s = 0, r = 0, k = 0, lastDrawn = -1;
    bool actionMode = false, firstFrame = true, chosen = false, closing = false;
    RepeatGate gate;
    int32_t chosenObject = -1;
    while (!closing) {
        noteSceneDrawn();
        nextFrame();
        // A new third-game backdrop, like a resize, needs a full redraw of background, list and
        // actions.
        bool redraw = gameId == 3 && makeBackdropFromSnapshot();
        if (windowResized) {
            osystem_clearWindowResized();
            redraw = true;
        }
        if (redraw) {
            drawInventoryBackground(false);
            drawInventoryList(r, s, 14);
            if (actionMode)
                drawInventoryActions(lastDrawn);
        }
        drawBackground();
        latchScreenInput();
        // Only a full release re-arms the gate; holding a direction keeps it in state 1 until the
        // repeat delay passes.
        if (screenInputReleased())
            gate.state = 0;
        const bool anyInput = frameKey != 0 || frameJoyD != 0 || frameClick != 0;
        // Escape closes the screen from either mode without choosing.
        if (frameKey == 27) {
            playUiSound("Back.wav");
            closing = true;
        } else if (!actionMode) {
            if (gate.ready()) {
                // Key 28, a click or frameJoyD 12 enters action mode; the list is redrawn without
                // its bar and copied to the background so it stays while only the actions redraw.
                if (frameKey == 28 || frameClick != 0 || frameJoyD == 12) {
                    playUiSound("Select.wav");
                    drawInventoryList(r, s, 14);
                    osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
                    actionMode = true;
                    k = 0;
                    gate.state = 2;
                    lastDrawn = -1;
                } else {
                    if ((frameJoyD == 1 && s > 0) || (frameJoyD == 2 && s < count - 1)) {
                        playUiSound("Navigation.wav");
                        s += frameJoyD == 1 ? -1 : 1;
                        listMoveTime = screenMilliseconds();
                        // Keeps s within r..r+4; example: moving s to 5 with r = 0 gives r =
                        // clamp(0, 1, 5) = 1.
                        r = std::clamp(r, s - 4, s);
                    }
                    gate.afterInput(anyInput);
                }
            }
            // A new selection reloads the turning body and rebuilds the object's actions.
            if (!actionMode && s != lastDrawn) {
                const int32_t o = drawInventoryList(r, s, 15);
                loadFoundBody(o);
                buildInventoryActions(o);
                drawInventoryActions(-1);
                lastDrawn = s;
            }
        } else {
            bool backToList = false;
            if (gate.ready()) {
                // An object that offers no action has nothing to choose.
                if ((frameKey == 28 || frameClick != 0) && inventoryActionCount <= 0) {
                    backToList = true;
                } else if (frameKey == 28 || frameClick != 0) {
                    playUiSound("Select.wav");
                    chosen = true;
                    chosenObject = inventory[currentList()][s];
                    // Sets the action bit for the found life run after the screen closes.
                    action = 1u << (inventoryActions[k] - 23);
                    closing = true;
                } else if (frameJoyD & 12) {
                    backToList = true;
                } else if (frameJoyD == 1) {
                    if (k > 0) {
                        playUiSound("Navigation.wav");
                        --k;
                        actionMoveTime = screenMilliseconds();
                    } else {
                        backToList = true;
                    }
                } else if (frameJoyD == 2) {
                    if (k < inventoryActionCount - 1) {
                        playUiSound("Navigation.wav");
                        ++k;
                        actionMoveTime = screenMilliseconds();
                    } else {
                        backToList = true;
                    }
                }
                // Redraws the actions without a highlight and makes the gate wait for release.
                if (backToList) {
                    playUiSound("Back.wav");
                    drawInventoryActions(-1);
                    actionMode = false;
                    gate.state = 2;
                    lastDrawn = -1;
                } else if (!closing) {
                    gate.afterInput(anyInput);
                }
            }
            if (actionMode && k != lastDrawn) {
                drawInventoryActions(k);
                lastDrawn = k;
            }
        }

        // Done each frame in both modes so the body keeps turning and the counter stays drawn.
        drawObjectView();
        drawCounterOfSelected(inventory[currentList()][s]);
        if (gameId == 2)
            drawInventoryHeroSecondGame();
        else if (gameId == 3)
            drawInventoryOverlayThirdGame();
        // Fades in only on the first frame, and only when roomLight is non-zero.
        if (firstFrame && roomLight != 0)
            fadeIn(64);
        firstFrame = false;
        osystem_copyToBackground(screenBuffer, 0, 0, 320, 200);
    }

    // Runs only after the screen is closed, input released and frame inputs cleared, so the found
    // life starts with no leftover input.
    unfreezeTimer();
    cameraSetupNeeded = 1;
    if (gameId == 3)
        releaseInventoryBackdrop();
    waitForScreenRelease();
    printf("[INV] Inventory closed: %s (object %d, action 0x%X)\n", chosen ? "action chosen" : "no action",
           static_cast<int32_t>(inventory[currentList()][s]), action);
    frameJoyD = 0;
    frameKey = 0;
    frameClick = 0;
    if (chosen)
        runFoundLife(chosenObject);
    // Clears counter text drawn into the UI layer before play resumes.
    memset(uiLayer, 0, sizeof uiLayer);
    shakeAmplitude = savedShake;
    waterEffect = savedWater;
    updateScreenShake();
}
