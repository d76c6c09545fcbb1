// The authored region holds every service point, spawner and prop it should, in the right
// places; the start position of a saved character follows the playable rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "art/art.h"
#include "art/art_registry.h"
#include "core/util/json.h"
#include "engine/io/files.h"
#include "engine/nav/navigation.h"
#include "engine/physics/collision_object.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_registry.h"
#include "game/camera/game_camera.h"
#include "game/mobs/mob_spawner.h"
#include "game/scenery/scatter.h"
#include "game/scenery/static_batch.h"
#include "game/player/player.h"
#include "game/world/interactables.h"
#include "game/world/npc_character.h"
#include "game/world/loot_system.h"
#include "game/world/snow_land.h"
#include "game/world/snow_portal.h"
#include "game/world/region.h"
#include "game/world/region_scene.h"

namespace virla {
namespace {

// Tests the authored region twice over: first as plain tables, then as the node tree built from
// them. The layout tests read the spots, props and spawn rows of RegionScene and hold them against
// the JSON under data/ and against the village, path and lake limits. The fixture test registers
// the art, builds the scene by name and counts its nodes against those same tables, so table and
// tree have to change together. The last tests need no scene: they feed hand-picked points to the
// rule that decides where a saved character starts.
Json data_file(const std::string& name) {
    std::ifstream in(std::string(VIRLA_SOURCE_DIR) + "/data/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

// Distance from the world's origin on the ground plane, with height dropped: (3, 50, 4) gives 5.
// The radii of the village, plaza, palisade and playable disc are all compared with this value.
float ground(const glm::vec3& p) { return glm::length(glm::vec2(p.x, p.z)); }

TEST(RegionLayout, EveryVendorAndGiverStandsOnceInsideTheDisc) {
    // Counted by id rather than kept in a set, so a service placed twice shows up as 2 instead of
    // passing.
    std::map<std::string, int> vendors, givers;
    for (const auto& s : RegionScene::spots()) {
        EXPECT_LT(ground(s.position), RegionScene::VILLAGE_RADIUS - 1.0f) << s.name;
        if (s.kind == "vendor") ++vendors[s.id];
        if (s.kind == "giver") ++givers[s.id];
    }
    // The harpooner is the lagoon's, made there in code.
    for (const Json& v : data_file("vendors.json")) {
        const std::string id = v.at("id");
        if (id == "arponera") {
            EXPECT_EQ(vendors.count(id), 0u);
            continue;
        }
        // Indexing the map yields 0 for an id that has no spot, so a missing vendor fails here
        // with its id printed.
        EXPECT_EQ(vendors[id], 1) << id;
    }
    const Json quests = data_file("quests.json");
    // With no givers in the file the loop below would check nothing and still pass.
    ASSERT_FALSE(quests.at("givers").empty());
    for (const Json& g : quests.at("givers")) EXPECT_EQ(givers[g.at("id").get<std::string>()], 1) << g.at("id");
    std::map<std::string, int> kinds;
    for (const auto& s : RegionScene::spots()) ++kinds[s.kind];
    EXPECT_EQ(kinds["stash"], 1);
    EXPECT_EQ(kinds["sample_chest"], 1);
    EXPECT_EQ(kinds["path_altar"], 1);
    EXPECT_EQ(kinds["portal_valley"], 1);
    EXPECT_GE(kinds["guide"], 1);
}

TEST(RegionLayout, ServicePointsKeepApartAndOffTheHouses) {
    // Starting j at i + 1 takes each pair once and never measures a spot against itself. These
    // distances include height.
    const auto& spots = RegionScene::spots();
    for (size_t i = 0; i < spots.size(); ++i)
        for (size_t j = i + 1; j < spots.size(); ++j)
            EXPECT_GT(glm::distance(spots[i].position, spots[j].position), 2.5f) << spots[i].name << " " << spots[j].name;
    for (const auto& p : RegionScene::village_props()) {
        // Only props flagged as occluders need this clearance; the 4 m run from the prop's own
        // position, not from its walls.
        if (!p.occluder) continue;
        for (const auto& s : spots) EXPECT_GT(glm::distance(p.position, s.position), 4.0f) << s.name;
    }
}

TEST(RegionLayout, SpawnersRiseInLevelWithDistanceAndKeepOutOfTheVillageAndTheLake) {
    std::map<std::string, std::pair<int, int>> ranges;
    for (const Json& m : data_file("mobs.json")) ranges[m.at("id")] = {m.at("level_range")[0], m.at("level_range")[1]};
    // A copy, because the rows are sorted below while the shared table keeps its order.
    std::vector<RegionScene::SpawnRow> rows = RegionScene::spawns();
    ASSERT_FALSE(rows.empty());
    // Sorting by distance lets each row be compared with just its inner neighbour to prove the
    // order of the whole region.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return ground(a.position) < ground(b.position); });
    EXPECT_EQ(rows.front().level_min, 1);
    std::set<int> levels;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.mob_id);
        // Stops the test before the lookups below, which would otherwise insert a 0 to 0 range for
        // an unknown mob and report misleading level failures.
        ASSERT_TRUE(ranges.count(r.mob_id));
        EXPECT_GE(r.level_min, ranges[r.mob_id].first);
        EXPECT_LE(r.level_max, ranges[r.mob_id].second);
        // The whole spawn circle has to fit, not just its centre: a spawner 50 m out with radius 8
        // covers 42 to 58, so 42 is held against the palisade and 58 against the playable edge.
        EXPECT_GT(ground(r.position) - r.radius, RegionScene::PALISADE_RADIUS + 3.0f);
        EXPECT_LT(ground(r.position) + r.radius, RegionScene::PLAYABLE_RADIUS);
        EXPECT_FALSE(RegionScene::in_lake(r.position, r.radius));
        EXPECT_FALSE(RegionScene::on_path(r.position, r.radius));
        if (i > 0) {
            // Both ends of the range may stay level or rise, but not fall: after a 4 to 5 row, 4
            // to 6 passes and 3 to 7 fails on its lower end.
            EXPECT_GE(r.level_min, rows[i - 1].level_min);
            EXPECT_GE(r.level_max, rows[i - 1].level_max);
        }
        // Both ends are included, so a 3 to 5 row contributes 3, 4 and 5.
        for (int l = r.level_min; l <= r.level_max; ++l) levels.insert(l);
    }
    // Every level has its ring here, but those of the frost valley (16 to 18).
    for (int l = 1; l <= 30; ++l)
        if (l < 16 || l > 18) {
            EXPECT_TRUE(levels.count(l)) << "level " << l;
        }
}

TEST(RegionLayout, ForestKeepsThePathsTheLakeAndTheVillageClear) {
    for (const auto& p : RegionScene::forest_props()) {
        // Trees are recognised by their model path alone, so a tree model with neither of these
        // words in its path would not be checked here.
        const bool is_tree = p.path.find("Tree_") != std::string::npos || p.path.find("Pine_") != std::string::npos;
        // A scale of exactly 2 is still checked; only larger trees are passed over, along with
        // props that are not trees.
        if (!is_tree || p.scale > 2.0f) continue;
        EXPECT_GT(ground(p.position), RegionScene::PALISADE_RADIUS + 4.0f) << p.path;
        EXPECT_FALSE(RegionScene::on_path(p.position, 1.0f)) << p.path;
        EXPECT_FALSE(RegionScene::in_lake(p.position, 1.0f)) << p.path;
    }
}

// The walking lane through each gate: the path's width and a metre either side, a metre in
// and out of the palisade.
bool in_gate(const glm::vec3& p) {
    const glm::vec2 g(p.x, p.z);
    for (float a : RegionScene::path_angles()) {
        // Path angles start at +z and turn toward +x: 0 gives (0, 1) and a quarter turn gives (1,
        // 0).
        const glm::vec2 dir(std::sin(a), std::cos(a));
        // Splits the point into its distance out along the path and its distance to the side of
        // it; this works because dir has length 1. Along keeps its sign, so a point on the
        // opposite side of the village comes out negative and cannot match this gate.
        const float along = glm::dot(g, dir), across = std::abs(dir.x * g.y - dir.y * g.x);
        if (std::abs(along - RegionScene::PALISADE_RADIUS) < 1.0f && across < RegionScene::PATH_HALF_WIDTH + 1.0f) return true;
    }
    return false;
}

// Nothing placed stands on a path or blocks a gate: every village and forest prop beyond the
// plaza keeps half a metre off the paths' edges and out of the lanes through the palisade.
TEST(RegionLayout, NoPropStandsOnAPathOrInAGate) {
    int checked = 0;
    for (const auto* list : {&RegionScene::village_props(), &RegionScene::forest_props()})
        for (const auto& p : *list) {
            // Props within the plaza radius may lie on a path, but the gate check below applies to
            // them as well.
            if (ground(p.position) > RegionScene::PLAZA_RADIUS)
                EXPECT_FALSE(RegionScene::on_path(p.position, 0.5f)) << p.path << " at " << p.position.x << ", " << p.position.z;
            EXPECT_FALSE(in_gate(p.position)) << p.path << " at " << p.position.x << ", " << p.position.z;
            ++checked;
        }
    // Keeps the test from passing on empty or nearly empty prop lists.
    EXPECT_GT(checked, 100);
}

// Gives each scene test freshly registered art. The registry is shared by the whole program, so it
// is emptied before installing, and anything a test changes in it is undone afterwards.
class RegionSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::set_root(VIRLA_SOURCE_DIR);
        art::ArtRegistry::clear();
        art::install();
    }
    // The game's art stays registered afresh for the tests that follow in this program.
    void TearDown() override {
        art::ArtRegistry::clear();
        art::install();
    }
};

