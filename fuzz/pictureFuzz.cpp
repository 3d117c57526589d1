// Replacement pictures and masks (decoded from a file) and save previews
// (decoded from memory) over any bytes: what decodes keeps to the budgets.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzzFiles.h"
#include "render/decodeAhead.h"
#include "world/saveSlots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path file = fuzzFolder("pictureFuzz") / "picture.png";
    if (!writeFuzzFile(file, data, size))
        return 0;
    for (int channels : {1, 4}) {
        DecodedImage image = decodeImageFile(file, channels);
        if (image.pixels) {
            const uint64_t pixels = uint64_t(image.width) * uint64_t(image.height);
            if (image.width <= 0 || image.height <= 0 || pixels > kMaxPicturePixels ||
                uint32_t(image.width) > largestPictureSide() || uint32_t(image.height) > largestPictureSide())
                abort();
        } else if (image.error.empty()) {
            abort();
        }
        freeDecodedImage(image);
    }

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
