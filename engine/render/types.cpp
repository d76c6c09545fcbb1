/*
 * Implements the renderer's colour conversions, box arithmetic, id counter and message output.
 * Boxes are stored as a lower corner plus a size, so the operations that combine boxes or points
 * work on two corners and convert back at the end. The id counter and the message sink are the
 * only state kept between calls.
 */
#include "engine/render/types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace virla {

float srgb_to_linear(float c) {
    // Negative input would make pow return NaN in the other conversion's curve and has no meaning
    // here, so it becomes 0; values above 1 pass through unclamped.
    c = std::max(c, 0.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c) {
    c = std::max(c, 0.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

glm::vec3 srgb_to_linear(const Color& c) { return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)}; }

Color color_lightened(const Color& c, float amount) {
    return Color(c.r + (1.0f - c.r) * amount, c.g + (1.0f - c.g) * amount, c.b + (1.0f - c.b) * amount, c.a);
}

Color color_darkened(const Color& c, float amount) {
    return Color(c.r * (1.0f - amount), c.g * (1.0f - amount), c.b * (1.0f - amount), c.a);
}

// Alpha is blended too, and t is not clamped, so values outside 0..1 extrapolate.
Color color_lerp(const Color& a, const Color& b, float t) { return a + (b - a) * t; }

// A zero-size box still counts as a point: merging with a default Aabb stretches the result to the
// origin.
Aabb Aabb::merged(const Aabb& o) const {
    glm::vec3 lo = glm::min(position, o.position);
    glm::vec3 hi = glm::max(end(), o.end());
    return Aabb{lo, hi - lo};
}

Aabb Aabb::expanded(const glm::vec3& p) const {
    glm::vec3 lo = glm::min(position, p);
    glm::vec3 hi = glm::max(end(), p);
    return Aabb{lo, hi - lo};
}

Aabb Aabb::grown(float by) const { return Aabb{position - glm::vec3(by), size + glm::vec3(2.0f * by)}; }

bool Aabb::intersects(const Aabb& o) const {
    glm::vec3 a1 = end(), b1 = o.end();
    // The comparisons are inclusive, so boxes that only share a face, edge or corner intersect.
    return position.x <= b1.x && o.position.x <= a1.x && position.y <= b1.y && o.position.y <= a1.y &&
           position.z <= b1.z && o.position.z <= a1.z;
}

Aabb Aabb::transformed(const glm::mat4& m) const {
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(-std::numeric_limits<float>::max());
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick the corner: i = 5 (binary 101) gives (size.x, 0, size.z). All
        // eight are needed because a rotation can make any of them the extreme one.
        glm::vec3 c(i & 1 ? size.x : 0.0f, i & 2 ? size.y : 0.0f, i & 4 ? size.z : 0.0f);
        // There is no division by w, so the matrix has to be affine, not a perspective projection.
        glm::vec3 p = glm::vec3(m * glm::vec4(position + c, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Aabb{lo, hi - lo};
}

Aabb Aabb::from_points(const glm::vec3* pts, size_t count) {
    if (count == 0) return Aabb{};
    glm::vec3 lo = pts[0], hi = pts[0];
    for (size_t i = 1; i < count; ++i) {
        lo = glm::min(lo, pts[i]);
        hi = glm::max(hi, pts[i]);
    }
    return Aabb{lo, hi - lo};
}

uint64_t next_render_id() {
    // Incremented before it is returned, so the first id is 1 and 0 is free to mean none.
    static uint64_t counter = 0;
    return ++counter;
}

namespace render_log {
namespace {
Sink& sink() {
    static Sink s;
    return s;
}
}  // namespace
void set_sink(Sink s) { sink() = std::move(s); }
void write(const std::string& line) {
    // An empty std::function tests false, so setting an empty sink brings stderr back.
    if (sink()) {
        sink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}
}  // namespace render_log

}  // namespace virla
