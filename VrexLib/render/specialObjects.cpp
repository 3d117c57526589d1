/*
 * Draws the effect actors by kind. drawSpecialObject ages each one by frameTicks and removes it
 * once its frame count reaches END_FRAME. It then routes kinds 2 and 3 to sphere flashes, kind 3
 * in games with gameId 2 or more to a model, and kinds 0, 1 and 5 and any other kind to particle
 * blocks held in the memory HQR cache. Particle and flash drawing project points through the
 * camera, add spheres, flush the batches, and leave in bodyScreenBox the screen bounds of what
 * they drew. Kind 4, the cigar smoke, draws nothing itself: it projects a box around the actor
 * into an ellipse for the screen effects and, when its switch is armed, tests whether the hero
 * stands inside that ellipse.
 */
#include "render/specialObjects.h"

// Index:
//   --- Particles ---     kinds 0, 1, 5 and unknown kinds
//   --- Flashes ---       kinds 2 and 3
//   --- Cigar smoke ---   kind 4, its noise and catch test

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/hqr.h"
#include "platform/renderer.h"
#include "render/batches.h"
#include "render/bodyRenderer.h"
#include "render/rotate.h"
#include "render/scene.h"
#include "render/services.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/gameTime.h"
#include "world/room.h"
#include "world/world.h"

// Together with kCatchInterval, this keeps catches at least 120 gameTimer units apart.
uint32_t cigarSmokeLastCatch = 0;
bool cigarSmokeHasCaught = false;

namespace {

// The catch switch is CVar 14: the value 1 arms the test and a catch writes 2.
constexpr int32_t kCVarSmokeCatch = 14;
constexpr int32_t kCatchInterval = 120;

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Inverted bounds, so the first widenBox sets all four edges; a first point at (10, 20) gives the
// box 10, 20, 10, 20.
void emptyBox() { bodyScreenBox = {32000, 32000, -32000, -32000}; }

void widenBox(float x, float y)
{
    const int32_t ix = truncateSaturated(x), iy = truncateSaturated(y);
    bodyScreenBox.xMin = std::min(bodyScreenBox.xMin, ix);
    bodyScreenBox.yMin = std::min(bodyScreenBox.yMin, iy);
    bodyScreenBox.xMax = std::max(bodyScreenBox.xMax, ix);
    bodyScreenBox.yMax = std::max(bodyScreenBox.yMax, iy);
}

// A point of the current room's frame seen from the camera: false when its
// depth (camera z + depth offset) is 50 or less.
bool toScreen(float x, float y, float z, float& sx, float& sy, float& depth)
{
    // The point is taken relative to the camera, rotated into view space, and divided by depth;
    // with scaleX 256, cx 100, depth 500 and centreX 160, sx is 256 × 100 / 500 + 160 = 211.2.
    float cx = x - float(cameraPosition.x), cy = y - float(cameraPosition.y), cz = z - float(cameraPosition.z);
    rotateToCamera(cx, cy, cz);
    depth = cz + float(projection.depthOffset);
    // Written as a negated test so that a NaN depth is refused as well.
    if (!(depth > 50.0f)) return false;
    sx = float(projection.scaleX) * cx / depth + float(projection.centreX);
    sy = float(projection.scaleY) * cy / depth + float(projection.centreY);
    return true;
}

// Little-endian 16-bit words addressed by word index, so word n starts at byte 2n.
int16_t get16(const uint8_t* p, int32_t word) { return int16_t(p[2 * word] | p[2 * word + 1] << 8); }
void set16(uint8_t* p, int32_t word, int32_t v)
{
    p[2 * word] = uint8_t(v);
    p[2 * word + 1] = uint8_t(v >> 8);
}

// Safety: the count read from the block is cut to the records that fit in
// it (SpecialObjectTest.ParticleCountIsBoundedByTheBlock).
int32_t particleCount(const uint8_t* block, int32_t blockSize, int32_t recordWords)
{
    if (blockSize < 4) return 0;
    // The header takes two words (4 bytes). A 100-byte block with 3-word records holds at most
    // (100 − 4) / 6 = 16, so a stored count of 40 becomes 16 and a negative count becomes 0.
    return std::clamp<int32_t>(get16(block, 1), 0, (blockSize - 4) / (2 * recordWords));
}

// The block's size in the memory cache, 0 when it has none.
int32_t memoryBlockSize(int32_t key)
{
    if (!memoryHqrCache) return 0;
    // A linear scan of the used slots for a memory entry with this index.
    for (int32_t i = 0; i < memoryHqrCache->slotsUsed; ++i) {
        const HqrSlot& s = memoryHqrCache->slots[size_t(i)];
        if (s.data && s.content == HqrContent::memory && s.index == key) return s.size;
    }
    return 0;
}

// Falls from 1 at birth toward 0 at END_FRAME: 30 frames of 120 gives 0.75.
float ageFraction(const Actor& a) { return 1.0f - float(a.numFrames) / float(a.END_FRAME); }

// --- Particles ---

int32_t jitter(int32_t range) { return rand() % range - range / 2; }
// A push of 3 to 10 away from zero; a value of 0 is pushed negative.
int32_t awayFromCentre(int32_t v) { return v > 0 ? rand() % 8 + 3 : -3 - rand() % 8; }

void moveParticles(int32_t kind, uint8_t* block, int32_t count, int32_t ticks)
{
    for (int32_t t = 0; t < ticks; ++t)
        for (int32_t i = 0; i < count; ++i) {
            // Records of three words (x, y, z) start after the two header words, as offsets from
            // the actor's world position.
            const int32_t at = 2 + 3 * i;
            int32_t x = get16(block, at), y = get16(block, at + 1), z = get16(block, at + 2);
            // Kind 0 takes y down by 3 per tick with small drift. Kind 1 takes y up by 6 and
            // spreads x and z outward; the spread reads the coordinate as it stood before this
            // tick.
            if (kind == 0) {
                y -= 3;
                x += jitter(3);
                z += jitter(3);
            } else {
                y += 6;
                x += jitter(5);
                x += awayFromCentre(get16(block, at));
                z += jitter(5);
                z += awayFromCentre(get16(block, at + 2));
            }
            // set16 keeps only the low 16 bits, so coordinates wrap rather than grow.
            set16(block, at, x);
            set16(block, at + 1, y);
            set16(block, at + 2, z);
        }
}

void drawParticleSet(const Actor& a, int32_t kind, uint8_t* block, int32_t blockSize)
{
    const int32_t count = particleCount(block, blockSize, 3);
    // Kinds 0 and 1 have fixed colours; every other kind takes word 0 of the block, of which only
    // the low byte reaches the sphere.
    const int32_t colour = kind == 0 ? 90 : kind == 1 ? 40 : uint16_t(get16(block, 0));
    // Only kinds 0 and 1 move; other kinds are drawn where they lie.
    if (kind == 0 || kind == 1) moveParticles(kind, block, count, frameTicks);
    emptyBox();
    // The sphere shrinks with age but never below 1: kind 0 at age fraction 0.5 gives 32.5.
    const float size = std::max(1.0f, (kind == 1 ? 55.0f : 65.0f) * ageFraction(a));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = 2 + 3 * i;
        float sx, sy, depth;
        if (!toScreen(float(get16(block, at) + a.worldX), float(get16(block, at + 1) + a.worldY),
                      float(get16(block, at + 2) + a.worldZ), sx, sy, depth))
            continue;
        widenBox(sx, sy);
        // The world-space size becomes a screen radius through scaleX and depth.
        osystem_addSphere(sx, sy, depth, colour & 0xFF, 0, float(projection.scaleX) * size / depth);
    }
    flushBatches();
}

