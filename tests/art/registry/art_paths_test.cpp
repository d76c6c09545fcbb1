// The art registry: the shipped data's gear, piece and tuft paths resolve to stand-ins of
// the right kind, part meshes carry their palette cells and shade, real shader files win.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "art/art.h"
#include "art/art_registry.h"
#include "art/gear/gear_meshes.h"
#include "engine/io/files.h"
#include "engine/render/nodes.h"

namespace virla::art {
namespace {

// Every "res://..." path of the shipped data files that names gear, pieces, tufts or items.
std::set<std::string> data_paths() {
    std::set<std::string> out;
    const std::regex re("\"(res://[^\"]+)\"");
    for (const char* f : {"items.json", "appearance.json", "skills.json", "vendors.json", "loot_tables.json"}) {
        std::ifstream in(std::string(VIRLA_SOURCE_DIR) + "/data/" + f);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
            const std::string p = (*it)[1];
            if (p.find("murvelotan_weapons") != std::string::npos || p.find("/armor/") != std::string::npos ||
                p.find("/characters/") != std::string::npos || p.find("/game/items/") != std::string::npos ||
                p.find("/game/weapons/") != std::string::npos)
                out.insert(p);
        }
    }
    return out;
}

class ArtPaths : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Resources::set_root(VIRLA_SOURCE_DIR);
        ArtRegistry::clear();
        install();
    }
};

TEST_F(ArtPaths, EveryGearPathOfTheDataResolvesToAStandIn) {
    const auto paths = data_paths();
    ASSERT_GT(paths.size(), 40u);
    for (const auto& p : paths) {
        EXPECT_TRUE(ArtRegistry::has(p)) << p;
        EXPECT_TRUE(Resources::exists(p)) << p;
        AssetKind kind;
        ASSERT_TRUE(ArtRegistry::kind(p, &kind)) << p;
        if (kind == AssetKind::SCENE) {
            auto scene = ArtRegistry::instantiate(p);
            ASSERT_NE(scene, nullptr) << p;
            auto* mi = dynamic_cast<MeshInstance3D*>(scene->find_child("Mesh"));
            ASSERT_NE(mi, nullptr) << p;
            EXPECT_GE(mi->mesh->surface_count(), 2) << p;
        } else {
            ASSERT_EQ(kind, AssetKind::MESH) << p;
            const MeshAsset* m = ArtRegistry::mesh(p);
            ASSERT_NE(m, nullptr) << p;
            EXPECT_GE(m->mesh->surface_count(), 1) << p;
        }
    }
    // The prefix is optional; unknown paths are not claimed.
    EXPECT_TRUE(ArtRegistry::has("assets/third_party/murvelotan_weapons/Sword.glb"));
    EXPECT_FALSE(ArtRegistry::has("res://assets/nada.glb"));
    EXPECT_FALSE(Resources::exists("res://assets/nada.glb"));
    EXPECT_EQ(ArtRegistry::instantiate("res://assets/nada.glb"), nullptr);
    EXPECT_EQ(ArtRegistry::mesh(std::string(GearMeshes::WEAPON_DIR) + "Sword.glb"), nullptr);  // a scene, not a mesh
}

TEST_F(ArtPaths, WeaponsStandAlongYWithTheGripAtTheOrigin) {
    std::vector<std::string> names = GearMeshes::weapon_names();
    for (const auto& n : GearMeshes::staff_names()) names.push_back(n);
    for (const auto& n : names) {
        auto scene = GearMeshes::weapon_scene(n);
        ASSERT_NE(scene, nullptr) << n;
        const Aabb authored = dynamic_cast<MeshInstance3D*>(scene->find_child("Mesh"))->mesh->aabb();
        // Sizes as held: the scene scaled down by its authored scale (the equipment view's 0.2).
        const float k = 1.0f / GearMeshes::WEAPON_AUTHORED_SCALE;
        const Aabb box{authored.position * k, authored.size * k};
        if (n.rfind("Shield", 0) == 0) {
            EXPECT_GT(box.size.y, 0.3f) << n;
            EXPECT_LT(box.size.y, 0.7f) << n;
            EXPECT_LT(box.size.z, 0.15f) << n;  // a face toward +z
        } else {
            EXPECT_GT(box.size.y, 1.5f * std::max(box.size.x, box.size.z)) << n;
            EXPECT_LT(box.position.y, 0.0f) << n;
            EXPECT_GT(box.end().y, 0.3f) << n;
            EXPECT_LT(box.size.y, 1.6f) << n;  // oversized for a kitten, still held in one paw
        }
    }
    // Ground items lie at their real size.
    auto potion = GearMeshes::item_scene("potion_red");
    ASSERT_NE(potion, nullptr);
    EXPECT_LT(dynamic_cast<MeshInstance3D*>(potion->find_child("Mesh"))->mesh->aabb().size.y, 0.5f);
    // Same mesh for every copy of a model.
    auto a = GearMeshes::weapon_scene("Sword"), b = GearMeshes::weapon_scene("Sword");
    EXPECT_EQ(dynamic_cast<MeshInstance3D*>(a->find_child("Mesh"))->mesh,
              dynamic_cast<MeshInstance3D*>(b->find_child("Mesh"))->mesh);
}

