// Effects drawn under the offscreen driver: the ones in front of a body appear on its
// forward side whatever its yaw, and the enemy warnings keep their colours on every ground.
#include <cmath>

#include "game/vfx/body_fx.h"
#include "game/vfx/one_shot_fx.h"
#include "game/vfx/point_fx.h"
#include "game/vfx/target_ring.h"
#include "render_probe.h"
#include "vfx_fixture.h"

namespace virla {
namespace {

using test::change;
using test::FakeMob;
using test::FxScene;
using test::Picture;

constexpr float PI = 3.14159265f;
const glm::ivec2 SIZE{480, 480};

// Yaw 0 faces +Z and a yaw of PI / 2 faces +X, matching a turn of the body about the y axis.
glm::vec3 forward_of(float yaw) { return glm::vec3(std::sin(yaw), 0.0f, std::cos(yaw)); }

// A scene seen from straight above, on black, with a body at the origin turned by `yaw`.
struct TopDown {
    FxScene s;
    Node3D* body = nullptr;
    Camera3D* cam = nullptr;
    explicit TopDown(float yaw) {
        cam = s.world->make_child<Camera3D>();
        // Looking straight down, a vertical up vector would be parallel to the view, so -Z is up:
        // a body at yaw 0 faces the bottom of the picture.
        cam->set_transform(looking_at({0.0f, 9.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}));
        cam->lens.fov_degrees = 45.0f;
        cam->current = true;
        body = s.world->make_child<Node3D>("Body");
        body->set_rotation({0.0f, yaw, 0.0f});
    }
    // Pixels are for a picture of SIZE, so they match only renders made at that size.
    glm::vec2 screen(const glm::vec3& p) const { return cam->unproject_position(p, glm::vec2(SIZE)); }
    // The picture with the effect and without it.
    std::pair<Picture, Picture> shots(Node3D* fx, const std::string& png = "") {
        // No frame runs between the two renders and both use the same time, so hiding the effect
        // is what sets them apart. The effect is shown again afterwards.
        Picture with = test::render(s.tree.root(), cam, s.tree.time(), SIZE, png);
        fx->set_visible(false);
        Picture without = test::render(s.tree.root(), cam, s.tree.time(), SIZE);
        fx->set_visible(true);
        return {with, without};
    }
    // Whether what changed lies toward `dir` from the body (within 50 degrees on screen).
    bool changed_toward(const test::Change& c, const glm::vec3& at, const glm::vec3& dir) const {
        // The wanted direction is projected too, so both offsets are compared in pixels and the
        // camera's orientation cancels out.
        glm::vec2 o = screen(at), want = screen(at + dir) - o, got = c.centroid - o;
        // Under 3 pixels the centroid sits on the body and has no usable direction; this also
        // keeps a zero vector out of normalize.
        if (glm::length(got) < 3.0f) return false;
        // The dot product of unit vectors is the cosine of their angle, so it must exceed about
        // 0.643.
        return glm::dot(glm::normalize(want), glm::normalize(got)) > std::cos(glm::radians(50.0f));
    }
};

class EffectSides : public test::RenderTest {};

TEST_F(EffectSides, SwingArcsAppearInFrontOfTheFighter) {
    // The yaws are spread around the circle, so an arc fixed to a world direction can't pass them
    // all. Mirroring may flip the sweep but not the side it appears on.
    for (float yaw : {0.0f, 1.2f, PI, -2.3f}) {
        for (bool mirror : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "yaw " << yaw << (mirror ? " mirrored" : ""));
            // A fresh scene for each case keeps arcs from earlier cases out of the pictures.
            TopDown t(yaw);
            auto* arc = t.s.pool->take<SlashArc>();
            arc->play(t.body, FxKit::WARM_WHITE, 2.0f, 1.6f, 0.2f, 0.0f, 1.0f, mirror);
            t.s.run(0.2);
            auto [with, without] = t.shots(arc, yaw == 0.0f && !mirror ? "vfx_side_slash.png" : "");
            test::Change c = change(with, without, t.screen({0, 0, 0}), SIZE.x / 2);
            EXPECT_GT(c.count, 200);
            // The reference point is 1 m up but lies on the camera's axis, so it falls on the same
            // pixel as the origin.
            EXPECT_TRUE(t.changed_toward(c, {0, 1.0f, 0}, forward_of(yaw)));
        }
    }
}

TEST_F(EffectSides, MoonSlashesStartAtTheFront) {
    for (float yaw : {0.0f, PI / 2.0f, -2.3f}) {
        SCOPED_TRACE(::testing::Message() << "yaw " << yaw);
        TopDown t(yaw);
        auto* moons = t.s.pool->take<MoonSlash>();
        moons->play(t.body, 1.8f, 5.0f);  // a late hit: the crescents barely move at first
        // 0.065 s is 3.9 frames, which run() rounds to 4.
        t.s.run(0.065);
        Picture with = test::render(t.s.tree.root(), t.cam, t.s.tree.time(), SIZE, yaw == 0.0f ? "vfx_side_moons.png" : "");
        // Each of the three crescents ends in a bright head, the first at the front and the
        // others a third of a turn apart; just ahead of each head lies only background.
        auto lum_at = [&](float a) {
            // The probe walks a circle of 1.8 * 0.86 = 1.548 m around the body, at the crescents'
            // own height so that perspective doesn't shift it off them.
            glm::vec2 p = t.screen(glm::vec3(0, MoonSlash::HEIGHT, 0) + forward_of(a) * (1.8f * 0.86f));
            float sum = 0.0f;
            // The mean of a block of 5 by 5 pixels, so that one stray pixel doesn't decide the
            // result. Red, green and blue are summed, not averaged.
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    glm::vec3 c = with.at(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy);
                    sum += c.r + c.g + c.b;
                }
            return sum / 25.0f;
        };
        for (int k = 0; k < 3; ++k) {
            // Heads are expected at the yaw itself and at 120 and 240 degrees past it.
            const float head = yaw + 2.0f * PI * k / 3.0f;
            // The first probe is 0.12 rad, about 7 degrees, behind the head and so on the
            // crescent; the second is 0.4 rad, about 23 degrees, ahead of it. The gap of 0.6 is
            // over three channels, 0.2 for each on average.
            EXPECT_GT(lum_at(head - 0.12f), lum_at(head + 0.4f) + 0.6f) << "crescent " << k;
        }
    }
}

