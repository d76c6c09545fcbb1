// The mob, pet and stand-in bodies behind the paths of the mob and item data: skeletons,
// skinned bodies of the intended size, eye meta, role clips and the body material.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "art/art.h"
#include "art/art_registry.h"
#include "art/companions/companion_bodies.h"
#include "art/mesh_kit.h"
#include "art/mobs/mob_bodies.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "engine/anim/clip_player.h"
#include "engine/anim/pose.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skin.h"
#include "engine/io/files.h"

namespace virla::art {
namespace {

Json read_data(const std::string& file) {
    std::string text;
    // EXPECT is used because ASSERT needs a function that returns void. After a failed read the
    // empty text still goes to the parser, and the caller gets whatever value results.
    EXPECT_TRUE(read_text_file(std::string(VIRLA_SOURCE_DIR) + "/data/" + file, &text)) << file;
    JsonParseResult r = parse_json(text);
    EXPECT_TRUE(r.ok) << file << ": " << r.message;
    return r.value;
}

// Searches depth first, starting with n itself, and returns the first node of type T, or null when
// there is none. n must not be null. The pointer is borrowed from the scene, so the scene has to
// outlive it.
template <typename T>
T* first_of(Node* n) {
    if (auto* t = dynamic_cast<T*>(n)) return t;
    for (const auto& c : n->children())
        if (T* t = first_of<T>(c.get())) return t;
    return nullptr;
}

// Counts n itself as well as everything below it.
template <typename T>
int count_of(Node* n) {
    int k = dynamic_cast<T*>(n) ? 1 : 0;
    for (const auto& c : n->children()) k += count_of<T>(c.get());
    return k;
}

// How tall each species stands in the world (model top × the data's scale + its lift), in metres.
const std::map<std::string, std::pair<float, float>> HEIGHT = {
    {"rastrero", {0.45f, 0.8f}},       {"zorro", {0.5f, 0.8f}},         {"sombra", {0.9f, 1.5f}},
    {"lanzador", {0.8f, 1.2f}},        {"bruto", {1.6f, 2.3f}},         {"ciervo", {1.3f, 1.9f}},
    {"alfa", {0.75f, 1.2f}},           {"espectro", {1.1f, 1.8f}},      {"bruja_luna", {1.3f, 1.9f}},
    {"lobo_escarcha", {0.8f, 1.3f}},   {"ciervo_escarcha", {1.5f, 2.3f}}, {"oso_hondo", {1.2f, 2.0f}},
    {"lechuzon", {0.7f, 1.2f}},        {"golem_musgo", {1.9f, 2.8f}},   {"raiz_antigua", {2.2f, 3.4f}},
    {"gansito", {0.5f, 0.9f}},         {"gallina", {0.35f, 0.65f}},     {"medusa", {0.1f, 0.7f}},
    {"cangrejo", {0.05f, 0.5f}},       {"pez_espada", {0.1f, 0.7f}},    {"ballena_abisal", {0.5f, 2.2f}},
};

// Clip lengths that let each role read: a blow needs a visible wind-up before its 45 % mark.
const std::map<std::string, std::pair<float, float>> LENGTH = {
    {"idle", {1.5f, 4.0f}}, {"walk", {0.6f, 1.6f}}, {"run", {0.35f, 1.0f}}, {"attack", {0.7f, 1.6f}},
    {"hit", {0.25f, 0.6f}}, {"death", {0.9f, 2.0f}}, {"cast", {0.9f, 2.0f}},
};

// Needs no GL context, since the tests read meshes, skeletons and clips without drawing them.
class MobArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Resources::set_root(VIRLA_SOURCE_DIR);  // shader files load from the source tree
        // The registry is shared by the whole process, so it is emptied before this suite installs
        // its art.
        ArtRegistry::clear();
        install();
    }
};

