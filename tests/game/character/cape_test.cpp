/*
 * Checks the cape worn on the back: its skin weights, its surfaces and materials by rarity and
 * forge level, its emblem textures and its cloth simulation. CapeModel::create hangs the cape on
 * the skeleton's UpperChest bone and returns a pointer to a node that belongs to the skeleton. The
 * first tests read that node straight after creation. The cloth tests dress a whole kitten,
 * advance the scene tree frame by frame and read the flutter's points. Those points are in world
 * space while the rest shape is in the skeleton's space, so comparisons go through the skeleton's
 * global transform.
 */
#include "game/character/cape_model.h"

#include <gtest/gtest.h>

#include "art/kitten/kitten_rig.h"
#include "dress_fixture.h"
#include "game/character/tuft_tail.h"
#include "game/vfx/upgrade_glow.h"

namespace virla {
namespace {

using test::item;

// px and py run from -1 to 1 with y upwards, while image rows count downwards, hence 1 - py. In a
// 192 pixel texture px = 0.4 gives column 134 and py = 0.9 gives row 9. The clamp keeps px = 1
// from reading column 192. The width serves both axes, so the texture must be square.
float alpha_at(const TexturePtr& t, float px, float py) {
    const int n = t->width();
    const int x = std::clamp(static_cast<int>((px + 1.0f) * n / 2.0f), 0, n - 1);
    const int y = std::clamp(static_cast<int>((1.0f - py) * n / 2.0f), 0, n - 1);
    return t->pixel(x, y).a;
}

// The skeleton starts outside any scene tree and owns the capes created on it, so their pointers
// are good only while it lives.
class CapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::shipped_data();
        skeleton_ = art::KittenRig::make_skeleton();
    }
    CapeModel* cape(const std::string& id, const std::string& rarity, int64_t forge) {
        return CapeModel::create(item(id, rarity, forge), *skeleton_);
    }
    std::unique_ptr<Skeleton3D> skeleton_;
};

// The grid includes both ends of u and v, where a chain or segment index could most easily run
// past the last one.
TEST(CapeWeights, SumToOneOverTheWholeSheet) {
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 60; ++j) {
            const float u = i / 40.0f, v = j / 60.0f;
            const CapeModel::Weights w = CapeModel::weights(u, v);
            EXPECT_NEAR(w.weights.x + w.weights.y + w.weights.z + w.weights.w, 1.0f, 1e-5) << u << "," << v;
            // Five chains of six segments make 30 bones, so 29 is the highest index allowed.
            for (int k = 0; k < 4; ++k) EXPECT_LT(w.bones[k], 30);
        }
    // Half way down the first segment's upper half the bone above shares the vertex.
    const CapeModel::Weights w = CapeModel::weights(0.0f, 1.2f / 6.0f);
    // v = 1.2 / 6 lies 0.2 of the way into the segment of bone 1, above its middle, so bone 0
    // still holds 0.3 of the vertex.
    EXPECT_EQ(w.bones.x, 1);
    EXPECT_NEAR(w.weights.x, 0.7f, 1e-5);
    EXPECT_EQ(w.bones.y, 0);
    EXPECT_NEAR(w.weights.y, 0.3f, 1e-5);
}

TEST_F(CapeTest, CommonCapeHasThreeQuietSurfaces) {
    CapeModel* c = cape("cape_t0_traveler", "common", 0);
    ASSERT_NE(c, nullptr);
    // The cape is a child of the skeleton, which therefore owns it.
    EXPECT_EQ(c->parent(), skeleton_.get());
    EXPECT_EQ(c->BoneAttachment3D::bone_name(), "UpperChest");
    ASSERT_EQ(c->meshes.size(), 1u);
    EXPECT_EQ(c->meshes[0]->name(), "Cloth");
    EXPECT_EQ(c->meshes[0]->mesh->surface_count(), 3);
    // At forge level 0 a common cape has no glowing material to animate and no sparks.
    EXPECT_TRUE(c->flutter->glow.empty());
    EXPECT_EQ(c->sparkle(), nullptr);
    // A single forge level adds one glow to the flutter while the mesh object stays shared.
    CapeModel* forged = cape("cape_t0_traveler", "common", 1);
    EXPECT_EQ(forged->meshes[0]->mesh, c->meshes[0]->mesh) << "the forge level does not change the mesh";
    ASSERT_EQ(forged->flutter->glow.size(), 1u);
    EXPECT_NEAR(forged->flutter->glow_energy[0], 0.6f, 1e-5);
}