TEST_F(EffectSides, WindStreaksTrailAlongTheDash) {
    for (float yaw : {0.0f, 2.0f, -1.0f}) {
        SCOPED_TRACE(::testing::Message() << "yaw " << yaw);
        TopDown t(yaw);
        const glm::vec3 dir = forward_of(yaw);
        auto* dash = t.s.pool->take<WindDash>();
        dash->play(t.body, dir, 3.0f, 0.3f);
        // 18 frames of 1/60 s last the 0.3 s given to play(). The test itself carries the body
        // along the 3 m, moving it before each frame so that the effect sees the new place: at
        // frame 9 it is 1.5 m out.
        for (int f = 1; f <= 18; ++f) {
            t.body->set_position(dir * (3.0f * std::min(1.0f, f / 18.0f)));
            t.s.tree.frame(1.0 / 60.0);
        }
        auto [with, without] = t.shots(dash);
        // Centred on the middle of the dash, since the streaks lie along the path and not around
        // the body's final place.
        test::Change c = change(with, without, t.screen(dir * 1.5f), SIZE.x / 2, 0.05f);
        EXPECT_GT(c.count, 100);
        // Judged from the starting point: the streaks must lie along the way the body went.
        EXPECT_TRUE(t.changed_toward(c, {0, 0, 0}, dir));
    }
}

// Grounds of the game, day and night.
struct Ground {
    const char* name;
    Color ground;
    Color ambient;
    // The night row lowers both lights, ambient energy from 0.6 to 0.35 and sun from 1.0 to 0.1,
    // while the effects are played with the same arguments.
    float ambient_energy;
    float sun;
};

