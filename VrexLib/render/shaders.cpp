// The renderer's 28 shaders as GLSL 3.30 for the OpenGL back end, with an
// empty blob for Noop, in the embedded-table form the layer reads.
//
// Index:
//   --- Shared pieces ---
//   --- Vertex shaders ---
//   --- Picture shaders ---
//   --- Primitive shaders ---
//   --- Screen-effect shaders ---
//   --- Table ---
//
// Conventions of every shader: positions are 320x200 screen units (y down);
// index textures are read with texelFetch, row 0 being the picture's top; a
// palette index i is the three texels of row i of s_paletteTexture. A blob is
// "VSH\n" or "FSH\n" followed by the source.
#include "render/shaders.h"

#include <cstring>

namespace {

// --- Shared pieces ---

#define GLSL_HEADER "#version 330 core\n"

// paletteColour clamps the index to 0..255, so a bad decode reads row 0 or row 255 rather than
// outside the 3x256 palette texture, and divides each unsigned component by 255. picturePixel
// clamps so that uv = 1.0 gives pixel 319 or 199, not 320 or 200. For example, a colour pair (u,
// v) = (3/15, 2/15) rounds to nibbles 3 and 2, so colourIndex gives 16 x 2 + 3 = 35. Without the
// nudge, a ramp value of 7/15 that arrives as 0.46666 would truncate to 6 instead of 7.
#define PALETTE_FS \
    "uniform usampler2D s_paletteTexture;\n" \
    "vec3 paletteColour(int i) {\n" \
    "    i = clamp(i, 0, 255);\n" \
    "    return vec3(float(texelFetch(s_paletteTexture, ivec2(0, i), 0).r),\n" \
    "                float(texelFetch(s_paletteTexture, ivec2(1, i), 0).r),\n" \
    "                float(texelFetch(s_paletteTexture, ivec2(2, i), 0).r)) / 255.0;\n" \
    "}\n" \
    "ivec2 picturePixel(vec2 uv) {\n" \
    "    return clamp(ivec2(uv * vec2(320.0, 200.0)), ivec2(0), ivec2(319, 199));\n" \
    "}\n" \
    /* Varyings interpolate with rounding error: a colour pair's nibbles are */ \
    /* whole steps and decode by rounding; a ramp's shade runs along u and */ \
    /* truncates, with a nudge that keeps exact steps exact. */ \
    "int nibble(float x) { return int(x * 15.0 + 0.0001); }\n" \
    "int roundNibble(float x) { return int(x * 15.0 + 0.5); }\n" \
    "int colourIndex(vec2 uv) { return 16 * roundNibble(uv.y) + roundNibble(uv.x); }\n"

// Weighted brightness of an RGB colour, where white gives 1.0 and pure red gives 0.299. The glass
// shader compares palette entries with it, and the composite and antialias passes use it for
// smoke, grain strength and edge detection.
#define LUMA_FS "float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }\n"

// Depth decoding of the screen effects: true for a body pixel, z its depth.
#define DEPTH_FS \
    "uniform sampler2D s_fxDepth;\n" \
    "bool bodyDepth(vec2 p, float S, float H, out float z) {\n" \
    "    float d = textureLod(s_fxDepth, p, 0.0).r;\n" \
    "    z = 0.0;\n" \
    "    if (d >= 0.9999) return false;\n" \
    "    if (H > 0.5) d = 2.0 * d - 1.0;\n" \
    "    if (S > 0.0) d = fract(d * S);\n" \
    "    z = d * 40960.0;\n" \
    "    return z >= 1.0 && z <= 40000.0;\n" \
    "}\n"

// hash returns a value in [0, 1) because of the final fract. vnoise blends the hashes of the four
// integer lattice corners around p with smoothstep weights f*f*(3-2f), so it is continuous across
// cells. fbm adds three octaves at roughly doubling frequencies with weights 0.5 + 0.3 + 0.2 =
// 1.0, so it also stays in [0, 1). The composite pass uses fbm to shape the smoke.
#define HASH_FS \
    "float hash(vec2 p) {\n" \
    "    vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);\n" \
    "    q += dot(q, q.yzx + 33.33);\n" \
    "    return fract((q.x + q.y) * q.z);\n" \
    "}\n" \
    "float vnoise(vec2 p) {\n" \
    "    vec2 i = floor(p); vec2 f = fract(p); f = f * f * (3.0 - 2.0 * f);\n" \
    "    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x),\n" \
    "               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);\n" \
    "}\n" \
    "float fbm(vec2 p) {\n" \
    "    return 0.5 * vnoise(p) + 0.3 * vnoise(2.03 * p + 17.0) + 0.2 * vnoise(4.01 * p + 41.0);\n" \
    "}\n"

// Maps 320x200 screen units, with y pointing down, to clip space. x runs 0 -> -1, 160 -> 0, 320 ->
// 1. y is flipped, so 0 -> 1 and 200 -> -1. For example, the point (80, 50) becomes (-0.5, 0.5).
#define SCREEN_XY "vec2(a_position.x / 160.0 - 1.0, 1.0 - a_position.y / 100.0)"

// --- Vertex shaders ---

const char kPictureVs[] = "VSH\n" GLSL_HEADER
    "in vec3 a_position;\n"
    "in vec2 a_texcoord0;\n"
    "out vec2 v_texcoord0;\n"
    "void main() {\n"
    "    gl_Position = vec4(" SCREEN_XY ", 0.0, 1.0);\n"
    "    v_texcoord0 = a_texcoord0;\n"
    "}\n";

// The mask is a flat layer at a single depth. When u_depthSlice.z is set, its depth is the slice
// base times the scale (x * y); otherwise it is 1.0, the far end of clip depth with w = 1. Every
// vertex gets the same z, so the whole mask tests at one depth.
const char kMaskVs[] = "VSH\n" GLSL_HEADER
    "in vec3 a_position;\n"
    "in vec2 a_texcoord0;\n"
    "out vec2 v_texcoord0;\n"
    "uniform vec4 u_depthSlice;\n"
    "void main() {\n"
    "    float z = u_depthSlice.z > 0.5 ? u_depthSlice.x * u_depthSlice.y : 1.0;\n"
    "    gl_Position = vec4(" SCREEN_XY ", z, 1.0);\n"
    "    v_texcoord0 = a_texcoord0;\n"
    "}\n";

// Per-vertex depth. a_position.z is scaled by 1/40960 (the inverse of DEPTH_FS's z = d * 40960),
// added to the slice base in x, and then multiplied by y. For example, with base 0 and scale 1, z
// = 20480 gives depth 0.5. The table uses this shader for both flat_vs and ramp_vs.
const char kFlatVs[] = "VSH\n" GLSL_HEADER
    "in vec3 a_position;\n"
    "in vec2 a_texcoord0;\n"
    "out vec2 v_texcoord0;\n"
    "uniform vec4 u_depthSlice;\n"
    "void main() {\n"
    "    float z = (u_depthSlice.x + a_position.z / 40960.0) * u_depthSlice.y;\n"
    "    gl_Position = vec4(" SCREEN_XY ", z, 1.0);\n"
    "    v_texcoord0 = a_texcoord0;\n"
    "}\n";

// Works like kFlatVs, but also passes the raw screen position and a four-component per-vertex
// record to the fragment stage. The noise shader reads that record as object position plus units
// per pixel; the sphere shader reads it as centre, radius and material.
const char kPrimitive4Vs[] = "VSH\n" GLSL_HEADER
    "in vec3 a_position;\n"
    "in vec2 a_texcoord0;\n"
    "in vec4 a_texcoord1;\n"
    "out vec2 v_texcoord0;\n"
    "out vec3 v_screen;\n"
    "out vec4 v_texcoord1;\n"
    "uniform vec4 u_depthSlice;\n"
    "void main() {\n"
    "    float z = (u_depthSlice.x + a_position.z / 40960.0) * u_depthSlice.y;\n"
    "    gl_Position = vec4(" SCREEN_XY ", z, 1.0);\n"
    "    v_texcoord0 = a_texcoord0;\n"
    "    v_screen = a_position;\n"
    "    v_texcoord1 = a_texcoord1;\n"
    "}\n";

// Positions arrive already in clip space and pass through unchanged. The full-screen effect passes
// draw with this shader and sample their inputs at v_texcoord0.
const char kEffectsVs[] = "VSH\n" GLSL_HEADER
    "in vec3 a_position;\n"
    "in vec2 a_texcoord0;\n"
    "out vec2 v_texcoord0;\n"
    "void main() {\n"
    "    gl_Position = vec4(a_position.xy, a_position.z, 1.0);\n"
    "    v_texcoord0 = a_texcoord0;\n"
    "}\n";

// --- Picture shaders ---

const char kBackgroundPs[] = "FSH\n" GLSL_HEADER PALETTE_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform usampler2D s_backgroundTexture;\n"
    "void main() {\n"
    "    int index = int(texelFetch(s_backgroundTexture, picturePixel(v_texcoord0), 0).r);\n"
    "    fragColor = vec4(paletteColour(index), 1.0);\n"
    "}\n";

// Works like the background shader, except that index 0 is discarded. Palette entry 0 is therefore
// transparent, and the picture behind shows through.
const char kUiPs[] = "FSH\n" GLSL_HEADER PALETTE_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform usampler2D s_backgroundTexture;\n"
    "void main() {\n"
    "    int index = int(texelFetch(s_backgroundTexture, picturePixel(v_texcoord0), 0).r);\n"
    "    if (index == 0) discard;\n"
    "    fragColor = vec4(paletteColour(index), 1.0);\n"
    "}\n";

// q shifts by half a texel so that texel centres fall on integers. The four neighbours then get
// bilinear weights; for example, f = (0.25, 0.5) gives 0.375, 0.125, 0.375 and 0.125. coverage
// sums the weights of non-zero texels, and best is the heaviest of those, which supplies the
// colour. In smooth mode, alpha is a step centred on threshold z whose width comes from the screen
// derivatives of coverage, so edges stay about one pixel wide at any scale. The outline is a
// smoothstep of coverage over 0.03..0.30, drawn under the text in black. For example, textAlpha
// 0.5 over a full outline gives alpha 0.75 and colour x 0.667.
const char kTextSmoothPs[] = "FSH\n" GLSL_HEADER PALETTE_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform usampler2D s_backgroundTexture;\n"
    "uniform vec4 u_textStyle;\n"   // smooth, outline, edge threshold, outline strength
    "int texelAt(ivec2 p) {\n"
    "    return int(texelFetch(s_backgroundTexture, clamp(p, ivec2(0), ivec2(319, 199)), 0).r);\n"
    "}\n"
    "void main() {\n"
    "    vec2 q = v_texcoord0 * vec2(320.0, 200.0) - 0.5;\n"
    "    ivec2 b = ivec2(floor(q));\n"
    "    vec2 f = q - vec2(b);\n"
    "    ivec2 taps[4] = ivec2[4](b, b + ivec2(1, 0), b + ivec2(0, 1), b + ivec2(1, 1));\n"
    "    float weights[4] = float[4]((1.0 - f.x) * (1.0 - f.y), f.x * (1.0 - f.y), (1.0 - f.x) * f.y, f.x * f.y);\n"
    "    float coverage = 0.0;\n"
    "    int best = 0;\n"
    "    float bestWeight = -1.0;\n"
    "    for (int i = 0; i < 4; ++i) {\n"
    "        int t = texelAt(taps[i]);\n"
    "        if (t != 0) {\n"
    "            coverage += weights[i];\n"
    "            if (weights[i] > bestWeight) { bestWeight = weights[i]; best = t; }\n"
    "        }\n"
    "    }\n"
    "    float textAlpha;\n"
    "    int index;\n"
    "    if (u_textStyle.x > 0.5) {\n"
    "        float w = max(abs(dFdx(coverage)) + abs(dFdy(coverage)), 0.0001);\n"
    "        textAlpha = clamp((coverage - u_textStyle.z) / w + 0.5, 0.0, 1.0);\n"
    "        index = best;\n"
    "    } else {\n"
    "        index = texelAt(ivec2(v_texcoord0 * vec2(320.0, 200.0)));\n"
    "        textAlpha = index != 0 ? 1.0 : 0.0;\n"
    "    }\n"
    "    float outlineAlpha = 0.0;\n"
    "    if (u_textStyle.y > 0.5) {\n"
    "        float t = clamp((coverage - 0.03) / 0.27, 0.0, 1.0);\n"
    "        outlineAlpha = t * t * (3.0 - 2.0 * t) * u_textStyle.w;\n"
    "    }\n"
    "    float alpha = textAlpha + outlineAlpha * (1.0 - textAlpha);\n"
    "    if (alpha < 0.01) discard;\n"
    "    vec3 colour = index != 0 ? paletteColour(index) : vec3(0.0);\n"
    "    fragColor = vec4(colour * textAlpha / alpha, alpha);\n"
    "}\n";

// Samples an RGB picture with filtering instead of fetching palette indices. u_fadeLevel.x scales
// the colour from black (0) to full (1), and alpha passes through.
const char kImageBackgroundPs[] = "FSH\n" GLSL_HEADER
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D s_backgroundTexture;\n"
    "uniform vec4 u_fadeLevel;\n"
    "void main() {\n"
    "    vec4 c = texture(s_backgroundTexture, v_texcoord0);\n"
    "    fragColor = vec4(c.rgb * u_fadeLevel.x, c.a);\n"
    "}\n";

// The custom picture where the game's own background is untouched, the
// game's drawing where it differs from the original picture.
#define CUSTOM_PICTURE_FS \
    "uniform sampler2D s_customBackground;\n" \
    "uniform usampler2D s_backgroundTexture;\n" \
    "uniform usampler2D s_originalBackground;\n" \
    "uniform vec4 u_customBackground;\n" \
    "vec3 customColour(vec2 uv) {\n" \
    "    ivec2 p = min(ivec2(uv * vec2(320.0, 200.0)), ivec2(319, 199));\n" \
    "    int current = int(texelFetch(s_backgroundTexture, p, 0).r);\n" \
    "    int original = int(texelFetch(s_originalBackground, p, 0).r);\n" \
    "    if (current != original) return paletteColour(current);\n" \
    "    return texture(s_customBackground, vec2(mix(u_customBackground.x, u_customBackground.y, uv.x), uv.y)).rgb;\n" \
    "}\n"

// customColour compares the game's current index picture with the original at the same pixel.
// Where they differ, the game has drawn there, so the palette colour wins. Elsewhere it samples
// the custom picture, with u remapped into the window from u_customBackground.x to .y; for
// example, x = 0.1 and y = 0.9 turn u = 0.5 into 0.5. This shader fills the whole picture that
// way.
const char kCustomBackgroundPs[] = "FSH\n" GLSL_HEADER PALETTE_FS CUSTOM_PICTURE_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = vec4(customColour(v_texcoord0), 1.0);\n"
    "}\n";

// Repaints only the background pixels the mask covers: a mask value below 0.5 is discarded. Paired
// with kMaskVs, the repainted pixels carry the mask's single depth, which lets them cover whatever
// lies behind it.
const char kMaskBackgroundPs[] = "FSH\n" GLSL_HEADER PALETTE_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D s_maskTexture;\n"
    "uniform usampler2D s_backgroundTexture;\n"
    "void main() {\n"
    "    if (texture(s_maskTexture, v_texcoord0).r < 0.5) discard;\n"
    "    int index = int(texelFetch(s_backgroundTexture, picturePixel(v_texcoord0), 0).r);\n"
    "    fragColor = vec4(paletteColour(index), 1.0);\n"
    "}\n";

// When u_customBackground.z is set, the mask is read through the same u window as the custom
// picture, so the two stay aligned. When w is set, alpha is a soft step that is 0.5 at m = 0.5,
// with a width taken from the screen derivatives of m. Otherwise the shader makes the same hard
// cut at 0.5 as kMaskBackgroundPs.
const char kCustomMaskPs[] = "FSH\n" GLSL_HEADER PALETTE_FS CUSTOM_PICTURE_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D s_maskTexture;\n"
    "void main() {\n"
    "    vec2 uv = v_texcoord0;\n"
    "    vec2 maskUv = u_customBackground.z > 0.5 ? vec2(mix(u_customBackground.x, u_customBackground.y, uv.x), uv.y) : uv;\n"
    "    float m = texture(s_maskTexture, maskUv).r;\n"
    "    float alpha = 1.0;\n"
    "    if (u_customBackground.w > 0.5) {\n"
    "        alpha = clamp((m - 0.5) / max(abs(dFdx(m)) + abs(dFdy(m)), 0.0001) + 0.5, 0.0, 1.0);\n"
    "        if (alpha < 0.01) discard;\n"
    "    } else if (m < 0.5) {\n"
    "        discard;\n"
    "    }\n"
    "    fragColor = vec4(customColour(uv), alpha);\n"
    "}\n";

// Sprite texels carry two channels: r is the palette index and a non-zero g marks the pixel as
// drawn. Unlike the UI shader, index 0 can therefore be a visible colour.
const char kSpritePs[] = "FSH\n" GLSL_HEADER PALETTE_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform usampler2D s_spriteTexture;\n"
    "void main() {\n"
    "    uvec2 t = texelFetch(s_spriteTexture, picturePixel(v_texcoord0), 0).rg;\n"
    "    if (t.g == 0u) discard;\n"
    "    fragColor = vec4(paletteColour(int(t.r)), 1.0);\n"
    "}\n";

// --- Primitive shaders ---

const char kFlatPs[] = "FSH\n" GLSL_HEADER PALETTE_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = vec4(paletteColour(colourIndex(v_texcoord0)), 1.0);\n"
    "}\n";

// Folds u into a triangle wave of period 2, so the shade climbs and then falls back. u = 1.4 gives
// f = 0.6, and u = 2.3 gives f = 0.3. The shade truncates through nibble, while the bank rounds
// from v. For example, f = 0.6 gives shade 9, and v = 4/15 gives bank 4, so the index is 16 x 4 +
// 9 = 73.
const char kRampPs[] = "FSH\n" GLSL_HEADER PALETTE_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    float u = v_texcoord0.x;\n"
    "    float f = u - 2.0 * floor(u / 2.0);\n"
    "    if (f > 1.0) f = 2.0 - f;\n"
    "    fragColor = vec4(paletteColour(16 * roundNibble(v_texcoord0.y) + nibble(f)), 1.0);\n"
    "}\n";

const char kNoisePs[] = "FSH\n" GLSL_HEADER PALETTE_FS
    "in vec2 v_texcoord0;\n"
    "in vec3 v_screen;\n"
    "in vec4 v_texcoord1;\n"   // object x, y, z and object units per pixel
    "out vec4 fragColor;\n"
    "uniform usampler2D s_noiseTexture;\n"
    "float noiseAt(int k) {\n"
    "    ivec3 cell = ivec3(floor(v_texcoord1.xyz / exp2(float(k))));\n"
    "    ivec2 t = ivec2((cell.x + cell.z * 37 + (k + 16) * 11) & 255, (cell.y + cell.z * 71 + (k + 16) * 23) & 255);\n"
    "    return float(texelFetch(s_noiseTexture, t, 0).r) / 255.0;\n"
    "}\n"
    "void main() {\n"
    "    vec3 colour = paletteColour(colourIndex(v_texcoord0));\n"
    "    float l = log2(max(v_texcoord1.w, 0.0625));\n"
    "    float level = floor(l);\n"
    "    float t = clamp((l - level - 0.25) / 0.5, 0.0, 1.0);\n"
    "    float b = t * t * (3.0 - 2.0 * t);\n"
    "    float n = mix(noiseAt(int(level)), noiseAt(int(level) + 1), b);\n"
    "    float c = clamp((n - 0.5) / sqrt((1.0 - b) * (1.0 - b) + b * b) + 0.5, 0.0, 1.0);\n"
    "    fragColor = vec4(colour * (0.5 + 0.5 * c), 1.0);\n"
    "}\n";

// d is the offset from the centre in radii, and pixels with length(d) > 1 are discarded. Shade and
// bank come from the nibbles of the texture coordinates. For material 3, the angle a runs from 0
// on the centre row (dy = 0) to +/-1.570796 at |dy| = 1, and d.x / cos(a) spreads each row's shade
// from 0 at its left edge to 15 at its right. For example, the centre pixel gives int(0.5 x 15) =
// 7. Material 2 writes alpha 0.5.
const char kSpherePs[] = "FSH\n" GLSL_HEADER PALETTE_FS
    "in vec2 v_texcoord0;\n"
    "in vec3 v_screen;\n"
    "in vec4 v_texcoord1;\n"   // centre x, y, radius, material
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec2 d = (v_screen.xy - v_texcoord1.xy) / v_texcoord1.z;\n"
    "    float dy = d.y;\n"
    "    d.x *= 0.8333333;\n"   // the games' pixels are 1.2 times taller than wide
    "    if (length(d) > 1.0) discard;\n"
    "    int material = int(v_texcoord1.w + 0.5);\n"
    "    int shade = roundNibble(v_texcoord0.x);\n"
    "    int bank = roundNibble(v_texcoord0.y);\n"
    "    if (material == 3) {\n"
    "        float ady = min(abs(dy), 1.0);\n"
    "        float a = sign(dy) * (1.570796 - sqrt(1.0 - ady) * (1.570796 + ady * (-0.2146018 + ady * (0.08656672 + ady * -0.03102955))));\n"
    "        shade = int((d.x / cos(a) / 2.0 + 0.5) * 15.0);\n"
    "    }\n"
    "    fragColor = vec4(paletteColour(16 * bank + clamp(shade, 0, 15)), material == 2 ? 0.5 : 1.0);\n"
    "}\n";

// Reads the already-drawn scene at this fragment's own pixel (gl_FragCoord times 1/size) and takes
// its luma. It then searches the 16 entries of the bank for the nearest luma at or below and at or
// above that value. The lumas come from the unshifted entries, while the colours take the optional
// offset, wrapping with & 255. For example, a light of 0.4 between entries of 0.3 and 0.5 mixes
// halfway. If no entry is darker, the darkest brighter colour is scaled down by light /
// aboveLight. If no entry is brighter, the brightest darker colour is used. Equal lumas take
// below.
const char kGlassPs[] = "FSH\n" GLSL_HEADER PALETTE_FS LUMA_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D s_sceneCopy;\n"
    "uniform vec4 u_glassParams;\n"   // 1 / width, 1 / height, shade offset on, 0
    "void main() {\n"
    "    float light = luma(texture(s_sceneCopy, gl_FragCoord.xy * u_glassParams.xy).rgb);\n"
    "    int bank = int(v_texcoord0.y * 15.0 + 0.5);\n"
    "    int offset = u_glassParams.z > 0.5 ? int(v_texcoord0.x * 15.0 + 0.5) : 0;\n"
    "    float belowLight = -1.0, aboveLight = 2.0;\n"
    "    vec3 below = vec3(0.0), above = vec3(0.0);\n"
    "    for (int i = 0; i < 16; ++i) {\n"
    "        float L = luma(paletteColour(bank * 16 + i));\n"
    "        vec3 c = paletteColour((bank * 16 + i + offset) & 255);\n"
    "        if (L <= light && L > belowLight) { belowLight = L; below = c; }\n"
    "        if (L >= light && L < aboveLight) { aboveLight = L; above = c; }\n"
    "    }\n"
    "    vec3 colour;\n"
    "    if (belowLight < -0.5) colour = above * light / max(aboveLight, 0.001);\n"
    "    else if (aboveLight > 1.5) colour = below;\n"
    "    else colour = mix(below, above, aboveLight == belowLight ? 0.0 : (light - belowLight) / (aboveLight - belowLight));\n"
    "    fragColor = vec4(colour, 1.0);\n"
    "}\n";

// --- Screen-effect shaders ---

const char kEffectsSidesPs[] = "FSH\n" GLSL_HEADER
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D s_fxScene;\n"
    "uniform vec4 u_fxComposite;\n"
    "void main() {\n"
    "    fragColor = vec4(texture(s_fxScene, v_texcoord0).rgb * u_fxComposite.w, 1.0);\n"
    "}\n";

// The base colour is the scene times ambient occlusion plus bloom times its weight. For smoke
// (radius x > 0), uv snaps to the centres of the 320x200 pixels, so the smoke is as blocky as the
// game's pixels. The offset is rotated by T/4 radians and distorted by fbm. Density adds 0.35 +
// 0.3 + 0.35 = 1.0 inside d < 0.68, and an fbm factor of 0.55..1 varies it. Grain sums two hashes
// minus 1, giving -1..1; it is full strength at mid-grey and 0.4 times that at black or white.
// Each scanline darkens by up to its strength at mid-stripe. The fade is applied last, before the
// clamp.
const char kEffectsCompositePs[] = "FSH\n" GLSL_HEADER LUMA_FS HASH_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D s_fxScene;\n"
    "uniform sampler2D s_fxBloom;\n"
    "uniform sampler2D s_fxAO;\n"
    "uniform vec4 u_fxComposite;\n"   // bloom weight, grain strength, grain seed, fade
    "uniform vec4 u_fxGrain;\n"       // grain cell, scanline strength, scanline count, 0
    "uniform vec4 u_fxSmoke;\n"       // centre x, y, radius x, y in picture units
    "uniform vec4 u_fxSmokeTime;\n"   // seconds, 1 when v runs up the picture
    "void main() {\n"
    "    vec2 uv = v_texcoord0;\n"
    "    vec3 c = texture(s_fxScene, uv).rgb * texture(s_fxAO, uv).r + texture(s_fxBloom, uv).rgb * u_fxComposite.x;\n"
    "    if (u_fxSmoke.z > 0.0) {\n"
    "        vec2 down = vec2(uv.x, u_fxSmokeTime.y > 0.5 ? 1.0 - uv.y : uv.y);\n"   // rows from the top, as the game's
    "        vec2 q = (floor(down * vec2(320.0, 200.0)) + 0.5) / vec2(320.0, 200.0);\n"
    "        vec2 p = (q - u_fxSmoke.xy) / u_fxSmoke.zw;\n"
    "        float T = u_fxSmokeTime.x;\n"
    "        float a = T * 0.25;\n"
    "        vec2 r = vec2(p.x * cos(a) - p.y * sin(a), p.x * sin(a) + p.y * cos(a));\n"
    "        float d = length(p) + (fbm(2.2 * r + vec2(0.03 * T, -0.04 * T)) - 0.5) * 0.7;\n"
    "        float density = ((d < 0.95 ? 0.35 : 0.0) + (d < 0.82 ? 0.3 : 0.0) + (d < 0.68 ? 0.35 : 0.0))\n"
    "                        * mix(0.55, 1.0, fbm(3.5 * r + vec2(-0.02 * T, 0.03 * T)));\n"
    "        c = mix(c, vec3(luma(c) * 0.9 + 0.08), density * 0.9);\n"
    "    }\n"
    "    if (u_fxComposite.y > 0.0) {\n"
    "        vec2 cell = floor(gl_FragCoord.xy / u_fxGrain.x);\n"
    "        float seed = u_fxComposite.z;\n"
    "        vec2 o = vec2(17.0 * seed, 59.0 * seed);\n"
    "        float n = hash(cell + o) + hash(1.37 * cell + o + 71.0) - 1.0;\n"
    "        c += n * u_fxComposite.y * (0.4 + 0.6 * (1.0 - abs(2.0 * luma(c) - 1.0)));\n"
    "    }\n"
    "    if (u_fxGrain.y > 0.0)\n"
    "        c *= 1.0 - u_fxGrain.y * (0.5 - 0.5 * cos(fract(uv.y * u_fxGrain.z) * 6.283185));\n"
    "    c *= u_fxComposite.w;\n"
    "    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);\n"
    "}\n";

const char kEffectsBloomDownPs[] = "FSH\n" GLSL_HEADER DEPTH_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D s_fxScene;\n"
    "uniform vec4 u_fxBloom;\n"   // texel step, threshold, knee
    "uniform vec4 u_fxDepth;\n"   // slice factor, homogeneous depth
    "vec3 tap(vec2 p) {\n"
    "    vec3 c = texture(s_fxScene, p).rgb;\n"
    "    float T = u_fxBloom.z, K = u_fxBloom.w;\n"
    "    if (T <= 0.0) return c;\n"
    "    float z;\n"
    "    if (bodyDepth(p, u_fxDepth.x, u_fxDepth.y, z)) return vec3(0.0);\n"
    "    float m = max(c.r, max(c.g, c.b));\n"
    "    float k = clamp(m - T + K, 0.0, 2.0 * K);\n"
    "    return c * max(k * k / (4.0 * K + 0.00001), m - T) / max(m, 0.00001);\n"
    "}\n"
    "void main() {\n"
    "    vec2 uv = v_texcoord0, s = u_fxBloom.xy;\n"
    "    vec3 sum = 4.0 * tap(uv) + tap(uv - s) + tap(uv + vec2(s.x, -s.y)) + tap(uv + vec2(-s.x, s.y)) + tap(uv + s);\n"
    "    fragColor = vec4(sum / 8.0, 1.0);\n"
    "}\n";

// Upsamples with eight taps: four taps two steps out on the axes weigh 1 and four diagonals weigh
// 2, so the sum divides by 12. The result is scaled by u_fxBloom.z and added to s_fxBloom at the
// same uv.
const char kEffectsBloomUpPs[] = "FSH\n" GLSL_HEADER
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D s_fxScene;\n"
    "uniform sampler2D s_fxBloom;\n"
    "uniform vec4 u_fxBloom;\n"
    "vec3 C(vec2 p) { return texture(s_fxScene, p).rgb; }\n"
    "void main() {\n"
    "    vec2 uv = v_texcoord0, s = u_fxBloom.xy;\n"
    "    vec3 sum = C(uv + vec2(-2.0 * s.x, 0.0)) + C(uv + vec2(2.0 * s.x, 0.0)) + C(uv + vec2(0.0, -2.0 * s.y))\n"
    "             + C(uv + vec2(0.0, 2.0 * s.y))\n"
    "             + 2.0 * (C(uv - s) + C(uv + vec2(s.x, -s.y)) + C(uv + vec2(-s.x, s.y)) + C(uv + s));\n"
    "    fragColor = vec4(sum / 12.0 * u_fxBloom.z + texture(s_fxBloom, uv).rgb, 1.0);\n"
    "}\n";

// viewPos rebuilds a view position from depth, x = (pixel x - centre) * z / scale, and flips y
// when the origin is bottom-left. Non-body pixels return 1, which means no darkening. For each
// axis, the normal uses the neighbour difference with the smaller depth jump, so it does not
// bridge two surfaces. A degenerate normal faces the camera, and any normal is turned towards the
// viewer. A 4x4 pixel pattern rotates the kernel. The radius R is projected into uv by scale / z.
// Each sample counts its cosine above 0.15, weighted by 1 - dist/R. For example, occlusion 3 at
// strength 1 gives ao 0.5.
const char kEffectsSsaoPs[] = "FSH\n" GLSL_HEADER DEPTH_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform vec4 u_fxSsao;\n"     // radius, strength, origin bottom-left, homogeneous depth
    "uniform vec4 u_fxCamera;\n"   // projection scale x, y, centre x, y
    "uniform vec4 u_fxTexel;\n"
    "uniform vec4 u_fxDepth;\n"
    "const vec2 kernel[12] = vec2[12](vec2(0.355512, -0.709318), vec2(-0.894878, 0.122717), vec2(0.263014, 0.394172),\n"
    "    vec2(-0.366623, -0.674568), vec2(0.84289, 0.157139), vec2(-0.127852, 0.88961), vec2(0.693171, -0.526748),\n"
    "    vec2(-0.643845, -0.398119), vec2(0.141613, 0.78975), vec2(-0.786443, 0.568012), vec2(0.5, -0.114112),\n"
    "    vec2(-0.32163, 0.213853));\n"
    "bool viewPos(vec2 p, out vec3 P) {\n"
    "    float z;\n"
    "    P = vec3(0.0);\n"
    "    if (!bodyDepth(p, u_fxDepth.x, u_fxSsao.w, z)) return false;\n"
    "    float py = u_fxSsao.z > 0.5 ? 200.0 - p.y * 200.0 : p.y * 200.0;\n"
    "    P = vec3((p.x * 320.0 - u_fxCamera.z) * z / u_fxCamera.x, (py - u_fxCamera.w) * z / u_fxCamera.y, z);\n"
    "    return true;\n"
    "}\n"
    "vec3 pickDiff(vec3 c, bool fOk, vec3 f, bool bOk, vec3 b) {\n"
    "    vec3 fd = fOk ? f - c : vec3(0.0), bd = bOk ? c - b : vec3(0.0);\n"
    "    if (!fOk) return bd;\n"
    "    if (!bOk) return fd;\n"
    "    return abs(fd.z) < abs(bd.z) ? fd : bd;\n"
    "}\n"
    "void main() {\n"
    "    vec2 uv = v_texcoord0;\n"
    "    vec3 P;\n"
    "    if (!viewPos(uv, P)) { fragColor = vec4(1.0); return; }\n"
    "    vec3 px, nx, py, ny;\n"
    "    bool pxOk = viewPos(uv + vec2(u_fxTexel.x, 0.0), px), nxOk = viewPos(uv - vec2(u_fxTexel.x, 0.0), nx);\n"
    "    bool pyOk = viewPos(uv + vec2(0.0, u_fxTexel.y), py), nyOk = viewPos(uv - vec2(0.0, u_fxTexel.y), ny);\n"
    "    vec3 n = cross(pickDiff(P, pxOk, px, nxOk, nx), pickDiff(P, pyOk, py, nyOk, ny));\n"
    "    n = dot(n, n) < 1e-12 ? vec3(0.0, 0.0, -1.0) : normalize(n);\n"
    "    if (dot(n, P) > 0.0) n = -n;\n"
    "    vec2 f4 = mod(floor(gl_FragCoord.xy), 4.0);\n"
    "    float angle = fract((f4.x * 4.0 + f4.y) * 0.618034) * 6.283185;\n"
    "    float R = u_fxSsao.x;\n"
    "    vec2 radius = vec2(R * u_fxCamera.x / P.z / 320.0, R * u_fxCamera.y / P.z / 200.0);\n"
    "    float ca = cos(angle), sa = sin(angle), occlusion = 0.0;\n"
    "    for (int i = 0; i < 12; ++i) {\n"
    "        vec2 k = kernel[i];\n"
    "        vec2 s = clamp(uv + vec2(k.x * ca - k.y * sa, k.x * sa + k.y * ca) * radius, 0.0, 1.0);\n"
    "        vec3 S;\n"
    "        if (!viewPos(s, S)) continue;\n"
    "        vec3 v = S - P;\n"
    "        float dist = length(v);\n"
    "        if (dist < 0.001) continue;\n"
    "        occlusion += max(0.0, dot(v / dist, n) - 0.15) * clamp(1.0 - dist / R, 0.0, 1.0);\n"
    "    }\n"
    "    float ao = clamp(1.0 - occlusion / 12.0 * 2.0 * u_fxSsao.y, 0.0, 1.0);\n"
    "    fragColor = vec4(ao, ao, ao, 1.0);\n"
    "}\n";

// DEPTH_FS treats d >= 0.9999 as empty. Homogeneous depth maps d from 0..1 to -1..1, and a
// positive slice factor S keeps fract(d * S), the position within a slice. A body pixel is one
// whose z = d * 40960 lies in 1..40000. The blur averages a 4x4 window, -2..+1 texels, over body
// neighbours whose depth is within 2% of the centre's. A non-body centre uses zc = 1, and a window
// with no matching samples gives 1.
const char kEffectsSsaoBlurPs[] = "FSH\n" GLSL_HEADER DEPTH_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D s_fxAO;\n"
    "uniform vec4 u_fxTexel;\n"
    "uniform vec4 u_fxSsao;\n"
    "uniform vec4 u_fxDepth;\n"
    "void main() {\n"
    "    vec2 uv = v_texcoord0;\n"
    "    float zc;\n"
    "    if (!bodyDepth(uv, u_fxDepth.x, u_fxSsao.w, zc)) zc = 1.0;\n"
    "    float sum = 0.0, count = 0.0;\n"
    "    for (int y = -2; y <= 1; ++y)\n"
    "        for (int x = -2; x <= 1; ++x) {\n"
    "            vec2 p = uv + vec2(x, y) * u_fxTexel.xy;\n"
    "            float z;\n"
    "            if (bodyDepth(p, u_fxDepth.x, u_fxSsao.w, z) && abs(z - zc) < 0.02 * zc) {\n"
    "                sum += texture(s_fxAO, p).r;\n"
    "                count += 1.0;\n"
    "            }\n"
    "        }\n"
    "    float ao = count > 0.0 ? sum / count : 1.0;\n"
    "    fragColor = vec4(ao, ao, ao, 1.0);\n"
    "}\n";

// Acts only where a body pixel lies in the 3x3 neighbourhood; everywhere else the scene passes
// through untouched. The edge direction comes from the lumas of the four diagonals. It is scaled
// so its smaller component is about one texel, then clamped to 8 texels. A averages two taps at
// +/-1/6 of the direction. B blends A with two taps at +/-1/2, and is used unless its luma leaves
// the neighbourhood's range. Alpha comes from the centre.
const char kEffectsAntialiasPs[] = "FSH\n" GLSL_HEADER DEPTH_FS LUMA_FS
    "in vec2 v_texcoord0;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D s_fxScene;\n"
    "uniform vec4 u_fxTexel;\n"
    "uniform vec4 u_fxDepth;\n"
    "vec3 C(vec2 p) { return texture(s_fxScene, p).rgb; }\n"
    "void main() {\n"
    "    vec2 uv = v_texcoord0, s = u_fxTexel.xy;\n"
    "    vec4 centre = texture(s_fxScene, uv);\n"
    "    bool body = false;\n"
    "    for (int y = -1; y <= 1; ++y)\n"
    "        for (int x = -1; x <= 1; ++x) {\n"
    "            float z;\n"
    "            if (bodyDepth(uv + vec2(x, y) * s, u_fxDepth.x, u_fxDepth.y, z)) body = true;\n"
    "        }\n"
    "    if (!body) { fragColor = centre; return; }\n"
    "    float NW = luma(C(uv - s)), NE = luma(C(uv + vec2(s.x, -s.y)));\n"
    "    float SW = luma(C(uv + vec2(-s.x, s.y))), SE = luma(C(uv + s)), M = luma(centre.rgb);\n"
    "    vec2 dir = vec2((SW + SE) - (NW + NE), (NW + SW) - (NE + SE));\n"
    "    float reduce = max((NW + NE + SW + SE) * 0.03125, 0.0078125);\n"
    "    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -8.0, 8.0) * s;\n"
    "    vec3 A = (C(uv - dir / 6.0) + C(uv + dir / 6.0)) / 2.0;\n"
    "    vec3 B = A / 2.0 + (C(uv - dir / 2.0) + C(uv + dir / 2.0)) / 4.0;\n"
    "    float lb = luma(B);\n"
    "    float lo = min(M, min(min(NW, NE), min(SW, SE))), hi = max(M, max(max(NW, NE), max(SW, SE)));\n"
    "    fragColor = vec4((lb < lo || lb > hi) ? A : B, centre.a);\n"
    "}\n";

// The Noop renderer draws nothing: its shaders are ten bytes of nothing.
const char kNoopVs[] = "VSH\n//noop";
// Every table entry pairs its name with these stubs, so the Noop back end finds a blob for each
// name. Like every blob, its size is sizeof minus 1, which drops the terminating NUL.
const char kNoopFs[] = "FSH\n//noop";

} // namespace

