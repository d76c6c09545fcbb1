// Timings, curves and following of the pooled effects.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/services/world_clock.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/point_fx.h"
#include "vfx_fixture.h"

namespace virla {
namespace {

using test::FakeMob;
using test::FxScene;
using test::param_f;

// One row of the timing table: play takes an effect from the scene's pool and starts it, and ends
// is the number of seconds until it should finish. Effects that need no body ignore the second
// argument.
struct Timing {
    const char* name;
    std::function<PooledFx*(FxScene&, Node3D* body)> play;
    double ends;
};

TEST(PooledEffects, EachHidesItselfAfterItsTime) {
    // The time asked for is not always the time until the end. A zone of 1.0 s ends at 1.35, an
    // arc of 0.2 s at 0.3 and a dash of 0.25 s at 1.05, while the long shockwave and the seal end
    // exactly at the 1.1 and 1.3 they are given.
    const Timing cases[] = {
        {"impact", [](FxScene& s, Node3D*) { auto* f = s.pool->take<ImpactBurst>(); f->play({0, 0, 0}, FxKit::GOLD, 1.9f); return f; }, 0.45},
        {"shockwave", [](FxScene& s, Node3D*) { auto* f = s.pool->take<Shockwave>(); f->play({0, 0, 0}, 3.0f, FxKit::GOLD); return f; }, 0.7},
        {"long shockwave", [](FxScene& s, Node3D*) { auto* f = s.pool->take<Shockwave>(); f->play({0, 0, 0}, 3.0f, FxKit::GOLD, 1.1f); return f; }, 1.1},
        {"slam", [](FxScene& s, Node3D*) { auto* f = s.pool->take<GroundSlam>(); f->play({0, 0, 0}, 2.0f); return f; }, 1.3},
        {"bramble", [](FxScene& s, Node3D*) { auto* f = s.pool->take<BrambleBurst>(); f->play({0, 0, 0}, 1.0f, FxKit::BRAMBLE); return f; }, 0.9},
        {"zone", [](FxScene& s, Node3D*) { auto* f = s.pool->take<SpellZone>(); f->play({0, 0, 0}, 2.0f, 1.0f, FxKit::ASTRAL); return f; }, 1.35},
        {"instant zone", [](FxScene& s, Node3D*) { auto* f = s.pool->take<SpellZone>(); f->play({0, 0, 0}, 2.0f, 0.0f, FxKit::ASTRAL); return f; }, 0.4},
        {"pillar", [](FxScene& s, Node3D* b) { auto* f = s.pool->take<LevelPillar>(); f->play(b); return f; }, 2.4},
        {"seal", [](FxScene& s, Node3D* b) { auto* f = s.pool->take<MagicSeal>(); f->play(b, FxKit::MINT, 0.9f, 1.3f); return f; }, 1.3},
        {"moons now", [](FxScene& s, Node3D* b) { auto* f = s.pool->take<MoonSlash>(); f->play(b, 2.0f, 0.0f); return f; }, 0.7},
        {"moons late", [](FxScene& s, Node3D* b) { auto* f = s.pool->take<MoonSlash>(); f->play(b, 2.0f, 0.5f); return f; }, 1.05},
        {"arc", [](FxScene& s, Node3D* b) { auto* f = s.pool->take<SlashArc>(); f->play(b, FxKit::WARM_WHITE, 2.0f, 1.6f, 0.2f); return f; }, 0.3},
        {"dash", [](FxScene& s, Node3D* b) { auto* f = s.pool->take<WindDash>(); f->play(b, {0, 0, 1}, 4.0f, 0.25f); return f; }, 1.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each row, so no effect or particle from an earlier row can influence
        // the timing.
        FxScene s;
        auto* body = s.world->make_child<Node3D>("Body");
        PooledFx* fx = c.play(s, body);
        EXPECT_TRUE(fx->active);
        EXPECT_TRUE(fx->visible());
        EXPECT_NEAR(s.time_to_finish(fx), c.ends, 0.02);
        // At its end only particles still in the air stay; they play out, then all rests.
        for (const auto& child : fx->children()) {
            // Once the effect itself is hidden, the flags of its children no longer matter.
            if (!fx->visible()) break;
            auto* n = dynamic_cast<Node3D*>(child.get());
            if (!n || !n->visible()) continue;
            auto* p = dynamic_cast<CpuParticles3D*>(n);
            // Has to stop the test here, because p is dereferenced just below.
            ASSERT_NE(p, nullptr) << n->name() << " still shows";
            EXPECT_GT(p->system.alive_count(), 0) << n->name();
            EXPECT_FALSE(p->emitting()) << n->name();
        }
        // One more second is enough for the leftover particles to die; after that the effect must
        // neither show, process nor drain.
        s.run(1.0);
        EXPECT_FALSE(fx->visible());
        EXPECT_FALSE(fx->is_processing());
        EXPECT_FALSE(fx->draining());
    }
}

// Progress is elapsed time over the asked 0.3 s, but the effect still lives 0.7 s. It therefore
// ends near 0.7 / 0.3 = 2.33 and is not clamped at 1.
TEST(PooledEffects, ShortShockwaveRunsItsProgressPastOne) {
    FxScene s;
    auto* f = s.pool->take<Shockwave>();
    f->play({0, 0, 0}, 2.0f, FxKit::ICE, 0.3f);
    float last = 0.0f;
    while (f->active) {
        s.tree.frame(1.0 / 120.0);
        // Checked again after the frame, so the value kept comes from the last frame in which the
        // effect was still active. One frame at 120 Hz moves progress by about 0.028, which fits
        // the tolerance of 0.05.
        if (f->active) last = param_f(f->ring_material(), "progress");
    }
    EXPECT_NEAR(last, 0.7f / 0.3f, 0.05f);
}

TEST(PooledEffects, SpellZoneWallGrowsThenShootsUp) {
    FxScene s;
    auto* z = s.pool->take<SpellZone>();
    z->play({0, 0, 0}, 2.0f, 1.0f, FxKit::ASTRAL);
    s.run(0.5);
    float mid = z->wall()->scale().y;
    // Halfway through the 1.0 s the growth is quadratic: 0.5 squared is 0.25, so the wall stands
    // at 0.15 + 0.85 * 0.25 = 0.3625 of its full height.
    EXPECT_NEAR(mid, SpellZone::WALL * (0.15f + 0.85f * 0.25f), 0.05f);
    // Lands 0.175 s after the zone has filled, half of the 0.35 s it has left. The wall is then 1
    // + 1.5 * 0.5 = 1.75 times its full height.
    s.run(0.5 + 0.175);
    EXPECT_NEAR(z->wall()->scale().y, SpellZone::WALL * 1.0f * (1.0f + 1.5f * 0.5f), 0.1f);
    // Lifting the wall by half its height keeps its foot on the ground while it stretches.
    EXPECT_NEAR(z->wall()->position().y, z->wall()->scale().y * 0.5f, 1e-4f);
}

TEST(PooledEffects, BrambleHeightFollowsTheAskedHeight) {
    FxScene s;
    auto* b = s.pool->take<BrambleBurst>();
    b->play({0, 0, 0}, 1.0f, FxKit::BRAMBLE, 2.3f);
    // The thorn mesh is 1.15 tall, so an asked height of 2.3 needs a vertical scale of 2.
    EXPECT_NEAR(b->thorns()->scale().y * 1.15f, 2.3f, 1e-4f);
    // Replayed while still running, now without a height: the scale comes from the radius instead,
    // 0.9 * 2.0 = 1.8, and nothing of the earlier 2.3 may remain.
    b->play({0, 0, 0}, 2.0f, FxKit::BRAMBLE);
    EXPECT_NEAR(b->thorns()->scale().y * 1.15f, 0.9f * 2.0f * 1.15f, 1e-4f);
    // Rises in 0.1 s, holds, sinks from 0.55 s.
    EXPECT_NEAR(BrambleBurst::grow_at(0.05f), 0.75f, 1e-4f);
    EXPECT_EQ(BrambleBurst::grow_at(0.3f), 1.0f);
    // Both slopes are quadratic. Halfway up, at 0.05 s, the height is 1 - 0.5 * 0.5 = 0.75; 0.725
    // s is halfway through the sinking from 0.55 to 0.9 s and gives 0.75 again.
    EXPECT_NEAR(BrambleBurst::grow_at(0.725f), 0.75f, 1e-4f);
    EXPECT_NEAR(BrambleBurst::grow_at(0.9f), 0.0f, 1e-5f);
    // 17 five-sided thorns without floors.
    EXPECT_EQ(BrambleBurst::thorn_mesh()->surface(0).vertex_count(), 17u * 5u * 3u);
    EXPECT_NEAR(BrambleBurst::thorn_mesh()->aabb().end().y, 1.15f, 1e-4f);
}

TEST(PooledEffects, GroundSlamSeedsDifferAndDustFollowsDaylight) {
    FxScene s;
    WorldClock clock;
    // Effects read the time of day through this global pointer. It leads to a local object, so it
    // is cleared at the end of the test.
    WorldClock::instance = &clock;
    auto* g = s.pool->take<GroundSlam>();
    clock.time_of_day = 0.0;  // midnight
    g->play({0, 0, 0}, 2.0f);
    EXPECT_NEAR(param_f(g->decal_material(), "seed"), 0.618f, 1e-4f);
    Color night = g->dust_particles()->system.color;
    EXPECT_NEAR(night.r, GroundSlam::DUST_NIGHT.r, 1e-4f);
    EXPECT_NEAR(night.b, GroundSlam::DUST_NIGHT.b, 1e-4f);
    // Runs past the slam's 1.3 s, so the second play starts from a finished effect.
    s.run(1.4);
    clock.time_of_day = 0.5;  // noon
    g->play({0, 0, 0}, 2.0f);
    // The seed is the fractional part of the play count times 0.618...: the first play gives
    // 0.618, the second 1.236, which wraps to 0.236. Successive slams so get different decals.
    EXPECT_NEAR(param_f(g->decal_material(), "seed"), 0.236f, 1e-4f);
    EXPECT_NEAR(g->dust_particles()->system.color.r, 1.0f, 1e-4f);
    EXPECT_EQ(g->play_count(), 2);
    WorldClock::instance = nullptr;
}

TEST(PooledEffects, LevelPillarFollowsItsBody) {
    FxScene s;
    auto* body = s.world->make_child<Node3D>("Body");
    auto* p = s.pool->take<LevelPillar>();
    p->play(body, FxKit::MINT);
    // Moved after play, so the pillar has to follow the body and not just copy its position at the
    // start.
    body->set_position({3, 0, -2});
    s.run(0.5);
    EXPECT_NEAR(glm::distance(p->global_position(), glm::vec3(3, 0, -2)), 0.0f, 1e-4f);
    EXPECT_NEAR(param_f(p->column_material(), "intensity"), 1.0f, 1e-4f);
    EXPECT_TRUE(p->motes()->emitting());
    s.run(1.0);
    EXPECT_FALSE(p->motes()->emitting());
    // At 1.5 s of the pillar's 2.4 s, which leaves time to see it go on without a body.
    body->free_now();
    s.run(0.2);
    EXPECT_TRUE(p->active);  // plays out where it was
    EXPECT_NEAR(p->global_position().x, 3.0f, 1e-4f);
}

TEST(PooledEffects, BossBeamLivesWithItsMob) {
    FxScene s;
    auto* mob = s.world->make_child<FakeMob>();
    mob->boss = true;
    mob->hit = 1.5f;
    EXPECT_EQ(BossBeam::boss_size(mob), 3.0f);
    auto* beam = s.pool->take<BossBeam>();
    beam->play(mob, FxKit::ASTRAL, 12.0f);
    // Long after any timed effect here would have ended the beam is still active, since its life
    // depends on the mob and not on a duration. The coarse 0.1 s step keeps the 30 s cheap.
    s.run(30.0, 0.1);
    EXPECT_TRUE(beam->active);
    EXPECT_FALSE(beam->going());
    mob->dead = true;
    EXPECT_NEAR(s.time_to_finish(beam), BossBeam::FADE, 0.02);

    // Already dead when played: fades from the first frame.
    auto* again = s.pool->take<BossBeam>();
    // The finished beam went back to the pool, which hands out the same object again. The next
    // play must therefore reset everything the first one left behind.
    EXPECT_EQ(again, beam);
    again->play(mob, FxKit::ASTRAL, 12.0f);
    EXPECT_NEAR(s.time_to_finish(again), BossBeam::FADE, 0.02);
}

TEST(PooledEffects, BossBeamDimsNearTheCamera) {
    EXPECT_NEAR(BossBeam::seen_at(0.5f, 2.0f), 0.12f, 1e-5f);
    EXPECT_NEAR(BossBeam::seen_at(0.5f, 20.0f), 1.0f, 1e-5f);
    // Between the floor of 0.12 near the camera and full visibility far away the value blends: at
    // 6.5 the blend is one half, giving 0.12 + 0.44 = 0.56.
    EXPECT_NEAR(BossBeam::seen_at(0.5f, 6.5f), 0.12f + 0.88f * 0.5f, 1e-4f);
}

TEST(PooledEffects, CastGlowPopsWhenItsMobDies) {
    FxScene s;
    auto* mob = s.world->make_child<FakeMob>();
    mob->set_position({1, 0, 1});
    auto* glow = s.pool->take<CastGlow>();
    glow->play(mob, 1.0f, FxKit::HOSTILE, true, 2.0f);
    EXPECT_EQ(glow->scale(), glm::vec3(2.0f));
    s.run(0.5);
    EXPECT_NEAR(glow->global_position().y, 1.2f, 1e-4f);
    // No frame runs between this move and the free, so the glow never sees the new place. It pops
    // at x = 1, where it last followed the mob.
    mob->set_position({4, 0, 4});
    mob->free_now();
    EXPECT_NEAR(s.time_to_finish(glow), CastGlow::POP, 0.02);
    EXPECT_NEAR(glow->global_position().x, 1.0f, 1e-4f);
}

TEST(PooledEffects, MagicSealWithoutBodyStaysWhereItWasPut) {
    FxScene s;
    auto* seal = s.pool->take<MagicSeal>();
    seal->play(nullptr, FxKit::MINT, 0.5f);
    // Placed after play, since with no body there is nothing to take a position from; the
    // following frames must leave it alone.
    seal->set_global_position({5, 0, 5});
    s.run(0.6);
    EXPECT_EQ(seal->global_position(), glm::vec3(5, 0, 5));
    // Without an explicit length the seal lasts 0.9 s, and 0.6 s of that have passed.
    EXPECT_NEAR(s.time_to_finish(seal), 0.3, 0.02);
}

TEST(PooledEffects, MoonSlashBurstsOnceAtTheHit) {
    FxScene s;
    auto* body = s.world->make_child<Node3D>("Body");
    auto* m = s.pool->take<MoonSlash>();
    m->play(body, 2.0f, 0.0f);
    // Steps of 0.01 s bracket the hit: no burst by 0.04 s, burst done by 0.06 s.
    s.run(0.04, 0.01);
    EXPECT_FALSE(m->burst_done());
    s.run(0.02, 0.01);
    EXPECT_TRUE(m->burst_done());
    EXPECT_NEAR(m->runes()->scale().x, 2.0f * 2.0f / 0.955f, 1e-3f);
}

TEST(PooledEffects, SlashArcTurnsWithItsModelAndOutlivesIt) {
    FxScene s;
    auto* model = s.world->make_child<Node3D>("Model");
    model->set_position({2, 0, 0});
    // Pitch 0.3 and yaw 1.0 together: the arc must take over the yaw and drop the pitch.
    model->set_rotation({0.3f, 1.0f, 0.0f});
    auto* arc = s.pool->take<SlashArc>();
    arc->play(model, FxKit::WARM_WHITE, 2.0f, 1.5f, 0.4f, 45.0f, 1.15f, true);
    s.run(0.1);
    EXPECT_NEAR(arc->global_position().y, 1.15f, 1e-4f);
    EXPECT_NEAR(fx::world_yaw(arc), 1.0f, 1e-3f);
    EXPECT_NEAR(arc->global_basis()[1].y, 1.0f, 1e-4f);  // no pitch taken over
    EXPECT_EQ(param_f(arc->material(), "mirror"), -1.0f);
    model->free_now();
    // The arc lives 1.5 times its asked 0.4 s, so 0.6 s in all, of which 0.1 s has run. Losing the
    // model does not shorten it.
    EXPECT_NEAR(s.time_to_finish(arc), 0.5, 0.03);
}

TEST(PooledEffects, WindDashMeasuresHowFarTheBodyGot) {
    FxScene s;
    auto* body = s.world->make_child<Node3D>("Body");
    auto* dash = s.pool->take<WindDash>();
    dash->play(body, {1, 0.5f, 0}, 4.0f, 0.3f);
    // Until movement has been measured, the reach is the full distance asked for.
    EXPECT_EQ(dash->reach(), 4.0f);
    for (int i = 0; i < 10; ++i) {
        // Moved before each frame, so the dash sees every step. The last one puts the body at 0.9,
        // well short of the asked 4.0, and the reach must end there.
        body->set_position({0.1f * i, 0, 0});
        s.tree.frame(0.03);
    }
    EXPECT_NEAR(dash->reach(), 0.9f, 1e-4f);
    EXPECT_NEAR(param_f(dash->material(), "reach"), 0.9f, 1e-4f);

    // A body that stands still keeps the reach near 0; one freed at once leaves the full distance.
    auto* still = s.world->make_child<Node3D>("Still");
    auto* d2 = s.pool->take<WindDash>();
    d2->play(still, {0, 0, 1}, 4.0f, 0.3f);
    s.run(0.2);
    EXPECT_NEAR(d2->reach(), 0.0f, 1e-4f);
    auto* gone = s.world->make_child<Node3D>("Gone");
    auto* d3 = s.pool->take<WindDash>();
    d3->play(gone, {0, 0, 1}, 4.0f, 0.3f);
    // Freed before the first frame, so no movement is ever measured and the asked 4.0 stands.
    gone->free_now();
    s.run(0.2);
    EXPECT_EQ(d3->reach(), 4.0f);
}

}  // namespace
}  // namespace virla
