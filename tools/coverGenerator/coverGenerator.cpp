// Draws the launcher's covers: a portrait picture per game in its accent
// colours, a flat panel in the centre and a few plain shapes. Writes a
// baseline JPEG; the launcher embeds the three files.
//   coverGenerator GAME OUTPUT.jpg      (GAME 0, 1 or 2)
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 684;
constexpr int kHeight = 964;

struct Rgb {
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Palette {
    Rgb sky, ground, accent, centre;
};

// Centre colours are what the tests look for after decoding.
const Palette palettes[3] = {
    {{18, 28, 22}, {40, 70, 36}, {143, 209, 106}, {70, 120, 60}},
    {{14, 20, 36}, {26, 50, 92}, {74, 156, 240}, {50, 90, 150}},
    {{34, 16, 12}, {92, 40, 22}, {240, 122, 60}, {170, 80, 40}},
};

struct Canvas {
    std::vector<unsigned char> pixels = std::vector<unsigned char>(kWidth * kHeight * 3);
    void set(int x, int y, Rgb c)
    {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
        unsigned char* p = &pixels[(y * kWidth + x) * 3];
        p[0] = static_cast<unsigned char>(std::clamp(c.r, 0.0f, 255.0f));
        p[1] = static_cast<unsigned char>(std::clamp(c.g, 0.0f, 255.0f));
        p[2] = static_cast<unsigned char>(std::clamp(c.b, 0.0f, 255.0f));
    }
};

void draw(Canvas& canvas, const Palette& p, int game)
{
    for (int y = 0; y < kHeight; ++y) {
        const float t = static_cast<float>(y) / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            // Sky to ground, with a soft moon and a rolling hill line.
            Rgb c = mix(p.sky, p.ground, t);
            const float mx = x - (160.0f + 180.0f * game), my = y - 150.0f;
            const float moon = std::sqrt(mx * mx + my * my);
            if (moon < 70.0f) c = mix(c, p.accent, 0.85f);
            else if (moon < 140.0f) c = mix(c, p.accent, 0.25f * (140.0f - moon) / 70.0f);
            const float hill = 760.0f + 40.0f * std::sin(x * 0.012f + game);
            if (y > hill) c = mix(p.ground, Rgb{0, 0, 0}, 0.55f);
            // A frame line in the accent.
            if (x < 18 || x >= kWidth - 18 || y < 18 || y >= kHeight - 18) c = mix(c, p.accent, 0.5f);
            canvas.set(x, y, c);
        }
    }
    // The flat centre panel.
    for (int y = 282; y < 682; ++y)
        for (int x = 142; x < 542; ++x) canvas.set(x, y, p.centre);
    // A house outline on the panel: walls and roof in the accent.
    const Rgb line = p.accent;
    for (int y = 470; y < 640; ++y)
        for (int w = 0; w < 6; ++w) {
            canvas.set(232 + w, y, line);
            canvas.set(446 + w, y, line);
        }
    for (int x = 232; x < 452; ++x)
        for (int w = 0; w < 6; ++w) canvas.set(x, 634 + w, line);
    for (int i = 0; i <= 112; ++i)
        for (int w = 0; w < 6; ++w) {
            canvas.set(226 + i + w, 470 - i, line);
            canvas.set(458 - i - w, 470 - i, line);
        }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: coverGenerator GAME OUTPUT.jpg\n");
        return 2;
    }
    const int game = atoi(argv[1]);
    if (game < 0 || game > 2) {
        fprintf(stderr, "coverGenerator: game must be 0, 1 or 2\n");
        return 2;
    }
    Canvas canvas;
    draw(canvas, palettes[game], game);
    if (!stbi_write_jpg(argv[2], kWidth, kHeight, 3, canvas.pixels.data(), 92)) {
        fprintf(stderr, "coverGenerator: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