TEST_F(CapeTest, RareCapesShineByForgeTier) {
    CapeModel* low = cape("cape_t2_gold", "rare", 3);
    // Two surfaces more than the common cape has.
    ASSERT_EQ(low->meshes[0]->mesh->surface_count(), 5);
    auto emblem = std::dynamic_pointer_cast<StandardMaterial>(low->meshes[0]->surface_override_material(CapeModel::EMBLEM));
    ASSERT_NE(emblem, nullptr);
    EXPECT_EQ(emblem->albedo, Color(0, 0, 0, 1)) << "no glow colour below +7: black";
    EXPECT_NE(emblem->albedo_texture, nullptr);
    // The emblem's glow takes the figure: its texture added to the emission colour.
    EXPECT_TRUE(emblem->emission_enabled);
    EXPECT_EQ(emblem->emission_texture, emblem->albedo_texture);
    EXPECT_EQ(emblem->emission_op, StandardMaterial::EmissionOp::ADD);
    const struct {
        int forge;
        Color want;
    } tiers[] = {{7, Color(0.35f, 0.75f, 1.0f, 1.0f)}, {8, Color(0.62f, 0.5f, 1.0f, 1.0f)}, {9, Color(1.0f, 0.76f, 0.3f, 1.0f)}};
    // From +7 on, each forge level has its own glow colour, which is read here from the gems'
    // emission.
    for (const auto& t : tiers) {
        CapeModel* c = cape("cape_t3_moon", "legendary", t.forge);
        auto gems = std::dynamic_pointer_cast<StandardMaterial>(c->meshes[0]->surface_override_material(CapeModel::GEMS));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(gems->emission[k], t.want[k], 1e-4) << t.forge;
        // A forged legendary cape gives the flutter three glowing materials, against one for the
        // forged common cape.
        EXPECT_EQ(c->flutter->glow.size(), 3u);
    }
    EXPECT_FLOAT_EQ(CapeModel::brooch_radius("common"), 0.028f);
    EXPECT_FLOAT_EQ(CapeModel::brooch_radius("magic"), 0.03f);
    EXPECT_FLOAT_EQ(CapeModel::brooch_radius("rare"), 0.05f);
    EXPECT_FLOAT_EQ(CapeModel::brooch_radius("legendary"), 0.062f);
}

TEST_F(CapeTest, HemSparksByRarityAndForge) {
    SceneTree tree;
    // Sparks are made only for a cape inside a scene, so this skeleton goes into the tree first.
    auto* sk = tree.root()->add_child(art::KittenRig::make_skeleton());
    CapeModel* legend = CapeModel::create(item("cape_t2_fury", "legendary", 2), *sk);
    ASSERT_NE(legend->sparkle(), nullptr);
    // The ramp at 0 is the colour a spark starts with.
    EXPECT_EQ(legend->sparkle()->system.color_ramp.sample(0.0f).r, 1.0f);
    EXPECT_NEAR(legend->sparkle()->system.gravity.y, 1.1f, 1e-5) << "flame sparks rise";
    // The flutter holds the very trail the model shows, so it can switch the trail on and off with
    // the speed.
    EXPECT_EQ(legend->flutter->trail.get(), legend->trail());
    // The rarity is common, so here the forge level of 9 alone brings the sparks.
    CapeModel* gold = CapeModel::create(item("cape_t3_crystal", "common", 9), *sk);
    ASSERT_NE(gold->sparkle(), nullptr);
    // Negative gravity lets these sparks sink, unlike the rising flame sparks above.
    EXPECT_NEAR(gold->sparkle()->system.gravity.y, -0.35f, 1e-5);
    const Color g = gold->sparkle()->system.color_ramp.sample(0.0f);
    // The green of 0.76 is that of the +9 glow colour.
    EXPECT_NEAR(g.g, 0.76f, 0.05f);
    // Made before entering the scene: the sparks come with the entry.
    CapeModel* later = CapeModel::create(item("cape_t2_fury", "legendary", 0), *skeleton_);
    EXPECT_EQ(later->sparkle(), nullptr);
    // The move leaves skeleton_ empty, but the skeleton itself lives on in the tree, so later
    // still points to a valid cape.
    tree.root()->add_child(std::move(skeleton_));
    EXPECT_NE(later->sparkle(), nullptr);
}

