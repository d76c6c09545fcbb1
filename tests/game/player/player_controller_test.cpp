/*
 * Drives a player body through the input singleton and through direct calls, then checks what the
 * scene shows: position, state name, target, cursor and callbacks. The tests share a set-up that
 * builds the fixture world, adds a player and lets it settle; after that they press, point or
 * call, step frames, and read the result. Input takes effect only in a stepped frame, so the order
 * of input, frame and check matters throughout. A second fixture near the end leaves that player
 * out and builds one from the registered scene instead, to check that its parts exist and are
 * wired to each other.
 */
#include "game/player/player_fixture.h"

#include "engine/scene/scene_registry.h"
#include "engine/ui/control.h"
#include "game/character/equipment_view.h"
#include "game/player/interactable.h"
#include "game/net/remote_player.h"

using namespace virla;
using virla::test::PlayerWorld;

namespace {

class Controller : public PlayerWorld {
protected:
    // The base set-up has to come first: add_player hangs the player and the camera on the world
    // it creates.
    void SetUp() override {
        PlayerWorld::SetUp();
        add_player();
        run(0.5);  // settle on the ground
    }
    // The action stays held after this returns, until release is called. The frame in between puts
    // the press and the release in different frames; the quick-click test avoids these helpers to
    // get both into one.
    void press(const std::string& action) {
        Input::instance().press_action(action);
        run(DT);
    }
    void release(const std::string& action) {
        Input::instance().release_action(action);
        run(DT);
    }
    // Moves the mouse over a world point.
    void point_at(const glm::vec3& p) {
        // Despite its name, unproject_position turns a world point into screen coordinates here.
        // It uses the camera as it stands now, so the camera must exist already, and the frame
        // that follows lets the player react to the new pointer position.
        Input::instance().parse_input_event(
            InputEvent::mouse_motion(camera->unproject_position(p, player->viewport), glm::vec2(0.0f)));
        run(DT);
    }
    // Drops the height, so that lengths measure ground distance only and small vertical settling
    // does not count as walking.
    glm::vec3 flat_pos() const {
        glm::vec3 p = player->global_position();
        p.y = 0.0f;
        return p;
    }
};

TEST_F(Controller, MoveKeysWalkRelativeToTheCameraAndClearTheChase) {
    // The mob is far enough away that the player is still on its way after 0.3 s, when the chase
    // is checked.
    Mob* m = still_mob(player->global_position() + glm::vec3(0.0f, 0.0f, 12.0f));
    player->set_target(m);
    run(0.3);
    ASSERT_EQ(player->target.get(), m);
    ASSERT_EQ(player->state, "run");  // chasing runs
    Input::instance().press_action("move_forward");
    run(DT);
    EXPECT_EQ(player->target.get(), nullptr);
    // Taken after the frame that clears the target, so the measured second holds walking by key
    // and nothing of the chase.
    const glm::vec3 before = flat_pos();
    run(1.0);
    // No frame runs between this release and the state check, so the state still shows the walk.
    Input::instance().release_action("move_forward");
    const glm::vec3 moved = flat_pos() - before;
    EXPECT_EQ(player->state, "walk");
    // Forward is away from the camera: at yaw 45 toward -x and -z.
    EXPECT_LT(moved.x, -0.5f);
    EXPECT_LT(moved.z, -0.5f);
    // The walk was measured over one second, so its length in units can be compared with the speed
    // directly.
    const double walk = character().move_speed(cfg(), cfg().walk_speed);
    EXPECT_NEAR(glm::length(moved), walk, walk * 0.1);
}

// Each move key walks along the camera's own axes: right is the camera's right, back is
// toward the camera.
TEST_F(Controller, EachMoveKeyWalksAlongTheCamerasAxes) {
    // The columns are the camera's axes in the world: 0 points right and 2 points backward out of
    // the view, which is why forward is the negated column 2.
    const glm::mat3 b = camera->global_basis();
    struct Case {
        const char* action;
        glm::vec3 along;
    };
    for (const Case& c : {Case{"move_right", b[0]}, Case{"move_left", -b[0]}, Case{"move_back", b[2]},
                          Case{"move_forward", -b[2]}}) {
        SCOPED_TRACE(c.action);
        const glm::vec3 before = flat_pos();
        Input::instance().press_action(c.action);
        run(0.5);
        Input::instance().release_action(c.action);
        // A frame with the key up, so that the next case does not start with the last key still
        // acting.
        run(DT);
        glm::vec3 want = c.along;
        // A tilted camera gives its axes a vertical part, which walking cannot follow, so it is
        // removed before the directions are compared.
        want.y = 0.0f;
        const glm::vec3 moved = flat_pos() - before;
        // Guards the normalize below: a player that did not move would give a zero vector and a
        // meaningless direction. The 0.98 then allows about 11 degrees of deviation.
        ASSERT_GT(glm::length(moved), 0.3f);
        EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(want)), 0.98f);
    }
}

