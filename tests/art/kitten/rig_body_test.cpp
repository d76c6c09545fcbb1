// The kitten rig and body: bone names and parents, skin weights, the tail data the
// appearance grafts from, tufts and the rig scene.
#include <gtest/gtest.h>

#include "engine/io/files.h"

#include <set>

#include <glm/gtc/type_ptr.hpp>

#include "art/art.h"
#include "art/art_registry.h"
#include "art/kitten/kitten_body.h"
#include "art/kitten/kitten_rig.h"
#include "art/mesh_kit.h"
#include "core/defs/humanoid_bones.h"
#include "engine/anim/skin.h"

namespace virla::art {
namespace {

// Checks the generated kitten rig, body meshes, tufts, fur shader and coarse body as data, without
// opening a GL context. The suite setup fills the registry once, and the tests then compare what
// it returns with a skeleton freshly made by KittenRig. What ties them together is the bind order:
// surface bone indices point into the skin, the tail binds follow the body's from bind_base on,
// and the skin resolves each bind to a skeleton bone. expect_skinned holds the vertex rules shared
// by the body and tuft tests.
class KittenArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Resources::set_root(VIRLA_SOURCE_DIR);  // shader files load from the source tree
        ArtRegistry::clear();
        install();
    }
};

// Works in both directions: the first loop proves that no humanoid bone is missing or wrongly
// parented, and the set comparison proves that nothing beyond the ears and tail was added.
TEST_F(KittenArt, SkeletonHasEveryHumanoidBoneWithItsProfileParentPlusEarsAndTail) {
    auto sk = KittenRig::make_skeleton();
    EXPECT_EQ(sk->name(), "GeneralSkeleton");
    for (const auto& name : HumanoidBones::names()) {
        // A missing bone gives a negative index, so this has to stop the test before the index is
        // used to look up a parent.
        int i = sk->find_bone(name);
        ASSERT_GE(i, 0) << name;
        const std::string parent = HumanoidBones::parent_of(name);
        // An empty parent name marks the root of the profile, which the skeleton stores as parent
        // -1.
        if (parent.empty()) {
            EXPECT_EQ(sk->bone_parent(i), -1) << name;
        } else {
            EXPECT_EQ(sk->bone_name(sk->bone_parent(i)), parent) << name;
        }
    }
    // Sets make the comparison independent of the order in which the rig adds its bones.
    std::set<std::string> extra;
    for (int i = 0; i < sk->bone_count(); ++i)
        if (!HumanoidBones::has(sk->bone_name(i))) extra.insert(sk->bone_name(i));
    std::set<std::string> expected(KittenRig::tail_names().begin(), KittenRig::tail_names().end());
    expected.insert(KittenRig::ear_names().begin(), KittenRig::ear_names().end());
    EXPECT_EQ(extra, expected);
    EXPECT_EQ(sk->bone_name(sk->bone_parent(sk->find_bone("Tail1"))), "Hips");
}

