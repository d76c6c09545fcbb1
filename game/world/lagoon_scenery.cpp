/*
 * Lays out the plants of the party lake and builds them, together with the ground and the lake's
 * lights, when the node enters the tree. layout() only plans: it turns fixed seeds into lists of
 * transforms, one list per layer, and uses free_spot() to keep trees and meadow plants off the
 * lawn, the lake and the dock. enter_tree() then makes one Scatter from each list that isn't
 * empty. The lake, dock and islet fields steer all of this, so they have to be set before the node
 * enters the tree, as for_area() does; changing them later doesn't move the plants already built.
 */
#include "game/world/lagoon_scenery.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/io/stable_hash.h"
#include "engine/render/particles.h"
#include "game/scenery/grass_field.h"
#include "game/scenery/pond.h"
#include "game/scenery/scatter.h"
#include "game/world/birthday_party.h"
#include "game/world/party_grounds.h"

namespace virla {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TAU = 2.0f * PI;
constexpr float DEG = PI / 180.0f;

glm::mat4 placed(const glm::vec3& at, float yaw, float scale) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
    m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
    return glm::scale(m, glm::vec3(scale));
}

// Brings an angle into [-PI, PI). For 1.5 PI the sum is 2.5 PI, fmod leaves 0.5 PI and the result
// is -0.5 PI. fmod keeps the sign of its input, hence the added TAU for negative sums.
float wrap_pi(float a) {
    a = std::fmod(a + PI, TAU);
    if (a < 0.0f) a += TAU;
    return a - PI;
}

std::string nature(const char* stem) { return std::string(BirthdayScenery::NATURE) + stem + ".gltf"; }
std::string ultimate(const char* stem) { return std::string(BirthdayScenery::ULTIMATE) + stem + ".gltf"; }

}  // namespace

const FoliagePreset BirthdayScenery::TREE_WIND{0.003f, 0.0f, 0.55f, Color(0.74f, 0.86f, 0.76f, 1.0f)};
const FoliagePreset BirthdayScenery::BIRCH_WIND{0.004f, 0.0f, 0.55f, Color(1.0f, 0.9f, 0.6f, 1.0f)};
const FoliagePreset BirthdayScenery::MAPLE_WIND{0.003f, 0.0f, 0.55f, Color(1.0f, 0.84f, 0.74f, 1.0f)};
const FoliagePreset BirthdayScenery::BUSH_WIND{0.05f, 0.0f, 0.6f, Color(1.0f)};
const FoliagePreset BirthdayScenery::GRASS_WIND{0.3f, 1.0f, 0.0f, Color(1.0f)};
const FoliagePreset BirthdayScenery::FLOWER_WIND{0.25f, 0.6f, 0.0f, Color(1.0f)};
const FoliagePreset BirthdayScenery::FERN_WIND{0.08f, 0.4f, 0.0f, Color(1.0f)};
const FoliagePreset BirthdayScenery::NO_WIND{};

BirthdayScenery::BirthdayScenery(std::string name) : Node3D(std::move(name)) {}

BirthdayScenery::~BirthdayScenery() = default;

// The vector from the lake's centre to its shore at angle a: the pond's own outline or, with no
// pond, the ellipse of lake_radii.
glm::vec2 BirthdayScenery::edge(float a) const { return pond ? pond->edge(a) : Pond::edge_of(lake_radii, a); }