TEST_F(Controller, AClickOnTheGroundWalksThereAndStops) {
    const glm::vec3 goal = player->global_position() + glm::vec3(3.0f, 0.0f, 2.0f);
    point_at(goal);
    press("move_click");
    release("move_click");
    EXPECT_EQ(player->state, "walk");
    // The goal is about 3.6 units away (3 across, 2 along). The time has to cover the walk and
    // still leave the player standing, or the idle check fails.
    run(4.0);
    glm::vec3 g = goal;
    g.y = 0.0f;
    EXPECT_LT(glm::length(flat_pos() - g), Player::ARRIVE_DISTANCE + 0.1f);
    EXPECT_EQ(player->state, "idle");
}

// A press and its release inside one frame, with one physics step a frame, with
// several, and with frames so short that a frame runs no physics step at all.
TEST_F(Controller, AQuickClickOnTheGroundStillWalksThereAtAnyFrameRate) {
    // Only the frame that holds the click gets this length; run and point_at go on stepping at DT.
    for (const double frame : {DT, DT * 3.0, DT / 4.0}) {
        SCOPED_TRACE(frame);
        // The previous case ended at its goal, so each case is put back on the same spot and given
        // time to settle.
        player->teleport(glm::vec3(60.0f, 0.0f, 0.0f));
        run(0.3);
        const glm::vec3 goal = player->global_position() + glm::vec3(3.0f, 0.0f, 2.0f);
        point_at(goal);
        Input::instance().press_action("move_click");
        Input::instance().release_action("move_click");
        tree.frame(frame);
        // A player that followed the pointer instead of the clicked point would now head the
        // opposite way and miss the goal.
        point_at(player->global_position() + glm::vec3(-6.0f, 0.0f, -6.0f));  // the pointer moves on
        run(4.0);
        glm::vec3 g = goal;
        g.y = 0.0f;
        EXPECT_LT(glm::length(flat_pos() - g), Player::ARRIVE_DISTANCE + 0.1f);
    }
}

TEST_F(Controller, TheCursorIsACrossOverAMobAndTheArrowElsewhere) {
    Mob* m = still_mob(player->global_position() + glm::vec3(0.0f, 0.0f, 5.0f));
    run(DT);
    // Aims 0.7 above the mob's origin, at its body rather than at the ground under it.
    point_at(m->global_position() + glm::vec3(0.0f, 0.7f, 0.0f));
    ASSERT_EQ(player->hovered.get(), m);
    EXPECT_EQ(Input::instance().default_cursor_shape(), CursorShape::CROSS);
    EXPECT_TRUE(m->highlighted());
    point_at(player->global_position() + glm::vec3(-5.0f, 0.0f, -5.0f));
    ASSERT_EQ(player->hovered.get(), nullptr);
    EXPECT_EQ(Input::instance().default_cursor_shape(), CursorShape::ARROW);
    EXPECT_FALSE(m->highlighted());
    // Over the mob again, then the player leaves the world: the arrow comes back.
    point_at(m->global_position() + glm::vec3(0.0f, 0.7f, 0.0f));
    ASSERT_EQ(Input::instance().default_cursor_shape(), CursorShape::CROSS);
    player->free_now();
    // The fixture's player finder returns this pointer whenever it is asked, so it must not keep
    // the address of the freed node.
    player = nullptr;
    // No frame has run since the player was freed, so leaving the world must itself restore the
    // cursor.
    EXPECT_EQ(Input::instance().default_cursor_shape(), CursorShape::ARROW);
}

TEST_F(Controller, StandingStillTheDodgeIsABackRollFacingTheAim) {
    Mob* m = still_mob(player->global_position() + glm::vec3(0.0f, 0.0f, 5.0f));
    player->set_target(m);
    // Turns the player toward +z at once, without stepping frames. The target is dropped right
    // after, so the dodge starts with no chase and no held key and has only the facing to go by.
    player->aim_at_focus();
    player->set_target(nullptr);
    const glm::vec3 start = flat_pos();
    player->dodge();
    EXPECT_TRUE(player->is_dashing());
    run(DT);
    EXPECT_TRUE(player->invulnerable);
    EXPECT_EQ(player->state, "dash");
    // The extra 0.1 s carries the run past the end of the roll, so the invulnerability must have
    // been lifted again.
    run(cfg().dodge_time + 0.1);
    EXPECT_FALSE(player->invulnerable);
    const glm::vec3 moved = flat_pos() - start;
    const float want = static_cast<float>(cfg().dodge_speed * cfg().dodge_time);
    EXPECT_NEAR(moved.z, -want, want * 0.1f);  // away from the aim
    EXPECT_GT(player->forward().z, 0.9f);      // still facing it
}

