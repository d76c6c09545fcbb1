#include "game/character/character_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "engine/anim/skin.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/weak_ref.h"
#include "game/character/skeleton_modifiers.h"

namespace virla {
namespace {

// Tests look up Roll, Sword_Attack and Sword_Attack2 by these exact spellings under "warrior/", so
// renaming an entry here breaks them.
const std::vector<std::string> SECOND_PACK_CLIPS{"Roll",        "Death",        "PickUp",       "Walk",
                                                 "Run",         "Run_Weapon",   "Run_Holding",  "Bow_Shoot",
                                                 "Sword_Attack", "Sword_Attack2", "Dagger_Attack"};

// A small clip that moves the hips and turns the hips and the left arm.
ClipPtr stand_in_clip(const std::string& name) {
    auto c = std::make_shared<Clip>(name, 1.0f);
    ClipTrack* pos = c->add_track("Hips", TrackKind::POSITION);
    pos->insert_key(0.0f, glm::vec3(0, 0.5f, 0));
    // The hips drift by 0.3 in x and 0.4 in z. Without that drift the check that clips are pinned
    // in place would pass even if nothing pinned them.
    pos->insert_key(1.0f, glm::vec3(0.3f, 0.52f, 0.4f));
    ClipTrack* hips = c->add_track("Hips", TrackKind::ROTATION);
    hips->insert_key(0.0f, glm::quat(1, 0, 0, 0));
    hips->insert_key(1.0f, glm::angleAxis(0.3f, glm::vec3(0, 1, 0)));
    // A single key holds the arm at 0.8 rad. It also gives the guard clip a left arm to take the
    // shield pose from, which the build test expects not to be empty.
    c->add_track("LeftUpperArm", TrackKind::ROTATION)->insert_key(0.0f, glm::angleAxis(0.8f, glm::vec3(0, 0, 1)));
    return c;
}

// The clips every model of these tests plays, whatever the art set holds: one take per
// library, the second pack's clips in its three libraries and one attack in "ual".
ClipLibraryPtr stand_in_library(const std::string& key) {
    // Each call returns a new library, so pointer equality with the registry in the tests means
    // that one loaded object is being reused.
    auto lib = std::make_shared<ClipLibrary>(key);
    if (key == "warrior" || key == "ranger" || key == "rogue") {
        for (const auto& n : SECOND_PACK_CLIPS) lib->add(n, stand_in_clip(n));
    } else if (key == "ual") {
        lib->add("Sword_Attack", stand_in_clip("Sword_Attack"));
    } else {
        lib->add("rolvex_take", stand_in_clip("rolvex_take"));
    }
    return lib;
}

// The rig under a model: the humanoid bones that clips and grips name, and the skinned body.
std::unique_ptr<Node3D> make_rig() {
    auto rig = std::make_unique<Node3D>("Rig");
    auto* sk = rig->make_child<Skeleton3D>("GeneralSkeleton");
    // Parents must come before their children: the loop below looks up the parent while bones are
    // still being added.
    const std::vector<std::pair<std::string, std::string>> bones{
        {"Hips", ""},
        {"Spine", "Hips"},
        {"Chest", "Spine"},
        {"UpperChest", "Chest"},
        {"Neck", "UpperChest"},
        {"Head", "Neck"},
        {"LeftShoulder", "UpperChest"},
        {"LeftUpperArm", "LeftShoulder"},
        {"LeftLowerArm", "LeftUpperArm"},
        {"LeftHand", "LeftLowerArm"},
        {"RightShoulder", "UpperChest"},
        {"RightUpperArm", "RightShoulder"},
        {"RightLowerArm", "RightUpperArm"},
        {"RightHand", "RightLowerArm"},
        {"LeftUpperLeg", "Hips"},
        {"LeftLowerLeg", "LeftUpperLeg"},
        {"LeftFoot", "LeftLowerLeg"},
        {"LeftToes", "LeftFoot"},
        {"RightUpperLeg", "Hips"},
        {"RightLowerLeg", "RightUpperLeg"},
        {"RightFoot", "RightLowerLeg"},
        {"RightToes", "RightFoot"},
    };
    for (const auto& [name, parent] : bones) {
        const int b = sk->add_bone(name);
        if (!parent.empty()) sk->set_bone_parent(b, sk->find_bone(parent));
        // The root rests at 0.5, the height of the first hips key in the clips. Every other bone
        // is offset 0.08 upward, legs included, because the tests rely on bone names and parents,
        // not on human proportions.
        sk->set_bone_rest(b, glm::translate(glm::mat4(1.0f), glm::vec3(0, parent.empty() ? 0.5f : 0.08f, 0)));
    }
    sk->reset_bone_poses();
    sk->make_child<SkinnedMesh3D>("Body");
    return rig;
}

// Gtest builds a new fixture for each test, so the tree, the signal records and the model pointer
// start fresh. Within a test they are shared: `m` is the latest model made, while `acted` and
// `impacts` add up the signals of every model made so far.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The source ignores the path it is handed and answers by key alone, so no asset file has
        // to exist.
        CharacterModel::ANIM_LIBRARIES.set_source(
            [](const std::string& key, const std::string&) { return stand_in_library(key); });
        // Model time is the tree's simulated time in rounded milliseconds. Time windows therefore
        // depend on the frames a test runs and not on how fast the machine is.
        CharacterModel::clock_msec = [this] { return static_cast<std::int64_t>(std::llround(tree.time() * 1000.0)); };
    }
    // These are statics that outlive the fixture, and the clock captures `this`, so leaving it set
    // would give the next user a dangling pointer. The tree and its models are destroyed after
    // this, as members of the fixture.
    void TearDown() override {
        CharacterModel::ANIM_LIBRARIES.set_source(nullptr);
        CharacterModel::clock_msec = nullptr;
        CharacterModel::debug_grip.reset();
    }

