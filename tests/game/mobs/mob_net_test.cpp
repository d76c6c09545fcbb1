// A mob as the host sends it and as a guest's copy of it: the snapshot entry, taking entries,
// the glide toward the reported place, and what players do to a copy.
#include <cmath>

#include <glm/geometric.hpp>

#include "game/mobs/mob_net.h"
#include "game/mobs/projectile.h"
#include "game/vfx/point_fx.h"
#include "game/vfx/pooled_fx.h"
#include "mob_fixture.h"

namespace virla::test {
namespace {

using S = Mob::State;

class MobNet : public MobWorld {
protected:
    void SetUp() override {
        MobWorld::SetUp();
        mob_net::mirror.hit = [this](int64_t n, int64_t d) { hits.emplace_back(n, d); };
        mob_net::mirror.effect = [this](int64_t n, const std::string& k, double a, double s, const Color& c) {
            effects.push_back({n, k, a, s, c});
        };
    }
    void TearDown() override {
        mob_net::mirror = {};
        MobWorld::TearDown();
    }
    // A guest's copy of a host's mob, placed and in the world.
    Mob* copy(const std::string& id, int64_t level, const glm::vec3& at, int64_t net_id = 9) {
        auto m = MobSpawner::create_mob(def(id), level);
        m->puppet = true;
        m->net_id = net_id;
        m->set_position(at);
        return world->add_child(std::move(m));
    }
    struct Effect {
        int64_t n;
        std::string k;
        double a, s;
        Color c;
    };
    std::vector<std::pair<int64_t, int64_t>> hits;
    std::vector<Effect> effects;
};

TEST_F(MobNet, EntryCarriesTheTenKeysInHundredths) {
    Mob* m = add_mob("zorro", 4, {1.23456f, 0.0f, -5.6789f});
    m->net_id = 12;
    m->set_rotation(glm::vec3(0.0f, 0.70711f, 0.0f));
    m->hp = 7;
    const Json j = m->net_state();
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"n", "m", "l", "k", "p", "r", "h", "H", "s", "by"}));
    EXPECT_EQ(j["n"], 12);
    EXPECT_EQ(j["m"], "zorro");
    EXPECT_EQ(j["l"], 4);
    EXPECT_EQ(j["k"], "");
    EXPECT_DOUBLE_EQ(j["p"][0].get<double>(), 1.23);
    EXPECT_DOUBLE_EQ(j["p"][2].get<double>(), -5.68);
    EXPECT_DOUBLE_EQ(j["r"].get<double>(), 0.71);
    EXPECT_EQ(j["h"], 7);
    EXPECT_EQ(j["H"], m->max_hp);
    EXPECT_EQ(j["s"], 0);
    EXPECT_EQ(j["by"], "");
    // A still mob writes the same entry from one step to the next; a dead one names its killer.
    Foe* ana = add_remote({60, 0, 0}, "ana");
    m->set_position(glm::vec3(1.23449f, 0.0f, -5.6801f));
    EXPECT_EQ(m->net_state(), j);
    m->take_damage(m->hp, ana);
    EXPECT_EQ(m->net_state()["s"], 6);
    EXPECT_EQ(m->net_state()["by"], "ana");
}