// --- Flashes ---

void drawFlash(const Actor& a, int32_t kind)
{
    // Safety: the flash leaves its own box, or the empty one, so the scene
    // never takes the previous entry's (SpecialObjectTest.FlashLeavesItsSphereBox).
    emptyBox();
    float sx, sy, depth;
    if (!toScreen(float(a.worldX), float(a.worldY), float(a.worldZ), sx, sy, depth)) return;
    // With scaleX 256, age fraction 1, kind 2 (35) and depth 500, the radius is 256 × 35 / 500 =
    // 17.92.
    const float radius = float(projection.scaleX) * ageFraction(a) * (kind == 3 ? 65.0f : 35.0f) / depth;
    // A sphere too small to see is skipped and the box stays empty.
    if (radius > 0.1f) {
        osystem_addSphere(sx, sy, depth, kind == 3 ? 255 : 144, 0, radius);
        widenBox(sx - radius, sy - radius);
        widenBox(sx + radius, sy + radius);
    }
    flushBatches();
}

} // namespace

// Defaults to the steady clock; the smoke's noise turns with whatever it returns.
double (*cigarSmokeClock)() = steadySeconds;

void updateSpecialParticles(Actor& a, uint8_t* block, int32_t blockSize, int32_t ticks)
{
    // Six-word records: position x, y, z, then velocity x, y, z.
    const int32_t count = particleCount(block, blockSize, 6);
    for (int32_t t = 0; t < ticks; ++t)
        for (int32_t i = 0; i < count; ++i) {
            const int32_t at = 2 + 6 * i;
            // Velocity is added to position first, then the y velocity (word 4 of the record)
            // grows by 1 per tick.
            for (int32_t c = 0; c < 3; ++c) set16(block, at + c, get16(block, at + c) + get16(block, at + 3 + c));
            set16(block, at + 4, get16(block, at + 4) + 1);
        }
    emptyBox();
    // The size falls from 10 at birth toward 3.
    const float size = ageFraction(a) * 7.0f + 3.0f;
    const int32_t base = uint16_t(get16(block, 0));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = 2 + 6 * i;
        float sx, sy, depth;
        if (!toScreen(float(get16(block, at) + a.worldX), float(get16(block, at + 1) + a.worldY),
                      float(get16(block, at + 2) + a.worldZ), sx, sy, depth))
            continue;
        widenBox(sx, sy);
        // Colours cycle base, base + 1, base + 2 by particle index.
        osystem_addSphere(sx, sy, depth, (base + i % 3) & 0xFF, 0, float(projection.scaleX) * size / depth);
    }
    flushBatches();
}

