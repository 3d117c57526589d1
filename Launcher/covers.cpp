// Index: decoding, greyscale, ambient grid, textures, the covers and the
// controller drawing.
#include "covers.h"

#include <SDL3/SDL_render.h>

#include <algorithm>
#include <cstring>

#include "data/pictureDecoder.h"
#include "launcherApp.h"

// Picture bytes linked into the program; each size pairs with the array declared above it.
extern const unsigned char cover0Data[];
extern const size_t cover0Size;
extern const unsigned char cover1Data[];
extern const size_t cover1Size;
extern const unsigned char cover2Data[];
extern const size_t cover2Size;
extern const unsigned char padDrawingData[];
extern const size_t padDrawingSize;

// Any index past 2 yields a null picture, which decodePicture turns into an empty result.
EmbeddedPicture embeddedCover(uint32_t game)
{
    switch (game) {
    case 0: return {cover0Data, cover0Size};
    case 1: return {cover1Data, cover1Size};
    case 2: return {cover2Data, cover2Size};
    default: return {nullptr, 0};
    }
}

// --- Decoding ---

DecodedPicture decodePicture(const unsigned char* data, size_t size, int32_t maxSide)
{
    DecodedPicture out;
    if (!data || size == 0) return out;
    // Four channels are requested. The callback sees the header size before pixels are allocated,
    // and a non-empty return refuses the picture. Zero or negative sides are refused too, but only
    // a side beyond maxSide sets tooLarge; either way the header size is kept for the log.
    DecodedImage image = decodePictureBytes(data, size, 4, [&](int32_t w, int32_t h) -> std::string {
        if (w > 0 && h > 0 && w <= maxSide && h <= maxSide) return "";
        out.tooLarge = w > maxSide || h > maxSide;
        out.width = w;
        out.height = h;
        return "too large";
    });
    // A refused or undecodable picture returns with empty pixels, which callers treat as failure.
    if (!image.pixels) return out;
    // The byte count is computed in size_t rather than int; the decoder's buffer is freed once
    // copied.
    out.pixels.assign(image.pixels, image.pixels + static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    out.width = image.width;
    out.height = image.height;
    freeDecodedImage(image);
    return out;
}

void makeGreyscale(unsigned char* rgba, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i) {
        unsigned char* p = rgba + i * 4;
        // The weights sum to 1000, so white stays 255 and the result always fits a byte; pure red
        // (255, 0, 0) gives 76245 / 1000 = 76.
        const auto v = static_cast<unsigned char>((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
        p[0] = p[1] = p[2] = v;
    }
}

// --- Ambient grid ---

std::vector<unsigned char> computeAmbientGrid(const unsigned char* rgba, int32_t width, int32_t height,
                                              int32_t& rows)
{
    // Rows keep the picture's aspect: 600 x 800 gives 800 * 96 / 600 = 128 rows, and a very wide
    // picture still gets one row.
    constexpr int32_t kColumns = 96;
    rows = 0;
    if (!rgba || width <= 0 || height <= 0) return {};
    const int64_t r = static_cast<int64_t>(height) * kColumns / width;
    rows = static_cast<int32_t>(std::max<int64_t>(r, 1));
    const size_t cells = static_cast<size_t>(kColumns) * static_cast<size_t>(rows);
    std::vector<float> a(cells * 3), b(cells * 3);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < kColumns; ++x) {
            // Nearest sampling: x * width / 96 stays below width and y * height / rows below
            // height, so every cell reads a pixel inside the picture.
            const int64_t px = static_cast<int64_t>(x) * width / kColumns;
            const int64_t py = static_cast<int64_t>(y) * height / rows;
            const unsigned char* p = rgba + (py * width + px) * 4;
            float* c = &a[(static_cast<size_t>(y) * kColumns + static_cast<size_t>(x)) * 3];
            c[0] = p[0];
            c[1] = p[1];
            c[2] = p[2];
        }
    auto cell = [&](std::vector<float>& g, int32_t x, int32_t y) {
        return &g[(static_cast<size_t>(y) * kColumns + static_cast<size_t>(x)) * 3];
    };
    // Three passes of a nine-cell box blur, vertical then horizontal, approximate a wide Gaussian
    // blur; clamping repeats the outermost cells at the edges.
    for (int pass = 0; pass < 3; ++pass) {
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < kColumns; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    float sum = 0.0f;
                    for (int32_t k = -4; k <= 4; ++k) sum += cell(a, x, std::clamp(y + k, 0, rows - 1))[ch];
                    cell(b, x, y)[ch] = sum / 9.0f;
                }
        std::swap(a, b);
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < kColumns; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    float sum = 0.0f;
                    for (int32_t k = -4; k <= 4; ++k) sum += cell(a, std::clamp(x + k, 0, kColumns - 1), y)[ch];
                    cell(b, x, y)[ch] = sum / 9.0f;
                }
        std::swap(a, b);
    }
    // Each channel keeps 42% of its distance from this dark base: red 255 becomes (255 - 11) *
    // 0.42 + 11 = 113 and 0 becomes 6, so results stay within a byte.
    static const float base[3] = {11.0f, 12.0f, 16.0f};
    std::vector<unsigned char> out(cells * 4);
    for (size_t i = 0; i < cells; ++i) {
        for (int ch = 0; ch < 3; ++ch)
            out[i * 4 + static_cast<size_t>(ch)] =
                static_cast<unsigned char>((a[i * 3 + static_cast<size_t>(ch)] - base[ch]) * 0.42f + base[ch]);
        out[i * 4 + 3] = 255;
    }
    return out;
}