TEST_F(ArtPaths, InstantiatedRootsRememberTheirSceneFile) {
    const std::string sword = std::string(GearMeshes::WEAPON_DIR) + "Sword.glb";
    auto a = ArtRegistry::instantiate(sword);
    auto b = ArtRegistry::instantiate(ArtRegistry::key(sword));  // the prefix-less form names the same file
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ArtRegistry::scene_file_of(a.get()), sword);
    EXPECT_EQ(ArtRegistry::scene_file_of(b.get()), sword);
    // Any node below the root, however deep, and the root once hung under another node.
    Node* mesh = a->find_child("Mesh");
    auto* deep = mesh->add_child(std::make_unique<Node3D>("Deep"));
    EXPECT_EQ(ArtRegistry::scene_file_of(deep), sword);
    Node3D holder("Holder");
    auto* shield = holder.add_child(ArtRegistry::instantiate(std::string(GearMeshes::WEAPON_DIR) + "Shield_Round.glb"));
    EXPECT_EQ(ArtRegistry::scene_file_of(shield->find_child("Mesh")), std::string(GearMeshes::WEAPON_DIR) + "Shield_Round.glb");
    // The nearest instantiated root wins; nodes made by hand have none.
    Node* moved = shield->add_child(std::move(a));
    EXPECT_EQ(ArtRegistry::scene_file_of(moved->find_child("Mesh")), sword);
    EXPECT_EQ(ArtRegistry::scene_file_of(&holder), "");
    EXPECT_EQ(ArtRegistry::scene_file_of(GearMeshes::weapon_scene("Sword").get()), "");
    EXPECT_EQ(ArtRegistry::scene_file_of(nullptr), "");
}

TEST_F(ArtPaths, ADeadRootsAddressIsNotTakenForItsFile) {
    const std::string sword = std::string(GearMeshes::WEAPON_DIR) + "Sword.glb";
    // Many roots come and go (every refresh makes new weapon models): a node later born
    // at a freed root's address reads as made by hand.
    for (int round = 0; round < 300; ++round) {
        ArtRegistry::instantiate(sword).reset();
        auto plain = std::make_unique<Node3D>("Plain");
        ASSERT_EQ(ArtRegistry::scene_file_of(plain.get()), "") << round;
    }
    auto kept = ArtRegistry::instantiate(sword);
    EXPECT_EQ(ArtRegistry::scene_file_of(kept.get()), sword);
}

TEST_F(ArtPaths, PartMeshesPaintByUCellAndShadeInRed) {
    for (const auto& n : GearMeshes::piece_names()) {
        const MeshAsset* m = ArtRegistry::mesh(std::string(GearMeshes::PIECE_DIR) + n + ".mesh");
        ASSERT_NE(m, nullptr) << n;
        const Surface& s = m->mesh->surface(0);
        ASSERT_GT(s.positions.size(), 20u) << n;
        ASSERT_EQ(s.colors.size(), s.positions.size()) << n;
        ASSERT_EQ(s.uvs.size(), s.positions.size()) << n;
        ASSERT_EQ(s.normals.size(), s.positions.size()) << n;
        std::set<int> cells;
        for (size_t v = 0; v < s.positions.size(); ++v) {
            int cell = static_cast<int>(s.uvs[v].x * 8.0f);
            ASSERT_GE(cell, 0);
            ASSERT_LE(cell, 4);
            cells.insert(cell);
            ASSERT_GT(s.colors[v].r, 0.5f);
            ASSERT_LE(s.colors[v].r, 1.0f);
        }
        EXPECT_GE(cells.size(), n == "circlet" ? 2u : 2u) << n;
        // Pieces are small and sit near their joint.
        EXPECT_LT(glm::length(m->mesh->aabb().center()), 0.4f) << n;
        if (m->meta.contains("bones")) {
            const size_t nb = m->meta["bones"].size();
            ASSERT_EQ(s.bones.size(), s.positions.size());
            for (size_t v = 0; v < s.positions.size(); ++v) {
                const glm::vec4& w = s.weights[v];
                ASSERT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-4f);
                for (int k = 0; k < 4; ++k) ASSERT_LT(s.bones[v][k], nb);
            }
        }
    }
    const MeshAsset* cape = ArtRegistry::mesh(GearMeshes::CAPE_REFERENCE);
    ASSERT_NE(cape, nullptr);
    const Aabb box = cape->mesh->aabb();
    EXPECT_GT(box.end().y - box.position.y, 0.3f);
    EXPECT_LT(box.end().z, -0.1f);  // behind the chest
}

TEST_F(ArtPaths, ARealShaderFileWinsOverTheRegisteredOne) {
    ArtRegistry::add_shader("res://assets/shaders/game/vfx/burst", "kitten_fur");
    auto sh = ArtRegistry::shader("res://assets/shaders/game/vfx/burst");
    ASSERT_NE(sh, nullptr);
    EXPECT_NE(sh->path().find("game/vfx/burst"), std::string::npos);
    auto fallback = ArtRegistry::shader("res://assets/game/shaders/kitten_fur");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->error(), "");
}

}  // namespace
}  // namespace virla::art
