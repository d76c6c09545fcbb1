/*
 * Packs the lights into a two-row texture that shaders read through global names, and draws one
 * halo instance per lamp. The table is published again on each entry because leaving the tree sets
 * the global count to 0, while the halos are built on the first entry and then kept. Both take
 * their ignition value from the light's index in `lights`, which ties a halo to its table column.
 */
#include "game/scenery/night_lights.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "game/scenery/decor_kit.h"

namespace virla {

NightLights::NightLights(std::string name) : Node3D(std::move(name)) {}

float NightLights::ignition(int index) {
    // Index 0 gives 0.222, 1 gives 0.556 and 2 gives 0.349, so neighbours differ clearly.
    const double v = static_cast<double>(index) * 0.618034 + 0.3;
    return static_cast<float>(0.06 + 0.54 * (v - std::floor(v)));
}

void NightLights::refresh() {
    const int n = static_cast<int>(lights.size());
    // An empty list still gets a texture one column wide; the count of 0 marks it as unused.
    texture_ = Texture::create_half_float(std::max(n, 1), 2);
    for (int i = 0; i < n; ++i) {
        const glm::vec4& l = lights[i];
        const bool lamp = l.w > 0.0f;
        // Higher lights reach further: with the defaults, one at height 3 reaches 2 + 1.1 * 3 =
        // 5.3.
        texture_->set_value(i, 0, {l.x, l.y, l.z, reach.x + reach.y * l.y});
        texture_->set_value(i, 1, {ignition(i), lamp ? energy.x : energy.y, lamp ? flicker.x : flicker.y, 0.0f});
    }
    ShaderGlobals::set(TEXTURE_NAME, texture_);
    ShaderGlobals::set(COUNT_NAME, n);
}

void NightLights::enter_tree() {
    refresh();
    if (built_) return;
    built_ = true;
    build_halos_();
}

void NightLights::exit_tree() { ShaderGlobals::set(COUNT_NAME, 0); }

void NightLights::build_halos_() {
    std::vector<int> lamps;
    for (int i = 0; i < static_cast<int>(lights.size()); ++i)
        if (lights[i].w > 0.0f) lamps.push_back(i);
    // Without lamps no node is made, and halos() stays null.
    if (lamps.empty()) return;
    auto mat = decor::material("glow_sprite");
    mat->set_param("energy", halo_energy);
    mat->set_param("size", 1.0f);
    mat->set_param("ignition", 1.0f);
    mat->set_param("core", halo_core);
    mat->set_param("rays", halo_rays);
    halos_ = decor::instances(this, "Halos", decor::upright_square(), mat, static_cast<int>(lamps.size()));
    halos_->multimesh->use_custom_data = true;
    std::vector<glm::vec3> at;
    for (size_t k = 0; k < lamps.size(); ++k) {
        const glm::vec4& l = lights[lamps[k]];
        halos_->multimesh->set_instance_transform(
            static_cast<int>(k), glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(l)), glm::vec3(l.w)));
        // Uses the index in `lights`, not k: if light 1 is a plain one, the second halo takes
        // ignition(2).
        halos_->multimesh->set_instance_custom_data(static_cast<int>(k), {ignition(lamps[k]), 0.0f, 0.0f, 0.0f});
        at.emplace_back(l);
    }
    const Aabb box = decor::span(at, 2.0f);
    decor::set_bounds(halos_, box.position, box.size);
}

}  // namespace virla
