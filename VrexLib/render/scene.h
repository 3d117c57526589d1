#pragma once
// Drawing of one game frame's 3D view (game thread): background, the draw
// list far to near (floor animations, special objects, sprite actors, 3D
// bodies), each body's masks, the darkness of dark rooms and the messages.
#include <cstdint>
#include <vector>

#include "render/spriteSet.h"
#include "world/floor.h"
#include "world/messages.h"
#include "world/screenKit.h"
#include "world/thirdGame.h"

struct Actor;
struct Body;

// For each actor slot, its position in this frame's list, or -1.
extern int32_t actorDrawPosition[50];
// Whether this frame writes the "[DRAW]" lines, and when one last did.
extern bool drawLogActive;
extern uint32_t lastDrawLogTick;
// Centre of the lit circle of a dark first-game room, (4000, -2000) when
// the lit object is not on screen; the lit object last logged (-1 none).
extern int32_t litCircleCentreX, litCircleCentreY;
extern int32_t litCircleObject;

// mode 0 draws over the screen as it is; 1 restores the screen buffer from
// Aux2 first and fades in when the room light changed; 2 restores and
// always fades in. drawScene(int32_t) is declared in world/mainLoop.h.

// Gives the actor its screen box from bodyScreenBox and draws the masks of
// its room that cover it.
void drawMasksOverObject(Actor& actor);
// Second and third games, still object: draws over it the masks that cover
// the still objects listed after it.
void drawMasksOverStillObject(Actor& actor, const Camera& camera);
// Second game: an actor of another room seen through a mask whose pixel at
// the body's projected centre is set.
bool isHiddenBehindWall(Actor& actor, int32_t x, int32_t y, int32_t z, int32_t alpha, int32_t beta,
                        int32_t gamma, const Body* body);
// The actor's box in tens lies wholly inside one of the zones.
bool isBoxInsideMaskZones(const Actor& actor, const std::vector<ZoneRect>& zones);
// Second and third games, actor in another room: its centre in tens lies in
// the zone (bounds included).
bool isInsideMaskZone(const Actor& actor, const ZoneRect& zone);
// The mask zones of a view of the current camera: the later games' lists,
// or the first game's raw mask data read inside the camera's record (a list
// running past it is cut where it leaves). Empty for a missing view.
std::vector<std::vector<ZoneRect>> getViewMaskZones(int32_t viewIndex);

// --- Services of other areas drawScene calls (stand-ins until they land) ---
void drawSpecialObject(int32_t actorSlot);   // leaves its extent in bodyScreenBox
// Floor animations of the current camera (2D animation sets).
struct FloorAnimSlot {
    uint16_t stepIndex = 0;
    uint32_t stepStartTick = 0;   // game time
    const SpriteStep* step = nullptr;
    const SpriteSequence* sequence = nullptr;
};
constexpr int32_t kMaxFloorAnims = 20;
extern FloorAnimSlot floorAnims[kMaxFloorAnims];
extern int32_t floorAnimCount;     // slots started for the current camera
extern SpriteSet* floorSpriteSet;  // the camera's set, or null
void drawSpriteSetFrame(int32_t frame, int32_t dx, int32_t dy, const SpriteSet& set);