void drawSpecialObject(int32_t slot)
{
    if (slot < 0 || slot >= kActorSlotCount) return;
    Actor& a = actorTable[slot];
    const int32_t kind = a.ANIM;
    // Kind 4 skips the END_FRAME removal: drawCigarSmoke ages the actor itself and removes it only
    // when its track loses its actor.
    if (kind == 4) {
        drawCigarSmoke(slot);
        return;
    }
    emptyBox();
    // The sum is cast back to int16_t and wraps there.
    a.numFrames = int16_t(a.numFrames + frameTicks);
    // An END_FRAME of 0 or less removes the actor at once.
    if (a.END_FRAME <= 0 || a.numFrames >= a.END_FRAME) {
        removeActor(slot);
        return;
    }
    if (kind == 3 && gameId >= 2) {
        // The box starts inverted across the screen before the model is drawn; a missing body
        // draws nothing but keeps the actor.
        bodyScreenBox = {320, 200, -1, -1};
        const Body* body = a.BODY >= 0 && bodyHqrCache ? bodyHqrCache->getBody(a.BODY) : nullptr;
        if (body) {
            setModelRenderMode(a.BODY);
            renderModel(a.worldX, a.worldY, a.worldZ, a.ALPHA, a.BETA, a.GAMMA, body);
        }
        return;
    }
    if (kind == 2 || kind == 3) {
        drawFlash(a, kind);
        return;
    }
    uint8_t* block = memoryHqrCache ? static_cast<uint8_t*>(memoryHqrCache->findMemoryEntry(a.FRAME)) : nullptr;
    // Particle kinds need their memory block; without it the actor is removed.
    if (!block) {
        removeActor(slot);
        return;
    }
    // A block not found in the slots has size 0, which makes particleCount 0: nothing is drawn,
    // but the actor still ages.
    const int32_t blockSize = memoryBlockSize(a.FRAME);
    if (kind == 5) {
        updateSpecialParticles(a, block, blockSize, frameTicks);
        return;
    }
    drawParticleSet(a, kind, block, blockSize);
}

// --- Cigar smoke ---

float noiseHash(float x, float y)
{
    // Hashes a lattice point into [0, 1) using only fractional parts.
    auto fract = [](float t) { return t - std::floor(t); };
    const float a = fract(0.1031f * x), b = fract(0.1031f * y);
    const float d = a * (b + 33.33f) + b * (a + 33.33f) + a * (a + 33.33f);
    return fract(((a + d) + (b + d)) * (a + d));
}

float valueNoise(float x, float y)
{
    auto mix = [](float p, float q, float t) { return (q - p) * t + p; };
    const float i = std::floor(x), j = std::floor(y);
    const float fx = x - i, fy = y - j;
    // Smoothstep weights: fx 0.5 gives 0.5 and fx 0.25 gives 0.15625, so the noise is smooth
    // across cell edges.
    const float ux = fx * fx * (3.0f - 2.0f * fx), uy = fy * fy * (3.0f - 2.0f * fy);
    const float bottom = mix(noiseHash(i, j), noiseHash(i + 1.0f, j), ux);
    const float top = mix(noiseHash(i, j + 1.0f), noiseHash(i + 1.0f, j + 1.0f), ux);
    return mix(bottom, top, uy);
}

