// The frost valley drawn under the offscreen driver from the arrival path: snow on the ground,
// the portal back in front of the camp, frosted pines around it and snowy mountains behind.
#include <gtest/gtest.h>

#include "../vfx/render_probe.h"
#include "art/art_registry.h"
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/scene_tree.h"
#include "game/scenery/horizon.h"
#include "game/scenery/scatter.h"
#include "game/world/snow_land.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libgallium\n";
}

namespace virla {
namespace {

const glm::ivec2 SIZE{480, 320};

// A stand-in pine (trunk "Bark" and two cones of needles) where the art set has none.
void ensure_pines() {
    for (int i = 1; i <= 5; ++i) {
        const std::string path = std::string(SnowLand::NATURE) + "Pine_" + std::to_string(i) + ".gltf";
        if (art::ArtRegistry::has(path)) continue;
        art::ArtRegistry::add_scene(path, [] {
            auto root = std::make_unique<Node3D>("Pine");
            Surface trunk = primitives::cylinder(0.18f, 0.25f, 1.6f, 8);
            for (auto& p : trunk.positions) p.y += 0.8f;
            auto bark = StandardMaterial::make(Color(0.4f, 0.27f, 0.17f, 1.0f));
            bark->name = "Bark";
            trunk.material = bark;
            root->make_child<MeshInstance3D>("Trunk")->mesh = Mesh::from_surface(std::move(trunk));
            Surface crown = primitives::cylinder(0.0f, 1.5f, 2.6f, 10);
            for (auto& p : crown.positions) p.y += 2.6f;
            Surface top = primitives::cylinder(0.0f, 1.1f, 2.0f, 10);
            crown.append(top, glm::translate(glm::mat4(1.0f), glm::vec3(0, 4.2f, 0)));
            auto needles = StandardMaterial::make(Color(0.18f, 0.42f, 0.3f, 1.0f));
            needles->name = "Needles";
            crown.material = needles;
            root->make_child<MeshInstance3D>("Crown")->mesh = Mesh::from_surface(std::move(crown));
            return root;
        });
    }
}

class ValleyRender : public test::RenderTest {};

TEST_F(ValleyRender, SnowPortalPinesAndMountains) {
    ensure_pines();
    SceneTree tree;
    auto* world = tree.root()->make_child<Node3D>("World");
    tree.root()->make_child<WorldEnvironment>();
    auto* sun = world->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at({0, 0, 0}, {-0.5f, -1.0f, -0.4f}));
    auto* player = world->make_child<Node3D>("Player");
    player->set_position(SnowLand::CENTER + SnowLand::ARRIVAL);
    auto* cam = world->make_child<Camera3D>("GameCamera");
    const glm::vec3 eye = SnowLand::CENTER + glm::vec3(0, 7, 24);
    cam->set_transform(looking_at(eye, SnowLand::CENTER + glm::vec3(0, 3, -10)));
    cam->lens.fov_degrees = 60;
    cam->lens.far = 800;
    cam->current = true;
    SnowLand* land = world->add_child(std::make_unique<SnowLand>());
    tree.frame(1.0 / 60);
    ASSERT_TRUE(land->built());
    const test::Picture p = test::render(tree.root(), cam, 2.0, SIZE, "valley_frost.png");
    auto at = [&](const glm::vec3& w) {
        const glm::vec2 s = cam->unproject_position(w, glm::vec2(SIZE));
        return p.at(int(s.x), int(s.y));
    };
    // Snow in front of the camp: light and a touch blue.
    const glm::vec3 snow = at(SnowLand::CENTER + glm::vec3(3, 0, 14));
    EXPECT_TRUE(test::reads_light(snow)) << test::str(snow);
    EXPECT_GE(snow.b, snow.r) << test::str(snow);
    // The portal back: icy vortex in the ring, grey stone on the ring's top.
    const glm::vec3 vortex = at(SnowLand::CENTER + SnowLand::RETURN_PORTAL + glm::vec3(0.5f, 1.9f, 0));
    EXPECT_TRUE(test::reads_blue(vortex)) << test::str(vortex);
    const glm::vec3 ring = at(SnowLand::CENTER + SnowLand::RETURN_PORTAL + glm::vec3(0, 1.9f + 1.46f, 0));
    EXPECT_LT(ring.r, 0.8f) << test::str(ring);
    // A near pine of the first ring: darker than the snow around it.
    auto* pines = land->get_node_as<Scatter>("Pinos1");
    const auto spots = pines->transforms();
    int darker = 0, seen = 0;
    for (const auto& m : spots) {
        const glm::vec3 w = SnowLand::CENTER + glm::vec3(m[3]) + glm::vec3(0, 3.0f * glm::length(glm::vec3(m[0])), 0);
        const glm::vec2 s = cam->unproject_position(w, glm::vec2(SIZE));
        if (s.x < 0 || s.y < 0 || s.x >= SIZE.x || s.y >= SIZE.y || glm::dot(w - eye, SnowLand::CENTER - eye) < 0) continue;
        ++seen;
        const glm::vec3 c = p.at(int(s.x), int(s.y));
        darker += (c.r + c.g + c.b) < (snow.r + snow.g + snow.b) - 0.4f ? 1 : 0;
    }
    EXPECT_GT(seen, 3);
    EXPECT_GT(darker, seen / 3);
    // Mountains behind: snow-capped far ridge above the hills, apart from the sky.
    const float crest = Horizon::ridge_height({335, 64, 36, 1.8f}, 4.712389f);
    const glm::vec3 top = at(SnowLand::CENTER + glm::vec3(0, crest - 12, -335));
    const glm::vec3 sky = at(SnowLand::CENTER + glm::vec3(0, 300, -335));
    EXPECT_GT(glm::length(top - sky), 0.1f) << test::str(top) << " sky " << test::str(sky);
}

}  // namespace
}  // namespace virla