TEST_F(Controller, TheDodgeWaitsForItsCooldown) {
    press("dodge");
    release("dodge");
    // The first roll is over by now but its cooldown is not, so the second press must leave the
    // player where it stands.
    run(cfg().dodge_time + 0.05);
    const glm::vec3 after_first = flat_pos();
    press("dodge");
    release("dodge");
    run(cfg().dodge_time);
    EXPECT_LT(glm::length(flat_pos() - after_first), 0.05f);
    // Waits a whole cooldown from here, which is more than what is left of it. The third roll is
    // still measured from after_first, since the refused one moved nothing.
    run(cfg().dodge_cooldown);
    press("dodge");
    release("dodge");
    run(cfg().dodge_time);
    EXPECT_GT(glm::length(flat_pos() - after_first), 0.5f);
}

TEST_F(Controller, AZeroLengthLeapLastsAMomentAndLandsOnce) {
    int landed = 0;
    const glm::vec3 to = player->global_position() + glm::vec3(2.0f, 0.0f, 0.0f);
    player->leap(to, 0.0f, 1.0f, [&] { ++landed; });
    run(DT);
    EXPECT_EQ(player->state, "leap");
    EXPECT_EQ(landed, 0);
    // One step has run already, so this makes four, about 0.067 s. Three steps would fall right on
    // 0.05 s, where rounding could decide whether the leap has landed.
    run(3 * DT);  // 0.05 s and the step that overshoots it
    EXPECT_EQ(landed, 1);
    run(0.5);
    EXPECT_EQ(landed, 1);
    EXPECT_NEAR(flat_pos().x, to.x, 0.05f);
}

TEST_F(Controller, ALeapArcsToItsHeightHalfway) {
    const glm::vec3 to = player->global_position() + glm::vec3(0.0f, 0.0f, 4.0f);
    player->leap(to, 0.6f, 2.0f, nullptr);
    float top = 0.0f;
    // The leap takes 0.6 s, which is 36 steps at 60 Hz. Keeping the highest value seen makes the
    // check independent of which step holds the peak.
    for (int i = 0; i < 36; ++i) {
        run(DT);
        top = std::max(top, player->model->position().y);
    }
    EXPECT_NEAR(top, 2.0f, 0.05f);
    run(0.2);
    // The arc is read from the model's local height, so landing has to bring it back to zero or
    // the model would stay above its own body.
    EXPECT_FLOAT_EQ(player->model->position().y, 0.0f);
}

TEST_F(Controller, ADashWithoutThroughEndsAtTheFirstContact) {
    Mob* a = still_mob(player->global_position() + glm::vec3(0.0f, 0.0f, 2.0f));
    // Stands behind the first mob on the same line, so a dash that went on after the first contact
    // would touch this one too.
    still_mob(player->global_position() + glm::vec3(0.0f, 0.0f, 4.0f));
    std::vector<Mob*> touched;
    player->dash({0.0f, 0.0f, 1.0f}, 6.0f, 0.3f, false, [&](Mob* m) { touched.push_back(m); });
    run(0.5);
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0], a);
    EXPECT_FALSE(player->is_dashing());
}

TEST_F(Controller, AboardNothingMovesThePlayer) {
    auto* boat = world->make_child<Node3D>("Boat");
    player->aboard = boat;
    // Lifts the player clear of the ground, so that gravity would show as movement. The final
    // check therefore uses the full position and not flat_pos.
    player->set_position(player->global_position() + glm::vec3(0.0f, 2.0f, 0.0f));
    const glm::vec3 start = player->global_position();
    Input::instance().press_action("move_left");
    run(0.5);
    Input::instance().release_action("move_left");
    press("dodge");
    release("dodge");
    run(0.5);
    EXPECT_LT(glm::length(player->global_position() - start), 1e-4f);
}

TEST_F(Controller, DyingDropsTheTarget) {
    Mob* m = still_mob(player->global_position() + glm::vec3(0.0f, 0.0f, 8.0f));
    player->set_target(m);
    run(DT);
    combat->take_damage(1000000, nullptr, 0.99);
    run(DT);
    EXPECT_EQ(player->target.get(), nullptr);
    EXPECT_EQ(player->state, "dead");
}

TEST_F(Controller, AFreedTargetLeavesNothingDangling) {
    Mob* m = still_mob(player->global_position() + glm::vec3(0.0f, 0.0f, 8.0f));
    player->set_target(m);
    run(DT);
    // Frees the mob while it is still the target. The flush and the two frames then give the
    // player's own update the chance to use a stale pointer.
    m->free_now();
    tree.flush_deferred();
    run(2 * DT);
    EXPECT_EQ(player->target.get(), nullptr);
    EXPECT_EQ(player->attack_focus(), nullptr);
}

