// A clip player that samples only when asked gives the pose an eager one writes, and a
// skeleton without a per-frame pass gives the results the pass would have left.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "engine/anim/clip_player.h"
#include "engine/anim/skin.h"
#include "engine/scene/scene_tree.h"

namespace virla {
namespace {

using namespace anim_test;

// Sway moves the hips and turns the spine; Wave turns the arm and scales the head, so
// after a wave the arm keeps the turn it ended with.
ClipLibraryPtr two_clips() {
    ClipPtr sway = moving_clip("Sway", 1.0f, -0.5f, 0.5f, -0.4f, 0.4f);
    sway->loop = true;
    auto wave = std::make_shared<Clip>("Wave", 0.5f);
    ClipTrack* arm = wave->add_track("Arm", TrackKind::ROTATION);
    arm->insert_key(0.0f, rot_z(0.0f));
    arm->insert_key(0.25f, rot_z(1.2f));
    arm->insert_key(0.5f, rot_z(0.7f));
    ClipTrack* head = wave->add_track("Head", TrackKind::SCALE);
    head->insert_key(0.0f, glm::vec3(1.0f));
    head->insert_key(0.5f, glm::vec3(1.3f, 0.8f, 1.0f));
    return library_of({sway, wave});
}

struct Rig {
    Node3D* body = nullptr;
    Skeleton3D* skeleton = nullptr;
    ClipPlayer* player = nullptr;
};

// `eager` keeps the old way: sampling every advance and, with an attachment, the per-frame pass.
Rig make_rig(Node* parent, const std::string& name, bool eager) {
    Rig r;
    r.body = parent->make_child<Node3D>(name);
    r.skeleton = r.body->make_child<Skeleton3D>("Skeleton3D");
    build_rig(*r.skeleton);
    if (eager) r.skeleton->make_child<BoneAttachment3D>("Head", "Hat");
    r.player = r.body->make_child<ClipPlayer>("ClipPlayer");
    r.player->add_library("", two_clips());
    r.player->sample_when_asked = !eager;
    return r;
}

void expect_same_pose(Skeleton3D& got, Skeleton3D& want, const std::string& where) {
    SCOPED_TRACE(where);
    for (int b = 0; b < want.bone_count(); ++b) {
        const BonePose& g = got.bone_pose(b);
        const BonePose& w = want.bone_pose(b);
        expect_vec(g.position, w.position, 1e-6f);
        expect_vec(g.scale, w.scale, 1e-6f);
        EXPECT_NEAR(std::abs(glm::dot(g.rotation, w.rotation)), 1.0f, 1e-6f);
        const glm::mat4 gg = got.bone_global_pose(b), wg = want.bone_global_pose(b);
        for (int c = 0; c < 4; ++c) expect_vec(glm::vec3(gg[c]), glm::vec3(wg[c]), 1e-5f);
    }
}

// A script of frames: what is done to both players before a frame, and whether the
// deferred one is read after it (unread frames leave its pose unsampled).
struct Step {
    int frame;
    std::function<void(ClipPlayer&, Skeleton3D&)> act;
    bool read;
};

TEST(DeferredPoseTest, SamplingWhenAskedMatchesTheEagerPlayerThroughPlaysFadesAndWrites) {
    SceneTree tree;
    Rig lazy = make_rig(tree.root(), "Lazy", false);
    Rig eager = make_rig(tree.root(), "Eager", true);
    const std::vector<Step> steps = {
        {0, [](ClipPlayer& p, Skeleton3D&) { p.play("Sway"); }, false},
        {20, [](ClipPlayer& p, Skeleton3D&) { p.play("Wave", 0.2); }, false},  // fade, unread throughout
        {40, [](ClipPlayer& p, Skeleton3D&) { p.play("Sway", 0.1); }, false},  // the arm keeps its turn
        {55, nullptr, true},
        {70, [](ClipPlayer& p, Skeleton3D& s) {  // a write of another module between frames
             s.set_bone_pose_rotation(3, rot_z(-0.3f));
             p.speed_scale = 0.5;
         }, false},
        {90, [](ClipPlayer& p, Skeleton3D&) { p.seek(0.25, true); }, false},
        {100, [](ClipPlayer& p, Skeleton3D&) { p.pause(); }, true},
        {110, [](ClipPlayer& p, Skeleton3D&) { p.resume(); }, false},
        {120, [](ClipPlayer& p, Skeleton3D&) { p.play("Wave", 0.0); }, false},
        {160, [](ClipPlayer& p, Skeleton3D&) { p.stop(); }, false},
        {170, [](ClipPlayer& p, Skeleton3D&) { p.play_over("Wave", 0.3, 0.15); }, true},
        {200, nullptr, false},
    };
    size_t next = 0;
    for (int f = 0; f <= 200; ++f) {
        bool read = false;
        while (next < steps.size() && steps[next].frame == f) {
            if (steps[next].act) {
                steps[next].act(*lazy.player, *lazy.skeleton);
                steps[next].act(*eager.player, *eager.skeleton);
            }
            read = read || steps[next].read;
            ++next;
        }
        tree.frame(1.0 / 60.0);
        if (read) expect_same_pose(*lazy.skeleton, *eager.skeleton, "frame " + std::to_string(f));
    }
    expect_same_pose(*lazy.skeleton, *eager.skeleton, "end");
    // The arm took its turn from the wave, not from the sway.
    EXPECT_NE(lazy.skeleton->bone_pose(3).rotation, glm::quat(1, 0, 0, 0));
}

TEST(DeferredPoseTest, UnreadFramesLeaveThePoseUnsampledAndTheSkeletonOffThePass) {
    SceneTree tree;
    Rig lazy = make_rig(tree.root(), "Lazy", false);
    auto* mesh = lazy.skeleton->make_child<SkinnedMesh3D>("Body");
    Rig eager = make_rig(tree.root(), "Eager", true);
    auto* eager_mesh = eager.skeleton->make_child<SkinnedMesh3D>("Body");
    lazy.player->play("Sway");
    eager.player->play("Sway");
    for (int f = 0; f < 30; ++f) tree.frame(1.0 / 60.0);
    EXPECT_FALSE(lazy.skeleton->has_frame_pass());
    EXPECT_TRUE(eager.skeleton->has_frame_pass());
    // The pose is still the rest one until it is read; the last written pose is what
    // the eager player wrote.
    EXPECT_TRUE(lazy.skeleton->pose_dirty());
    EXPECT_TRUE(mesh->palette_stale());
    expect_vec(lazy.player->pose().position[0], eager.player->pose().position[0], 1e-6f);
    // Drawing fills the palette from the current pose.
    mesh->prepare_skin();
    eager_mesh->prepare_skin();
    EXPECT_FALSE(mesh->palette_stale());
    ASSERT_EQ(mesh->skin_matrices.size(), eager_mesh->skin_matrices.size());
    for (size_t i = 0; i < mesh->skin_matrices.size(); ++i)
        for (int c = 0; c < 4; ++c)
            expect_vec(glm::vec3(mesh->skin_matrices[i][c]), glm::vec3(eager_mesh->skin_matrices[i][c]), 1e-5f);
    // An attachment added later brings the per-frame pass back, and it follows its bone.
    auto* hat = lazy.skeleton->make_child<BoneAttachment3D>("Head", "Hat");
    tree.frame(1.0 / 60.0);
    EXPECT_TRUE(lazy.skeleton->has_frame_pass());
    expect_vec(hat->position(), glm::vec3(eager.skeleton->bone_global_pose(2)[3]), 1e-5f);
}

TEST(DeferredPoseTest, AFreedPlayerLeavesThePoseOfItsLastAdvance) {
    SceneTree tree;
    Rig lazy = make_rig(tree.root(), "Lazy", false);
    Rig eager = make_rig(tree.root(), "Eager", true);
    lazy.player->play("Sway");
    eager.player->play("Sway");
    for (int f = 0; f < 17; ++f) tree.frame(1.0 / 60.0);
    lazy.player->free_now();
    eager.player->free_now();
    tree.frame(1.0 / 60.0);
    expect_same_pose(*lazy.skeleton, *eager.skeleton, "after the free");
}

TEST(DeferredPoseTest, ListenersOfTheEndSeeThePoseAnEagerPlayerShows) {
    SceneTree tree;
    Rig lazy = make_rig(tree.root(), "Lazy", false);
    Rig eager = make_rig(tree.root(), "Eager", true);
    std::vector<glm::vec3> seen[2];
    lazy.player->finished.connect([&](const std::string&) { seen[0].push_back(lazy.skeleton->bone_pose(2).scale); });
    eager.player->finished.connect([&](const std::string&) { seen[1].push_back(eager.skeleton->bone_pose(2).scale); });
    lazy.player->play("Wave");
    eager.player->play("Wave");
    for (int f = 0; f < 40; ++f) tree.frame(1.0 / 60.0);
    ASSERT_EQ(seen[0].size(), 1u);
    ASSERT_EQ(seen[1].size(), 1u);
    expect_vec(seen[0][0], seen[1][0], 1e-6f);
    expect_same_pose(*lazy.skeleton, *eager.skeleton, "after the end");
}

}  // namespace
}  // namespace virla