    // A body with its model, preset before it enters the scene.
    CharacterModel& make(const std::function<void(CharacterModel&)>& preset = {}) {
        // The order matters. The model builds itself on entering the scene, so the rig must
        // already be its child and the preset already applied when the body joins the tree.
        // Signals are connected after that, so anything emitted while building is not recorded.
        // The tree owns the body and `m` is a plain pointer; models made earlier stay in the tree
        // and keep receiving frames.
        auto body = std::make_unique<Node3D>("Kitten");
        auto model = std::make_unique<CharacterModel>();
        model->add_child(make_rig());
        if (preset) preset(*model);
        m = body->add_child(std::move(model));
        tree.root()->add_child(std::move(body));
        m->acted.connect([this](const std::string& a) { acted.push_back(a); });
        m->attack_impact.connect([this] { ++impacts; });
        return *m;
    }
    void run(double seconds, double dt = 1.0 / 60.0) {
        // Rounding to a whole number of frames keeps floating-point error from dropping one: 0.1 s
        // at 1/60 is 6 frames, 0.65 s is 39.
        const long n = std::lround(seconds / dt);
        for (long i = 0; i < n; ++i) tree.frame(dt);
    }
    // Frames until the model is back in plain locomotion.
    void settle(double limit = 10.0) {
        for (double t = 0.0; t < limit && m->is_busy(); t += 1.0 / 60.0) tree.frame(1.0 / 60.0);
        // A fatal assertion in a helper leaves the helper and not the test, so the caller goes on
        // after this failure. The limit keeps a model that stays busy from hanging the test.
        ASSERT_FALSE(m->is_busy());
    }
    const std::string& bone_of(Node* holder) {
        // The function returns a reference, so the empty result needs static storage. It is
        // returned when the holder's parent is not a bone attachment, or when there is no parent.
        static const std::string none;
        auto* a = dynamic_cast<BoneAttachment3D*>(holder->parent());
        return a ? a->bone_name() : none;
    }

    SceneTree tree;
    CharacterModel* m = nullptr;
    std::vector<std::string> acted;
    int impacts = 0;
};

// Matches the single clip name that stand_in_library gives to every library outside the second
// pack and "ual".
std::string take(const std::string& key) { return key + "/rolvex_take"; }

// ---- Tables and build ----

