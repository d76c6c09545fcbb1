// Mobs sample their clips only when their bones are read: what is read then is what
// an eagerly sampled twin shows, and the fight runs the same.
#include "art/art.h"
#include "engine/anim/clip_player.h"
#include "engine/anim/skeleton.h"
#include "mob_fixture.h"

namespace virla::test {
namespace {

using MobPose = MobWorld;

Skeleton3D* skeleton_of(Mob* m) {
    Skeleton3D* out = nullptr;
    std::function<void(Node*)> walk = [&](Node* n) {
        if (!out) out = dynamic_cast<Skeleton3D*>(n);
        for (const auto& c : n->children()) walk(c.get());
    };
    walk(m);
    return out;
}

// Two archers, each shooting at its own target far from the other; one samples every frame.
TEST_F(MobPose, BonesReadAfterUnreadFramesMatchAnEagerTwin) {
    art::install();  // the real bodies and clips
    Foe* a = add_player({100, 0, 0});
    auto* b = world->make_child<Foe>("Other");
    b->set_position({160, 0, 0});
    Mob* lazy = add_mob("lanzador", 5, {104, 0, 0}, a);
    Mob* eager = add_mob("lanzador", 5, {164, 0, 0}, b);
    ASSERT_TRUE(lazy->clip_player() && eager->clip_player());
    EXPECT_TRUE(lazy->clip_player()->sample_when_asked);
    eager->clip_player()->sample_when_asked = false;
    Skeleton3D* ls = skeleton_of(lazy);
    Skeleton3D* es = skeleton_of(eager);
    ASSERT_TRUE(ls && es);
    EXPECT_FALSE(ls->has_frame_pass());
    const glm::vec3 offset(60, 0, 0);
    for (int second = 0; second < 6; ++second) {
        run(1.0);
        SCOPED_TRACE("after " + std::to_string(second + 1) + " s");
        EXPECT_EQ(lazy->state, eager->state);
        EXPECT_EQ(lazy->clip_player()->current(), eager->clip_player()->current());
        EXPECT_NEAR(lazy->clip_player()->position(), eager->clip_player()->position(), 1e-9);
        for (int bone = 0; bone < es->bone_count(); ++bone) {
            const glm::mat4 lg = ls->bone_global_pose(bone), eg = es->bone_global_pose(bone);
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 3; ++r) EXPECT_NEAR(lg[c][r], eg[c][r], 1e-5f) << "bone " << bone;
        }
        const glm::vec3 d = lazy->cast_point() - (eager->cast_point() - offset);
        EXPECT_LT(glm::length(d), 1e-3f);
    }
    // Both archers shot and hit alike, the bolts leaving from the hand read on time.
    EXPECT_FALSE(a->hits.empty());
    EXPECT_EQ(a->hits.size(), b->hits.size());
    EXPECT_EQ(a->taken(), b->taken());
}

}  // namespace
}  // namespace virla::test
