// The mob actor: building, fitting, damage, death, vanishing, night stats, bosses.
#include <glm/geometric.hpp>

#include "art/art.h"
#include "art/art_registry.h"
#include "art/mesh_kit.h"
#include "art/mobs/species.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skin.h"
#include "engine/render/renderer.h"
#include "engine/render/nodes.h"
#include "game/mobs/nameplate.h"
#include "mob_fixture.h"

namespace virla::test {
namespace {

// Puts mobs through building, damage, death, nightfall and boss changes, and reads the outcome
// from hit points, signals, collision shapes and layers, nameplates and materials. Many tests take
// a finished mob from add_mob; those that need an exact body pass box_model or a hand-built tree
// to Mob::setup and then add the mob to the world. Ownership moves along that path: setup takes
// the model, add_child takes the mob, and the test keeps a plain pointer that is good only until
// the mob is freed. Values read straight after a call show its immediate effect, while fading,
// dissolving and freeing need frames to run.
class MobActor : public MobWorld {};

// A model whose only mesh is a box of this size standing on the ground.
std::unique_ptr<Node3D> box_model(const glm::vec3& size) {
    auto model = std::make_unique<Node3D>("Scene");
    auto* mi = model->make_child<MeshInstance3D>("Box");
    mi->mesh = Mesh::from_surface(primitives::box(size));
    // The box is centred on its own origin, so lifting it by half its height puts the base at y =
    // 0: a 3 m box then spans 0 to 3.
    mi->set_position(glm::vec3(0.0f, size.y * 0.5f, 0.0f));
    return model;
}

TEST(MobSafeZone, VillageDiscAndMargin) {
    struct Row {
        float x;
        float margin;
        bool safe;
    };
    // The edge itself counts as outside. With no margin 32.9 is safe and 33.0 is not; a margin of
    // 1 moves the edge to 34, so 33.9 is safe and 34.0 is not.
    for (const Row& r : {Row{32.9f, 0.0f, true}, Row{33.0f, 0.0f, false}, Row{33.9f, 1.0f, true},
                         Row{34.0f, 1.0f, false}}) {
        // The height of 5 m must make no difference, as only the distance on the ground counts.
        EXPECT_EQ(Mob::is_safe(glm::vec3(r.x, 5.0f, 0.0f), r.margin), r.safe) << r.x << " margin " << r.margin;
        // The same distance along negative z must give the same answer as along x.
        EXPECT_EQ(Mob::is_safe(glm::vec3(0.0f, 0.0f, -r.x), r.margin), r.safe);
    }
}

TEST_F(MobActor, CreateCopiesTheSpeciesAtItsLevel) {
    const MobDef& d = def("lanzador");
    auto m = MobSpawner::create_mob(d, 6);
    EXPECT_EQ(m->mob_id, "lanzador");
    EXPECT_EQ(m->level, 6);
    // Expected values come from the same definition and progression the mob was built from, so the
    // test holds when the balance data is retuned.
    EXPECT_EQ(m->max_hp, d.hp_at(*registry.progression, 6));
    EXPECT_EQ(m->damage, d.dmg_at(*registry.progression, 6));
    EXPECT_TRUE(m->ranged);
    EXPECT_FALSE(m->spell_name.empty());
    EXPECT_DOUBLE_EQ(m->cast_time, d.cast_time);
    EXPECT_NE(m->model(), nullptr);
    EXPECT_EQ(m->model()->name(), Mob::MODEL);
}

TEST_F(MobActor, UnusableModelGivesOneWarningAndAStandIn) {
    // A scene that holds no skinned mesh.
    art::ArtRegistry::add_scene("res://assets/prueba/flat_box", [] { return box_model(glm::vec3(3.0f)); });
    // Species of their own, so that no other test has warned about them.
    struct Row {
        const char* id;
        const char* scene;
    };
    for (const Row& r : {Row{"zorro_sin_modelo", "res://assets/nada/zorro.fbx"},
                         Row{"zorro_sin_piel", "res://assets/prueba/flat_box"}}) {
        const char* scene = r.scene;
        // A copy of the definition, so that the new id and scene do not change the shared zorro
        // entry.
        auto d = std::make_shared<MobDef>(def("zorro"));
        d->id = r.id;
        d->model_scene = scene;
        registry.mobs.add(d->id, d);
        Mob* a = add_mob(d->id, 3, {50, 0, 0});
        // The second mob of the species is what would bring out a repeated warning.
        Mob* b = add_mob(d->id, 3, {52, 0, 0});
        run(0.1);
        ASSERT_NE(a->model(), nullptr);
        EXPECT_NE(b->model(), nullptr);
        // The box did load in the second row, so its absence shows that the whole model was
        // replaced, not just added to.
        EXPECT_EQ(a->model()->find_child("Box", true), nullptr) << scene;
        EXPECT_GE(a->model_top, 0.5f);
        int warnings = 0;
        // Only warnings that name this row's id are counted, which keeps the two rows apart
        // although they share one log.
        for (const auto& l : lines)
            if (l.first == log::Level::Warning && l.second.find(d->id) != std::string::npos) ++warnings;
        EXPECT_EQ(warnings, 1) << scene;
    }
}

TEST_F(MobActor, ModelWithoutSkinnedMeshForAMeshSwapGetsTheStandIn) {
    auto m = std::make_unique<Mob>();
    auto mesh = Mesh::from_surface(primitives::box(glm::vec3(1.0f)));
    m->setup(box_model(glm::vec3(3.0f)), 1.0f, mesh);
    Mob* mob = world->add_child(std::move(m));
    // A replacement mesh needs a skinned mesh to go on. With none in the model, body stays null
    // and the box is dropped as well.
    EXPECT_EQ(mob->body, nullptr);
    EXPECT_EQ(mob->model()->find_child("Box", true), nullptr);
}

// A mesh swap on a model whose props carry props of their own, and one whose body hangs
// under a prop: the body keeps the new mesh where it stood and every prop is gone.
TEST_F(MobActor, AMeshSwapOnNestedPropsKeepsOnlyTheBody) {
    for (const bool body_under_prop : {false, true}) {
        SCOPED_TRACE(body_under_prop);
        auto model = std::make_unique<Node3D>("Model");
        auto* skel = model->make_child<Skeleton3D>("Skeleton3D");
        skel->add_bone("Head");
        auto* prop = skel->make_child<MeshInstance3D>("Prop");
        prop->mesh = Mesh::from_surface(primitives::box(glm::vec3(0.2f)));
        prop->set_position(glm::vec3(0.0f, 1.0f, 0.0f));
        auto* inner = prop->make_child<MeshInstance3D>("Inner");
        inner->mesh = Mesh::from_surface(primitives::box(glm::vec3(0.1f)));
        inner->make_child<MeshInstance3D>("Innermost")->mesh = Mesh::from_surface(primitives::box(glm::vec3(0.05f)));
        // In the second pass the body hangs under Prop and Inner, so deleting the props along with
        // their children would take the body too.
        Node* holder = body_under_prop ? static_cast<Node*>(inner) : static_cast<Node*>(skel);
        auto* skinned = holder->make_child<SkinnedMesh3D>("Body");
        skinned->mesh = Mesh::from_surface(primitives::box(glm::vec3(0.5f)));
        skinned->set_position(glm::vec3(0.0f, 0.25f, 0.0f));
        // Taken while the model has no parent, so this is a position within the model: y is 0.25
        // under the skeleton and 1.25 under the prop. It must be read before setup rearranges the
        // tree.
        const glm::vec3 stood = skinned->global_position();
        auto m = std::make_unique<Mob>();
        auto mesh = Mesh::from_surface(primitives::sphere(0.4f, 0.8f, 12, 6));
        m->setup(std::move(model), 1.0f, mesh);
        Mob* mob = world->add_child(std::move(m));
        ASSERT_NE(mob->body, nullptr);
        EXPECT_EQ(mob->body->mesh, mesh);
        int meshes = 0;
        // Walks the whole model with an explicit stack. A SkinnedMesh3D passes the cast too, so a
        // total of 1 means that only the body is left.
        std::vector<Node*> stack{mob->model()};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            if (dynamic_cast<MeshInstance3D*>(n)) ++meshes;
            for (const auto& c : n->children()) stack.push_back(c.get());
        }
        EXPECT_EQ(meshes, 1);
        // The mob is set up at scale 1, so its to_global turns the old model position into a world
        // position. Both points are then compared in the body's own space, where the result must
        // be almost zero.
        EXPECT_NEAR(glm::length(mob->body->to_local(mob->to_global(stood)) -
                                mob->body->to_local(mob->body->global_position())), 0.0f, 1e-4f);
        mob->free_now();
    }
}

// A dying mob dissolves in its own colours: its art body through its own material, and
// any other piece drawn by an art shader keeps that piece's colour or vertex paint.
TEST_F(MobActor, ADyingMobDissolvesInItsOwnColours) {
    art::install();  // the real bodies
    auto model = art::ArtRegistry::instantiate(def("zorro").model_scene);
    ASSERT_NE(model, nullptr);
    Surface painted = primitives::box(glm::vec3(0.3f));
    // The colour array needs one entry per vertex, hence the size taken from the positions.
    painted.colors.assign(painted.positions.size(), Color(0.2f, 0.6f, 0.3f, 1.0f));
    auto* paint = model->make_child<MeshInstance3D>("Painted");
    paint->mesh = Mesh::from_surface(std::move(painted));
    paint->set_surface_override_material(0, art::mob_body_material());
    auto* tinted = model->make_child<MeshInstance3D>("Tinted");
    tinted->mesh = Mesh::from_surface(primitives::box(glm::vec3(0.2f)));
    auto red = ShaderMaterial::make(Shader::load("game/vfx/frost_tint"));
    // This piece holds its colour in a shader parameter and has no vertex paint, so the dissolve
    // has to pick the colour up from there.
    red->set_param("color", glm::vec4(0.9f, 0.1f, 0.1f, 1.0f));
    tinted->set_surface_override_material(0, red);
    // And a plain textured piece.
    auto* textured = model->make_child<MeshInstance3D>("Textured");
    textured->mesh = Mesh::from_surface(primitives::box(glm::vec3(0.2f)));
    auto plain = StandardMaterial::make(Color(0.7f, 0.6f, 0.5f, 1.0f));
    plain->albedo_texture = Texture::create(2, 2);
    textured->set_surface_override_material(0, plain);
    auto m = std::make_unique<Mob>();
    m->setup(std::move(model), 1.0f);
    m->set_position({80, 0, 0});
    Mob* mob = world->add_child(std::move(m));
    ASSERT_NE(mob->body, nullptr);
    // Kept from before the hit, so that a material swapped in at death would show up in the
    // comparison below.
    const MaterialPtr own = mob->body->active_material(0);
    Foe* p = add_player({78, 0, 0});
    mob->take_damage(mob->hp, p);
    ASSERT_TRUE(mob->is_dead());
    // The wait lasts until the body is past 0.2 of its dissolve, so the other pieces must have
    // their dissolve materials by then.
    ASSERT_GE(run_until([&] {
                  auto it = mob->body->instance_uniforms().find("dissolve");
                  return it != mob->body->instance_uniforms().end() && *std::get_if<float>(&it->second) > 0.2f;
              }, 5.0),
              0.0);
    // The body keeps its material, which eats it away.
    EXPECT_EQ(mob->body->active_material(0), own);
    auto dissolve_of = [](MeshInstance3D* m) {
        // The cast gives null when the override is missing or is not a shader material, and the
        // ASSERT after each use turns that into a failure before anything is read from it.
        return std::dynamic_pointer_cast<ShaderMaterial>(m->surface_override_material(0));
    };
    auto a = dissolve_of(paint), b = dissolve_of(tinted);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->shader->path().find("dissolve"), std::string::npos);
    // The switch tells the two art pieces apart: 1 makes the shader use the vertex paint, 0 leaves
    // it to albedo_color, which must be the red set above.
    EXPECT_FLOAT_EQ(std::get<float>(*a->param("use_vertex_color")), 1.0f);
    EXPECT_FLOAT_EQ(std::get<float>(*b->param("use_vertex_color")), 0.0f);
    const glm::vec4 col = std::get<glm::vec4>(*b->param("albedo_color"));
    EXPECT_NEAR(col.r, 0.9f, 1e-4f);
    EXPECT_NEAR(col.g, 0.1f, 1e-4f);
    EXPECT_GT(std::get<float>(*a->param("progress")), 0.0f);
    auto c = dissolve_of(textured);
    ASSERT_TRUE(c);
    // It must be the very same texture object, not a copy.
    EXPECT_EQ(std::get<TexturePtr>(*c->param("albedo_texture")), plain->albedo_texture);
    EXPECT_FLOAT_EQ(std::get<float>(*c->param("use_texture")), 1.0f);
}

