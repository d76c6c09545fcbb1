// The mob effects hub and the mob bolt.
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skin.h"
#include "engine/render/multimesh.h"
#include "engine/render/nodes.h"
#include "game/mobs/nameplate.h"
#include "game/mobs/projectile.h"
#include "game/vfx/point_fx.h"
#include "mob_fixture.h"

namespace virla::test {
namespace {

// Puts a hub in the world and reads its effects back from the instance data of each layer, so
// nothing has to be drawn.
class MobHub : public MobWorld {
protected:
    void SetUp() override {
        MobWorld::SetUp();
        hub = world->make_child<MobFx>();
    }
    int filled(MobFx::Layer l) const {
        const auto& mm = hub->layer(l)->multimesh;
        int n = 0;
        // An unused slot has a custom x below -99. A slot counts as filled by that mark alone,
        // whether or not its effect can still be seen.
        for (int i = 0; i < mm->instance_count(); ++i) n += mm->instance_custom_data(i).x > -99.0f ? 1 : 0;
        return n;
    }
    // A mob that stands still whatever happens (its own step is off).
    Mob* still(const glm::vec3& at) {
        Mob* m = add_mob("zorro", 3, at);
        // With its step off the mob neither moves nor changes its velocity, so a velocity set by a
        // test stays as it is.
        m->set_physics_process(false);
        return m;
    }
    MobFx* hub = nullptr;
};

// Uses no fixture, so there is no hub. Game code may call these at any time, and they must neither
// fail nor create one.
TEST(MobHubAbsent, ClassWideCallsDoNothing) {
    ASSERT_EQ(MobFx::instance, nullptr);
    MobFx::add(nullptr);
    MobFx::alert(nullptr);
    MobFx::warn_at(glm::vec3(0.0f), 2.0f, 1.0, Color(1.0f));
    MobFx::shockwave(glm::vec3(0.0f), 2.0f, Color(1.0f));
    MobFx::impact(glm::vec3(0.0f), Color(1.0f));
    MobFx::thorns(glm::vec3(0.0f), 2.0f, Color(1.0f));
    MobFx::slam(glm::vec3(0.0f), 2.0f);
    EXPECT_EQ(MobFx::instance, nullptr);
}

TEST_F(MobHub, BuildsItsLayersAndPool) {
    EXPECT_EQ(MobFx::instance, hub);
    ASSERT_NE(hub->pool(), nullptr);
    EXPECT_EQ(hub->pool()->name(), "Magic");
    for (int l = 0; l < MobFx::LAYER_COUNT; ++l) {
        auto* layer = hub->layer(static_cast<MobFx::Layer>(l));
        ASSERT_NE(layer, nullptr);
        // Each layer has its full number of slots from the start and stays hidden until something
        // fills it.
        EXPECT_EQ(layer->multimesh->instance_count(), MobFx::SLOTS[l]);
        EXPECT_FALSE(layer->visible());
        EXPECT_FALSE(layer->cast_shadow);
    }
    Mob* m = still({100, 0, 0});
    // still() doesn't register the mob, so it must have done so itself; death takes it off the
    // list again.
    EXPECT_TRUE(hub->tracks(m));
    m->take_damage(m->hp, nullptr);
    EXPECT_FALSE(hub->tracks(m));
}

TEST_F(MobHub, OnlyFourBossAurasAreDrawn) {
    for (int i = 0; i < 6; ++i) {
        Mob* m = still({100.0f + 5.0f * i, 0, 0});
        // The rank is given after the mob has joined the world, so the hub has to read it on each
        // frame and not when the mob is added.
        m->boss_rank = "boss";
    }
    tree.frame(DT);
    EXPECT_EQ(hub->layer(MobFx::AURAS)->multimesh->visible_count(), MobFx::MAX_AURAS);
    EXPECT_TRUE(hub->layer(MobFx::AURAS)->visible());
}

TEST_F(MobHub, AlertsReuseTheirSlotsAndLeaveWithTheirMob) {
    std::vector<Mob*> mobs;
    for (int i = 0; i < 13; ++i) mobs.push_back(still({100.0f + 3.0f * i, 0, 0}));
    for (Mob* m : mobs) MobFx::alert(m, "wary");
    tree.frame(DT);
    const auto& mm = hub->layer(MobFx::ALERTS)->multimesh;
    // The 13th took the first slot.
    glm::vec3 slot0 = glm::vec3(mm->instance_transform(0)[3]);
    // Twelve slots are used in turn, so the 13th alert overwrites slot 0, which now follows the
    // last mob (x = 136) and no longer the first.
    EXPECT_NEAR(slot0.x, mobs[12]->global_position().x, 1e-3f);
    EXPECT_FLOAT_EQ(mm->instance_custom_data(0).z, 1.0f);
    EXPECT_EQ(mm->instance_color(0), MobFx::WARY_COLOR);
    mobs[1]->take_damage(mobs[1]->hp, nullptr);
    tree.frame(DT);
    // The second mob's alert is in slot 1, and its death empties that slot without waiting for the
    // alert to run out.
    EXPECT_LT(mm->instance_custom_data(1).x, -99.0f);
    run(1.2);
    EXPECT_FALSE(hub->layer(MobFx::ALERTS)->visible());
}

// The rate rises with speed up to a ceiling: 0.8 a second at rest, 10.8 at 3.5 m/s and the same at
// 7. Over 10 s that is 8 or 108 motes.
TEST_F(MobHub, MistFollowsSpeed) {
    struct Row {
        float speed;
        double per_second;
    };
    for (const Row& r : {Row{0.0f, 0.8}, Row{3.5f, 10.8}, Row{7.0f, 10.8}}) {
        Mob* m = still({100, 0, 0});
        m->mist = true;
        m->velocity = glm::vec3(r.speed, 0, 0);
        tree.frame(DT);
        // What the first frame has already filled is subtracted, so just the 10 s are measured.
        int before = filled(MobFx::MIST);
        run(10.0);
        EXPECT_NEAR(filled(MobFx::MIST) - before, r.per_second * 10.0, 1.5) << r.speed;
        m->free_now();
        // A new hub gives the next row empty layers; otherwise the motes of this row would be
        // counted again.
        hub->free_now();
        hub = world->make_child<MobFx>();
    }
}

// Size matters for bosses alone. An ordinary mob gets 18 motes even at a radius of 3, where a boss
// gets 54; at a radius of 1 a boss gets 36.
TEST_F(MobHub, BossesAppearWithMoreMotes) {
    struct Row {
        float radius;
        bool boss;
        int motes;
    };
    for (const Row& r : {Row{0.5f, false, 18}, Row{1.0f, true, 36}, Row{3.0f, true, 54}, Row{3.0f, false, 18}}) {
        Mob* m = still({100, 0, 0});
        m->hit_radius = r.radius;
        if (r.boss) m->boss_rank = "boss";
        MobFx::appear(m);
        EXPECT_EQ(filled(MobFx::MIST), r.motes) << r.radius;
        m->free_now();
        hub->free_now();
        hub = world->make_child<MobFx>();
    }
}

TEST_F(MobHub, WarningsShowForTheirTime) {
    MobFx::warn_at(glm::vec3(100, 0, 0), 2.0f, 1.0, Color(1, 0, 0, 1));
    tree.frame(DT);
    EXPECT_TRUE(hub->layer(MobFx::WARNINGS)->visible());
    run(1.3);
    EXPECT_FALSE(hub->layer(MobFx::WARNINGS)->visible());
}

class Bolts : public MobHub {
protected:
    // Bolts here do 7 damage and fly at 9 m/s for at most `reach` metres. The bolt frees itself
    // after it ends, so the returned pointer is good only until shortly after done().
    Projectile* fire(const glm::vec3& from, const glm::vec3& to, Mob* owner, float reach, bool harmless = false) {
        auto* b = world->make_child<Projectile>();
        b->harmless = harmless;
        b->launch(from, to, 7, owner, 9.0f, reach, Color(0.4f, 1.0f, 0.4f, 1.0f));
        return b;
    }
};

TEST_F(Bolts, MissesAtTheEndOfItsReach) {
    Projectile* b = fire({100, 1, 0}, {100, 1, 20}, nullptr, 5.0f);
    // Tells whether the bolt still exists after it has freed itself, when b can no longer be used.
    WeakRef<Projectile> w(b);
    double t = run_until([&] { return b->done(); }, 2.0);
    // 5 m at 9 m/s is about 0.56 s.
    EXPECT_NEAR(t, 5.0 / 9.0, 2 * DT);
    EXPECT_FALSE(b->hit());
    EXPECT_FALSE(b->orb()->visible());
    // A miss shows a burst too, taken from the hub's pool. The orb is hidden at once, while the
    // node stays a little longer.
    EXPECT_EQ(hub->pool()->held<ImpactBurst>(), 1);
    run(0.5);
    EXPECT_FALSE(w.valid());
}

TEST_F(Bolts, FliesThroughMobsAndStopsAtBodies) {
    Mob* owner = add_mob("lanzador", 6, {100, 0, 0});
    add_mob("zorro", 3, {100, 0, 3});
    Foe* p = add_player({100, 0, 6});
    // The bolt is aimed 20 m out, past both the zorro at z = 3 and the player at z = 6. Reaching
    // the player proves that it went through the mob.
    Projectile* b = fire(owner->global_position() + glm::vec3(0, 0.9f, 0.3f), {100, 0.9f, 20}, owner, 20.0f);
    run_until([&] { return b->done(); }, 2.0);
    EXPECT_TRUE(b->hit());
    ASSERT_EQ(p->hits.size(), 1u);
    EXPECT_EQ(p->hits.front().first, 7);
    EXPECT_EQ(p->hits.front().second, owner);
}

TEST_F(Bolts, HarmlessBoltsHurtNobody) {
    Foe* p = add_player({100, 0, 6});
    Foe* r = add_remote({110, 0, 6}, "ana");
    Projectile* a = fire({100, 0.9f, 0}, {100, 0.9f, 20}, nullptr, 20.0f, true);
    Projectile* b = fire({110, 0.9f, 0}, {110, 0.9f, 20}, nullptr, 20.0f, true);
    run_until([&] { return a->done() && b->done(); }, 3.0);
    // A harmless bolt still stops at a body and counts as a hit; it just deals no damage, to local
    // and remote players alike.
    EXPECT_TRUE(a->hit());
    EXPECT_TRUE(b->hit());
    EXPECT_TRUE(p->hits.empty());
    EXPECT_TRUE(r->hits.empty());
}

// A remote player is hit within a certain distance of the path: 0.4 m to the side is enough, 0.6 m
// is not. With remote_hits off, even one standing right on the path is missed.
TEST_F(Bolts, RemotePlayersAreHitNearThePath) {
    struct Row {
        float side;
        bool remote_hits;
        bool hit;
    };
    for (const Row& row : {Row{0.4f, true, true}, Row{0.6f, true, false}, Row{0.0f, false, false}}) {
        Foe* r = add_remote({100 + row.side, 0, 6}, "ana");
        r->set_collision_layer(0);  // only the path test can find it
        Projectile* b = fire({100, 0.9f, 0}, {100, 0.9f, 20}, nullptr, 12.0f);
        // Set after launch() but before the first frame, so it must be read during the flight.
        b->remote_hits = row.remote_hits;
        run_until([&] { return b->done(); }, 3.0);
        EXPECT_EQ(!r->hits.empty(), row.hit) << row.side;
        EXPECT_EQ(b->hit(), row.hit);
        r->free_now();
    }
}

}  // namespace
}  // namespace virla::test

