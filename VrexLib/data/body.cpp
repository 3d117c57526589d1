#include "data/body.h"

// Index:
//   --- Sections ---     header, vertices, bones, primitives, each bounded
//   --- Validation ---   vertex and bone indexes made safe for every consumer

#include <algorithm>
#include <cstdio>

#include "data/entryReader.h"

namespace {

// --- Sections ---

// Body entry:
//   u16 flags, i16 zv[6], u16 n + n bytes extraHeader,
//   u16 vertexCount + { i16 x, y, z },
//   flags & 0x02: u16 b, u16 boneOffset[b], b bone records (24 bytes with flags & 0x08, else 16),
//   u16 primitiveCount + primitives (u8 type, then by type).
// Vertex references are byte offsets into the vertex list (index * 6).
bool readBones(EntryReader& r, Body& body)
{
    const uint16_t count = r.u16();
    const bool withRotation = (body.flags & 0x08) != 0;
    const size_t recordSize = withRotation ? 24 : 16;
    if (!r.has(size_t(count) * 2))
        return false;
    body.boneOrder.reserve(count);
    for (uint16_t i = 0; i < count; ++i)
        body.boneOrder.push_back(static_cast<uint16_t>(r.u16() / recordSize));
    body.bones.reserve(std::min<size_t>(count, (r.size - r.pos) / recordSize));
    for (uint16_t i = 0; i < count; ++i) {
        if (!r.has(recordSize))
            return false;
        BodyBone& bone = body.bones.emplace_back();
        bone.firstVertex = static_cast<int16_t>(r.s16() / 6);
        bone.vertexCount = r.s16();
        bone.pivotVertex = static_cast<int16_t>(r.s16() / 6);
        bone.parent = r.u8();
        bone.number = r.u8();
        readBoneTransform(r, bone, withRotation);
    }
    return true;
}

// One primitive; false when the entry ends inside it (nothing added).
bool readPrimitive(EntryReader& r, BodyPrimitive& p)
{
    p.type = r.u8();
    size_t refs = 0;
    bool skipped = false;
    switch (p.type) {
    case 0:
    case 2:
    case 3:
    case 6:
    case 7:
        p.material = r.u8();
        p.colour = r.u8();
        p.extra = r.u8();
        if (p.type == 3)
            p.size = r.s16();
        refs = p.type == 0 ? 2 : 1;
        break;
    case 1:
    case 8:
    case 9:
    case 10:
        refs = r.u8();
        p.material = r.u8();
        p.colour = r.u8();
        skipped = p.type >= 9;
        break;
    default:
        // Types 4, 5 and above 10 carry nothing: the next primitive follows the type byte.
        return r.ok;
    }
    if (!r.has(refs * 2))
        return false;
    p.points.resize(refs);
    for (uint16_t& point : p.points)
        point = static_cast<uint16_t>(r.u16() / 6);
    if (skipped)
        r.skip(refs * 2);
    return r.ok;
}

// --- Validation ---

// Safety: bone ranges are clamped into the vertex list and the bone order
// into the bones (bodyTest BadIndexes, CutShortEntries).
void validateBones(Body& body)
{
    // The keyframe animation walks bones by position up to the bone order's
    // count, so both lists must be as long.
    if (body.boneOrder.size() > body.bones.size())
        body.boneOrder.resize(body.bones.size());
    const int32_t boneCount = static_cast<int32_t>(body.bones.size());
    for (size_t i = 0; i < body.boneOrder.size(); ++i)
        if (body.boneOrder[i] >= boneCount) {
            printf("[HQR] body bone order %zu names bone %u of %d, clamped\n", i, body.boneOrder[i], boneCount);
            body.boneOrder[i] = static_cast<uint16_t>(boneCount - 1);
        }
    const int32_t vertexCount = static_cast<int32_t>(body.vertices.size());
    for (size_t i = 0; i < body.bones.size(); ++i) {
        BodyBone& bone = body.bones[i];
        const int32_t first = std::clamp<int32_t>(bone.firstVertex, 0, vertexCount);
        const int32_t count = std::clamp<int32_t>(bone.vertexCount, 0, vertexCount - first);
        const int32_t pivot = std::clamp<int32_t>(bone.pivotVertex, 0, std::max(vertexCount - 1, 0));
        if (first != bone.firstVertex || count != bone.vertexCount || pivot != bone.pivotVertex) {
            printf("[HQR] body bone %zu: vertices %d+%d, pivot %d outside the %d vertices, clamped\n", i,
                   bone.firstVertex, bone.vertexCount, bone.pivotVertex, vertexCount);
            bone.firstVertex = static_cast<int16_t>(first);
            bone.vertexCount = static_cast<int16_t>(count);
            bone.pivotVertex = static_cast<int16_t>(pivot);
        }
    }
}

}  // namespace

Body* decodeBody(const uint8_t* data, int32_t size)
{
    Body* body = new Body;
    EntryReader r{data, data ? static_cast<size_t>(std::max(size, 0)) : 0};
    bool complete = false;
    do {
        body->flags = r.u16();
        for (int16_t& v : body->zv)
            v = r.s16();
        const uint16_t extraSize = r.u16();
        if (!r.has(extraSize))
            break;
        body->extraHeader.assign(r.data + r.pos, r.data + r.pos + extraSize);
        r.pos += extraSize;

        const uint16_t vertexCount = r.u16();
        if (!r.has(size_t(vertexCount) * 6))
            break;
        body->vertices.resize(vertexCount);
        for (BodyVertex& v : body->vertices) {
            v.x = r.s16();
            v.y = r.s16();
            v.z = r.s16();
        }

        if ((body->flags & 0x02) && !readBones(r, *body))
            break;

        const uint16_t primitiveCount = r.u16();
        if (!r.ok)
            break;
        body->primitives.reserve(std::min<size_t>(primitiveCount, r.size - r.pos));
        uint16_t i = 0;
        for (; i < primitiveCount; ++i) {
            BodyPrimitive p;
            if (!readPrimitive(r, p))
                break;
            const auto bad = std::find_if(p.points.begin(), p.points.end(),
                                          [&](uint16_t v) { return v >= body->vertices.size(); });
            if (bad != p.points.end()) {
                // Safety: a primitive naming a missing vertex is dropped (bodyTest BadIndexes).
                printf("[HQR] body primitive %u (type %d) names vertex %u of %zu, dropped\n", i, p.type, *bad,
                       body->vertices.size());
                continue;
            }
            body->primitives.push_back(std::move(p));
        }
        complete = i == primitiveCount;
    } while (false);
    if (!complete)
        printf("[HQR] body entry of %d bytes is cut short at byte %zu, keeping what was complete\n", size, r.pos);
    validateBones(*body);
    return body;
}