TEST_F(MobActor, PlateHeightAndEffectScaleFollowTheModel) {
    struct Row {
        float height;
        bool boss;
        float plate;
        float fx;
    };
    // The plate sits 0.35 m above the model: 1.7 gives 2.05 and 0.4 gives 0.75, but 5.0 gives 4.5
    // instead of 5.35. The effect scale is the height over 0.85: 1.7 gives 2.0 for a boss but 1.6
    // for an ordinary mob, and 0.4 gives 0.75 instead of about 0.47.
    for (const Row& r : {Row{1.7f, false, 2.05f, 1.6f}, Row{1.7f, true, 2.05f, 2.0f}, Row{5.0f, true, 4.5f, 5.0f / 0.85f},
                         Row{0.4f, false, 0.75f, 0.75f}}) {
        auto m = std::make_unique<Mob>();
        m->setup(box_model(glm::vec3(0.5f, r.height, 0.5f)), 1.0f);
        // The rank is set after setup and still changes the effect scale, so it has to be in place
        // by the time the mob enters the world.
        if (r.boss) m->boss_rank = "boss";
        Mob* mob = world->add_child(std::move(m));
        EXPECT_NEAR(mob->nameplate->position().y, r.plate, 1e-4f) << r.height << (r.boss ? " boss" : "");
        EXPECT_NEAR(mob->fx_scale, r.fx, 1e-4f) << r.height;
        mob->free_now();
    }
}