TEST_F(ModelTest, EveryClipTheTablesNameIsInTheDriver) {
    auto camp = std::make_shared<ClipLibrary>("camp");
    camp->add("Sitting_Idle", stand_in_clip("Sitting_Idle"));
    // Its one clip is called "other", so if this library replaced the table's "idle", the idle
    // take would be missing and the pointer check below would fail.
    auto fake_idle = std::make_shared<ClipLibrary>("idle");
    fake_idle->add("other", stand_in_clip("other"));
    CharacterModel& model = make([&](CharacterModel& c) {
        c.extra_libraries["camp"] = camp;
        c.extra_libraries["idle"] = fake_idle;  // a table key: ignored
    });
    BlendGraph& d = *model.driver();
    std::vector<std::string> names;
    for (const auto& [name, a] : CharacterModel::ACTIONS) names.push_back(a.clip);
    auto add_set = [&](const CharacterModel::ClipSet& s) {
        // Weapon sets may leave entries empty; those are skipped, as an empty name is no clip to
        // look up.
        for (const auto* c : {&s.idle, &s.walk, &s.run, &s.hit, &s.death, &s.dodge})
            if (!c->empty()) names.push_back(*c);
        names.insert(names.end(), s.combo.begin(), s.combo.end());
    };
    for (const auto& [kind, s] : CharacterModel::WEAPON_ANIMS) add_set(s);
    add_set(CharacterModel::SHIELD_ANIMS);
    add_set(CharacterModel::GLOVES_ANIMS);
    names.insert(names.end(), CharacterModel::SHEATHED_GAITS.begin(), CharacterModel::SHEATHED_GAITS.end());
    for (const auto& [plain, fem] : CharacterModel::FEMININE_GAITS) names.push_back(fem);
    names.push_back(CharacterModel::GUARD_CLIP);
    names.push_back(CharacterModel::DEATH.clip);
    names.push_back("camp/Sitting_Idle");
    for (const auto& n : names) EXPECT_TRUE(d.has_clip(n)) << n;

    EXPECT_EQ(CharacterModel::ACTIONS.size(), 23u);
    EXPECT_EQ(CharacterModel::ANIM_LIBRARIES.size(), 70);
    EXPECT_EQ(CharacterModel::ANIM_LIBRARIES.keys().front(), "idle");
    EXPECT_EQ(CharacterModel::ANIM_LIBRARIES.keys()[65], "axe_kick");
    EXPECT_EQ(CharacterModel::ANIM_LIBRARIES.path("idle"), "res://assets/third_party/chatte/anims/idle.fbx");
    EXPECT_EQ(CharacterModel::ANIM_LIBRARIES.path("ranger"), "res://assets/third_party/murvelotan_rpg_anims/ranger.gltf");
    // A key that isn't in the table gives an empty path and a null library; it is not pasted into
    // a file path.
    EXPECT_EQ(CharacterModel::ANIM_LIBRARIES.path("../idle"), "");
    EXPECT_EQ(CharacterModel::ANIM_LIBRARIES.get("nope"), nullptr);
    // 70 table libraries, the extra one and the bow shot.
    EXPECT_EQ(d.library_keys().size(), 72u);
    EXPECT_EQ(d.library("idle"), CharacterModel::ANIM_LIBRARIES.get("idle"));
    EXPECT_EQ(d.library("bow_shot"), CharacterModel::bow_shot_library());
    // The second pack's legs are rewritten; its whole-body clips are shared.
    EXPECT_NE(d.library("warrior"), CharacterModel::ANIM_LIBRARIES.get("warrior"));
    EXPECT_EQ(d.find_clip("warrior/Roll"), CharacterModel::ANIM_LIBRARIES.get("warrior")->get("Roll"));
    EXPECT_NE(d.find_clip("warrior/Sword_Attack"), CharacterModel::ANIM_LIBRARIES.get("warrior")->get("Sword_Attack"));
    // Pinned in place: no clip of the table carries the hips away.
    const ClipTrack* hips = d.find_clip("walk/rolvex_take")->find_track("Hips", TrackKind::POSITION);
    EXPECT_FLOAT_EQ(hips->vector_key(1).x, hips->vector_key(0).x);
    EXPECT_FLOAT_EQ(hips->vector_key(1).z, hips->vector_key(0).z);
}

TEST_F(ModelTest, BuildFindsTheRigAndPlacesHoldersAndModifiers) {
    CharacterModel& model = make();
    ASSERT_NE(model.skeleton(), nullptr);
    EXPECT_EQ(model.skeleton()->name(), "GeneralSkeleton");
    ASSERT_NE(model.body(), nullptr);
    EXPECT_EQ(model.body()->name(), "Body");
    std::vector<std::string> mods;
    for (auto* mod : model.skeleton()->modifiers()) mods.push_back(mod->name());
    // Comparing whole vectors fixes the order of the modifiers as well as their names.
    EXPECT_EQ(mods, (std::vector<std::string>{"RelaxedArms", "ShieldArm"}));
    EXPECT_FALSE(model.shield_arm()->active);
    EXPECT_FALSE(model.shield_arm()->pose().empty());  // the guard clip's left arm
    // Never given a weapon: a sword in the right hand.
    EXPECT_EQ(model.weapon(), "sword");
    EXPECT_EQ(model.grip(), "hold");
    EXPECT_EQ(bone_of(model.hand()), "RightHand");
    EXPECT_NEAR(model.hand()->position().y, 0.08f, 1e-6f);
    EXPECT_EQ(bone_of(model.shield_holder()), "LeftHand");
    EXPECT_NEAR(model.shield_holder()->position().z, -0.07f, 1e-6f);
    EXPECT_EQ(model.state(), CharacterModel::MOVE);
    EXPECT_FALSE(model.is_busy());
    // The conversion needs FxModel to be an accessible base, and fx_node() must lead back to the
    // model itself.
    FxModel* fx = &model;
    EXPECT_EQ(fx->fx_node(), &model);
}