// Walks every species in the data and checks its model from the skeleton down to the clip tracks.
// Adding a species means adding its height range to HEIGHT, and a new role needs a range in
// LENGTH, because both are read with at(), which throws on an unknown key.
TEST_F(MobArt, EverySpeciesModelIsABodyWithItsBonesClipsEyesAndSize) {
    const Json mobs = read_data("mobs.json");
    ASSERT_TRUE(mobs.is_array());
    // An empty list would let the loop pass without checking anything.
    ASSERT_FALSE(mobs.empty());
    for (const Json& def : mobs) {
        const std::string id = def.at("id");
        SCOPED_TRACE(id);
        const Json& model = def.at("model");
        const std::string path = model.at("scene");
        EXPECT_TRUE(Resources::exists(path));
        std::unique_ptr<Node3D> scene = ArtRegistry::instantiate(path);
        ASSERT_NE(scene, nullptr) << path;
        EXPECT_EQ(count_of<SkinnedMesh3D>(scene.get()), 1);
        auto* body = first_of<SkinnedMesh3D>(scene.get());
        auto* sk = first_of<Skeleton3D>(scene.get());
        ASSERT_NE(body, nullptr);
        ASSERT_NE(sk, nullptr);
        ASSERT_NE(body->mesh, nullptr);
        EXPECT_EQ(body->parent(), sk);
        // The goose's rig carries its own prefix.
        EXPECT_GE(std::max(sk->find_bone("Head"), sk->find_bone("rolvexrig_Head")), 0);
        // The cast bone is optional in the data, but once named it has to exist.
        if (model.contains("cast_bone")) {
            EXPECT_GE(sk->find_bone(model.at("cast_bone").get<std::string>()), 0);
        }
        // Every skin bind names a bone of the skeleton.
        ASSERT_NE(body->skin(), nullptr);
        for (int i = 0; i < body->skin()->bind_count(); ++i) EXPECT_GE(sk->find_bone(body->skin()->bind(i).name), 0);

        // Eyes in the head's bind space, about the size of an eye.
        const Json& meta = ArtRegistry::mesh_meta(*body->mesh);
        ASSERT_TRUE(meta.contains("eyes"));
        EXPECT_GE(meta.at("eyes").size(), 2u);
        const std::string eye_bone = meta.value("eye_bone", "Head");
        EXPECT_GE(sk->find_bone(eye_bone), 0);
        // The two fallbacks differ on purpose: 0.0 fails this check and 1.0 fails the next, so a
        // missing eye size cannot pass unnoticed.
        EXPECT_GT(meta.value("eye_size", 0.0), 0.01);
        EXPECT_LT(meta.value("eye_size", 1.0), 0.25);

        // Size in the world.
        const float scale = model.value("scale", 1.0f), lift = model.value("lift", 0.0f);
        const Aabb box = body->mesh->aabb();
        // The lift is added after scaling, so it is in world units. A mesh 1.0 high with scale 1.5
        // and lift 0.2 tops out at 1.7.
        const float top = box.end().y * scale + lift;
        const auto [lo, hi] = HEIGHT.at(id);
        EXPECT_GE(top, lo);
        EXPECT_LE(top, hi);
        // Stands on the ground at its origin (fish and jellies hang in the water above it).
        EXPECT_GE(box.position.y, -0.05f);
        // The allowed shift grows with the body's width: a body 0.8 wide may be off centre by less
        // than 0.1.
        EXPECT_LT(std::abs(box.center().x), 0.1f * box.size.x + 0.02f);  // left and right alike

        // Clips: every role of the data, from the species' own library when it names one.
        ClipLibraryPtr lib;
        // Where the data names a library its clips count, not the ones in the scene; otherwise the
        // scene's own player must hold them in its unnamed library.
        if (model.contains("library")) {
            lib = ArtRegistry::clips(model.at("library").get<std::string>());
        } else {
            auto* player = first_of<ClipPlayer>(scene.get());
            ASSERT_NE(player, nullptr);
            lib = player->library("");
        }
        ASSERT_NE(lib, nullptr);
        for (const auto& [role, clip_name] : model.at("anims").items()) {
            ClipPtr clip = lib->get(clip_name.get<std::string>());
            ASSERT_NE(clip, nullptr) << role << " -> " << clip_name;
            const auto [min_len, max_len] = LENGTH.at(role);
            EXPECT_GE(clip->length, min_len) << role;
            EXPECT_LE(clip->length, max_len) << role;
            // Checked both ways: idle, walk and run must loop, and a one-shot role such as attack
            // or death must not.
            EXPECT_EQ(clip->loop, role == "idle" || role == "walk" || role == "run") << role;
            EXPECT_GT(clip->track_count(), 0) << role;
            // A clip from a separate library could name bones this skeleton lacks, and those
            // tracks would have nothing to move.
            for (int t = 0; t < clip->track_count(); ++t) EXPECT_GE(sk->find_bone(clip->track(t).bone()), 0) << role;
        }
        if (model.contains("material")) {
            EXPECT_NE(ArtRegistry::material(model.at("material").get<std::string>()), nullptr);
        }
    }
}