TEST_F(MobActor, BodyFitting) {
    // A mean footprint of 1 m at most 1.4 m tall keeps the scene's capsule.
    auto small = std::make_unique<Mob>();
    small->setup(box_model(glm::vec3(1.0f, 1.2f, 1.0f)), 1.0f);
    Mob* a = world->add_child(std::move(small));
    auto* shape = dynamic_cast<CollisionShape3D*>(a->find_child(Mob::SHAPE));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->shape().kind(), ShapeKind::CAPSULE);
    EXPECT_FLOAT_EQ(shape->shape().radius(), 0.45f);
    EXPECT_FLOAT_EQ(shape->shape().height(), 1.4f);
    // Half of the 1 m footprint.
    EXPECT_FLOAT_EQ(a->hit_radius, 0.5f);

    // A wide ordinary mob: capsule radius clamped to 1 m.
    auto wide = std::make_unique<Mob>();
    wide->setup(box_model(glm::vec3(4.0f, 2.0f, 4.0f)), 1.0f);
    Mob* b = world->add_child(std::move(wide));
    auto* bs = dynamic_cast<CollisionShape3D*>(b->find_child(Mob::SHAPE));
    EXPECT_FLOAT_EQ(bs->shape().radius(), 1.0f);
    EXPECT_FLOAT_EQ(bs->shape().height(), 2.0f);
    // Half of the 4 m footprint would be 2 m, so the hit radius is held at 1.6. The reach bonus of
    // 1.1 equals that radius less 0.5.
    EXPECT_FLOAT_EQ(b->hit_radius, 1.6f);
    EXPECT_FLOAT_EQ(b->reach_bonus(), 1.1f);

    // A boss: an upright cylinder, solid to the player.
    auto big = std::make_unique<Mob>();
    big->boss_rank = "boss";
    big->setup(box_model(glm::vec3(2.0f, 3.0f, 2.0f)), 1.0f);
    Mob* c = world->add_child(std::move(big));
    auto* cs = dynamic_cast<CollisionShape3D*>(c->find_child(Mob::SHAPE));
    EXPECT_EQ(cs->shape().kind(), ShapeKind::CYLINDER);
    EXPECT_FLOAT_EQ(cs->shape().height(), 3.0f);
    EXPECT_EQ(c->collision_layer(), Mob::LAYER | Mob::SOLID_LAYER);
    // With an empty mask the boss's own body collides with nothing, so physics contact does not
    // hold it up; BossStandsOnTheFloorWithoutFalling covers how it keeps its height.
    EXPECT_EQ(c->collision_mask(), 0u);
}

