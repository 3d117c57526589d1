#pragma once
// The pictures the launcher carries: a cover per game (colour, grey and the
// blurred ambient grid behind the page) and the controller drawing. Main
// thread; made once after the renderer, released before it goes.
#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

struct CoverTextures {
    SDL_Texture* colour = nullptr;
    SDL_Texture* grey = nullptr;
    SDL_Texture* glow = nullptr;   // the ambient grid, 96 texels wide
    int32_t width = 0;             // 0 when the cover was not decoded
    int32_t height = 0;
};

// Height / width, or 1.3333334 without a cover of positive width.
float coverAspect(const CoverTextures* cover);

void loadCoverTextures(SDL_Renderer* renderer, uint32_t game, CoverTextures& out);
void releaseCoverTextures(CoverTextures& textures);
SDL_Texture* loadControllerDrawingTexture(SDL_Renderer* renderer, float& aspect);

// --- The work behind the textures, for the tests ---

// 8-bit RGBA rows from the top, or empty. The header's size is checked
// against maxSide before anything is allocated; a refused size sets tooLarge.
struct DecodedPicture {
    std::vector<unsigned char> pixels;
    int32_t width = 0, height = 0;
    bool tooLarge = false;
};
DecodedPicture decodePicture(const unsigned char* data, size_t size, int32_t maxSide);

// R, G, B become (299 R + 587 G + 114 B) / 1000; alpha stays.
void makeGreyscale(unsigned char* rgba, size_t pixelCount);

// The ambient grid as RGBA bytes: 96 columns, rows = H x 96 / W (at least 1).
std::vector<unsigned char> computeAmbientGrid(const unsigned char* rgba, int32_t width, int32_t height,
                                              int32_t& rows);
SDL_Texture* buildAmbientGrid(SDL_Renderer* renderer, const unsigned char* rgba, int32_t width, int32_t height);
SDL_Texture* createRgbaTexture(SDL_Renderer* renderer, const unsigned char* rgba, int32_t width, int32_t height);

// The embedded covers, by game index 0..2.
struct EmbeddedPicture {
    const unsigned char* data;
    size_t size;
};
EmbeddedPicture embeddedCover(uint32_t game);