// Bone origins of a clip's pose at a time, in skeleton space.
std::vector<glm::vec3> posed(ClipPlayer* player, Skeleton3D* sk, const Clip& clip, float t) {
    Pose pose;
    player->sample_clip(clip, t, &pose);
    // A bone without a track in the clip would otherwise keep its pose from the previous sample,
    // and the results would depend on the order of calls.
    sk->reset_bone_poses();
    sk->apply_pose(pose);
    std::vector<glm::vec3> out;
    for (int b = 0; b < sk->bone_count(); ++b) out.push_back(glm::vec3(sk->bone_global_pose(b)[3]));
    return out;
}

// Adds up how far each joint moved between two poses. Both lists must come from the same skeleton,
// since they are matched by index and the length is taken from the first.
float apart(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b) {
    float d = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) d += glm::length(a[i] - b[i]);
    return d;
}

// Samples each attack and cast clip evenly and looks at two things: where the joints move fastest,
// and how far the pose at the impact mark has come from the starting pose.
TEST_F(MobArt, BlowsAndSpellsLandAtTheImpactShareOfTheirClip) {
    // The mob lets its blow, bolt or spell go at 45 % of the clip: the swing is fastest just
    // before it and the body is at full stretch there, not later.
    std::set<std::string> seen;
    for (const Json& def : read_data("mobs.json")) {
        const Json& model = def.at("model");
        const std::string path = model.at("scene");
        // Species that share a model file are tested once; the registry key makes different
        // spellings of one path count as the same.
        if (!seen.insert(ArtRegistry::key(path)).second) continue;
        SCOPED_TRACE(path);
        std::unique_ptr<Node3D> scene = ArtRegistry::instantiate(path);
        auto* sk = first_of<Skeleton3D>(scene.get());
        auto* player = first_of<ClipPlayer>(scene.get());
        ASSERT_TRUE(sk && player);
        player->set_skeleton(sk);
        for (const char* role : {"attack", "cast"}) {
            // Not every species has both roles, so a missing one is skipped rather than failed.
            if (!model.at("anims").contains(role)) continue;
            SCOPED_TRACE(role);
            ClipPtr clip = player->find_clip(model.at("anims").at(role).get<std::string>());
            ASSERT_NE(clip, nullptr);
            // Forty steps give forty-one poses, with both ends of the clip included.
            const int n = 40;
            std::vector<std::vector<glm::vec3>> at;
            for (int i = 0; i <= n; ++i) at.push_back(posed(player, sk, *clip, clip->length * i / n));
            // Starts at 1 because step i runs from sample i - 1 to sample i. The strict comparison
            // below keeps the earliest of equally fast steps.
            int fastest = 1;
            for (int i = 1; i <= n; ++i)
                if (apart(at[i], at[i - 1]) > apart(at[fastest], at[fastest - 1])) fastest = i;
            // The middle of the fastest step as a share of the clip. Step 16 gives 15.5 / 40,
            // about 0.39; steps 11 to 20 fall inside the range checked next.
            const float mid = (fastest - 0.5f) / n;
            EXPECT_GE(mid, 0.25f);
            EXPECT_LE(mid, 0.5f);
            // 0.45 of 40 is sample 18. Rounding matters, because cutting off a product just below
            // 18 would pick 17.
            const int impact = static_cast<int>(std::lround(0.45f * n));
            float later = 0.0f;
            for (int i = impact; i <= n; ++i) later = std::max(later, apart(at[i], at[0]));
            // The pose at impact must have at least 80 % of the largest distance from the start
            // reached from there on, so a swing that is still growing well after the mark fails.
            EXPECT_GE(apart(at[impact], at[0]), 0.8f * later);
            // A clip that does not move at all would pass the line above as 0 against 0.
            EXPECT_GT(later, 0.0f);
        }
    }
}