// Only fills in the fields; nothing is built until enter_tree(). The caller's pond has to be alive
// then, because edge() reads it for the layout and the lanterns.
std::unique_ptr<BirthdayScenery> BirthdayScenery::for_area(Pond* pond) {
    auto s = std::make_unique<BirthdayScenery>();
    s->lake_center = PartyGrounds::LAKE;
    s->lake_radii = PartyGrounds::LAKE_RADII;
    s->pond = pond;
    const PartyGrounds::DockSpan d = PartyGrounds::dock_span();
    // Packed as shore x, lake end x, axis z and half width; free_spot() unpacks it in this order.
    s->dock = glm::vec4(d.shore_x, d.end_x, d.axis_z, d.half_width);
    s->clear_radius = PartyGrounds::RADIUS + 1.0f;
    for (const auto& i : PartyGrounds::ISLETS) {
        const glm::vec3 c = PartyGrounds::islet_center(i);
        // The y slot holds the islet's z and the z slot its radius. The order of the list counts
        // too: lighthouse_base() takes the first islet.
        s->islets.push_back(glm::vec3(c.x, c.z, i.radius));
    }
    return s;
}

void BirthdayScenery::install() {
    BirthdayParty::build_scenery = [](BirthdayParty& party, Node3D& area) { area.add_child(for_area(party.pond())); };
}

// Whether a plant may stand at p, in the area's frame with the lawn round its origin. The margin
// widens the lake only, not the lawn or the dock's strip.
bool BirthdayScenery::free_spot(const glm::vec3& p, float margin) const {
    if (std::hypot(p.x, p.z) < clear_radius) return false;
    const float dx = p.x - lake_center.x, dz = p.z - lake_center.z;
    // The shore's distance depends on the direction, so it is taken at the spot's own angle from
    // the lake's centre: with the shore 50 out there and a margin of 7, spots nearer than 57 are
    // refused.
    if (std::hypot(dx, dz) < glm::length(edge(std::atan2(dz, dx))) + margin) return false;
    const float shore_x = dock.x, lake_end = dock.y, axis = dock.z, half = dock.w;
    (void)shore_x;
    if (p.x < 0.0f && p.x > lake_end - 2.0f && std::abs(p.z - axis) < half + 3.5f) return false;
    return true;
}

// Up to count random spots between r0 and r1, fewer if 30 tries per wanted spot aren't enough. A
// refused try uses two draws and an accepted one four, so a change to the margin or to free_spot()
// also moves later spots of the same seed.
std::vector<glm::mat4> BirthdayScenery::ring_spots(uint64_t seed, int count, float r0, float r1, glm::vec2 scale,
                                                   float margin) const {
    std::vector<glm::mat4> out;
    EffectRandom rng(seed);
    for (int tries = 0; static_cast<int>(out.size()) < count && tries < count * 30; ++tries) {
        const float a = rng.unit() * TAU;
        // Drawing the squared radius spreads the tries evenly over the ring's area instead of
        // crowding them toward the inside: for 36 to 300, half of them fall beyond sqrt((1296 +
        // 90000) / 2), about 214.
        const float r = std::sqrt(rng.range(r0 * r0, r1 * r1));
        const glm::vec3 spot(std::sin(a) * r, 0.0f, std::cos(a) * r);
        if (!free_spot(spot, margin)) continue;
        const float yaw = rng.unit() * TAU;
        const float s = rng.range(scale.x, scale.y);
        out.push_back(placed(spot, yaw, s));
    }
    return out;
}

// The tower stands 0.35 r in x and -0.25 r in z from the first islet's centre, about 0.43 r away,
// and the ground height is asked for at that same distance. When there is no islet, *out is left
// untouched.
bool BirthdayScenery::lighthouse_base(glm::vec3* out) const {
    if (islets.empty()) return false;
    const glm::vec3 i = islets.front();
    const float r = i.z;
    const float h = PartyGrounds::island_height(r, std::hypot(0.35f * r, 0.25f * r));
    *out = glm::vec3(i.x + 0.35f * r, h, i.y - 0.25f * r);
    return true;
}

