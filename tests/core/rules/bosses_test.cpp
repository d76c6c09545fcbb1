/*
 * Checks when a kill count calls for a boss, which rank it gets, and what stats, experience and
 * aura that rank brings. SetUp adds two ranks to the fixture's own config, and the stats and
 * experience tests pass that config to Bosses. Some expected values are worked out by hand and
 * others call Formulas at the raised level, so changing a factor in SetUp means changing the
 * hand-written numbers too.
 */
#include "core/rules/bosses.h"

#include <gtest/gtest.h>

#include "core/defs/progression_config.h"
#include "core/rules/formulas.h"
#include "rules_fixtures.h"

namespace virla {
namespace {

class BossesTest : public ::testing::Test {
protected:
    ProgressionConfig cfg = fx::config();
    void SetUp() override {
        auto boss = std::make_shared<ProgressionConfig::BossRank>();
        boss->level_bonus = 2;
        boss->hp = 3.0;
        boss->dmg = 1.5;
        boss->armor = 1.25;
        boss->xp = 2.5;
        boss->gold = 4.0;
        boss->scale = 1.4;
        boss->speed = 1.1;
        boss->sight = 1.3;
        cfg.boss_ranks["boss"] = boss;
        // Copies the values of "boss", so hp, dmg, armor, xp and gold carry over, and the changes
        // below leave "boss" as it was.
        auto super = std::make_shared<ProgressionConfig::BossRank>(*boss);
        super->level_bonus = 4;
        super->aura_color = {1.0f, 0.2f, 0.1f, 1.0f};
        super->has_aura_color = true;
        super->glow = 2.0;
        super->sheen = 0.5;
        super->beam = 30.0;
        super->spell_radius = 1.5;
        cfg.boss_ranks["super"] = super;
    }
};

TEST_F(BossesTest, DueAndRank) {
    struct Due {
        int64_t kills, summoned, every;
        bool want;
    };
    // At one boss per 25 kills, 50 kills cover two: a second is due after one, none after two. An
    // interval of 0 calls none, and negative counts must not pass as 0 > -1.
    const Due due[] = {{24, 0, 25, false}, {25, 0, 25, true}, {50, 1, 25, true},
                       {50, 2, 25, false}, {1000, 0, 0, false}, {-5, -1, 25, false}};
    for (const auto& k : due) EXPECT_EQ(Bosses::due(k.kills, k.summoned, k.every), k.want) << k.kills;
    EXPECT_EQ(Bosses::rank(1, 3), "boss");
    EXPECT_EQ(Bosses::rank(2, 3), "boss");
    EXPECT_EQ(Bosses::rank(3, 3), "super");
    EXPECT_EQ(Bosses::rank(6, 3), "super");
    // A zeroth boss or an interval of 0 falls back to "boss".
    EXPECT_EQ(Bosses::rank(0, 3), "boss");
    EXPECT_EQ(Bosses::rank(3, 0), "boss");
}

TEST_F(BossesTest, StatsFromTheRank) {
    auto s = Bosses::stats(cfg, "boss", 40, 10, 8, 10);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rank, "boss");
    // 10 + level_bonus 2; hp below is taken at this raised level.
    EXPECT_EQ(s->level, 12);
    EXPECT_EQ(s->hp, Formulas::mob_hp(cfg, 40, 12) * 3);             // 128 x 3
    EXPECT_EQ(s->dmg, 32);                                            // R(21 x 1.5) = R(31.5)
    EXPECT_EQ(s->armor, 15);                                          // R(R(12.4) x 1.25) = R(15)
    EXPECT_EQ(s->spell_dmg, 0);
    EXPECT_DOUBLE_EQ(s->xp_mult, 2.5);
    EXPECT_DOUBLE_EQ(s->gold_mult, 4.0);
    EXPECT_DOUBLE_EQ(s->scale, 1.4);
    // "boss" sets no glow, sheen or spell_radius, so the neutral 1, 0 and 1 show.
    EXPECT_DOUBLE_EQ(s->glow, 1.0);
    EXPECT_DOUBLE_EQ(s->sheen, 0.0);
    EXPECT_DOUBLE_EQ(s->spell_radius, 1.0);

    auto night = Bosses::stats(cfg, "super", 40, 10, 8, 10, true, 2.0);
    ASSERT_TRUE(night);
    EXPECT_EQ(night->level, 14);
    EXPECT_EQ(night->hp, round_to_int(static_cast<double>(Formulas::mob_hp(cfg, 40, 14, true)) * 3.0));
    // The spell factor 2.0 goes into the mob formula; the rank's dmg of 1.5 multiplies its result
    // afterwards.
    EXPECT_EQ(night->spell_dmg, round_to_int(static_cast<double>(Formulas::mob_spell_dmg(cfg, 10, 14, 2.0, true)) * 1.5));
    EXPECT_GT(night->spell_dmg, night->dmg);
    EXPECT_DOUBLE_EQ(night->beam, 30.0);
    EXPECT_DOUBLE_EQ(night->spell_radius, 1.5);

    // An unknown rank gives no stats, while xp below still answers with factor 1.
    EXPECT_FALSE(Bosses::stats(cfg, "king", 40, 10, 8, 10));
}

TEST_F(BossesTest, ExperienceAndAura) {
    EXPECT_EQ(Bosses::xp(cfg, "boss", 10, 12, 12), 300);  // 120 x 2.5
    EXPECT_EQ(Bosses::xp(cfg, "king", 10, 12, 12), 120);  // unknown rank: factor 1
    EXPECT_EQ(Bosses::xp(cfg, "boss", 10, 12, 12, true), 600);
    const DataColor species{0.1f, 0.9f, 0.3f, 1.0f};
    EXPECT_EQ(Bosses::aura_color(cfg, "boss", species), species);  // rank without a colour
    EXPECT_EQ(Bosses::aura_color(cfg, "super", species), (DataColor{1.0f, 0.2f, 0.1f, 1.0f}));
    EXPECT_EQ(Bosses::aura_color(cfg, "king", species), species);
}

}  // namespace
}  // namespace virla