TEST_F(ModelTest, TheDriverGoesWithTheModelWhereverItWasMoved) {
    CharacterModel& model = make();
    // A WeakRef turns false once its node is freed, so the test can ask about the driver's
    // lifetime without touching freed memory.
    WeakRef<BlendGraph> driver = model.driver();
    ASSERT_TRUE(driver);
    // Moved out of the model to another place of the tree.
    driver->reparent(tree.root());
    ASSERT_EQ(driver->parent(), tree.root());
    model.parent()->free_now();
    // Outside the model the driver may be freed some frames after it, so frames run before the
    // check. The case below, with the driver still inside, runs none.
    run(0.1);
    EXPECT_FALSE(driver);
    EXPECT_EQ(tree.root()->find_child("AnimationTree"), nullptr);

    // Still under the model: freed with it at once.
    CharacterModel& second = make();
    WeakRef<BlendGraph> inside = second.driver();
    second.parent()->free_now();
    EXPECT_FALSE(inside);

    // Taken out with remove_child: the holder owns it and frees it.
    CharacterModel& third = make();
    // Ownership passes to `held`. The model must then leave the driver alone when it dies, or the
    // node would be freed twice.
    std::unique_ptr<Node> held = third.remove_child(third.driver());
    WeakRef<Node> taken = held.get();
    third.parent()->free_now();
    run(0.1);
    ASSERT_TRUE(taken);
    held.reset();
    EXPECT_FALSE(taken);

    // Never in a scene, so never built: nothing to free.
    auto unbuilt = std::make_unique<CharacterModel>();
    unbuilt->add_child(make_rig());
    EXPECT_EQ(unbuilt->driver(), nullptr);
    unbuilt.reset();
}

TEST_F(ModelTest, PresetSheathedCarriesOnTheBackWithPlainGaits) {
    // Set before the model enters the scene, so this covers the build choosing the back grip by
    // itself, without a call to set_sheathed().
    CharacterModel& model = make([](CharacterModel& c) { c.sheathed = true; });
    EXPECT_EQ(model.grip(), "back");
    EXPECT_EQ(bone_of(model.hand()), "UpperChest");
    EXPECT_EQ(bone_of(model.shield_holder()), "UpperChest");
    model.set_weapon("bow");
    model.set_feminine(true);
    // While sheathed, the bow's own gaits give way to the feminine ones. Once drawn, the bow set
    // wins over the feminine gaits, as the check after set_sheathed(false) shows.
    EXPECT_EQ(model.gait_clips()[1], take("fem_walk"));
    model.set_sheathed(true);  // unchanged: nothing happens
    EXPECT_EQ(model.grip(), "back");
    model.set_sheathed(false);
    EXPECT_EQ(model.gait_clips(), (std::array<std::string, 3>{take("bow_idle"), take("bow_walk"), take("bow_run")}));
    EXPECT_EQ(model.grip(), "hold");
    EXPECT_EQ(bone_of(model.hand()), "LeftHand");
    // The developer grip overrides every kind but "back".
    CharacterModel::debug_grip = CharacterModel::DebugGrip{{0, 0, 0}, {0.5f, 0, 0}};
    model.set_weapon("staff");
    EXPECT_EQ(bone_of(model.hand()), "RightHand");
    EXPECT_NEAR(model.hand()->position().x, 0.5f, 1e-6f);
    model.set_dual(true, "bow");
    // A bow can't be the off-hand weapon, so the request falls back to a sword.
    EXPECT_EQ(model.dual_kind(), "sword");
}

// Filled by position, with five bools in a row. Swapping two of them still compiles and silently
// tests another combination.
struct SetCase {
    std::string weapon;
    bool shield, dual, gloves, sheathed, feminine;
    std::array<std::string, 3> gaits;
    std::string first_attack, death;
    double length;
};

