// The five message lines of play (see messages.h).
#include "world/messages.h"

#include <algorithm>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/texts.h"
#include "render/font.h"
#include "render/services.h"
#include "world/gameTime.h"

MessageSlot messageSlots[kMessageSlotCount];

void postMessage(int32_t textId)
{
    // An unknown text id is ignored. Slots are matched by entry pointer, so posting a text already
    // shown only restarts its timer.
    const TextEntry* entry = findText(textId);
    if (!entry)
        return;
    for (MessageSlot& slot : messageSlots)
        if (slot.entry == entry) {
            slot.timer = 0;
            return;
        }
    for (MessageSlot& slot : messageSlots)
        if (!slot.entry) {
            slot.entry = entry;
            slot.timer = 0;
            return;
        }
}

int32_t drawMessages()
{
    // The third game keeps its lines 30 ticks longer; each line fades
    // through colours 16..31 over its last 30 ticks.
    const int32_t steady = gameId == 3 ? 116 : 86;
    // The x range starts inverted so that min/max gather the lines' extent. With no line in use,
    // it stays inverted at xMin 319, xMax 0.
    bodyScreenBox.xMax = 0;
    bodyScreenBox.xMin = 319;
    bodyScreenBox.yMax = 199;
    int32_t shown = 0;
    for (MessageSlot& slot : messageSlots) {
        if (!slot.entry)
            continue;
        const int32_t x = 160 - slot.entry->width / 2;
        bodyScreenBox.xMin = std::min(bodyScreenBox.xMin, x);
        bodyScreenBox.xMax = std::max(bodyScreenBox.xMax, x + slot.entry->width);
        // Each line ages before it is tested, so a line can vanish on the same pass it crosses the
        // limit.
        slot.timer = int16_t(slot.timer + frameTicks);
        // The line number is taken before the expiry test: a line that expires this pass still
        // counts in shown, and the lines after it keep their places for this pass.
        const int32_t line = shown++;
        if (slot.timer > steady + 30) {
            slot.entry = nullptr;
            slot.timer = 0;
            continue;
        }
        // Colour stays 16 until steady, then rises one step every 2 ticks. With steady 86, timer
        // 100 gives 16 + 7 = 23; timer 116 gives 31, and anything past 116 frees the slot.
        const int32_t colour = slot.timer < steady ? 16 : 16 + (slot.timer - steady) / 2;
        setFont(fontData, colour);
        drawText(x, 184 - 16 * line, uiLayer, slot.entry->text);
    }
    // The box's top lies one line above the highest line drawn: one line gives 167.
    bodyScreenBox.yMin = 183 - 16 * shown;
    return shown > 0 ? 1 : 0;
}
