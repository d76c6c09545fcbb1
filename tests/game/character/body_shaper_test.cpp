/*
 * Checks how a body shape, made of a height and scales per bone, is applied to a kitten. The
 * height becomes the scale of the node above the skeleton, while bone scales produce a new skin
 * with rewritten bind poses. As long as bones are scaled, the shaper's metas keep the unshaped
 * skin, and each later shape starts from that one. Meshes added under the skeleton afterwards are
 * shaped too. The last test calls the static skin_for directly to fill and overflow the shared
 * cache.
 */
#include "game/character/body_shaper.h"

#include <gtest/gtest.h>

#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "dress_fixture.h"

namespace virla {
namespace {

// Without the second argument no bone is scaled and only the height counts.
BodyShape shape(double height, std::map<std::string, DataVec3> bones = {}) {
    BodyShape s;
    s.height = height;
    s.bones = std::move(bones);
    return s;
}

// Holds a live kitten with its shaper. mesh_ and rig_ are borrowed from the scene tree, and
// shaper_, declared last, is destroyed before the tree.
class BodyShaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::shipped_data();
        body_ = test::make_body(tree_.root());
        tree_.frame(1.0 / 60.0);
        mesh_ = dynamic_cast<SkinnedMesh3D*>(body_.model->body());
        ASSERT_NE(mesh_, nullptr);
        // Taken before any shape is set, so it is the unshaped skin that the tests compare with.
        base_ = mesh_->skin();
        rig_ = dynamic_cast<Node3D*>(body_.skeleton()->parent());
    }
    SceneTree tree_;
    test::Body body_;
    SkinnedMesh3D* mesh_ = nullptr;
    SkinPtr base_;
    Node3D* rig_ = nullptr;
    BodyShaper shaper_;
};

TEST_F(BodyShaperTest, HeightAloneScalesTheModelAndKeepsTheSkin) {
    shaper_.set_shape(mesh_, shape(1.2));
    EXPECT_NEAR(rig_->scale().y, 1.2f, 1e-5);
    EXPECT_EQ(mesh_->skin(), base_);
    // Height needs no new skin, so nothing is recorded on the mesh.
    EXPECT_EQ(BodyShaper::metas(mesh_), nullptr);
    // If the second call scaled the already scaled node, the result would be 1.2 x 1.2 = 1.44.
    shaper_.set_shape(mesh_, shape(1.2));
    EXPECT_NEAR(rig_->scale().y, 1.2f, 1e-5) << "heights never compound";
}

TEST_F(BodyShaperTest, BoneScalesRewriteBindPosesFromTheUnshapedSkin) {
    shaper_.set_shape(mesh_, shape(1.0, {{"Chest", {1.2f, 1.0f, 1.2f}}}));
    SkinPtr first = mesh_->skin();
    ASSERT_NE(first, base_);
    ASSERT_NE(BodyShaper::metas(mesh_), nullptr);
    EXPECT_EQ(BodyShaper::metas(mesh_)->base_skin, base_);
    shaper_.set_shape(mesh_, shape(1.0, {{"Chest", {1.2f, 1.0f, 1.2f}}}));
    EXPECT_EQ(mesh_->skin(), first) << "the same shape yields the same skin";

    // The chest scales about the point 0.13 m along its -z axis.
    int chest = -1;
    // The bind is looked up by name because its position in the skin is not fixed here.
    for (int i = 0; i < base_->bind_count(); ++i)
        if (base_->bind(i).name == "Chest") chest = i;
    ASSERT_GE(chest, 0);
    const glm::vec3 pivot(0, 0, -0.13f);
    const glm::mat4 old_pose = base_->bind(chest).pose;
    // The pivot is given in the bone's space. The inverse of the old bind takes it to model space,
    // and the new bind must bring it back to the same place, which makes it the fixed point of the
    // scaling.
    const glm::vec3 at_pivot = glm::vec3(glm::inverse(old_pose) * glm::vec4(pivot, 1.0f));
    const glm::vec3 moved = glm::vec3(first->bind(chest).pose * glm::vec4(at_pivot, 1.0f));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(moved[k], pivot[k], 1e-4);
    const glm::vec3 off = glm::vec3(glm::inverse(old_pose) * glm::vec4(pivot + glm::vec3(0.1f, 0, 0), 1.0f));
    // A point 0.1 beside the pivot must end 0.1 x 1.2 = 0.12 beside it.
    EXPECT_NEAR((first->bind(chest).pose * glm::vec4(off, 1.0f)).x, 0.12f, 1e-4);

    // A new shape starts from the unshaped skin, never from the shaped one.
    shaper_.set_shape(mesh_, shape(1.0, {{"Head", {1.1f, 1.1f, 1.1f}}}));
    // The chest's bind is the original one again, with no trace of the earlier 1.2.
    EXPECT_EQ(mesh_->skin()->bind(chest).pose, base_->bind(chest).pose);
    // A neutral shape puts back the very same skin object and removes the record.
    shaper_.set_shape(mesh_, shape(1.0));
    EXPECT_EQ(mesh_->skin(), base_);
    EXPECT_EQ(BodyShaper::metas(mesh_), nullptr);
}