TEST_F(ModelTest, TheSetInForceFollowsWeaponOffHandGlovesAndSheathing) {
    const std::array<std::string, 3> plain{take("idle"), take("walk"), take("run")};
    const std::array<std::string, 3> fem{take("fem_idle"), take("fem_walk"), take("fem_run")};
    const std::array<std::string, 3> shield{take("shield_idle"), take("shield_walk"), take("shield_run")};
    const std::array<std::string, 3> staff{take("staff_idle"), take("staff_walk"), take("staff_run")};
    // The rows record which choice wins. A shield or a second sword brings in the shield set, but
    // sheathing returns the sword to plain gaits and its own attack and death. A sheathed bow
    // changes its gaits yet keeps its shot and death. An axe keeps its set even when dual. Gloves
    // leave the sword at 0.6 s but shorten the staff from 1.0 to 0.9 s.
    const std::vector<SetCase> cases{
        {"sword", false, false, false, false, false, plain, "warrior/Sword_Attack", take("death_back"), 0.6},
        {"sword", false, false, false, false, true, fem, "warrior/Sword_Attack", take("death_back"), 0.6},
        {"sword", true, false, false, false, false, shield, take("shield_slash_1"), take("shield_death"), 0.6},
        {"sword", true, false, false, true, false, plain, "warrior/Sword_Attack", take("death_back"), 0.6},
        {"sword", false, true, false, false, false, shield, take("shield_slash_1"), take("shield_death"), 0.6},
        {"sword", false, false, true, false, false, plain, "warrior/Sword_Attack", take("death_back"), 0.6},
        {"bow", false, false, false, false, true, {take("bow_idle"), take("bow_walk"), take("bow_run")},
         take("bow_shot"), take("bow_death"), 0.75},
        {"bow", false, false, false, true, true, fem, take("bow_shot"), take("bow_death"), 0.75},
        {"staff", false, false, false, false, false, staff, take("staff_attack"), take("staff_death"), 1.0},
        {"staff", false, false, true, false, false, staff, take("staff_attack"), take("staff_death"), 0.9},
        {"axe", false, true, false, false, false, {take("axe_idle"), take("axe_walk"), take("axe_run")},
         take("axe_attack_1"), take("death_back"), 0.7},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const SetCase& c = cases[i];
        SCOPED_TRACE(i);
        CharacterModel& model = make([&](CharacterModel& x) { x.sheathed = c.sheathed; });
        model.set_weapon(c.weapon);
        model.set_dual(c.dual, c.weapon);
        model.set_shield(c.shield);
        model.set_gloves(c.gloves);
        model.set_feminine(c.feminine);
        EXPECT_EQ(model.gait_clips(), c.gaits);
        EXPECT_NEAR(model.attack_length(), c.length, 1e-6);
        model.attack();
        EXPECT_EQ(model.attack_clip(), c.first_attack);
        // Three frames let the attack state begin, so die() here also cuts into a running attack.
        run(0.05);
        model.die();
        EXPECT_EQ(model.death_clip(), c.death);
        run(0.05);
        EXPECT_TRUE(model.is_dead());
    }
}

TEST_F(ModelTest, GaitSmoothsTowardItsGoalWithoutOvershoot) {
    CharacterModel& model = make();
    model.set_gait(2.0f);
    EXPECT_FLOAT_EQ(model.gait(), 2.0f);
    tree.frame(0.1);
    // After 0.1 s the gait has covered 1 - e^-1 of the way, a rate of 10 per second: 2.0 * 0.632
    // is about 1.264. The exponential form approaches the goal without passing it, even with the
    // longer frames below.
    EXPECT_NEAR(model.smoothed_gait(), 2.0 * (1.0 - std::exp(-1.0)), 1e-4);
    for (int i = 0; i < 60; ++i) {
        tree.frame(0.05);
        EXPECT_LE(model.smoothed_gait(), 2.0f);
    }
    EXPECT_NEAR(model.smoothed_gait(), 2.0f, 1e-3f);
    // The second argument skips the smoothing, so the new value shows before any frame runs.
    model.set_gait(1.0f, true);
    EXPECT_FLOAT_EQ(model.smoothed_gait(), 1.0f);
    // Rest clip: it plays as the idle and the arms stay unrelaxed.
    CharacterModel& seated = make([](CharacterModel& c) {
        auto camp = std::make_shared<ClipLibrary>("camp");
        camp->add("Sitting_Idle", stand_in_clip("Sitting_Idle"));
        c.extra_libraries["camp"] = camp;
        c.rest_clip = "camp/Sitting_Idle";
    });
    // Both models are in the tree, so this one run also brings the first model's arms to their
    // value for gait 1.
    run(1.0);
    EXPECT_EQ(seated.gait_clips()[0], "camp/Sitting_Idle");
    EXPECT_FLOAT_EQ(seated.relaxed_arms()->influence, 0.0f);
    EXPECT_GT(model.relaxed_arms()->influence, 0.45f);  // walking: about half
    EXPECT_LT(model.relaxed_arms()->influence, 0.55f);
}

// ---- Attacks ----

