/*
 * Decodes one animation entry into a new Anim that the function always returns, empty when the
 * entry is too short for its header. The entry holds a u16 frame count and a u16 bone count, then
 * for each frame a u16 duration, three s16 steps and one bone transform per bone, read by
 * readBoneTransform in either an 8-byte or a 16-byte form.
 */
#include "data/anim.h"

#include <algorithm>
#include <cstdio>

#include "data/entryReader.h"

Anim* decodeAnim(const uint8_t* data, int32_t size)
{
    Anim* anim = new Anim;
    // Null data or a negative size is read as an empty entry, so the header read fails and the
    // empty Anim is returned.
    EntryReader r{data, data ? static_cast<size_t>(std::max(size, 0)) : 0};
    const uint16_t numFrames = r.u16();
    const uint16_t numBones = r.u16();
    if (!r.ok) {
        printf("[HQR] anim entry of %d bytes has no header, decoded empty\n", size);
        return anim;
    }
    // The 16-byte form is chosen only when the size matches it exactly. For example, 2 frames of 3
    // bones need (3 * 16 + 8) * 2 + 4 = 116 bytes; any other size is read with 8-byte bones.
    const bool longForm = static_cast<int64_t>(size) == (int64_t(numBones) * 16 + 8) * numFrames + 4;
    const size_t boneSize = longForm ? 16 : 8;
    const size_t frameSize = 8 + boneSize * numBones;
    anim->numBones = numBones;
    // The reservation is capped by the frames the remaining bytes can hold, so a large count in a
    // short entry does not reserve a large block.
    anim->frames.reserve(std::min<size_t>(numFrames, (r.size - r.pos) / frameSize));
    for (uint16_t f = 0; f < numFrames; ++f) {
        // Safety: frames the entry cannot hold are dropped, so numFrames always
        // matches frames (bodyTest Anim.CutShortEntries).
        if (!r.has(frameSize)) {
            printf("[HQR] anim entry of %d bytes holds %u of its %u frames, the rest dropped\n", size, f, numFrames);
            break;
        }
        AnimFrame& frame = anim->frames.emplace_back();
        frame.duration = r.u16();
        frame.stepX = r.s16();
        frame.stepY = r.s16();
        frame.stepZ = r.s16();
        frame.bones.resize(numBones);
        for (AnimBone& bone : frame.bones)
            readBoneTransform(r, bone, longForm);
    }
    anim->numFrames = static_cast<uint16_t>(anim->frames.size());
    return anim;
}
