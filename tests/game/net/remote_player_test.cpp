// Other players' avatars beside the local player: easing toward their states, death and
// revival, level-ups, pets, seats, skill replays and what mobs can do to them.
#include <algorithm>
#include <cmath>

#include "game/world/sailboat.h"
#include "game/player/player_fixture.h"

#include "core/defs/skill_def.h"
#include "game/menu/character_select_stage.h"
#include "engine/anim/clip_player.h"
#include "engine/input/input_map.h"
#include "game/mobs/mob_foe.h"
#include "game/net/remote_player.h"
#include "game/player/player_projectile.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/point_fx.h"
#include "game/vfx/pooled_fx.h"

namespace virla::test {
namespace {

// Drives RemotePlayer avatars as a session would: a hello record goes into setup, states go into
// apply_state, and run advances the frames in which easing, pets and replayed skills do their
// work. The results are read off the avatar, its model, its pet or the CombatFx it shares with the
// local player's combat. Hellos are built from real character data, so the same reading code is
// exercised as for a true peer. RemotePlayer's hooks are static and outlive a test, so whichever
// code sets one also clears it.
class Avatars : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        add_player({60.0f, 0.0f, 0.0f});
        RemotePlayer::announce = [this](const std::string& line) { announced.push_back(line); };
    }
    void TearDown() override {
        // The hook captures this fixture, so it must be gone before the fixture is.
        RemotePlayer::announce = nullptr;
        PlayerWorld::TearDown();
    }
    // A hello record of a character at a level, wearing a companion when one is named.
    Json record(const std::string& name, int64_t level, const std::string& pet = "") {
        CharacterPtr c = CharacterState::create(cfg(), name);
        c->set_level(cfg(), level);
        if (!pet.empty()) {
            for (const auto& [id, node] : cfg().talents->nodes)
                if (node && node->path == "bow_beast") {
                    c->talents[node->tree][node->id] = 1;
                    break;
                }
            c->inventory.equipped["companion"] = ItemInstance::make(registry->items.get(pet));
        }
        return c->to_dict();
    }
    // The world owns the avatar and the tests only borrow the pointer. The id is fixed, and the
    // account and duel checks below compare against it.
    RemotePlayer* avatar(const Json& rec, const std::string& name = "Nube") {
        auto* r = world->add_child(std::make_unique<RemotePlayer>());
        r->setup("u-nube-0001", name, rec);
        return r;
    }
    // Carries a position and a yaw but no hit points, which counts as alive.
    static Json at(float x, float z, double yaw = 0.0) { return Json{{"p", Json::array({x, 0.0, z})}, {"r", yaw}}; }
    std::vector<std::string> announced;
};

TEST_F(Avatars, TheFirstStatePlacesAtOnceAndLaterOnesEaseAtTwelve) {
    RemotePlayer* r = avatar(record("Nube", 3));
    run(DT);
    // Frames alone do not place an avatar; it waits for a first state with a position.
    EXPECT_FALSE(r->placed());
    r->apply_state(at(10.0f, 4.0f));
    EXPECT_TRUE(r->placed());
    EXPECT_FLOAT_EQ(r->global_position().x, 10.0f);
    EXPECT_FLOAT_EQ(r->global_position().z, 4.0f);
    r->apply_state(at(20.0f, 4.0f, 1.0));
    run(DT);
    // The share of the gap closed in one frame at a rate of 12 per second. With a DT of 1/60 it is
    // 1 - e^-0.2, about 0.18, so x goes from 10 to about 11.8. The yaw closes its gap from 0 to 1
    // by the same share.
    const float share = static_cast<float>(1.0 - std::exp(-12.0 * DT));
    EXPECT_NEAR(r->global_position().x, 10.0f + 10.0f * share, 1e-3f);
    EXPECT_NEAR(r->model()->rotation().y, share * 1.0f, 1e-3f);
    run(2.0);
    // Easing never quite arrives, but after two more seconds the rest is about 10 times e^-24, far
    // below the tolerance.
    EXPECT_NEAR(r->global_position().x, 20.0f, 1e-2f);
    // Broken positions leave the goal where it was.
    r->apply_state(Json{{"p", Json::array({1.0, "x", 2.0})}});
    // The state before has text among its coordinates and this one has two instead of three. Each
    // must be refused whole: taking the valid leading 1.0 would pull the goal's x from 20 to 1.
    r->apply_state(Json{{"p", Json::array({1.0, 2.0})}});
    EXPECT_FLOAT_EQ(r->target_position().x, 20.0f);
}