// Samples the looping clips to show that the root stays near the origin and that the last pose
// meets the first, so that repeating them neither slides the body nor jumps.
TEST_F(MobArt, LoopingClipsStayInPlaceAndCloseOnThemselves) {
    // The mob moves the body; its idle, walk and run only move the limbs.
    std::set<std::string> seen;
    for (const Json& def : read_data("mobs.json")) {
        const Json& model = def.at("model");
        const std::string path = model.at("scene");
        if (!seen.insert(ArtRegistry::key(path)).second) continue;
        SCOPED_TRACE(path);
        std::unique_ptr<Node3D> scene = ArtRegistry::instantiate(path);
        auto* sk = first_of<Skeleton3D>(scene.get());
        auto* player = first_of<ClipPlayer>(scene.get());
        ASSERT_TRUE(sk && player);
        player->set_skeleton(sk);
        const int root = std::max(sk->find_bone("Root"), sk->find_bone("rolvexrig_Root"));
        ASSERT_GE(root, 0);
        // Unlike attack and cast, these three roles are required of every species, so they are
        // read without asking first.
        for (const char* role : {"idle", "walk", "run"}) {
            SCOPED_TRACE(role);
            ClipPtr clip = player->find_clip(model.at("anims").at(role).get<std::string>());
            ASSERT_NE(clip, nullptr);
            const std::vector<glm::vec3> first = posed(player, sk, *clip, 0.0f);
            for (int i = 0; i <= 20; ++i) {
                // The distance is measured from the skeleton's origin, not from the first pose,
                // and only in x and z. The root may therefore bob up and down, but a clip that
                // stands off to one side fails.
                const glm::vec3 at = posed(player, sk, *clip, clip->length * i / 20.0f)[root];
                EXPECT_LT(glm::length(glm::vec2(at.x, at.z)), 0.03f) << i;
            }
            // The limit applies to the sum over all joints, so even a small jump shared by many
            // bones counts.
            EXPECT_LT(apart(posed(player, sk, *clip, clip->length), first), 1e-3f);
        }
    }
}

TEST_F(MobArt, SpeciesThatShareNoModelHaveTheirOwnBody) {
    // Two species on the same model file share it; every other pair differs in its mesh.
    std::set<std::string> paths;
    std::set<uint64_t> meshes;
    for (const Json& def : read_data("mobs.json")) {
        const std::string path = def.at("model").at("scene");
        // Must come before the mesh check: a second species on the same file would bring the same
        // mesh id and be reported as a duplicate.
        if (!paths.insert(ArtRegistry::key(path)).second) continue;
        auto scene = ArtRegistry::instantiate(path);
        ASSERT_NE(scene, nullptr);
        EXPECT_TRUE(meshes.insert(first_of<SkinnedMesh3D>(scene.get())->mesh->id()).second) << path;
    }
}

// Takes the first body as a sample. The four names are the parameters that vary from one mob to
// the next on a shared material, so the shader has to declare them.
TEST_F(MobArt, BodyMaterialReadsThePerInstanceLooks) {
    std::unique_ptr<Node3D> scene = ArtRegistry::instantiate(MobBodies::scene_paths().front());
    ASSERT_NE(scene, nullptr);
    auto* body = first_of<SkinnedMesh3D>(scene.get());
    ASSERT_NE(body, nullptr);
    auto mat = std::dynamic_pointer_cast<ShaderMaterial>(body->mesh->surface(0).material);
    ASSERT_NE(mat, nullptr);
    ASSERT_NE(mat->shader, nullptr);
    EXPECT_EQ(mat->shader->error(), "");
    for (const char* name : {"dissolve", "night", "aura", "aura_color"})
        EXPECT_TRUE(mat->shader->defaults().count(name)) << name;
}

