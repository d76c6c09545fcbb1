/*
 * Turns the layout tables of the world region into a scene tree: service spots, mob spawner rows
 * and prop placements, each computed on first use and kept in a function-local static that later
 * calls share. The tables work in polar ground coordinates round the village centre and lean on
 * one another: spawner rows are turned clear of the paths and the lake, then forest trees are kept
 * out of the spawners' clearings. build() reads them to add light, decor, services, spawners and
 * navigation, then the effects nodes, and the player with its camera last. install() only
 * registers a callback, so the scene is made when the registry asks for it.
 */
#include "game/world/region_scene.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "art/mesh_kit.h"
#include "art/props/props.h"
#include "engine/nav/navigation.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/shape.h"
#include "engine/platform/platform.h"
#include "engine/render/multimesh.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_registry.h"
#include "game/camera/game_camera.h"
#include "game/character/character_model.h"
#include "game/mobs/mob_fx.h"
#include "game/mobs/mob_night.h"
#include "game/mobs/mob_spawner.h"
#include "game/player/player.h"
#include "game/scenery/atmosphere.h"
#include "game/services/game_state.h"
#include "game/world/birthday_party.h"
#include "game/world/lagoon_scenery.h"
#include "game/world/goose_event.h"
#include "game/world/loot_system.h"
#include "game/world/snow_land.h"
#include "game/world/region.h"

