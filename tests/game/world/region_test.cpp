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
#include "game/mobs/mob_spawner.h"
#include "game/world/region.h"
#include "game/world/region_scene.h"

namespace virla {
namespace {

Json data_file(const std::string& name) {
    std::ifstream in(std::string(VIRLA_SOURCE_DIR) + "/data/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

float ground(const glm::vec3& p) { return glm::length(glm::vec2(p.x, p.z)); }

TEST(RegionLayout, EveryVendorAndGiverStandsOnceInsideTheDisc) {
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
        EXPECT_EQ(vendors[id], 1) << id;
    }
    const Json quests = data_file("quests.json");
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
    const auto& spots = RegionScene::spots();
    for (size_t i = 0; i < spots.size(); ++i)
        for (size_t j = i + 1; j < spots.size(); ++j)
            EXPECT_GT(glm::distance(spots[i].position, spots[j].position), 2.5f) << spots[i].name << " " << spots[j].name;
    for (const auto& p : RegionScene::village_props()) {
        if (!p.occluder) continue;
        for (const auto& s : spots) EXPECT_GT(glm::distance(p.position, s.position), 4.0f) << s.name;
    }
}

TEST(RegionLayout, SpawnersRiseInLevelWithDistanceAndKeepOutOfTheVillageAndTheLake) {
    std::map<std::string, std::pair<int, int>> ranges;
    for (const Json& m : data_file("mobs.json")) ranges[m.at("id")] = {m.at("level_range")[0], m.at("level_range")[1]};
    std::vector<RegionScene::SpawnRow> rows = RegionScene::spawns();
    ASSERT_FALSE(rows.empty());
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return ground(a.position) < ground(b.position); });
    EXPECT_EQ(rows.front().level_min, 1);
    std::set<int> levels;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.mob_id);
        ASSERT_TRUE(ranges.count(r.mob_id));
        EXPECT_GE(r.level_min, ranges[r.mob_id].first);
        EXPECT_LE(r.level_max, ranges[r.mob_id].second);
        EXPECT_GT(ground(r.position) - r.radius, RegionScene::PALISADE_RADIUS + 3.0f);
        EXPECT_LT(ground(r.position) + r.radius, RegionScene::PLAYABLE_RADIUS);
        EXPECT_FALSE(RegionScene::in_lake(r.position, r.radius));
        EXPECT_FALSE(RegionScene::on_path(r.position, r.radius));
        if (i > 0) {
            EXPECT_GE(r.level_min, rows[i - 1].level_min);
            EXPECT_GE(r.level_max, rows[i - 1].level_max);
        }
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
        const bool is_tree = p.path.find("Tree_") != std::string::npos || p.path.find("Pine_") != std::string::npos;
        if (!is_tree || p.scale > 2.0f) continue;
        EXPECT_GT(ground(p.position), RegionScene::PALISADE_RADIUS + 4.0f) << p.path;
        EXPECT_FALSE(RegionScene::on_path(p.position, 1.0f)) << p.path;
        EXPECT_FALSE(RegionScene::in_lake(p.position, 1.0f)) << p.path;
    }
}

class RegionSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::set_root(VIRLA_SOURCE_DIR);
        art::ArtRegistry::clear();
        art::install();
    }
    void TearDown() override { art::ArtRegistry::clear(); }
};

TEST_F(RegionSceneTest, RegisteredSceneHoldsTheSettingsSpotsSpawnersPropsAndNavigation) {
    SceneRegistry registry;
    RegionScene::install(registry);
    ASSERT_TRUE(registry.has("scenes/world/region_01"));
    std::unique_ptr<Node> scene = registry.build("scenes/world/region_01");
    auto* root = dynamic_cast<Region*>(scene.get());
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(root->playable_radius, RegionScene::PLAYABLE_RADIUS);
    EXPECT_EQ(root->pond_radii, RegionScene::POND_RADII);

    int spawners = 0, occluders = 0, batches = 0, instances = 0;
    std::function<void(Node*)> walk = [&](Node* n) {
        if (dynamic_cast<MobSpawner*>(n)) ++spawners;
        if (auto* b = dynamic_cast<StaticBody3D*>(n); b && b->collision_layer_value(2)) ++occluders;
        if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(n)) {
            ++batches;
            instances += mm->multimesh->instance_count();
        }
        for (const auto& c : n->children()) walk(c.get());
    };
    walk(root);
    EXPECT_EQ(spawners, static_cast<int>(RegionScene::spawns().size()));
    EXPECT_EQ(occluders, 8) << "seven houses and the tower";
    EXPECT_LT(batches, 300) << "one batch per model and cell";
    EXPECT_GT(instances, 1000);
    for (const auto& s : RegionScene::spots()) {
        Node* n = root->find_child(s.name, true);
        ASSERT_NE(n, nullptr) << s.name;
        EXPECT_EQ(n->get_meta("spot"), s.kind);
        EXPECT_EQ(n->get_meta("id"), s.id);
    }
    auto* nav = dynamic_cast<NavRegion3D*>(root->find_child("Navegacion", true));
    ASSERT_NE(nav, nullptr);
    EXPECT_GT(nav->navigation_mesh().polygon_count(), 0);
}

// The start position: saved when playable (or in the frost valley), placed when none was
// saved, SPAWN otherwise.
TEST(RegionStart, SavedPositionIsUsedOnlyWhenPlayable) {
    Region r;
    r.playable_radius = 100.0f;
    r.pond_center = {-20.0f, 3.0f, 40.0f};
    r.pond_radii = {10.0f, 5.0f};
    const glm::vec3 placed(1.0f, 0.0f, 2.0f);
    auto valley = [](const glm::vec3& p) { return glm::length(glm::vec2(p.x + 900.0f, p.z)) < 230.0f; };
    struct Case {
        const char* what;
        glm::vec3 saved;
        glm::vec3 expected;
    };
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
    for (const auto& s : RegionScene::spots()) EXPECT_TRUE(world.is_playable(s.position)) << s.name;
}

}  // namespace
}  // namespace virla
