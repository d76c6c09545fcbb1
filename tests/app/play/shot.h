/*
 * Holds a captured RGBA picture and reduces boxes of it to numbers a render check can compare: a
 * mean colour, the share of pixels a predicate accepts, or the mean difference from a second
 * picture. Boxes are fractions of the width and height, so checks don't depend on resolution.
 * Their edges are truncated to whole pixels and clamped to the picture, with the far edge
 * excluded. The measures read pixels through `at`, with channels from 0 to 1.
 */
#pragma once
// A captured picture and the measures the render checks use.
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace virla::test {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

struct Shot {
    std::vector<uint8_t> rgba;
    glm::ivec2 size{0};
    Rgb at(int x, int y) const {
        // Rows are packed with four bytes a pixel: in a picture 10 wide, (3, 2) starts at byte (2
        // * 10 + 3) * 4 = 92. There is no bounds check, so x and y must lie inside the picture.
        const size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
        return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f};
    }
    // Mean colour of a box given in shares of the picture (rows top first).
    Rgb mean(float x0, float y0, float x1, float y1) const {
        Rgb m;
        int n = 0;
        for (int y = std::max(0, int(y0 * size.y)); y < std::min(size.y, int(y1 * size.y)); ++y)
            for (int x = std::max(0, int(x0 * size.x)); x < std::min(size.x, int(x1 * size.x)); ++x, ++n) {
                const Rgb c = at(x, y);
                m.r += c.r, m.g += c.g, m.b += c.b;
            }
        // A box that covers no pixel gives black instead of dividing by zero.
        return n ? Rgb{m.r / n, m.g / n, m.b / n} : m;
    }
    template <class F>
    float share(float x0, float y0, float x1, float y1, F pred) const {
        int hit = 0, n = 0;
        for (int y = std::max(0, int(y0 * size.y)); y < std::min(size.y, int(y1 * size.y)); ++y)
            for (int x = std::max(0, int(x0 * size.x)); x < std::min(size.x, int(x1 * size.x)); ++x, ++n)
                hit += pred(at(x, y));
        return n ? float(hit) / n : 0.0f;
    }
};

// The ratios test hue rather than brightness: (0.8, 0.5, 0.3) passes, since 0.8 > 0.625 and 0.5 >
// 0.36, while white fails because red doesn't exceed green.
inline bool orange(const Rgb& c) { return c.r > 0.45f && c.r > c.g * 1.25f && c.g > c.b * 1.2f; }

// Mean per-pixel colour difference of two pictures over a box.
inline float difference(const Shot& a, const Shot& b, float x0, float y0, float x1, float y1) {
    double sum = 0;
    int n = 0;
    // The box is measured on `a` and `b` is read at the same pixel coordinates, so `b` must
    // contain them too.
    for (int y = std::max(0, int(y0 * a.size.y)); y < std::min(a.size.y, int(y1 * a.size.y)); ++y)
        for (int x = std::max(0, int(x0 * a.size.x)); x < std::min(a.size.x, int(x1 * a.size.x)); ++x, ++n) {
            const Rgb p = a.at(x, y), q = b.at(x, y);
            sum += (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b)) / 3.0;
        }
    return n ? float(sum / n) : 0.0f;
}

}  // namespace virla::test