TEST_F(Avatars, HitPointsDecideDeathAndRevival) {
    RemotePlayer* r = avatar(record("Nube", 3));
    r->apply_state(Json{{"p", Json::array({10.0, 0.0, 0.0})}});
    EXPECT_FALSE(r->is_dead());
    r->apply_state(Json{{"hp", 0}, {"hm", 90}});
    EXPECT_TRUE(r->is_dead());
    run(DT);  // a body made this frame falls once it is built
    EXPECT_TRUE(r->model()->is_dead());
    // The maximum comes from the hm field of the same state that reported the death.
    EXPECT_EQ(r->hp_max, 90);
    EXPECT_FALSE(foe::can_take_damage(r));
    run(0.5);
    const std::string clip = r->model()->state();
    r->apply_state(Json{{"hp", 0}});  // still dead: the death is not played again
    EXPECT_EQ(r->model()->state(), clip);
    r->apply_state(Json{{"hp", 30}});
    EXPECT_FALSE(r->is_dead());
    EXPECT_FALSE(r->model()->is_dead());
}

TEST_F(Avatars, AStateWithoutHitPointsIsAlive) {
    RemotePlayer* r = avatar(record("Nube", 3));
    r->apply_state(Json{{"hp", 0}});
    ASSERT_TRUE(r->is_dead());
    r->apply_state(Json{{"hp", 12}});
    EXPECT_FALSE(r->is_dead());
    EXPECT_FALSE(r->model()->is_dead());
    EXPECT_TRUE(foe::can_take_damage(r));
    EXPECT_EQ(foe::account_of(r), "u-nube-0001");
    r->apply_state(Json{{"hp", 0}});
    // Hit points are not remembered from the state before: an empty state after a zero revives, so
    // a dead player's states must keep saying zero.
    r->apply_state(Json::object());
    EXPECT_FALSE(r->is_dead());
}

TEST_F(Avatars, ALevelUpIsCelebratedOnceAndNeverOnTheFirstSetUp) {
    CombatFx* fx = combat->fx;
    // Pillars are compared as a difference, since the effects may already hold some before this
    // test adds its own.
    const int pillars = fx->held<LevelPillar>();
    RemotePlayer* r = avatar(record("Nube", 5));
    EXPECT_EQ(r->level, 5);
    EXPECT_TRUE(announced.empty());
    r->setup(r->user_id, "Nube", record("Nube", 5));
    EXPECT_TRUE(announced.empty());
    // setup compares the new level with the one it held. From 5 to 5 it stays silent, and from 5
    // to 7 it celebrates once, not once for each level gained.
    r->setup(r->user_id, "Nube", record("Nube", 7));
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], "¡Nube subió a nivel 7!");
    EXPECT_EQ(fx->held<LevelPillar>(), pillars + 1);
    r->setup(r->user_id, "Nube", record("Nube", 7));
    EXPECT_EQ(announced.size(), 1u);
}

TEST_F(Avatars, ARecordThatDoesNotReadGivesAFreshCharacterOfThatName) {
    Json broken = record("Nube", 9);
    // Text where a number belongs makes the record unreadable. The avatar must still get a
    // character and a model, with the name handed to setup and level 1 rather than the 9 the
    // record was built with.
    broken["level"] = "nine";
    RemotePlayer* r = avatar(broken, "Nube");
    ASSERT_TRUE(r->character);
    EXPECT_EQ(r->character->name, "Nube");
    EXPECT_EQ(r->character->level, 1);
    ASSERT_NE(r->model(), nullptr);
    bool said = false;
    // Only the start of the line is compared, because the reader's own error text follows the
    // colon.
    for (const auto& [level, line] : lines)
        said = said || line.rfind("[online] no se pudo leer el personaje de Nube: ", 0) == 0;
    EXPECT_TRUE(said);
}

