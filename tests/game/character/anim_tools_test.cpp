/*
 * Builds short clips with known keys in memory and checks how AnimTools and
 * CharacterModel::_in_place() rewrite them. blend_stance() turns two poses into a stance with one
 * key per track; steady_legs() and steady_hips() then use such a stance to hold the lower body
 * still while the rest of the clip plays. join_clips() splices the tail of one clip onto another.
 * Some results are cached, some are copies and some are edited in place, so the tests compare
 * pointers as well as keys.
 */
#include "game/character/anim_tools.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "game/character/character_model.h"

namespace virla {
namespace {

// Takes degrees, so the angles in the tests can be added and subtracted by eye.
glm::quat turn(float deg, const glm::vec3& axis) { return glm::angleAxis(glm::radians(deg), axis); }
const glm::vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

// The tolerance applies to the dot product, which is the cosine of half the angle between the
// rotations. The default 1e-4 therefore accepts a difference of about 1.6 degrees.
void expect_quat(const glm::quat& got, const glm::quat& want, float tol = 1e-4f) {
    // q and -q are the same rotation.
    EXPECT_NEAR(std::abs(glm::dot(got, want)), 1.0f, tol) << "got (" << got.w << ", " << got.x << ", " << got.y
                                                          << ", " << got.z << ")";
}
void expect_vec(const glm::vec3& got, const glm::vec3& want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}
// A missing track gives an empty list, so a comparison with expected times fails cleanly instead
// of reading through a null pointer.
std::vector<float> times_of(const Clip& c, const std::string& bone, TrackKind kind) {
    const ClipTrack* t = c.find_track(bone, kind);
    return t ? t->times() : std::vector<float>{};
}

// A clip posing hips and legs at time 0: angles scaled by `k`.
ClipPtr pose_clip(float k, float hips_y) {
    // With k = 2 the hips turn 20 degrees, the left thigh 40 and the right lower leg 60, and the
    // hips sit at x = 0.2.
    auto c = std::make_shared<Clip>("rolvex_take", 1.0f);
    c->add_track("Hips", TrackKind::POSITION)->insert_key(0.0f, glm::vec3(0.1f * k, hips_y, 0.0f));
    c->add_track("Hips", TrackKind::ROTATION)->insert_key(0.0f, turn(10 * k, Y));
    c->add_track("LeftUpperLeg", TrackKind::ROTATION)->insert_key(0.0f, turn(20 * k, X));
    c->add_track("RightLowerLeg", TrackKind::ROTATION)->insert_key(0.0f, turn(30 * k, X));
    return c;
}

TEST(AnimToolsStance, WeightsPickEitherPoseAndMissingBonesAreIdentity) {
    ClipPtr a = pose_clip(1, 0.5f), b = pose_clip(2, 0.7f);
    ClipPtr at0 = AnimTools::blend_stance(a, b, 0.0f);
    ClipPtr at1 = AnimTools::blend_stance(a, b, 1.0f);
    ClipPtr half = AnimTools::blend_stance(a, b, 0.5f);
    expect_vec(AnimTools::first_position(at0.get(), "Hips"), {0.1f, 0.5f, 0});
    expect_vec(AnimTools::first_position(at1.get(), "Hips"), {0.2f, 0.7f, 0});
    // Halfway between the poses: x is (0.1 + 0.2) / 2 = 0.15 and y is (0.5 + 0.7) / 2 = 0.6. The
    // hips turn likewise goes from 10 and 20 to 15 degrees.
    expect_vec(AnimTools::first_position(half.get(), "Hips"), {0.15f, 0.6f, 0});
    expect_quat(AnimTools::first_rotation(at0.get(), "LeftUpperLeg"), turn(20, X));
    expect_quat(AnimTools::first_rotation(at1.get(), "RightLowerLeg"), turn(60, X));
    expect_quat(AnimTools::first_rotation(half.get(), "Hips"), turn(15, Y));
    // In neither clip: the identity, with a track of one key.
    const ClipTrack* toes = half->find_track("LeftToes", TrackKind::ROTATION);
    ASSERT_NE(toes, nullptr);
    EXPECT_EQ(toes->key_count(), 1);
    expect_quat(toes->rotation_key(0), glm::quat(1, 0, 0, 0));
    // Hips position, hips, two thighs, six lower-leg bones.
    EXPECT_EQ(half->track_count(), 10);
    // Equal inputs and weight give back the same object, so a caller that changed a blended stance
    // would change it for others too.
    EXPECT_EQ(AnimTools::blend_stance(a, b, 0.5f), half);
}

class SteadyLegs : public ::testing::Test {
protected:
    void SetUp() override {
        // Blending a pose with itself gives a stance with known values: hips turned 10 degrees
        // about Y, left thigh 20 about X, and the right thigh, which the pose lacks, at the
        // identity.
        stance = AnimTools::blend_stance(pose_clip(1, 0.5f), pose_clip(1, 0.5f), 0.0f);
        swing = std::make_shared<Clip>("Swing", 1.0f);
        ClipTrack* hips = swing->add_track("Hips", TrackKind::ROTATION);
        // The hips turn at three times, so the thighs need a different correction at each of them.
        hips->insert_key(0.0f, turn(0, Y));
        hips->insert_key(0.5f, turn(40, Y));
        hips->insert_key(1.0f, turn(-20, Y));
        ClipTrack* pos = swing->add_track("Hips", TrackKind::POSITION);
        pos->insert_key(0.0f, glm::vec3(0, 0.4f, 0));
        pos->insert_key(1.0f, glm::vec3(1, 0.3f, 2));
        // A foot key away from time 0 shows whether the leg tracks are really replaced; the arm
        // key below shows that the upper body is not.
        swing->add_track("LeftFoot", TrackKind::ROTATION)->insert_key(0.3f, turn(50, X));
        swing->add_track("RightUpperArm", TrackKind::ROTATION)->insert_key(0.2f, turn(33, Z));
        roll = std::make_shared<Clip>("Roll", 0.8f);
        // This clip moves the hips but has no hips rotation track, which is the case steady_hips()
        // has nothing to move for.
        roll->add_track("Hips", TrackKind::POSITION)->insert_key(0.0f, glm::vec3(0, 0.1f, 0));
        attack = std::make_shared<Clip>("Sword_Attack", 1.0f);
        ClipTrack* ah = attack->add_track("Hips", TrackKind::ROTATION);
        ah->insert_key(0.0f, turn(0, Y));
        ah->insert_key(1.0f, turn(60, Y));
        // The spine key falls between the two hips keys, so the times of both tracks have to be
        // merged.
        attack->add_track("Spine", TrackKind::ROTATION)->insert_key(0.5f, turn(20, X));
        source = std::make_shared<ClipLibrary>("warrior");
        source->add("Swing", swing);
        source->add("Roll", roll);
        source->add("Sword_Attack", attack);
    }
    ClipPtr stance, swing, roll, attack;
    ClipLibraryPtr source;
};

TEST_F(SteadyLegs, RewritesLegsKeepsListedClipsAndCaches) {
    // The first list names clips to keep, the second those whose hips are steadied. A clip in
    // both, such as Sword_Attack, is steadied.
    ClipLibraryPtr out = AnimTools::steady_legs(source, stance, {"Roll", "Sword_Attack"}, {"Sword_Attack"});
    ASSERT_EQ(out->size(), 3);
    EXPECT_EQ(out->names(), (std::vector<std::string>{"Swing", "Roll", "Sword_Attack"}));
    // Same inputs (the keep list is not part of the key): the same library.
    EXPECT_EQ(AnimTools::steady_legs(source, stance, {}, {"Sword_Attack"}), out);
    // The list of hip clips does count as part of the key, so emptying it gives another library.
    EXPECT_NE(AnimTools::steady_legs(source, stance, {}, {}), out);

    // Kept: the very clip. Both lists: a hip clip (a rewritten copy).
    EXPECT_EQ(out->get("Roll"), roll);
    EXPECT_NE(out->get("Sword_Attack"), attack);
    // The authored spine has one key; a different count shows that the hips turn was moved into
    // it.
    EXPECT_NE(out->get("Sword_Attack")->find_track("Spine", TrackKind::ROTATION)->key_count(), 1);

    const Clip& s = *out->get("Swing");
    // Thighs keyed at exactly the hips' key times; each thigh keeps the stance in model space.
    EXPECT_EQ(times_of(s, "LeftUpperLeg", TrackKind::ROTATION), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    const glm::quat p = AnimTools::first_rotation(stance.get(), "Hips");
    const glm::quat t = AnimTools::first_rotation(stance.get(), "LeftUpperLeg");
    const ClipTrack* thigh = s.find_track("LeftUpperLeg", TrackKind::ROTATION);
    const ClipTrack* hips = swing->find_track("Hips", TrackKind::ROTATION);
    // A thigh is stored relative to the hips, so it must undo their turn: thigh = inverse(hips) *
    // p * t. At time 0.5 the hips stand at 40 degrees and the stance at 10, so the thigh is turned
    // by -30 about Y, then by its own 20 about X.
    for (int i = 0; i < 3; ++i) expect_quat(hips->rotation_key(i) * thigh->rotation_key(i), p * t);
    // Hips position and lower legs pinned to the stance; the upper body as authored.
    EXPECT_EQ(s.find_track("Hips", TrackKind::POSITION)->key_count(), 1);
    expect_vec(s.find_track("Hips", TrackKind::POSITION)->vector_key(0), {0.1f, 0.5f, 0});
    // The authored key at 0.3 is gone and a single stance key at 0 takes its place.
    EXPECT_EQ(times_of(s, "LeftFoot", TrackKind::ROTATION), std::vector<float>{0.0f});
    expect_quat(s.find_track("RightLowerLeg", TrackKind::ROTATION)->rotation_key(0), turn(30, X));
    expect_quat(s.find_track("RightUpperArm", TrackKind::ROTATION)->rotation_key(0), turn(33, Z));
    // The source clip is untouched.
    EXPECT_EQ(swing->find_track("Hips", TrackKind::POSITION)->key_count(), 2);
    EXPECT_EQ(times_of(*swing, "LeftFoot", TrackKind::ROTATION), std::vector<float>{0.3f});
    // The thigh track was added to the copy; the source must not gain one.
    EXPECT_EQ(swing->find_track("LeftUpperLeg", TrackKind::ROTATION), nullptr);
}

TEST_F(SteadyLegs, ClipWithoutHipTurnGetsOneThighKey) {
    auto still = std::make_shared<Clip>("Still", 1.0f);
    still->add_track("Head", TrackKind::ROTATION)->insert_key(0.0f, turn(5, X));
    auto lib = std::make_shared<ClipLibrary>("rogue");
    lib->add("Still", still);
    const Clip& c = *AnimTools::steady_legs(lib, stance, {})->get("Still");
    const ClipTrack* thigh = c.find_track("RightUpperLeg", TrackKind::ROTATION);
    // With no hips track the correction is the same at all times, so one key is enough. It holds
    // the stance's hips turn times its thigh, here 10 degrees about Y because the right thigh is
    // the identity.
    ASSERT_EQ(thigh->key_count(), 1);
    expect_quat(thigh->rotation_key(0), AnimTools::first_rotation(stance.get(), "Hips") *
                                            AnimTools::first_rotation(stance.get(), "RightUpperLeg"));
}

TEST_F(SteadyLegs, SteadyHipsMovesTheTurnIntoTheSpine) {
    ClipPtr out = AnimTools::steady_hips(attack, stance);
    // The times are the union of both tracks: 0 and 1 from the hips, 0.5 from the spine.
    EXPECT_EQ(times_of(*out, "Spine", TrackKind::ROTATION), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    const glm::quat p = AnimTools::first_rotation(stance.get(), "Hips");
    const ClipTrack* hips = out->find_track("Hips", TrackKind::ROTATION);
    ASSERT_EQ(hips->key_count(), 1);
    expect_quat(hips->rotation_key(0), p);
    // hips · spine as authored at every key.
    for (float t : {0.0f, 0.5f, 1.0f}) {
        // The product is where the chest ends up in model space and must not change. At 0.5 the
        // hips were at 30 degrees and are now held at 10, so the spine takes up the missing 20
        // about Y ahead of its own 20 about X.
        const glm::quat authored = attack->find_track("Hips", TrackKind::ROTATION)->sample_rotation(t) *
                                   attack->find_track("Spine", TrackKind::ROTATION)->sample_rotation(t);
        expect_quat(hips->sample_rotation(t) * out->find_track("Spine", TrackKind::ROTATION)->sample_rotation(t),
                    authored);
    }
    EXPECT_EQ(out->find_track("Hips", TrackKind::POSITION)->key_count(), 1);
    // The attack clip has no toes track, so this one comes from the stance.
    EXPECT_EQ(out->find_track("LeftToes", TrackKind::ROTATION)->key_count(), 1);
    // Without a hips turn: a plain copy.
    ClipPtr copy = AnimTools::steady_hips(roll, stance);
    // Even with nothing to change the result is a new clip, so editing it leaves the original
    // alone.
    EXPECT_NE(copy, roll);
    EXPECT_EQ(copy->track_count(), roll->track_count());
}

TEST(AnimToolsInPlace, KeepsHeightDropsTravelAndIsIdempotent) {
    auto c = std::make_shared<Clip>("rolvex_take", 1.0f);
    ClipTrack* pos = c->add_track("Hips", TrackKind::POSITION);
    pos->insert_key(0.0f, glm::vec3(0, 1, 0));
    pos->insert_key(0.5f, glm::vec3(1, 1.05f, 1.5f));
    pos->insert_key(1.0f, glm::vec3(2, 1.1f, 3));
    auto empty = std::make_shared<Clip>("empty", 1.0f);
    // A position track without keys has no first key to read and must pass through unchanged.
    empty->add_track("Hips", TrackKind::POSITION);
    auto lib = std::make_shared<ClipLibrary>("walk");
    lib->add("rolvex_take", c);
    lib->add("empty", empty);
    // The same library comes back because its clips are edited in place, which is why pos shows
    // the result below.
    EXPECT_EQ(CharacterModel::_in_place(lib), lib);
    // These passes follow the call above, so the keys are checked after the second and third run.
    // Height stays at 1, 1.05 and 1.1 while x and z hold at 0.
    for (int pass = 0; pass < 2; ++pass) {
        CharacterModel::_in_place(lib);
        ASSERT_EQ(pos->key_count(), 3);
        expect_vec(pos->vector_key(0), {0, 1, 0});
        expect_vec(pos->vector_key(1), {0, 1.05f, 0});
        expect_vec(pos->vector_key(2), {0, 1.1f, 0});
    }
    EXPECT_EQ(empty->find_track("Hips", TrackKind::POSITION)->key_count(), 0);
}

TEST(AnimToolsBowShot, DrawTailJoinsTheRecoilAtTheSeam) {
    Clip draw("rolvex_take", 1.0f), recoil("rolvex_take", 0.6f);
    ClipTrack* d = draw.add_track("RightHand", TrackKind::ROTATION);
    // The cut falls at 0.52, so this key is before it, the next is exactly on it and the last
    // marks the seam.
    d->insert_key(0.5f, turn(10, X));
    d->insert_key(0.52f, turn(20, X));
    d->insert_key(1.0f, turn(30, X));
    draw.add_track("Head", TrackKind::POSITION)->insert_key(0.7f, glm::vec3(0, 1, 0));
    ClipTrack* r = recoil.add_track("RightHand", TrackKind::ROTATION);
    r->insert_key(0.0f, turn(40, X));
    r->insert_key(0.6f, turn(50, X));
    // The expected times below are written for a cut at 0.52, so they have to change together with
    // BOW_DRAW_FROM.
    ClipPtr shot = AnimTools::join_clips(draw, CharacterModel::BOW_DRAW_FROM, recoil);
    const float seam = 1.0f - 0.52f;
    // The joined length is what is left of the draw plus the whole recoil: 0.48 + 0.6 = 1.08.
    EXPECT_NEAR(shot->length, seam + 0.6f, 1e-6f);
    const ClipTrack* hand = shot->find_track("RightHand", TrackKind::ROTATION);
    ASSERT_EQ(hand->key_count(), 3);  // 0.5 dropped; the draw's seam key replaced by the recoil's
    EXPECT_FLOAT_EQ(hand->key_time(0), 0.0f);
    expect_quat(hand->rotation_key(0), turn(20, X));
    EXPECT_FLOAT_EQ(hand->key_time(1), seam);
    // At the seam both clips have a key, and the recoil's 40 degrees win over the draw's 30.
    expect_quat(hand->rotation_key(1), turn(40, X));
    EXPECT_FLOAT_EQ(hand->key_time(2), seam + 0.6f);
    // A track found just in the draw is carried over as well, shifted by the cut: 0.7 becomes
    // 0.18.
    EXPECT_NEAR(shot->find_track("Head", TrackKind::POSITION)->key_time(0), 0.7f - 0.52f, 1e-6f);
}

}  // namespace
}  // namespace virla