TEST_F(KittenArt, RestPoseStandsAKittenWithABigHead) {
    auto sk = KittenRig::make_skeleton();
    // Column 3 of a bone's global rest matrix is its joint position in skeleton space.
    auto y = [&](const char* b) { return glm::vec3(sk->bone_global_rest(sk->find_bone(b))[3]).y; };
    EXPECT_GT(y("Head"), y("Neck"));
    EXPECT_GT(y("Hips"), y("LeftFoot"));
    EXPECT_LT(y("LeftFoot"), 0.15f);
    // Left is +x, faces +z.
    EXPECT_GT(glm::vec3(sk->bone_global_rest(sk->find_bone("LeftHand"))[3]).x, 0.1f);
    EXPECT_GT(glm::vec3(sk->bone_global_rest(sk->find_bone("LeftToes"))[3]).z, 0.03f);
    // Hands point their +Y toward the fingers; tail bones point +Y along the tail.
    for (const char* hand : {"LeftHand", "RightHand"}) {
        glm::mat4 g = sk->bone_global_rest(sk->find_bone(hand));
        // Column 1 is the bone's +Y axis. Below -0.99 means the fingers point within about 8
        // degrees of straight down, so the arms hang at rest.
        EXPECT_LT(glm::vec3(g[1]).y, -0.99f) << hand;
    }
    // Compares each tail joint with the next one, so the last bone, which has no successor, is
    // left out.
    for (int i = 0; i + 1 < KittenRig::TAIL_BONES; ++i) {
        glm::mat4 a = sk->bone_global_rest(sk->find_bone(KittenRig::tail_names()[i]));
        glm::mat4 b = sk->bone_global_rest(sk->find_bone(KittenRig::tail_names()[i + 1]));
        glm::vec3 d = glm::normalize(glm::vec3(b[3]) - glm::vec3(a[3]));
        // Allows about 2.6 degrees between the bone's axis and the line to the next joint. Two
        // joints at the same spot would give a NaN direction, and that fails the check as well.
        EXPECT_GT(glm::dot(d, glm::normalize(glm::vec3(a[1]))), 0.999f);
    }
    // Head and ears make about 40 % of the height.
    const MeshAsset* body = ArtRegistry::mesh(KittenBody::MESH_MALE);
    ASSERT_NE(body, nullptr);
    const Aabb box = body->mesh->aabb();
    // The height is the top of the box, not its size, so it counts from the ground at y = 0.
    const float height = box.end().y;
    EXPECT_NEAR(height, 1.2f, 0.1f);
    // The share above the head joint must lie between 0.38 and 0.52. For a body 1.2 tall that puts
    // the joint between about 0.58 and 0.74.
    EXPECT_NEAR((height - y("Head")) / height, 0.45f, 0.07f);
}

// Checks one surface against a skin of bind_count binds. A failed ASSERT leaves only this helper,
// and the calling test carries on, so what is there to tell which mesh failed.
void expect_skinned(const Surface& s, int bind_count, const std::string& what) {
    // The size checks come first because the loop below indexes these arrays by position index.
    ASSERT_EQ(s.bones.size(), s.positions.size()) << what;
    ASSERT_EQ(s.weights.size(), s.positions.size()) << what;
    ASSERT_EQ(s.normals.size(), s.positions.size()) << what;
    ASSERT_EQ(s.uvs.size(), s.positions.size()) << what;
    for (size_t v = 0; v < s.positions.size(); ++v) {
        const glm::vec4& w = s.weights[v];
        // Weights that do not add up to one would pull the skinned vertex toward the origin or
        // push it away.
        ASSERT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-4f) << what << " vertex " << v;
        for (int k = 0; k < 4; ++k) {
            ASSERT_GE(w[k], 0.0f);
            // A slot with zero weight moves nothing, so its bone index may be anything.
            if (w[k] > 0.0f) {
                ASSERT_LT(s.bones[v][k], bind_count) << what << " vertex " << v;
            }
        }
        ASSERT_NEAR(glm::length(s.normals[v]), 1.0f, 1e-3f);
    }
    for (uint32_t i : s.indices) ASSERT_LT(i, s.positions.size());
    EXPECT_EQ(s.indices.size() % 3, 0u);
}

