// The effect pools: taking by class, reuse of finished effects, growth and counts.
#include <gtest/gtest.h>

#include "game/vfx/body_fx.h"
#include "game/vfx/point_fx.h"
#include "vfx_fixture.h"

namespace virla {
namespace {

using test::FxScene;

TEST(CombatFx, UnusedPoolCountsNothing) {
    FxScene s;
    EXPECT_EQ(s.pool->counts(), std::make_pair(0, 0));
}

TEST(CombatFx, TakeWithoutPlayHandsBackTheSameInstance) {
    FxScene s;
    ImpactBurst* a = s.pool->take<ImpactBurst>();
    ImpactBurst* b = s.pool->take<ImpactBurst>();
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a->active);
    EXPECT_FALSE(a->visible());
    EXPECT_EQ(a->parent(), s.pool);
    EXPECT_EQ(s.pool->counts(), std::make_pair(0, 1));
}

TEST(CombatFx, FinishedEffectIsReusedFirstCreatedFirst) {
    FxScene s;
    ImpactBurst* first = s.pool->take<ImpactBurst>();
    first->play({0, 0, 0}, FxKit::GOLD);
    ImpactBurst* second = s.pool->take<ImpactBurst>();
    ASSERT_NE(first, second);
    second->play({1, 0, 0}, FxKit::GOLD);
    EXPECT_EQ(s.pool->counts(), std::make_pair(2, 2));
    s.run(0.6);
    EXPECT_EQ(s.pool->counts(), std::make_pair(0, 2));
    EXPECT_EQ(s.pool->take<ImpactBurst>(), first);
}

TEST(CombatFx, ManyAtOnceLeaveThatManyBehind) {
    FxScene s;
    for (int i = 0; i < 5; ++i) s.pool->take<Shockwave>()->play({0, 0, 0}, 2.0f, FxKit::ICE);
    EXPECT_EQ(s.pool->counts(), std::make_pair(5, 5));
    s.run(1.0);
    EXPECT_EQ(s.pool->counts(), std::make_pair(0, 5));
    // A second burst of the same size creates nothing new.
    for (int i = 0; i < 5; ++i) s.pool->take<Shockwave>()->play({0, 0, 0}, 2.0f, FxKit::ICE);
    EXPECT_EQ(s.pool->counts(), std::make_pair(5, 5));
}

TEST(CombatFx, ClassesNeverShareInstances) {
    FxScene s;
    MagicSeal* seal = s.pool->take<MagicSeal>();  // idle
    ImpactBurst* burst = s.pool->take<ImpactBurst>();
    burst->play({0, 0, 0}, FxKit::GOLD);
    ImpactBurst* other = s.pool->take<ImpactBurst>();
    EXPECT_NE(static_cast<PooledFx*>(other), static_cast<PooledFx*>(seal));
    EXPECT_NE(other, burst);
    EXPECT_EQ(s.pool->held<ImpactBurst>(), 2);
    EXPECT_EQ(s.pool->held<MagicSeal>(), 1);
}

TEST(CombatFx, PlayingRestartsFromTheBeginning) {
    FxScene s;
    ImpactBurst* b = s.pool->take<ImpactBurst>();
    b->play({0, 0, 0}, FxKit::GOLD);
    s.run(0.3);
    EXPECT_GT(b->age(), 0.25);
    b->play({0, 0, 0}, FxKit::GOLD);  // a caller that kept its reference
    EXPECT_EQ(b->age(), 0.0);
    EXPECT_TRUE(b->active);
    EXPECT_NEAR(s.time_to_finish(b), ImpactBurst::END, 0.02);
}

}  // namespace
}  // namespace virla