TEST_F(RegionSceneTest, RegisteredSceneHoldsTheSettingsSpotsSpawnersPropsAndNavigation) {
    SceneRegistry registry;
    RegionScene::install(registry);
    ASSERT_TRUE(registry.has("scenes/world/region_01"));
    // The registry can build this name only after install has run. The returned pointer owns the
    // whole tree, so the raw node pointers taken below are good until the test ends.
    std::unique_ptr<Node> scene = registry.build("scenes/world/region_01");
    auto* root = dynamic_cast<Region*>(scene.get());
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(root->playable_radius, RegionScene::PLAYABLE_RADIUS);
    EXPECT_EQ(root->pond_radii, RegionScene::POND_RADII);

    int spawners = 0, occluders = 0, scatters = 0, copies = 0, batched = 0;
    // Held in a std::function so that the lambda has a name by which to call itself on the
    // children.
    std::function<void(Node*)> walk = [&](Node* n) {
        if (dynamic_cast<MobSpawner*>(n)) ++spawners;
        // A static body with collision layer 2 set is what counts as a camera occluder here.
        if (auto* b = dynamic_cast<StaticBody3D*>(n); b && b->collision_layer_value(2)) {
            ++occluders;
            EXPECT_NE(GameCamera::occluder_visual(b), nullptr) << "the camera hides the house it stands for";
        }
        if (auto* s = dynamic_cast<Scatter*>(n)) {
            ++scatters;
            copies += static_cast<int>(s->placements.size());
        }
        // Counts the direct children of each batch, one for every village prop merged into it.
        if (dynamic_cast<StaticBatch*>(n)) batched += static_cast<int>(n->children().size());
        for (const auto& c : n->children()) walk(c.get());
    };
    walk(root);
    EXPECT_EQ(spawners, static_cast<int>(RegionScene::spawns().size()));
    EXPECT_EQ(occluders, 8) << "seven houses and the tower";
    EXPECT_LT(scatters, 40) << "one scatter per forest model";
    EXPECT_EQ(copies, static_cast<int>(RegionScene::forest_props().size()));
    // Each village prop must end up either in a batch or as an occluder body. With 108 props and 8
    // occluders, exactly 100 would have to be batched, so a prop dropped or placed twice breaks
    // the sum.
    EXPECT_EQ(batched + occluders, static_cast<int>(RegionScene::village_props().size()));
    for (const char* decor : {"Hierba", "Horizonte", "Suelo"}) EXPECT_NE(root->find_child(decor), nullptr) << decor;
    // Every spot holds the object of its kind; vendors and givers have their figure.
    for (const auto& s : RegionScene::spots()) {
        if (s.kind == "player_start") continue;
        SCOPED_TRACE(s.name);
        Node* n = root->find_child(s.name, true);
        ASSERT_NE(n, nullptr);
        if (s.kind == "vendor") {
            auto* v = dynamic_cast<Vendor*>(n);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->vendor_id, s.id);
            ASSERT_NE(v->npc.get(), nullptr);
            EXPECT_FALSE(v->npc->greeting.empty());
        } else if (s.kind == "giver") {
            auto* g = dynamic_cast<QuestGiver*>(n);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->giver_id, s.id);
            ASSERT_NE(g->npc.get(), nullptr);
        } else if (s.kind == "stash") {
            EXPECT_NE(dynamic_cast<StashChest*>(n), nullptr);
        } else if (s.kind == "sample_chest") {
            EXPECT_NE(dynamic_cast<CatalogChest*>(n), nullptr);
        } else if (s.kind == "guide") {
            EXPECT_NE(dynamic_cast<GuideSpot*>(n), nullptr);
        } else if (s.kind == "path_altar") {
            EXPECT_NE(dynamic_cast<PathAltar*>(n), nullptr);
        } else if (s.kind == "portal_valley") {
            auto* p = dynamic_cast<SnowPortal*>(n);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p->to_valley);
        } else {
            // A kind newly added to the table fails here until it gets a branch of its own above.
            ADD_FAILURE() << "unknown kind " << s.kind;
        }
        // Compared without tolerance: the node has to carry the table's position unchanged.
        EXPECT_EQ(dynamic_cast<Node3D*>(n)->position(), s.position);
    }
    // The player, its camera, the loot object and the valley are placed.
    EXPECT_NE(dynamic_cast<Player*>(root->find_child("Player")), nullptr);
    auto* cam = dynamic_cast<GameCamera*>(root->find_child("GameCamera"));
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->target.get(), root->find_child("Player"));
    EXPECT_NE(dynamic_cast<LootSystem*>(root->find_child("Loot")), nullptr);
    EXPECT_NE(dynamic_cast<SnowLand*>(root->find_child("SnowLand")), nullptr);
    auto* nav = dynamic_cast<NavRegion3D*>(root->find_child("Navegacion", true));
    ASSERT_NE(nav, nullptr);
    EXPECT_GT(nav->navigation_mesh().polygon_count(), 0);
}