namespace virla {

namespace {

constexpr float PI = 3.14159265f;
constexpr uint32_t OCCLUDER_LAYER_BIT = 1u << 1;  // the camera's see-through layer (layer 2)

// The model name is joined straight onto NATURE_DIR, so that constant has to end in a slash; kit()
// needs the same of FANTASTIC_DIR.
std::string nature(const std::string& n) { return std::string("res://") + art::Props::NATURE_DIR + n + ".gltf"; }
std::string kit(const std::string& n) { return std::string("res://") + art::Props::FANTASTIC_DIR + n + ".gltf"; }

// Ground point r metres from the village centre: ring(0, 10) is (0, 0, 10) and ring(PI / 2, 10) is
// (10, 0, 0). Sine goes to x and cosine to z, and on_path must build its directions the same way.
glm::vec3 ring(float angle, float r) { return {std::sin(angle) * r, 0.0f, std::cos(angle) * r}; }
// Unit vector along the circle toward growing angles, square to ring(angle, 1). Adding t * s to a
// ring point shifts it sideways by s metres; at angle 0 that is toward +x.
glm::vec3 tangent(float angle) { return {std::cos(angle), 0.0f, -std::sin(angle)}; }
float deg(float d) { return d * PI / 180.0f; }
// The yaw that turns a model's +z toward the village centre from ground angle `a`.
float facing_centre(float a) { return a + PI; }

// Ground angles (from +z toward +x) of the houses, each with its vendor in front.
const float HOUSE_ANGLES[] = {22.5f, 67.5f, 112.5f, 202.5f, 247.5f, 292.5f, 337.5f};
// House and vendor share an angle, so the vendor stands 7.5 m in front of the house, on the line
// to the centre.
constexpr float HOUSE_RING = 24.0f;
constexpr float VENDOR_RING = 16.5f;
constexpr float TOWER_ANGLE = 157.5f;

}  // namespace

// In order: +z, +x, -z, -x. The palisade gaps, gate braziers, signposts and gate spawners are
// derived from this list too, so a new angle opens a gate as well as a path.
const std::vector<float>& RegionScene::path_angles() {
    static const std::vector<float> a = {0.0f, PI * 0.5f, PI, PI * 1.5f};
    return a;
}

bool RegionScene::in_lake(const glm::vec3& p, float margin) {
    // Dividing the offset by each radius turns the ellipse into the unit circle, so one length
    // test decides. The margin widens both radii: with a clearance of 1.2 and a margin of 3 they
    // are 18.6 and 13.2 m. Height is ignored.
    const glm::vec2 q((p.x - POND_CENTER.x) / (POND_RADII.x * Region::LAKE_CLEARANCE + margin),
                      (p.z - POND_CENTER.z) / (POND_RADII.y * Region::LAKE_CLEARANCE + margin));
    return glm::length(q) < 1.0f;
}

bool RegionScene::on_path(const glm::vec3& p, float margin) {
    const glm::vec2 g(p.x, p.z);
    for (float a : path_angles()) {
        const glm::vec2 dir(std::sin(a), std::cos(a));
        // Distance out along this path's line; `across` is the distance off it. Requiring along >
        // 0 keeps the line to its own half, so the centre itself is not on a path. For (1, 0, 40)
        // the path at angle 0 gives along 40 and across 1, inside the 1.6 m half width.
        const float along = glm::dot(g, dir);
        const float across = std::abs(dir.x * g.y - dir.y * g.x);
        if (along > 0.0f && along < PATH_END + margin && across < PATH_HALF_WIDTH + margin) return true;
    }
    return false;
}

// place_player finds its row by kind, while place_services branches on kind and looks figures up
// by id. The two guide rows share a kind and differ by node name.
const std::vector<RegionScene::Spot>& RegionScene::spots() {
    static const std::vector<Spot> s = [] {
        std::vector<Spot> out;
        out.push_back({"player_start", "", "PlayerStart", Region::SPAWN, PI});
        out.push_back({"path_altar", "", "PathAltar", {0.0f, 0.0f, -1.5f}, 0.0f});
        out.push_back({"stash", "", "Stash", {4.2f, 0.0f, 3.6f}, deg(-35.0f)});
        out.push_back({"sample_chest", "", "SampleChest", {-4.2f, 0.0f, 3.6f}, deg(35.0f)});
        out.push_back({"guide", "", "GuideSpot", {2.6f, 0.0f, 12.4f}, PI});
        out.push_back({"guide", "", "GuideSpotGate", {-3.2f, 0.0f, -28.5f}, 0.0f});
        // The portal stands before the watchtower; travellers come back at (5, 0, -12).
        out.push_back({"portal_valley", "", "PortalAlValle", ring(deg(TOWER_ANGLE), 19.0f), facing_centre(deg(TOWER_ANGLE))});
        const char* vendors[] = {"boticario", "armera", "maestro_espada", "maestro_arco", "maestra_baculo", "maestro_hacha",
                                 "refugio"};
        // Index i pairs vendors with HOUSE_ANGLES, so both arrays must keep the same order and
        // length. The yaw adds up to a + 2 * PI, the same heading as the plain a used for the
        // givers.
        for (int i = 0; i < 7; ++i) {
            const float a = deg(HOUSE_ANGLES[i]);
            out.push_back({"vendor", vendors[i], std::string("Vendor_") + vendors[i], ring(a, VENDOR_RING), facing_centre(a) + PI});
        }
        const char* givers[] = {"guardia_roble", "abuela_miel", "cazadora_junco", "vigia_nieve"};
        // Diagonals halfway between the paths, in the order of givers. The 225 degrees of
        // cazadora_junco put her on the line from the centre to ARCHERY_TARGET, about 8 m short of
        // it.
        const float giver_angles[] = {45.0f, 315.0f, 225.0f, 135.0f};
        for (int i = 0; i < 4; ++i) {
            const float a = deg(giver_angles[i]);
            out.push_back({"giver", givers[i], std::string("Giver_") + givers[i], ring(a, 9.0f), a});
        }
        return out;
    }();
    return s;
}

const std::vector<RegionScene::SpawnRow>& RegionScene::spawns() {
    static const std::vector<SpawnRow> rows = [] {
        struct Band {
            const char* mob;
            int lmin, lmax;
            float dist;
            int count;
            float radius;
        };
        // From the palisade outward: level-1 mobs first, every level up to 30 in its ring
        // (levels 16 to 18 live in the frost valley). The first rings hold pairs.
        const Band bands[] = {
            {"rastrero", 1, 2, 48, 2, 4.0f},  {"zorro", 2, 3, 55, 2, 4.5f},     {"sombra", 3, 4, 61, 3, 4.5f},
            {"lanzador", 4, 5, 66, 3, 4.5f},  {"bruto", 5, 6, 70, 3, 5.0f},     {"ciervo", 6, 7, 75, 3, 5.0f},
            {"alfa", 7, 9, 80, 3, 5.0f},      {"espectro", 9, 11, 86, 3, 5.0f}, {"bruja_luna", 11, 15, 92, 3, 5.0f},
            {"oso_hondo", 17, 19, 98, 2, 5.5f}, {"lechuzon", 19, 22, 104, 3, 5.5f}, {"golem_musgo", 22, 26, 111, 2, 5.5f},
            {"raiz_antigua", 25, 30, 117, 2, 6.0f},
        };
        std::vector<SpawnRow> out;
        int b = 0;
        for (const Band& band : bands) {
            for (int k = 0; k < 3; ++k) {
                // The three spawners of a band are 120 degrees apart, and each band starts 47
                // degrees further round, so neighbouring rings don't line up.
                float a = deg(40.0f + 47.0f * b + 120.0f * k);
                glm::vec3 p = ring(a, band.dist);
                // Turn along the ring until clear of the paths and the lake.
                for (int tries = 0; tries < 36 && (on_path(p, band.radius + 3.0f) || in_lake(p, band.radius + 3.0f)); ++tries) {
                    // The third "rastrero" row starts at 280 degrees, 8.3 m off the path at 270,
                    // but needs 1.6 + 4 + 3 = 8.6 m, so it moves to 290. The 36 steps make one
                    // full circle; after that the row is added wherever the search stands.
                    a += deg(10.0f);
                    p = ring(a, band.dist);
                }
                out.push_back({band.mob, band.count, band.radius, band.lmin, band.lmax, p});
            }
            ++b;
        }
        // Beside each gate, off its path, a pair of level-1 mobs: what a new kitten meets
        // first. Each stands on the side of its path farther from the rings' spawners.
        std::vector<SpawnRow> gates;
        for (float gate : path_angles()) {
            glm::vec3 best{0.0f};
            // Below any real distance, so the first side that passes the tests is taken, and a
            // value still negative afterwards means that neither side was usable and the gate gets
            // no row.
            float room = -1.0f;
            for (float side : {-1.0f, 1.0f}) {
                const glm::vec3 p = ring(gate + side * deg(12.0f), 41.0f);
                // At the +z gate the side at -12 degrees is (-8.5, 0, 40.1), inside the widened
                // lake, so only the other side is left there.
                if (in_lake(p, 3.0f) || on_path(p, 3.0f)) continue;
                float nearest = 1e9f;
                // Gate rows are gathered in their own vector, so this measures against the ring
                // spawners alone and doesn't depend on which gates came earlier.
                for (const SpawnRow& r : out) nearest = std::min(nearest, glm::length(r.position - p));
                if (nearest > room) {
                    room = nearest;
                    best = p;
                }
            }
            if (room >= 0.0f) gates.push_back({"rastrero", 2, 3.0f, 1, 1, best});
        }
        // Row order shows in the scene: place_spawners numbers its nodes by it, so the gate pairs
        // take the first numbers and the rings follow.
        out.insert(out.begin(), gates.begin(), gates.end());
        return out;
    }();
    return rows;
}

const std::vector<RegionScene::Prop>& RegionScene::village_props() {
    static const std::vector<Prop> props = [] {
        std::vector<Prop> out;
        const std::string house = kit("house_cottage");
        for (float d : HOUSE_ANGLES) {
            const float a = deg(d);
            // The trailing true marks an occluder. build_navigation cuts only props with that flag
            // out of the walkable disc, so among these rows just the houses and the tower block
            // it.
            out.push_back({house, ring(a, HOUSE_RING), facing_centre(a), 1.0f, true});
            // a stall in front: crate, barrel and a sack beside the vendor
            const glm::vec3 v = ring(a, VENDOR_RING + 1.2f), t = tangent(a);
            out.push_back({kit("crate_01"), v + t * 1.6f, a + 0.3f, 0.9f});
            out.push_back({kit("barrel_01"), v - t * 1.5f, 0.0f, 0.9f});
            out.push_back({kit("sack_01"), v + t * 2.4f + ring(a, 0.6f), a, 0.9f});
        }
        // the watchtower over the valley portal
        out.push_back({kit("watchtower_wood_01"), ring(deg(TOWER_ANGLE), HOUSE_RING + 1.5f), facing_centre(deg(TOWER_ANGLE)), 1.0f, true});
        for (int s : {-1, 1}) {
            const float a = deg(TOWER_ANGLE);
            out.push_back({kit("brazier_04"), ring(a, 19.4f) + tangent(a) * (3.3f * s), 0.0f, 0.85f});
        }
        // the palisade with a gate at each path
        const float piece = 2.0f * 0.95f;
        // The circumference of 211.1 m over steps of 1.9 m gives 111.1, rounded up to 112, so the
        // pieces sit slightly closer than 1.9 m and leave no gap where the ring closes.
        const int pieces = static_cast<int>(std::ceil(2.0f * PI * PALISADE_RADIUS / piece));
        for (int i = 0; i < pieces; ++i) {
            // The half step puts gate directions between two pieces, so each opening is symmetric.
            // Centres lie 1.6, 4.8 and 8.04 degrees from a gate; the first two fall within
            // EXIT_HALF_ANGLE (just under 8 degrees), so four pieces are left out per gate.
            const float a = 2.0f * PI * (i + 0.5f) / pieces;
            bool gate = false;
            for (float g : path_angles()) {
                // remainder wraps the difference into -PI to PI; without it the pieces just below
                // a full turn would look far from the gate at angle 0 and close half of it.
                float d = std::abs(std::remainder(a - g, 2.0f * PI));
                gate = gate || d < EXIT_HALF_ANGLE;
            }
            if (!gate) out.push_back({kit("fence_v01_01"), ring(a, PALISADE_RADIUS), a, 1.0f});
        }
        for (float g : path_angles()) {
            for (int s : {-1, 1}) out.push_back({kit("brazier_04"), ring(g, PALISADE_RADIUS - 1.0f) + tangent(g) * (3.4f * s), 0.0f, 0.9f});
            out.push_back({kit("signpost_03"), ring(g, PALISADE_RADIUS + 3.0f) + tangent(g) * 3.0f, g, 1.0f});
            out.push_back({kit("flag_05"), ring(g + deg(45.0f), 12.8f), g, 1.0f});
        }
        // benches round the altar, facing it
        for (float d : {60.0f, 120.0f, 240.0f, 300.0f}) out.push_back({kit("bench_02"), ring(deg(d), 5.6f) + glm::vec3(0, 0, -1.5f), deg(d) + PI * 0.5f, 1.0f});
        // a cart and hay by the south gate, a woodpile of crates by the west one
        out.push_back({kit("cart_02"), {8.5f, 0.0f, 27.0f}, deg(-30.0f), 1.0f});
        out.push_back({kit("hay_01"), {10.8f, 0.0f, 25.0f}, deg(20.0f), 1.0f});
        // Raised by 0.55 m to lie on the bale placed just before it; the smaller crate at y 0.8
        // below is stacked the same way, so move each pair together.
        out.push_back({kit("hay_01"), {11.3f, 0.55f, 25.3f}, deg(35.0f), 1.0f});
        out.push_back({kit("hay_01"), {-9.5f, 0.0f, 26.5f}, deg(-15.0f), 1.0f});
        out.push_back({kit("crate_01"), {-27.0f, 0.0f, 8.0f}, deg(10.0f), 1.0f});
        out.push_back({kit("crate_01"), {-27.2f, 0.8f, 8.1f}, deg(40.0f), 0.8f});
        out.push_back({kit("barrel_01"), {-26.0f, 0.0f, 9.4f}, 0.0f, 1.0f});
        out.push_back({kit("campfire"), {-8.0f, 0.0f, -20.0f}, 0.0f, 1.0f});
        for (float d : {0.0f, 120.0f, 240.0f}) out.push_back({kit("bench_02"), glm::vec3(-8, 0, -20) + ring(deg(d), 2.4f), deg(d) + PI * 0.5f, 0.9f});
        // the archery target: a hay bale on the green
        out.push_back({kit("hay_01"), ARCHERY_TARGET, deg(45.0f), 1.3f});
        // shade trees and flower beds between the houses
        for (int i = 0; i < 8; ++i) {
            // Gives 45, 90, up to 360 degrees. The multiples of 90 are path directions, where the
            // on_path test drops the tree but the flowers and bush still go in.
            const float a = deg(45.0f * i + 45.0f * 0.5f + 22.5f);
            if (std::abs(std::remainder(a - deg(TOWER_ANGLE), 2.0f * PI)) < deg(15.0f)) continue;
            // no tree on a path just inside its gate
            if (!on_path(ring(a, 29.0f), 1.5f))
                out.push_back({nature(i % 2 ? "CommonTree_1" : "CommonTree_3"), ring(a, 29.0f), a * 3.0f, 0.9f});
            // At 20.5 m the extra 6 degrees shift the flowers about 2.1 m sideways, which clears
            // the 1.6 m half width when a is a path's own angle.
            out.push_back({nature(i % 2 ? "Flower_3_Group" : "Flower_4_Group"), ring(a + deg(6.0f), 20.5f), a, 1.2f});
            out.push_back({nature("Bush_Common_Flowers"), ring(a - deg(7.0f), 27.0f), a, 0.9f});
        }
        return out;
    }();
    return props;
}

const std::vector<RegionScene::Prop>& RegionScene::forest_props() {
    static const std::vector<Prop> props = [] {
        std::vector<Prop> out;
        // The fixed seed repeats the same forest on each run with a given standard library.
        // Changing a row, a test or the number of draws per try shifts the random sequence and so
        // moves what is placed afterwards.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        struct Row {
            std::vector<std::string> models;
            int count;
            float r0, r1, s0, s1;
            float clear;  // kept from paths, the lake, spawner clearings and the disc
            bool tree;
        };
        const std::vector<Row> rows = {
            {{"CommonTree_1", "CommonTree_2", "CommonTree_3", "CommonTree_5"}, 260, 39.0f, 92.0f, 0.9f, 1.35f, 1.8f, true},
            {{"Pine_1", "Pine_2", "Pine_3", "Pine_4", "Pine_5"}, 330, 70.0f, 126.0f, 1.0f, 1.5f, 1.8f, true},
            {{"DeadTree_1", "DeadTree_2", "DeadTree_3", "DeadTree_4", "DeadTree_5"}, 70, 104.0f, 126.0f, 0.9f, 1.4f, 1.5f, true},
            {{"Pine_1", "Pine_3", "Pine_5"}, 360, 128.0f, 175.0f, 1.4f, 2.2f, 0.0f, true},
            {{"Rock_Medium_1", "Rock_Medium_2", "Rock_Medium_3"}, 70, 36.0f, 124.0f, 0.8f, 1.8f, 0.8f, false},
            {{"Bush_Common", "Bush_Common_Flowers"}, 150, 36.0f, 120.0f, 0.8f, 1.3f, 0.6f, false},
            {{"Fern_1", "Mushroom_Common", "Flower_3_Group", "Flower_4_Group", "Grass_Wispy_Tall", "Pebble_Round_2"}, 260, 35.0f, 115.0f, 0.9f, 1.4f, 0.3f, false},
        };
        for (const Row& row : rows) {
            int placed = 0;
            // A row may fall short of its count: it gives up after 30 tries per wanted prop, so a
            // crowded ring can't loop forever.
            for (int tries = 0; tries < row.count * 30 && placed < row.count; ++tries) {
                const float a = u(rng) * 2.0f * PI;
                // The square root spreads props evenly by area instead of crowding the inner edge.
                // From 39 to 92 m a draw of 0.5 gives 70.7 m, not the midpoint 65.5.
                const float r = std::sqrt(row.r0 * row.r0 + u(rng) * (row.r1 * row.r1 - row.r0 * row.r0));
                const glm::vec3 p = ring(a, r);
                // The remainder guards the index should rounding make the product equal to the
                // number of models.
                const int pick = static_cast<int>(u(rng) * row.models.size()) % static_cast<int>(row.models.size());
                const float yaw = u(rng) * 2.0f * PI, scale = row.s0 + u(rng) * (row.s1 - row.s0);
                // A clear of 0 skips all placement tests; the outer pines use it, as they start at
                // 128 m, where the paths end.
                if (row.clear > 0.0f) {
                    if (glm::length(glm::vec2(p.x, p.z)) < PALISADE_RADIUS + (row.tree ? 4.5f : 1.5f)) continue;
                    if (on_path(p, row.clear)) continue;
                    if (in_lake(p, row.clear + (row.tree ? 2.0f : 0.0f))) continue;
                    bool clearing = false;
                    for (const SpawnRow& s : spawns())
                        clearing = clearing || glm::distance(p, s.position) < s.radius + (row.tree ? 2.5f : 0.0f);
                    // Only trees are refused here; rocks, bushes and small plants may stand inside
                    // a spawner's clearing.
                    if (clearing && row.tree) continue;
                }
                // Sunk 15 cm below the ground height so that the base doesn't show a gap on
                // sloping ground.
                out.push_back({nature(row.models[pick]), p + glm::vec3(0.0f, ground_height(p) - 0.15f, 0.0f), yaw, scale});
                ++placed;
            }
        }
        // landmarks: the great oak in its stone ring, reeds round the lake
        const glm::vec3 oak(-72.0f, 0.0f, -38.0f);
        // Landmarks are placed after the random rows and draw no random numbers, so editing them
        // leaves the scattered forest unchanged.
        out.push_back({nature("CommonTree_5"), oak, 0.4f, 2.4f});
        for (int i = 0; i < 9; ++i) out.push_back({nature("Rock_Medium_2"), oak + ring(2.0f * PI * i / 9.0f, 7.5f), i * 0.7f, 1.1f});
        for (int i = 0; i < 34; ++i) {
            const float a = 2.0f * PI * i / 34.0f;
            // Follows the pond's edge at 1.08 times its radii, about 14.0 by 9.2 m, with a pebble
            // at each third step and grass at the others.
            const glm::vec3 p(POND_CENTER.x + std::sin(a) * POND_RADII.x * 1.08f, 0.0f, POND_CENTER.z + std::cos(a) * POND_RADII.y * 1.08f);
            out.push_back({nature(i % 3 ? "Grass_Wispy_Tall" : "Pebble_Round_2"), p, a, 1.1f + 0.2f * (i % 2)});
        }
        return out;
    }();
    return props;
}

