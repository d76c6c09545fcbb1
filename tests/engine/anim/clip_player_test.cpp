/*
 * Checks clip playback from the bottom up: how tracks keep and interpolate keys, how clips are
 * copied and edited, how libraries name them, and how a player turns elapsed time into a pose. The
 * player tests need no scene tree: they start a clip, advance by chosen steps and read the bones
 * back. Clip a moves the hips from 0 to 1 in one second, so the x read is the clip time itself,
 * which makes stretching, looping and fading easy to check.
 */
#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "engine/anim/clip_player.h"

namespace virla {
namespace {

using namespace anim_test;

// Four inserts leave three keys, because the second one at 0.5 replaces x 3 with 5. The sample at
// 0.75 is then midway from 5 to 10.
TEST(ClipTrackTest, KeysStaySortedAndSameTimeReplaces) {
    ClipTrack t("Hips", TrackKind::POSITION);
    t.insert_key(1.0f, glm::vec3(10, 0, 0));
    t.insert_key(0.0f, glm::vec3(0, 0, 0));
    t.insert_key(0.5f, glm::vec3(3, 0, 0));
    t.insert_key(0.5f, glm::vec3(5, 0, 0));
    ASSERT_EQ(t.key_count(), 3);
    EXPECT_FLOAT_EQ(t.key_time(1), 0.5f);
    EXPECT_FLOAT_EQ(t.vector_key(1).x, 5.0f);
    // Linear between keys, held past both ends.
    EXPECT_NEAR(t.sample_vector(0.25f).x, 2.5f, 1e-5f);
    EXPECT_NEAR(t.sample_vector(0.75f).x, 7.5f, 1e-5f);
    EXPECT_NEAR(t.sample_vector(-1.0f).x, 0.0f, 1e-5f);
    EXPECT_NEAR(t.sample_vector(4.0f).x, 10.0f, 1e-5f);
}

// A quaternion and its negative are the same rotation, but blending toward the negated one
// unchanged would go the long way and pass -135° at the middle instead of 45°.
TEST(ClipTrackTest, RotationsInterpolateSphericallyTheShortWay) {
    ClipTrack t("Spine", TrackKind::ROTATION);
    t.insert_key(0.0f, rot_z(0.0f));
    t.insert_key(1.0f, -rot_z(glm::half_pi<float>()));  // same turn, other hemisphere
    glm::quat mid = t.sample_rotation(0.5f);
    EXPECT_NEAR(std::abs(angle_z(mid)), glm::quarter_pi<float>(), 1e-4f);
    EXPECT_NEAR(glm::length(mid), 1.0f, 1e-5f);
}

// Hips is the first track of the clip, so replacing it shifts the index of the tracks behind it.
// The new track starts empty, hence one key after one insert, while the source clip keeps its two.
TEST(ClipTest, ReplaceTrackMovesItToTheEndAndCopiesAreDeep) {
    ClipPtr clip = moving_clip("walk", 1.0f, 0.0f, 1.0f);
    ClipPtr copy = clip->copy();
    ClipTrack* t = copy->replace_track("Hips", TrackKind::POSITION);
    t->insert_key(0.0f, glm::vec3(7, 0, 0));
    EXPECT_EQ(copy->track(copy->track_count() - 1).bone(), "Hips");
    EXPECT_EQ(copy->find_track("Hips", TrackKind::POSITION)->key_count(), 1);
    EXPECT_EQ(clip->find_track("Hips", TrackKind::POSITION)->key_count(), 2);
    EXPECT_NE(copy->structure_version(), clip->structure_version());
}

// The slash parts library key from clip name, so a key may not contain one. Clips under the empty
// key go by their bare name, and "Run" alone does not reach into warrior. The names come in order
// of adding, not sorted.
TEST(ClipLibraryTest, NamesAndDriverLookupBySlash) {
    ClipPlayer player;
    auto lib = library_of({moving_clip("Walk", 1, 0, 1), moving_clip("Run", 1, 0, 2)});
    EXPECT_TRUE(player.add_library("warrior", lib));
    EXPECT_FALSE(player.add_library("warrior", lib));
    EXPECT_FALSE(player.add_library("a/b", lib));
    EXPECT_TRUE(player.add_library("", library_of({moving_clip("Idle", 1, 0, 0)})));
    EXPECT_EQ(lib->first_name(), "Walk");
    EXPECT_TRUE(player.has_clip("warrior/Run"));
    EXPECT_TRUE(player.has_clip("Idle"));
    EXPECT_FALSE(player.has_clip("Run"));
    EXPECT_FALSE(player.has_clip("rogue/Run"));
    EXPECT_EQ(player.clip_names(), (std::vector<std::string>{"warrior/Walk", "warrior/Run", "Idle"}));
}

class ClipPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        build_rig(sk);
        player.set_skeleton(&sk);
        player.add_library("lib", library_of({moving_clip("a", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f),
                                              moving_clip("b", 1.0f, 2.0f, 2.0f)}));
        player.finished.connect([this](const std::string& n) { finished.push_back(n); });
    }
    float hips_x() { return sk.bone_pose(sk.find_bone("Hips")).position.x; }