TEST_F(Avatars, TheSameCompanionKeepsItsPetAndAnotherReplacesIt) {
    RemotePlayer* r = avatar(record("Nube", 20, "companion_t1_ferret"));
    RemotePet* first = r->pet();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->model_id, registry->items.get("companion_t1_ferret")->companion.model);
    // The pointer will show that the pet was kept; the side shows that a repeated setup does not
    // alter it either.
    const float side = first->side;
    r->setup(r->user_id, "Nube", record("Nube", 20, "companion_t1_ferret"));
    EXPECT_EQ(r->pet(), first);
    EXPECT_EQ(r->pet()->side, side);
    // The model tells the new pet from the old one; an address could not, since freed memory may
    // be used again.
    r->setup(r->user_id, "Nube", record("Nube", 20, "companion_t0_chick"));
    ASSERT_NE(r->pet(), nullptr);
    EXPECT_EQ(r->pet()->model_id, registry->items.get("companion_t0_chick")->companion.model);
    r->setup(r->user_id, "Nube", record("Nube", 20));
    run(DT);
    EXPECT_EQ(r->pet(), nullptr);
}

TEST_F(Avatars, ThePetWalksToItsSpotBehindAndBesideTheAvatar) {
    RemotePlayer* r = avatar(record("Nube", 20, "companion_t1_ferret"));
    r->apply_state(at(70.0f, 0.0f));
    RemotePet* pet = r->pet();
    ASSERT_NE(pet, nullptr);
    run(1.0);
    EXPECT_LT(ground::distance(pet->global_position(), pet->spot()), RemotePet::NEAR + 0.05f);
    // Facing +z, the spot lies behind (lower z) and to the side of the pet.
    EXPECT_LT(pet->spot().z, 0.0f);
    // The pet may keep to either side, so only the size of its offset from the avatar's x of 70 is
    // fixed.
    EXPECT_NEAR(std::abs(pet->spot().x - 70.0f), RemotePet::SIDE_STEP, 1e-3f);
    // A step of the avatar: the pet walks at most its speed, with the walk clip.
    r->apply_state(at(74.0f, 0.0f));
    // By now the avatar has eased through about 99.8 % of its 4 units (1 - e^-6). The pet's own
    // pace is then measured over a single frame.
    run(0.5);
    const glm::vec3 from = pet->global_position();
    run(DT);
    EXPECT_LE(ground::distance(pet->global_position(), from), RemotePet::SPEED * DT + 1e-3f);
    // A model may lack these clips or use one for both, so the check is made only where walking
    // and idling can be told apart.
    if (pet->clips() && !pet->walk_clip().empty() && pet->walk_clip() != pet->idle_clip())
        EXPECT_EQ(pet->clips()->current(), pet->walk_clip());
    run(2.0);
    if (pet->clips() && !pet->idle_clip().empty()) EXPECT_EQ(pet->clips()->current(), pet->idle_clip());
    // A far jump of the avatar: the pet jumps after it and walks the rest.
    r->apply_state(at(400.0f, 0.0f));
    run(DT);
    // Walking from near 74 could add only SPEED times DT in this frame, so passing 100 proves a
    // jump. The avatar itself eases to about 133 if DT is 1/60.
    EXPECT_GT(pet->global_position().x, 100.0f);
    run(8.0);
    EXPECT_LT(ground::distance(pet->global_position(), pet->spot()), RemotePet::NEAR + 0.05f);
}