std::vector<BirthdayScenery::Layer> BirthdayScenery::layout() const {
    std::vector<Layer> layers;
    auto add = [&](const std::string& name, const std::string& model, std::vector<glm::mat4> placements,
                   const FoliagePreset& preset, float visible, float collision, bool trees, float cell) {
        layers.push_back(Layer{name, model, std::move(placements), preset, visible, collision, trees, cell});
    };

    // The crescent of stylised trees round the party lawn, open toward the arrival.
    {
        EffectRandom rng(23);
        std::vector<glm::mat4> cherries, oaks;
        for (int i = 0; i < 16; ++i) {
            // Sixteen candidates from -120 to 205 degrees, about 21.7 apart with up to 5 of
            // jitter, counted from +z toward +x. The 35 degrees left over are the opening.
            const float angle = (-120.0f + 325.0f * i / 15.0f + rng.range(-5.0f, 5.0f)) * DEG;
            const glm::vec3 spot = glm::vec3(std::sin(angle), 0.0f, std::cos(angle)) * rng.range(24.0f, 34.0f);
            if (!free_spot(spot, 6.0f)) continue;
            const float yaw = rng.unit() * TAU;
            const float s = rng.range(0.75f, 1.05f);
            (i % 3 == 2 ? oaks : cherries).push_back(placed(spot, yaw, s));
        }
        add("CrescentCherries", CHERRY_TREE, std::move(cherries), NO_WIND, 220.0f, 0.0f, false, 48.0f);
        add("CrescentOaks", OAK_TREE, std::move(oaks), NO_WIND, 220.0f, 0.0f, false, 48.0f);
    }

    // The forest in rings.
    struct Ring {
        const char* name;
        std::string model;
        uint64_t seed;
        int count;
        float r0, r1;
        glm::vec2 scale;
        float margin;
        FoliagePreset preset;
        float visible;
    };
    // Each ring has its own seed, so changing one ring's count or range leaves the others in
    // place.
    const Ring forest[] = {
        {"Birches", ultimate("BirchTree_1"), 31, 70, 36, 300, {1.0f, 1.4f}, 7, BIRCH_WIND, 150},
        {"Birches4", ultimate("BirchTree_4"), 32, 40, 36, 300, {1.0f, 1.3f}, 7, BIRCH_WIND, 150},
        {"Maples", ultimate("MapleTree_2"), 33, 55, 36, 300, {1.0f, 1.4f}, 7, MAPLE_WIND, 150},
        {"Maples4", ultimate("MapleTree_4"), 34, 40, 36, 300, {1.0f, 1.3f}, 7, MAPLE_WIND, 150},
        {"Common", nature("CommonTree_3"), 35, 60, 36, 300, {1.1f, 1.5f}, 7, TREE_WIND, 150},
        {"Common5", nature("CommonTree_5"), 36, 45, 36, 300, {1.1f, 1.5f}, 7, TREE_WIND, 150},
        {"Pines", nature("Pine_3"), 37, 45, 90, 320, {1.1f, 1.6f}, 9, TREE_WIND, 160},
    };
    for (const Ring& r : forest)
        add(r.name, r.model, ring_spots(r.seed, r.count, r.r0, r.r1, r.scale, r.margin), r.preset, r.visible, 0.5f, true, 48.0f);

    // Three rings of trees round the lake.
    struct Shore {
        const char* name;
        std::string model;
        FoliagePreset preset;
        float offset;
    };
    const Shore shores[] = {{"ShoreMaples", ultimate("MapleTree_1"), MAPLE_WIND, 0.0f},
                            {"ShoreBirches", ultimate("BirchTree_5"), BIRCH_WIND, 0.5f},
                            {"ShorePines", nature("Pine_1"), TREE_WIND, 0.25f}};
    for (const Shore& s : shores) {
        // The layer's name is the seed, so renaming a layer moves its trees.
        EffectRandom rng(stable_hash(std::string_view(s.name)));
        std::vector<glm::mat4> out;
        for (int i = 0; i < 70; ++i) {
            // One candidate for each of 70 steps of about 5.1 degrees. The offsets 0, 0.5 and 0.25
            // shift the three kinds against each other within a step, and the jitter stays under
            // half a step, so trees of one kind keep their order round the shore.
            const float a = TAU * (i + s.offset + rng.range(-0.3f, 0.3f)) / 70.0f;
            const glm::vec2 e = edge(a) * rng.range(1.12f, 1.4f);
            const glm::vec3 spot(lake_center.x + e.x, 0.0f, lake_center.z + e.y);
            if (!free_spot(spot, 7.0f)) continue;
            const float yaw = rng.unit() * TAU;
            out.push_back(placed(spot, yaw, rng.range(1.3f, 1.9f)));
        }
        add(s.name, s.model, std::move(out), s.preset, 340.0f, 0.5f, true, 120.0f);
    }

    // The meadow; "near" is the ring from the clear radius to 70 m.
    const float near = clear_radius;
    const Ring meadow[] = {
        {"Grass", nature("Grass_Common_Short"), 41, 320, near, 70, {0.5f, 0.9f}, 1.0f, GRASS_WIND, 45},
        {"TallGrass", nature("Grass_Wispy_Tall"), 42, 90, 28, 90, {0.45f, 0.7f}, 2.0f, GRASS_WIND, 50},
        {"Flowers", nature("Flower_4_Group"), 43, 110, near, 70, {0.35f, 0.55f}, 1.5f, FLOWER_WIND, 50},
        {"Flowers3", nature("Flower_3_Group"), 44, 80, near, 70, {0.4f, 0.6f}, 1.5f, FLOWER_WIND, 50},
        {"Clover", nature("Clover_1"), 45, 70, near, 70, {0.8f, 1.2f}, 1.0f, GRASS_WIND, 40},
        {"Bushes", nature("Bush_Common_Flowers"), 46, 34, 18, 80, {0.6f, 0.95f}, 3.0f, BUSH_WIND, 60},
        {"Ferns", nature("Fern_1"), 47, 60, 30, 110, {0.7f, 1.1f}, 3.0f, FERN_WIND, 50},
        {"Mushrooms", nature("Mushroom_Common"), 48, 26, 22, 90, {0.9f, 1.4f}, 2.0f, NO_WIND, 40},
        {"Rocks", nature("Rock_Medium_1"), 49, 18, 30, 140, {0.6f, 1.2f}, 4.0f, NO_WIND, 90},
    };
    for (const Ring& r : meadow)
        add(r.name, r.model, ring_spots(r.seed, r.count, r.r0, r.r1, r.scale, r.margin), r.preset, r.visible, 0.0f, false, 24.0f);

    // Reeds, flowers and pebbles along the shore, leaving the dock's gap.
    {
        // One generator runs through all four bands, so a change to one band's tries or place in
        // the list moves the plants of the bands after it.
        EffectRandom rng(53);
        struct Band {
            const char* name;
            std::string model;
            int tries;
            glm::vec2 rim, scale;
            FoliagePreset preset;
        };
        // rim is a factor on the shore's distance, below 1 in the water and above 1 on land, so
        // the reeds (0.93 to 1.05) stand on both sides. free_spot() isn't asked, as it would
        // refuse plants in the water.
        const Band bands[] = {{"Reeds", nature("Grass_Wispy_Tall"), 300, {0.93f, 1.05f}, {0.55f, 0.95f}, GRASS_WIND},
                              {"ShoreFlowers", nature("Flower_4_Group"), 90, {1.05f, 1.16f}, {0.35f, 0.5f}, FLOWER_WIND},
                              {"Pebbles", nature("Pebble_Round_1"), 60, {0.99f, 1.06f}, {0.6f, 1.1f}, NO_WIND},
                              {"Pebbles3", nature("Pebble_Round_3"), 50, {0.99f, 1.06f}, {0.6f, 1.1f}, NO_WIND}};
        for (const Band& b : bands) {
            std::vector<glm::mat4> out;
            for (int i = 0; i < b.tries; ++i) {
                const float a = rng.unit() * TAU;
                // Leaves 0.06 radians free on each side of angle 0, the +x side of the lake. The
                // wrap catches the far end of the range: 6.25 becomes about -0.033 and is skipped
                // too.
                if (std::abs(wrap_pi(a)) < 0.06f) continue;
                const float rim = rng.range(b.rim.x, b.rim.y);
                const float yaw = rng.unit() * TAU;
                const float s = rng.range(b.scale.x, b.scale.y);
                const glm::vec2 e = edge(a) * rim;
                out.push_back(placed(glm::vec3(lake_center.x + e.x, 0.0f, lake_center.z + e.y), yaw, s));
            }
            add(b.name, b.model, std::move(out), b.preset, 70.0f, 0.0f, false, 24.0f);
        }
    }

    // The islets' plants.
    {
        EffectRandom rng(91);
        std::vector<glm::mat4> cherries, oaks, birches, pines, bushes, flowers, rocks, reeds;
        for (size_t idx = 0; idx < islets.size(); ++idx) {
            const int i = static_cast<int>(idx);
            const glm::vec3 isl = islets[idx];
            const float r = isl.z;
            // A point at distance d and angle a from the islet's centre, at the height of its
            // ground or, with ground false, at 0, as for the reeds beyond its rim.
            auto at = [&](float d, float a, bool ground) {
                return glm::vec3(isl.x + std::cos(a) * d, ground ? PartyGrounds::island_height(r, d) : 0.0f, isl.y + std::sin(a) * d);
            };
            (i % 2 == 0 ? cherries : oaks)
                .push_back(placed(at(0.15f * r, 1.7f * i, true), 1.3f * i, std::clamp(0.13f * r, 0.6f, 1.1f)));
            const int trees = r >= 7.0f ? 2 : 1;
            for (int k = 0; k < trees; ++k) {
                // These trees stand 126 and, for a second one, 234 degrees round from the cherry
                // or oak, so they don't crowd it.
                const glm::vec3 p = at(0.45f * r, 1.7f * i + PI * (0.7f + 0.6f * k), true);
                const float yaw = rng.unit() * TAU;
                const float s = rng.range(0.9f, 1.2f);
                ((i + k) % 2 == 0 ? birches : pines).push_back(placed(p, yaw, s));
            }
            auto spots = [&](std::vector<glm::mat4>& list, int n, glm::vec2 dist, glm::vec2 scale, bool ground) {
                for (int k = 0; k < n; ++k) {
                    const float d = r * rng.range(dist.x, dist.y);
                    const float a = rng.unit() * TAU;
                    const float yaw = rng.unit() * TAU;
                    const float s = rng.range(scale.x, scale.y);
                    list.push_back(placed(at(d, a, ground), yaw, s));
                }
            };
            // Counts grow with the radius and are cut to whole numbers: a radius of 7 gives 5
            // bushes, 10 flower groups, 4 rocks and 13 reeds. They share one generator, so the
            // order of these calls is part of the layout.
            spots(bushes, static_cast<int>(3 + 0.4f * r), {0.35f, 0.65f}, {0.55f, 0.8f}, true);
            spots(flowers, static_cast<int>(5 + 0.8f * r), {0.2f, 0.75f}, {0.35f, 0.5f}, true);
            spots(rocks, static_cast<int>(2 + 0.3f * r), {0.95f, 1.1f}, {0.5f, 1.0f}, true);
            spots(reeds, static_cast<int>(6 + r), {1.1f, 1.3f}, {0.5f, 0.85f}, false);
        }
        add("IsletCherries", CHERRY_TREE, std::move(cherries), NO_WIND, 220.0f, 0.0f, true, 120.0f);
        add("IsletOaks", OAK_TREE, std::move(oaks), NO_WIND, 220.0f, 0.0f, true, 120.0f);
        add("IsletBirches", ultimate("BirchTree_4"), std::move(birches), BIRCH_WIND, 220.0f, 0.0f, true, 120.0f);
        add("IsletPines", nature("Pine_3"), std::move(pines), TREE_WIND, 220.0f, 0.0f, true, 120.0f);
        add("IsletBushes", nature("Bush_Common_Flowers"), std::move(bushes), BUSH_WIND, 120.0f, 0.0f, false, 120.0f);
        add("IsletFlowers", nature("Flower_4_Group"), std::move(flowers), FLOWER_WIND, 80.0f, 0.0f, false, 120.0f);
        add("IsletRocks", nature("Rock_Medium_2"), std::move(rocks), NO_WIND, 160.0f, 0.0f, false, 120.0f);
        add("IsletReeds", nature("Grass_Wispy_Tall"), std::move(reeds), GRASS_WIND, 90.0f, 0.0f, false, 120.0f);
    }
    return layers;
}

