// Real art files under the root win over the stand-ins path by path, for every kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../engine/io/model_fixtures.h"
#include "art/art_registry.h"
#include "engine/anim/skeleton.h"
#include "engine/io/files.h"
#include "engine/render/nodes.h"
#include "engine/render/png.h"

namespace virla::art {
namespace {

namespace fs = std::filesystem;

class RealArtFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of each test's own: CTest runs the tests of this file at the same time.
        dir_ = fs::path(VIRLA_BUILD_DIR) / "test_tmp" / "real_art" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "assets" / "t");
        Resources::set_root(dir_.string());
        ArtRegistry::clear();
    }
    void TearDown() override {
        ArtRegistry::clear();
        // The root outlives the fixture, so it is put back for whatever runs next in the same
        // process.
        Resources::set_root(VIRLA_SOURCE_DIR);
    }
    // Binary mode keeps the bytes as given on each platform. The temporary stream closes at the
    // end of the statement, so the file is complete before the next line reads it. The parent
    // folder must exist already; SetUp makes only assets/t.
    void write(const std::string& rel, const std::string& bytes) {
        std::ofstream(dir_ / rel, std::ios::binary) << bytes;
    }
    static std::unique_ptr<Node3D> stand_in_scene() { return std::make_unique<Node3D>("StandIn"); }
    static MeshAsset stand_in_mesh() { return MeshAsset{Mesh::from_surface(primitives::box()), Json::object()}; }

    fs::path dir_;
};

TEST_F(RealArtFiles, ModelFilesReplaceScenesMeshesAndClips) {
    const std::string gltf = test::skinned_strip_gltf();
    write("assets/t/strip.gltf", gltf);
    write("assets/t/wave.gltf", gltf);
    write("assets/t/strip_mesh.gltf", gltf);
    ArtRegistry::add_scene("res://assets/t/strip.gltf", stand_in_scene);
    ArtRegistry::add_scene("res://assets/t/missing.gltf", stand_in_scene);
    ArtRegistry::add_clips("res://assets/t/wave.gltf", [] { return std::make_shared<ClipLibrary>("stand_in"); });
    ArtRegistry::add_mesh("res://assets/t/strip_mesh.gltf", stand_in_mesh);

    auto scene = ArtRegistry::instantiate("res://assets/t/strip.gltf");
    ASSERT_NE(scene, nullptr);
    auto* skel = dynamic_cast<Skeleton3D*>(scene->child(0));
    ASSERT_NE(skel, nullptr) << "the real file's skeleton, not the stand-in";
    EXPECT_EQ(skel->find_bone("tip"), 1);
    EXPECT_EQ(ArtRegistry::scene_file_of(scene.get()), "res://assets/t/strip.gltf");
    auto again = ArtRegistry::instantiate("res://assets/t/strip.gltf");
    auto* mesh_a = dynamic_cast<MeshInstance3D*>(skel->child(0));
    auto* mesh_b = dynamic_cast<MeshInstance3D*>(again->child(0)->child(0));
    ASSERT_TRUE(mesh_a && mesh_b);
    EXPECT_EQ(mesh_a->mesh, mesh_b->mesh) << "copies share the mesh";

    EXPECT_EQ(ArtRegistry::instantiate("res://assets/t/missing.gltf")->name(), "StandIn");
    ClipLibraryPtr clips = ArtRegistry::clips("assets/t/wave.gltf");
    ASSERT_NE(clips, nullptr);
    EXPECT_TRUE(clips->has("wave"));
    const MeshAsset* mesh = ArtRegistry::mesh("assets/t/strip_mesh.gltf");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->mesh->surface(0).positions.size(), 6u) << "the strip, not the stand-in box";
}

TEST_F(RealArtFiles, PngFilesReplaceTexturesAndBadFilesKeepTheStandIn) {
    std::vector<uint8_t> rgba = {10, 20, 30, 255, 200, 100, 50, 255};
    // write_png returns its error text, empty on success.
    ASSERT_EQ(write_png((dir_ / "assets/t/icon.png").string(), 2, 1, rgba), "");
    write("assets/t/broken.png", "not a png");
    write("assets/t/broken.glb", "not a model");
    auto stand_in = [] { return Texture::create(4, 4, Color(1.0f)); };
    ArtRegistry::add_texture("res://assets/t/icon.png", stand_in);
    ArtRegistry::add_texture("res://assets/t/broken.png", stand_in);
    ArtRegistry::add_texture("res://assets/t/kept.png", stand_in);
    ArtRegistry::add_scene("res://assets/t/broken.glb", stand_in_scene);

    TexturePtr icon = ArtRegistry::texture("res://assets/t/icon.png");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width(), 2);
    EXPECT_EQ(icon->pixels(), rgba);
    EXPECT_EQ(ArtRegistry::texture("res://assets/t/broken.png")->width(), 4);
    EXPECT_EQ(ArtRegistry::texture("res://assets/t/kept.png")->width(), 4);
    EXPECT_EQ(ArtRegistry::instantiate("res://assets/t/broken.glb")->name(), "StandIn");
}

}  // namespace
}  // namespace virla::art