// Every face is wound so that it is seen from the side its normals point to: the cloth and
// the trims' outer bands outwards, away from the body, the lining inwards.
TEST_F(CapeTest, FacesAreWoundTowardsTheirNormals) {
    // The two rarities cover both the small set of surfaces and the richer one.
    for (const char* rarity : {"common", "legendary"}) {
        SCOPED_TRACE(rarity);
        CapeModel* c = cape("cape_t2_fury", rarity, 0);
        const MeshPtr& mesh = c->meshes[0]->mesh;
        for (int si = 0; si < mesh->surface_count(); ++si) {
            const Surface& s = mesh->surface(si);
            int wrong = 0;
            for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
                const uint32_t a = s.indices[t], b = s.indices[t + 1], d = s.indices[t + 2];
                // The cross product is left unnormalised, since only the sign of the dot product
                // matters. A triangle without area gives zero and counts as wrong.
                const glm::vec3 face = glm::cross(s.positions[b] - s.positions[a], s.positions[d] - s.positions[a]);
                if (glm::dot(face, s.normals[a] + s.normals[b] + s.normals[d]) <= 0.0f) ++wrong;
            }
            EXPECT_EQ(wrong, 0) << "surface " << si;
        }
        // The cloth faces away from the body (its normals point backwards), the lining towards it.
        const Surface& cloth = mesh->surface(CapeModel::CLOTH);
        const Surface& lining = mesh->surface(CapeModel::LINING);
        // The vertex in the middle of the list stands for the whole surface. Backwards is -z.
        EXPECT_LT(cloth.normals[cloth.normals.size() / 2].z, 0.0f);
        EXPECT_GT(lining.normals[lining.normals.size() / 2].z, 0.0f);
    }
}

// Without the bone to hang from, create returns nullptr, so callers must check it.
TEST_F(CapeTest, NoUpperChestNoCape) {
    Skeleton3D bare;
    bare.add_bone("Hips");
    EXPECT_EQ(CapeModel::create(item("cape_t0_traveler"), bare), nullptr);
}

// Probes chosen points of the textures, with the centre at (0, 0) and the edges at -1 and 1.
TEST(CapeEmblem, FiguresInsideTheRing) {
    test::shipped_data();
    const TexturePtr plain = CapeModel::emblem_texture("plain");
    EXPECT_EQ(plain->width(), 192);
    // The same pointer comes back, so a style's texture is reused rather than drawn again.
    EXPECT_EQ(plain, CapeModel::emblem_texture("plain"));
    EXPECT_GT(alpha_at(plain, 0.0f, 0.0f), 0.9f) << "the central dot";
    // This point lies in the clear gap between the dot and the figure's ring.
    EXPECT_LT(alpha_at(plain, 0.2f, 0.0f), 0.1f);
    // A ring of radius 0.5 drawn at 80 % appears at 0.5 x 0.8 = 0.4.
    EXPECT_GT(alpha_at(plain, 0.4f, 0.0f), 0.9f) << "the figure's ring, drawn at 80 %";
    EXPECT_GT(alpha_at(plain, 0.0f, 0.9f), 0.9f) << "the outer ring";
    EXPECT_LT(alpha_at(plain, 0.0f, 0.99f), 0.1f);
    for (const char* style : {"leaf", "crown", "flame", "diamond", "shield", "feather", "moon"}) {
        const TexturePtr t = CapeModel::emblem_texture(style);
        float covered = 0.0f;
        // Every fourth pixel in both directions is read, 48 x 48 samples, and the sum is divided
        // by that number below.
        for (int y = 0; y < 192; y += 4)
            for (int x = 0; x < 192; x += 4) covered += t->pixel(x, y).a;
        // The two bounds catch a figure that came out nearly empty or nearly filled.
        EXPECT_GT(covered / (48.0f * 48.0f), 0.12f) << style;
        EXPECT_LT(covered / (48.0f * 48.0f), 0.6f) << style;
    }
    EXPECT_LT(alpha_at(CapeModel::emblem_texture("diamond"), 0.0f, 0.0f), 0.1f) << "the cross is cut out";
    EXPECT_GT(alpha_at(CapeModel::emblem_texture("diamond"), 0.2f, 0.1f), 0.9f);
}

