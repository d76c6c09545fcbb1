#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "engine/anim/clip_player.h"
#include "engine/anim/skin.h"
#include "engine/render/skinning.h"
#include "engine/scene/scene_tree.h"

namespace virla {
namespace {

using namespace anim_test;

TEST(SkeletonTest, GlobalPosesComposeDownTheParents) {
    Skeleton3D sk;
    build_rig(sk);
    expect_vec(glm::vec3(sk.bone_global_pose(sk.find_bone("Head"))[3]), {0, 1.5f, 0});
    // Turning the spine 90° about z swings the arm (0.1 along x) up to +y.
    sk.set_bone_pose_rotation(sk.find_bone("Spine"), rot_z(glm::half_pi<float>()));
    expect_vec(glm::vec3(sk.bone_global_pose(sk.find_bone("Arm"))[3]), {0, 1.3f, 0});
    expect_vec(glm::vec3(sk.bone_global_pose(sk.find_bone("Head"))[3]), {-0.3f, 1.2f, 0});
    expect_vec(glm::vec3(sk.bone_global_rest(sk.find_bone("Arm"))[3]), {0.1f, 1.2f, 0});
    // The skeleton's own placement only enters world poses.
    sk.set_position({5, 0, 0});
    expect_vec(glm::vec3(sk.bone_world_pose(sk.find_bone("Arm"))[3]), {5, 1.3f, 0});
}

TEST(SkeletonTest, BonesAddedAtRunTimeAndRefusedParents) {
    Skeleton3D sk;
    build_rig(sk);
    const uint64_t version = sk.bones_version();
    EXPECT_EQ(sk.add_bone("Hips"), -1);
    EXPECT_EQ(sk.add_bone(""), -1);
    // A tail root added before its parent link is set, then grown further.
    int tip = sk.add_bone("Tail2");
    int root = sk.add_bone("Tail1");
    EXPECT_TRUE(sk.set_bone_parent(root, sk.find_bone("Hips")));
    EXPECT_TRUE(sk.set_bone_parent(tip, root));
    EXPECT_FALSE(sk.set_bone_parent(sk.find_bone("Hips"), tip));  // would make a cycle
    EXPECT_FALSE(sk.set_bone_parent(root, root));
    EXPECT_FALSE(sk.set_bone_parent(root, 99));
    sk.set_bone_rest(root, glm::translate(glm::mat4(1.0f), {0, 0, -0.1f}));
    sk.set_bone_rest(tip, glm::translate(glm::mat4(1.0f), {0, 0, -0.2f}));
    sk.reset_bone_pose(root);
    sk.reset_bone_pose(tip);
    EXPECT_GT(sk.bones_version(), version);
    expect_vec(glm::vec3(sk.bone_global_pose(tip)[3]), {0, 1, -0.3f});
    EXPECT_EQ(sk.bone_children(root), std::vector<int>{tip});
}

// Turns one bone by a fixed angle about z on top of what it receives.
class TurnBone : public SkeletonModifier3D {
public:
    TurnBone(std::string bone, float angle) : SkeletonModifier3D("Turn" + bone), bone_(std::move(bone)), angle_(angle) {}
    int setups = 0;
    Skeleton3D* setup_on = nullptr;

protected:
    void setup(Skeleton3D* sk) override {
        ++setups;
        setup_on = sk;
    }
    void process_modification(PoseBuffer& pose, double) override {
        int b = pose.skeleton().find_bone(bone_);
        if (b >= 0) pose.set_rotation(b, rot_z(angle_) * pose.local(b).rotation);
    }

private:
    std::string bone_;
    float angle_;
};

// Sets one bone to a fixed rotation, replacing the animated one.
class HoldBone : public SkeletonModifier3D {
public:
    HoldBone(std::string bone, float angle) : bone_(std::move(bone)), angle_(angle) {}

protected:
    void process_modification(PoseBuffer& pose, double) override {
        pose.set_rotation(pose.skeleton().find_bone(bone_), rot_z(angle_));
    }

private:
    std::string bone_;
    float angle_;
};

TEST(SkeletonModifierTest, InfluenceActiveFlagAndOrder) {
    Skeleton3D sk;
    build_rig(sk);
    const int spine = sk.find_bone("Spine");
    auto* turn = sk.make_child<TurnBone>("Spine", 1.0f);
    struct Case {
        float influence;
        bool active;
        float want;
    };
    for (const Case& c : {Case{1.0f, true, 1.0f}, Case{0.5f, true, 0.5f}, Case{0.0f, true, 0.0f},
                          Case{1.0f, false, 0.0f}, Case{0.25f, true, 0.25f}}) {
        SCOPED_TRACE(c.influence);
        turn->influence = c.influence;
        turn->active = c.active;
        sk.update(1.0 / 60.0);
        EXPECT_NEAR(angle_z(sk.bone_final_pose(spine).rotation), c.want, 1e-4f);
        // The animated pose itself is left alone, so modifiers never compound.
        EXPECT_NEAR(angle_z(sk.bone_pose(spine).rotation), 0.0f, 1e-6f);
    }
    EXPECT_EQ(turn->setups, 1);
    EXPECT_EQ(turn->setup_on, &sk);
    // A later modifier runs on the result of the earlier one and can replace it.
    turn->influence = 1.0f;
    turn->active = true;
    auto* hold = sk.make_child<HoldBone>("Spine", -0.3f);
    sk.update(1.0 / 60.0);
    EXPECT_NEAR(angle_z(sk.bone_final_pose(spine).rotation), -0.3f, 1e-4f);
    hold->influence = 0.5f;
    sk.update(1.0 / 60.0);
    EXPECT_NEAR(angle_z(sk.bone_final_pose(spine).rotation), 0.35f, 1e-4f);
    // Globals follow the final pose of the last update.
    hold->active = false;
    sk.update(1.0 / 60.0);
    expect_vec(glm::vec3(sk.bone_global_pose(sk.find_bone("Arm"))[3]), {0.1f * std::cos(1.0f), 1.2f + 0.1f * std::sin(1.0f), 0});
}

TEST(SkeletonModifierTest, SetupSeesWhetherItIsUnderASkeleton) {
    SceneTree tree;
    auto* loose = tree.root()->make_child<TurnBone>("Spine", 1.0f);
    EXPECT_EQ(loose->setups, 1);
    EXPECT_EQ(loose->setup_on, nullptr);
    auto* sk = tree.root()->make_child<Skeleton3D>();
    build_rig(*sk);
    auto* placed = sk->make_child<TurnBone>("Spine", 1.0f);
    EXPECT_EQ(placed->setup_on, sk);
    EXPECT_EQ(placed->setups, 1);
}

TEST(BoneAttachmentTest, FollowsItsBoneAfterTheFramesAnimation) {
    SceneTree tree;
    auto* rig = tree.root()->make_child<Node3D>("Rig");
    auto* sk = rig->make_child<Skeleton3D>("GeneralSkeleton");
    build_rig(*sk);
    auto* hand = sk->make_child<BoneAttachment3D>("Arm");
    auto* held = hand->make_child<Node3D>("Sword");
    held->set_position({0, 0.1f, 0});
    expect_vec(hand->global_position(), {0.1f, 1.2f, 0});  // placed at once when it enters
    auto* player = rig->make_child<ClipPlayer>("Player");
    player->add_library("", library_of({moving_clip("lean", 1.0f, 0.0f, 0.0f, glm::half_pi<float>(), glm::half_pi<float>())}));
    player->play("lean");
    tree.frame(1.0 / 60.0);
    expect_vec(hand->global_position(), {0, 1.3f, 0});
    expect_vec(held->global_position(), {-0.1f, 1.3f, 0});  // the holder turned with the bone
    hand->set_bone_name("Head");
    expect_vec(hand->global_position(), {-0.3f, 1.2f, 0});
}

class SkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        build_rig(sk);
        Surface s;
        // One vertex on the head, one halfway between spine and head shared by both.
        s.positions = {{0, 1.6f, 0}, {0, 1.35f, 0}};
        s.normals = {{1, 0, 0}, {1, 0, 0}};
        s.bones = {glm::u16vec4(1, 0, 0, 0), glm::u16vec4(0, 1, 0, 0)};
        s.weights = {glm::vec4(1, 0, 0, 0), glm::vec4(0.5f, 0.5f, 0, 0)};
        mesh = sk.make_child<SkinnedMesh3D>("Body");
        mesh->mesh = Mesh::from_surface(s);
        skin = std::make_shared<Skin>();
        skin->add_bind("Spine", glm::inverse(sk.bone_global_rest(sk.find_bone("Spine"))));
        skin->add_bind("Head", glm::inverse(sk.bone_global_rest(sk.find_bone("Head"))));
        mesh->set_skin(skin);
    }
    std::vector<glm::vec3> skinned() {
        sk.update(0.0);
        std::vector<glm::vec3> pos;
        skinning::skin_vertices(mesh->mesh->surface(0), mesh->skin_matrices, &pos, nullptr);
        return pos;
    }

