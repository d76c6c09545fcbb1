/*
 * Computes the kitten's atlas colours and mask values from a region and a local point (a, s), and
 * bakes them into two shared textures. For each texel, region_at() turns the texture coordinate
 * back into region and point, the inverse of uv(), and paint_at() or mask_at() evaluates it. Both
 * take light fur and stripes from fur_of() and the eye from eye_color(), so a stripe in the colour
 * sits where the mask marks one. Noise seeds are fixed, so the result is the same on each run.
 */
#include "art/kitten/kitten_paint.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace virla::art {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr int GRID = 4;
// Six texels on each side of a 128-texel cell: 6 / 128 = 0.046875. region_at() repeats the edge
// colour there, which keeps texture filtering from pulling in a neighbouring cell.
constexpr float PAD = 6.0f / (KittenPaint::SIZE / GRID);  // share of a cell left as border

// Rises smoothly from 0 at e0 to 1 at e1. Passing e0 above e1 gives a falling edge: ss(0.2, 0.14,
// 0.17) is 0.5, and x at or below 0.14 gives 1. The edges must differ, or this divides by zero.
float ss(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

glm::vec3 c3(const float* c) { return glm::vec3(c[0], c[1], c[2]); }

float hash2(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Smooth value noise, periodic in a over `period` cells.
float noise(float a, float s, int period, int seed) {
    float x = a * period, y = s * period;
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    // Wrapping i makes the column at a = 1 the same as at a = 0, so the pattern closes around the
    // part; adding period again handles a negative i. j is not wrapped, so s = 0 and s = 1 need
    // not match.
    auto h = [&](int i, int j) { return hash2(((i % period) + period) % period, j, seed); };
    float u = fx * fx * (3 - 2 * fx), v = fy * fy * (3 - 2 * fy);
    return glm::mix(glm::mix(h(x0, y0), h(x0 + 1, y0), u), glm::mix(h(x0, y0 + 1), h(x0 + 1, y0 + 1), u), v);
}

// Distance from the front line (a = 0.5) around a part, 0 front .. 0.5 back.
float from_front(float a) { return std::abs(a - 0.5f); }

struct Fur {
    float light = 0.0f;   // 0 dark fur .. 1 light fur
    float stripe = 0.0f;  // stripe amount
    float shade = 1.0f;   // painted shading
};

Fur fur_of(FurRegion r, float a, float s) {
    Fur f;
    const float ff = from_front(a);
    switch (r) {
        case FurRegion::TORSO: {
            // Half-width of the light belly, measured in a from the front line: 0.065 at s = 0,
            // widening to 0.2 at s = 1.
            float w = 0.13f + 0.07f * ss(0.45f, 0.85f, s);
            w *= ss(0.0f, 0.15f, s) * 0.5f + 0.5f;
            f.light = ss(w + 0.04f, w - 0.04f, ff);
            // Three whole waves fit around the body, so the bent bands meet at the back seam; a
            // fractional count would break them there.
            float phase = s * 5.5f + 0.18f * std::sin(a * 2.0f * PI * 3.0f);
            float band = ss(0.45f, 0.75f, std::sin(2.0f * PI * phase));
            float dorsal = ss(0.44f, 0.49f, ff) * 0.8f;
            f.stripe = std::max(band * ss(0.2f, 0.28f, ff), dorsal) * (1.0f - f.light);
            f.shade = 0.9f + 0.1f * s;
            break;
        }
        case FurRegion::HEAD: {
            float muzzle = ss(0.2f, 0.14f, ff) * ss(0.52f, 0.4f, s);
            f.light = std::max(muzzle, ss(0.2f, 0.1f, s));
            // Puts the three strokes at a = 0.419, 0.5 and 0.581, since 0.62 * 0.13 = 0.081. The
            // product after the loop confines them to s between 0.66 and 0.95.
            float x = (a - 0.5f) / 0.13f;
            float m = 0.0f;
            for (float c : {-0.62f, 0.0f, 0.62f}) m = std::max(m, ss(0.16f, 0.08f, std::abs(x - c)));
            m *= ss(0.66f, 0.72f, s) * ss(0.95f, 0.86f, s) * ss(1.2f, 0.9f, std::abs(x));
            float cheek = 0.0f;
            for (float c : {0.42f, 0.5f}) cheek = std::max(cheek, ss(0.025f, 0.012f, std::abs(s - c)));
            cheek *= ss(0.2f, 0.24f, ff) * ss(0.34f, 0.3f, ff);
            float back = ss(0.3f, 0.45f, std::sin(2.0f * PI * s * 4.5f)) * ss(0.28f, 0.36f, ff) * ss(0.45f, 0.6f, s);
            f.stripe = std::max({m, cheek, back}) * (1.0f - f.light);
            f.shade = 0.92f + 0.08f * s;
            break;
        }
        case FurRegion::TAIL:
            f.light = ss(0.8f, 0.86f, s);
            f.stripe = ss(0.2f, 0.5f, std::sin(2.0f * PI * s * 6.5f)) * ss(0.08f, 0.14f, s) * (1.0f - f.light);
            break;
        case FurRegion::ARM:
        case FurRegion::LEG:
            f.light = ss(0.72f, 0.8f, s);
            // Needs no 1 - light factor: the stripes have faded out at s = 0.68, before light fur
            // starts at 0.72.
            f.stripe = ss(0.3f, 0.6f, std::sin(2.0f * PI * (s * 4.0f + 0.1f))) * ss(0.12f, 0.2f, s) *
                       ss(0.68f, 0.6f, s) * ss(0.12f, 0.22f, ff);
            break;
        case FurRegion::FOOT:
        case FurRegion::MUZZLE:
            f.light = 1.0f;
            break;
        case FurRegion::EAR:
        case FurRegion::TUFT:
            f.shade = 0.9f + 0.1f * s;
            break;
        default:
            break;
    }
    return f;
}

bool is_fur(FurRegion r) {
    return r != FurRegion::EYE && r != FurRegion::EAR_INNER && r != FurRegion::NOSE && r != FurRegion::LASH;
}

// Here a and s are flat coordinates across the eye, not an unwrap around it. *iris is written on
// every path and is 0 on the rim and in the pupil.
glm::vec3 eye_color(float a, float s, float* iris) {
    float x = a * 2.0f - 1.0f, y = s * 2.0f - 1.0f;
    float r = std::sqrt(x * x + y * y * 0.92f);
    *iris = 0.0f;
    glm::vec3 rim(0.07f, 0.05f, 0.06f);
    if (r > 0.93f) return rim;
    glm::vec3 col;
    if (r < 0.46f) {
        col = glm::vec3(0.05f, 0.04f, 0.07f);
    } else {
        glm::vec3 top(0.66f, 0.4f, 0.12f), bottom(0.98f, 0.76f, 0.32f);
        col = glm::mix(bottom, top, ss(-0.8f, 0.8f, y));
        col = glm::mix(col, col * 0.7f, ss(0.78f, 0.92f, r));
        *iris = ss(0.44f, 0.5f, r) * ss(0.95f, 0.9f, r);
    }
    float hi = ss(0.25f, 0.2f, glm::length(glm::vec2(x + 0.3f, y - 0.34f)));
    float lo = ss(0.12f, 0.08f, glm::length(glm::vec2(x - 0.32f, y + 0.3f)));
    // The highlights are also cut out of the iris amount, so recolouring by the mask leaves them
    // white.
    float h = std::max(hi, lo);
    *iris *= 1.0f - h;
    return glm::mix(col, glm::vec3(1.0f), h);
}

// The region of a cell index and the local point of a texel centre.
bool region_at(float u, float v, FurRegion* r, float* a, float* s) {
    int cx = std::clamp(static_cast<int>(u * GRID), 0, GRID - 1);
    int cy = std::clamp(static_cast<int>(v * GRID), 0, GRID - 1);
    int idx = cy * GRID + cx;
    // The regions fill cells 0 to 12 of 16. For cells 13 to 15 the outputs stay unwritten, so
    // callers must check the result first. The test relies on LASH being the last enumerator.
    if (idx > static_cast<int>(FurRegion::LASH)) return false;
    *r = static_cast<FurRegion>(idx);
    float lu = u * GRID - cx, lv = v * GRID - cy;
    *a = std::clamp((lu - PAD) / (1.0f - 2.0f * PAD), 0.0f, 1.0f);
    *s = std::clamp((lv - PAD) / (1.0f - 2.0f * PAD), 0.0f, 1.0f);
    return true;
}

}  // namespace

// The middle of HEAD (index 1, so column 1, row 0) maps to (1.5 / 4, 0.5 / 4) = (0.375, 0.125).
// Clamping keeps stray points out of the border.
glm::vec2 KittenPaint::uv(FurRegion region, float a, float s) {
    int idx = static_cast<int>(region);
    int cx = idx % GRID, cy = idx / GRID;
    a = std::clamp(a, 0.0f, 1.0f);
    s = std::clamp(s, 0.0f, 1.0f);
    return glm::vec2((cx + PAD + a * (1.0f - 2.0f * PAD)) / GRID, (cy + PAD + s * (1.0f - 2.0f * PAD)) / GRID);
}

glm::vec4 KittenPaint::paint_at(FurRegion r, float a, float s) {
    if (r == FurRegion::EYE) {
        float iris;
        return glm::vec4(eye_color(a, s, &iris), 1.0f);
    }
    if (r == FurRegion::EAR_INNER) return glm::vec4(glm::mix(glm::vec3(0.96f, 0.66f, 0.7f), c3(LIGHT), ss(0.5f, 1.0f, s) * 0.3f), 1);
    if (r == FurRegion::NOSE) return glm::vec4(0.9f, 0.5f, 0.58f, 1.0f);
    if (r == FurRegion::LASH) return glm::vec4(0.08f, 0.06f, 0.06f, 1.0f);
    Fur f = fur_of(r, a, s);
    glm::vec3 col = glm::mix(c3(DARK), c3(LIGHT), f.light);
    col = glm::mix(col, c3(STRIPE), f.stripe);
    float grain = 0.96f + 0.08f * noise(a, s, 24, 7);
    return glm::vec4(glm::clamp(col * f.shade * grain, 0.0f, 1.0f), 1.0f);
}

glm::vec4 KittenPaint::mask_at(FurRegion r, float a, float s) {
    if (r == FurRegion::EYE) {
        float iris;
        eye_color(a, s, &iris);
        return glm::vec4(0.0f, 0.0f, iris, 0.0f);
    }
    if (!is_fur(r)) return glm::vec4(0.0f);
    Fur f = fur_of(r, a, s);
    // The seed differs per region, so parts don't share one patch layout. Noise below 0.5 gives no
    // patch, above 0.62 a full one.
    float patch = ss(0.5f, 0.62f, noise(a, s, 5, static_cast<int>(r) + 3));
    // Patches sit on the back and head more than on the belly.
    patch *= 1.0f - f.light * 0.6f;
    return glm::vec4(f.stripe, patch, 0.0f, 1.0f);
}

TexturePtr KittenPaint::painted() {
    // Built once, on the first call. The pointer is on the heap and never deleted, so this
    // reference still holds the texture while static objects are destroyed at exit.
    static TexturePtr& t = *new TexturePtr([] {
        auto tex = Texture::generate(SIZE, SIZE, [](float u, float v) {
            FurRegion r;
            float a, s;
            if (!region_at(u, v, &r, &a, &s)) return Color(c3(DARK), 1.0f);
            return Color(paint_at(r, a, s));
        });
        tex->mipmaps = true;
        return tex;
    }());
    return t;
}

TexturePtr KittenPaint::mask() {
    static TexturePtr& t = *new TexturePtr([] {
        auto tex = Texture::generate(SIZE, SIZE, [](float u, float v) {
            FurRegion r;
            float a, s;
            if (!region_at(u, v, &r, &a, &s)) return Color(0.0f, 0.0f, 0.0f, 1.0f);
            return Color(mask_at(r, a, s));
        });
        tex->mipmaps = true;
        return tex;
    }());
    return t;
}

}  // namespace virla::art