// ---------------------------------------------------------------- building

void BirthdayScenery::enter_tree() {
    // Entering the tree again must not build a second set of everything.
    if (built_) return;
    built_ = true;
    build_ground_();
    for (Layer& l : layout()) {
        // Lists can be empty: with no islets, for example, the islet layers have no placements.
        if (l.placements.empty()) continue;
        // Set up before it joins the tree: a scatter builds as it enters.
        auto s = std::make_unique<Scatter>(l.name);
        s->source = l.model;
        s->placements = std::move(l.placements);
        s->collision_radius = l.collision;
        s->cast_shadow = false;
        s->fade_near_camera = l.trees;
        s->visible_distance = l.visible;
        s->cell_size = l.cell > 0.0f ? l.cell : (l.trees ? 48.0f : 24.0f);
        s->wind_sway = l.preset.sway;
        s->upright_normals = l.preset.upright;
        s->rounded_leaves = l.preset.rounded;
        s->leaf_tint = l.preset.tint;
        add_child(std::move(s));
    }
    // Seeds and instances both have to exist before update_lights_() below, which places only as
    // many lake lanterns as there are seeds.
    lantern_seeds_ = lantern_seeds(lake_center, lake_radii, pond);
    build_lighthouse_();
    build_lights_();
    build_air_();
    update_lights_();
}

