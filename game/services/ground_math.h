#pragma once
// Vectors on the ground plane: the world's y is up, and walking, facing and reach are
// measured on x and z. Shared by the player, the mobs, the camera and the villagers.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace virla::ground {

inline constexpr float TAU = 6.28318530718f;

// The vector with its height dropped.
inline glm::vec3 flat(const glm::vec3& v) { return {v.x, 0.0f, v.z}; }

// The distance between two points, height left out.
inline float distance(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// The unit ground-plane direction, or zero for a vertical or empty vector.
inline glm::vec3 flat_unit(const glm::vec3& v) {
    const glm::vec3 f = flat(v);
    const float len = glm::length(f);
    return len > 1e-6f ? f / len : glm::vec3(0.0f);
}

// The angle between two vectors, 0 when either is empty.
inline float angle_between(const glm::vec3& a, const glm::vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return 0.0f;
    return std::acos(std::clamp(glm::dot(a / la, b / lb), -1.0f, 1.0f));
}

// A yaw (radians about y) turned toward `want` the short way round, closing the gap by
// 1 - e^(-rate * delta) of it.
inline float turn_yaw(float yaw, float want, double rate, double delta) {
    return yaw + std::remainder(want - yaw, TAU) * static_cast<float>(1.0 - std::exp(-rate * delta));
}

}  // namespace virla::ground
