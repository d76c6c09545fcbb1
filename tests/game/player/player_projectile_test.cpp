/*
 * Launches pooled projectiles into the fixture world and checks what they strike, how they fly and
 * what is left of a flight when the pool hands the same shot out again. No player is added: a test
 * makes a skill, takes a shot from the pool and launches it from a chosen point. Hits come back
 * through a callback that appends to a shared list, which is read after stepping frames. The test
 * of the arrow's looks reads the shot straight after launch instead.
 */
#include "game/player/player_fixture.h"

#include "game/player/player_projectile.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/pooled_fx.h"

using namespace virla;
using virla::test::PlayerWorld;

namespace {

class Shots : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        // The pool hangs under the world, so the base TearDown frees it together with its shots.
        pool = world->make_child<CombatFx>("ShotPool");
    }
    // A speed of 20 over a reach of 30 makes a flight last 1.5 s when nothing stops it, which is
    // why several tests run for that long.
    SkillDef arrow(int64_t pierce = 0, double homing = 0.0) {
        SkillDef s;
        s.id = "test_arrow";
        s.type = "projectile";
        s.tree = "bow";
        s.speed = 20.0;
        s.reach = 30.0;
        s.radius = 0.2;
        s.pierce = pierce;
        s.homing = homing;
        return s;
    }
    // Keeps the hit points and armour of the data, unlike still_mob; only the behaviour is
    // switched off.
    Mob* mob_at(const glm::vec3& at) {
        Mob* m = add_mob(first_mob_id(), 1, at);
        m->set_physics_process(false);
        return m;
    }
    CombatFx* pool = nullptr;
    std::vector<std::pair<Mob*, int>> struck;
    // The second value is the hit's place within its flight, counted from 0. The callback writes
    // into this fixture, so it must not be called after the fixture is gone.
    PlayerProjectile::Hit record() {
        return [this](Mob* m, int i) { struck.emplace_back(m, i); };
    }
};

TEST_F(Shots, PierceTwoStrikesThreeMobsOnceEachInOrder) {
    std::vector<Mob*> line;
    // A pierce of 2 means the first mob and two more. The fourth, at 12 units, would be reached in
    // 0.6 s, so it stays out of the list only because the shot has ended.
    for (float z : {3.0f, 6.0f, 9.0f, 12.0f}) line.push_back(mob_at({0.0f, 0.0f, z}));
    auto* shot = pool->take<PlayerProjectile>();
    const SkillDef s = arrow(2);
    shot->launch(PlayerProjectile::Kind::ARROW, {0.0f, 0.7f, 0.0f}, {0.0f, 0.0f, 1.0f}, s, nullptr, FxKit::GOLD,
                 record());
    run(1.5);
    ASSERT_EQ(struck.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(struck[i].first, line[i]);
        EXPECT_EQ(struck[i].second, i);
    }
    EXPECT_FALSE(shot->flying());
}

TEST_F(Shots, ADownwardShotLevelsOutAndKeepsItsSpeed) {
    auto* shot = pool->take<PlayerProjectile>();
    const SkillDef s = arrow();
    shot->launch(PlayerProjectile::Kind::ORB, {0.0f, 1.25f, 0.0f}, {0.0f, -1.0f, 1.0f}, s, nullptr, FxKit::MINT,
                 record());
    run(0.5);
    ASSERT_TRUE(shot->flying());
    EXPECT_NEAR(shot->global_position().y, PlayerProjectile::MIN_HEIGHT, 1e-4f);
    EXPECT_NEAR(shot->velocity().y, 0.0f, 1e-5f);
    // Going down at 45 degrees, the shot has about 14.1 of its 20 along the ground. Merely
    // dropping the vertical part would leave it at 14.1, so levelling out has to restore the full
    // speed.
    EXPECT_NEAR(glm::length(shot->velocity()), 20.0f, 1e-3f);
    EXPECT_NEAR(shot->range_left(), 30.0 - 20.0 * 0.5, 0.05);
}