TEST_F(KittenArt, BodyMeshesAreOneFurSurfaceSkinnedToTheRigWithTailData) {
    const SkinPtr skin = KittenBody::skin();
    // The tail binds are the last ones in the skin, which fixes both where they start and the
    // total.
    ASSERT_EQ(skin->bind_count(), KittenRig::bind_base() + KittenRig::TAIL_BONES);
    for (const char* path : {KittenBody::MESH_MALE, KittenBody::MESH_FEMALE}) {
        const MeshAsset* m = ArtRegistry::mesh(path);
        ASSERT_NE(m, nullptr) << path;
        ASSERT_EQ(m->mesh->surface_count(), 1) << path;
        expect_skinned(m->mesh->surface(0), skin->bind_count(), path);
        // The cast gives null for any other kind of material, and the next check stops there.
        auto mat = std::dynamic_pointer_cast<StandardMaterial>(m->mesh->surface_material(0));
        ASSERT_NE(mat, nullptr);
        EXPECT_NE(mat->albedo_texture, nullptr);
        // The meta the tail reads, also reachable from the mesh object itself.
        const Json& tail = ArtRegistry::mesh_meta(*m->mesh).at("kitten_tail");
        EXPECT_EQ(tail.at("bind_base").get<int>(), KittenRig::bind_base());
        ASSERT_EQ(tail.at("bones").size(), static_cast<size_t>(KittenRig::TAIL_BONES));
        ASSERT_EQ(tail.at("binds").size(), static_cast<size_t>(KittenRig::TAIL_BONES));
        EXPECT_NEAR(tail.at("length").get<float>(), KittenRig::TAIL_SEGMENT * KittenRig::TAIL_BONES, 1e-5f);
        auto sk = KittenRig::make_skeleton();
        for (size_t i = 0; i < tail.at("bones").size(); ++i) {
            const Json& b = tail["bones"][i];
            int bone = sk->find_bone(b.at("name").get<std::string>());
            ASSERT_GE(bone, 0);
            EXPECT_EQ(sk->bone_name(sk->bone_parent(bone)), b.at("parent").get<std::string>());
            // A 4x4 matrix as sixteen numbers in glm's column-major order, so entries 12 to 14 are
            // the translation.
            ASSERT_EQ(b.at("rest").size(), 16u);
            const float* rest = glm::value_ptr(sk->bone_rest(bone));
            for (int k = 0; k < 16; ++k) EXPECT_NEAR(b["rest"][k].get<float>(), rest[k], 1e-5f);
            // The skin already holds the tail binds right after the body's.
            EXPECT_EQ(skin->bind(KittenRig::bind_base() + static_cast<int>(i)).name, tail["binds"][i].at("name").get<std::string>());
        }
    }
    // Also proves that the two paths do not lead to the same mesh.
    EXPECT_GT(ArtRegistry::mesh(KittenBody::MESH_FEMALE)->mesh->surface(0).vertex_count(),
              ArtRegistry::mesh(KittenBody::MESH_MALE)->mesh->surface(0).vertex_count());
}

TEST_F(KittenArt, BodyVerticesFollowTheirBones) {
    // Every vertex lies near one of the bones that move it: nothing is bound across the body.
    const Surface& s = ArtRegistry::mesh(KittenBody::MESH_MALE)->mesh->surface(0);
    auto sk = KittenRig::make_skeleton();
    const SkinPtr skin = KittenBody::skin();
    for (size_t v = 0; v < s.positions.size(); ++v) {
        // Finds the slot with the largest weight; on a tie the earlier one stays. Weights of 0.2,
        // 0.5, 0.3 and 0 give slot 1.
        int top = 0;
        for (int k = 1; k < 4; ++k)
            if (s.weights[v][k] > s.weights[v][top]) top = k;
        // The surface stores bind indices, not skeleton indices, so they must go through the skin
        // before a joint can be looked up.
        int bone = skin->resolve(s.bones[v][top], *sk);
        ASSERT_GE(bone, 0);
        glm::vec3 j = glm::vec3(sk->bone_global_rest(bone)[3]);
        ASSERT_LT(glm::length(s.positions[v] - j), 0.45f) << "vertex " << v << " on " << sk->bone_name(bone);
    }
}

TEST_F(KittenArt, TuftsSitOnTheCrownAndNameTheHead) {
    for (const char* id : {"colita", "flequillo", "despeinado", "rulo", "cresta"}) {
        const std::string path = std::string(KittenBody::TUFT_DIR) + id + ".mesh";
        const MeshAsset* m = ArtRegistry::mesh(path);
        ASSERT_NE(m, nullptr) << path;
        EXPECT_EQ(m->meta.at("bind_names"), Json::array({"Head"}));
        const Surface& s = m->mesh->surface(0);
        // With "Head" as the only bind, a bind count of 1 means that every weighted slot must hold
        // index 0.
        expect_skinned(s, 1, path);
        EXPECT_GT(m->mesh->aabb().end().y, 1.0f) << id;
        // The lowest point is checked as well, so a tuft that reaches high enough but hangs down
        // to the neck fails.
        EXPECT_GT(m->mesh->aabb().position.y, 0.85f) << id;
    }
}

