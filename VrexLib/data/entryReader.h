#pragma once
// Bounded little-endian reader over one resource entry: a read past the end
// returns 0 and clears ok, so decoders test ok once per record.
#include <cstddef>
#include <cstdint>

#include "data/anim.h"

struct EntryReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool ok = true;

    bool has(size_t n) const { return ok && n <= size - pos; }
    uint8_t u8()
    {
        if (!has(1)) {
            ok = false;
            return 0;
        }
        return data[pos++];
    }
    uint16_t u16()
    {
        if (!has(2)) {
            ok = false;
            return 0;
        }
        const uint16_t v = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return v;
    }
    int16_t s16() { return static_cast<int16_t>(u16()); }
    void skip(size_t n)
    {
        if (!has(n)) {
            ok = false;
            return;
        }
        pos += n;
    }
};

// A bone's transform as bodies and keyframes store it: type, x, y, z and, in
// the long form, alpha, beta, gamma and a pad word.
template <typename Bone>
void readBoneTransform(EntryReader& r, Bone& bone, bool withRotation)
{
    bone.transformType = r.s16();
    bone.transformX = r.s16();
    bone.transformY = r.s16();
    bone.transformZ = r.s16();
    if (withRotation) {
        AnimRotation rot;
        rot.alpha = r.s16();
        rot.beta = r.s16();
        rot.gamma = r.s16();
        r.skip(2);
        bone.rotation = rot;
    }
}

// Random-access forms for readers that jump by offsets: a read past the end
// returns 0 and clears ok (and a cleared ok stays cleared).
inline uint16_t entryU16At(const uint8_t* data, size_t size, size_t pos, bool& ok)
{
    if (!ok || pos > size || size - pos < 2) {
        ok = false;
        return 0;
    }
    return static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
}
inline uint32_t entryU32At(const uint8_t* data, size_t size, size_t pos, bool& ok)
{
    if (!ok || pos > size || size - pos < 4) {
        ok = false;
        return 0;
    }
    return uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 | uint32_t(data[pos + 2]) << 16 |
           uint32_t(data[pos + 3]) << 24;
}