// The coarse copy far mobs draw and their shadows come from: far fewer triangles on the same
// material and bones, and the body's size kept to within a cell on every side.
TEST_F(MobArt, EveryBodyHasACoarseCopyOfItsShapeOnTheSameBones) {
    constexpr int CELLS = 16;  // the cells far mobs use
    for (const std::string& path : MobBodies::scene_paths()) {
        SCOPED_TRACE(path);
        std::unique_ptr<Node3D> scene = ArtRegistry::instantiate(path);
        ASSERT_NE(scene, nullptr);
        auto* body = first_of<SkinnedMesh3D>(scene.get());
        ASSERT_TRUE(body && body->mesh);
        const MeshPtr lod = coarse_mesh(body->mesh, CELLS);
        ASSERT_NE(lod, nullptr);
        // The same pointer has to come back for the same mesh and cell count, so asking again does
        // not build another copy.
        EXPECT_EQ(coarse_mesh(body->mesh, CELLS), lod) << "made once per mesh";
        ASSERT_EQ(lod->surface_count(), body->mesh->surface_count());
        const glm::vec3 size = body->mesh->aabb().size;
        // The cells are cubes sized by the longest side: a body whose longest side is 1.6 gets
        // cells of 0.1.
        const float cell = std::max({size.x, size.y, size.z}) / CELLS;
        for (int i = 0; i < lod->surface_count(); ++i) {
            const Surface& full = body->mesh->surface(i);
            const Surface& c = lod->surface(i);
            EXPECT_EQ(c.material, full.material);
            EXPECT_GT(c.element_count(), 0u);
            // Less than half of the full surface's elements must remain.
            EXPECT_LT(c.element_count() * 2, full.element_count());
            ASSERT_EQ(c.bones.size(), c.positions.size());
            // Collects the bones that really move the full surface, ignoring slots with zero
            // weight. The coarse one may use a subset of them but no others.
            std::set<int> bound;
            for (size_t v = 0; v < full.bones.size(); ++v)
                for (int k = 0; k < 4; ++k)
                    if (full.weights[v][k] > 0.0f) bound.insert(full.bones[v][k]);
            for (size_t v = 0; v < c.bones.size(); ++v)
                for (int k = 0; k < 4; ++k)
                    if (c.weights[v][k] > 0.0f) EXPECT_TRUE(bound.count(c.bones[v][k])) << "bone " << c.bones[v][k];
        }
        const Aabb a = body->mesh->aabb(), b = lod->aabb();
        for (int axis = 0; axis < 3; ++axis) {
            // The coarse box must lie inside the full one, apart from rounding, and each of its
            // six sides may draw in by one cell at most.
            EXPECT_GE(b.position[axis], a.position[axis] - 1e-4f) << axis;
            EXPECT_LE(b.end()[axis], a.end()[axis] + 1e-4f) << axis;
            EXPECT_LE(b.position[axis], a.position[axis] + cell) << axis;
            EXPECT_GE(b.end()[axis], a.end()[axis] - cell) << axis;
        }
    }
}

// One copy per mesh and cell count, made again once the mesh is edited.
TEST_F(MobArt, CoarseCopyFollowsItsMeshAndCellCount) {
    // A null mesh gives null back instead of failing, and the cell count may be left out.
    EXPECT_EQ(coarse_mesh(nullptr), nullptr);
    MeshPtr ball = Mesh::from_surface(primitives::sphere(0.5f, 1.0f, 48, 24));
    const MeshPtr first = coarse_mesh(ball, 8);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(coarse_mesh(ball, 8), first);
    const MeshPtr finer = coarse_mesh(ball, 16);
    EXPECT_NE(finer, first);
    // More cells along the longest side keep more detail, which also proves that the cell count is
    // not ignored.
    EXPECT_GT(finer->surface(0).element_count(), first->surface(0).element_count());
    MeshPtr other = Mesh::from_surface(primitives::sphere(0.5f, 1.0f, 48, 24));
    EXPECT_NE(coarse_mesh(other, 8), first) << "another mesh of the same shape has its own copy";
    // Called only for its effect on the mesh: nothing is changed through it, yet asking for edit
    // access is enough for the old copy to stop being used.
    ball->edit_surface(0);
    const MeshPtr remade = coarse_mesh(ball, 8);
    // first is still held, so the new copy cannot sit at its address and the comparison is
    // meaningful.
    EXPECT_NE(remade, first);
    EXPECT_EQ(coarse_mesh(ball, 8), remade);
}