// Dresses a complete kitten in a legendary cape and advances it in fixed frames, so that cloth,
// tail and trail work together as they do in a scene.
class ClothTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::shipped_data();
        body_ = test::make_body(tree_.root());
        tree_.frame(1.0 / 60.0);
        auto c = CharacterState::create(*test::shipped_data().progression, "Mishi");
        test::wear(*c, "back", "cape_t2_fury", "legendary", 2);
        // The item must be worn before the refresh that builds the cape, and cape() is read only
        // after it.
        body_.view->refresh(*c);
        cape_ = body_.equipment->cape();
        ASSERT_NE(cape_, nullptr);
        cape_->flutter->set_time(0.0f);  // the same flutter and tail sway whatever ran before
        auto* sway = dynamic_cast<KittenTail*>(tree_.root()->find_child(KittenTail::SWAY, true));
        ASSERT_NE(sway, nullptr);
        sway->set_phase(0.0f);
    }
    // step is the root's movement per frame, applied before the frame runs. At 60 frames a second,
    // 8 / 60 m a step is a speed of 8 m/s.
    void run(int frames, const glm::vec3& step = glm::vec3(0.0f), double dt = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) {
            body_.root->set_position(body_.root->position() + step);
            tree_.frame(dt);
        }
    }
    // Gives the largest relative change in length between neighbouring points: a link of 0.10 m
    // measured at 0.11 m counts as 0.1. World lengths are set against lengths in the skeleton's
    // space, which holds as long as the skeleton is not scaled.
    float worst_stretch() const {
        const auto* f = cape_->flutter;
        float worst = 0.0f;
        for (size_t c = 0; c < f->points().size(); ++c)
            for (size_t k = 1; k < f->points()[c].size(); ++k) {
                const float rest = glm::length(f->rest[c][k] - f->rest[c][k - 1]);
                const float now = glm::length(f->points()[c][k] - f->points()[c][k - 1]);
                worst = std::max(worst, std::abs(now - rest) / rest);
            }
        return worst;
    }
    SceneTree tree_;
    test::Body body_;
    CapeModel* cape_ = nullptr;
};

TEST_F(ClothTest, StandingStillHangsNearRestAndKeepsMoving) {
    // Two seconds to settle before anything is measured.
    run(120);
    const auto* f = cape_->flutter;
    ASSERT_EQ(f->points().size(), 5u);
    EXPECT_LT(worst_stretch(), 0.1f);
    // Index 6 is the lowest of a chain's seven points, and chain 2 is the middle one of five.
    const glm::vec3 hem = f->points()[2][6];
    run(30);
    EXPECT_GT(glm::length(f->points()[2][6] - hem), 1e-5f) << "a slow sway, never frozen";
    const float floor = const_cast<CapeModel::Flutter*>(f)->floor_height();
    // Takes world points back into the skeleton's space, where the rest shape is stored.
    const glm::mat4 inv = glm::inverse(cape_->flutter->skeleton()->global_transform());
    for (size_t c = 0; c < 5; ++c)
        for (size_t k = 1; k < 7; ++k) {
            EXPECT_GE(f->points()[c][k].y, floor - 1e-4f);
            const glm::vec3 local(inv * glm::vec4(f->points()[c][k], 1.0f));
            // The body lies towards +z, so a point may come at most BODY_GAP further forward than
            // its rest place.
            EXPECT_LE(local.z, f->rest[c][k].z + CapeModel::Flutter::BODY_GAP + 1e-4f);
        }
    EXPECT_FALSE(cape_->trail()->emitting());
}