// The start position: saved when playable (or in the frost valley), placed when none was
// saved, SPAWN otherwise.
TEST(RegionStart, SavedPositionIsUsedOnlyWhenPlayable) {
    Region r;
    r.playable_radius = 100.0f;
    // The lake's centre has a height of its own, unlike the saved points near it, so these cases
    // also show that height plays no part in the lake check.
    r.pond_center = {-20.0f, 3.0f, 40.0f};
    r.pond_radii = {10.0f, 5.0f};
    const glm::vec3 placed(1.0f, 0.0f, 2.0f);
    // Stand-alone valley test, a circle of radius 230 around x = -900. The region receives only
    // its yes or no.
    auto valley = [](const glm::vec3& p) { return glm::length(glm::vec2(p.x + 900.0f, p.z)) < 230.0f; };
    struct Case {
        const char* what;
        glm::vec3 saved;
        glm::vec3 expected;
    };
    // The edge of the disc counts as inside: 60 and 80 give exactly 100, while 80.01 gives about
    // 100.008. The lake is enlarged by 1.2, so half axes of 10 and 5 become 12 and 6: 12 m off
    // along x is playable, 11.9 is not, nor is 5.9 along z. The origin would itself pass as
    // playable, so getting the placed point back shows that it is read as nothing saved.
    const Case cases[] = {
        {"none saved", {0, 0, 0}, placed},
        {"plain ground", {30, 1, -20}, {30, 1, -20}},
        {"exactly on the disc edge", {60, 0, 80}, {60, 0, 80}},
        {"a hair beyond the edge", {60, 0, 80.01f}, Region::SPAWN},
        {"height does not count", {100, 50, 0}, {100, 50, 0}},
        {"exactly 1.2 lake units", {-20 + 12.0f, 0, 40}, {-8, 0, 40}},
        {"inside the enlarged lake", {-20 + 11.9f, 0, 40}, Region::SPAWN},
        {"enlarged lake along z", {-20, 0, 40 + 5.9f}, Region::SPAWN},
        {"lake centre", {-20, 0, 40}, Region::SPAWN},
        {"frost valley", {-900, 0, 10}, {-900, 0, 10}},
        {"valley edge outside its area", {-900 + 231.0f, 0, 0}, Region::SPAWN},
    };
    for (const Case& c : cases) EXPECT_EQ(r.start_position(c.saved, placed, valley(c.saved)), c.expected) << c.what;
}

