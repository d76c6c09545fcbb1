/*
 * Fills instanced meshes with random placements, once per object, in `build`. Each class seeds its
 * own generator, draws a position, size and turn per instance, and stores them as a transform.
 * Rain and fog sheets are placed inside a box that is also passed to their shader as "box", so
 * placement and shader must use the same size.
 */
#include "game/scenery/weather_matter.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/particles.h"
#include "game/scenery/decor_kit.h"

namespace virla {

namespace {
constexpr float TAU = 6.28318530718f;
// Bounds from a corner and a size: x and z run from -250 to 250, y from -50 to 100. They are far
// wider than the stored placements because the shader moves the instances away from them.
const glm::vec3 WIDE_CORNER{-250.0f, -50.0f, -250.0f}, WIDE_SIZE{500.0f, 150.0f, 500.0f};

// Read from right to left: the flat square is scaled, then turned about the vertical, then moved.
// Scaling first keeps length and width along the sheet's own sides.
glm::mat4 sheet(const glm::vec3& at, float turn, float length, float width) {
    return glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), at), turn, {0, 1, 0}), {length, 1.0f, width});
}
}  // namespace

RainFall::RainFall(std::string name) : InstancedDecor(std::move(name)) {}

void RainFall::build() {
    EffectRandom rng(random_seed);
    auto mat = decor::material("rain");
    mat->set_param("box", BOX);
    mesh_ = decor::instances(this, "Streaks", decor::upright_square(), mat, count);
    for (int i = 0; i < count; ++i) {
        // The order of the rolls is part of the layout: swapping them gives other positions for
        // the same seed.
        const float x = rng.unit() * BOX.x, y = rng.unit() * BOX.y, z = rng.unit() * BOX.z;
        mesh_->multimesh->set_instance_transform(i, glm::translate(glm::mat4(1.0f), {x, y, z}));
    }
    decor::set_bounds(mesh_, WIDE_CORNER, WIDE_SIZE);
}

GroundMist::GroundMist(std::string name) : InstancedDecor(std::move(name)) {}

void GroundMist::build() {
    EffectRandom rng(random_seed);
    mesh_ = decor::instances(this, "Sheets", decor::flat_square(), decor::material("mist"), count);
    for (int i = 0; i < count; ++i) {
        // Every third sheet is high, starting with the first: 8 of the default 22. High ones are
        // shorter, so a rolled length of 10 becomes 6, with a width of 3.6.
        const bool high = i % 3 == 0;
        const glm::vec3 at = decor::ring_point(rng, min_radius, max_radius, high ? heights.y : heights.x);
        const float length = rng.range(size.x, size.y) * (high ? 0.6f : 1.0f);
        const float turn = rng.unit() * TAU;
        mesh_->multimesh->set_instance_transform(i, sheet(at, turn, length, 0.6f * length));
    }
}

FogBanks::FogBanks(std::string name) : InstancedDecor(std::move(name)) {}

void FogBanks::build() {
    EffectRandom rng(random_seed);
    auto mat = decor::material("fog_bank");
    mat->set_param("box", box);
    mesh_ = decor::instances(this, "Sheets", decor::flat_square(), mat, count);
    for (int i = 0; i < count; ++i) {
        const float length = rng.range(size.x, size.y);
        const float turn = rng.unit() * TAU;
        const float x = rng.unit() * box.x;
        const float h = rng.range(heights.x, heights.y);
        // `box` is a ground rectangle, so its `y` is the extent along z; the height comes from
        // `heights`.
        const float z = rng.unit() * box.y;
        mesh_->multimesh->set_instance_transform(i, sheet({x, h, z}, turn, length, 0.65f * length));
    }
    decor::set_bounds(mesh_, WIDE_CORNER, WIDE_SIZE);
}

}  // namespace virla