TEST_F(MobActor, KillingHitEmitsDiedBeforeMobKilled) {
    Foe* p = add_player({60, 0, 0});
    Mob* m = add_mob("zorro", 3, {62, 0, 0});
    std::vector<std::string> order;
    m->died.connect([&](Mob*) { order.push_back("died"); });
    bus.mob_killed.connect([&](Node*) { order.push_back("mob_killed"); });
    // One point short of a kill: take_damage returns true only for the blow that kills, so this
    // gives false and leaves 1 hit point.
    EXPECT_FALSE(m->take_damage(m->hp - 1, p));
    EXPECT_EQ(m->hp, 1);
    EXPECT_NEAR(m->nameplate->health, 1.0f / static_cast<float>(m->max_hp), 1e-5f);
    // Being hit is enough to make the mob turn on whoever struck it.
    EXPECT_EQ(m->target.get(), p);
    EXPECT_TRUE(m->take_damage(1, p));
    EXPECT_TRUE(m->is_dead());
    EXPECT_EQ(order, (std::vector<std::string>{"died", "mob_killed"}));
    EXPECT_EQ(m->collision_layer(), 0u);
    EXPECT_FALSE(m->nameplate->visible());
    // A hit on a dead mob is refused and must not send either signal a second time.
    EXPECT_FALSE(m->take_damage(5, p));
    EXPECT_EQ(order.size(), 2u);
    // It dissolves and is freed after the death wait and the dissolve.
    WeakRef<Mob> w(m);
    // A killed mob stays in its group while it dissolves, unlike one that vanishes.
    EXPECT_TRUE(m->is_in_group("mobs"));
    // The mob must still exist after 1.5 s and be gone by 3 s. Only the weak reference may be used
    // from here on, since m is left dangling once the mob is freed.
    run(1.5);
    EXPECT_TRUE(w.valid());
    run(1.5);
    EXPECT_FALSE(w.valid());
}

