// Draws every effect at its peak side by side under the offscreen driver, to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/io/files.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/fire_batch.h"
#include "game/vfx/one_shot_fx.h"
#include "game/vfx/point_fx.h"
#include "game/vfx/target_ring.h"
#include "game/vfx/upgrade_glow.h"
#include "render_probe.h"
#include "vfx_fixture.h"

// Mesa keeps a few allocations of its own for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this function by its fixed name when the program is built with it. In
    // the newline-separated list, a "leak:" entry drops reports whose stack has a module or
    // function matching the text after the colon, so leaks from the test's own code still show.
    return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libgallium\n";
}

namespace virla {
namespace {

using test::FakeMob;
using test::FakeModel;
using test::FxScene;

// A fresh material per call, so shapes of different colours never share one. The rim light keeps
// round bodies readable against the ground.
std::shared_ptr<StandardMaterial> toon(Color c) {
    auto m = StandardMaterial::make(c);
    m->diffuse_mode = StandardMaterial::Diffuse::TOON;
    m->specular_mode = StandardMaterial::Specular::DISABLED;
    m->roughness = 0.25f;
    m->rim_enabled = true;
    m->rim = 0.3f;
    m->rim_tint = 0.6f;
    return m;
}

// The surface comes in by value because its material has to be set before it is moved into the
// mesh. The position is relative to the parent, which is how kitten() stacks its parts.
MeshInstance3D* add_shape(Node* parent, Surface s, Color c, const glm::vec3& at) {
    auto* mi = parent->make_child<MeshInstance3D>();
    s.material = toon(c);
    mi->mesh = Mesh::from_surface(std::move(s));
    mi->set_position(at);
    return mi;
}

// A round stand-in body: a body and a big head.
Node3D* kitten(Node* parent, const glm::vec3& at, Color fur = Color(0.95f, 0.7f, 0.45f, 1.0f)) {
    // The node's origin is at the feet, so callers place it directly on the ground at y = 0. The
    // body is centred at 0.38 with height 0.7 and so ends at 0.73, while the head, centred at 0.95
    // with height 0.58, begins at 0.66: the two overlap and leave no gap.
    auto* n = parent->make_child<Node3D>("Kitten");
    n->set_position(at);
    add_shape(n, primitives::sphere(0.32f, 0.7f, 20, 10), fur, {0, 0.38f, 0});
    add_shape(n, primitives::sphere(0.3f, 0.58f, 20, 10), fur, {0, 0.95f, 0});
    return n;
}

// Adds nothing of its own. It gives the suite its name and takes over the shared GL context from
// RenderTest, whose SetUp skips the test when no context could be made.
class Lineup : public test::RenderTest {};

// Runs in three stages: place bodies and queue effects, step the scene for three seconds so the
// queued effects come to their peaks together, then draw the same instant with and without the
// effects and compare the two pictures around each one.
TEST_F(Lineup, EveryEffectAtItsPeak) {
    std::vector<std::string> render_errors;
    // Renderer messages are gathered here and turned into failures after both pictures are drawn,
    // so an error does not stop the picture from being saved.
    render_log::set_sink([&](const std::string& line) { render_errors.push_back(line); });

    FxScene s;
    Node3D* w = s.world;
    auto* env = w->make_child<WorldEnvironment>();
    env->environment->ambient_color = Color(0.62f, 0.66f, 0.78f, 1.0f);
    env->environment->ambient_energy = 0.55f;
    auto* sun = w->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.5f, -1.0f, -0.6f))));
    sun->shadow_enabled = true;
    sun->energy = 0.85f;
    auto* cam = w->make_child<Camera3D>();
    cam->set_transform(looking_at({0.0f, 10.5f, 13.5f}, {0.0f, 0.8f, -2.2f}));
    cam->lens.fov_degrees = 48.0f;
    cam->current = true;
    add_shape(w, primitives::plane(80.0f, 60.0f), Color(0.33f, 0.5f, 0.3f, 1.0f), {0, 0, 0});

    // Every effect is started so that it reaches its peak at the same last frame.
    const double T = 3.0;
    // One queued effect. at_age is the age it should have when the run ends, so play is called at
    // T - at_age; done keeps the frame loop from calling it again on later frames.
    struct Start {
        double at_age;
        std::function<void()> play;
        bool done = false;
    };
    std::vector<Start> starts;
    // Queues the effect without playing it. The lambdas run later, inside the frame loop, so
    // whatever they capture by reference must live in the test's own scope.
    auto at = [&](double peak_age, std::function<void()> fn) { starts.push_back({peak_age, std::move(fn)}); };
    const float dx = 2.9f;
    // Slots 0 to 7 are centred on x = 0: slot 0 lies at -3.5 * 2.9 = -10.15 and slot 7 at +10.15.
    // The checks below call row() with the same slots, so an effect that moves needs its check
    // moved too.
    auto row = [&](int i, float z) { return glm::vec3((i - 3.5f) * dx, 0.0f, z); };

    // Back row: tall columns and fires.
    Node3D* hero = kitten(w, row(0, -7));
    at(0.9, [&, hero] { s.pool->take<LevelPillar>()->play(hero); });
    auto* boss = w->make_child<FakeMob>();
    boss->set_position(row(1, -7));
    boss->boss = true;
    boss->hit = 0.8f;
    add_shape(boss, primitives::sphere(0.8f, 1.6f, 24, 12), Color(0.35f, 0.3f, 0.55f, 1.0f), {0, 0.8f, 0});
    at(1.5, [&, boss] { s.pool->take<BossBeam>()->play(boss, FxKit::ASTRAL, 9.0f); });
    // What gets hidden for the second picture. The pool stands for all the effects taken from it,
    // as they are its children; effects made outside the pool have to be added one by one. Bodies
    // and props stay out of the list, so they appear in both pictures and cancel out.
    std::vector<Node3D*> effects = {s.pool};
    at(0.95, [&] { s.pool->take<SpellZone>()->play(row(2, -7), 1.3f, 1.0f, FxKit::ICE); });
    auto* camp = w->make_child<Campfire>();
    effects.push_back(camp);
    camp->set_position(row(3, -7));
    add_shape(w, primitives::box({1.0f, 0.12f, 0.18f}), Color(0.45f, 0.3f, 0.18f, 1.0f), row(3, -7) + glm::vec3(0, 0.06f, 0));
    // The fires sit at 0.9, the top of the two stands below, which are 0.9 high and centred at
    // 0.45.
    auto braziers = FireBatch::create("brazier", {row(4, -7) + glm::vec3(-0.6f, 0.9f, 0), row(4, -7) + glm::vec3(0.6f, 0.9f, 0)});
    effects.push_back(w->add_child(std::move(braziers)));
    add_shape(w, primitives::cylinder(0.25f, 0.15f, 0.9f), Color(0.5f, 0.5f, 0.55f, 1.0f), row(4, -7) + glm::vec3(-0.6f, 0.45f, 0));
    add_shape(w, primitives::cylinder(0.25f, 0.15f, 0.9f), Color(0.5f, 0.5f, 0.55f, 1.0f), row(4, -7) + glm::vec3(0.6f, 0.45f, 0));
    std::vector<glm::vec3> torch_bases;
    for (int k = 0; k < 3; ++k) {
        // Torch tops at x offsets -0.8, 0 and 0.8. The pole is 1.3 high and centred 0.65 below the
        // top, so it reaches exactly down to the ground.
        glm::vec3 b = row(5, -7) + glm::vec3(-0.8f + 0.8f * k, 1.3f, 0);
        torch_bases.push_back(b);
        add_shape(w, primitives::cylinder(0.05f, 0.05f, 1.3f), Color(0.45f, 0.3f, 0.18f, 1.0f), b - glm::vec3(0, 0.65f, 0));
    }
    effects.push_back(w->add_child(FireBatch::create("torch", torch_bases)));
    auto lanterns = FireBatch::create("lantern", {row(6, -7) + glm::vec3(0, 1.2f, 0)});
    effects.push_back(w->add_child(std::move(lanterns)));
    add_shape(w, primitives::cylinder(0.04f, 0.04f, 1.1f), Color(0.3f, 0.3f, 0.32f, 1.0f), row(6, -7) + glm::vec3(0, 0.55f, 0));
    auto* motes = w->make_child<Node3D>("Altar");
    motes->set_position(row(6, -7) + glm::vec3(0.9f, 0, 0));
    add_shape(motes, primitives::box({1.0f, 0.5f, 0.7f}), Color(0.7f, 0.68f, 0.62f, 1.0f), {0, 0.25f, 0});
    auto* m = motes->add_child(Motes::make(FxKit::MINT));
    // Set before restart(), so that the new run begins with this value.
    m->system.preprocess = 3.0f;
    m->restart();
    effects.push_back(m);
    Node3D* target = kitten(w, row(7, -7), Color(0.55f, 0.5f, 0.48f, 1.0f));
    auto* ring = w->make_child<TargetRing>();
    ring->follow(target);
    effects.push_back(ring);

    // Middle row: things at a point and on a body.
    at(0.09, [&] { s.pool->take<ImpactBurst>()->play(row(0, -2.5f) + glm::vec3(0, 1.0f, 0), FxKit::EMBER, 1.4f); });
    at(0.28, [&] { s.pool->take<Shockwave>()->play(row(1, -2.5f), 1.4f, FxKit::GOLD, 0.6f, 1.0f); });
    at(0.3, [&] { s.pool->take<GroundSlam>()->play(row(2, -2.5f), 1.2f); });
    at(0.3, [&] { s.pool->take<BrambleBurst>()->play(row(3, -2.5f), 1.1f, FxKit::BRAMBLE); });
    auto* caster = w->make_child<FakeMob>();
    caster->set_position(row(4, -2.5f));
    add_shape(caster, primitives::sphere(0.45f, 1.0f, 20, 10), Color(0.3f, 0.4f, 0.3f, 1.0f), {0, 0.5f, 0});
    // Both effects start in the same call and so have the same age in the final picture.
    at(0.8, [&, caster] {
        s.pool->take<CastGlow>()->play(caster, 1.0f, FxKit::HOSTILE, true);
        auto* seal = s.pool->take<MagicSeal>();
        seal->play(caster, FxKit::HOSTILE, 1.0f, 1.3f);
    });
    Node3D* mage = kitten(w, row(5, -2.5f), Color(0.9f, 0.9f, 0.92f, 1.0f));
    at(0.5, [&, mage] { s.pool->take<MagicSeal>()->play(mage, FxKit::ASTRAL, 1.0f, 1.4f); });
    Node3D* spinner = kitten(w, row(6, -2.5f), Color(0.3f, 0.28f, 0.3f, 1.0f));
    at(0.32, [&, spinner] { s.pool->take<MoonSlash>()->play(spinner, 1.4f, 0.3f); });
    Node3D* fighter = kitten(w, row(7, -2.5f));
    // The swing check at the end builds its forward direction from this same 0.5; the two must
    // change together.
    fighter->set_rotation({0.0f, 0.5f, 0.0f});
    at(0.16, [&, fighter] {
        // The first arc is already playing when the second is taken, so the pool hands out another
        // instance and the two cross with opposite 45 degree values.
        s.pool->take<SlashArc>()->play(fighter, FxKit::WARM_WHITE, 2.4f, 1.4f, 0.2f, 45.0f, 0.8f);
        s.pool->take<SlashArc>()->play(fighter, fx::lightened(FxKit::ICE, 0.3f), 2.4f, 1.4f, 0.2f, -45.0f, 1.15f, true);
    });

    // Front row: dash, warnings, stuns, feathers, trail, glows.
    Node3D* dasher = kitten(w, row(0, 2.0f) + glm::vec3(-1.2f, 0, 0));
    // Kept because the frame loop moves the dasher; the wind dash check is placed from where the
    // run began.
    glm::vec3 dash_from = dasher->position();
    at(0.28, [&, dasher] { s.pool->take<WindDash>()->play(dasher, {1, 0, 0}, 2.6f, 0.25f); });
    DangerLine* line = nullptr;
    // The line does not exist until this runs at 2.4 s, so it joins the effects list after the
    // loop. The stars and feathers below add themselves as they are spawned.
    at(0.6, [&] { line = DangerLine::spawn(w, row(1, 3.2f), row(1, 0.4f), 1.0f, 1.0f, FxKit::HOSTILE); });
    Node3D* dizzy = kitten(w, row(2, 2.0f), Color(0.5f, 0.42f, 0.35f, 1.0f));
    at(0.6, [&, dizzy] { effects.push_back(DizzyStars::spawn(w, dizzy, 1.45f, 0.42f, 3.0f)); });
    at(0.35, [&] { effects.push_back(FeatherBurst::spawn(w, row(3, 2.0f) + glm::vec3(0, 0.6f, 0), 18)); });
    auto* swinger = w->make_child<FakeModel>();
    swinger->set_position(row(4, 2.0f));
    auto* arm = swinger->make_child<Node3D>("Arm");
    arm->set_position({0, 0.8f, 0});
    auto* blade = arm->make_child<Node3D>("Blade");
    add_shape(blade, primitives::box({0.12f, 1.1f, 0.04f}), Color(0.85f, 0.88f, 0.95f, 1.0f), {0, 0.75f, 0});
    // The blade box is 1.1 long and centred at 0.75, so it spans 0.2 to 1.3; the trail runs from
    // just above its lower end to the tip.
    effects.push_back(blade->add_child(WeaponTrail::create(swinger, {0, 0.3f, 0}, {0, 1.3f, 0})));
    // Upgrade glows on chunky pieces, tiers 3, 7, 8 and 9, and the top tier's aura.
    const int tiers[] = {3, 7, 8, 9};
    for (int k = 0; k < 4; ++k) {
        glm::vec3 p = row(5, 2.0f) + glm::vec3(-1.2f + 1.6f * (k % 2), 0, -0.7f + 1.4f * (k / 2));
        // Replaces the place computed above for the last two pieces: tiers 3 and 7 stand in slot
        // 5, tiers 8 and 9 side by side in slot 6. These pieces are not in the effects list, so
        // their glow shows in both pictures and is there to be looked at, not measured.
        if (k >= 2) p = row(6, 2.0f) + glm::vec3(-1.0f + 1.6f * (k - 2), 0, 0);
        auto* piece = add_shape(w, primitives::sphere(0.45f, 0.9f, 24, 12), Color(0.42f, 0.44f, 0.5f, 1.0f), p + glm::vec3(0, 0.5f, 0));
        UpgradeGlow::apply(piece, tiers[k]);
    }
    Node3D* champion = kitten(w, row(7, 2.0f), Color(0.98f, 0.85f, 0.6f, 1.0f));
    UpgradeGlow::apply(champion, 9);
    effects.push_back(w->add_child(UpgradeGlow::ground_aura()));
    // Lifted slightly so that it does not lie in the same plane as the ground at y = 0.
    effects.back()->set_position(champion->position() + glm::vec3(0, 0.04f, 0));
    auto* sil = w->make_child<PlayerSilhouette>();
    sil->set_model(champion);
    sil->set_strength(0.5f);

    std::sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.at_age > b.at_age; });
    const double dt = 1.0 / 60.0;
    // Adding 0.5 rounds to the nearest whole number, so a quotient that lands just under 180 still
    // gives 180 frames.
    int frames = static_cast<int>(T / dt + 0.5);
    for (int f = 0; f < frames; ++f) {
        double now = f * dt;
        // The small tolerance keeps rounding in f * dt from delaying a start by a frame. The
        // pillar, with peak age 0.9, starts at 2.1 s, which is frame 126, and gets 54 steps, or
        // 0.9 s. An age between frames rounds down: 0.09 starts at frame 175 and gets 5 steps,
        // about 0.083 s.
        for (auto& st : starts)
            if (!st.done && now + 1e-9 >= T - st.at_age) {
                st.play();
                st.done = true;
            }
        // The swing: the arm sweeps through its last quarter second, the dasher runs.
        double to_end = T - now;
        swinger->attacking = to_end < 0.2;
        // Held at 1.4 rad until 0.2 s remain, then turned at 9 rad per second. In the last frame
        // 1/60 s remains, so the arm has reached about 1.4 - 9 * 0.183 = -0.25 rad.
        arm->set_rotation({0.0f, 0.0f, static_cast<float>(1.4 - 9.0 * std::max(0.0, 0.2 - to_end))});
        // Uses the same start, distance and duration as the WindDash queued above; min() stops the
        // dasher at 2.6 once 0.25 s have passed.
        if (to_end < 0.28) dasher->set_position(dash_from + glm::vec3(2.6f * std::min(1.0, (0.28 - to_end) / 0.25), 0, 0));
        // Comes after the starts and the moves, so this step already works with the new effects
        // and positions.
        s.tree.frame(dt);
    }
    // Still null if the queued start never ran; the hiding loop below would then dereference it.
    ASSERT_NE(line, nullptr);
    effects.push_back(line);

    const glm::ivec2 size{1280, 720};
    test::Picture with = test::render(s.tree.root(), cam, s.tree.time(), size, "vfx_lineup.png");
    // No frame is stepped between the two renders and both use the same tree time, so the hidden
    // nodes are what makes the pictures differ.
    for (Node3D* e : effects) e->set_visible(false);
    test::Picture without = test::render(s.tree.root(), cam, s.tree.time(), size);
    render_log::set_sink(nullptr);
    for (const auto& e : render_errors) ADD_FAILURE() << e;

    // Each effect on its own: it changed its part of the picture, in its colour family.
    using Family = bool (*)(const glm::vec3&);
    // One region to compare: a world point, projected to the screen, and a square reaching half
    // pixels to either side. With half = 30 that is 61 by 61 pixels, of which at least min_pixels
    // must have changed. The numbers fit this camera and picture size.
    struct Check {
        const char* name;
        glm::vec3 at;
        int half;
        int min_pixels;
        Family family;
    };
    // For effects whose hue is not tested; the pixel count still has to be reached.
    auto any = [](const glm::vec3&) { return true; };
    const Check checks[] = {
        {"level pillar", row(0, -7) + glm::vec3(0, 2.5f, 0), 30, 400, test::reads_warm},
        {"boss beam", row(1, -7) + glm::vec3(0, 4.0f, 0), 25, 300, test::reads_violet},
        {"spell zone", row(2, -7) + glm::vec3(0, 0.8f, 0), 40, 400, test::reads_blue},
        {"campfire", row(3, -7) + glm::vec3(0, 0.6f, 0), 30, 300, test::reads_warm},
        {"braziers", row(4, -7) + glm::vec3(0, 1.1f, 0), 35, 100, test::reads_warm},
        {"torches", row(5, -7) + glm::vec3(0, 1.45f, 0), 40, 40, test::reads_warm},
        {"lantern", row(6, -7) + glm::vec3(0, 1.25f, 0), 10, 4, test::reads_warm},
        {"target ring", row(7, -7) + glm::vec3(0, 0.05f, 0), 45, 200, test::reads_red},
        {"impact", row(0, -2.5f) + glm::vec3(0, 1.0f, 0), 35, 200, test::reads_warm},
        {"shockwave", row(1, -2.5f), 45, 300, test::reads_warm},
        {"ground slam", row(2, -2.5f), 45, 300, any},
        {"brambles", row(3, -2.5f) + glm::vec3(0, 0.5f, 0), 40, 300, test::reads_green},
        {"cast orb", row(4, -2.5f) + glm::vec3(0, 1.2f, 0), 22, 250, test::reads_red},
        {"astral seal", row(5, -2.5f) + glm::vec3(0, 0.05f, 0.9f), 30, 150, test::reads_violet},
        {"moon slash", row(6, -2.5f) + glm::vec3(0, 0.9f, 0), 45, 300, any},
        {"slash arcs", fighter->position() + glm::vec3(0, 1.0f, 0), 50, 300, any},
        {"wind dash", dash_from + glm::vec3(1.3f, 0.8f, 0), 45, 200, any},
        {"danger line", row(1, 1.8f) + glm::vec3(0, 0.05f, 0), 30, 300, test::reads_red},
        {"dizzy stars", dizzy->position() + glm::vec3(0, 1.45f, 0), 30, 60, test::reads_warm},
        {"feathers", row(3, 2.0f) + glm::vec3(0, 1.0f, 0), 60, 40, test::reads_light},
        {"weapon trail", swinger->position() + glm::vec3(0, 1.6f, 0), 45, 30, any},
        {"top-tier aura", champion->position(), 50, 200, test::reads_warm},
    };
    // Turns a world point into pixels of the rendered picture, so it has to use the same size as
    // the renders.
    auto screen = [&](const glm::vec3& p) { return cam->unproject_position(p, glm::vec2(size)); };
    for (const Check& c : checks) {
        test::Change ch = test::change(with, without, screen(c.at), c.half);
        // Failures here do not end the test, so one run reports all the effects that fall short.
        // With no changed pixel the colour stays black, which fails the named colour families as
        // well.
        EXPECT_GE(ch.count, c.min_pixels) << c.name;
        EXPECT_TRUE(c.family(ch.strong)) << c.name << " " << test::str(ch.strong);
    }
    // The campfire's smoke rises as a grey veil over the ground behind it.
    const test::Change smoke = test::change(with, without, screen(row(3, -7) + glm::vec3(0, 2.6f, 0)), 25);
    EXPECT_GE(smoke.count, 60);
    // Tests densest instead of strong, because strong favours the most colourful pixels and would
    // pick out any flame tint over the grey.
    EXPECT_TRUE(test::reads_grey(smoke.densest)) << test::str(smoke.densest);
    // The swing is drawn in front of the fighter, who faces +Z turned by 0.5 rad.
    const glm::vec3 fwd(std::sin(0.5f), 0.0f, std::cos(0.5f));
    test::Change swing = test::change(with, without, screen(fighter->position() + glm::vec3(0, 1.0f, 0)), 80);
    // Compares screen distances from the centre of the changed pixels to a point one unit in front
    // of the fighter and one unit behind. A swing drawn backwards would lie nearer the second
    // point.
    EXPECT_LT(glm::distance(swing.centroid, screen(fighter->position() + glm::vec3(0, 1.0f, 0) + fwd)),
              glm::distance(swing.centroid, screen(fighter->position() + glm::vec3(0, 1.0f, 0) - fwd)));
}

}  // namespace
}  // namespace virla