TEST_F(MobNet, CopyTakesPlaceFacingPointsAndState) {
    Mob* m = copy("zorro", 3, {50, 0, 0});
    run(0.5);
    m->apply_net(Json::parse(R"({"p":[52,0,1],"r":1.5,"h":20,"H":50,"s":2})"), glm::vec3(0, 0, 10));
    ASSERT_TRUE(m->net_goal());
    EXPECT_EQ(*m->net_goal(), glm::vec3(52, 0, 11));
    EXPECT_FLOAT_EQ(m->net_yaw(), 1.5f);
    EXPECT_EQ(m->max_hp, 50);
    EXPECT_EQ(m->hp, 20);
    EXPECT_EQ(m->state, S::CHASE);
    EXPECT_DOUBLE_EQ(m->net_seen, 0.0);
    // Values of the wrong type are left as they were; a zero maximum is kept at 1.
    m->apply_net(Json::parse(R"({"p":"here","r":"x","h":"lots","s":"dead","H":0})"));
    EXPECT_EQ(*m->net_goal(), glm::vec3(52, 0, 11));
    EXPECT_EQ(m->max_hp, 1);
    EXPECT_EQ(m->hp, 1);
    EXPECT_EQ(m->state, S::CHASE);
    m->apply_net(Json::parse(R"({"s":42,"p":[1,"x",2]})"));
    EXPECT_EQ(m->state, S::CHASE);
    EXPECT_EQ(*m->net_goal(), glm::vec3(52, 0, 11));
    m->apply_net(Json::parse(R"({"s":9})"));
    EXPECT_EQ(m->state, S::COWER);
    // The host's own entry, as its mob writes it.
    Mob* source = add_mob("zorro", 3, {70, 0, 3});
    source->set_physics_process(false);
    source->hp = 9;
    source->set_state(S::WANDER);
    m->apply_net(source->net_state());
    EXPECT_EQ(m->hp, 9);
    EXPECT_EQ(m->max_hp, source->max_hp);
    EXPECT_EQ(m->state, S::WANDER);
    EXPECT_EQ(*m->net_goal(), glm::vec3(70, 0, 3));
    m->apply_net(Json::parse(R"([1,2,3])"));
    EXPECT_FALSE(m->is_dead());
}

TEST_F(MobNet, DeadEntryKillsTheCopyOnceWithTheHostsKiller) {
    Mob* m = copy("zorro", 3, {50, 0, 0});
    std::vector<std::string> killers;
    bus.mob_killed.connect([&](Node* n) { killers.push_back(static_cast<Mob*>(n)->killer_id); });
    m->apply_net(Json::parse(R"({"p":[50,0,0],"h":0,"H":40,"s":6,"by":"ana"})"));
    EXPECT_TRUE(m->is_dead());
    EXPECT_EQ(m->killer_id, "ana");
    // Later entries move it and refresh it, but a dead copy stays dead and keeps its numbers.
    m->apply_net(Json::parse(R"({"p":[51,0,0],"h":40,"H":40,"s":1,"by":"bob"})"));
    EXPECT_EQ(killers, (std::vector<std::string>{"ana"}));
    EXPECT_TRUE(m->is_dead());
    EXPECT_EQ(m->hp, 0);
    EXPECT_EQ(*m->net_goal(), glm::vec3(51, 0, 0));
}

TEST_F(MobNet, CopyGlidesAtTwelveAndTurnsTheShortWay) {
    Mob* m = copy("zorro", 3, {50, 0, 0});
    m->set_rotation(glm::vec3(0.0f, 3.0f, 0.0f));
    m->apply_net(Json::parse(R"({"p":[60,0,0],"r":-3.0})"));
    tree.frame(DT);
    const float f = static_cast<float>(1.0 - std::exp(-12.0 * DT));
    EXPECT_NEAR(m->global_position().x, 50.0f + 10.0f * f, 1e-3f);
    EXPECT_NEAR(m->global_position().y, 0.0f, 1e-4f);  // no gravity on a copy
    // From 3.0 to -3.0 the short way goes up through pi.
    EXPECT_GT(m->rotation().y, 3.0f);
    run(2.0);
    EXPECT_NEAR(m->global_position().x, 60.0f, 1e-3f);
    EXPECT_NEAR(std::remainder(m->rotation().y - (-3.0f), 2.0f * static_cast<float>(M_PI)), 0.0f, 1e-3f);
    EXPECT_NEAR(m->net_seen, 2.0 + DT, 1e-6);
}