TEST_F(Shots, HomingTurnsTowardItsTargetUntilItDies) {
    Mob* m = mob_at({6.0f, 0.0f, 6.0f});
    auto* shot = pool->take<PlayerProjectile>();
    const SkillDef s = arrow(0, 3.0);
    shot->launch(PlayerProjectile::Kind::ORB, {0.0f, 0.7f, 0.0f}, {0.0f, 0.0f, 1.0f}, s, m, FxKit::ASTRAL, record());
    run(0.1);
    EXPECT_GT(shot->velocity().x, 0.0f);
    // Takes exactly the hit points the mob has. The direction is stored after the death, and from
    // then on the shot must fly straight and forget its target.
    m->take_damage(m->hp, nullptr);
    const glm::vec3 v = shot->velocity();
    run(0.2);
    EXPECT_NEAR(glm::length(glm::normalize(shot->velocity()) - glm::normalize(v)), 0.0f, 1e-4f);
    EXPECT_EQ(shot->homing_target(), nullptr);
    // A rate of 0 never turns.
    Mob* other = mob_at({-6.0f, 0.0f, 3.0f});
    auto* straight = pool->take<PlayerProjectile>();
    // A target is passed here as well, so it is the rate of 0 and not a missing target that keeps
    // the shot straight.
    straight->launch(PlayerProjectile::Kind::ORB, {0.0f, 0.7f, 20.0f}, {0.0f, 0.0f, 1.0f}, arrow(), other,
                     FxKit::ASTRAL, record());
    run(0.3);
    EXPECT_NEAR(straight->velocity().x, 0.0f, 1e-6f);
}

TEST_F(Shots, AShotTakenAgainCarriesNothingOfItsLastFlight) {
    mob_at({0.0f, 0.0f, 3.0f});
    auto* shot = pool->take<PlayerProjectile>();
    shot->launch(PlayerProjectile::Kind::ARROW, {0.0f, 0.7f, 0.0f}, {0.0f, 0.0f, 1.0f}, arrow(), nullptr, FxKit::GOLD,
                 record());
    run(1.5);
    ASSERT_EQ(struck.size(), 1u);
    ASSERT_FALSE(shot->active);
    EXPECT_TRUE(shot->hits().empty());
    auto* again = pool->take<PlayerProjectile>();
    // The checks below mean something only if the pool hands back the very same object.
    ASSERT_EQ(again, shot);
    // Launched far from the first mob and without a callback, so that whatever it carries at this
    // point would come from the earlier flight.
    again->launch(PlayerProjectile::Kind::ARROW, {50.0f, 0.7f, 0.0f}, {1.0f, 0.0f, 0.0f}, arrow(), nullptr, FxKit::GOLD,
                  nullptr);
    EXPECT_TRUE(again->hits().empty());
    EXPECT_EQ(again->homing_target(), nullptr);
    EXPECT_FALSE(static_cast<bool>(again->on_duel));
    EXPECT_TRUE(again->flying());
}

TEST_F(Shots, ArrowLooksFollowThePierceOfTheSkill) {
    auto* plain = pool->take<PlayerProjectile>();
    // The last argument adds 3 to the skill's pierce of 0. It counts for pierces_left, while the
    // size follows the skill's own value: 0 gives 1.4 and 1 gives 1.9.
    plain->launch(PlayerProjectile::Kind::ARROW, {0, 1, 0}, {1, 0, 0}, arrow(), nullptr, FxKit::GOLD, nullptr, 3);
    auto* big = pool->take<PlayerProjectile>();
    big->launch(PlayerProjectile::Kind::ARROW, {0, 1, 5}, {1, 0, 0}, arrow(1), nullptr, FxKit::GOLD, nullptr);
    EXPECT_NEAR(plain->arrow()->scale().x, 1.4f, 1e-5f);  // extra pierce does not make it big
    EXPECT_NEAR(big->arrow()->scale().x, 1.9f, 1e-5f);
    EXPECT_EQ(plain->pierces_left(), 3);
    EXPECT_TRUE(plain->arrow()->visible());
    EXPECT_FALSE(plain->orb()->visible());
    EXPECT_FALSE(plain->arrow()->cast_shadow);
}

}  // namespace
