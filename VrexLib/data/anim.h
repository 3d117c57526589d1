#pragma once
// Keyframe animations ("LISTANIM" / "LISTANI2" entries) decoded into plain
// structures read by the keyframe animation of actors.
#include <cstdint>
#include <optional>
#include <vector>

struct AnimRotation {
    int16_t alpha = 0, beta = 0, gamma = 0;   // 10-bit angles
};

struct AnimBone {
    int16_t transformType = 0;   // 0 rotate, 1 translate, 2 scale
    int16_t transformX = 0, transformY = 0, transformZ = 0;
    std::optional<AnimRotation> rotation;   // long form only
};

struct AnimFrame {
    uint16_t duration = 0;   // game ticks (1/60 s)
    int16_t stepX = 0, stepY = 0, stepZ = 0;
    std::vector<AnimBone> bones;   // numBones entries
};

// numFrames == frames.size() and every frame holds numBones bones.
struct Anim {
    uint16_t numFrames = 0;
    uint16_t numBones = 0;
    std::vector<AnimFrame> frames;
};

// Entry: u16 frames f, u16 bones b, then f x { u16 duration, i16 stepX, stepY,
// stepZ, b x { i16 type, x, y, z [long form: i16 alpha, beta, gamma, 2 unused] } }.
// Long form exactly when size == (b * 16 + 8) * f + 4. Never reads past size;
// frames cut short by the end are dropped (logged). Owned by the caller (delete).
Anim* decodeAnim(const uint8_t* data, int32_t size);