TEST(RegionStart, LakeCountsOnlyWithBothHalfAxesAndNoRadiusMeansNoLimit) {
    const glm::vec3 centre(5.0f, 0.0f, 5.0f);
    // The point tested is the lake's own centre, so it is refused only once both half axes are
    // above zero. The radius of 0 lifts the outer limit, which is why the point 5000 m out passes
    // as well.
    EXPECT_TRUE(Region::is_playable(centre, 0.0f, centre, {0.0f, 0.0f}));
    EXPECT_TRUE(Region::is_playable(centre, 0.0f, centre, {4.0f, 0.0f}));
    EXPECT_TRUE(Region::is_playable(centre, 0.0f, centre, {0.0f, 4.0f}));
    EXPECT_FALSE(Region::is_playable(centre, 0.0f, centre, {4.0f, 4.0f}));
    EXPECT_TRUE(Region::is_playable({5000.0f, 0.0f, 0.0f}, 0.0f, centre, {0.0f, 0.0f}));
    // The authored world: the start point itself is playable.
    Region world;
    world.playable_radius = RegionScene::PLAYABLE_RADIUS;
    world.pond_center = RegionScene::POND_CENTER;
    world.pond_radii = RegionScene::POND_RADII;
    EXPECT_TRUE(world.is_playable(Region::SPAWN));
    // A character saved at any service point therefore starts there again instead of being moved
    // to SPAWN.
    for (const auto& s : RegionScene::spots()) EXPECT_TRUE(world.is_playable(s.position)) << s.name;
}

}  // namespace
}  // namespace virla