TEST_F(ClothTest, RunningFluttersAndLightsTheTrail) {
    // A second and a half at 8 m/s.
    run(90, glm::vec3(0, 0, 8.0f / 60.0f));
    const auto* f = cape_->flutter;
    EXPECT_GT(f->speed(), 7.0f);
    EXPECT_TRUE(cape_->trail()->emitting());
    EXPECT_LT(worst_stretch(), 0.15f) << "lengths hold under full flutter";
    // The root stands still for two seconds. The limit is 2.5 rather than 0, as the measured speed
    // need not have died away completely.
    run(120);
    EXPECT_LT(f->speed(), 2.5f);
    EXPECT_FALSE(cape_->trail()->emitting());
}

TEST_F(ClothTest, TeleportStartsAgainFromRest) {
    // Running at 6 m/s first moves the cloth away from its rest shape, so the reset has something
    // to undo.
    run(30, glm::vec3(0, 0, 0.1f));
    // A jump of 40 m in a single frame. Simulated as movement, it would drag the cloth out behind
    // the kitten.
    body_.root->set_position(body_.root->position() + glm::vec3(40.0f, 0, 0));
    tree_.frame(1.0 / 60.0);
    const auto* f = cape_->flutter;
    // Carries the rest shape to the kitten's new place in the world.
    const glm::mat4 F = f->skeleton()->global_transform();
    // One step after the reset: still within a few millimetres of the rest shape.
    for (size_t c = 0; c < 5; ++c)
        EXPECT_LT(glm::length(f->points()[c][6] - glm::vec3(F * glm::vec4(f->rest[c][6], 1.0f))), 0.01f);
}

// A frame of 0.1 s advances the cloth by no more than 1/30 s, so a slow frame does not become one
// large simulation step.
TEST_F(ClothTest, LongFramesAdvanceOneThirtieth) {
    const float before = cape_->flutter->time();
    run(1, glm::vec3(0.0f), 0.1);
    EXPECT_NEAR(cape_->flutter->time() - before, 1.0f / 30.0f, 1e-5);
}

