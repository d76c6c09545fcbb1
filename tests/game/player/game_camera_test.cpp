/*
 * Checks the camera by moving a plain `hero` node instead of a real player. Every test starts with
 * the hero at (60, 0, 0) and a camera that has run one step following it. The camera eases towards
 * its goals, so tests of motion change a target, boss, ride or wall, run some simulated time, then
 * compare the settled values within a tolerance.
 */
#include "game/player/player_fixture.h"

#include "engine/render/nodes.h"
#include "game/services/debug_overlay.h"

using namespace virla;
using virla::test::PlayerWorld;

namespace {

class Camera : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        hero = world->make_child<Node3D>("Hero");
        hero->set_position({60.0f, 0.0f, 0.0f});
        cam = world->make_child<GameCamera>("GameCamera");
        cam->target = hero;
        cam->shake_allowed = [this] { return shake_on; };
        run(DT);
    }
    // Turns an ordinary mob into a boss of chosen size: physics is stopped so it stays put, and
    // rank, height and radius are set as input for the framing. The mob stays in the world until a
    // test frees it.
    Mob* boss_at(const glm::vec3& at, float top, float radius) {
        Mob* m = add_mob(first_mob_id(), 1, at);
        m->set_physics_process(false);
        m->boss_rank = "boss";
        m->model_top = top;
        m->hit_radius = radius;
        return m;
    }
    Node3D* hero = nullptr;
    GameCamera* cam = nullptr;
    bool shake_on = true;
};

TEST_F(Camera, ZoomCurvesRunFromNearToFar) {
    EXPECT_FLOAT_EQ(cam->pitch_for(cam->min_distance), cam->near_pitch_deg);
    EXPECT_FLOAT_EQ(cam->pitch_for(cam->max_distance), cam->far_pitch_deg);
    EXPECT_FLOAT_EQ(cam->focus_height_for(cam->min_distance), cam->near_focus_height);
    EXPECT_FLOAT_EQ(cam->focus_height_for(cam->max_distance), cam->far_focus_height);
    EXPECT_FLOAT_EQ(cam->zoom_ratio(100.0f), 1.0f);
    EXPECT_FLOAT_EQ(cam->zoom_ratio(0.0f), 0.0f);
}

TEST_F(Camera, FollowsItsTargetFromBehindAndAbove) {
    run(2.0);
    hero->set_position({70.0f, 0.0f, -5.0f});
    run(3.0);
    const glm::vec3 look = cam->look_point();
    EXPECT_NEAR(look.x, 70.0f, 0.05f);
    EXPECT_NEAR(look.z, -5.0f, 0.05f);
    const glm::vec3 off = cam->global_position() - look;
    EXPECT_NEAR(glm::length(off), cam->distance, 0.05f);
    EXPECT_GT(off.y, 0.0f);
    // Yaw 45: behind is toward +x and +z.
    EXPECT_GT(off.x, 0.0f);
    EXPECT_GT(off.z, 0.0f);
    EXPECT_NEAR(cam->current_pitch_deg(), cam->pitch_for(cam->distance), 0.05f);
}

TEST_F(Camera, ZoomStepsAreShorterWhenNear) {
    cam->distance = cam->max_distance;
    cam->zoom(-cam->zoom_step);
    EXPECT_NEAR(cam->distance, cam->max_distance - cam->zoom_step, 1e-4f);
    cam->distance = cam->min_distance;
    cam->zoom(cam->zoom_step);
    // A step is scaled by where it starts: half of `zoom_step` at the near end, all of it at the
    // far end.
    EXPECT_NEAR(cam->distance, cam->min_distance + cam->zoom_step * 0.5f, 1e-4f);
    cam->distance = cam->min_distance;
    cam->zoom(-10.0f);
    EXPECT_FLOAT_EQ(cam->distance, cam->min_distance);
}

TEST_F(Camera, ABigBossNearbyWidensTheFrame) {
    cam->distance = 5.0f;
    boss_at(hero->global_position() + glm::vec3(0.0f, 0.0f, -10.0f), 6.0f, 1.0f);
    run(4.0);
    EXPECT_NEAR(cam->boss_framing(), 1.0f, 1e-4f);
    // The height asks for 6 x 1.3 = 7.8 and the gap for 12 x 0.95 = 11.4; the larger wins, stays
    // under the cap of 20 and replaces the chosen distance of 5.
    const float want = std::min(std::max(6.0f * 1.3f, (10.0f + 2.0f) * 0.95f), 20.0f);
    EXPECT_NEAR(cam->boss_distance(), want, 0.05f);
    EXPECT_NEAR(cam->current_distance(), want, 0.1f);
    EXPECT_GE(cam->lens.fov_degrees, 55.0f - 0.05f);
    // Zooming while framed scales the framing instead of the distance.
    cam->zoom(cam->zoom_step);
    EXPECT_FLOAT_EQ(cam->distance, 5.0f);
    EXPECT_GT(cam->boss_zoom(), 1.0f);
    for (int i = 0; i < 20; ++i) cam->zoom(cam->zoom_step);
    EXPECT_FLOAT_EQ(cam->boss_zoom(), cam->boss_zoom_max);
}