// Follows each companion from the item through its bundle to the scene, meshes and clips it names,
// the whole chain a pet needs in order to appear.
TEST_F(MobArt, EveryCompanionItemHasAPetBundle) {
    const Json items = read_data("items.json");
    int pets = 0;
    // Accepts the file either as a plain array or as an object with the array under "items".
    for (const Json& it : items.is_array() ? items : items.at("items")) {
        if (!it.contains("companion")) continue;
        ++pets;
        const std::string id = it.at("companion").at("model");
        SCOPED_TRACE(id);
        // The bundle is addressed by folder and id alone, without an extension.
        const std::string bundle = std::string(CompanionBodies::DIR) + id;
        ASSERT_TRUE(Resources::exists(bundle));
        const MeshAsset* asset = ArtRegistry::mesh(bundle);
        ASSERT_NE(asset, nullptr);
        const Json& meta = asset->meta;
        ASSERT_TRUE(meta.contains("source") && meta.contains("meshes") && meta.contains("scale"));
        std::unique_ptr<Node3D> scene = ArtRegistry::instantiate(meta.at("source").get<std::string>());
        ASSERT_NE(scene, nullptr);
        // Maps a node path inside the source scene to the mesh meant for that node, so both ends
        // are checked: the node must exist and be skinned, and the mesh must load.
        for (const auto& [node_path, mesh_path] : meta.at("meshes").items()) {
            auto* mi = dynamic_cast<SkinnedMesh3D*>(scene->get_node(node_path));
            ASSERT_NE(mi, nullptr) << node_path;
            const MeshAsset* m = ArtRegistry::mesh(mesh_path.get<std::string>());
            ASSERT_NE(m, nullptr) << mesh_path;
            ASSERT_GT(m->mesh->surface_count(), 0);
            EXPECT_NE(m->mesh->surface(0).material, nullptr);
            // A pet walks at the player's knee: a little smaller than a kitten.
            const float top = m->mesh->aabb().end().y * meta.at("scale").get<float>();
            EXPECT_GT(top, 0.2f);
            EXPECT_LT(top, 0.9f);
        }
        // The clips the pet code looks for: "Idle", "Walk" or "Flying", and "Attack".
        auto* player = first_of<ClipPlayer>(scene.get());
        ASSERT_NE(player, nullptr);
        // Looks for the word anywhere in the clip name, since names may carry a prefix. Upper and
        // lower case matter.
        auto has_part = [&](const char* word) {
            for (const auto& n : player->clip_names())
                if (n.find(word) != std::string::npos) return true;
            return false;
        };
        EXPECT_TRUE(has_part("Idle"));
        EXPECT_TRUE(has_part("Walk") || has_part("Flying"));
        EXPECT_TRUE(has_part("Attack"));
    }
    // Without this the test would pass on item data that has no companions at all.
    EXPECT_GT(pets, 0);
    EXPECT_NE(ArtRegistry::material(CompanionBodies::OUTLINE), nullptr);
}

TEST_F(MobArt, AMissingModelGivesTheStandInWithOneWarning) {
    std::vector<std::string> warnings;
    log::set_sink([&](log::Level l, const std::string& line) {
        if (l == log::Level::Warning) warnings.push_back(line);
    });
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<Node3D> scene = MobBodies::load("res://assets/nada/perdido.fbx");
        ASSERT_NE(scene, nullptr);
        auto* sk = first_of<Skeleton3D>(scene.get());
        ASSERT_NE(sk, nullptr);
        // The goose's rig carries its own prefix.
        EXPECT_GE(std::max(sk->find_bone("Head"), sk->find_bone("rolvexrig_Head")), 0);
        EXPECT_NE(first_of<SkinnedMesh3D>(scene.get()), nullptr);
        auto* player = first_of<ClipPlayer>(scene.get());
        ASSERT_NE(player, nullptr);
        for (const char* clip : {"Idle", "Walk", "Run", "Attack", "HitReact", "Death", "Cast"})
            EXPECT_TRUE(player->has_clip(clip)) << clip;
    }
    // A path that is there loads as itself and says nothing.
    EXPECT_NE(MobBodies::load(MobBodies::scene_paths().front()), nullptr);
    log::set_sink(nullptr);
    // Stops on a wrong count, so that warnings[0] is not read from an empty list.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("res://assets/nada/perdido.fbx"), std::string::npos);
}

}  // namespace
}  // namespace virla::art