TEST_F(Avatars, ASeatedAvatarFollowsItsSeatExactlyAndHidesItsPet) {
    RemotePlayer* r = avatar(record("Nube", 20, "companion_t1_ferret"));
    r->apply_state(at(70.0f, 0.0f));
    auto* hull = world->make_child<Node3D>("Hull");
    hull->set_position({80.0f, 0.5f, 5.0f});
    hull->set_rotation({0.0f, 0.7f, 0.0f});
    r->seat = hull;
    r->seat_offset = {0.0f, 0.4f, 1.2f};
    run(DT);
    // The offset is given in the hull's own space and turns with it. The fourth component of 1
    // makes the hull's position count as well as its rotation.
    const glm::vec3 want = glm::vec3(hull->global_transform() * glm::vec4(r->seat_offset, 1.0f));
    EXPECT_NEAR(glm::length(r->global_position() - want), 0.0f, 1e-4f);
    // The avatar sits half a turn from the hull's yaw. remainder folds the difference into the
    // range from -π to π, so angles a full turn apart count as equal.
    EXPECT_NEAR(std::remainder(r->model()->rotation().y - (0.7f + 3.14159265f), 6.2831853f), 0.0f, 1e-4f);
    EXPECT_FALSE(r->pet()->visible());
    r->seat.reset();
    run(DT);
    EXPECT_TRUE(r->pet()->visible());
}

