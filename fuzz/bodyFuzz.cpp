// Body and animation decoders over any bytes: nothing is read past the entry,
// and every index the decoded objects hold is in range for their consumers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "data/anim.h"
#include "data/body.h"

static void check(bool ok)
{
    if (!ok)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The decoders log every damaged entry; keep the fuzzer's output readable.
    static const bool quiet = getenv("VREX_FUZZ_LOG") || freopen("/dev/null", "w", stdout);
    (void)quiet;
    const int32_t n = static_cast<int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
    std::unique_ptr<Body> body(decodeBody(data, n));
    const size_t vertices = body->vertices.size();
    check(body->boneOrder.size() == body->bones.size());
    for (uint16_t b : body->boneOrder)
        check(b < body->bones.size());
    for (const BodyBone& bone : body->bones) {
        check(bone.firstVertex >= 0 && bone.vertexCount >= 0);
        check(static_cast<size_t>(bone.firstVertex) + static_cast<size_t>(bone.vertexCount) <= vertices);
        check(vertices == 0 || (bone.pivotVertex >= 0 && static_cast<size_t>(bone.pivotVertex) < vertices));
    }
    for (const BodyPrimitive& p : body->primitives)
        for (uint16_t v : p.points)
            check(v < vertices);

    std::unique_ptr<Anim> anim(decodeAnim(data, n));
    check(anim->numFrames == anim->frames.size());
    for (const AnimFrame& f : anim->frames)
        check(f.bones.size() == anim->numBones);
    return 0;
}
