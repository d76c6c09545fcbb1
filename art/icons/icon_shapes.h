#pragma once
// Signed distances of the shapes the painted icons are drawn from (negative inside).
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace virla::art::icon_shapes {

inline float circle(glm::vec2 p, glm::vec2 c, float r) { return glm::length(p - c) - r; }
// A band of half width `w` along a circle.
inline float ring(glm::vec2 p, glm::vec2 c, float r, float w) { return std::abs(glm::length(p - c) - r) - w; }
// A box of half extents `half`, corners rounded by `radius`, turned by `angle`.
inline float box(glm::vec2 p, glm::vec2 c, glm::vec2 half, float radius = 0.0f, float angle = 0.0f) {
    const float cs = std::cos(angle), sn = std::sin(angle);
    glm::vec2 q = p - c;
    q = glm::vec2(cs * q.x + sn * q.y, -sn * q.x + cs * q.y);
    const glm::vec2 d = glm::abs(q) - half + glm::vec2(radius);
    return glm::length(glm::max(d, glm::vec2(0.0f))) + std::min(std::max(d.x, d.y), 0.0f) - radius;
}

}  // namespace virla::art::icon_shapes
