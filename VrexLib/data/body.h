#pragma once
// 3D bodies ("LISTBODY" / "LISTBOD2" entries) decoded into plain structures
// read by the keyframe animation, the actor code and the body renderer.
#include <cstdint>
#include <optional>
#include <vector>

#include "data/anim.h"

struct BodyVertex {
    int16_t x = 0, y = 0, z = 0;
};

struct BodyBone {
    int16_t firstVertex = 0;   // vertex index; firstVertex + vertexCount <= vertices.size()
    int16_t vertexCount = 0;
    int16_t pivotVertex = 0;   // vertex index, < vertices.size() when there are vertices
    uint8_t parent = 0;        // bone number of the parent
    uint8_t number = 0;        // this bone's number
    int16_t transformType = 0; // 0 rotate, 1 translate, 2 scale
    int16_t transformX = 0, transformY = 0, transformZ = 0;
    std::optional<AnimRotation> rotation;   // bodies with flags bit 3 (0x08)
};

struct BodyPrimitive {
    int32_t type = 0;   // 0 line, 1/8/9/10 polygon, 2/6/7 point, 3 sphere, others no data
    uint8_t material = 0;
    uint8_t colour = 0;
    uint8_t extra = 0;
    int16_t size = 0;              // spheres
    std::vector<uint16_t> points;  // vertex indexes, each < vertices.size()
};

struct Body {
    uint16_t flags = 0;   // 0x02 has bones, 0x08 bones carry a rotation
    int16_t zv[6] = {};   // x1, x2, y1, y2, z1, z2
    const AnimFrame* currentKeyframe = nullptr;   // set by the keyframe animation
    std::vector<uint8_t> extraHeader;   // bytes 4-5: start time of the current keyframe
    std::vector<BodyVertex> vertices;
    std::vector<uint16_t> boneOrder;    // bone indexes, each < bones.size(); as many as bones
    std::vector<BodyBone> bones;
    std::vector<BodyPrimitive> primitives;
};

// Decodes a body entry of size bytes; never reads past size. Bad vertex and
// bone indexes are logged and clamped, primitives naming a missing vertex
// dropped, sections cut short by the end kept as far as complete.
// Owned by the caller (delete).
Body* decodeBody(const uint8_t* data, int32_t size);