TEST_F(MobActor, KillerIsTheAccountOfWhoeverCausedIt) {
    Foe* ana = add_remote({60, 0, 0}, "ana");
    // A direct hit by a remote player.
    Mob* a = add_mob("zorro", 3, {62, 0, 0});
    a->take_damage(a->hp, ana);
    EXPECT_EQ(a->killer_id, "ana");
    // A helper of that player (its companion) kills: still hers.
    auto* pet = ana->make_child<Node3D>("Companion");
    Mob* b = add_mob("zorro", 3, {64, 0, 0});
    // The pet is a plain node with no account of its own, so the credit has to come from the
    // player it hangs under.
    b->take_damage(b->hp, pet);
    EXPECT_EQ(b->killer_id, "ana");
    // Anything that belongs to no player leaves the killer empty.
    auto* rock = world->make_child<Node3D>("Rock");
    Mob* c = add_mob("zorro", 3, {66, 0, 0});
    c->take_damage(c->hp, rock);
    EXPECT_EQ(c->killer_id, "");
}

TEST_F(MobActor, HitOnAGuestCopyOnlyFlashes) {
    Foe* p = add_player({60, 0, 0});
    Mob* m = add_mob("zorro", 3, {62, 0, 0});
    m->puppet = true;
    int64_t hp = m->hp;
    // This would kill an ordinary mob. On a puppet it returns false and changes neither the hit
    // points nor the target; the overlay is the one visible effect.
    EXPECT_FALSE(m->take_damage(hp, p));
    EXPECT_EQ(m->hp, hp);
    EXPECT_FALSE(m->is_dead());
    EXPECT_FALSE(m->target.valid());
    EXPECT_NE(m->overlay(), nullptr);
    // The flash has to clear itself within 0.2 s.
    run(0.2);
    EXPECT_EQ(m->overlay(), nullptr);
}