namespace virla::test {
namespace {

// A mob whose swapped body carries eye metadata on a "Head" bone standing 1 m up.
Mob* eyed_mob(Node3D* world, const glm::vec3& at) {
    auto model = std::make_unique<Node3D>("Scene");
    auto* skel = model->make_child<Skeleton3D>("Skeleton");
    int head = skel->add_bone("Head");
    skel->set_bone_rest(head, glm::translate(glm::mat4(1.0f), glm::vec3(0, 1, 0)));
    skel->reset_bone_poses();
    auto* body = skel->make_child<SkinnedMesh3D>("Body");
    auto skin = std::make_shared<Skin>();
    // The bind is the inverse of the bone's rest, so in the rest pose the two cancel and the mesh
    // stays where it was modelled.
    skin->add_bind("Head", glm::inverse(skel->bone_global_rest(head)));
    body->set_skin(skin);
    auto mesh = Mesh::from_surface(primitives::box(glm::vec3(0.6f, 1.4f, 0.6f)));
    // The eyes are given in the mesh's space, 1.2 m up, and not relative to the bone.
    Json meta = {{"eyes", Json::array({Json::array({0.1, 1.2, 0.2}), Json::array({-0.1, 1.2, 0.2})})},
                 {"eye_size", 0.5}};
    art::ArtRegistry::set_mesh_meta(*mesh, meta);
    auto m = std::make_unique<Mob>();
    m->setup(std::move(model), 1.0f, mesh);
    m->set_position(at);
    m->set_physics_process(false);
    return world->add_child(std::move(m));
}

TEST_F(MobHub, EyesFollowTheHeadBoneAndGlowOnlyAtNight) {
    Mob* m = eyed_mob(world, {100, 0, 0});
    ASSERT_NE(m->body, nullptr);
    auto eyes = m->eye_positions();
    ASSERT_EQ(eyes.size(), 2u);
    EXPECT_NEAR(glm::length(eyes[0] - glm::vec3(100.1f, 1.2f, 0.2f)), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(m->eye_size, 0.5f);
    auto* skel = dynamic_cast<Skeleton3D*>(m->model()->find_child("Skeleton"));
    skel->set_bone_pose_position(skel->find_bone("Head"), glm::vec3(0, 1.5f, 0));
    // The bone goes from 1 m to 1.5 m, so an eye at 1.2 m rises by the same half metre to 1.7.
    EXPECT_NEAR(m->eye_positions()[1].y, 1.7f, 1e-4f);

    tree.frame(DT);
    // SetUp() leaves the glow at 0, so by day the layer is hidden even though a mob with eyes is
    // present.
    EXPECT_FALSE(hub->layer(MobFx::EYES)->visible());
    MobNight::glow = 1.0f;
    // Together with the first there are now 41 mobs with eyes, enough to go over the limit, so the
    // count below must stop at MAX_EYES.
    for (int i = 0; i < 40; ++i) eyed_mob(world, {100.0f + i, 0, 5});
    tree.frame(DT);
    EXPECT_TRUE(hub->layer(MobFx::EYES)->visible());
    EXPECT_EQ(hub->layer(MobFx::EYES)->multimesh->visible_count(), MobFx::MAX_EYES);
    EXPECT_FLOAT_EQ(hub->layer(MobFx::EYES)->multimesh->instance_color(0).a, 1.0f);
}

}  // namespace
}  // namespace virla::test
