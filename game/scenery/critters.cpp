/*
 * Turns lists of points into instanced meshes: a multimesh is created through the decor helpers, a
 * transform is written per point, and the bounds are set by hand with room for the motion the
 * shader adds. Butterfly and firefly points are drawn from a seeded generator, so the same
 * settings give the same scatter, while leaves use the points they are given. The public fields
 * feed build and must be filled in before the node enters the world.
 */
#include "game/scenery/critters.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/particles.h"
#include "game/scenery/decor_kit.h"

namespace virla {

Butterflies::Butterflies(std::string name) : InstancedDecor(std::move(name)) {}

std::vector<glm::vec3> Butterflies::layout(int count, float min_radius, float max_radius, uint64_t seed,
                                           const std::vector<KeepOut>& keep_out) {
    std::vector<glm::vec3> out;
    EffectRandom rng(seed);
    // Twenty tries per wanted butterfly, 520 for the default 26, keep the loop finite when the
    // zones cover most of the ring. The result may then hold fewer spots than count, which is why
    // build sizes the mesh by the spots.
    for (int tries = 0; tries < count * 20 && static_cast<int>(out.size()) < count; ++tries) {
        const glm::vec3 p = decor::ring_point(rng, min_radius, max_radius, 0.0f);
        bool free = true;
        for (const KeepOut& k : keep_out) free = free && glm::length(glm::vec2(p.x - k.x, p.z - k.z)) > k.radius;
        if (free) out.push_back(p);
    }
    return out;
}

void Butterflies::build() {
    const std::vector<glm::vec3> spots = layout(count, min_radius, max_radius, random_seed, keep_out);
    mesh_ = decor::instances(this, "Wings", decor::upright_square_hinged(), decor::material("butterflies"),
                             static_cast<int>(spots.size()));
    for (size_t i = 0; i < spots.size(); ++i)
        mesh_->multimesh->set_instance_transform(static_cast<int>(i), glm::translate(glm::mat4(1.0f), spots[i]));
    // The box reaches 4 units past the ring on each side: a max_radius of 36 gives -40 to 40 in x
    // and z, and 0 to 2.5 in height.
    decor::set_bounds(mesh_, {-max_radius - 4.0f, 0.0f, -max_radius - 4.0f},
                      {2.0f * max_radius + 8.0f, 2.5f, 2.0f * max_radius + 8.0f});
}

Fireflies::Fireflies(std::string name) : InstancedDecor(std::move(name)) {}

std::vector<glm::vec3> Fireflies::positions() const {
    if (!spots.empty()) return spots;
    std::vector<glm::vec3> out;
    EffectRandom rng(random_seed);
    for (int i = 0; i < count; ++i) {
        // Position and height come from one generator in turn, so swapping the draws or adding one
        // between them would move the whole scatter for a given seed.
        glm::vec3 p = decor::ring_point(rng, min_radius, max_radius, 0.0f);
        p.y = rng.range(height.x, height.y);  // drawn after the ring point
        out.push_back(p);
    }
    return out;
}

void Fireflies::build() {
    const std::vector<glm::vec3> at = positions();
    auto mat = decor::material("glow_sprite");
    mat->set_param("color", glm::vec3(color.r, color.g, color.b));
    mat->set_param("energy", energy);
    mat->set_param("size", size);
    mat->set_param("wander", wander);
    mat->set_param("blink", blink);
    mesh_ = decor::instances(this, "Glows", decor::upright_square(), mat, static_cast<int>(at.size()));
    for (size_t i = 0; i < at.size(); ++i)
        mesh_->multimesh->set_instance_transform(static_cast<int>(i), glm::translate(glm::mat4(1.0f), at[i]));
    // With no fireflies there are no points to span, so the bounds are left alone.
    if (!at.empty()) {
        // The margin covers the drift and the sprite's size: 0.9 + 0.32 + 1 = 2.22 units with the
        // defaults.
        const Aabb box = decor::span(at, wander + size + 1.0f);
        decor::set_bounds(mesh_, box.position, box.size);
    }
}

FallingLeaves::FallingLeaves(std::string name) : InstancedDecor(std::move(name)) {}

// Neighbouring leaves get phases far apart, so they do not fall in step: indices 0 to 3 give 0,
// 0.618, 0.236 and 0.854.
float FallingLeaves::phase(int index) {
    const double v = static_cast<double>(index) * 0.618;
    return static_cast<float>(v - std::floor(v));
}

void FallingLeaves::build() {
    const int n = static_cast<int>(leaves.size());
    mesh_ = decor::instances(this, "Leaves", decor::upright_square(), decor::material("falling_leaves"), n);
    mesh_->multimesh->use_custom_data = true;
    std::vector<glm::vec3> crowns;
    float top = 0.0f;
    for (int i = 0; i < n; ++i) {
        const glm::vec4& l = leaves[i];
        // The colour list may be shorter than the leaf list; the leaves past its end take the
        // default tint.
        const Color c = i < static_cast<int>(colors.size()) ? colors[i] : DEFAULT_COLOR;
        // The scale acts before the move, so w stretches the instance about its own origin and
        // does not shift the crown point.
        mesh_->multimesh->set_instance_transform(
            i, glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(l)), glm::vec3(1.0f, l.w, 1.0f)));
        // The tint's alpha is dropped, because the fourth slot carries the phase.
        mesh_->multimesh->set_instance_custom_data(i, {c.r, c.g, c.b, phase(i)});
        crowns.emplace_back(l);
        top = std::max(top, l.y);
    }
    if (n > 0) {
        const Aabb box = decor::span(crowns, 3.0f);
        // The box starts at the ground instead of at the crowns, as the leaves fall below their
        // start points. A highest crown at 3.3 gives heights from 0 to 4.3.
        decor::set_bounds(mesh_, {box.position.x, 0.0f, box.position.z}, {box.size.x, top + 1.0f, box.size.z});
    }
}

}  // namespace virla