TEST_F(ModelTest, ComboAdvancesWithinTheWindowAndRestarts) {
    CharacterModel& model = make();
    const std::vector<std::string> want{"warrior/Sword_Attack", "warrior/Sword_Attack2", "ual/Sword_Attack",
                                        "warrior/Sword_Attack"};
    for (size_t i = 0; i < want.size(); ++i) {
        model.attack();
        EXPECT_EQ(model.attack_clip(), want[i]) << i;
        // The flag is read both during the attack and after it ends, since the end of the last
        // attack must not clear it.
        EXPECT_EQ(model.last_in_combo(), i == 2) << i;
        settle();
        EXPECT_EQ(model.last_in_combo(), i == 2) << i;
    }
    EXPECT_EQ(acted, std::vector<std::string>(4, "attack"));
    // The fourth attack was step one again, so a press inside the window would give Sword_Attack2.
    // Getting the first clip shows that the pause ended the combo.
    run(0.65);  // the end is seen one frame after the graph left the state
    model.attack();
    EXPECT_EQ(model.attack_clip(), want[0]);
    settle();
    model.attack();
    EXPECT_EQ(model.attack_clip(), want[1]);
    settle();
    // Setting the weapon it already has still restarts the combo; otherwise the third clip would
    // follow here.
    model.set_weapon("sword");
    model.attack();
    EXPECT_EQ(model.attack_clip(), want[0]);
}

TEST_F(ModelTest, PressesWhileBusyAreIgnored) {
    CharacterModel& model = make();
    model.attack();
    // No frame has run, so the graph is still in its move state. The pending request alone must
    // make the model busy, or the press would count twice.
    model.attack();  // in the gap before the attack state
    EXPECT_TRUE(model.is_busy());
    run(0.1);
    EXPECT_TRUE(model.is_attacking());
    model.attack();
    EXPECT_EQ(acted.size(), 1u);
    settle();
    model.play_action("power_up");
    run(0.1);
    model.attack();
    model.die();
    run(0.3);
    model.attack();
    model.play_action("hit");
    // play_clip() emits no `acted` signal even when accepted, so for this call the proof is that
    // the model is still dead.
    model.play_clip("walk/rolvex_take", 1.0);
    EXPECT_EQ(acted, (std::vector<std::string>{"attack", "power_up"}));
    EXPECT_TRUE(model.is_dead());
}

struct ImpactCase {
    std::string weapon;
    bool shield, gloves;
    double at;  // seconds after the attack state begins
};

TEST_F(ModelTest, ImpactFiresOnceAtItsFractionWhateverTheFrameTimes) {
    const std::vector<double> frames{0.016, 0.033, 0.007, 0.05, 0.021, 0.012, 0.04, 0.0166, 0.029};
    // Each time is the attack length times a fraction: sword 0.6 * 0.45 = 0.27, bow 0.75 * 0.5 =
    // 0.375, staff with gloves 0.9 * 0.45 = 0.405. A change of length in the model's tables moves
    // these values too.
    const std::vector<ImpactCase> cases{{"sword", false, false, 0.27}, {"bow", false, false, 0.375},
                                        {"staff", false, false, 0.45}, {"axe", false, false, 0.315},
                                        {"sword", true, false, 0.27},  {"staff", false, true, 0.405}};
    for (size_t start = 0; start < 3; ++start) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.weapon + " from frame " + std::to_string(start));
            CharacterModel& model = make();
            model.set_weapon(c.weapon);
            model.set_shield(c.shield);
            model.set_gloves(c.gloves);
            // The counter is shared with the models of earlier cases, so it restarts for each one.
            impacts = 0;
            model.attack();
            double counted = 0.0, at = -1.0, last = 0.0;
            // The loop goes on after the impact until the model is free again, so a second impact
            // would be counted. The cap of 200 frames ends a case in which none comes.
            for (size_t i = start; i < start + 200 && !(at >= 0.0 && !model.is_busy()); ++i) {
                const double dt = frames[i % frames.size()];
                // Sampled before the frame, so time counts from the first frame that starts in the
                // attack state. The gap between the press and that state is left out.
                const bool counts = model.is_attacking();
                tree.frame(dt);
                if (counts) counted += dt;
                if (impacts == 1 && at < 0.0) {
                    at = counted;
                    last = dt;
                }
            }
            EXPECT_EQ(impacts, 1);
            // Together these two checks demand the first frame that reaches the moment. For the
            // sword, 0.25 s counted plus a frame of 0.04 gives 0.29: at least 0.27, while 0.25 was
            // still short of it. The 1e-9 absorbs summing error.
            EXPECT_GE(at, c.at - 1e-9);
            EXPECT_LT(at - last, c.at);
        }
    }
}

TEST_F(ModelTest, AnInterruptedAttackSignalsNoImpact) {
    CharacterModel& model = make();
    model.attack();
    // Two frames are about 0.033 s, well before the sword's impact at 0.27 s, so the hit reaction
    // comes first.
    run(2.0 / 60.0);
    ASSERT_TRUE(model.is_attacking());
    model.play_action("hit");  // a technique or a hit reaction cuts it short
    run(0.05);
    EXPECT_TRUE(model.is_in_action());
    settle();
    EXPECT_EQ(impacts, 0);
    // The window counts from the interruption: about 0.5 s ago, so the combo goes on.
    model.attack();
    EXPECT_EQ(model.attack_clip(), "warrior/Sword_Attack2");
    run(0.1);
    model.die();
    // Long enough to pass the moment the second attack would have landed, had death not cut it off
    // after 0.1 s.
    run(1.0);
    EXPECT_EQ(impacts, 0);
}