TEST_F(MobActor, StrongHitKnocksBack) {
    Foe* p = add_player({60, 0, 0});
    Mob* m = add_mob("bruto", 6, {62, 0, 0});
    m->knockback = 1.2f;
    // Lets the mob settle on the ground first, so that settling is not measured as part of the
    // push.
    run(0.05);
    glm::vec3 before = m->global_position();
    // The cast cuts off the fraction and the added 1 lifts the damage just over the threshold: 250
    // hit points and a share of 0.1 would give 26.
    int64_t strong = static_cast<int64_t>(m->max_hp * registry.progression->mobs_strong_hit) + 1;
    m->take_damage(strong, p);
    // Ten frames are enough for the whole push of 1.2 m to play out along x, straight away from
    // the player.
    for (int i = 0; i < 10; ++i) tree.frame(DT);
    glm::vec3 moved = m->global_position() - before;
    EXPECT_NEAR(moved.x, 1.2f, 0.03f);
    EXPECT_NEAR(moved.z, 0.0f, 0.02f);
    // A weak hit does not push: the next step moves at most at running speed.
    before = m->global_position();
    m->take_damage(1, p);
    tree.frame(DT);
    // The mob now hunts the player and may walk, so the limit is one and a half frames of walking
    // rather than zero.
    EXPECT_LT(glm::length(m->global_position() - before), m->move_speed * DT * 1.5f);
}

TEST_F(MobActor, VanishEmitsNoDeathEvents) {
    Mob* m = add_mob("zorro", 3, {62, 0, 0});
    int died = 0, killed = 0;
    m->died.connect([&](Mob*) { ++died; });
    bus.mob_killed.connect([&](Node*) { ++killed; });
    m->vanish();
    EXPECT_TRUE(m->is_dead());
    EXPECT_FALSE(m->is_in_group("mobs"));
    // Vanishing does not free the mob at once, so the pointer is still good here; after the run
    // only the weak reference is.
    WeakRef<Mob> w(m);
    run(1.3);
    EXPECT_FALSE(w.valid());
    EXPECT_EQ(died + killed, 0);

    Mob* dead = add_mob("zorro", 3, {64, 0, 0});
    // A hit with no source is allowed and still kills.
    dead->take_damage(dead->hp, nullptr);
    EXPECT_TRUE(dead->is_in_group("mobs"));
    // Vanishing has no effect on a mob that is already dead: it stays in the group, where a living
    // one would have left.
    dead->vanish();
    EXPECT_TRUE(dead->is_in_group("mobs"));
}

TEST_F(MobActor, NightfallKeepsTheShareOfHitPoints) {
    Mob* m = add_mob("zorro", 3, {62, 0, 0});
    int64_t day_max = m->max_hp;
    // Integer division rounds down, so the share can start slightly under one half: 45 gives 22,
    // or about 0.489. The tolerance of 0.05 below covers this and the rounding at nightfall.
    m->hp = day_max / 2;
    m->set_night(true);
    EXPECT_TRUE(m->night);
    EXPECT_EQ(m->max_hp, def("zorro").hp_at(*registry.progression, 3, true));
    EXPECT_GT(m->max_hp, day_max);
    EXPECT_NEAR(static_cast<double>(m->hp) / m->max_hp, 0.5, 0.05);
    // Read while it is night and compared after day returns, so the change back must leave armor
    // alone.
    int64_t armor = m->armor;
    m->set_night(false);
    EXPECT_EQ(m->max_hp, day_max);
    EXPECT_EQ(m->armor, armor);
    // Unknown species: unchanged.
    Mob* odd = add_mob("zorro", 3, {64, 0, 0});
    // With an id that matches no species there are no night stats to look up, so the call must
    // change nothing, not even the night flag.
    odd->mob_id = "nadie";
    int64_t max = odd->max_hp;
    odd->set_night(true);
    EXPECT_FALSE(odd->night);
    EXPECT_EQ(odd->max_hp, max);
}