// The "Cabeza" slider at its top: the eyes (and ears and jaw) grow and move with the head, so
// a point of an eye lands where the same point would if the head carried it; the eyes are
// not left inside a bigger head.
TEST_F(BodyShaperTest, TheHeadsFeaturesFollowTheHeadsScale) {
    const float big = 1.15f;
    shaper_.set_shape(mesh_, shape(1.0, {{"Head", {big, big, big}}}));
    SkinPtr shaped = mesh_->skin();
    std::map<std::string, int> at;
    for (int i = 0; i < base_->bind_count(); ++i) at[base_->bind(i).name] = i;
    ASSERT_TRUE(at.count("Head"));
    const glm::mat4 head_old = base_->bind(at["Head"]).pose, head_new = shaped->bind(at["Head"]).pose;
    // Features that the skin does not bind are skipped, so the count below makes sure the loop
    // really compared something.
    int followers = 0;
    for (const char* f : {"LeftEye", "RightEye", "LeftEar", "RightEar", "Jaw"}) {
        if (!at.count(f)) continue;
        ++followers;
        const glm::mat4 old_pose = base_->bind(at[f]).pose, new_pose = shaped->bind(at[f]).pose;
        // A point 2 cm in front of the feature's origin, in model space.
        const glm::vec4 p = glm::inverse(old_pose) * glm::vec4(0.0f, 0.0f, 0.02f, 1.0f);
        // With every bone at rest, a vertex lands at global_rest * bind * p = inverse(old bind) * new bind * p.
        const glm::vec3 as_feature = glm::vec3(glm::inverse(old_pose) * new_pose * p);
        const glm::vec3 as_head = glm::vec3(glm::inverse(head_old) * head_new * p);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(as_feature[k], as_head[k], 1e-4) << f << " " << k;
        // Guards against both results agreeing merely because nothing moved.
        EXPECT_GT(glm::length(as_feature - glm::vec3(p)), 1e-3f) << f << " moved outward with the head";
    }
    EXPECT_GE(followers, 2) << "the body's eyes are bound to their own bones";
    // Bones off the head keep their bind.
    for (const char* other : {"Neck", "Chest", "Hips"})
        if (at.count(other)) EXPECT_EQ(shaped->bind(at[other]).pose, base_->bind(at[other]).pose) << other;
}

// The shape is set first and the piece comes later, so adding the child to the skeleton is what
// has to trigger the shaping.
TEST_F(BodyShaperTest, PiecesAddedLaterTakeTheShape) {
    shaper_.set_shape(mesh_, shape(1.0, {{"Hips", {1.3f, 1.0f, 1.3f}}}));
    auto piece = std::make_unique<SkinnedMesh3D>("Chest_Pieces");
    auto skin = std::make_shared<Skin>();
    skin->add_bind("Hips", glm::mat4(1.0f));
    piece->set_skin(skin);
    auto* shown = body_.skeleton()->add_child(std::move(piece));
    EXPECT_NE(shown->skin(), skin);
    // The piece's bind was the identity, so the hips' scale of 1.3 can be read straight from the
    // matrix.
    EXPECT_NEAR(shown->skin()->bind(0).pose[0][0], 1.3f, 1e-5);
    auto back = body_.skeleton()->remove_child(shown);
    auto* again = dynamic_cast<SkinnedMesh3D*>(body_.skeleton()->add_child(std::move(back)));
    ASSERT_NE(again, nullptr);
    // Shaping the shaped skin a second time would give 1.3 x 1.3 = 1.69.
    EXPECT_NEAR(again->skin()->bind(0).pose[0][0], 1.3f, 1e-5) << "re-added, shaped again from its base";
}

TEST(BodyShaperCache, TheSixtyFifthShapeStartsAfresh) {
    auto base = std::make_shared<Skin>();
    base->add_bind("Head", glm::mat4(1.0f));
    SkinPtr first;
    bool emptied = false;
    // One more shape than the cache holds, each with its own x scale: 1.001, 1.002 and so on.
    for (int i = 0; i <= BodyShaper::CACHE_SIZE; ++i) {
        const int before = BodyShaper::cache_count();
        SkinPtr s = BodyShaper::skin_for(base, shape(1.0, {{"Head", {1.0f + 0.001f * (i + 1), 1.0f, 1.0f}}}), nullptr);
        if (i == 0) first = s;
        EXPECT_LE(BodyShaper::cache_count(), BodyShaper::CACHE_SIZE);
        // The cache is static, so entries left by other tests can make it fill up at any step. The
        // flag therefore looks for the drop from full to one entry, and i > 0 makes sure first was
        // already stored by then.
        if (i > 0 && BodyShaper::cache_count() == 1 && before == BodyShaper::CACHE_SIZE) emptied = true;
    }
    EXPECT_TRUE(emptied) << "a full cache is emptied before the next entry";
    // This is the shape of step 0 again. Its entry is gone, so an equal skin is built as a new
    // object. first keeps the old one alive, so the two addresses cannot coincide.
    SkinPtr again = BodyShaper::skin_for(base, shape(1.0, {{"Head", {1.001f, 1.0f, 1.0f}}}), nullptr);
    EXPECT_NE(again, first);
    EXPECT_EQ(again->bind(0).pose, first->bind(0).pose);
}

}  // namespace
}  // namespace virla