TEST_F(EffectSides, EnemyWarningsKeepTheirColoursOnEveryGround) {
    const Ground grounds[] = {
        {"grass", rgb(0.42f, 0.62f, 0.36f), rgb(0.66f, 0.7f, 0.82f), 0.6f, 1.0f},
        {"snow", rgb(0.95f, 0.96f, 0.98f), rgb(0.66f, 0.7f, 0.82f), 0.6f, 1.0f},
        {"dirt", rgb(0.6f, 0.46f, 0.32f), rgb(0.66f, 0.7f, 0.82f), 0.6f, 1.0f},
        {"night grass", rgb(0.3f, 0.42f, 0.3f), rgb(0.2f, 0.26f, 0.48f), 0.35f, 0.1f},
    };
    for (const Ground& g : grounds) {
        SCOPED_TRACE(g.name);
        FxScene s;
        Node3D* w = s.world;
        auto* env = w->make_child<WorldEnvironment>();
        env->environment->ambient_color = g.ambient;
        env->environment->ambient_energy = g.ambient_energy;
        auto* sun = w->make_child<DirectionalLight3D>();
        // Only the direction matters for a directional light, so it can sit at the origin and look
        // along its rays.
        sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.4f, -1.0f, -0.6f))));
        sun->energy = g.sun;
        auto* cam = w->make_child<Camera3D>();
        cam->set_transform(looking_at({0.0f, 7.5f, 8.5f}, {0.0f, 0.6f, 0.0f}));
        cam->lens.fov_degrees = 50.0f;
        cam->current = true;
        auto* ground = w->make_child<MeshInstance3D>("Ground");
        Surface gs = primitives::plane(40.0f, 40.0f);
        gs.material = StandardMaterial::make(g.ground);
        ground->mesh = Mesh::from_surface(std::move(gs));

        auto* caster = w->make_child<FakeMob>();
        // The effects stand apart, caster on the left, target on the right, line in front and boss
        // behind, so that each can be probed in the same picture.
        caster->set_position({-2.6f, 0, 0});
        auto* seal = s.pool->take<MagicSeal>();
        seal->play(caster, FxKit::HOSTILE, 2.0f, 1.3f);
        auto* orb = s.pool->take<CastGlow>();
        orb->play(caster, 1.0f, FxKit::HOSTILE, true);
        auto* target = w->make_child<FakeMob>();
        target->set_position({2.6f, 0, 0});
        auto* ring = w->make_child<TargetRing>();
        ring->follow(target);
        DangerLine* line = DangerLine::spawn(w, {-3.0f, 0, 2.8f}, {3.0f, 0, 2.8f}, 1.0f, 2.0f, FxKit::HOSTILE);
        auto* boss = w->make_child<FakeMob>();
        boss->set_position({0.0f, 0, -3.0f});
        // Set before play(), so the beam starts on a body that already reports itself as a boss.
        boss->boss = true;
        auto* beam = s.pool->take<BossBeam>();
        beam->play(boss, FxKit::ASTRAL, 6.0f);
        s.run(1.0);  // the orb at its charge peak, the beam grown

        // The one name starting with n holds a space; it is shortened to keep the space out of the
        // file name.
        const std::string png = std::string("vfx_warnings_") + (g.name[0] == 'n' ? "night" : g.name) + ".png";
        const std::vector<Node3D*> effects = {seal, orb, ring, line, beam};
        Picture with = test::render(s.tree.root(), cam, s.tree.time(), {960, 540}, png);
        // All five are hidden at once, so one bare picture serves every probe. They stay hidden,
        // as the scene ends with this turn of the loop.
        for (Node3D* e : effects) e->set_visible(false);
        Picture without = test::render(s.tree.root(), cam, s.tree.time(), {960, 540});
        // The size must equal that of the two renders above, or the probes would land on the wrong
        // pixels.
        auto at = [&](const glm::vec3& p) { return cam->unproject_position(p, glm::vec2(960, 540)); };

        // The ground probes sit just above the floor. This one is 1 m from the caster toward the
        // camera, away from the orb, which hangs 1.2 m over the caster's feet.
        test::Change c_seal = change(with, without, at({-2.6f, 0.05f, 1.0f}), 30);
        test::Change c_orb = change(with, without, at(caster->cast_point()), 30);
        test::Change c_ring = change(with, without, at({2.6f, 0.05f, 0.8f}), 25);
        // A quarter of the way along the 6 m line, on its axis.
        test::Change c_line = change(with, without, at({-1.5f, 0.05f, 2.8f}), 20);
        // 3.5 m up, well above the boss's model top of 1.6 m.
        test::Change c_beam = change(with, without, at({0.0f, 3.5f, -3.0f}), 20);
        EXPECT_GT(c_seal.count, 150);
        EXPECT_TRUE(test::reads_red(c_seal.strong)) << test::str(c_seal.strong);
        // The orb at its peak is a clear ball, not a speck.
        EXPECT_GT(c_orb.count, 600);
        EXPECT_TRUE(test::reads_red(c_orb.strong)) << test::str(c_orb.strong);
        EXPECT_GT(c_ring.count, 150);
        EXPECT_TRUE(test::reads_red(c_ring.strong)) << test::str(c_ring.strong);
        EXPECT_GT(c_line.count, 300);
        EXPECT_TRUE(test::reads_red(c_line.strong)) << test::str(c_line.strong);
        EXPECT_GT(c_beam.count, 150);
        // The beam is the one effect here played in ASTRAL, so it must read violet where the
        // others read red.
        EXPECT_TRUE(test::reads_violet(c_beam.strong)) << test::str(c_beam.strong);
    }
}