namespace {

void place_spawners(Node3D* root) {
    auto* group = root->make_child<Node3D>("Bosque");
    int i = 0;
    for (const auto& row : RegionScene::spawns()) {
        // Species repeat across rows, so the running index is what keeps the node names distinct.
        auto* sp = group->make_child<MobSpawner>("Spawner_" + row.mob_id + "_" + std::to_string(i++));
        sp->mob_id = row.mob_id;
        sp->count = row.count;
        sp->radius = row.radius;
        sp->level_min = row.level_min;
        sp->level_max = row.level_max;
        sp->set_position(row.position);
    }
}

void build_navigation(Node3D* root) {
    // The village disc with the houses and the tower cut out by their boxes.
    std::vector<glm::vec3> v;
    std::vector<uint32_t> idx;
    const int seg = 48;
    const float r = RegionScene::PALISADE_RADIUS + 2.0f;
    v.push_back({0, 0, 0});
    for (int i = 0; i < seg; ++i) v.push_back(ring(2.0f * PI * i / seg, r));
    for (int i = 0; i < seg; ++i) {
        idx.push_back(0);
        // The modulo closes the fan: the last triangle, i = 47, joins the centre to vertices 1 and
        // 48.
        idx.push_back(1 + (i + 1) % seg);
        idx.push_back(1 + i);
    }
    for (const auto& p : RegionScene::village_props()) {
        if (!p.occluder) continue;
        std::unique_ptr<Node3D> probe = art::ArtRegistry::instantiate(p.path);
        auto* mi = probe ? dynamic_cast<MeshInstance3D*>(probe->find_child("Mesh")) : nullptr;
        if (!mi) continue;
        // Only the mesh's own size is used, not p.scale, so an occluder with a scale other than 1
        // would be cut out at the wrong size. The probe is instantiated just for this measurement
        // and freed at the end of the pass.
        Surface box = primitives::box(mi->mesh->aabb().size);
        const glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), p.position + glm::vec3(0, mi->mesh->aabb().size.y * 0.5f, 0)),
                                        p.yaw, {0, 1, 0});
        art::transform_surface(&box, m);
        // Box indices count from 0, so they are shifted by the vertices already present; this has
        // to be read before the insert.
        const uint32_t base = static_cast<uint32_t>(v.size());
        v.insert(v.end(), box.positions.begin(), box.positions.end());
        for (uint32_t k : box.indices) idx.push_back(base + k);
    }
    auto* nav = root->make_child<NavRegion3D>("Navegacion");
    NavMeshSettings settings;
    settings.cell_size = 0.3f;
    // Without a user data folder an empty path is passed, since joining would otherwise name a
    // file in the filesystem root.
    const std::string dir = platform::user_data_dir();
    nav->build_from_triangles_cached(v, idx, settings, dir.empty() ? "" : dir + "/navmesh_region_01.bin");
}

