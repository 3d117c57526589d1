// Replacement pictures (through the decode cache, which counts them from
// their headers), masks (decoded from a file) and save previews (decoded
// from memory) over any bytes: what decodes keeps to the budgets.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzzFiles.h"
#include "render/decodeAhead.h"
#include "world/saveSlots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path file = fuzzFolder("pictureFuzz") / "picture.png";
    if (!writeFuzzFile(file, data, size))
        return 0;
    auto check = [](const uint8_t* pixels, int32_t w, int32_t h, const std::string& error) {
        if (pixels) {
            const uint64_t count = uint64_t(w) * uint64_t(h);
            if (w <= 0 || h <= 0 || count > kMaxPicturePixels || uint32_t(w) > largestPictureSide() ||
                uint32_t(h) > largestPictureSide())
                abort();
        } else if (error.empty()) {
            abort();
        }
    };
    DecodedImage mask = decodeImageFile(file, 1);
    check(mask.pixels, mask.width, mask.height, mask.error);
    freeDecodedImage(mask);
    // As a replacement picture: counted against the cache's budget from its
    // headers, then decoded here (no job system runs).
    std::shared_ptr<DecodedPicture> picture = requestDecode(file, {});
    if (!picture->isReady())
        abort();
    check(picture->pixels, picture->width, picture->height, picture->error);
    clearDecodeCache();

    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    if (decodeSavePreview(data, size, rgba, w, h)) {
        if (w <= 0 || h <= 0 || w > kPreviewMaxSide || h > kPreviewMaxSide || rgba.size() != size_t(w) * h * 4)
            abort();
    } else if (!rgba.empty() || w != 0 || h != 0) {
        abort();
    }
    return 0;
}
