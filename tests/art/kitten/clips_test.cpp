// The kitten's clip libraries: every name the model's tables and actions play resolves,
// clips stay in place, the idle starts at the rest pose, the guard holds the left arm.
#include <gtest/gtest.h>

#include "art/art.h"
#include "art/art_registry.h"
#include "art/kitten/kitten_clips.h"
#include "art/kitten/kitten_rig.h"
#include "engine/anim/clip_player.h"

namespace virla::art {
namespace {

// The library keys of the model's table, in its order.
const std::vector<std::string> TABLE_KEYS = {
    "idle", "walk", "run", "staff_idle", "staff_walk", "staff_run", "staff_attack", "staff_attack_3", "staff_2h_attack_1",
    "staff_2h_attack_4", "staff_2h_attack_2", "staff_area_1", "staff_2h_attack_3", "staff_2h_attack_5", "staff_cast_1h",
    "staff_cast_2h", "staff_area_2", "hit_small", "death_back", "power_up", "bow_idle", "bow_walk", "bow_run", "bow_draw",
    "bow_aim_idle", "bow_recoil", "bow_aim_walk", "bow_hit", "bow_death", "bow_dodge", "staff_dodge", "staff_hit",
    "staff_death", "shield_dodge", "axe_hit", "fem_idle", "fem_walk", "fem_run", "shield_idle", "shield_walk", "shield_run",
    "shield_block_idle", "shield_block", "shield_impact", "shield_death", "shield_slash_1", "shield_slash_2", "shield_slash_3",
    "shield_slash_4", "shield_slash_5", "shield_attack_1", "shield_attack_2", "shield_attack_3", "shield_attack_4",
    "axe_idle", "axe_walk", "axe_run", "axe_attack_1", "axe_attack_2", "axe_attack_3", "axe_spin_high", "axe_spin_low",
    "axe_jump_attack", "axe_battlecry", "axe_chest_thump", "axe_kick"};

// Named clips of the other libraries that the clip sets, the actions and the rewriting use.
const std::vector<std::pair<std::string, std::string>> NAMED = {
    {"warrior", "Roll"},        {"warrior", "Death"},         {"warrior", "PickUp"},   {"warrior", "Walk"},
    {"warrior", "Run"},         {"warrior", "Run_Weapon"},    {"warrior", "Run_Holding"}, {"warrior", "Sword_Attack"},
    {"warrior", "Sword_Attack2"}, {"ranger", "Bow_Shoot"},    {"ranger", "Roll"},      {"rogue", "Dagger_Attack"},
    {"rogue", "Roll"},          {"ual", "Sword_Attack"}};

// Picks the file by key: "ual" has a path of its own, the three pack names are .gltf files under
// PACK_DIR, and everything else is taken as an .fbx under MAIN_DIR, so "idle" becomes MAIN_DIR +
// "idle.fbx". No key is rejected here; a misspelt one falls through to the last case.
ClipLibraryPtr library_of(const std::string& key) {
    if (key == "ual") return ArtRegistry::clips(KittenClips::UAL);
    if (key == "warrior" || key == "ranger" || key == "rogue")
        return ArtRegistry::clips(std::string(KittenClips::PACK_DIR) + key + ".gltf");
    return ArtRegistry::clips(std::string(KittenClips::MAIN_DIR) + key + ".fbx");
}

// Gathers the single take of each table library, then every clip of the four shared libraries, for
// the tests that check a rule over the whole set. Libraries are dereferenced unchecked, so each
// key must resolve; a missing take goes into the list as it is, and callers must test for null.
std::vector<ClipPtr> every_clip() {
    std::vector<ClipPtr> out;
    for (const auto& k : TABLE_KEYS) out.push_back(library_of(k)->get(KittenClips::TAKE));
    for (const char* k : {"warrior", "ranger", "rogue", "ual"})
        for (const auto& [name, clip] : library_of(k)->clips()) out.push_back(clip);
    return out;
}

class KittenClipsTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests share one registry. Clearing
    // comes first so that entries left by another suite in the same process don't carry over into
    // this one.
    static void SetUpTestSuite() {
        ArtRegistry::clear();
        install();
    }
};

TEST_F(KittenClipsTest, EveryTableKeyAndNamedClipResolves) {
    // Vector equality compares the order as well as the names, so reordering the model's table
    // fails here until TABLE_KEYS follows.
    EXPECT_EQ(KittenClips::main_keys(), TABLE_KEYS);
    for (const auto& k : TABLE_KEYS) {
        auto lib = library_of(k);
        ASSERT_NE(lib, nullptr) << k;
        ASSERT_NE(lib->get("rolvex_take"), nullptr) << k;
        // The minimum length catches a take that resolves but holds next to no animation.
        EXPECT_GT(lib->get("rolvex_take")->length, 0.2f) << k;
    }
    for (const auto& [k, name] : NAMED) {
        auto lib = library_of(k);
        ASSERT_NE(lib, nullptr) << k;
        EXPECT_NE(lib->get(name), nullptr) << k << "/" << name;
    }
    // The same library object every time: the model pins them once for everyone.
    EXPECT_EQ(library_of("idle"), library_of("idle"));
    // A driver resolves the "key/clip" names the actions use.
    ClipPlayer player;
    // The key given here becomes the part before the slash: "hit_small/rolvex_take" is the clip
    // "rolvex_take" in the library added as "hit_small".
    for (const auto& k : TABLE_KEYS) player.add_library(k, library_of(k));
    for (const char* k : {"warrior", "ranger", "rogue", "ual"}) player.add_library(k, library_of(k));
    for (const char* name : {"warrior/Roll", "hit_small/rolvex_take", "power_up/rolvex_take", "staff_attack_3/rolvex_take",
                             "rogue/Dagger_Attack", "staff_2h_attack_2/rolvex_take", "staff_area_1/rolvex_take",
                             "ual/Sword_Attack", "warrior/Sword_Attack2", "staff_attack/rolvex_take",
                             "axe_spin_high/rolvex_take", "axe_spin_low/rolvex_take", "axe_jump_attack/rolvex_take",
                             "axe_attack_3/rolvex_take", "axe_battlecry/rolvex_take", "axe_chest_thump/rolvex_take",
                             "axe_kick/rolvex_take", "staff_cast_1h/rolvex_take", "staff_cast_2h/rolvex_take",
                             "staff_area_2/rolvex_take", "death_back/rolvex_take", "shield_block_idle/rolvex_take"})
        EXPECT_TRUE(player.has_clip(name)) << name;
}

TEST_F(KittenClipsTest, TracksNameRigBonesWithSortedUnitKeys) {
    auto sk = KittenRig::make_skeleton();
    for (const auto& clip : every_clip()) {
        ASSERT_NE(clip, nullptr);
        for (int i = 0; i < clip->track_count(); ++i) {
            const ClipTrack& t = clip->track(i);
            ASSERT_GE(sk->find_bone(t.bone()), 0) << clip->name << " " << t.bone();
            // An empty track must stop the test here, because the last key is read below at
            // key_count() - 1, which would be -1.
            ASSERT_GT(t.key_count(), 0);
            EXPECT_GE(t.key_time(0), 0.0f);
            EXPECT_LE(t.key_time(t.key_count() - 1), clip->length + 1e-4f) << clip->name;
            if (t.kind() == TrackKind::ROTATION) {
                // Rotations must be unit quaternions for the dot products in the other tests to
                // measure an angle.
                for (int k = 0; k < t.key_count(); ++k) ASSERT_NEAR(glm::length(t.rotation_key(k)), 1.0f, 1e-4f);
            }
        }
    }
}

// Movement over the ground must not come from the clips: at every key the hips keep their rest x
// and z. Their height may change, for a crouch or a fall, but stays above 0.05.
TEST_F(KittenClipsTest, ClipsKeepInPlace) {
    const glm::vec3 rest = KittenRig::rest_position(KittenRig::index("Hips"));
    for (const auto& clip : every_clip()) {
        const ClipTrack* hips = clip->find_track("Hips", TrackKind::POSITION);
        ASSERT_NE(hips, nullptr) << clip->name;
        for (int k = 0; k < hips->key_count(); ++k) {
            EXPECT_FLOAT_EQ(hips->vector_key(k).x, rest.x) << clip->name;
            EXPECT_FLOAT_EQ(hips->vector_key(k).z, rest.z) << clip->name;
            EXPECT_GT(hips->vector_key(k).y, 0.05f) << clip->name;
        }
        for (int i = 0; i < clip->track_count(); ++i) {
            if (clip->track(i).kind() == TrackKind::POSITION) {
                // Since no other bone has a position track, clips can't stretch the limbs; bone
                // offsets stay those of the skeleton.
                EXPECT_EQ(clip->track(i).bone(), "Hips") << clip->name;
            }
        }
    }
}

TEST_F(KittenClipsTest, IdleStartsAtTheRestPoseAndEveryGaitLoops) {
    auto sk = KittenRig::make_skeleton();
    ClipPtr idle = library_of("idle")->get("rolvex_take");
    // Without a minimum number of tracks, an almost empty clip would pass the loop below with
    // hardly anything compared.
    ASSERT_GT(idle->track_count(), 10);
    for (int i = 0; i < idle->track_count(); ++i) {
        const ClipTrack& t = idle->track(i);
        const BonePose& rest = sk->bone_rest_pose(sk->find_bone(t.bone()));
        if (t.kind() == TrackKind::ROTATION) {
            // The absolute value is needed because q and -q are the same rotation. For unit
            // quaternions the dot is the cosine of half the angle between them, so 0.99999 allows
            // about half a degree.
            EXPECT_GT(std::abs(glm::dot(t.sample_rotation(0.0f), rest.rotation)), 0.99999f) << t.bone();
        } else if (t.kind() == TrackKind::POSITION) {
            EXPECT_LT(glm::length(t.sample_vector(0.0f) - rest.position), 1e-5f) << t.bone();
        } else {
            EXPECT_LT(glm::length(t.sample_vector(0.0f) - rest.scale), 1e-5f) << t.bone();
        }
    }
    // The idle breathes: the pose halfway is not the rest.
    EXPECT_LT(std::abs(glm::dot(idle->find_track("Chest", TrackKind::ROTATION)->sample_rotation(idle->length * 0.5f),
                                sk->bone_rest_pose(sk->find_bone("Chest")).rotation)),
              0.99995f);
    for (const char* k : {"idle", "walk", "run", "staff_idle", "bow_walk", "shield_run", "axe_idle", "fem_walk", "bow_aim_idle",
                          "shield_block_idle"}) {
        ClipPtr c = library_of(k)->get("rolvex_take");
        EXPECT_TRUE(c->loop) << k;
        // The loop closes: first and last keys agree.
        for (int i = 0; i < c->track_count(); ++i) {
            const ClipTrack& t = c->track(i);
            if (t.kind() != TrackKind::ROTATION) continue;
            // A mismatch between the ends would show as a jump at each repeat. The limit of 0.9999
            // allows about 1.6 degrees. Only rotations are compared, so a loop whose hips end at
            // another height isn't caught here.
            EXPECT_GT(std::abs(glm::dot(t.rotation_key(0), t.rotation_key(t.key_count() - 1))), 0.9999f) << k << " " << t.bone();
        }
    }
    // One-shot clips must not repeat: a looping death, for example, would start over after the
    // fall.
    for (const char* k : {"death_back", "hit_small", "axe_attack_1", "bow_draw", "power_up"})
        EXPECT_FALSE(library_of(k)->get("rolvex_take")->loop) << k;
}

TEST_F(KittenClipsTest, GuardHoldsTheLeftArmFromTimeZeroAndTheBowDrawOutlastsTheShotCut) {
    ClipPtr guard = library_of("shield_block_idle")->get("rolvex_take");
    for (const char* b : {"LeftShoulder", "LeftUpperArm", "LeftLowerArm", "LeftHand"}) {
        const ClipTrack* t = guard->find_track(b, TrackKind::ROTATION);
        ASSERT_NE(t, nullptr) << b;
        // The arm needs a key at the very start, so that the guard pose is already there on the
        // first frame and not only reached later.
        EXPECT_FLOAT_EQ(t->key_time(0), 0.0f) << b;
    }
    // The guard raises the arm: the left hand sits higher and more forward than at rest.
    ClipPlayer player;
    auto sk = KittenRig::make_skeleton();
    Skeleton3D* skp = sk.get();
    player.set_skeleton(skp);
    player.add_library("g", library_of("shield_block_idle"));
    Pose pose;
    // The clip is sampled into a Pose, the Pose is put on the skeleton, and only then does the
    // global pose of the hand include its whole chain of parents. Column 3 of that matrix is the
    // hand's position.
    player.sample_clip(*guard, 0.0f, &pose);
    skp->apply_pose(pose);
    glm::vec3 hand = glm::vec3(skp->bone_global_pose(skp->find_bone("LeftHand"))[3]);
    glm::vec3 rest = glm::vec3(skp->bone_global_rest(skp->find_bone("LeftHand"))[3]);
    EXPECT_GT(hand.y, rest.y + 0.05f);
    EXPECT_GT(hand.z, rest.z + 0.05f);

    EXPECT_GT(library_of("bow_draw")->get("rolvex_take")->length, 0.52f + 0.2f);
    EXPECT_GT(library_of("bow_recoil")->get("rolvex_take")->length, 0.2f);
}

// Finds when the right hand is fastest by cutting the clip into 40 equal slices and comparing the
// distance covered in each. The slices last equally long, so the longest distance is also the
// highest speed. No library is added to the player, because sample_clip takes the clip itself.
TEST_F(KittenClipsTest, SwingsPeakNearTheImpactMoment) {
    // The sword's first combo clip: the right hand moves fastest around 45 % of the clip.
    ClipPtr c = library_of("warrior")->get("Sword_Attack");
    ClipPlayer player;
    auto sk = KittenRig::make_skeleton();
    player.set_skeleton(sk.get());
    Pose pose;
    auto hand_at = [&](float t) {
        player.sample_clip(*c, t, &pose);
        // Bones without a track in the clip must return to rest before each sample; otherwise they
        // could keep a pose set earlier and shift the hand.
        sk->reset_bone_poses();
        sk->apply_pose(pose);
        return glm::vec3(sk->bone_global_pose(sk->find_bone("RightHand"))[3]);
    };
    float best_t = 0.0f, best = 0.0f;
    const float dt = c->length / 40.0f;
    // The condition keeps the second sample of a slice inside the clip. Rounding in the repeated
    // addition may drop the final slice, which doesn't matter for a peak expected in the first
    // half.
    for (float t = 0.0f; t + dt <= c->length; t += dt) {
        float v = glm::length(hand_at(t + dt) - hand_at(t));
        // The peak is credited to the middle of its slice: one starting at 40 % of the clip counts
        // as 41.25 %, as a slice is 2.5 % long.
        if (v > best) best = v, best_t = t + dt * 0.5f;
    }
    // A hand that never moves leaves best_t at 0 and fails this lower bound, so a still clip can't
    // pass.
    EXPECT_GT(best_t / c->length, 0.22f);
    EXPECT_LT(best_t / c->length, 0.5f);
}

}  // namespace
}  // namespace virla::art