// --- Textures ---

SDL_Texture* createRgbaTexture(SDL_Renderer* renderer, const unsigned char* rgba, int32_t width, int32_t height)
{
    if (!renderer || !rgba) return nullptr;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, rgba, 4 * width);
    // Linear filtering keeps scaled textures, such as the 96-wide glow grid, smooth instead of
    // blocky.
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
    return texture;
}

SDL_Texture* buildAmbientGrid(SDL_Renderer* renderer, const unsigned char* rgba, int32_t width, int32_t height)
{
    int32_t rows = 0;
    const std::vector<unsigned char> grid = computeAmbientGrid(rgba, width, height, rows);
    if (grid.empty()) return nullptr;
    return createRgbaTexture(renderer, grid.data(), 96, rows);
}

static int32_t largestTextureSide(SDL_Renderer* renderer)
{
    // The reported maximum is capped at 16384, which also bounds what a picture header can make
    // decodePicture allocate.
    const int64_t side =
        renderer ? SDL_GetNumberProperty(SDL_GetRendererProperties(renderer), SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER, 0)
                 : 0;
    // A renderer that reports nothing still gets a bound on what a header may ask.
    return side > 0 ? static_cast<int32_t>(std::min<int64_t>(side, 16384)) : 16384;
}

void loadCoverTextures(SDL_Renderer* renderer, uint32_t game, CoverTextures& out)
{
    // Reset first, so every early return leaves null textures and width 0, the header's sign of an
    // undecoded cover.
    out = CoverTextures();
    if (game > 2) return;
    const EmbeddedPicture picture = embeddedCover(game);
    const int32_t maxSide = largestTextureSide(renderer);
    DecodedPicture decoded = decodePicture(picture.data, picture.size, maxSide);
    if (decoded.pixels.empty()) {
        if (decoded.tooLarge)
            launcherLog("Cover %d is %d x %d, beyond the largest texture (%d)", static_cast<int>(game) + 1,
                        decoded.width, decoded.height, maxSide);
        else
            launcherLog("Cover %d could not be decoded", static_cast<int>(game) + 1);
        return;
    }
    // Colour and glow are built before makeGreyscale rewrites the same buffer in place; swapping
    // the order would turn all three grey.
    out.colour = createRgbaTexture(renderer, decoded.pixels.data(), decoded.width, decoded.height);
    out.glow = buildAmbientGrid(renderer, decoded.pixels.data(), decoded.width, decoded.height);
    makeGreyscale(decoded.pixels.data(), decoded.pixels.size() / 4);
    out.grey = createRgbaTexture(renderer, decoded.pixels.data(), decoded.width, decoded.height);
    out.width = decoded.width;
    out.height = decoded.height;
}

void releaseCoverTextures(CoverTextures& textures)
{
    if (textures.colour) SDL_DestroyTexture(textures.colour);
    if (textures.grey) SDL_DestroyTexture(textures.grey);
    if (textures.glow) SDL_DestroyTexture(textures.glow);
    // Reset afterwards, so releasing twice, or releasing a cover never loaded, does nothing.
    textures = CoverTextures();
}

SDL_Texture* loadControllerDrawingTexture(SDL_Renderer* renderer, float& aspect)
{
    // Uses the same size limit as the covers; aspect is left untouched when decoding fails.
    const DecodedPicture decoded = decodePicture(padDrawingData, padDrawingSize, largestTextureSide(renderer));
    if (decoded.pixels.empty()) {
        launcherLog("The controller drawing could not be decoded");
        return nullptr;
    }
    SDL_Texture* texture = createRgbaTexture(renderer, decoded.pixels.data(), decoded.width, decoded.height);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // Height over width, as coverAspect gives; it is set even when texture creation failed.
    aspect = static_cast<float>(decoded.height) / static_cast<float>(decoded.width);
    return texture;
}