void build_light(Node3D* root) {
    auto* env = root->make_child<WorldEnvironment>("Ambiente");
    env->environment->sky_top = Color(0.36f, 0.6f, 0.9f, 1.0f);
    env->environment->sky_horizon = Color(0.82f, 0.9f, 0.95f, 1.0f);
    env->environment->ambient_color = Color(0.62f, 0.66f, 0.76f, 1.0f);
    env->environment->ambient_energy = 0.65f;
    // The palettes of the day were made for a bright, slightly washed noon.
    env->environment->exposure = 1.5f;
    env->environment->fog_enabled = true;
    env->environment->fog_color = Color(0.78f, 0.86f, 0.92f, 1.0f);
    env->environment->fog_begin = 70.0f;
    env->environment->fog_end = 190.0f;
    env->environment->fog_max = 0.7f;
    auto* sun = root->make_child<DirectionalLight3D>("Sol");
    // lookAt gives a view matrix, so its inverse is the light's own transform, with -z along the
    // given direction. That direction must not become vertical, or the up vector would be parallel
    // to it.
    sun->set_transform(glm::inverse(glm::lookAt(glm::vec3(0.0f), glm::normalize(glm::vec3(0.35f, -1.0f, -0.45f)), {0, 1, 0})));
    sun->energy = 1.0f;
    sun->shadow_enabled = true;
    // The shadowed area is 40 m across: 4 cm texels are still finer than the screen's there.
    sun->shadow_map_size = 1024;
}