namespace {

// The hero inside the smoke's noisy ellipse at one of two heights.
bool heroInSmoke(const Actor& hero, float centreX, float centreY, float halfW, float halfH)
{
    // Wrapping at 10000 seconds keeps T small enough for float precision in the sin and cos below.
    const float T = float(std::fmod(cigarSmokeClock(), 10000.0));
    // Two points above the hero's feet, 200 and 1000 units up, each projected on its own.
    for (float h : {200.0f, 1000.0f}) {
        float x, y;
        if (!projectPoint(float(hero.worldX + hero.stepX), float(hero.worldY + hero.stepY) - h,
                          float(hero.worldZ + hero.stepZ), x, y))
            continue;
        // Normalised to the ellipse, so a distance of 1 lies on its plain edge.
        const float dx = (x - centreX) / halfW, dy = (y - centreY) / halfH;
        const float a = 0.25f * T;
        // The coordinates rotate and drift over time, so the edge moves.
        const float u = (std::sin(a) * dx + std::cos(a) * dy) * 2.2f - 0.04f * T;
        const float v = (std::cos(a) * dx - std::sin(a) * dy) * 2.2f + 0.03f * T;
        // Three octaves weighted 0.3, 0.5 and 0.2, which sum to 1.
        const float n = 0.3f * valueNoise(2.03f * v + 17.0f, 2.03f * u + 17.0f) + 0.5f * valueNoise(v, u) +
                        0.2f * valueNoise(4.01f * v + 41.0f, 4.01f * u + 41.0f);
        // The noise bends the edge: n = 0.5 puts it at radius 0.95, n = 1 pulls it to 0.6 and n =
        // 0 pushes it to 1.3.
        if ((n - 0.5f) * 0.7f + std::sqrt(dx * dx + dy * dy) < 0.95f) return true;
    }
    return false;
}

void testCatch(const Actor& smoke, float r, float centreX, float centreY, float halfW, float halfH)
{
    // Needs the switch to exist and the camera target to be a valid actor slot.
    if (!hasCVar(kCVarSmokeCatch) || cameraTargetActor < 0 || cameraTargetActor >= kActorSlotCount) return;
    const int32_t index = cvarIndexOf(kCVarSmokeCatch);
    if (index < 0 || size_t(index) >= CVars.size() || CVars[size_t(index)] != 1) return;
    // The unsigned difference stays right across a gameTimer wrap.
    if (cigarSmokeHasCaught && gameTimer - cigarSmokeLastCatch < uint32_t(kCatchInterval)) return;
    const Actor& hero = actorTable[cameraTargetActor];
    // The hero must be linked to a world object, be in the smoke's room, and have bit 0 of
    // animType set; a pending animation must have that bit as well.
    if (hero.worldObjIndex < 0 || hero.ROOM != smoke.ROOM || !(hero.animType & 1)) return;
    if (hero.newAnim != -1 && !(hero.newAnimType & 1)) return;
    // Ground-plane distance, counting the hero's pending step, must lie within the smoke's radius
    // r.
    const float dx = float(hero.roomX - smoke.roomX + hero.stepX), dz = float(hero.roomZ - smoke.roomZ + hero.stepZ);
    if (!(dx * dx + dz * dz < r * r)) return;
    if (!heroInSmoke(hero, centreX, centreY, halfW, halfH)) return;
    // Writing 2 reports the catch and disarms the switch until something sets it back to 1.
    CVars[size_t(index)] = 2;
    cigarSmokeLastCatch = gameTimer;
    cigarSmokeHasCaught = true;
}

} // namespace

void drawCigarSmoke(int32_t slot)
{
    emptyBox();
    Actor& a = actorTable[slot];
    // The smoke is removed once its track has no world object with an actor.
    if (a.NUM_TRACK < 0 || size_t(a.NUM_TRACK) >= worldObj.size() || worldObj[size_t(a.NUM_TRACK)].actorIndex < 0) {
        removeActor(slot);
        return;
    }
    a.numFrames = int16_t(a.numFrames + frameTicks);
    // In other rooms the smoke only ages.
    if (a.ROOM != currentRoom) return;

    const float pi = 3.14159265358979f;
    // r cycles every 480 frames between 300 and 1400: 0 frames gives 300 and 240 gives 1400.
    const float r = (0.5f - 0.5f * std::cos(2.0f * pi * float(a.numFrames % 480) / 480.0f)) * 1100.0f + 300.0f;
    float centreX, centreY;
    if (!projectPoint(a.worldX, a.worldY, a.worldZ, centreX, centreY)) return;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    // Eight corners of a box: x and z at ±r, y at the actor's height or r/2 above it; corners that
    // fail to project are skipped.
    for (int32_t i = 0; i < 8; ++i) {
        float x, y;
        if (!projectPoint(float(a.worldX) + ((i & 1) ? r : -r), float(a.worldY) - ((i & 2) ? r / 2 : 0.0f),
                          float(a.worldZ) + ((i & 4) ? r : -r), x, y))
            continue;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // A box with no area, including one where no corner projected, sets no ellipse and runs no
    // test.
    if (minX >= maxX || minY >= maxY) return;
    const float halfW = (maxX - minX) / 2, halfH = (maxY - minY) / 2;
    setScreenEffectsViewRect(centreX, centreY, halfW, halfH);
    testCatch(a, r, centreX, centreY, halfW, halfH);
}