TEST_F(MobActor, MobsEnteringAtNightTakeNightStats) {
    // The flag has to be up before the mob is added, because it is on entering that a mob takes
    // its night stats.
    MobNight::active = true;
    Mob* m = add_mob("zorro", 3, {62, 0, 0});
    EXPECT_TRUE(m->night);
    EXPECT_EQ(m->max_hp, def("zorro").hp_at(*registry.progression, 3, true));
    // It starts with full hit points by the night maximum, not with the smaller day value.
    EXPECT_EQ(m->hp, m->max_hp);
}

TEST_F(MobActor, BossModeAndPassingThroughIt) {
    Foe* p = add_player({70, 0, 0});
    const MobDef& d = def("zorro");
    auto st = Bosses::stats(*registry.progression, "boss", d.hp_base, d.dmg_base, d.armor_base, d.level_range.second);
    ASSERT_TRUE(st);
    auto m = MobSpawner::create_mob(d, st->level);
    // Noted before make_boss, which multiplies the range by the boss scale.
    float range = m->attack_range;
    m->make_boss("boss", *st, d);
    m->set_position({72, 0, 0});
    m->target = p;
    Mob* boss = world->add_child(std::move(m));
    EXPECT_EQ(boss->display_name, d.boss_name);
    EXPECT_FALSE(boss->interruptible);
    EXPECT_TRUE(boss->telegraph);
    EXPECT_FLOAT_EQ(boss->knockback, 0.0f);
    EXPECT_FLOAT_EQ(boss->attack_range, range * static_cast<float>(st->scale));
    EXPECT_EQ(boss->nameplate->marks, 1);
    EXPECT_EQ(boss->mood_now(), "fight");

    run(0.1);
    EXPECT_EQ(boss->collision_layer(), Mob::LAYER | Mob::SOLID_LAYER);
    // Dashing alone makes the boss passable: it drops the solid layer but keeps its mob layer.
    p->state = "dash";
    run(0.05);
    EXPECT_TRUE(boss->is_passable());
    EXPECT_EQ(boss->collision_layer(), Mob::LAYER);
    p->state = "idle";
    // The dash is over, but at 0.3 m past the hit radius the player is still too close. Turning
    // solid now would leave the two bodies overlapping, so the boss waits until there is room, as
    // at 0.8 m below.
    p->set_position(boss->global_position() + glm::vec3(boss->hit_radius + 0.3f, 0, 0));
    run(0.05);
    EXPECT_TRUE(boss->is_passable());
    p->set_position(boss->global_position() + glm::vec3(boss->hit_radius + 0.8f, 0, 0));
    run(0.05);
    EXPECT_FALSE(boss->is_passable());
    EXPECT_EQ(boss->collision_layer(), Mob::LAYER | Mob::SOLID_LAYER);
}

TEST_F(MobActor, BossStandsOnTheFloorWithoutFalling) {
    const MobDef& d = def("zorro");
    auto st = Bosses::stats(*registry.progression, "boss", d.hp_base, d.dmg_base, d.armor_base, d.level_range.second);
    ASSERT_TRUE(st);
    auto m = MobSpawner::create_mob(d, st->level);
    m->make_boss("boss", *st, d);
    m->set_position({90, 0.6f, 0});
    Mob* boss = world->add_child(std::move(m));
    run(0.1);
    // Free fall would cover only about 5 cm in 0.1 s, so being down from 0.6 m already shows that
    // the boss is set on the floor rather than dropped.
    EXPECT_NEAR(boss->global_position().y, 0.0f, 0.02f);
    EXPECT_FLOAT_EQ(boss->velocity.y, 0.0f);
    // Off the edge of the ground it neither falls nor moves down.
    boss->set_position({500, 3.0f, 0});
    run(0.5);
    EXPECT_FLOAT_EQ(boss->global_position().y, 3.0f);
}