    // Declared before the player, so it outlives the object that was given its address.
    Skeleton3D sk;
    ClipPlayer player;
    std::vector<std::string> finished;
};

TEST_F(ClipPlayerTest, SamplesAtTimesAndFinishesOnce) {
    ASSERT_TRUE(player.play("lib/a"));
    player.advance(0.0);
    EXPECT_NEAR(hips_x(), 0.0f, 1e-5f);
    player.advance(0.25);
    EXPECT_NEAR(hips_x(), 0.25f, 1e-5f);
    EXPECT_NEAR(angle_z(sk.bone_pose(sk.find_bone("Spine")).rotation), 0.25f, 1e-4f);
    player.advance(0.5);
    EXPECT_NEAR(hips_x(), 0.75f, 1e-5f);
    // The steps now add up to 1.25 s, past the 1 s clip, so the time is held at the end.
    player.advance(0.5);
    EXPECT_NEAR(hips_x(), 1.0f, 1e-5f);  // held at the end
    EXPECT_FALSE(player.is_playing());
    player.advance(0.5);
    EXPECT_EQ(finished, std::vector<std::string>{"lib/a"});
    EXPECT_FALSE(player.play("lib/missing"));
}

TEST_F(ClipPlayerTest, StretchedAndBackwardClips) {
    struct Case {
        double seconds;
        bool backwards;
        double after;
        float want_x;
    };
    // Clip time is after / seconds, counted down from 1 when backwards: 3 s into a 4 s backward
    // run gives 1 - 0.75 = 0.25.
    for (const Case& c : {Case{2.0, false, 1.0, 0.5f}, Case{2.0, false, 1.5, 0.75f}, Case{0.5, false, 0.25, 0.5f},
                          Case{1.0, true, 0.0, 1.0f}, Case{1.0, true, 0.25, 0.75f}, Case{4.0, true, 3.0, 0.25f}}) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s backwards " << c.backwards << " after " << c.after);
        player.stop();
        ASSERT_TRUE(player.play_over("lib/a", c.seconds, 0.0, c.backwards));
        player.advance(c.after);
        EXPECT_NEAR(hips_x(), c.want_x, 1e-4f);
    }
    // Cleared so that the count below covers this run alone. Played backwards, a clip ends at its
    // start, where it is held and reported once.
    finished.clear();
    player.play_over("lib/a", 0.5, 0.0, true);
    player.advance(0.6);
    EXPECT_NEAR(hips_x(), 0.0f, 1e-5f);
    EXPECT_EQ(finished.size(), 1u);
}

TEST_F(ClipPlayerTest, CrossFadeHalfwayMixesBothClips) {
    player.play("lib/a");
    player.advance(0.5);  // a at x 0.5
    player.play("lib/b", 0.4);
    player.advance(0.2);  // a moved on to 0.7, b holds 2: half of each
    EXPECT_NEAR(hips_x(), (0.7f + 2.0f) / 2.0f, 1e-4f);
    // The spine turns only in a: b has no spine track, so the rest (0) stands in.
    EXPECT_NEAR(angle_z(sk.bone_pose(sk.find_bone("Spine")).rotation), 0.35f, 1e-3f);
    // The fade is now 0.45 s old, past its 0.4 s, so a no longer adds to the pose.
    player.advance(0.25);
    EXPECT_NEAR(hips_x(), 2.0f, 1e-4f);
}

TEST_F(ClipPlayerTest, LoopPauseSeekAndSpeed) {
    player.find_clip("lib/a")->loop = true;
    player.play("lib/a", 0.0, 2.0);
    player.advance(0.75);  // 1.5 clip seconds -> wraps to 0.5
    EXPECT_NEAR(hips_x(), 0.5f, 1e-4f);
    player.pause();
    // Had time run on, 0.3 s at double speed would have wrapped the clip to 0.1.
    player.advance(0.3);
    EXPECT_NEAR(hips_x(), 0.5f, 1e-4f);
    player.resume();
    // No advance follows before the read, so the seek alone must bring the pose from 0.5 to 0.1.
    player.seek(0.1, true);
    EXPECT_NEAR(hips_x(), 0.1f, 1e-4f);
    EXPECT_TRUE(finished.empty());  // looping clips never finish
}

}  // namespace
}  // namespace virla