    Skeleton3D sk;
    SkinnedMesh3D* mesh = nullptr;
    SkinPtr skin;
};

TEST_F(SkinTest, RestPoseLeavesVerticesAndPoseMovesThem) {
    auto rest = skinned();
    expect_vec(rest[0], {0, 1.6f, 0});
    expect_vec(rest[1], {0, 1.35f, 0});
    ASSERT_EQ(mesh->skin_matrices.size(), 2u);
    sk.set_bone_pose_rotation(sk.find_bone("Spine"), rot_z(glm::half_pi<float>()));
    auto posed = skinned();
    // The head vertex sits 0.4 above the spine joint (1.2): turned, it lies 0.4 to -x.
    expect_vec(posed[0], {-0.4f, 1.2f, 0});
    // The shared vertex: half carried by the spine, half by the head (both turn alike here).
    expect_vec(posed[1], {-0.15f, 1.2f, 0});
    std::vector<glm::vec3> pos, nrm;
    skinning::skin_vertices(mesh->mesh->surface(0), mesh->skin_matrices, &pos, &nrm);
    expect_vec(nrm[0], {0, 1, 0});
}

TEST_F(SkinTest, TheCullingBoxHoldsThePosedMeshNotTheRestOne) {
    auto contains = [](const Aabb& box, const glm::vec3& p) {
        return glm::all(glm::greaterThanEqual(p, box.position - glm::vec3(1e-4f))) &&
               glm::all(glm::lessThanEqual(p, box.end() + glm::vec3(1e-4f)));
    };
    sk.update(0.0);
    const Aabb rest = mesh->local_aabb();
    expect_vec(rest.position, {0, 1.35f, 0});
    expect_vec(rest.end(), {0, 1.6f, 0});
    // The spine turns a quarter: the box follows at once, before anything is drawn.
    sk.set_bone_pose_rotation(sk.find_bone("Spine"), rot_z(glm::half_pi<float>()));
    mesh->set_position({0, 0, 2});
    const Aabb posed = mesh->local_aabb();
    const Aabb world = mesh->culling_aabb();
    for (const glm::vec3& v : skinned()) {
        EXPECT_TRUE(contains(posed, v)) << v.x << " " << v.y;
        EXPECT_TRUE(contains(world, glm::vec3(mesh->global_transform() * glm::vec4(v, 1.0f)))) << v.x << " " << v.y;
    }
    EXPECT_FALSE(contains(posed, {0, 1.6f, 0}));  // the rest place of the head vertex is left
    // Each bind's box is carried by its own bone: as wide as the posed vertices (-0.4 to -0.15).
    EXPECT_NEAR(posed.size.x, 0.25f, 1e-4f);
    // A new mesh on the same body gets its own boxes.
    Surface lifted = mesh->mesh->surface(0);
    for (glm::vec3& p : lifted.positions) p.y += 1.0f;
    mesh->mesh = Mesh::from_surface(lifted);
    EXPECT_NEAR(mesh->local_aabb().position.x, -1.4f, 1e-4f);
    // A mesh without skinning data keeps its rest box.
    auto* plain = sk.make_child<SkinnedMesh3D>("Plain");
    plain->mesh = Mesh::from_surface(primitives::box());
    plain->set_skin(skin);
    expect_vec(plain->local_aabb().size, plain->mesh->aabb().size);
}