TEST_F(Camera, FarBossesFadeOutOfTheFrame) {
    struct Case {
        float gap;
        bool framed;
        bool full;
    };
    for (const Case& c : {Case{26.0f, false, false}, Case{18.0f, true, false}, Case{8.0f, true, true}}) {
        // The gap runs to the edge of the body, so the hit radius of 1 is added: gap 18 puts the
        // boss at 19, where it is framed only in part.
        Mob* b = boss_at(hero->global_position() + glm::vec3(c.gap + 1.0f, 0.0f, 0.0f), 6.0f, 1.0f);
        run(3.0);
        EXPECT_EQ(cam->boss_framing() > 0.0f, c.framed) << c.gap;
        EXPECT_EQ(cam->boss_framing() > 0.99f, c.full) << c.gap;
        b->free_now();
        tree.flush_deferred();
        run(3.0);
        EXPECT_FLOAT_EQ(cam->boss_framing(), 0.0f);
    }
}

TEST_F(Camera, ShowcaseCirclesAndIgnoresTheOrbit) {
    run(1.0);
    cam->set_showcase(true);
    EXPECT_EQ(DebugOverlay::value("Cámara"), "vitrina");
    run(2.0);
    const float y0 = cam->current_yaw_deg();
    run(1.0);
    EXPECT_NEAR(cam->current_yaw_deg() - y0, cam->showcase_orbit_deg_per_sec, 1.0f);
    EXPECT_FLOAT_EQ(cam->boss_framing(), 0.0f);
    InputEvent orbit = InputEvent::action_event("camera_orbit", true);
    tree.dispatch_input(orbit);
    InputEvent motion = InputEvent::mouse_motion({10.0f, 10.0f}, {40.0f, 10.0f});
    tree.dispatch_input(motion);
    EXPECT_FLOAT_EQ(cam->yaw_offset(), 0.0f);
    // The orbit press is not sent again: the button held since the showcase counts once it ends.
    // The same motion of 40 across and 10 down then turns yaw by -40 and pitch by 5 times the
    // sensitivity.
    cam->set_showcase(false);
    tree.dispatch_input(motion);
    EXPECT_FLOAT_EQ(cam->yaw_offset(), -40.0f * cam->orbit_sensitivity);
    EXPECT_FLOAT_EQ(cam->pitch_offset(), 10.0f * cam->orbit_sensitivity * 0.5f);
}

TEST_F(Camera, ShakeFollowsTheSettingAndDecays) {
    shake_on = false;
    cam->shake(0.5f);
    EXPECT_FLOAT_EQ(cam->shake_strength(), 0.0f);
    shake_on = true;
    cam->shake(0.5f);
    // The stronger shake wins, they do not add up: 0.5 then 0.2 stays 0.5, not 0.7. A tenth of a
    // second later 0.3 is left, a loss of about 2 per second.
    cam->shake(0.2f);
    EXPECT_FLOAT_EQ(cam->shake_strength(), 0.5f);
    run(0.1);
    EXPECT_NEAR(cam->shake_strength(), 0.5f - 0.2f, 0.02f);
    run(0.5);
    EXPECT_FLOAT_EQ(cam->shake_strength(), 0.0f);
}

TEST_F(Camera, RidingTurnsWithTheBoat) {
    auto* boat = world->make_child<Node3D>("Boat");
    boat->set_rotation({0.0f, 1.0f, 0.0f});
    cam->ride = boat;
    run(4.0);
    // The boat is turned by 1 radian, and the camera reports degrees, so about 57.3 is expected.
    EXPECT_NEAR(cam->current_yaw_deg(), 1.0f / (3.14159265f / 180.0f), 0.2f);
    EXPECT_NEAR(cam->current_distance(), cam->ride_distance, 0.05f);
    EXPECT_NEAR(cam->current_pitch_deg(), cam->ride_pitch_deg, 0.05f);
}

TEST_F(Camera, SceneryBetweenCameraAndPlayerTurnsSeeThrough) {
    run(3.0);
    // A wall halfway along the view line.
    const glm::vec3 mid = (cam->global_position() + hero->global_position()) * 0.5f;
    auto* wall = world->make_child<StaticBody3D>("Wall");
    // The camera looks for scenery on this layer, and the `visual` meta names the child to fade,
    // so `hidden_models` holds `look` and not the wall.
    wall->set_collision_layer(GameCamera::OCCLUDER_LAYER);
    wall->make_child<CollisionShape3D>("Shape", Shape3D::box(glm::vec3(3.0f)));
    auto* look = wall->make_child<Node3D>("Look");
    auto* mesh = look->make_child<MeshInstance3D>("Mesh");
    // A piece drawn with a material override of its own.
    auto* painted = look->make_child<MeshInstance3D>("Painted");
    auto own = StandardMaterial::make(Color(0.8f, 0.2f, 0.2f, 1.0f));
    painted->material_override = own;
    wall->set_meta("visual", "Look");
    wall->set_position(mid);
    run(2 * DT);
    ASSERT_EQ(cam->hidden_models().size(), 1u);
    EXPECT_EQ(cam->hidden_models()[0].get(), look);
    // See-through means another material, not a hidden node: the mesh stays visible with an
    // override it did not have.
    EXPECT_NE(mesh->material_override, nullptr);
    EXPECT_TRUE(mesh->visible());
    wall->set_position(mid + glm::vec3(0.0f, 50.0f, 0.0f));
    run(2 * DT);
    EXPECT_TRUE(cam->hidden_models().empty());
    EXPECT_EQ(mesh->material_override, nullptr);
    EXPECT_EQ(painted->material_override, own);
    // Hidden and shown again a second time, it still keeps its own.
    wall->set_position(mid);
    // A second round would show if the camera had kept its own see-through material as the one to
    // put back.
    run(2 * DT);
    EXPECT_NE(painted->material_override, own);
    wall->set_position(mid + glm::vec3(0.0f, 50.0f, 0.0f));
    run(2 * DT);
    EXPECT_EQ(painted->material_override, own);
}

}  // namespace
