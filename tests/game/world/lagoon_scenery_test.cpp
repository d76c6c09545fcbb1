// The lagoon's scenery: the same seeds give the same layout, decor keeps off the lawn, the
// lake and the walk to the dock, the lighthouse stands only with islets, and the lanterns,
// sky lanterns, birds and water fireflies keep their schedules.
#include <gtest/gtest.h>

#include <cmath>

#include "art/art.h"
#include "art/art_registry.h"
#include "engine/render/particles.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/grass_field.h"
#include "game/scenery/scatter.h"
#include "game/world/birthday_party.h"
#include "game/world/lagoon_scenery.h"
#include "game/world/party_grounds.h"
#include "game/world/region_scene.h"

namespace virla {
namespace {

const glm::vec3 LAKE(-146.0f, 0.0f, 0.0f);
const glm::vec2 RADII(110.0f, 85.0f);

// The director's values for the lagoon: the dock from the shore at angle 0 toward -x.
void dress(BirthdayScenery& s, bool with_islets = true) {
    s.lake_center = LAKE;
    s.lake_radii = RADII;
    const float shore_x = LAKE.x + s.edge(0.0f).x;
    s.dock = glm::vec4(shore_x, shore_x - 16.0f, LAKE.z, 1.5f);
    s.clear_radius = 17.0f;
    s.islets.clear();
    if (with_islets) {
        const glm::vec3 isl[] = {{-40, -28, 9}, {28, 40, 7}, {-70, 25, 8}, {12, -50, 6}, {-20, 45, 5}, {55, -20, 6}, {-85, -15, 7}};
        for (const auto& i : isl) s.islets.push_back(glm::vec3(LAKE.x + i.x, LAKE.z + i.y, i.z));
    }
}

const BirthdayScenery::Layer* find(const std::vector<BirthdayScenery::Layer>& layers, const std::string& name) {
    for (const auto& l : layers)
        if (l.name == name) return &l;
    return nullptr;
}

glm::vec3 at(const glm::mat4& m) { return glm::vec3(m[3]); }

TEST(LagoonScenery, TheSameSeedsGiveTheSameLayout) {
    BirthdayScenery a, b;
    dress(a);
    dress(b);
    const auto la = a.layout(), lb = b.layout();
    ASSERT_EQ(la.size(), lb.size());
    size_t copies = 0;
    for (size_t i = 0; i < la.size(); ++i) {
        EXPECT_EQ(la[i].name, lb[i].name);
        ASSERT_EQ(la[i].placements.size(), lb[i].placements.size()) << la[i].name;
        for (size_t k = 0; k < la[i].placements.size(); ++k) EXPECT_EQ(la[i].placements[k], lb[i].placements[k]) << la[i].name;
        copies += la[i].placements.size();
    }
    EXPECT_GT(copies, 1500u);
    // The counts the rings ask for are met where there is room.
    EXPECT_EQ(find(la, "Birches")->placements.size(), 70u);
    EXPECT_EQ(find(la, "Grass")->placements.size(), 320u);
    EXPECT_EQ(find(la, "Reeds")->placements.size() + 0u, find(lb, "Reeds")->placements.size());
}

TEST(LagoonScenery, EachRingLayerKeepsToItsRingScalesAndSettings) {
    BirthdayScenery s;
    dress(s);
    const auto layers = s.layout();
    struct Case {
        const char* name;
        const char* model;  // the file's stem
        float r0, r1;
        glm::vec2 scale;
        float visible, collision, cell;
        bool trees;
    };
    const Case cases[] = {
        {"Birches", "BirchTree_1", 36, 300, {1.0f, 1.4f}, 150, 0.5f, 48, true},
        {"Birches4", "BirchTree_4", 36, 300, {1.0f, 1.3f}, 150, 0.5f, 48, true},
        {"Maples", "MapleTree_2", 36, 300, {1.0f, 1.4f}, 150, 0.5f, 48, true},
        {"Maples4", "MapleTree_4", 36, 300, {1.0f, 1.3f}, 150, 0.5f, 48, true},
        {"Common", "CommonTree_3", 36, 300, {1.1f, 1.5f}, 150, 0.5f, 48, true},
        {"Common5", "CommonTree_5", 36, 300, {1.1f, 1.5f}, 150, 0.5f, 48, true},
        {"Pines", "Pine_3", 90, 320, {1.1f, 1.6f}, 160, 0.5f, 48, true},
        {"Grass", "Grass_Common_Short", 17, 70, {0.5f, 0.9f}, 45, 0, 24, false},
        {"TallGrass", "Grass_Wispy_Tall", 28, 90, {0.45f, 0.7f}, 50, 0, 24, false},
        {"Flowers", "Flower_4_Group", 17, 70, {0.35f, 0.55f}, 50, 0, 24, false},
        {"Flowers3", "Flower_3_Group", 17, 70, {0.4f, 0.6f}, 50, 0, 24, false},
        {"Clover", "Clover_1", 17, 70, {0.8f, 1.2f}, 40, 0, 24, false},
        {"Bushes", "Bush_Common_Flowers", 18, 80, {0.6f, 0.95f}, 60, 0, 24, false},
        {"Ferns", "Fern_1", 30, 110, {0.7f, 1.1f}, 50, 0, 24, false},
        {"Mushrooms", "Mushroom_Common", 22, 90, {0.9f, 1.4f}, 40, 0, 24, false},
        {"Rocks", "Rock_Medium_1", 30, 140, {0.6f, 1.2f}, 90, 0, 24, false},
        {"CrescentCherries", "CherryBlossom", 24, 34, {0.75f, 1.05f}, 220, 0, 48, false},
        {"CrescentOaks", "Oak", 24, 34, {0.75f, 1.05f}, 220, 0, 48, false},
    };
    for (const Case& c : cases) {
        const auto* l = find(layers, c.name);
        ASSERT_NE(l, nullptr) << c.name;
        EXPECT_NE(l->model.find(std::string("/") + c.model + ".gltf"), std::string::npos) << c.name << " " << l->model;
        EXPECT_EQ(l->visible, c.visible) << c.name;
        EXPECT_EQ(l->collision, c.collision) << c.name;
        EXPECT_EQ(l->cell, c.cell) << c.name;
        EXPECT_EQ(l->trees, c.trees) << c.name;
        ASSERT_FALSE(l->placements.empty()) << c.name;
        float r_min = 1e9f, r_max = 0.0f;
        for (const auto& m : l->placements) {
            const glm::vec3 p = at(m);
            const float r = std::hypot(p.x, p.z);
            r_min = std::min(r_min, r);
            r_max = std::max(r_max, r);
            const float k = glm::length(glm::vec3(m[0]));
            EXPECT_GE(k, c.scale.x - 1e-4f) << c.name;
            EXPECT_LE(k, c.scale.y + 1e-4f) << c.name;
        }
        EXPECT_GE(r_min, c.r0 - 1e-3f) << c.name;
        EXPECT_LE(r_max, c.r1 + 1e-3f) << c.name;
        // The spots spread over the ring: the outer half holds some.
        if (l->placements.size() > 10) EXPECT_GT(r_max, 0.5f * (c.r0 + c.r1)) << c.name;
    }
}

TEST(LagoonScenery, ShoreBandsSitAtTheirRimFactors) {
    BirthdayScenery s;
    dress(s);
    const auto layers = s.layout();
    struct Case {
        const char* name;
        glm::vec2 rim;
        size_t most;
    };
    const Case cases[] = {{"Reeds", {0.93f, 1.05f}, 300}, {"ShoreFlowers", {1.05f, 1.16f}, 90}, {"Pebbles", {0.99f, 1.06f}, 60},
                          {"Pebbles3", {0.99f, 1.06f}, 50}};
    for (const Case& c : cases) {
        const auto* l = find(layers, c.name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->cell, 24.0f);
        EXPECT_EQ(l->visible, 70.0f);
        EXPECT_LE(l->placements.size(), c.most);
        EXPECT_GT(l->placements.size(), c.most * 9 / 10);  // only the dock's gap is skipped
        for (const auto& m : l->placements) {
            const glm::vec3 p = at(m);
            const glm::vec2 d(p.x - LAKE.x, p.z - LAKE.z);
            const float a = std::atan2(d.y / RADII.y, d.x / RADII.x);
            const float rim = glm::length(d) / glm::length(s.edge(a));
            EXPECT_GE(rim, c.rim.x - 1e-3f) << c.name;
            EXPECT_LE(rim, c.rim.y + 1e-3f) << c.name;
        }
    }
    // Shore trees stand in rings a little back from the water.
    for (const char* ring : {"ShoreMaples", "ShoreBirches", "ShorePines"}) {
        const auto* l = find(layers, ring);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->cell, 120.0f);
        EXPECT_EQ(l->visible, 340.0f);
        EXPECT_TRUE(l->trees);
        EXPECT_GT(l->placements.size(), 20u);
        for (const auto& m : l->placements) {
            const glm::vec3 p = at(m);
            const glm::vec2 d(p.x - LAKE.x, p.z - LAKE.z);
            const float rim = glm::length(d) / glm::length(s.edge(std::atan2(d.y / RADII.y, d.x / RADII.x)));
            EXPECT_GE(rim, 1.12f - 1e-3f) << ring;
            EXPECT_LE(rim, 1.4f + 1e-3f) << ring;
        }
    }
}

TEST(LagoonScenery, RingDecorKeepsOffTheLawnTheLakeAndTheDockWalk) {
    BirthdayScenery s;
    dress(s);
    for (const auto& l : s.layout()) {
        const bool checked = l.name.rfind("Shore", 0) != 0 && l.name.rfind("Islet", 0) != 0 && l.name != "Reeds" &&
                             l.name != "Pebbles" && l.name != "Pebbles3";
        if (!checked) continue;
        for (const auto& m : l.placements) {
            const glm::vec3 p = at(m);
            EXPECT_GE(std::hypot(p.x, p.z), s.clear_radius) << l.name;
            const float a = std::atan2(p.z - LAKE.z, p.x - LAKE.x);
            EXPECT_GE(std::hypot(p.x - LAKE.x, p.z - LAKE.z), glm::length(s.edge(a))) << l.name;
            EXPECT_FALSE(p.x < 0.0f && p.x > s.dock.y - 2.0f && std::abs(p.z - s.dock.z) < s.dock.w + 3.5f) << l.name;
        }
    }
}

TEST(LagoonScenery, FreeSpotRules) {
    BirthdayScenery s;
    dress(s);
    struct Case {
        glm::vec3 p;
        float margin;
        bool free;
    };
    const float north = glm::length(s.edge(1.5707963f));
    const Case cases[] = {
        {{0, 0, 10}, 0, false},                        // on the lawn
        {{0, 0, 30}, 0, true},                         // beyond it, on the arrival side
        {{-20, 0, 0}, 0, false},                       // the walk to the dock
        {{-20, 0, 8}, 0, true},                        // beside the walk, far enough
        {{LAKE.x, 0, LAKE.z + 10}, 0, false},          // in the lake
        {{LAKE.x, 0, LAKE.z + north + 3}, 0, true},    // just past the shore
        {{LAKE.x, 0, LAKE.z + north + 3}, 7, false},   // inside the margin band
    };
    for (const Case& c : cases) EXPECT_EQ(s.free_spot(c.p, c.margin), c.free) << c.p.x << "," << c.p.z << " m" << c.margin;
}

TEST(LagoonScenery, ARejectedSpotUsesNoYawOrScaleDraw) {
    // A ring that straddles the lawn: many tries fail. Replaying the generator, a rejected try
    // takes only its angle and radius, a kept one its yaw and scale after them.
    BirthdayScenery s;
    dress(s);
    const auto spots = s.ring_spots(41, 60, 10.0f, 40.0f, {0.5f, 0.9f}, 1.0f);
    ASSERT_EQ(spots.size(), 60u);
    EffectRandom rng(41);
    size_t kept = 0;
    int rejected = 0;
    while (kept < spots.size()) {
        const float a = rng.unit() * 6.2831853f;
        const float r = std::sqrt(rng.range(100.0f, 1600.0f));
        const glm::vec3 p(std::sin(a) * r, 0.0f, std::cos(a) * r);
        if (!s.free_spot(p, 1.0f)) {
            ++rejected;
            continue;
        }
        const float yaw = rng.unit() * 6.2831853f;
        const float scale = rng.range(0.5f, 0.9f);
        const glm::mat4& m = spots[kept++];
        EXPECT_LT(glm::distance(at(m), p), 1e-3f);
        EXPECT_NEAR(glm::length(glm::vec3(m[0])), scale, 1e-5f);
        EXPECT_NEAR(std::atan2(m[2][0], m[2][2]), std::atan2(std::sin(yaw), std::cos(yaw)), 1e-4f);
    }
    EXPECT_GT(rejected, 5);
    // A ring with no free room finds nothing.
    EXPECT_TRUE(s.ring_spots(41, 20, 0.0f, 10.0f, {1, 1}, 0.0f).empty());
}

TEST(LagoonScenery, ShoreDecorLeavesTheDockGap) {
    BirthdayScenery s;
    dress(s);
    for (const char* name : {"Reeds", "ShoreFlowers", "Pebbles", "Pebbles3"}) {
        const auto layers = s.layout();
        const auto* l = find(layers, name);
        ASSERT_NE(l, nullptr);
        EXPECT_FALSE(l->placements.empty());
        for (const auto& m : l->placements) {
            const glm::vec3 p = at(m);
            // The angle the shore was drawn at (the wobble and the rim scale both axes alike).
            EXPECT_GE(std::abs(std::atan2((p.z - LAKE.z) / RADII.y, (p.x - LAKE.x) / RADII.x)), 0.06f - 1e-4f) << name;
        }
    }
}

TEST(LagoonScenery, IsletsCarryPlantsAndTheLighthouse) {
    BirthdayScenery s;
    dress(s);
    const auto layers = s.layout();
    // One stylised tree per islet, cherries on the even ones.
    EXPECT_EQ(find(layers, "IsletCherries")->placements.size(), 4u);
    EXPECT_EQ(find(layers, "IsletOaks")->placements.size(), 3u);
    // Two more trees on islets of radius 7 or more (9, 7, 8, 7), one on the others.
    EXPECT_EQ(find(layers, "IsletBirches")->placements.size() + find(layers, "IsletPines")->placements.size(), 11u);
    // Birches where the islet's index and the tree's count add to an even number.
    EXPECT_EQ(find(layers, "IsletBirches")->placements.size(), 5u);
    EXPECT_EQ(find(layers, "IsletPines")->placements.size(), 6u);
    // Each plant at its share of its islet's radius, all round it; reeds in the water.
    struct Band {
        const char* name;
        glm::vec2 share;
        int base;
        float per_radius;
    };
    const Band bands[] = {{"IsletBushes", {0.35f, 0.65f}, 3, 0.4f}, {"IsletFlowers", {0.2f, 0.75f}, 5, 0.8f},
                          {"IsletRocks", {0.95f, 1.1f}, 2, 0.3f},  {"IsletReeds", {1.1f, 1.3f}, 6, 1.0f},
                          {"IsletBirches", {0.45f, 0.45f}, 0, 0.0f}, {"IsletPines", {0.45f, 0.45f}, 0, 0.0f}};
    for (const Band& b : bands) {
        const auto* l = find(layers, b.name);
        size_t expected = 0;
        for (const auto& i : s.islets) expected += static_cast<size_t>(b.base + b.per_radius * i.z);
        if (b.base > 0) EXPECT_EQ(l->placements.size(), expected) << b.name;
        int south = 0;
        for (const auto& m : l->placements) {
            const glm::vec3 p = at(m);
            // The nearest islet holds it.
            float best = 1e9f, share = 0.0f;
            glm::vec3 owner(0.0f);
            for (const auto& i : s.islets) {
                const float d = std::hypot(p.x - i.x, p.z - i.y);
                if (d / i.z < best) best = d / i.z, share = d / i.z, owner = i;
            }
            EXPECT_GE(share, b.share.x - 1e-3f) << b.name;
            EXPECT_LE(share, b.share.y + 1e-3f) << b.name;
            south += p.z < owner.y;
            if (std::string(b.name) == "IsletReeds") EXPECT_EQ(p.y, 0.0f);
            else EXPECT_NEAR(p.y, PartyGrounds::island_height(owner.z, std::hypot(p.x - owner.x, p.z - owner.y)), 1e-4f) << b.name;
        }
        if (l->placements.size() > 20) EXPECT_GT(south, 3) << b.name;
    }
    // The trees beyond the stylised one stand at 0.7 and 1.3 half-turns past its angle.
    for (const char* name : {"IsletBirches", "IsletPines"})
        for (const auto& m : find(layers, name)->placements) {
            const glm::vec3 p = at(m);
            bool matched = false;
            for (size_t i = 0; i < s.islets.size(); ++i)
                for (int k = 0; k < 2; ++k) {
                    const float a = 1.7f * i + 3.14159265f * (0.7f + 0.6f * k), d = 0.45f * s.islets[i].z;
                    matched = matched || glm::distance(glm::vec2(p.x, p.z), glm::vec2(s.islets[i].x + std::cos(a) * d,
                                                                                      s.islets[i].y + std::sin(a) * d)) < 1e-3f;
                }
            EXPECT_TRUE(matched) << name << " " << p.x << "," << p.z;
        }
    glm::vec3 base;
    ASSERT_TRUE(s.lighthouse_base(&base));
    EXPECT_NEAR(base.x, s.islets[0].x + 0.35f * 9.0f, 1e-4f);
    EXPECT_NEAR(base.z, s.islets[0].y - 0.25f * 9.0f, 1e-4f);
    EXPECT_GT(base.y, 0.3f);

    BirthdayScenery bare;
    dress(bare, false);
    EXPECT_FALSE(bare.lighthouse_base(&base));
    for (const auto& l : bare.layout())
        if (l.name.rfind("Islet", 0) == 0) EXPECT_TRUE(l.placements.empty()) << l.name;
}

TEST(LagoonScenery, TheBirthdayAreaDressesItsOwnLake) {
    const auto s = BirthdayScenery::for_area(nullptr);
    EXPECT_EQ(s->lake_center, PartyGrounds::LAKE);
    EXPECT_EQ(s->clear_radius, PartyGrounds::RADIUS + 1.0f);
    const PartyGrounds::DockSpan d = PartyGrounds::dock_span();
    EXPECT_EQ(s->dock, glm::vec4(d.shore_x, d.end_x, d.axis_z, d.half_width));
    ASSERT_EQ(s->islets.size(), 7u);
    EXPECT_EQ(s->islets[0], glm::vec3(LAKE.x - 40.0f, -28.0f, 9.0f));
    // The lighthouse stands on the first islet's ground.
    glm::vec3 base;
    ASSERT_TRUE(s->lighthouse_base(&base));
    EXPECT_FLOAT_EQ(base.y, PartyGrounds::island_height(9.0f, std::hypot(0.35f * 9.0f, 0.25f * 9.0f)));
    // Installed, the area's first build adds it as its landscape.
    BirthdayScenery::install();
    ASSERT_TRUE(BirthdayParty::build_scenery);
    BirthdayParty party;
    Node3D area("Fiesta");
    BirthdayParty::build_scenery(party, area);
    EXPECT_NE(dynamic_cast<BirthdayScenery*>(area.find_child("Paisaje")), nullptr);
    BirthdayParty::build_scenery = nullptr;
}

TEST(LagoonLights, LanternsBobOnTheWaterUntilTheRelease) {
    const auto seeds = BirthdayScenery::lantern_seeds(LAKE, RADII, nullptr);
    ASSERT_EQ(seeds.size(), 44u);
    const auto again = BirthdayScenery::lantern_seeds(LAKE, RADII, nullptr);
    for (size_t i = 0; i < seeds.size(); ++i) EXPECT_EQ(seeds[i].x, again[i].x);
    for (const auto& s : seeds)
        for (double t = 0.0; t < 60.0; t += 0.7) {
            const float y = BirthdayScenery::lantern_transform(s, t, -1.0)[3].y;
            EXPECT_GE(y, 0.2f - 1e-5f);
            EXPECT_LE(y, 0.32f + 1e-5f);
        }
    // After the release each one climbs within 5 s at 0.8 to 1.4 m/s.
    for (const auto& s : seeds) {
        const float y = BirthdayScenery::lantern_transform(s, 120.0 + 25.0, 120.0)[3].y;
        EXPECT_GT(y, 0.8f * 20.0f);
        EXPECT_LT(y, 1.4f * 25.0f + 0.5f);
    }
}

TEST(LagoonLights, SkyLanternsRiseAfterTheirDelaysAndShrinkAwayHighUp) {
    const auto seeds = BirthdayScenery::sky_seeds(LAKE, glm::vec3(1, 0, 0));
    ASSERT_EQ(seeds.size(), 100u);
    for (const auto& s : seeds) {
        EXPECT_GE(s.delay, 0.0f);
        EXPECT_LT(s.delay, 10.0f);
        const float d = std::hypot(s.x - LAKE.x, s.z - LAKE.z);
        EXPECT_GE(d, 12.0f - 1e-3f);
        EXPECT_LE(d, 65.0f + 1e-3f);
        // Spread about the heading (+x): within 1.9 rad of it.
        EXPECT_LE(std::abs(std::atan2(s.z - LAKE.z, s.x - LAKE.x)), 1.9f + 1e-4f);
        // Still on the water before its delay, climbing after it.
        EXPECT_NEAR(BirthdayScenery::sky_point(s, 10.0 + s.delay * 0.5, 10.0).y, 0.26f, 1e-4f);
        EXPECT_GT(BirthdayScenery::sky_point(s, 10.0 + s.delay + 4.0, 10.0).y, 3.0f);
    }
    // Climbing, they drift toward +x and +z: 0.35 and 0.2 m for every second of the climb.
    const glm::vec3 drift = BirthdayScenery::rise(30.0, 0.0f, 1.0f);
    EXPECT_NEAR(drift.x, 0.35f * 30.0f, 0.6f + 1e-4f);
    EXPECT_NEAR(drift.z, 0.2f * 30.0f, 1e-4f);
    EXPECT_NEAR(drift.y, 30.0f, 1e-4f);
    EXPECT_EQ(BirthdayScenery::rise(-1.0, 0.0f, 1.0f), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(BirthdayScenery::sky_size(20.0f), 1.5f);
    EXPECT_FLOAT_EQ(BirthdayScenery::sky_size(110.0f), 0.001f);
    EXPECT_FLOAT_EQ(BirthdayScenery::sky_size(300.0f), 0.001f);
    EXPECT_NEAR(BirthdayScenery::sky_size(90.0f), 0.75f, 1e-4f);
}

TEST(LagoonLights, BirdsCircleHighOverTheLakeFlapping) {
    for (int i = 0; i < BirthdayScenery::BIRDS; ++i)
        for (double t : {0.0, 3.3, 47.0}) {
            const glm::mat4 m = BirthdayScenery::bird_transform(i, t, LAKE);
            const glm::vec3 p(m[3]);
            EXPECT_NEAR(std::hypot(p.x - LAKE.x, p.z - LAKE.z), 34.0f + 9.0f * (i % 4), 1e-3f);
            EXPECT_GE(p.y, 19.2f - 1e-4f);
            EXPECT_LE(p.y, 26.8f + 1e-4f);
            // Wings flap: the height scale stays within 0.35 to 1 of the bird's size.
            const float lift = glm::length(glm::vec3(m[1])) / 1.6f;
            EXPECT_GE(lift, 0.35f - 1e-4f);
            EXPECT_LE(lift, 1.0f + 1e-4f);
            EXPECT_NEAR(glm::length(glm::vec3(m[0])), 1.6f, 1e-4f);
        }
    // Each flies along its circle, nose first (the mesh's nose is its -z end).
    for (int i = 0; i < BirthdayScenery::BIRDS; ++i) {
        const glm::vec3 a(BirthdayScenery::bird_transform(i, 10.0, LAKE)[3]), b(BirthdayScenery::bird_transform(i, 10.05, LAKE)[3]);
        glm::vec3 along = b - a;
        along.y = 0.0f;
        const glm::vec3 nose = -glm::normalize(glm::vec3(BirthdayScenery::bird_transform(i, 10.0, LAKE)[2]));
        EXPECT_GT(std::abs(glm::dot(glm::normalize(along), nose)), 0.99f) << i;
    }
    // Same time, same ring: every client sees the same birds.
    EXPECT_EQ(BirthdayScenery::bird_transform(3, 12.5, LAKE), BirthdayScenery::bird_transform(3, 12.5, LAKE));
    const MeshPtr bird = BirthdayScenery::bird_mesh();
    ASSERT_EQ(bird->surface_count(), 1);
    EXPECT_EQ(bird->surface(0).indices.size(), 6u);
}

TEST(LagoonLights, TheBeamIsFaintByDayAndFullAtNight) {
    EXPECT_NEAR(BirthdayScenery::beam_strength(0.0f), 0.4f * 0.06f, 1e-6f);
    EXPECT_NEAR(BirthdayScenery::beam_strength(1.0f), 0.4f, 1e-6f);
    EXPECT_NEAR(BirthdayScenery::beam_strength(0.5f), 0.4f * 0.53f, 1e-6f);
    EXPECT_NEAR(BirthdayScenery::beam_strength(3.0f), 0.4f, 1e-6f);
}

class LagoonSceneryNode : public ::testing::Test {
protected:
    static void SetUpTestSuite() { art::install(); }
};

TEST_F(LagoonSceneryNode, EveryModelTheLayersLoadIsInTheArtSet) {
    BirthdayScenery s;
    dress(s);
    for (const auto& l : s.layout()) {
        auto scene = art::ArtRegistry::instantiate(l.model);
        ASSERT_NE(scene, nullptr) << l.name << " " << l.model;
        bool has_mesh = false;
        for (const auto& c : scene->children())
            if (auto* mi = dynamic_cast<MeshInstance3D*>(c.get())) has_mesh = has_mesh || (mi->mesh && mi->mesh->surface_count() > 0);
        EXPECT_TRUE(has_mesh) << l.model;
    }
}

TEST_F(LagoonSceneryNode, BuildsItsLayersAndLightsAndKeepsTheShowToOnce) {
    SceneTree tree;
    auto* area = tree.root()->make_child<Node3D>("Fiesta");
    area->set_position(glm::vec3(900, 0, 0));
    auto s = std::make_unique<BirthdayScenery>();
    dress(*s);
    BirthdayScenery* sc = area->add_child(std::move(s));
    tree.frame(1.0 / 30.0);
    EXPECT_EQ(sc->name(), "Paisaje");
    for (const char* n : {"Suelo", "Pasto", "Birches", "Grass", "Reeds", "IsletReeds", "Faro", "Faroles", "BrilloFaroles", "Pajaros",
                          "Luciernagas", "Petalos"})
        EXPECT_NE(sc->find_child(n), nullptr) << n;
    // The layers and the grass are built with their settings.
    for (const char* n : {"Birches", "Grass", "IsletPines"}) {
        auto* layer = dynamic_cast<Scatter*>(sc->find_child(n));
        ASSERT_NE(layer, nullptr) << n;
        EXPECT_FALSE(layer->children().empty()) << n;
        EXPECT_FALSE(layer->transforms().empty()) << n;
    }
    auto* grass = dynamic_cast<GrassField*>(sc->find_child("Pasto"));
    ASSERT_NE(grass, nullptr);
    EXPECT_NE(grass->grass(), nullptr);
    EXPECT_EQ(sc->lanterns()->multimesh->instance_count(), 44);
    // Lantern i takes colour i mod 4; its halo the same at 0.45.
    ASSERT_TRUE(sc->lanterns()->multimesh->use_colors);
    ASSERT_TRUE(sc->halos()->multimesh->use_colors);
    for (int i = 0; i < 44; ++i) {
        EXPECT_EQ(sc->lanterns()->multimesh->instance_color(i), BirthdayScenery::LANTERN_COLORS[i % 4]);
        Color h = BirthdayScenery::LANTERN_COLORS[i % 4];
        h.a = 0.45f;
        EXPECT_EQ(sc->halos()->multimesh->instance_color(i), h);
        // Halos hang 0.35 m over their lanterns.
        EXPECT_NEAR(sc->halos()->multimesh->instance_transform(i)[3].y - sc->lanterns()->multimesh->instance_transform(i)[3].y,
                    0.35f, 1e-5f);
    }
    // The beam turns at the lamp: 0.65 m over the 7.2 m tower, on the lighthouse's axis.
    auto* faro = dynamic_cast<Node3D*>(sc->find_child("Faro"));
    ASSERT_NE(faro, nullptr);
    glm::vec3 base;
    ASSERT_TRUE(sc->lighthouse_base(&base));
    EXPECT_EQ(faro->position(), base);
    EXPECT_EQ(sc->beam()->position(), glm::vec3(0.0f, 7.85f, 0.0f));
    EXPECT_EQ(sc->halos()->multimesh->instance_count(), 44);
    EXPECT_EQ(sc->birds()->multimesh->instance_count(), 8);
    EXPECT_EQ(sc->sky_lanterns(), nullptr);
    // The beam turns with the scenery's own time.
    tree.frame(1.0);
    EXPECT_NEAR(sc->beam()->rotation().y, 0.7f * static_cast<float>(sc->running_time()), 1e-4f);

    // Fireflies: following the boat does nothing before they are lit.
    sc->follow_boat(glm::vec3(0, 0, 0), glm::vec3(1, 0, 0));
    EXPECT_EQ(sc->water_fireflies(), nullptr);
    sc->light_water_fireflies(LAKE);
    ASSERT_NE(sc->water_fireflies(), nullptr);
    EXPECT_EQ(sc->water_fireflies()->name(), "LuciernagasDelAgua");
    EXPECT_EQ(sc->water_fireflies()->position(), glm::vec3(LAKE.x, 1.2f, LAKE.z));
    CpuParticles3D* flies = sc->water_fireflies();
    sc->light_water_fireflies(glm::vec3(0, 0, 50));
    EXPECT_EQ(sc->water_fireflies(), flies);
    EXPECT_EQ(flies->position(), glm::vec3(LAKE.x, 1.2f, LAKE.z));
    sc->follow_boat(glm::vec3(-100, 0, 5), glm::vec3(0, 0, -2));
    EXPECT_EQ(flies->position(), glm::vec3(-100, 1.2f, 5 - 12));

    // The release happens once.
    sc->release_lanterns(LAKE, glm::vec3(1, 0, 0));
    ASSERT_NE(sc->sky_lanterns(), nullptr);
    const double released = sc->release_time();
    EXPECT_EQ(released, sc->running_time());
    tree.frame(1.0);
    MultiMeshInstance3D* sky = sc->sky_lanterns();
    sc->release_lanterns(glm::vec3(0), glm::vec3(0, 0, 1));
    EXPECT_EQ(sc->sky_lanterns(), sky);
    EXPECT_EQ(sc->release_time(), released);
    EXPECT_EQ(sky->multimesh->instance_count(), 100);
    // Sky lanterns still waiting for their delay sit on the water at full size.
    tree.frame(1.0 / 30.0);
    int waiting = 0;
    for (int i = 0; i < 100; ++i) {
        const glm::mat4& m = sky->multimesh->instance_transform(i);
        if (std::abs(m[3].y - 0.26f) < 1e-4f) {
            ++waiting;
            EXPECT_NEAR(glm::length(glm::vec3(m[0])), 1.5f, 1e-4f);
        }
    }
    EXPECT_GT(waiting, 50);
}

// Standing on the dock with the village built too, looking over the beach and the water:
// every grass field lists only plants off the lake and off the sand painted round it (the
// village's grid follows the camera out here too and lists none), while the meadow inland
// keeps its grass.
TEST_F(LagoonSceneryNode, NoGrassStandsOnTheLakeOrItsBeach) {
    SceneTree tree;
    auto* region = tree.root()->make_child<Node3D>("Region");
    RegionScene::build_decor(region);
    auto* area = tree.root()->make_child<Node3D>("Fiesta");
    area->set_position(PartyGrounds::CENTER);
    auto s = std::make_unique<BirthdayScenery>();
    dress(*s);
    area->add_child(std::move(s));
    auto* cam = tree.root()->make_child<Camera3D>();
    cam->current = true;
    const std::pair<const char*, GrassField*> fields[] = {
        {"village", dynamic_cast<GrassField*>(region->find_child("Hierba"))},
        {"lagoon", dynamic_cast<GrassField*>(area->find_child("Pasto", true))}};
    for (const auto& [field, g] : fields) ASSERT_NE(g, nullptr) << field;
    const glm::vec3 lake = PartyGrounds::CENTER + LAKE;
    const glm::vec2 sand = RADII * 1.04f * 1.18f * 1.05f;  // the painted shore's outer edge
    const float shore_x = LAKE.x + RADII.x;
    // The views: along the shore both ways, out over the water, and back at the meadow.
    const struct {
        glm::vec3 eye, target;
        bool meadow;
    } views[] = {
        {{shore_x + 4.0f, 3.0f, 0.0f}, {shore_x - 6.0f, 0.0f, 25.0f}, false},
        {{shore_x + 4.0f, 3.0f, 0.0f}, {shore_x - 6.0f, 0.0f, -25.0f}, false},
        {{shore_x - 14.0f, 3.0f, 0.0f}, {shore_x - 40.0f, 0.0f, 0.0f}, false},
        {{shore_x + 24.0f, 3.0f, 0.0f}, {shore_x + 60.0f, 0.0f, 0.0f}, true},
    };
    for (const auto& v : views) {
        cam->set_transform(glm::inverse(glm::lookAt(PartyGrounds::CENTER + v.eye, PartyGrounds::CENTER + v.target, glm::vec3(0, 1, 0))));
        tree.frame(1.0 / 30.0);
        int meadow = 0;
        for (const auto& [field, g] : fields) {
            for (MultiMeshInstance3D* layer : {g->grass(), g->flowers()}) {
                ASSERT_NE(layer, nullptr);
                MultiMesh& mm = *layer->multimesh;
                const glm::vec3 origin(layer->global_transform()[3]);
                for (int i = 0; i < mm.drawn_count(); ++i) {
                    const glm::vec4 plant = mm.instance_custom_data(i);
                    if (plant.z <= 0.0f) continue;  // the empty stand-in of a layer with nothing in view
                    const glm::vec2 at = glm::vec2(plant) + glm::vec2(origin.x, origin.z);
                    const glm::vec2 d = (at - glm::vec2(lake.x, lake.z)) / sand;
                    EXPECT_GE(glm::dot(d, d), 1.0f) << field << " " << layer->name() << " at " << at.x << ", " << at.y;
                    EXPECT_STRNE(field, "village") << "village grass at the lagoon: " << at.x << ", " << at.y;
                    if (g == fields[1].second) ++meadow;
                }
            }
        }
        if (v.meadow) EXPECT_GT(meadow, 50) << "the meadow behind the beach keeps its grass";
    }
}

TEST_F(LagoonSceneryNode, AShowReleasedAtTheVeryStartStillReleasesOnce) {
    SceneTree tree;
    auto s = std::make_unique<BirthdayScenery>();
    dress(*s, false);
    BirthdayScenery* sc = tree.root()->add_child(std::move(s));
    sc->release_lanterns(LAKE, glm::vec3(1, 0, 0));
    MultiMeshInstance3D* sky = sc->sky_lanterns();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sc->release_time(), 0.0);
    tree.frame(0.1);
    sc->release_lanterns(glm::vec3(0), glm::vec3(0, 0, 1));
    EXPECT_EQ(sc->sky_lanterns(), sky);
    EXPECT_EQ(sc->release_time(), 0.0);
    // No islets: no lighthouse and no beam.
    EXPECT_EQ(sc->find_child("Faro"), nullptr);
    EXPECT_EQ(sc->beam(), nullptr);
}

}  // namespace
}  // namespace virla