// Mob bodies draw one coarse copy per species beyond a distance that grows with their height,
// and cast their shadow from it near and far.
TEST_F(MobActor, FarBodiesAndEveryShadowDrawTheSpeciesCoarseCopy) {
    art::install();  // the real bodies
    auto* sun = world->make_child<DirectionalLight3D>("Sol");
    sun->set_transform(looking_at(glm::vec3(0.0f), {0.3f, -1.0f, 0.2f}));
    sun->shadow_enabled = true;
    // The range is long so that the mob still casts a shadow in the farther view.
    sun->shadow_max_distance = 400.0f;
    auto* cam = world->make_child<Camera3D>("Camara");
    float shorter = 0.0f;
    // The order matters: the shorter species comes first, because each switch distance is checked
    // against the one before it.
    for (const char* id : {"rastrero", "bruto"}) {
        SCOPED_TRACE(id);
        Mob* a = add_mob(id, 3, {40, 0, 0});
        Mob* b = add_mob(id, 3, {44, 0, 0});
        auto* body = dynamic_cast<SkinnedMesh3D*>(a->find_child("Body", true));
        auto* other = dynamic_cast<SkinnedMesh3D*>(b->find_child("Body", true));
        ASSERT_TRUE(body && other && body->mesh);
        ASSERT_NE(body->lod_mesh, nullptr);
        EXPECT_EQ(body->lod_mesh, other->lod_mesh) << "one copy per body mesh";
        // Asking again for the same mesh and cell size must return the same object, which is what
        // lets all mobs of a species share one copy.
        EXPECT_EQ(body->lod_mesh, art::coarse_mesh(body->mesh, Mob::LOD_CELLS));
        EXPECT_TRUE(body->shadow_lod);
        EXPECT_FLOAT_EQ(body->lod_distance, std::max(Mob::LOD_DISTANCE_MIN, a->model_top * Mob::LOD_DISTANCE_PER_METRE));
        EXPECT_GT(body->lod_distance, shorter) << "the taller species switches farther";
        shorter = body->lod_distance;
        // Removed before drawing, since it shares both meshes with the first mob and could be
        // mistaken for it in the batches.
        b->free_now();
        struct View {
            float from;  // metres in front of the mob
            bool coarse;
        };
        // One view at half the switch distance and one at one and a half times it, so neither
        // depends on what happens right at the limit.
        for (const View& v : {View{body->lod_distance * 0.5f, false}, View{body->lod_distance * 1.5f, true}}) {
            SCOPED_TRACE(v.from);
            const glm::vec3 at = a->global_position() + glm::vec3(0.0f, 0.5f, 0.0f);
            cam->set_transform(looking_at(at + glm::vec3(0.0f, 0.0f, v.from), at));
            Renderer r;
            r.build_frame(tree.root(), cam, {640, 360}, 0.0, nullptr, false);
            const Mesh *seen = nullptr, *cast = nullptr;
            // Batches of other meshes are passed over. If the mob is not drawn at all, seen stays
            // null and the comparison below fails.
            for (const DrawBatch& d : r.last_frame().opaque)
                if (d.mesh == body->mesh.get() || d.mesh == body->lod_mesh.get()) seen = d.mesh;
            for (const DrawBatch& d : r.last_frame().shadow)
                if (d.mesh == body->mesh.get() || d.mesh == body->lod_mesh.get()) cast = d.mesh;
            EXPECT_EQ(seen, v.coarse ? body->lod_mesh.get() : body->mesh.get());
            // The shadow uses the coarse copy in both views, even where the camera sees the full
            // body.
            EXPECT_EQ(cast, body->lod_mesh.get());
        }
        a->free_now();
    }
}

}  // namespace
}  // namespace virla::test