// The slam's dust is a veil: through it the cracks keep most of their contrast.
TEST_F(EffectSides, SlamDustLeavesTheCracksInSight) {
    FxScene s;
    Node3D* w = s.world;
    auto* env = w->make_child<WorldEnvironment>();
    // Ambient light, sun direction and ground colour repeat the daytime grass of the warnings
    // test.
    env->environment->ambient_color = rgb(0.66f, 0.7f, 0.82f);
    env->environment->ambient_energy = 0.6f;
    auto* sun = w->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.4f, -1.0f, -0.6f))));
    auto* cam = w->make_child<Camera3D>();
    cam->set_transform(looking_at({0.0f, 5.0f, 5.5f}, {0.0f, 0.3f, 0.0f}));
    cam->lens.fov_degrees = 50.0f;
    cam->current = true;
    auto* ground = w->make_child<MeshInstance3D>("Ground");
    Surface gs = primitives::plane(40.0f, 40.0f);
    gs.material = StandardMaterial::make(rgb(0.42f, 0.62f, 0.36f));
    ground->mesh = Mesh::from_surface(std::move(gs));
    auto* slam = s.pool->take<GroundSlam>();
    slam->play({0, 0, 0}, 2.0f);
    s.run(0.3);  // the dust at its thickest
    const glm::ivec2 size{640, 480};
    // Both flags are set on every call, so the order of the shots doesn't matter, and no frame
    // runs between them, so all four show the same instant.
    auto shot = [&](bool decal, bool dust, const std::string& png = "") {
        slam->decal()->set_visible(decal);
        slam->dust_particles()->set_visible(dust);
        return test::render(s.tree.root(), cam, s.tree.time(), size, png);
    };
    const Picture all = shot(true, true, "vfx_slam.png"), dust_only = shot(false, true);
    const Picture cracks_only = shot(true, false), bare = shot(false, false);
    // The decal's contrast over the slam's middle, with and without the dust over it.
    const glm::vec2 c = cam->unproject_position(glm::vec3(0.0f), glm::vec2(size));
    float through = 0.0f, clear = 0.0f, veiled = 0.0f;
    // A window of 181 by 121 pixels, 21901 in all, around the slam's centre; it stays inside the
    // 640 by 480 picture.
    for (int y = static_cast<int>(c.y) - 60; y <= static_cast<int>(c.y) + 60; ++y)
        for (int x = static_cast<int>(c.x) - 90; x <= static_cast<int>(c.x) + 90; ++x) {
            // Each pair differs only in the decal: d is what the cracks change under the dust, e
            // what they change without it. A pixel with e at 0.4 and d at 0.2 keeps half its
            // contrast.
            const glm::vec3 d = glm::abs(all.at(x, y) - dust_only.at(x, y)), e = glm::abs(cracks_only.at(x, y) - bare.at(x, y));
            through += d.r + d.g + d.b;
            clear += e.r + e.g + e.b;
            const glm::vec3 v = glm::abs(dust_only.at(x, y) - bare.at(x, y));
            // Counts the pixels that the dust alone changes by more than 0.1 over the three
            // channels together.
            veiled += (v.r + v.g + v.b) > 0.1f ? 1.0f : 0.0f;
        }
    // About 9 percent of the window must be dusty; with no dust at all, the contrast check would
    // pass without proving anything.
    EXPECT_GT(veiled, 2000.0f) << "the dust is there";
    // With no visible cracks the limit below would be zero, and any trace of difference would pass
    // it.
    EXPECT_GT(clear, 0.0f);
    // Sums over the whole window are compared, so a thick puff over a few cracks is allowed as
    // long as 45 percent of the total contrast gets through.
    EXPECT_GT(through, 0.45f * clear);
}

}  // namespace
}  // namespace virla