TEST_F(ModelTest, AttackSpeedRetimesTheSlot) {
    CharacterModel& model = make();
    model.set_attack_speed(1.5f);
    // Length is divided by speed: 0.6 / 1.5 = 0.4. The request for 0.05 is raised to the minimum
    // of 0.1, which gives 0.6 / 0.1 = 6 s.
    EXPECT_NEAR(model.attack_length(), 0.4, 1e-6);
    model.set_attack_speed(0.05f);
    EXPECT_FLOAT_EQ(model.attack_speed(), 0.1f);
    EXPECT_NEAR(model.attack_length(), 6.0, 1e-5);
    model.attack();
    run(5.5);
    EXPECT_TRUE(model.is_attacking());
    // A change during the attack takes effect on the running clip.
    model.set_attack_speed(1.0f);
    run(0.2);
    EXPECT_FALSE(model.is_attacking());
    EXPECT_EQ(impacts, 1);
}

TEST_F(ModelTest, BowDrawnFromTheBackReturnsAfterTheGrace) {
    CharacterModel& model = make([](CharacterModel& c) { c.sheathed = true; });
    model.set_weapon("bow");
    EXPECT_EQ(bone_of(model.hand()), "UpperChest");
    model.attack();
    // The grip changes inside attack(), before any frame, so the bow is already in the hand when
    // the draw begins.
    EXPECT_EQ(model.grip(), "attack");
    EXPECT_EQ(bone_of(model.hand()), "LeftHand");
    settle();
    run(0.1);
    EXPECT_EQ(model.grip(), "attack");
    // The two runs bracket the grace period: the bow is still in hand 0.1 s after the attack and
    // on the back by 0.25 s.
    run(0.15);
    EXPECT_EQ(model.grip(), "back");
    EXPECT_EQ(bone_of(model.hand()), "UpperChest");
}

// ---- Actions ----

TEST_F(ModelTest, ActionsPickTheSetsClipsAndTheirDirection) {
    CharacterModel& model = make();
    model.set_weapon("bow");
    model.play_action("dodge");
    EXPECT_EQ(model.action_clip(), take("bow_dodge"));
    // The float literal is intended: the value is stored as a float, and 0.55f widened to double
    // is not equal to 0.55.
    EXPECT_DOUBLE_EQ(model.action_seconds(), 0.55f);
    EXPECT_EQ(model.current_action(), "dodge");
    model.play_action("hit");  // still in move until the graph runs: allowed
    run(0.1);
    ASSERT_TRUE(model.is_in_action());
    model.play_action("power_up");  // refused during an action
    EXPECT_EQ(model.current_action(), "hit");
    EXPECT_EQ(model.action_clip(), take("bow_hit"));
    settle();

    model.set_weapon("sword");
    // A second sword takes the shield set's gaits and attacks but not its dodge, which stays the
    // roll. With a real shield the dodge becomes shield_dodge.
    model.set_dual(true, "sword");
    model.play_action("dodge");
    EXPECT_EQ(model.action_clip(), "warrior/Roll");
    settle();
    model.set_shield(true);
    model.play_action("dodge");
    EXPECT_EQ(model.action_clip(), take("shield_dodge"));
    settle();
    model.play_action("back_roll");
    EXPECT_EQ(model.action_clip(), "warrior/Roll");
    EXPECT_TRUE(model.action_backward());
    EXPECT_DOUBLE_EQ(model.action_seconds(), 0.5f);
    settle();
    // This action moves the weapon to the attack grip at once, even though the model carries a
    // sword.
    model.play_action("bow_volley");
    EXPECT_EQ(model.grip(), "attack");
    // The refused power_up is absent, while the first dodge stays in the list although the hit
    // replaced it before it played.
    EXPECT_EQ(acted, (std::vector<std::string>{"dodge", "hit", "dodge", "dodge", "back_roll", "bow_volley"}));
}

