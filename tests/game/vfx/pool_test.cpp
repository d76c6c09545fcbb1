// The effect pools: taking by class, reuse of finished effects, growth and counts.
#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/point_fx.h"
#include "vfx_fixture.h"

namespace virla {
namespace {

using test::FxScene;

// counts() gives the playing effects first and all those the pool holds second.
TEST(CombatFx, UnusedPoolCountsNothing) {
    FxScene s;
    EXPECT_EQ(s.pool->counts(), std::make_pair(0, 0));
}

// Taking does not reserve an effect; it counts as free until play() is called. A caller who takes
// two before playing either therefore gets the same one twice.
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

// Both effects are idle again after 0.6 s, so the last take has a real choice, and it must fall on
// the one created first.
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

// The pool grows to the largest number playing at once and keeps them: the count goes from (5, 5)
// to (0, 5), and the next five plays fill the same instances.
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

// The idle seal is there as bait. With the first burst busy, a search that ignored the class would
// find the seal free; the pool has to create a second burst instead.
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
    // Measured from the second play(), so the full length must pass again, not what was left after
    // the first 0.3 s.
    EXPECT_NEAR(s.time_to_finish(b), ImpactBurst::END, 0.02);
}

// A flash that ends at 0.2 s over sparks that live a whole second.
class Sprinkle : public PooledFx {
public:
    // With explosiveness at 1 the sparks leave together in one burst, so their number stays steady
    // until they die.
    Sprinkle() : PooledFx("Sprinkle") {
        flash = make_child<MeshInstance3D>("Flash");
        flash->mesh = Mesh::from_surface(primitives::quad(1.0f, 1.0f));
        sparks = add_child(FxKit::sparks(8, 1.0f, FxKit::GOLD, 0.1f));
        sparks->system.explosiveness = 1.0f;
    }
    // Finishing turns emission off, so it has to be switched on again before the restart or a
    // reused effect would show no sparks. start() comes last, once age and particles are reset.
    void play() {
        reset_age();
        sparks->set_emitting(true);
        sparks->restart();
        start();
    }
    MeshInstance3D* flash = nullptr;
    CpuParticles3D* sparks = nullptr;

protected:
    // Ends the effect while its sparks still have about 0.8 s to live, which is what brings on the
    // draining state the tests below look at.
    void tick(double) override {
        if (age() >= 0.2) finish();
    }
};

// The beam is included because it plays on a mob, and even so it must get by with the ordinary
// frame step.
TEST(PooledFx, PlayingLeavesThePhysicsStepOff) {
    FxScene s;
    auto* burst = s.pool->take<ImpactBurst>();
    burst->play({0, 0, 0}, FxKit::GOLD);
    auto* beam = s.pool->take<BossBeam>();
    auto* mob = s.world->make_child<test::FakeMob>();
    beam->play(mob, FxKit::ASTRAL, 5.0f);
    s.run(0.1);
    for (PooledFx* fx : {static_cast<PooledFx*>(burst), static_cast<PooledFx*>(beam)}) {
        EXPECT_TRUE(fx->active);
        EXPECT_TRUE(fx->is_processing());
        EXPECT_FALSE(fx->is_physics_processing());
    }
}

TEST(PooledFx, ParticlesInTheAirPlayOutAfterTheFinish) {
    FxScene s;
    auto* fx = s.pool->take<Sprinkle>();
    fx->play();
    s.run(0.3);
    // Finished: the flash is gone, the sparks fly on without new ones.
    ASSERT_FALSE(fx->active);
    EXPECT_TRUE(fx->draining());
    EXPECT_TRUE(fx->visible());
    EXPECT_FALSE(fx->flash->visible());
    EXPECT_TRUE(fx->sparks->visible());
    EXPECT_FALSE(fx->sparks->emitting());
    const int alive = fx->sparks->system.alive_count();
    EXPECT_GT(alive, 0);
    // A draining effect no longer counts as playing, though it is still visible.
    EXPECT_EQ(s.pool->counts(), std::make_pair(0, 1));
    s.run(0.3);
    // At 0.6 s the one-second sparks are all still alive, so an equal count shows that none were
    // added and none were cut short.
    EXPECT_EQ(fx->sparks->system.alive_count(), alive);
    // Once the last spark has died the whole effect rests, its parts ready to show again.
    s.run(0.6);
    EXPECT_FALSE(fx->draining());
    EXPECT_FALSE(fx->visible());
    EXPECT_FALSE(fx->is_processing());
    // This is the flash's own flag, while the effect around it is hidden. It has to be set back
    // here, or the next play would run without its flash.
    EXPECT_TRUE(fx->flash->visible());
}

// Draining does not block reuse: the pool hands back the same instance, and play() cuts the old
// sparks off and brings back the flash. The second run must then finish and drain just like the
// first.
TEST(PooledFx, TakenWhileItsParticlesDrainItStartsAfresh) {
    FxScene s;
    auto* fx = s.pool->take<Sprinkle>();
    fx->play();
    s.run(0.3);
    ASSERT_TRUE(fx->draining());
    EXPECT_EQ(s.pool->take<Sprinkle>(), fx);
    fx->play();
    EXPECT_TRUE(fx->active);
    EXPECT_FALSE(fx->draining());
    EXPECT_TRUE(fx->flash->visible());
    EXPECT_EQ(fx->age(), 0.0);
    s.run(0.3);
    EXPECT_FALSE(fx->active);
    EXPECT_TRUE(fx->draining());
}

}  // namespace
}  // namespace virla
