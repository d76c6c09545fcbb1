/*
 * Follows a player's attack from the swing's impact to lost hit points, death, experience and the
 * save. Several tests skip the animation: they emit `attack_impact` or call `hit_mob` directly,
 * and fix the dice through `rolls.queue` where two results are compared. `RoadOfOneKill` lets the
 * clip play and checks the whole chain in order. The two village tests step the real player
 * instead and expect no attack.
 */
#include "game/player/player_fixture.h"

#include <filesystem>

#include "core/rules/formulas.h"
#include "engine/anim/clip_player.h"
#include "game/vfx/fx_kit.h"

using namespace virla;
using virla::test::PlayerWorld;

namespace {

constexpr float DEG = 3.14159265f / 180.0f;

class Attack : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        add_player();
        face({0.0f, 0.0f, 1.0f});
    }
    // Angle 0 is +z, the way `SetUp` turns the player, and grows towards +x: at 90 degrees the
    // point lies on +x.
    glm::vec3 at(float angle_deg, float distance) const {
        const float a = angle_deg * DEG;
        return player->global_position() + glm::vec3(std::sin(a), 0.0f, std::cos(a)) * distance;
    }
    float reach() const { return combat->attack_reach(); }
    bool was_hit(const Mob* m) const { return m->hp < m->max_hp; }
};

TEST_F(Attack, MeleeConeFocusSlackAndWidening) {
    struct Case {
        const char* what;
        float angle, distance_over_reach, extra;
        bool focus;
        float hit_radius;
        bool hit;
    };
    // The distance is reach x factor + extra. The pairs close in on each limit: the cone's half
    // angle lies between 70 and 80 degrees for a normal body, and a focused target is hit even
    // behind the player, up to a slack between 0.5 and 0.7.
    const Case cases[] = {
        {"ahead within reach", 0.0f, 0.9f, 0.0f, false, Mob::BASE_HIT_RADIUS, true},
        {"at 70 degrees", 70.0f, 0.9f, 0.0f, false, Mob::BASE_HIT_RADIUS, true},
        {"at 80 degrees", 80.0f, 0.9f, 0.0f, false, Mob::BASE_HIT_RADIUS, false},
        {"at 80 degrees with a big body", 80.0f, 0.9f, 0.0f, false, Mob::BASE_HIT_RADIUS + 0.6f, true},
        {"beyond reach", 0.0f, 1.0f, 0.3f, false, Mob::BASE_HIT_RADIUS, false},
        {"behind, the focus within the slack", 180.0f, 1.0f, 0.5f, true, Mob::BASE_HIT_RADIUS, true},
        {"behind, the focus beyond the slack", 180.0f, 1.0f, 0.7f, true, Mob::BASE_HIT_RADIUS, false},
    };
    for (const Case& c : cases) {
        Mob* m = still_mob(at(c.angle, reach() * c.distance_over_reach + c.extra));
        m->hit_radius = c.hit_radius;
        if (c.focus) {
            player->set_target(m);
            player->aim_at_focus();
            // The facing is set again after aiming, so the focus at 180 degrees really stands
            // behind the player.
            face({0.0f, 0.0f, 1.0f});
        }
        player->model->attack_impact.emit();
        EXPECT_EQ(was_hit(m), c.hit) << c.what;
        player->set_target(nullptr);
        m->free_now();
        tree.flush_deferred();
    }
}

TEST_F(Attack, WideningIsTheAngleTheBodyCovers) {
    EXPECT_FLOAT_EQ(PlayerCombat::widening(0.0f, 3.0f), 0.0f);
    // A body of radius 1 at distance 2 covers asin(1/2) = 30 degrees to a side. With the centre
    // nearer than the radius, or at distance 0, the answer is held at 90.
    EXPECT_NEAR(PlayerCombat::widening(1.0f, 2.0f), 30.0f * DEG, 1e-5f);
    EXPECT_NEAR(PlayerCombat::widening(2.0f, 1.0f), 90.0f * DEG, 1e-5f);
    EXPECT_NEAR(PlayerCombat::widening(0.5f, 0.0f), 90.0f * DEG, 1e-5f);
}

TEST_F(Attack, DamageTakenFactorHalvesButNeverBelowOne) {
    Mob* plain = still_mob(at(-10.0f, reach() * 0.5f));
    Mob* tough = still_mob(at(10.0f, reach() * 0.5f));
    tough->damage_taken_mult = 0.5;
    // One swing reaches both mobs and uses two rolls for each, the same pair twice, so the damage
    // factor is the only difference.
    rolls.queue = {0.5, 0.9, 0.5, 0.9};
    player->model->attack_impact.emit();
    const int64_t a = plain->max_hp - plain->hp, b = tough->max_hp - tough->hp;
    ASSERT_GT(a, 0);
    EXPECT_EQ(b, std::max<int64_t>(1, std::llround(a * 0.5)));
    tough->hp = tough->max_hp;
    // So small a factor would round ordinary damage to 0; the floor of 1 holds.
    tough->damage_taken_mult = 0.0001;
    combat->hit_mob(tough);
    EXPECT_EQ(tough->max_hp - tough->hp, 1);
}

TEST_F(Attack, AMissPlaysTheSwingButNoHitStopNorFury) {
    talent("axe", "axe_grip");
    player->model->attack_impact.emit();
    EXPECT_EQ(combat->fury, 0);
    EXPECT_FALSE(player->model->frozen());
}