TEST_F(ModelTest, ActionsEndByThemselvesAndInterruptAttacks) {
    CharacterModel& model = make();
    model.play_action("hit");
    // The two runs bracket the length of the hit reaction: still playing at 0.4 s, over by 0.5 s.
    run(0.4);
    EXPECT_TRUE(model.is_in_action());
    run(0.1);
    EXPECT_FALSE(model.is_in_action());
    EXPECT_EQ(model.state(), CharacterModel::MOVE);
    model.attack();
    run(0.05);
    model.play_action("whirl");
    run(0.05);
    EXPECT_TRUE(model.is_in_action());
    settle();

    model.play_clip("walk/rolvex_take", 0.3);
    EXPECT_EQ(model.current_action(), "clip");
    run(0.1);
    model.play_clip("run/rolvex_take", 1.0);  // refused during an action
    EXPECT_EQ(model.action_clip(), "walk/rolvex_take");
    settle();
    // The name of the last action stays readable after it ends, so it can't be used to tell
    // whether one is running; is_in_action() does that.
    EXPECT_EQ(model.current_action(), "clip");
    model.play_clip("nowhere/clip", 1.0);  // a clip the driver lacks would never end
    run(0.05);
    EXPECT_FALSE(model.is_busy());
    EXPECT_EQ(acted, (std::vector<std::string>{"hit", "attack", "whirl"}));
}

// ---- Hit stop, block, guard, death ----

TEST_F(ModelTest, HitStopFreezesOnceForItsLength) {
    CharacterModel& model = make();
    model.hit_stop();
    // The freeze acts within the call, with no frame in between.
    EXPECT_FALSE(model.driver()->active);
    double t = 0.0;
    bool second = false;
    while (model.frozen() && t < 1.0) {
        tree.frame(0.01);
        t += 0.01;
        if (!second && t >= 0.03 - 1e-9) {
            // Called at 0.03 s. If it restarted the freeze, the end would come near 0.09 s and not
            // 0.06 s, outside the tolerance of one 0.01 s frame plus rounding.
            model.hit_stop();  // does not lengthen the freeze
            second = true;
        }
    }
    EXPECT_NEAR(t, 0.06, 0.011);
    EXPECT_TRUE(model.driver()->active);
}

TEST_F(ModelTest, BlockRaisesTheShieldArmOnlyWithAShieldInHand) {
    CharacterModel& model = make();
    model.block();
    EXPECT_FLOAT_EQ(model.block_left(), 0.0f);
    model.set_shield(true);
    model.set_sheathed(true);
    model.block();
    EXPECT_FLOAT_EQ(model.block_left(), 0.0f);
    model.set_sheathed(false);
    model.block();
    EXPECT_FLOAT_EQ(model.block_left(), CharacterModel::BLOCK_HOLD);
    run(0.1);
    // The arm rises at 22 per second, so 0.1 s gives 1 - e^-2.2, about 0.89.
    EXPECT_NEAR(model.shield_arm()->influence, 1.0 - std::exp(-2.2), 0.02);
    EXPECT_TRUE(model.shield_arm()->active);
    run(1.0);
    EXPECT_LT(model.shield_arm()->influence, 0.001f);
    EXPECT_FALSE(model.shield_arm()->active);
    // During a dodge the arm stays down.
    model.play_action("dodge");
    run(0.05);
    // Compared with the value just before the block and not with zero, as a small remainder of the
    // earlier raise may still be fading.
    const float down = model.shield_arm()->influence;
    model.block();
    run(0.2);
    EXPECT_LE(model.shield_arm()->influence, down);
}

TEST_F(ModelTest, GuardWithAShieldTakesTheArmsOutOfTheRelaxedPose) {
    CharacterModel& model = make();
    model.set_shield(true);
    run(1.0);
    EXPECT_GT(model.relaxed_arms()->influence, 0.99f);
    model.guarding = true;
    run(1.0);
    EXPECT_GT(model.guard_amount(), 0.99f);
    EXPECT_LT(model.relaxed_arms()->influence, 0.05f);
    // `guarding` stays true here, so the falling amount comes from the missing shield alone.
    model.set_shield(false);  // no shield: no guard
    run(1.0);
    EXPECT_LT(model.guard_amount(), 0.01f);
}

TEST_F(ModelTest, DeathHoldsUntilReviveWhichShowsLocomotionAtOnce) {
    CharacterModel& model = make();
    model.set_shield(true);
    model.die();
    run(0.05);
    EXPECT_TRUE(model.is_dead());
    EXPECT_EQ(model.death_clip(), take("shield_death"));
    run(3.0);
    EXPECT_TRUE(model.is_dead());
    model.play_action("hit");
    model.block();
    run(0.1);
    EXPECT_TRUE(model.is_dead());
    EXPECT_FLOAT_EQ(model.shield_arm()->influence, 0.0f);
    model.revive();
    // No frame runs between revive() and these checks, so the return to locomotion must be
    // complete when the call returns, and attack() must be accepted right away.
    EXPECT_EQ(model.state(), CharacterModel::MOVE);
    EXPECT_FALSE(model.is_busy());
    EXPECT_EQ(model.grip(), "hold");
    model.attack();
    EXPECT_EQ(acted, std::vector<std::string>{"attack"});
}

}  // namespace
}  // namespace virla
