// The lagoon's sea animals: their cycles follow the shared clock, so two clients at the same
// clock time see the same poses, splashes and spouts; near a sailing boat they come to escort
// it and drift back home when it stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "art/art.h"
#include "art/fauna/sea_fauna.h"
#include "core/defs/progression_config.h"
#include "core/util/log.h"
#include "engine/anim/clip_player.h"
#include "engine/scene/scene_tree.h"
#include "game/services/world_clock.h"
#include "game/world/birthday_party.h"
#include "game/world/lagoon_fauna.h"
#include "game/world/party_grounds.h"

namespace virla {
namespace {

const glm::vec3 LAKE(-146.0f, 0.0f, 0.0f);

std::vector<FaunaMotion::Event> run(FaunaMotion& m, double from, double to, double dt, const FaunaBoat* boat = nullptr) {
    std::vector<FaunaMotion::Event> all;
    for (double t = from; t < to; t += dt) {
        auto e = m.step(t, dt, boat);
        all.insert(all.end(), e.begin(), e.end());
    }
    return all;
}

int count(const std::vector<FaunaMotion::Event>& ev, FaunaMotion::Event::Kind kind, int animal = -1) {
    int n = 0;
    for (const auto& e : ev) n += e.kind == kind && (animal < 0 || e.animal == animal);
    return n;
}

TEST(LagoonFauna, TwoClientsAtTheSameClockTimeSeeTheSamePoses) {
    // One client has watched since the morning, the other just arrived: same poses.
    FaunaMotion early(LAKE), late(LAKE);
    run(early, 100.0, 500.0, 1.0 / 30.0);
    late.step(500.0 - 1.0 / 30.0, 1.0 / 30.0, nullptr);
    early.step(500.0, 1.0 / 30.0, nullptr);
    late.step(500.0, 1.0 / 30.0, nullptr);
    for (int i = 0; i < FaunaMotion::COUNT; ++i) {
        EXPECT_NEAR(glm::distance(early.pose(i).position, late.pose(i).position), 0.0f, 1e-3f) << i;
        EXPECT_NEAR(early.pose(i).pitch, late.pose(i).pitch, 1e-4f) << i;
        EXPECT_NEAR(early.pose(i).roll, late.pose(i).roll, 1e-4f) << i;
    }
}

TEST(LagoonFauna, FishSpotsAreSeededAndLieInTheLake) {
    const auto a = FaunaMotion::fish_spots(LAKE), b = FaunaMotion::fish_spots(LAKE);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(a[i].spot, b[i].spot);
        const glm::vec2 d = a[i].spot - glm::vec2(LAKE.x, LAKE.z);
        const float r = std::hypot(d.x, d.y / 0.75f);
        EXPECT_GE(r, 15.0f - 1e-3f);
        EXPECT_LE(r, 70.0f + 1e-3f);
        EXPECT_GE(a[i].period, 9.0f);
        EXPECT_LE(a[i].period, 15.0f);
        EXPECT_GE(a[i].offset, 0.0f);
        EXPECT_LT(a[i].offset, 10.0f);
    }
    // Not all in one place.
    EXPECT_GT(glm::distance(a[0].spot, a[1].spot), 1.0f);
}

TEST(LagoonFauna, EachWhaleCycleSpoutsOnceAtItsPeak) {
    FaunaMotion m(LAKE);
    const auto ev = run(m, 0.0, 34.0 * 3, 1.0 / 20.0);
    // Cycles 0, 1 and 2 each pass u = 0.74 once.
    EXPECT_EQ(count(ev, FaunaMotion::Event::SPOUT), 3);
    // The spout comes at 0.74 of the 34 s cycle: 25.16 s in.
    FaunaMotion n(LAKE);
    EXPECT_EQ(count(run(n, 0.0, 25.1, 0.05), FaunaMotion::Event::SPOUT), 0);
    EXPECT_EQ(count(run(n, 25.1, 25.3, 0.05), FaunaMotion::Event::SPOUT), 1);
    // Whale breach: it leaves the water and goes back in, once each a cycle.
    FaunaMotion w(LAKE);
    const auto wev = run(w, 0.0, 34.0, 0.05);
    int out = 0, in = 0;
    for (const auto& e : wev)
        if (e.kind == FaunaMotion::Event::SPLASH && e.animal == FaunaMotion::WHALE) (e.out ? out : in)++;
    EXPECT_EQ(out, 1);
    EXPECT_EQ(in, 1);
}

TEST(LagoonFauna, AnimalsFaceTheWayTheySwim) {
    // Far from any boat the whale, the shark and the manta circle on their own paths: each
    // heading lies along its movement.
    FaunaMotion m(LAKE);
    for (double t : {3.0, 50.0, 400.0}) {
        m.step(t, 0.01, nullptr);
        std::array<glm::vec3, FaunaMotion::COUNT> before;
        for (int i = 0; i < FaunaMotion::COUNT; ++i) before[i] = m.pose(i).position;
        m.step(t + 0.01, 0.01, nullptr);
        for (int i : {FaunaMotion::WHALE, FaunaMotion::SHARK}) {
            glm::vec3 moved = m.pose(i).position - before[i];
            moved.y = 0.0f;
            const glm::vec3 h = glm::normalize(m.pose(i).heading);
            EXPECT_GT(glm::dot(glm::normalize(moved), h), 0.999f) << i << " at " << t;
        }
    }
}

TEST(LagoonFauna, FishHopAtTheirSpotsAndDolphinsLeapForward) {
    FaunaMotion m(LAKE);
    const auto& spots = m.spots();
    for (int i = 0; i < 7; ++i) {
        // Mid-hop: 0.6 s into its period, right above its spot, 1.1 m up.
        const double t = spots[i].period * 10.0 - spots[i].offset + 0.6;
        m.step(t, 0.02, nullptr);
        const glm::vec3 p = m.pose(FaunaMotion::FISH + i).position;
        EXPECT_NEAR(p.x, spots[i].spot.x, 1e-2f) << i;
        EXPECT_NEAR(p.z, spots[i].spot.y, 1e-2f) << i;
        EXPECT_NEAR(p.y, 1.1f, 1e-3f) << i;
        // Back under water the rest of the period, 0.9 m past the spot along its heading.
        m.step(t + 1.0, 0.02, nullptr);
        const glm::vec3 q = m.pose(FaunaMotion::FISH + i).position;
        EXPECT_NEAR(q.y, -2.0f, 1e-4f);
        EXPECT_NEAR(glm::distance(glm::vec2(q.x, q.z), spots[i].spot), 0.9f, 1e-2f);
    }
    // A dolphin's leap carries it 6 m along its heading, besides its slow circling.
    FaunaMotion d(LAKE);
    d.step(5.5 * 40, 0.02, nullptr);
    const glm::vec3 start = d.pose(FaunaMotion::DOLPHIN).position;
    d.step(5.5 * 40 + 1.7 - 1e-3, 0.02, nullptr);
    const glm::vec3 end = d.pose(FaunaMotion::DOLPHIN).position;
    const float travel = glm::distance(glm::vec2(start.x, start.z), glm::vec2(end.x, end.z));
    EXPECT_GT(travel, 5.0f);
    EXPECT_LT(travel, 9.0f);
    EXPECT_NEAR(start.y, -1.6f, 1e-2f);
}

TEST(LagoonFauna, WhaleRisesFromTheDeepOnlyNearTheEndOfItsCycle) {
    FaunaMotion m(LAKE);
    m.step(10.0, 0.02, nullptr);
    EXPECT_NEAR(m.pose(FaunaMotion::WHALE).position.y, -9.0f, 1e-3f);
    m.step(34.0 * 0.78, 0.02, nullptr);
    EXPECT_NEAR(m.pose(FaunaMotion::WHALE).position.y, -0.4f, 1e-3f);
    EXPECT_NEAR(m.pose(FaunaMotion::WHALE).pace, 0.6f, 1e-3f);
}

TEST(LagoonFauna, LeapersSplashOnceOutAndOnceIn) {
    struct Case {
        int animal;
        double period;
    };
    // Dolphin: 5.5 s; manta: 20 s. Each window starts and ends with every animal under water.
    for (const Case c : {Case{FaunaMotion::DOLPHIN, 5.5}, Case{FaunaMotion::DOLPHIN + 1, 5.5}, Case{FaunaMotion::MANTA, 20.0}}) {
        FaunaMotion m(LAKE);
        const auto ev = run(m, 2.0 * c.period + 2.0, 4.0 * c.period + 2.0, 0.02);
        int out = 0, in = 0;
        for (const auto& e : ev)
            if (e.kind == FaunaMotion::Event::SPLASH && e.animal == c.animal) (e.out ? out : in)++;
        EXPECT_EQ(out, 2) << c.animal;
        EXPECT_EQ(in, 2) << c.animal;
    }
}

TEST(LagoonFauna, MantaRollsOnceDuringItsJump) {
    FaunaMotion m(LAKE);
    m.step(1.0, 0.02, nullptr);  // halfway through the 2 s jump
    EXPECT_NEAR(m.pose(FaunaMotion::MANTA).roll, 3.14159f, 1e-3f);
    EXPECT_NEAR(m.pose(FaunaMotion::MANTA).position.y, 2.2f, 1e-3f);
    m.step(5.0, 0.02, nullptr);
    EXPECT_EQ(m.pose(FaunaMotion::MANTA).roll, 0.0f);
    EXPECT_NEAR(m.pose(FaunaMotion::MANTA).position.y, -3.0f, 1e-4f);
}

TEST(LagoonFauna, TheSharksFinStaysAtTheSurface) {
    FaunaMotion m(LAKE);
    // One round of its 14 m circle every 2 pi / 0.18 seconds, half a round across the circle.
    const double round = 2.0 * 3.14159265358979 / 0.18;
    m.step(20.0, 0.02, nullptr);
    const glm::vec3 a = m.pose(FaunaMotion::SHARK).position;
    m.step(20.0 + round, 0.02, nullptr);
    EXPECT_LT(glm::distance(a, m.pose(FaunaMotion::SHARK).position), 0.01f);
    m.step(20.0 + round * 0.5, 0.02, nullptr);
    EXPECT_NEAR(glm::distance(a, m.pose(FaunaMotion::SHARK).position), 28.0f, 0.01f);
    for (double t : {0.0, 7.0, 33.0}) {
        m.step(t, 0.02, nullptr);
        EXPECT_NEAR(m.pose(FaunaMotion::SHARK).position.y, -0.3f, 1e-5f);
        const glm::vec3 c = LAKE + glm::vec3(48, 0, 12);
        EXPECT_NEAR(std::hypot(m.pose(FaunaMotion::SHARK).position.x - c.x, m.pose(FaunaMotion::SHARK).position.z - c.z), 14.0f,
                    1e-3f);
    }
}

TEST(LagoonFauna, ASailingBoatDrawsTheAnimalsInAndAStoppedOneLetsThemGo) {
    FaunaMotion m(LAKE);
    FaunaBoat boat;
    boat.position = LAKE;
    const double dt = 0.05;
    // Sailing at 5 m/s along -z: after the speed settles and 3 s more, fully near.
    double t = 1000.0;
    for (int i = 0; i < 200; ++i, t += dt) {
        boat.position += boat.forward * float(5.0 * dt);
        m.step(t, dt, &boat);
    }
    EXPECT_GT(m.boat_speed(), FaunaMotion::SAILING);
    EXPECT_NEAR(m.nearness(), 1.0f, 1e-4f);
    // The dolphins ride beside the bow.
    const glm::vec3 lane = boat.position + boat.forward * 8.0f + boat.right * 6.5f;
    EXPECT_LT(std::hypot(m.pose(FaunaMotion::DOLPHIN).position.x - lane.x, m.pose(FaunaMotion::DOLPHIN).position.z - lane.z),
              6.1f);
    // The boat stops: the speed falls under the sailing speed, then nearness drains over 3 s.
    int frames = 0;
    while (m.nearness() > 0.0f && frames < 400) {
        m.step(t, dt, &boat);
        t += dt;
        ++frames;
    }
    EXPECT_EQ(m.nearness(), 0.0f);
    EXPECT_GE(frames * dt, 3.0 - 1e-6);
    EXPECT_LT(frames * dt, 5.0);
    // Without a boat nothing is near and the speed is 0.
    m.step(t, dt, nullptr);
    EXPECT_EQ(m.boat_speed(), 0.0f);
}

TEST(LagoonFauna, AnAnchorHoldsForItsCycle) {
    FaunaMotion m(LAKE);
    FaunaBoat boat;
    boat.position = LAKE;
    double t = 2000.0;  // inside a manta cycle (period 20 s)
    const double dt = 0.05;
    glm::vec3 first_near(0.0f);
    for (int i = 0; i < 100; ++i, t += dt) {
        boat.position += boat.forward * float(4.0 * dt);
        m.step(t, dt, &boat);
        if (m.nearness() > 0.0f && first_near == glm::vec3(0.0f)) first_near = boat.position;
    }
    ASSERT_NEAR(m.nearness(), 1.0f, 0.05f);
    // The anchor was laid from the boat where the animals first came near: 20 m ahead and 9 m
    // to port, wobbled by the cycle's hash.
    const float w = FaunaMotion::wobble(100, 5);
    const glm::vec3 laid = first_near + boat.forward * (20.0f + 6.0f * w) + boat.right * (-9.0f + 4.0f * w);
    EXPECT_NEAR(m.pose(FaunaMotion::MANTA).position.x, laid.x, 1e-2f);
    EXPECT_NEAR(m.pose(FaunaMotion::MANTA).position.z, laid.z, 1e-2f);
    // The manta's base stays where the anchor was set even as the boat sails on.
    const glm::vec3 before = m.pose(FaunaMotion::MANTA).position;
    for (int i = 0; i < 20; ++i, t += dt) {
        boat.position += boat.forward * float(4.0 * dt);
        m.step(t, dt, &boat);
    }
    const glm::vec3 after = m.pose(FaunaMotion::MANTA).position;
    EXPECT_LT(glm::distance(glm::vec2(before.x, before.z), glm::vec2(after.x, after.z)), 0.5f);
    EXPECT_GE(FaunaMotion::wobble(3, 5), -0.5f);
    EXPECT_LT(FaunaMotion::wobble(3, 5), 0.5f);
    EXPECT_NE(FaunaMotion::wobble(3, 5), FaunaMotion::wobble(4, 5));
}

TEST(LagoonFauna, CycleTimeFollowsTheClockOnlyAtNormalSpeed) {
    WorldClock clock;
    clock.time_of_day = 0.25;
    clock.speed = 1.0;
    EXPECT_DOUBLE_EQ(BirthdayFauna::cycle_time(&clock, 1200.0, 7.0), 300.0);
    clock.speed = 20.0;
    EXPECT_DOUBLE_EQ(BirthdayFauna::cycle_time(&clock, 1200.0, 7.0), 7.0);
    clock.speed = 1.0;
    EXPECT_DOUBLE_EQ(BirthdayFauna::cycle_time(&clock, 0.0, 7.0), 7.0);
    EXPECT_DOUBLE_EQ(BirthdayFauna::cycle_time(nullptr, 1200.0, 7.0), 7.0);
    // Midnight wraps the time of day: the cycles jump with it.
    FaunaMotion m(LAKE);
    m.step(1199.0, 0.02, nullptr);
    const glm::vec3 before = m.pose(FaunaMotion::SHARK).position;
    m.step(0.0, 0.02, nullptr);
    FaunaMotion fresh(LAKE);
    fresh.step(0.0, 0.02, nullptr);
    EXPECT_NEAR(glm::distance(m.pose(FaunaMotion::SHARK).position, fresh.pose(FaunaMotion::SHARK).position), 0.0f, 1e-4f);
    EXPECT_GT(glm::distance(before, m.pose(FaunaMotion::SHARK).position), 0.5f);
}

class LagoonFaunaNode : public ::testing::Test {
protected:
    static void SetUpTestSuite() { art::install(); }
};

TEST_F(LagoonFaunaNode, AnimalsSwimTheirClipAndHideUnderTheWater) {
    SceneTree tree;
    auto* clock = tree.root()->make_child<WorldClock>();
    WorldClock* saved = WorldClock::instance;
    WorldClock::instance = clock;
    clock->speed = 0.0;  // the fauna counts its own seconds
    auto* fauna = tree.root()->add_child(std::make_unique<BirthdayFauna>());
    fauna->lake_center = LAKE;
    tree.frame(1.0 / 30.0);
    ASSERT_NE(fauna->animal(0), nullptr);
    EXPECT_EQ(fauna->name(), "Animales");
    for (int i = 0; i < FaunaMotion::COUNT; ++i) {
        auto* player = [&]() -> ClipPlayer* {
            for (const auto& c : fauna->animal(i)->children())
                if (auto* p = dynamic_cast<ClipPlayer*>(c.get())) return p;
            return nullptr;
        }();
        ASSERT_NE(player, nullptr) << i;
        EXPECT_EQ(player->current(), "nado/Swim") << i;
        // Hidden exactly while under the water, and then its clip is paused.
        const bool under = fauna->motion().pose(i).position.y <= FaunaMotion::UNDER;
        EXPECT_EQ(fauna->shown(i), !under) << i;
        EXPECT_EQ(player->is_paused(), under) << i;
        if (!under) EXPECT_DOUBLE_EQ(player->speed_scale, fauna->motion().pose(i).pace) << i;
        EXPECT_NEAR(glm::length(glm::vec3(fauna->animal(i)->transform()[1])), BirthdayFauna::kinds()[i].scale, 1e-4f);
    }
    // The shark is always at the surface: its wake runs.
    EXPECT_TRUE(fauna->shown(FaunaMotion::SHARK));
    EXPECT_TRUE(fauna->wake()->emitting());
    WorldClock::instance = saved;
}

TEST_F(LagoonFaunaNode, TheWhaleSpoutsAndLeapersSplashWhereTheyAreSeen) {
    std::vector<std::string> lines;
    log::set_sink([&](log::Level, const std::string& line) { lines.push_back(line); });
    SceneTree tree;
    auto* fauna = tree.root()->add_child(std::make_unique<BirthdayFauna>());
    fauna->lake_center = LAKE;
    WorldClock* saved = WorldClock::instance;
    WorldClock::instance = nullptr;  // no clock: the fauna counts its own seconds
    int spouts = 0, splashes = 0;
    auto count_children = [&] {
        for (const auto& c : fauna->children()) {
            spouts += c->name().rfind("Chorro", 0) == 0;
            splashes += c->name().rfind("Salpicadura", 0) == 0;
        }
    };
    // Up to just past the spout at 0.74 of the whale's first 34 s cycle.
    for (int i = 0; i < 26 * 20; ++i) {
        tree.frame(0.05);
        count_children();
    }
    log::set_sink(nullptr);
    WorldClock::instance = saved;
    EXPECT_GT(spouts, 0);
    EXPECT_GT(splashes, 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[cumple] la ballena tira un chorro"), 1);
    // The jet and the drops go away on their own.
    for (int i = 0; i < 60; ++i) tree.frame(0.05);
    int left = 0;
    for (const auto& c : fauna->children()) left += c->name().rfind("Chorro", 0) == 0;
    EXPECT_EQ(left, 0);
}

TEST_F(LagoonFaunaNode, ThePartysAnimalsFollowItsBoat) {
    BirthdayParty party;
    auto fauna = BirthdayFauna::for_party(party);
    EXPECT_EQ(fauna->name(), "Animales");
    EXPECT_EQ(fauna->lake_center, PartyGrounds::LAKE);
    ASSERT_TRUE(fauna->boat_getter);
    EXPECT_EQ(fauna->boat_getter(), nullptr);  // no boat yet
}

TEST(LagoonFauna, KindsAndScales) {
    const std::pair<const char*, float> expected[FaunaMotion::COUNT] = {
        {"Whale", 0.55f}, {"Shark", 0.32f}, {"Dolphin", 0.34f}, {"Dolphin", 0.34f}, {"Manta ray", 0.45f}, {"Fish1", 0.28f},
        {"Fish2", 0.45f}, {"Fish3", 0.55f}, {"Fish1", 0.28f},   {"Fish2", 0.45f},   {"Fish3", 0.55f},     {"Fish1", 0.28f}};
    for (int i = 0; i < FaunaMotion::COUNT; ++i) {
        EXPECT_STREQ(BirthdayFauna::kinds()[i].name, expected[i].first) << i;
        EXPECT_FLOAT_EQ(BirthdayFauna::kinds()[i].scale, expected[i].second) << i;
    }
}

TEST_F(LagoonFaunaNode, EveryKindHasItsSwimmingForm) {
    for (const auto& k : art::SeaFauna::kinds()) {
        auto scene = art::ArtRegistry::instantiate(BirthdayFauna::model_path(k));
        ASSERT_NE(scene, nullptr) << k;
        const art::CreatureModel* model = art::SeaFauna::model(k);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->clips->size(), 1) << k;
        EXPECT_EQ(model->clips->first_name(), "Swim");
        EXPECT_TRUE(model->clips->get("Swim")->loop);
        EXPECT_GT(model->clips->get("Swim")->track_count(), 0);
    }
    EXPECT_EQ(art::SeaFauna::model("Kraken"), nullptr);
}

}  // namespace
}  // namespace virla