// The player as the default appearance's body at the start spot, the camera behind it, and
// the HUD side of the world that other parts make.
void place_player(Node3D* root) {
    SceneRegistry& scenes = SceneRegistry::instance();
    const std::string scene = GameState::appearance_scene("");
    // Registers the player scenes on demand, so the region can be built even if install() hasn't
    // run.
    if (!scenes.has(scene)) Player::register_scene(scenes);
    std::unique_ptr<Node> made = scenes.build(scene);
    Player* player = dynamic_cast<Player*>(made.get()) ? static_cast<Player*>(root->add_child(std::move(made)))
                                                       : root->make_child<Player>("Player");
    player->set_name("Player");
    for (const auto& s : RegionScene::spots())
        if (s.kind == "player_start") {
            player->set_position(s.position);
            // The starting yaw goes to the model rather than the player node, whose own rotation
            // is left alone.
            if (player->model) player->model->set_rotation({0.0f, s.yaw, 0.0f});
        }
    auto* camera = root->make_child<GameCamera>("GameCamera");
    // Player and camera point at each other without owning; both belong to root.
    camera->target = player;
    camera->current = true;
    player->camera = camera;
}

}  // namespace

std::unique_ptr<Node> RegionScene::build() {
    // The night switch brings the world's events.
    GooseEvent::install();
    BirthdayParty::install();
    BirthdayScenery::install();
    auto root = std::make_unique<Region>("Region");
    root->playable_radius = PLAYABLE_RADIUS;
    root->pond_center = POND_CENTER;
    root->pond_radii = POND_RADII;
    build_light(root.get());
    build_decor(root.get());
    place_services(root.get());
    place_spawners(root.get());
    build_navigation(root.get());
    // Atmosphere receives the addresses of the prop lists, which stay valid because the lists are
    // statics.
    Atmosphere::add_to(root.get(), {&village_props(), &forest_props(), POND_CENTER, POND_RADII});
    root->make_child<SnowLand>("SnowLand");
    root->make_child<LootSystem>("Loot");
    root->make_child<MobFx>("MobFx");
    root->make_child<MobNight>("MobNight");
    place_player(root.get());
    return root;
}

void RegionScene::install(SceneRegistry& registry) {
    registry.add(PATH, [] { return build(); });
    for (const auto& a : GameState::APPEARANCES)
        if (!SceneRegistry::instance().has(a.scene)) Player::register_scene(SceneRegistry::instance());
}

}  // namespace virla
