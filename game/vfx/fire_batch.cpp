/*
 * Turns a list of fire spots into one multimesh of scaled quads, in which each flame, glow, ember
 * or smoke puff is an instance told apart by its custom data. Settings are plain fields read by
 * build(), which runs on entering the tree, so later changes show only after another build(). The
 * campfire fills those fields from its preset, lets the base class build, then adds a light and a
 * looping sound once. After that its process step rewrites the light's energy from the time of day
 * and a flicker.
 */
#include "game/vfx/fire_batch.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/audio/audio_streams.h"
#include "game/services/settings.h"
#include "game/services/world_clock.h"

namespace virla {

namespace {
// Subtracting the floor keeps the result non-negative for negative input too: -0.25 gives 0.75.
float fract(double v) { return static_cast<float>(v - std::floor(v)); }
}  // namespace

FireBatch::FireBatch(std::string name) : Node3D(std::move(name)) {}

std::unique_ptr<FireBatch> FireBatch::create(const std::string& preset, const std::vector<glm::vec3>& bases) {
    auto it = PRESETS.find(preset);
    if (it == PRESETS.end()) return nullptr;
    std::string name = preset;
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    auto batch = std::make_unique<FireBatch>(name + "Fires");
    const Preset& p = it->second;
    // The preset's size travels in w, where build() uses it to scale offsets and quads. Nothing is
    // built yet; that happens when the batch enters the tree.
    for (const glm::vec3& b : bases) batch->spots.push_back(glm::vec4(b, p.size));
    batch->embers = p.embers;
    batch->wisps = p.wisps;
    batch->smoke_puffs = p.smoke;
    batch->ground_glow = p.ground_glow;
    return batch;
}

void FireBatch::enter_tree() { build(); }

void FireBatch::build() {
    material = FxKit::shader_material(SHADER, shader_overrides);

    struct Item {
        glm::vec3 at;
        glm::vec2 size;
        float kind, seed, param, night;
    };
    std::vector<Item> ground, glows, smoke, back, wisp, front, ember;
    for (size_t i = 0; i < spots.size(); ++i) {
        glm::vec3 b(spots[i]);
        float w = spots[i].w;
        // Steps of the golden ratio's fraction keep the seeds of neighbouring fires far apart:
        // spots 0, 1 and 2 get about 0.13, 0.75 and 0.37.
        float s = fract(0.6180339 * static_cast<double>(i) + 0.13);
        float night = 0.0f;
        // The added 0.02 keeps an ignite_at entry of 0 distinct from the plain 0 of a batch
        // without night_only. Spots beyond the end of ignite_at get 0.04.
        if (night_only) night = 0.02f + (i < ignite_at.size() ? ignite_at[i] : 0.02f);
        auto item = [&](float up, float wide, float high, int kind, double seed, float param) {
            // Dividing by KINDS maps the piece numbers 0 to 5 onto 0 to 1, so GLOW is 0, FLAMES
            // 0.4 and GROUND 1. A new piece number needs KINDS to follow.
            return Item{b + glm::vec3(0.0f, up * w, 0.0f), glm::vec2(wide * w, high * w), static_cast<float>(kind) / KINDS,
                        fract(seed), param, night};
        };
        if (flames) {
            glows.push_back(item(0.55f, 2.8f, 2.8f, GLOW, s, 1.0f));
            glows.push_back(item(0.3f, 1.1f, 1.1f, GLOW, s + 0.5, 0.8f));
            back.push_back(item(0.0f, 1.45f, 1.75f, FLAMES, s, 0.0f));
            front.push_back(item(0.02f, 0.95f, 1.15f, FLAMES, s + 0.37, 0.5f));
            for (int e = 0; e < embers; ++e) ember.push_back(item(0.25f, 1.0f, 1.0f, EMBER, s + 0.2718 * e, 0.0f));
            // Wisps of one fire are spaced evenly through the seed cycle; with 4 they lie 0.25
            // apart. With 0 wisps the loop body, and so the division, never runs.
            for (int k = 0; k < wisps; ++k)
                wisp.push_back(item(0.0f, 1.0f, 1.0f, WISP, s + static_cast<double>(k) / wisps, 0.0f));
            if (ground_glow) ground.push_back(item(0.0f, 2.6f, 2.6f, GROUND, s, 0.0f));
        }
        // Smoke does not depend on flames, so a batch can consist of smoke alone.
        for (int p = 0; p < smoke_puffs; ++p)
            smoke.push_back(item(1.25f, 1.0f, 1.0f, SMOKE, static_cast<double>(p) / smoke_puffs + 0.1 * s, 0.0f));
    }

    multimesh_ = std::make_shared<MultiMesh>();
    multimesh_->mesh = FxKit::quad_mesh();
    multimesh_->use_colors = false;
    multimesh_->use_custom_data = true;
    int count = 0;
    for (auto* list : {&ground, &glows, &smoke, &back, &wisp, &front, &ember}) count += static_cast<int>(list->size());
    multimesh_->set_instance_count(count);
    int n = 0;
    // Must list the same groups as the counting loop above, or n would no longer match the
    // instance count. The order fixes the instance indices, from ground pieces up to embers.
    for (auto* list : {&ground, &glows, &smoke, &back, &wisp, &front, &ember}) {
        for (const Item& it : *list) {
            glm::mat4 m = glm::translate(glm::mat4(1.0f), it.at);
            m = glm::scale(m, glm::vec3(it.size.x, it.size.y, 1.0f));
            multimesh_->set_instance_transform(n, m);
            multimesh_->set_instance_custom_data(n, glm::vec4(it.kind, it.seed, it.param, it.night));
            ++n;
        }
    }

    if (!spots.empty()) {
        glm::vec3 lo(spots[0]), hi(spots[0]);
        float big = 0.0f;
        for (const glm::vec4& sp : spots) {
            lo = glm::min(lo, glm::vec3(sp));
            hi = glm::max(hi, glm::vec3(sp));
            big = std::max(big, sp.w);
        }
        float rise = smoke_puffs > 0 ? 6.0f : 3.0f;
        // The padding grows with the largest fire. One fire of size 1 at the origin with smoke
        // gets a box from (-3, -0.5, -3) to (3, 6.5, 3).
        lo -= glm::vec3(3.0f * big, 0.5f * big, 3.0f * big);
        hi += glm::vec3(3.0f * big, (rise + 0.5f) * big, 3.0f * big);
        multimesh_->set_custom_aabb(Aabb{lo, hi - lo});
    } else {
        multimesh_->set_custom_aabb(Aabb{});
    }

    // On a rebuild the previous child is freed first, so fires are not drawn twice. Pointers taken
    // earlier from mesh_object() are invalid from here on.
    if (mesh_object_) {
        mesh_object_->free_now();
        mesh_object_ = nullptr;
    }
    auto mm = std::make_unique<MultiMeshInstance3D>("Fires");
    mm->multimesh = multimesh_;
    mm->material_override = material;
    mm->cast_shadow = false;
    mesh_object_ = add_child(std::move(mm));
}

// --- Campfire ---

Campfire::Campfire() : FireBatch("Campfire") {}

FxKit::Params Campfire::campfire_overrides() {
    return {{"smoke_fire_lit", 1.0f},
            {"smoke_size", glm::vec2(0.3f, 1.15f)},
            {"smoke_opacity", 0.5f},
            {"smoke_rate", 0.1f},
            {"smoke_rise", 3.2f}};
}

float Campfire::flicker_at(float t, float jitter) {
    // The two sines and a jitter within 0.05 keep the factor between 0.71 and 1.29.
    return 1.0f + 0.15f * std::sin(9.0f * t) + 0.09f * std::sin(23.0f * t) + jitter;
}

float Campfire::energy_for(float night, float flicker, float day_energy, float night_energy) {
    // Halfway into night with flicker 1, the default energies give 0.5 + 1.2 * 0.5 = 1.1.
    return (day_energy + (night_energy - day_energy) * night) * flicker;
}

void Campfire::enter_tree() {
    const Preset& p = PRESETS.at("campfire");
    // These assignments must precede the base call, which builds from them. They replace values
    // set by the caller; size is the one to set beforehand.
    spots = {glm::vec4(0.0f, 0.0f, 0.0f, size)};
    smoke_puffs = p.smoke;
    embers = p.embers;
    wisps = p.wisps;
    ground_glow = p.ground_glow;
    shader_overrides = campfire_overrides();
    FireBatch::enter_tree();
    // Entering the tree again rebuilds the fire but must not add a second sound and light.
    if (set_up_) return;
    set_up_ = true;
    auto crackle = std::make_unique<AudioSource3D>("Crackle");
    crackle->stream = AudioStreams::load(SOUND);
    crackle->bus = Settings::BUS_AMBIENCE;
    crackle->unit_size = SOUND_UNIT_SIZE;
    crackle->max_distance = SOUND_DISTANCE;
    crackle->loop = true;
    crackle->autoplay = true;
    sound_ = add_child(std::move(crackle));
    auto light = std::make_unique<OmniLight3D>("Light");
    light->color = LIGHT_COLOR;
    light->range = 7.0f * size;
    light->energy = light_energy_day;
    light->set_position(glm::vec3(0.0f, 0.6f * size, 0.0f));
    light_ = add_child(std::move(light));
}

void Campfire::process(double delta) {
    t_ += delta;
    // Without a world clock the fire keeps its day energy.
    float night = WorldClock::instance ? 1.0f - static_cast<float>(WorldClock::instance->day_amount()) : 0.0f;
    float jitter = random_.range(-0.05f, 0.05f);
    if (light_)
        light_->energy = energy_for(night, flicker_at(static_cast<float>(t_), jitter), light_energy_day,
                                    light_energy_night);
}

}  // namespace virla
