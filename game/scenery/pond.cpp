/*
 * Builds the water surface, its collision hull and the lily pads on the first entry into the tree.
 * All three follow the same closed shore curve, so a change to `edge_of` moves them together. Lily
 * positions come from a fixed seed, which makes the layout repeatable for the same settings.
 */
#include "game/scenery/pond.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/collision_object.h"
#include "engine/physics/shape.h"
#include "engine/render/particles.h"
#include "game/scenery/decor_kit.h"

namespace virla {

namespace {
constexpr float TAU = 6.28318530718f;
}

Pond::Pond(std::string name) : Node3D(std::move(name)) {}

glm::vec2 Pond::edge_of(const glm::vec2& radii, float a) {
    // Whole multiples of `a` close the curve, and the factor stays between 0.87 and 1.13. At a = 0
    // it is about 1.11, so a half-axis of 6 reaches 6.68.
    const float wobble = 1.0f + 0.08f * std::sin(2.0f * a + 1.0f) + 0.05f * std::sin(3.0f * a + 2.0f);
    return glm::vec2(std::cos(a) * radii.x, std::sin(a) * radii.y) * wobble;
}

float Pond::shore_value(float fraction, float edge_length, float shore_width) {
    // Also keeps a zero width out of the division below. Otherwise, with fraction 0.75, edge
    // length 6 and width 3, the corner is 1.5 from the shore and gets 0.5.
    if (shore_width <= 0.0f) return fraction;
    return std::clamp(1.0f - (1.0f - fraction) * edge_length / shore_width, 0.0f, 1.0f);
}

std::vector<glm::vec3> Pond::collision_points() const {
    std::vector<glm::vec3> pts;
    for (int i = 0; i < COLLISION_POINTS; ++i) {
        const glm::vec2 e = edge(TAU * i / COLLISION_POINTS);
        // The height span is fixed and does not follow water_level.
        pts.emplace_back(e.x, -0.3f, e.y);
        pts.emplace_back(e.x, 1.6f, e.y);
    }
    return pts;
}

void Pond::enter_tree() {
    if (built_) return;
    built_ = true;

    Surface s;
    auto corner = [&](float a, float fraction) {
        const glm::vec2 e = edge(a);
        const glm::vec2 p = e * fraction;
        s.positions.emplace_back(p.x, water_level, p.y);
        s.uvs.emplace_back(shore_value(fraction, glm::length(e), shore_width), 0.0f);
    };
    for (int k = 0; k < RINGS; ++k) {
        // In ring 0 the inner corners all fall on the centre, so the second triangle of each
        // segment has no area there.
        const float inner = static_cast<float>(k) / RINGS, outer = static_cast<float>(k + 1) / RINGS;
        for (int i = 0; i < SEGMENTS; ++i) {
            const float a0 = TAU * i / SEGMENTS, a1 = TAU * (i + 1) / SEGMENTS;
            corner(a0, inner);
            corner(a0, outer);
            corner(a1, outer);
            corner(a0, inner);
            corner(a1, outer);
            corner(a1, inner);
        }
    }
    // The surface is level, so one upward normal fits every corner, including those of the flat
    // triangles at the centre.
    s.normals.assign(s.positions.size(), glm::vec3(0, 1, 0));
    water_ = make_child<MeshInstance3D>("Water");
    water_->mesh = Mesh::from_surface(std::move(s));
    water_->material_override = decor::material("water");
    water_->cast_shadow = false;

    auto* body = make_child<StaticBody3D>("WaterCollision");
    body->make_child<CollisionShape3D>("Shape", Shape3D::convex(collision_points()));

    EffectRandom rng(LILY_SEED);
    lilies_ = decor::instances(this, "Lilies", decor::flat_square(0.9f), decor::material("lily_pads"), lily_count);
    for (int i = 0; i < lily_count; ++i) {
        // The order of draws is part of the layout: adding or moving one changes the pads that
        // follow.
        const float angle = rng.unit() * TAU;
        const glm::vec2 at = edge(angle) * rng.range(0.45f, 0.78f);
        const float turn = rng.unit() * TAU;
        const float size = rng.range(0.6f, 1.15f);
        // The small lift keeps the pads from coinciding with the water surface.
        glm::mat4 m = glm::translate(glm::mat4(1.0f), {at.x, water_level + 0.015f, at.y});
        // Size and turn apply around the pad's own centre, before the move to its spot.
        m = glm::scale(glm::rotate(m, turn, {0, 1, 0}), glm::vec3(size));
        lilies_->multimesh->set_instance_transform(i, m);
    }
}

}  // namespace virla