TEST_F(SkinTest, RewrittenBindPoseOnACopyMovesOnlyItsVertices) {
    SkinPtr shaped = skin->copy();
    // Scale the head's part by 2 about the head joint: first into the bone frame, then scale.
    shaped->set_bind_pose(1, glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)) * skin->bind(1).pose);
    mesh->set_skin(shaped);
    auto moved = skinned();
    expect_vec(moved[0], {0, 1.5f + 0.2f, 0});  // 0.1 above the head joint becomes 0.2
    expect_vec(skin->bind(1).pose * glm::vec4(0, 1.6f, 0, 1), {0, 0.1f, 0});  // the source skin is untouched
    mesh->set_skin(skin);
    expect_vec(skinned()[0], {0, 1.6f, 0});
    // A bind naming a bone the skeleton lacks leaves its vertices where they are.
    skin->set_bind_name(1, "Nope");
    mesh->set_skin(skin);
    sk.set_bone_pose_rotation(0, rot_z(0.5f));
    expect_vec(skinned()[0], {0, 1.6f, 0});
}

TEST_F(SkinTest, SkinlessMeshUsesTheRestSkinAndPaletteFollowsTheMeshPlacement) {
    mesh->set_skin(nullptr);
    mesh->set_position({0, 1, 0});
    auto world = [&](const glm::vec3& p) { return glm::vec3(mesh->transform() * glm::vec4(p, 1.0f)); };
    auto rest = skinned();
    ASSERT_EQ(mesh->skin_matrices.size(), 4u);
    // Bone indices now name skeleton bones (1 = Spine); a skinned mesh's own offset
    // does not move it: the palette cancels it, so it is drawn where the bones are.
    expect_vec(world(rest[0]), {0, 1.6f, 0});
    sk.set_bone_pose_position(0, {0, 2, 0});  // lift the hips by one
    expect_vec(world(skinned()[0]), {0, 2.6f, 0});
}

}  // namespace
}  // namespace virla