TEST_F(ClothTest, TailPushesTheClothBack) {
    auto* f = cape_->flutter;
    run(2);
    const auto segments = f->tail_segments();
    ASSERT_FALSE(f->tail().empty()) << "the kitten's tail bones are found";
    // One segment is expected for each tail bone that was found.
    ASSERT_EQ(segments.size(), f->tail().size());
    run(60);
    for (size_t c = 0; c < 5; ++c)
        for (size_t k = 1; k < 7; ++k)
            for (const auto& [a, b] : f->tail_segments()) {
                // Finds the nearest point of the tail segment by projecting the cloth point onto
                // it. Clamping t to 0 and 1 keeps that point between the segment's ends.
                const glm::vec3 ab = b - a;
                const float t = std::clamp(glm::dot(f->points()[c][k] - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
                // Allows the cloth to come up to 3 cm inside the wanted clearance.
                EXPECT_GT(glm::length(f->points()[c][k] - (a + ab * t)), CapeModel::Flutter::TAIL_GAP - 0.03f);
            }
}

// Standing and running, the cloth reads as cloth around the tail: no point inside the tail's
// clearance, lengths held, each chain falling row below row without sharp folds, and, standing,
// the cape near its rest shape rather than lifted onto the tail. Checked over whole sway periods.
TEST_F(ClothTest, HangsClearOfTheTailWithoutFolds) {
    auto* f = cape_->flutter;
    const struct {
        float speed;
        // The huge last value for running switches that limit off, because a streaming cape is
        // meant to leave its rest shape.
        float stretch, fold, away;  // worst allowed: relative stretch, bend in degrees, metres from rest
    } cases[] = {{0.0f, 0.1f, 50.0f, 0.3f}, {8.0f, 0.2f, 40.0f, 1e9f}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.speed);
        // One second at the new speed passes before sampling, so the change of pace is not
        // measured.
        run(60, glm::vec3(0, 0, cs.speed / 60.0f));
        // Each extreme starts where the first sample will replace it: nearest far too large, rise
        // far too low.
        float nearest = 1e9f, stretch = 0.0f, fold = 0.0f, rise = -1e9f, away = 0.0f;
        for (int sample = 0; sample < 40; ++sample) {
            // 40 samples 9 frames apart cover six seconds.
            run(9, glm::vec3(0, 0, cs.speed / 60.0f));
            // Fetched again for each sample, because the tail moves along with the kitten and
            // sways.
            const auto segments = f->tail_segments();
            ASSERT_FALSE(segments.empty());
            const glm::mat4 inv = glm::inverse(f->skeleton()->global_transform());
            stretch = std::max(stretch, worst_stretch());
            for (size_t c = 0; c < 5; ++c) {
                std::vector<glm::vec3> local;
                // In the skeleton's space heights and distances from rest do not depend on how far
                // the kitten has run.
                for (const auto& p : f->points()[c]) local.emplace_back(inv * glm::vec4(p, 1.0f));
                for (size_t k = 1; k < 7; ++k) {
                    for (const auto& [a, b] : segments) {
                        const glm::vec3 ab = b - a;
                        const float t = std::clamp(glm::dot(f->points()[c][k] - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
                        nearest = std::min(nearest, glm::length(f->points()[c][k] - (a + ab * t)));
                    }
                    // Positive when a row sits higher than the one above it. Standing, this must
                    // stay below zero; running, up to 2 cm is allowed.
                    rise = std::max(rise, local[k].y - local[k - 1].y);
                    away = std::max(away, glm::length(local[k] - f->rest[c][k]));
                    if (k > 1) {
                        // The bend is the angle between two neighbouring links, so it needs three
                        // points and starts at k = 2. The clamp keeps rounding just above 1 from
                        // turning acos into NaN.
                        const float d = glm::dot(glm::normalize(local[k] - local[k - 1]), glm::normalize(local[k - 1] - local[k - 2]));
                        fold = std::max(fold, glm::degrees(std::acos(std::clamp(d, -1.0f, 1.0f))));
                    }
                }
            }
        }
        EXPECT_GT(nearest, CapeModel::Flutter::TAIL_GAP - 0.02f) << "no cloth point inside the tail";
        EXPECT_LT(stretch, cs.stretch) << "lengths hold";
        EXPECT_LT(rise, cs.speed > 0.0f ? 0.02f : 0.0f) << "each row hangs below the one above";
        EXPECT_LT(fold, cs.fold) << "no row folds back over its neighbour";
        EXPECT_LT(away, cs.away) << "the cape hangs, it is not lifted onto the tail";
    }
}

// The cloth's bones follow its simulated chains and bend within limits, standing and running.
TEST_F(ClothTest, BonePosesFollowTheChainsWithinLimits) {
    auto* f = cape_->flutter;
    Skeleton3D* bones = f->skeleton();
    // The same checks run standing still and then at 8 m/s.
    for (const glm::vec3 step : {glm::vec3(0.0f), glm::vec3(0, 0, 8.0f / 60.0f)}) {
        SCOPED_TRACE(step.z);
        run(120, step);
        for (size_t c = 0; c < 5; ++c) {
            float worst_turn = 0.0f;
            // Seven points make six links, and each link has one bone.
            for (size_t k = 0; k < 6; ++k) {
                const int bone = f->bones[c][k];
                // The bone points along its simulated segment.
                const glm::vec3 from(bones->bone_world_pose(bone)[3]);
                // The last bone has none below it to point at, so its tip is found by carrying the
                // last rest link along with the bone's pose.
                const glm::vec3 to = k < 5 ? glm::vec3(bones->bone_world_pose(f->bones[c][k + 1])[3])
                                           : glm::vec3(bones->bone_world_pose(bone) * glm::vec4(f->rest[c][6] - f->rest[c][5], 1.0f));
                const glm::vec3 sim = f->points()[c][k + 1] - f->points()[c][k];
                // 0.98 lets bone and link differ by about 11 degrees.
                EXPECT_GT(glm::dot(glm::normalize(to - from), glm::normalize(sim)), 0.98f) << c << "," << k;
                // Each bone turns only so far from the one above it.
                const float turn = glm::degrees(glm::angle(bones->bone_pose(bone).rotation));
                // The first bone of a chain is left out, since it has no cloth bone above it to be
                // compared with.
                if (k > 0) worst_turn = std::max(worst_turn, turn);
            }
            // Running may bend the chains much further than standing: 70 degrees against 25.
            EXPECT_LT(worst_turn, step.z == 0.0f ? 25.0f : 70.0f) << "chain " << c;
        }
    }
}

}  // namespace
}  // namespace virla