TEST_F(KittenArt, RigSceneHoldsTheSkeletonAndTheSkinnedBody) {
    auto root = ArtRegistry::instantiate(KittenBody::SCENE);
    ASSERT_NE(root, nullptr);
    auto* sk = dynamic_cast<Skeleton3D*>(root->find_child("GeneralSkeleton"));
    ASSERT_NE(sk, nullptr);
    auto* body = dynamic_cast<SkinnedMesh3D*>(sk->find_child("Body"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mesh, ArtRegistry::mesh(KittenBody::MESH_MALE)->mesh);
    ASSERT_NE(body->skin(), nullptr);
    for (int i = 0; i < body->skin()->bind_count(); ++i) EXPECT_GE(body->skin()->resolve(i, *sk), 0);
    // Two instances share mesh and skin but not nodes.
    auto again = ArtRegistry::instantiate(KittenBody::SCENE);
    auto* body2 = dynamic_cast<SkinnedMesh3D*>(again->find_child("GeneralSkeleton")->find_child("Body"));
    // The first instance is still alive here, so different addresses really mean different nodes.
    EXPECT_NE(body2, body);
    EXPECT_EQ(body2->mesh, body->mesh);
}

TEST_F(KittenArt, FurShaderTakesEveryParameterAndCompilesItsSections) {
    auto sh = ArtRegistry::shader(KittenBody::FUR_SHADER);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh->error(), "");
    for (const char* p : {"ref_dark", "ref_light", "ref_iris", "fur_dark", "fur_light", "detail", "stripe_color", "stripes",
                          "patches", "patch_color", "eye_color", "eye_tint", "band_softness", "rim_amount", "rim_tint_amount"})
        EXPECT_TRUE(sh->defaults().count(p)) << p;
    // Textures are looked for as sampler declarations in the shader source rather than among the
    // parameter defaults.
    for (const char* p : {"albedo_tex", "mask_tex"})
        EXPECT_NE(sh->common_source().find(std::string("sampler2D ") + p), std::string::npos) << p;
    auto mask = ArtRegistry::texture(KittenBody::MASK);
    ASSERT_NE(mask, nullptr);
    EXPECT_GT(mask->width(), 0);
    EXPECT_EQ(mask->width(), mask->height());
}

// The coarse body far figures draw: far fewer triangles, none folded flat, the same skin binds
// and texture coordinates as the body's own, inside the body's bounds grown by one cell.
TEST_F(KittenArt, ClusteredBodyKeepsSkinSeamsAndBounds) {
    const MeshPtr body = KittenBody::body(false).mesh;
    ASSERT_TRUE(body && body->surface_count() > 0);
    const Surface& full = body->surface(0);
    const float cell = 0.05f;
    const Surface lod = clustered_lod(full, cell);
    ASSERT_GT(lod.element_count(), 0u);
    // The coarse surface must have less than a third of the full one's elements.
    EXPECT_LT(lod.element_count() * 3, full.element_count());
    ASSERT_EQ(lod.bones.size(), lod.positions.size());
    ASSERT_EQ(lod.weights.size(), lod.positions.size());
    ASSERT_EQ(lod.uvs.size(), lod.positions.size());
    // Exact float pairs work because the coarse mesh has to reuse coordinates of the body. An
    // average of two taken across a texture seam would land on an unrelated part of the picture
    // and not be found here.
    std::set<std::pair<float, float>> uvs;
    for (const glm::vec2& uv : full.uvs) uvs.insert({uv.x, uv.y});
    for (const glm::vec2& uv : lod.uvs) EXPECT_TRUE(uvs.count({uv.x, uv.y})) << "a texture coordinate of the body";
    const Aabb box = full.compute_aabb().grown(cell);
    for (const glm::vec3& p : lod.positions)
        EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, box.position)) && glm::all(glm::lessThanEqual(p, box.end())));
    for (size_t t = 0; t + 2 < lod.indices.size(); t += 3) {
        const glm::vec3 a = lod.positions[lod.indices[t]], b = lod.positions[lod.indices[t + 1]], c = lod.positions[lod.indices[t + 2]];
        // The cross product's length is twice the triangle's area, so zero means it collapsed into
        // a line or a point.
        EXPECT_GT(glm::length(glm::cross(b - a, c - a)), 0.0f) << "triangle " << t / 3;
    }
}

}  // namespace
}  // namespace virla::art