namespace virla {
namespace {

// The per-frame pass leaves palettes stale (nothing drawn headless), yet one filled
// when asked equals the palette an explicit update fills, pose after pose.
TEST(LazyPaletteTest, PaletteFilledWhenAskedEqualsTheEagerOne) {
    SceneTree tree;
    auto* lazy = tree.root()->make_child<Skeleton3D>("Lazy");
    build_rig(*lazy);
    auto* lazy_mesh = lazy->make_child<SkinnedMesh3D>("Body");
    lazy_mesh->set_position({0, 0.5f, 0});
    auto* hand = lazy->make_child<BoneAttachment3D>("Arm");
    Skeleton3D eager;
    build_rig(eager);
    auto* eager_mesh = eager.make_child<SkinnedMesh3D>("Body");
    eager_mesh->set_position({0, 0.5f, 0});
    struct Case {
        int bone;
        BonePose pose;
    };
    const Case cases[] = {
        {0, {{0, 1, 0}, glm::quat(1, 0, 0, 0), {1, 1, 1}}},
        {1, {{0, 0.2f, 0}, rot_z(0.7f), {1, 1, 1}}},
        {2, {{0.1f, 0.3f, 0}, rot_z(-1.2f), {1.5f, 1, 1}}},
        {3, {{0.1f, 0, 0.2f}, glm::angleAxis(0.4f, glm::normalize(glm::vec3(1, 1, 0))), {1, 2, 1}}},
        {0, {{2, 1, -1}, glm::angleAxis(2.5f, glm::vec3(0, 1, 0)), {1, 1, 1}}},
    };
    for (const Case& c : cases) {
        lazy->set_bone_pose(c.bone, c.pose);
        eager.set_bone_pose(c.bone, c.pose);
        tree.frame(1.0 / 60.0);
        eager.update(1.0 / 60.0);
        EXPECT_TRUE(lazy_mesh->palette_stale());
        EXPECT_FALSE(eager_mesh->palette_stale());
        // Attachments are placed by the pass all the same.
        expect_vec(hand->position(), glm::vec3(eager.bone_global_pose(3)[3]));
        lazy_mesh->prepare_skin();
        EXPECT_FALSE(lazy_mesh->palette_stale());
        ASSERT_EQ(lazy_mesh->skin_matrices.size(), eager_mesh->skin_matrices.size());
        for (size_t i = 0; i < eager_mesh->skin_matrices.size(); ++i)
            for (int col = 0; col < 4; ++col)
                expect_vec(glm::vec3(lazy_mesh->skin_matrices[i][col]), glm::vec3(eager_mesh->skin_matrices[i][col]));
    }
}

TEST(SkinningMathTest, PlainProductEqualsTheGlmProductExactly) {
    const glm::mat4 mats[] = {
        glm::mat4(1.0f),
        glm::translate(glm::mat4(1.0f), {1.5f, -2.0f, 0.25f}),
        glm::mat4_cast(glm::angleAxis(0.9f, glm::normalize(glm::vec3(1, 2, 3)))),
        glm::scale(glm::rotate(glm::mat4(1.0f), -2.1f, glm::vec3(0, 1, 0)), {0.3f, 1.7f, -1.0f}),
        glm::perspective(1.1f, 1.6f, 0.1f, 50.0f),
    };
    for (const glm::mat4& a : mats)
        for (const glm::mat4& b : mats) EXPECT_EQ(skinning::multiply(a, b), a * b);
}

TEST(SkinningMathTest, WeightsBlendPaletteEntriesAndRowsPackForTheShader) {
    std::vector<glm::mat4> palette{glm::translate(glm::mat4(1.0f), {1, 0, 0}), glm::translate(glm::mat4(1.0f), {0, 2, 0})};
    glm::mat4 m = skinning::vertex_matrix(palette, glm::u16vec4(0, 1, 0, 0), glm::vec4(0.25f, 0.75f, 0, 0));
    anim_test::expect_vec(glm::vec3(m * glm::vec4(0, 0, 0, 1)), {0.25f, 1.5f, 0});
    // An index past the palette counts as identity; no weight leaves the vertex alone.
    m = skinning::vertex_matrix(palette, glm::u16vec4(9, 0, 0, 0), glm::vec4(1, 0, 0, 0));
    anim_test::expect_vec(glm::vec3(m * glm::vec4(1, 1, 1, 1)), {1, 1, 1});
    m = skinning::vertex_matrix(palette, glm::u16vec4(0, 1, 0, 0), glm::vec4(0));
    anim_test::expect_vec(glm::vec3(m * glm::vec4(1, 1, 1, 1)), {1, 1, 1});
    auto rows = skinning::pack_palette_rows(palette);
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_FLOAT_EQ(rows[3], 1.0f);        // bone 0, row x, translation
    EXPECT_FLOAT_EQ(rows[12 + 4 + 3], 2.0f);  // bone 1, row y, translation
    EXPECT_FLOAT_EQ(rows[12 + 4 + 1], 1.0f);  // bone 1, row y, y axis
}

}  // namespace
}  // namespace virla