TEST_F(Attack, FuryStacksToTheFullCountThenFades) {
    talent("axe", "axe_grip");
    cfg().trait_fury_stacks = 3;
    cfg().trait_fury_decay = 1.0;
    Mob* m = still_mob(at(0.0f, 1.0f));
    // Five hits for three stacks: the extra two neither raise the count nor announce full fury
    // again.
    for (int i = 0; i < 5; ++i) combat->hit_mob(m);
    EXPECT_EQ(combat->fury, 3);
    EXPECT_EQ(count_lines("furia llena"), 1);
    ASSERT_TRUE(character().buffs.count(PlayerCombat::FURY_BUFF));
    EXPECT_DOUBLE_EQ(character().buffs[PlayerCombat::FURY_BUFF].stats["attack_speed"], Formulas::fury_speed(cfg(), 3));
    // Just past the decay time of 1.0 all three stacks and the buff are gone together, not one by
    // one.
    run(1.2);
    EXPECT_EQ(combat->fury, 0);
    EXPECT_FALSE(character().buffs.count(PlayerCombat::FURY_BUFF));
}

TEST_F(Attack, SlowTintKeepsTheHueAndTurnsIceIntoFrost) {
    EXPECT_EQ(PlayerCombat::slow_tint(FxKit::ICE), Mob::FROST_COLOR);
    // Saturation is (0.8 - 0.4) / 0.8 = 0.5 and rises to 0.75, value 0.8 drops to 0.76, so green
    // ends at 0.19. The alpha of 0.3 becomes 1.
    const Color t = PlayerCombat::slow_tint(Color(0.8f, 0.4f, 0.4f, 0.3f));
    EXPECT_FLOAT_EQ(t.a, 1.0f);
    EXPECT_NEAR(t.r, 0.76f, 1e-4f);  // value x 0.95
    EXPECT_NEAR(t.g, 0.76f * 0.25f, 1e-4f);  // saturation 0.5 -> 0.75
    EXPECT_NEAR(t.g, t.b, 1e-5f);
}

// The road of one kill: the player attacks its target, the hit lands at the clip's
// impact moment, the mob flashes and holds, loses hit points, dies, `mob_killed`
// fires, experience arrives and the level gained saves the game.
TEST_F(Attack, RoadOfOneKill) {
    Mob* mob = add_mob(first_mob_id(), 1, at(0.0f, 1.2f));
    run(0.05);
    mob->damage = 0;
    const int64_t hits_to_kill = 3;
    // With an empty queue the fixture supplies the rolls; they have to equal the 0.5 used in
    // `one`, or the exact damage check fails.
    rolls.queue.clear();
    const int64_t one = std::max<int64_t>(1, Formulas::damage_taken(cfg(), character().roll_damage(cfg(), 1.0, 0.5, 0.5).dmg,
                                                                     static_cast<double>(mob->armor), false));
    // Exactly three hits of health, and experience one point short of the next level, so a single
    // kill gives the level.
    mob->max_hp = mob->hp = one * hits_to_kill;
    character().xp = Formulas::xp_next(cfg(), character().level) - 1;
    int killed = 0, levels = 0, impacts = 0;
    Node* killed_node = nullptr;
    bus.mob_killed.connect(combat, [&](Node* n) {
        ++killed;
        killed_node = n;
    });
    bus.level_up.connect(combat, [&](int64_t) { ++levels; });
    player->model->attack_impact.connect(combat, [&] { ++impacts; });
    const std::string save = state->slot_path(0);
    // A save left from before would make the later check pass for nothing.
    ASSERT_FALSE(std::filesystem::exists(save));

    player->set_target(mob);
    // The clip starts; nothing lands before its impact moment.
    run(2 * DT);
    EXPECT_TRUE(player->model->is_attacking() || player->model->is_busy());
    EXPECT_EQ(mob->hp, mob->max_hp);
    ASSERT_GE(run_until([&] { return mob->hp < mob->max_hp; }, 3.0), 0.0);
    EXPECT_EQ(impacts, 1);
    EXPECT_EQ(mob->max_hp - mob->hp, one);
    EXPECT_TRUE(mob->overlay() != nullptr);   // the white flash
    EXPECT_DOUBLE_EQ(mob->clip_player() ? mob->clip_player()->speed_scale : 0.0, 0.0);  // the hold
    EXPECT_EQ(player->state, "attack");
    // Holding the target repeats basic attacks until it dies.
    ASSERT_GE(run_until([&] { return killed > 0; }, 10.0), 0.0);
    EXPECT_EQ(killed, 1);
    EXPECT_EQ(killed_node, mob);
    EXPECT_EQ(mob->killer_id, Online::get().account_id());
    EXPECT_EQ(levels, 1);
    EXPECT_EQ(character().level, 2);
    EXPECT_EQ(count_lines("[combat] ¡nivel 2!"), 1);
    EXPECT_TRUE(std::filesystem::exists(save));
    // The dead target is dropped on the next step.
    run(DT);
    EXPECT_EQ(player->target.get(), nullptr);
}

TEST_F(Attack, InsideTheVillageTheAttackOnlySaysSo) {
    player->teleport(glm::vec3(0.0f, 0.0f, 5.0f));
    run(DT);
    messages();
    Input::instance().press_action("attack");
    run(DT);
    Input::instance().release_action("attack");
    run(DT);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "En la aldea no se pelea");
    EXPECT_FALSE(player->model->is_attacking());
}

TEST_F(Attack, ATargetInTheVillageIsApproachedButNeverAttacked) {
    player->teleport(glm::vec3(0.0f, 0.0f, 5.0f));
    Mob* m = still_mob(glm::vec3(0.0f, 0.0f, 9.0f));
    player->set_target(m);
    run(2.0);
    EXPECT_EQ(m->hp, m->max_hp);
    // Starting at z 5 with the mob at 9, passing 6 proves that the player walked towards its
    // target.
    EXPECT_GT(player->global_position().z, 6.0f);
}

}  // namespace
