// Model files through assimp and PNG images through stb_image, into our own types.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/skeleton.h"
#include "engine/io/image_file.h"
#include "engine/io/model_import.h"
#include "engine/render/png.h"
#include "model_fixtures.h"

namespace virla {
namespace {

namespace fs = std::filesystem;

// Empties the folder on each call, so a second call with the same name deletes what the first
// one's user wrote there. Each test uses its own name.
fs::path temp_dir(const std::string& name) {
    fs::path d = fs::path(VIRLA_BUILD_DIR) / "test_tmp" / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Shared by the text and binary forms, which must import alike. A failed ASSERT returns from this
// function only; the calling test goes on.
void check_strip(const ImportedModel& m) {
    ASSERT_TRUE(m.mesh);
    ASSERT_EQ(m.mesh->surface_count(), 1);
    const Surface& s = m.mesh->surface(0);
    ASSERT_EQ(s.positions.size(), 6u);
    EXPECT_EQ(s.indices.size(), 12u);
    EXPECT_EQ(s.normals.size(), 6u) << "made when the file has none";
    // The cast gives null for another kind of material, which the next line turns into a failure
    // before anything is read through it.
    auto* mat = dynamic_cast<StandardMaterial*>(s.material.get());
    ASSERT_NE(mat, nullptr);
    EXPECT_TRUE(mat->imported);
    EXPECT_NEAR(mat->albedo.r, 0.8f, 1e-4f);
    EXPECT_NEAR(mat->albedo.g, 0.4f, 1e-4f);

    ASSERT_TRUE(m.skinned);
    ASSERT_EQ(m.bones.size(), 2u);
    EXPECT_EQ(m.bones[0].name, "root");
    EXPECT_EQ(m.bones[0].parent, -1);
    EXPECT_EQ(m.bones[1].name, "tip");
    EXPECT_EQ(m.bones[1].parent, 0);
    // Column 3 of a glm matrix is its translation.
    EXPECT_NEAR(m.bones[1].rest[3].y, 1.0f, 1e-5f);
    ASSERT_TRUE(m.skin);
    ASSERT_EQ(m.skin->bind_count(), 2);
    // The order of the binds is left open, so "tip" is looked up by name. With two binds, 1 -
    // tip_bind is then "root".
    int tip_bind = m.skin->bind(0).name == "tip" ? 0 : 1;
    EXPECT_EQ(m.skin->bind(tip_bind).name, "tip");
    // A bind pose is the inverse of the rest position: "tip" rests at y = 1, so its bind moves by
    // -1.
    EXPECT_NEAR(m.skin->bind(tip_bind).pose[3].y, -1.0f, 1e-5f);
    // The top row follows "tip" alone, the rest "root".
    for (size_t v = 0; v < 6; ++v) {
        // The rows lie at y = 0, 1 and 2, so 1.5 separates the top one.
        bool top = s.positions[v].y > 1.5f;
        // The importer may put the one real influence in any of the four slots, so the test looks
        // for the heaviest.
        int strongest = 0;
        for (int k = 1; k < 4; ++k)
            if (s.weights[v][k] > s.weights[v][strongest]) strongest = k;
        EXPECT_NEAR(s.weights[v][strongest], 1.0f, 1e-5f);
        // The vertex stores an index into the skin's binds, not into m.bones.
        EXPECT_EQ(s.bones[v][strongest], top ? tip_bind : 1 - tip_bind) << "vertex " << v;
    }

    ASSERT_TRUE(m.clips);
    ClipPtr wave = m.clips->get("wave");
    ASSERT_TRUE(wave);
    EXPECT_NEAR(wave->length, 1.0f, 1e-4f);
    const ClipTrack* t = wave->find_track("tip", TrackKind::ROTATION);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->key_count(), 2);
    EXPECT_NEAR(t->key_time(1), 1.0f, 1e-4f);
    // The second key is the quarter turn about z: z and w are both sin 45 = 0.7071.
    EXPECT_NEAR(t->rotation_key(1).z, 0.7071f, 1e-3f);
    EXPECT_NEAR(t->rotation_key(1).w, 0.7071f, 1e-3f);
}

TEST(ModelImport, SkinnedGltfAndGlbFromMemoryAndFromFile) {
    const std::string text = test::skinned_strip_gltf();
    struct Case {
        const char* ext;
        std::string bytes;
    } cases[] = {{"gltf", text}, {"glb", test::skinned_strip_gltf(false, true)}};
    fs::path dir = temp_dir("model_import");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        ImportedModel from_memory;
        // Memory has no file name to go by, so the extension is passed to tell the format. The
        // size goes along because GLB bytes contain zeros.
        ASSERT_EQ(import_model_memory(c.bytes.data(), c.bytes.size(), c.ext, &from_memory), "");
        check_strip(from_memory);

        fs::path file = dir / (std::string("strip.") + c.ext);
        // The stream closes at the end of this statement, so the file is complete before
        // import_model opens it.
        std::ofstream(file, std::ios::binary) << c.bytes;
        ImportedModel from_file;
        ASSERT_EQ(import_model(file.string(), &from_file), "");
        check_strip(from_file);
    }
}

// The scene of a skinned model bends with its bones: turning "tip" a quarter turn about z
// carries the strip's top corner (0, 2, 0) to (-1, 1, 0). Its nodes take the file's names:
// the mesh node's, and the armature's for the skeleton when there is one.
TEST(ModelImport, SceneSkeletonBendsTheSkinAndKeepsTheFilesNames) {
    struct Case {
        bool armature;
        const char* skeleton;
    } cases[] = {{false, "Skeleton3D"}, {true, "Armature"}};
    for (const Case& c : cases) {
        std::string text = test::skinned_strip_gltf(c.armature);
        ImportedModel m;
        ASSERT_EQ(import_model_memory(text.data(), text.size(), "gltf", &m), "");
        std::unique_ptr<Node3D> scene = build_model_scene(m, "Strip");
        // The skeleton must be the first child of the scene, and the skinned mesh the first child
        // of the skeleton; the casts below rely on both.
        auto* skel = dynamic_cast<Skeleton3D*>(scene->child(0));
        ASSERT_NE(skel, nullptr);
        EXPECT_EQ(skel->name(), c.skeleton);
        int tip = skel->find_bone("tip");
        ASSERT_GE(tip, 0);
        ASSERT_EQ(skel->bone_parent(tip), skel->find_bone("root"));
        // Set in the bone's own space, so it turns about the joint at y = 1 and not about the
        // origin.
        skel->set_bone_pose_rotation(tip, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
        auto* skin_node = dynamic_cast<SkinnedMesh3D*>(skel->child(0));
        ASSERT_NE(skin_node, nullptr);
        EXPECT_EQ(skin_node->name(), "Strip");
        const Skin& skin = *skin_node->skin();
        int bind = skin.bind(0).name == "tip" ? 0 : 1;
        // Read from right to left: the bind pose takes (0, 2, 0) to (0, 1, 0), the quarter turn
        // makes that (-1, 0, 0), and the bone's place one metre up gives (-1, 1, 0).
        glm::vec3 p = glm::vec3(skel->transform() * skel->bone_global_pose(tip) * skin.bind(bind).pose * glm::vec4(0, 2, 0, 1));
        EXPECT_NEAR(p.x, -1.0f, 1e-4f) << "armature " << c.armature;
        EXPECT_NEAR(p.y, 1.0f, 1e-4f);
    }
}

// An FBX file: its skin, its bone, its take, and corners no bone weighs staying in place
// when the bone moves.
TEST(ModelImport, SkinnedFbxWithUnweighedVertices) {
    std::string text = test::skinned_quad_fbx();
    ImportedModel m;
    ASSERT_EQ(import_model_memory(text.data(), text.size(), "fbx", &m), "");
    ASSERT_EQ(m.mesh->surface_count(), 1);
    const Surface& s = m.mesh->surface(0);
    ASSERT_EQ(s.positions.size(), 4u);
    // The quad comes in as two triangles that share its four corners.
    EXPECT_EQ(s.indices.size(), 6u);
    ASSERT_TRUE(m.skinned);
    ASSERT_EQ(m.bones.size(), 1u);
    EXPECT_EQ(m.bones[0].name, "Bone");
    ASSERT_TRUE(m.clips && m.clips->get("lift"));
    const ClipTrack* t = m.clips->get("lift")->find_track("Bone", TrackKind::POSITION);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->key_count(), 2);
    EXPECT_NEAR(t->key_time(1), 1.0f, 1e-4f);
    EXPECT_NEAR(t->vector_key(1).y, 2.0f, 1e-4f);

    // No name is passed here, and the mesh node still gets "Quad" from the file.
    std::unique_ptr<Node3D> scene = build_model_scene(m);
    auto* skel = dynamic_cast<Skeleton3D*>(scene->child(0));
    ASSERT_NE(skel, nullptr);
    auto* skin_node = dynamic_cast<SkinnedMesh3D*>(skel->child(0));
    ASSERT_NE(skin_node, nullptr);
    EXPECT_EQ(skin_node->name(), "Quad");
    int bone = skel->find_bone("Bone");
    // Lifts the bone from its rest at y = 1 to y = 2, so what it carries should rise by one.
    skel->set_bone_pose_position(bone, {0, 2, 0});
    const Skin& skin = *skin_node->skin();
    for (size_t v = 0; v < 4; ++v) {
        // Slot 0 is enough, as no corner here follows more than one bind.
        int bind = s.bones[v][0];
        ASSERT_LT(bind, skin.bind_count());
        // A negative result means the bind has no bone in this skeleton. The identity then stands
        // in, which keeps the unweighed corners where they are.
        int b = skin.resolve(bind, *skel);
        glm::mat4 xf = b < 0 ? glm::mat4(1.0f) : skel->bone_global_pose(b) * skin.bind(bind).pose;
        glm::vec3 p = glm::vec3(xf * glm::vec4(s.positions[v], 1.0f));
        bool top = s.positions[v].y > 0.5f;
        // A top corner at y = 1 goes to 0 by the bind pose and to 2 by the moved bone. The bottom
        // corners stay at 0.
        EXPECT_NEAR(p.y, top ? 2.0f : 0.0f, 1e-4f) << "vertex " << v;
        EXPECT_NEAR(p.x, s.positions[v].x, 1e-4f);
    }
}

TEST(ModelImport, BrokenAndMissingFilesAreReported) {
    ImportedModel m;
    std::string junk = "{ not a model";
    EXPECT_NE(import_model_memory(junk.data(), junk.size(), "gltf", &m), "");
    // The folder has just been emptied, so the file cannot exist.
    EXPECT_NE(import_model((temp_dir("model_missing") / "none.glb").string(), &m), "");
}

TEST(ImageFile, PngRoundTripAndErrors) {
    // A 3 x 2 image: red, green, blue over white, half-transparent black, yellow.
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                 255, 255, 255, 255, 0, 0, 0, 128, 255, 255, 0, 255};
    fs::path file = temp_dir("image_file") / "tiny.png";
    ASSERT_EQ(write_png(file.string(), 3, 2, rgba), "");
    TexturePtr t;
    ASSERT_EQ(load_image(file.string(), &t), "");
    ASSERT_EQ(t->width(), 3);
    ASSERT_EQ(t->height(), 2);
    // Compared byte for byte, since PNG loses nothing. The black pixel with alpha 128 would also
    // show up any premultiplying or dropped alpha.
    EXPECT_EQ(t->pixels(), rgba) << "row 0 is the top row";

    std::vector<uint8_t> junk = {1, 2, 3, 4, 5};
    TexturePtr none;
    EXPECT_NE(decode_image(junk.data(), junk.size(), &none), "");
    // A failed decode must leave the caller's pointer null, not set to a half-made texture.
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(load_image((file.parent_path() / "missing.png").string(), &none), "");
}

}  // namespace
}  // namespace virla