// A copy given its first entry before it is in the world stands at the entry's place in the
// world once it enters, under a holder away from the origin as the lagoon's monsters are, and
// stays there; the glide and its home agree.
TEST_F(MobNet, AnEntryTakenBeforeEnteringPlacesTheCopyInTheWorld) {
    auto* lagoon = world->make_child<Node3D>("Lagoon");
    lagoon->set_position({900, 0, -40});
    auto made = MobSpawner::create_mob(def("zorro"), 3);
    made->puppet = true;
    made->net_id = 5;
    made->apply_net(Json::parse(R"({"p":[760,0,12],"r":0.5})"));
    Mob* m = lagoon->add_child(std::move(made));
    EXPECT_NEAR(glm::length(m->global_position() - glm::vec3(760, 0, 12)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(m->home - glm::vec3(760, 0, 12)), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m->rotation().y, 0.5f);
    run(1.0);
    EXPECT_NEAR(glm::length(m->global_position() - glm::vec3(760, 0, 12)), 0.0f, 1e-3f);
    // Later entries glide in the world as before.
    m->apply_net(Json::parse(R"({"p":[770,0,12]})"));
    run(2.0);
    EXPECT_NEAR(glm::length(m->global_position() - glm::vec3(770, 0, 12)), 0.0f, 1e-2f);
}

TEST_F(MobNet, CopySendsHitsAndEffectsAndKeepsItsPoints) {
    Foe* p = add_player({60, 0, 0});
    Mob* m = copy("zorro", 3, {62, 0, 0}, 21);
    const int64_t hp = m->hp;
    EXPECT_FALSE(m->take_damage(10, p));
    EXPECT_EQ(hits, (std::vector<std::pair<int64_t, int64_t>>{{21, 10}}));
    EXPECT_EQ(m->hp, hp);
    // A visible slow goes out and shows here; an invisible one only shows.
    m->apply_slow(0.5, 2.0, Color(1.0f, 0.5f, 0.0f, 1.0f));
    m->apply_slow(0.4, 1.0, Color(1.0f, 1.0f, 1.0f, 0.0f));
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].k, "slow");
    EXPECT_DOUBLE_EQ(effects[0].a, 0.5);
    EXPECT_DOUBLE_EQ(effects[0].s, 2.0);
    EXPECT_TRUE(m->is_slowed());
    run(2.1);
    EXPECT_FALSE(m->is_slowed());
    // A burn only goes out; a push does nothing.
    m->apply_burn(4, 3.0, p);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[1].k, "burn");
    EXPECT_DOUBLE_EQ(effects[1].a, 4.0);
    EXPECT_FALSE(m->is_burning());
    const glm::vec3 before = m->global_position();
    m->push(glm::vec3(1, 0, 0), 3.0f);
    run(0.3);
    EXPECT_EQ(m->global_position(), before);
    EXPECT_EQ(m->hp, hp);
}

TEST_F(MobNet, ShotsOnACopyShowButHurtNobody) {
    auto* hub = world->make_child<MobFx>();
    Foe* p = add_player({60, 0, 0});
    Mob* m = copy("zorro", 3, {64, 0, 0});
    m->spell_radius = 2.0f;
    m->spell_delay = 0.8;
    m->show_shot("spell", p->global_position());
    run(0.5);
    EXPECT_EQ(hub->pool()->held<BrambleBurst>(), 0);
    run(0.4);
    EXPECT_EQ(hub->pool()->held<BrambleBurst>(), 1);
    m->show_shot("shot", p->global_position() + glm::vec3(0, 0.9f, 0));
    Projectile* bolt = nullptr;
    for (const auto& c : world->children())
        if (auto* b = dynamic_cast<Projectile*>(c.get())) bolt = b;
    ASSERT_NE(bolt, nullptr);
    EXPECT_TRUE(bolt->harmless);
    tree.frame(DT);
    EXPECT_GT(bolt->flown(), 0.0);
    // Toward the point, from the copy.
    ASSERT_GT(glm::length(bolt->velocity()), 0.0f);
    EXPECT_GT(glm::dot(glm::normalize(bolt->velocity()), glm::vec3(-1, 0, 0)), 0.9f);
    run(1.5);
    EXPECT_TRUE(p->hits.empty());
}

}  // namespace
}  // namespace virla::test