// --- Table ---

#define SHADER(name, source, noop) \
    {name, {{bgfx::RendererType::OpenGL, reinterpret_cast<const uint8_t*>(source), sizeof(source) - 1}, \
            {bgfx::RendererType::Noop, reinterpret_cast<const uint8_t*>(noop), sizeof(noop) - 1}, \
            {bgfx::RendererType::Count, nullptr, 0}}}

// Each entry is a name with one blob per back end (OpenGL source, Noop stub), closed by a Count
// entry with null data. The table itself ends with a null name. Several names share one source:
// ui_vs and background_vs use kPictureVs, ramp_vs uses kFlatVs, and noise_vs and sphere_vs use
// kPrimitive4Vs. Pixel shaders such as glass_ps have no matching _vs entry of their own and must
// be paired with another vertex shader by name.
const bgfx::EmbeddedShader kRendererShaders[] = {
    SHADER("ui_vs", kPictureVs, kNoopVs),
    SHADER("ui_ps", kUiPs, kNoopFs),
    SHADER("textSmooth_ps", kTextSmoothPs, kNoopFs),
    SHADER("background_vs", kPictureVs, kNoopVs),
    SHADER("background_ps", kBackgroundPs, kNoopFs),
    SHADER("imageBackground_ps", kImageBackgroundPs, kNoopFs),
    SHADER("maskBackground_vs", kMaskVs, kNoopVs),
    SHADER("maskBackground_ps", kMaskBackgroundPs, kNoopFs),
    SHADER("flat_vs", kFlatVs, kNoopVs),
    SHADER("flat_ps", kFlatPs, kNoopFs),
    SHADER("glass_ps", kGlassPs, kNoopFs),
    SHADER("customBackground_ps", kCustomBackgroundPs, kNoopFs),
    SHADER("customMask_ps", kCustomMaskPs, kNoopFs),
    SHADER("sprite_ps", kSpritePs, kNoopFs),
    SHADER("effectsSides_ps", kEffectsSidesPs, kNoopFs),
    SHADER("noise_vs", kPrimitive4Vs, kNoopVs),
    SHADER("noise_ps", kNoisePs, kNoopFs),
    SHADER("ramp_vs", kFlatVs, kNoopVs),
    SHADER("ramp_ps", kRampPs, kNoopFs),
    SHADER("sphere_vs", kPrimitive4Vs, kNoopVs),
    SHADER("sphere_ps", kSpherePs, kNoopFs),
    SHADER("effects_vs", kEffectsVs, kNoopVs),
    SHADER("effectsComposite_ps", kEffectsCompositePs, kNoopFs),
    SHADER("effectsBloomDown_ps", kEffectsBloomDownPs, kNoopFs),
    SHADER("effectsBloomUp_ps", kEffectsBloomUpPs, kNoopFs),
    SHADER("effectsSsao_ps", kEffectsSsaoPs, kNoopFs),
    SHADER("effectsSsaoBlur_ps", kEffectsSsaoBlurPs, kNoopFs),
    SHADER("effectsAntialias_ps", kEffectsAntialiasPs, kNoopFs),
    {nullptr, {}},
};

// Any vertex name can be paired with any fragment name from kRendererShaders. Each call creates
// fresh shader objects, even when another program already uses the same vertex shader.
bgfx::ProgramHandle createProgramByName(const std::string& vertexName, const std::string& fragmentName)
{
    // Blobs are chosen for the back end that bgfx is running; only OpenGL and Noop have any in the
    // table.
    bgfx::RendererType::Enum type = bgfx::getRendererType();
    // The name must match a table entry exactly. A name missing from the table, or a back end with
    // no blob, yields no usable shader.
    bgfx::ShaderHandle vsh = bgfx::createEmbeddedShader(kRendererShaders, type, vertexName.c_str());
    bgfx::ShaderHandle fsh = bgfx::createEmbeddedShader(kRendererShaders, type, fragmentName.c_str());
    // Passing true hands both shader handles to the program, which destroys them along with
    // itself, so callers keep only the returned program handle.
    return bgfx::createProgram(vsh, fsh, true);
}
