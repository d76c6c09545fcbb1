#pragma once
// Small 2D value types of the interface: rectangles, sides, corners, a scale-and-move transform
// and a turn about a point.
#include <algorithm>
#include <cmath>

#include <glm/vec2.hpp>

#include "engine/render/types.h"

namespace virla {

enum Side { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };
enum Corner { CORNER_TOP_LEFT = 0, CORNER_TOP_RIGHT = 1, CORNER_BOTTOM_RIGHT = 2, CORNER_BOTTOM_LEFT = 3 };

struct Rect2 {
    glm::vec2 position{0.0f};
    glm::vec2 size{0.0f};

    Rect2() = default;
    Rect2(glm::vec2 p, glm::vec2 s) : position(p), size(s) {}
    Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}

    glm::vec2 end() const { return position + size; }
    glm::vec2 center() const { return position + size * 0.5f; }
    bool has_point(glm::vec2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    bool intersects(const Rect2& o) const {
        return position.x < o.position.x + o.size.x && o.position.x < position.x + size.x &&
               position.y < o.position.y + o.size.y && o.position.y < position.y + size.y;
    }
    bool encloses(const Rect2& o) const {
        return o.position.x >= position.x && o.position.y >= position.y && o.end().x <= end().x &&
               o.end().y <= end().y;
    }
    Rect2 intersection(const Rect2& o) const {
        glm::vec2 a = glm::max(position, o.position);
        glm::vec2 b = glm::min(end(), o.end());
        return Rect2(a, glm::max(b - a, glm::vec2(0.0f)));
    }
    Rect2 grown(float by) const { return Rect2(position - glm::vec2(by), size + glm::vec2(2.0f * by)); }
    // Grown by a different amount on each side (left, top, right, bottom).
    Rect2 grown_sides(float l, float t, float r, float b) const {
        return Rect2(position - glm::vec2(l, t), size + glm::vec2(l + r, t + b));
    }
    bool operator==(const Rect2&) const = default;
};

// p' = origin + scale * p: the transforms controls use (no rotation).
struct Xform2 {
    glm::vec2 origin{0.0f};
    glm::vec2 scale{1.0f};

    glm::vec2 apply(glm::vec2 p) const { return origin + scale * p; }
    glm::vec2 inverse(glm::vec2 p) const { return (p - origin) / scale; }
    Rect2 apply(const Rect2& r) const { return Rect2(apply(r.position), r.size * scale); }
    // This transform after `inner` (inner is applied first).
    Xform2 operator*(const Xform2& inner) const { return Xform2{apply(inner.origin), scale * inner.scale}; }
};

// A turn of the plane about a point, composable: p' = origin + (x, y) * p, where `x` and `y`
// are where the unit axes go. Positive angles turn clockwise on screen (y points down).
struct Turn2 {
    glm::vec2 x{1.0f, 0.0f};
    glm::vec2 y{0.0f, 1.0f};
    glm::vec2 origin{0.0f};

    // `radians` about `pivot`.
    static Turn2 about(glm::vec2 pivot, float radians) {
        const float c = std::cos(radians), s = std::sin(radians);
        Turn2 t;
        t.x = {c, s};
        t.y = {-s, c};
        t.origin = pivot - (t.x * pivot.x + t.y * pivot.y);
        return t;
    }
    bool identity() const { return x == glm::vec2(1.0f, 0.0f) && y == glm::vec2(0.0f, 1.0f) && origin == glm::vec2(0.0f); }
    glm::vec2 apply(glm::vec2 p) const { return origin + x * p.x + y * p.y; }
    // This turn after `inner` (inner is applied first).
    Turn2 operator*(const Turn2& inner) const {
        Turn2 t;
        t.x = x * inner.x.x + y * inner.x.y;
        t.y = x * inner.y.x + y * inner.y.y;
        t.origin = apply(inner.origin);
        return t;
    }
};

}  // namespace virla