void BirthdayScenery::build_ground_() {
    auto ground = ShaderMaterial::make(Shader::load(GROUND_SHADER));
    ground->name = "lagoon_ground";
    // Read once, in the tree, where the world position is known; the values set from it don't
    // follow if the area moves later.
    const glm::vec3 origin = global_position();
    ground->set_param("plaza_radius", 0.0f);
    ground->set_param("path_half_width", 0.0f);
    ground->set_param("path_end", 0.0f);
    ground->set_param("path_arms", 0.0f);
    ground->set_param("village_radius", 0.0f);
    ground->set_param("layout_origin", glm::vec2(origin.x, origin.z));
    // The painted bands: meadow from 70 m, the forest floor beyond; straw from 600 m.
    ground->set_param("biome_start", 70.0f);
    ground->set_param("dead_start", 600.0f);
    ground->set_param("pond_center", glm::vec2(lake_center.x, lake_center.z));
    // The ellipse is passed even when a pond gives edge() its own outline, and is drawn 4 % wider
    // than lake_radii.
    ground->set_param("pond_radii", lake_radii * 1.04f);
    Surface s = primitives::plane(820.0f, 820.0f, 8);
    s.material = ground;
    auto* floor = make_child<MeshInstance3D>("Suelo");
    floor->mesh = Mesh::from_surface(std::move(s));
    floor->cast_shadow = false;

    auto grass = std::make_unique<GrassField>("Pasto");
    grass->ground_material = ground;
    // Centred on the area's world position, unlike the plants' placements, which are in the area's
    // own frame.
    grass->keep_out.push_back(KeepOut{origin.x, origin.z, 4.6f});
    add_child(std::move(grass));
}

}  // namespace virla
