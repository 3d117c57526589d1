// The object fixes (see objectFixes.h).
#include "world/objectFixes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data/detect.h"
#include "platform/hooks.h"
#include "world/actors.h"
#include "world/floor.h"

// Every access in the code shown takes objectFixMutex first.
std::vector<ObjectFix> objectFixes;
std::mutex objectFixMutex;

namespace {

#define FIX_HEADER                                                                                                     \
    "# Visual fixes of 3D objects (object editor, F10 in debug mode)\r\n"                                             \
    "# floor world room body  dx dy dz  dalpha dbeta dgamma (1024 = a full turn)  sizeX sizeY sizeZ (%)  growX "      \
    "growY growZ (0 both, 1 +, -1 -)\r\n"

// Each table is the file header plus fix lines; the fields follow the order the header gives.
constexpr const char* kVethraFixes = FIX_HEADER "16 21 1 25  1 0 35  2 0 0  83 100 100  1 1 1\r\n";
constexpr const char* kNoFixes = FIX_HEADER;
constexpr const char* kFirstGameFixes = FIX_HEADER "0 7 0 5  79 62 0  0 0 0  86 91 100  1 1 0\r\n";

#undef FIX_HEADER

} // namespace

void parseObjectFixes(const char* text)
{
    if (!text)
        return;
    std::vector<ObjectFix> parsed;
    // Lines are split at '\n' only, so a trailing '\r' stays in the line; sscanf skips it as
    // whitespace. A lone "\r" line is skipped as empty.
    for (const char* line = text; *line;) {
        const char* end = strchr(line, '\n');
        const std::string l(line, end ? size_t(end - line) : strlen(line));
        // When the last line has no newline, line moves onto the terminator and ends the loop.
        line = end ? end + 1 : line + l.size();
        if (l.empty() || l[0] == '#' || l == "\r")
            continue;
        ObjectFix f;
        const int read = sscanf(l.c_str(), "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", &f.floor, &f.world,
                                &f.room, &f.body, &f.dx, &f.dy, &f.dz, &f.dalpha, &f.dbeta, &f.dgamma, &f.sizeX,
                                &f.sizeY, &f.sizeZ, &f.growX, &f.growY, &f.growZ);
        // A line with fewer than 10 numbers is dropped. In a kept line, the fields after the ones
        // read keep ObjectFix's defaults.
        if (read >= 10)
            parsed.push_back(f);
    }
    // Parsing runs without the lock, and only the append is locked. Parsed fixes are added to
    // those already in the list, not put in their place.
    std::lock_guard<std::mutex> lock(objectFixMutex);
    objectFixes.insert(objectFixes.end(), parsed.begin(), parsed.end());
}

void selectObjectFixes()
{
    // The hook is installed before the list is rebuilt.
    hookObjectOverride = applyObjectFix;
    {
        std::lock_guard<std::mutex> lock(objectFixMutex);
        objectFixes.clear();
    }
    // gameId 1 gets one fix, gameIds 2 and 3 get only the header (no fixes), and any other gameId
    // gets the first-game fix.
    parseObjectFixes(gameId == 1 ? kVethraFixes : (gameId == 2 || gameId == 3) ? kNoFixes : kFirstGameFixes);
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(objectFixMutex);
        count = objectFixes.size();
    }
    printf("[MAIN] Object fixes: %d for this game\n", int32_t(count));
}

bool applyObjectFix(int32_t slot, int32_t* x, int32_t* y, int32_t* z, int32_t* alpha, int32_t* beta, int32_t* gamma,
                    ObjectScale* scale)
{
    // An out-of-range slot leaves everything unchanged; the function answers true in every case.
    if (slot < 0 || slot >= kActorSlotCount)
        return true;
    std::lock_guard<std::mutex> lock(objectFixMutex);
    const Actor& actor = actorTable[slot];
    const int32_t w = actor.worldObjIndex;
    for (const ObjectFix& f : objectFixes) {
        if (f.floor != currentFloor)
            continue;
        // An actor with a world object matches fixes whose world equals it. An actor without one
        // (negative index) matches only fixes with a negative world whose room and body equal the
        // actor's.
        if (w >= 0 ? f.world != w : (f.world >= 0 || f.room != actor.ROOM || f.body != actor.BODY))
            continue;
        *x += f.dx;
        *y += f.dy;
        *z += f.dz;
        *alpha = (*alpha + f.dalpha) & 1023;
        *beta = (*beta + f.dbeta) & 1023;
        *gamma = (*gamma + f.dgamma) & 1023;
        if (scale)
            *scale = ObjectScale{f.sizeX / 100.0f, f.sizeY / 100.0f, f.sizeZ / 100.0f, f.growX, f.growY, f.growZ};
        // Only the first matching fix is applied.
        break;
    }
    return true;
}
