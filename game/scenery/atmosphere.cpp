/*
 * Builds the region's atmosphere as one subtree and links its parts to each other. Props are
 * recognised by pieces of their asset path and turned into light points, zones closed to
 * butterflies and leaf sources. Nodes that need settings are created, filled in and then added,
 * because the decor builds its mesh from those settings on entering the world. Weather is made
 * before day-night and ambience, since both are given a pointer to it.
 */
#include "game/scenery/atmosphere.h"

#include <cmath>

#include "core/util/log.h"
#include "engine/render/nodes.h"
#include "game/scenery/ambience.h"
#include "game/scenery/critters.h"
#include "game/scenery/day_night.h"
#include "game/scenery/night_lights.h"
#include "game/scenery/pond.h"
#include "game/scenery/weather.h"
#include "game/scenery/weather_matter.h"

namespace virla {

namespace {

bool has(const std::string& path, const char* part) { return path.find(part) != std::string::npos; }

// Fires and lit windows of the village: braziers carry a halo, the campfire and the windows
// only light their surroundings.
std::vector<glm::vec4> village_lights(const std::vector<PlacedProp>& village) {
    // An entry is a position with the halo in w, where 0 means light without a halo. The separate
    // first pass puts the braziers ahead of the other lights.
    std::vector<glm::vec4> out;
    for (const auto& p : village) {
        if (has(p.path, "brazier")) out.emplace_back(p.position.x, 1.3f * p.scale, p.position.z, 1.1f);
    }
    for (const auto& p : village) {
        if (has(p.path, "campfire")) out.emplace_back(p.position.x, 0.6f, p.position.z, 0.0f);
        if (has(p.path, "house_cottage")) {
            // The door side faces the plaza.
            const glm::vec3 in = -glm::normalize(glm::vec3(p.position.x, 0.0f, p.position.z));
            // Steps 2.6 units from the house toward the origin: a cottage at (10, 0, 0) gets its
            // light at (7.4, 1.5, 0).
            const glm::vec3 at = p.position + in * 2.6f;
            out.emplace_back(at.x, 1.5f, at.z, 0.0f);
        }
    }
    return out;
}

// Leaves fall from the crowns of the broad trees in and near the village.
void tree_leaves(FallingLeaves* leaves, const Atmosphere::Layout& layout) {
    const Color tints[] = {{0.92f, 0.68f, 0.22f, 1}, {0.86f, 0.45f, 0.18f, 1}, {0.62f, 0.72f, 0.25f, 1},
                           {0.95f, 0.82f, 0.35f, 1}};
    // Counts leaves across all the trees, not per tree, so the tints shift along: the first tree
    // gets tints 0, 1, 2 and the second 3, 0, 1.
    int k = 0;
    auto add = [&](const PlacedProp& p) {
        if (!has(p.path, "CommonTree")) return;
        const float r = glm::length(glm::vec2(p.position.x, p.position.z));
        if (r > 62.0f) return;
        for (int i = 0; i < 3; ++i, ++k) {
            // Steps of 2.1 radians, about 120 degrees, spread the three leaves round the trunk,
            // turned with the tree's yaw. The crown height goes in twice, as y and as the w that
            // FallingLeaves uses for vertical scale.
            const float a = p.yaw + i * 2.1f;
            const float crown = 3.3f * p.scale;
            leaves->leaves.emplace_back(p.position.x + std::sin(a) * 1.1f * p.scale, crown,
                                        p.position.z + std::cos(a) * 1.1f * p.scale, crown);
            leaves->colors.push_back(tints[k % 4]);
        }
    };
    for (const auto* props : {layout.village, layout.forest})
        if (props)
            for (const auto& p : *props) add(p);
}

}  // namespace

Atmosphere Atmosphere::add_to(Node3D* region, const Layout& layout) {
    Atmosphere a;
    // Without a region the result holds null pointers throughout, so callers must check before
    // using a part.
    if (!region) return a;
    static const std::vector<PlacedProp> none;
    const std::vector<PlacedProp>& village = layout.village ? *layout.village : none;
    a.root = region->make_child<Node3D>(NODE_NAME);
    // A child that is missing or of another type gives null here; DayNight skips a light or
    // environment it does not have.
    auto* env = dynamic_cast<WorldEnvironment*>(region->find_child("Ambiente"));
    auto* sun = dynamic_cast<DirectionalLight3D*>(region->find_child("Sol"));
    // The material starts without values; DayNight writes its sky parameters at each update.
    if (env) env->environment->sky_material = ShaderMaterial::make(Shader::load(SKY_SHADER));

    // The old flat lake gives way to the pond's water.
    if (Node* ground = region->find_child("Suelo"))
        if (auto* lake = dynamic_cast<Node3D*>(ground->find_child("Lago"))) lake->set_visible(false);
    auto pond = std::make_unique<Pond>("Estanque");
    pond->radii = layout.pond_radii;
    pond->lily_count = 22;
    // Just x and z of the pond centre count; the water is set slightly above y = 0 whatever height
    // the layout gives.
    pond->set_position({layout.pond_center.x, 0.03f, layout.pond_center.z});
    a.pond = a.root->add_child(std::move(pond));

    a.rain = a.root->make_child<RainFall>("Lluvia");
    a.rain->set_visible(false);
    auto weather = std::make_unique<Weather>("Clima");
    weather->rain_node = a.rain;
    a.weather = a.root->add_child(std::move(weather));
    a.mist = a.root->make_child<GroundMist>("Bruma");

    auto lights = std::make_unique<NightLights>("LucesAldea");
    lights->lights = village_lights(village);
    a.lights = a.root->add_child(std::move(lights));

    auto butterflies = std::make_unique<Butterflies>("Mariposas");
    // The zones must be in place before add_child, as the butterflies choose their spots when they
    // are built.
    for (const auto& p : village)
        if (has(p.path, "house_cottage")) butterflies->keep_out.push_back({p.position.x, p.position.z, 4.0f});
    a.butterflies = a.root->add_child(std::move(butterflies));
    a.fireflies = a.root->make_child<Fireflies>("Luciernagas");
    auto pond_flies = std::make_unique<Fireflies>("LuciernagasEstanque");
    pond_flies->count = 40;
    pond_flies->min_radius = 3.0f;
    pond_flies->max_radius = 17.0f;
    pond_flies->height = {0.3f, 1.6f};
    // A seed other than the default gives this ring its own scatter instead of a scaled copy of
    // the village fireflies.
    pond_flies->random_seed = 9;
    pond_flies->set_position({layout.pond_center.x, 0.0f, layout.pond_center.z});
    a.pond_fireflies = a.root->add_child(std::move(pond_flies));
    auto leaves = std::make_unique<FallingLeaves>("Hojas");
    tree_leaves(leaves.get(), layout);
    a.leaves = a.root->add_child(std::move(leaves));

    auto day_night = std::make_unique<DayNight>("DiaNoche");
    day_night->sun = sun;
    day_night->world = env;
    day_night->weather = a.weather;
    day_night->night_nodes = {a.fireflies, a.pond_fireflies};
    day_night->day_nodes = {a.butterflies};
    // DayNight collects the glowing materials below this node once, on its first update, so the
    // village meshes have to be there by then.
    if (Node* village = region->find_child("Aldea")) day_night->lamp_groups = {village};
    a.day_night = a.root->add_child(std::move(day_night));

    auto ambience = std::make_unique<Ambience>("Sonidos");
    ambience->weather = a.weather;
    a.ambience = a.root->add_child(std::move(ambience));
    log::info("[world] atmósfera lista: " + std::to_string(a.lights->lights.size()) + " luces, " +
              std::to_string(a.leaves->leaves.size()) + " hojas");
    return a;
}

}  // namespace virla