TEST_F(Controller, TargetNearestTakesTheClosestBody) {
    Mob* near = still_mob(player->global_position() + glm::vec3(3.0f, 0.0f, 0.0f));
    Mob* big = still_mob(player->global_position() + glm::vec3(-3.5f, 0.0f, 0.0f));
    // Measured from centre to centre this mob is farther, 3.5 against 3.0. The added unit of
    // radius brings it to 2.5, so it wins only if the size of the body counts. A range of 2
    // reaches neither mob.
    big->hit_radius = Mob::BASE_HIT_RADIUS + 1.0f;
    EXPECT_FALSE(player->target_nearest(2.0f));
    EXPECT_TRUE(player->target_nearest(10.0f));
    EXPECT_EQ(player->target.get(), big);
    (void)near;
}

// Counts its uses and does nothing else. It joins the group on entering the tree, so a test only
// has to add it to the world.
struct Lever : Node3D, Interactable {
    explicit Lever(float r) : Node3D("Lever"), r_(r) {}
    float reach() const override { return r_; }
    void interact() override { ++used; }
    void enter_tree() override { add_to_group("interactables"); }
    int used = 0;
    float r_;
};

TEST_F(Controller, InteractUsesTheNearestObjectWithinItsReachAndSlack) {
    auto* near = world->add_child(std::make_unique<Lever>(1.0f));
    near->set_position(player->global_position() + glm::vec3(2.1f, 0.0f, 0.0f));
    auto* far = world->add_child(std::make_unique<Lever>(1.0f));
    far->set_position(player->global_position() + glm::vec3(5.0f, 0.0f, 0.0f));
    press("interact");
    release("interact");
    EXPECT_EQ(near->used, 1);
    EXPECT_EQ(far->used, 0);
    // With a reach of 1.0, the object was used at 2.1 and must be ignored at 2.3, so the slack
    // lies between 1.1 and 1.3.
    near->set_position(player->global_position() + glm::vec3(2.3f, 0.0f, 0.0f));
    press("interact");
    release("interact");
    EXPECT_EQ(near->used, 1);
}

TEST_F(Controller, FollowingSaysWhoAndMovingCutsIt) {
    auto* mate = world->make_child<RemotePlayer>("Mate");
    mate->display_name = "Nube";
    mate->set_position(player->global_position() + glm::vec3(8.0f, 0.0f, 0.0f));
    // Called for its side effect: the first call connects the collector, and a message sent before
    // that would be lost.
    messages();
    player->follow(mate);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "Seguís a Nube (moverte lo corta)");
    run(0.2);
    EXPECT_EQ(player->state, "run");
    // Time enough to close the 8 units; the player then stands idle within 2.6 units of the one it
    // follows.
    run(2.0);
    EXPECT_EQ(player->state, "idle");
    EXPECT_LT(glm::length(flat_pos() - glm::vec3(mate->global_position().x, 0.0f, mate->global_position().z)), 2.6f);
    Input::instance().press_action("move_back");
    run(DT);
    Input::instance().release_action("move_back");
    EXPECT_EQ(player->following.get(), nullptr);
}

}  // namespace

namespace {

// Adds no player in its set-up, so that the one built from the scene is the first in the player
// group.
class PlayerScene : public virla::test::PlayerWorld {};

TEST_F(PlayerScene, TheAppearancesSceneHoldsTheNamedParts) {
    SceneRegistry registry;
    Player::register_scene(registry);
    const std::string path(GameState::APPEARANCES[0].scene);
    ASSERT_TRUE(registry.has(path));
    auto built = registry.build(path);
    ASSERT_NE(built, nullptr);
    for (const char* child : {"Model", "EquipmentView", "Combat", "Silhouette", "Shape"})
        EXPECT_NE(built->find_child(child), nullptr) << child;
    // Ownership passes from the built node to a Player pointer and on to the world. The cast is
    // not checked at run time, so it relies on the scene's root being a Player.
    auto* p = world->add_child(std::unique_ptr<Player>(static_cast<Player*>(built.release())));
    p->set_position({60.0f, 0.0f, 0.0f});
    // The links between the parts are read only after the player has entered the tree and run some
    // frames.
    run(0.2);
    EXPECT_EQ(tree.first_node_in_group("player"), p);
    ASSERT_NE(p->combat, nullptr);
    EXPECT_EQ(p->combat->player.get(), p);
    EXPECT_EQ(p->combat->hp, p->combat->hp_max());
    EXPECT_NE(p->find_child("Companion"), nullptr);
    // The armour hangs on the body's own rig, which exists only once the body is in the tree.
    auto* gear = dynamic_cast<EquipmentController*>(p->find_child("EquipmentController"));
    ASSERT_NE(gear, nullptr);
    ASSERT_NE(p->model->skeleton(), nullptr);
    EXPECT_EQ(gear->skeleton, p->model->skeleton());
}

}  // namespace