// The replayed projectile skill with its shots' angles about the aim, in degrees.
std::vector<float> shot_angles(CombatFx* fx) {
    std::vector<float> out;
    for (const auto& c : fx->children())
        if (auto* p = dynamic_cast<PlayerProjectile*>(c.get()); p && p->flying()) {
            const glm::vec3 v = p->velocity();
            // With x before z the angle is measured from +z, the aim used in these tests: a shot
            // straight ahead reads 0 and one leaning toward +x is positive.
            out.push_back(std::atan2(v.x, v.z) * 180.0f / 3.14159265f);
        }
    // The order of the children says nothing about the spread, so the angles are sorted before the
    // tests compare them by index.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Avatars, AProjectileSkillSpreadsItsShotsEvenlyAroundTheAim) {
    std::shared_ptr<SkillDef> skill;
    // Whichever projectile skill comes last will do, since the fields that shape the spread are
    // overridden below.
    for (const auto& [id, s] : registry->skills)
        if (s->type == "projectile") skill = s;
    ASSERT_TRUE(skill);
    // show_skill finds the skill by its id in the registry, so the shared definition itself is
    // changed and this copy puts it back at the end.
    const SkillDef saved = *skill;
    skill->count = 3;
    // Three shots over 30 degrees leave 30 / (3 - 1) = 15 between neighbours, hence -15, 0 and 15.
    skill->spread = 30.0;
    // Homing would bend the paths, and the angles are read only after the shots are in flight.
    skill->homing = 0.0;
    RemotePlayer* r = avatar(record("Nube", 20));
    r->apply_state(at(70.0f, 0.0f));
    r->show_skill(skill->id, {0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(shot_angles(combat->fx).empty()) << "the shots wait for the hit delay";
    run(skill->hit_delay + 2 * DT);
    const std::vector<float> angles = shot_angles(combat->fx);
    ASSERT_EQ(angles.size(), 3u);
    EXPECT_NEAR(angles[0], -15.0f, 0.5f);
    EXPECT_NEAR(angles[1], 0.0f, 0.5f);
    EXPECT_NEAR(angles[2], 15.0f, 0.5f);
    *skill = saved;
}

// Counts active effects only, because fx may hold others of the same type that are not playing.
template <class T>
int playing(CombatFx* fx) {
    int n = 0;
    for (const auto& c : fx->children())
        if (auto* e = dynamic_cast<T*>(c.get()); e && e->active) ++n;
    return n;
}

TEST_F(Avatars, EachKindOfSkillIsReplayedWithItsOwnEffectAtItsOwnTime) {
    // Picks by what a skill does rather than by id, so the test needs the game data to hold at
    // least one of each kind. The pointer stays owned by the registry.
    auto find = [&](auto&& want) -> const SkillDef* {
        for (const auto& [id, s] : registry->skills)
            if (want(*s)) return s.get();
        return nullptr;
    };
    RemotePlayer* r = avatar(record("Nube", 30));
    r->apply_state(at(70.0f, 0.0f));
    run(DT);
    CombatFx* fx = combat->fx;
    // A burning cone: two crossed slashes, the second 0.06 s after the first, both before the hit.
    const SkillDef* cone = find([](const SkillDef& s) { return s.type == "area" && s.burns() && s.angle < 360.0; });
    ASSERT_NE(cone, nullptr);
    r->show_skill(cone->id, {0.0f, 0.0f, 1.0f});
    // The first slash starts 0.19 s before the hit but never before the cast: a hit delay of 0.3 s
    // gives 0.11 s, and one of 0.1 s gives 0.
    const double first = std::max(0.0, cone->hit_delay - 0.19);
    if (first > 2 * DT) {
        run(first - 2 * DT);
        EXPECT_EQ(playing<SlashArc>(fx), 0);
    }
    // After the quiet check this lands one frame past the start, as first - 2 DT + 3 DT is first +
    // DT. A wait too short for that check gets a single frame.
    run(first > 2 * DT ? 3 * DT : DT);
    EXPECT_EQ(playing<SlashArc>(fx), 1);
    run(0.06);
    EXPECT_EQ(playing<SlashArc>(fx), 2);
    run(1.5);
    // A support skill: a seal on the avatar at once.
    const SkillDef* aid = find([](const SkillDef& s) { return s.is_support() && s.tree != "staff"; });
    // The pick leaves out the staff tree, so the seal is expected here only of support skills from
    // other trees.
    ASSERT_NE(aid, nullptr);
    r->show_skill(aid->id, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(playing<MagicSeal>(fx), 1);
    run(1.5);
    // A dash: the wind streak at once.
    const SkillDef* dash = find([](const SkillDef& s) { return s.type == "dash"; });
    ASSERT_NE(dash, nullptr);
    r->show_skill(dash->id, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(playing<WindDash>(fx), 1);
    run(1.5);
    // A leap: the ground slam once the leap lands.
    const SkillDef* leap = find([](const SkillDef& s) { return s.type == "leap"; });
    ASSERT_NE(leap, nullptr);
    r->show_skill(leap->id, {0.0f, 0.0f, 1.0f});
    // Stops two frames short of landing and then crosses it with three more, which pins the slam
    // to that short span. max guards against a negative time for a very short leap.
    run(std::max(0.0, leap->leap_seconds - 2 * DT));
    EXPECT_EQ(playing<GroundSlam>(fx), 0);
    run(3 * DT);
    EXPECT_EQ(playing<GroundSlam>(fx), 1);
    run(1.5);
    // A slowing area: the shockwave after the hit delay, not before.
    const SkillDef* nova = find([](const SkillDef& s) { return s.type == "area" && s.slows(); });
    ASSERT_NE(nova, nullptr);
    r->show_skill(nova->id, {0.0f, 0.0f, 1.0f});
    run(std::max(0.0, nova->hit_delay - 2 * DT));
    EXPECT_EQ(playing<Shockwave>(fx), 0);
    run(3 * DT);
    EXPECT_EQ(playing<Shockwave>(fx), 1);
}

TEST_F(Avatars, ReplaysDoNothingForUnknownSkillsOrTheDead) {
    std::shared_ptr<SkillDef> skill;
    for (const auto& [id, s] : registry->skills)
        if (s->type == "projectile") skill = s;
    ASSERT_TRUE(skill);
    RemotePlayer* r = avatar(record("Nube", 20));
    r->apply_state(at(70.0f, 0.0f));
    r->show_skill("no_such_skill", {0.0f, 0.0f, 1.0f});
    // Dying before the hit delay cancels the shots.
    r->show_skill(skill->id, {0.0f, 0.0f, 1.0f});
    r->apply_state(Json{{"hp", 0}});
    // Asked for after death, while the shot before it was cast alive and is still waiting. The
    // empty result below covers both.
    r->show_skill(skill->id, {0.0f, 0.0f, 1.0f});
    run(skill->hit_delay + 2 * DT);
    EXPECT_TRUE(shot_angles(combat->fx).empty());
}

TEST_F(Avatars, ActionsOfAStatePlayOnTheModel) {
    RemotePlayer* r = avatar(record("Nube", 20));
    run(DT);
    r->apply_state(Json{{"p", Json::array({70.0, 0.0, 0.0})}, {"a", Json::array({"attack"})}, {"g", 2.0}});
    run(DT);
    EXPECT_TRUE(r->model()->is_attacking());
    EXPECT_FLOAT_EQ(r->model()->gait(), 2.0f);
    // Lets the attack end first, so that being in an action afterwards can only be due to
    // power_up.
    run(1.5);
    // The unknown name and the number must be skipped one by one, without losing the valid action
    // that follows them.
    r->apply_state(Json{{"a", Json::array({"no_such_action", 7, "power_up"})}, {"s", true}});
    EXPECT_TRUE(r->model()->sheathed);
    run(DT);
    EXPECT_TRUE(r->model()->is_in_action());
    // The last state had no gait, and that reads as 0 rather than keeping the earlier 2.
    EXPECT_FLOAT_EQ(r->model()->gait(), 0.0f);
}

TEST_F(Avatars, TheNameFloatsOverTheAvatarInItsColour) {
    RemotePlayer* r = avatar(record("Nube", 20));
    ASSERT_NE(r->name_label(), nullptr);
    EXPECT_EQ(r->name_label()->text(), "Nube");
    EXPECT_FLOAT_EQ(r->name_label()->position().y, RemotePlayer::NAME_HEIGHT);
    // Drawn over everything, so walls and trees never hide who it is.
    EXPECT_TRUE(r->name_label()->no_depth_test);
    EXPECT_EQ(r->name_label()->font_size(), 40);
    EXPECT_FLOAT_EQ(r->name_label()->pixel_size, 0.006f);
    EXPECT_TRUE(r->is_in_group(RemotePlayer::GROUP));
    RemotePick* pick = nullptr;
    for (const auto& c : r->children())
        if (auto* p = dynamic_cast<RemotePick*>(c.get())) pick = p;
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->player.get(), r);
    // The pick sits on a single layer bit where a query can find it, and its empty mask means it
    // looks for nothing itself.
    EXPECT_EQ(pick->collision_layer(), 8u);
    EXPECT_EQ(pick->collision_mask(), 0u);
}

TEST_F(Avatars, TheAttackButtonOverAnAvatarOpensItsPlayerMenuAndAMoveClickIgnoresIt) {
    RemotePlayer* r = avatar(record("Nube", 20));
    r->apply_state(at(63.0f, 0.0f));
    run(0.2);
    const glm::vec2 over = camera->unproject_position(r->global_position() + glm::vec3(0.0f, 0.75f, 0.0f), player->viewport);
    EXPECT_EQ(player->peer_under(over), r);
    EXPECT_EQ(player->peer_under(over + glm::vec2(300.0f, 0.0f)), nullptr);
    InputMap::instance().action_add_event("attack", InputBinding::mouse(MouseButton::RIGHT));
    std::vector<std::pair<RemotePeer*, glm::vec2>> menus;
    PeerLinks::open_menu = [&](RemotePeer* who, const glm::vec2& where) { menus.emplace_back(who, where); };
    auto right_click = [&] {
        // Press and release both arrive before the next frame, as in a quick click, and the click
        // must still be noticed.
        InputEvent down = InputEvent::mouse_button(MouseButton::RIGHT, true, over);
        InputEvent up = InputEvent::mouse_button(MouseButton::RIGHT, false, over);
        tree.dispatch_input(down);
        tree.dispatch_input(up);
        run(DT);
    };
    right_click();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].first, r);
    EXPECT_EQ(menus[0].second, over);
    // Fighting this very player, the button attacks instead.
    PeerLinks::duel_fighting = [](const std::string& id) { return id.empty() || id == "u-nube-0001"; };
    right_click();
    EXPECT_EQ(menus.size(), 1u);
    PeerLinks::duel_fighting = nullptr;
    // The lambda refers to the local list of menus, so it must not outlive this test.
    PeerLinks::open_menu = nullptr;
    // A move click on it neither walks there nor uses it.
    InputMap::instance().action_add_event("move_click", InputBinding::mouse(MouseButton::LEFT));
    const glm::vec3 from = player->global_position();
    InputEvent down = InputEvent::mouse_button(MouseButton::LEFT, true, over);
    InputEvent up = InputEvent::mouse_button(MouseButton::LEFT, false, over);
    tree.dispatch_input(down);
    tree.dispatch_input(up);
    run(0.5);
    EXPECT_LT(ground::distance(player->global_position(), from), 0.05f);
    // Beside it, the same click walks.
    const glm::vec2 ground_spot = camera->unproject_position(from + glm::vec3(0.0f, 0.0f, 4.0f), player->viewport);
    // This spot lies 4 units along z from the player, clear of the avatar 3 units along x. The
    // clicks are otherwise alike, so what lies under the cursor decides whether the player walks.
    InputEvent down2 = InputEvent::mouse_button(MouseButton::LEFT, true, ground_spot);
    InputEvent up2 = InputEvent::mouse_button(MouseButton::LEFT, false, ground_spot);
    tree.dispatch_input(down2);
    tree.dispatch_input(up2);
    run(0.5);
    EXPECT_GT(ground::distance(player->global_position(), from), 0.5f);
}

TEST_F(Avatars, TheSessionsHooksMakeAvatarsBesideTheLocalPlayer) {
    RemotePlayer::install(Online::get());
    RemotePlayer::make_body = CharacterSelectStage::make_body;
    Online::AvatarHooks& h = Online::avatar_hooks;
    ASSERT_TRUE(h.create);
    Node* made = h.create("u-sol-0002", "Sol", record("Sol", 12, "companion_t1_ferret"));
    auto* r = dynamic_cast<RemotePlayer*>(made);
    ASSERT_NE(r, nullptr);
    // The hook is given no parent; it puts the avatar beside the local player, who must therefore
    // already be in the tree.
    EXPECT_EQ(r->parent(), player->parent());
    EXPECT_EQ(RemotePlayer::of(&tree, "u-sol-0002"), r);
    EXPECT_EQ(r->display_name, "Sol");
    EXPECT_NE(r->pet(), nullptr);
    h.apply_state(r, at(65.0f, 2.0f));
    EXPECT_FLOAT_EQ(r->global_position().x, 65.0f);
    h.setup(r, "Sol", record("Sol", 13));
    EXPECT_EQ(r->level, 13);
    // The second hello wears no companion, and the pet is gone as soon as setup returns, with no
    // frame run.
    EXPECT_EQ(r->pet(), nullptr);
    // The lagoon's boats seat an avatar on their hull and free it again.
    ASSERT_TRUE(LagoonSession::seat_avatar);
    auto* hull = world->make_child<Node3D>("Hull");
    LagoonSession::seat_avatar(r, hull, Sailboat::BOW_SEAT);
    EXPECT_EQ(r->seat.get(), hull);
    EXPECT_EQ(r->seat_offset, Sailboat::BOW_SEAT);
    LagoonSession::seat_avatar(r, nullptr, glm::vec3(0.0f));
    EXPECT_FALSE(r->seat.get());
    // These hooks are static too and would otherwise reach into the next test.
    LagoonSession::seat_avatar = nullptr;
    RemotePlayer::make_body = nullptr;
}

}  // namespace
}  // namespace virla::test
