// Every prop the world loads by path resolves to a scene whose mesh stands on the ground
// with bounds of its kind.
#include <gtest/gtest.h>

#include "art/art.h"
#include "art/art_registry.h"
#include "art/props/props.h"
#include "engine/render/nodes.h"

namespace virla::art {
namespace {

struct Range {
    const char* prefix;
    float min_h, max_h, max_w;  // height and widest footprint side, metres
};

const Range RANGES[] = {
    {"CommonTree_", 3.5f, 8.0f, 5.0f}, {"Pine_", 4.0f, 9.5f, 4.5f},      {"DeadTree_", 3.0f, 6.0f, 3.5f},
    {"Rock_Medium_", 0.5f, 1.8f, 2.5f}, {"Bush_", 0.6f, 1.4f, 2.2f},     {"Pebble_", 0.05f, 0.3f, 0.5f},
    {"Mushroom_", 0.15f, 0.5f, 0.5f},  {"Fern_", 0.2f, 0.8f, 1.4f},       {"Flower_", 0.15f, 0.6f, 0.8f},
    {"Grass_", 0.4f, 1.1f, 0.6f},      {"campfire", 0.1f, 0.5f, 1.6f},    {"bench_", 0.35f, 0.7f, 1.8f},
    {"brazier_", 0.9f, 1.5f, 1.0f},    {"house_", 4.0f, 7.0f, 6.5f},      {"watchtower_", 6.5f, 10.0f, 5.0f},
    {"fence_", 0.9f, 1.5f, 2.2f},      {"signpost_", 1.8f, 2.8f, 1.5f},   {"flag_", 3.0f, 5.0f, 1.5f},
    {"crate_", 0.6f, 1.0f, 1.0f},      {"barrel_", 0.8f, 1.2f, 0.9f},     {"sack_", 0.5f, 0.9f, 0.8f},
    {"cart_", 0.9f, 1.6f, 3.0f},       {"hay_", 0.4f, 0.7f, 1.3f},
};

const Range* range_of(const std::string& name) {
    for (const Range& r : RANGES)
        if (name.rfind(r.prefix, 0) == 0) return &r;
    return nullptr;
}

TEST(Props, EveryPathResolvesStandingOnTheGroundWithBoundsOfItsKind) {
    ArtRegistry::clear();
    install();
    std::vector<std::string> names = Props::nature_names();
    names.insert(names.end(), Props::fantastic_names().begin(), Props::fantastic_names().end());
    const std::vector<std::string> paths = Props::paths();
    ASSERT_EQ(paths.size(), names.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        AssetKind kind;
        ASSERT_TRUE(ArtRegistry::kind(paths[i], &kind));
        EXPECT_EQ(kind, AssetKind::SCENE);
        std::unique_ptr<Node3D> scene = ArtRegistry::instantiate(paths[i]);
        ASSERT_NE(scene, nullptr);
        auto* mi = dynamic_cast<MeshInstance3D*>(scene->find_child("Mesh"));
        ASSERT_NE(mi, nullptr);
        ASSERT_NE(mi->mesh, nullptr);
        EXPECT_EQ(mi->mesh->surface_count(), 1) << "one draw per prop";
        const Aabb box = mi->mesh->aabb();
        const Range* r = range_of(names[i]);
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(box.position.y, 0.0f, 1e-4f) << "rests on the ground";
        EXPECT_GE(box.size.y, r->min_h);
        EXPECT_LE(box.size.y, r->max_h);
        EXPECT_LE(std::max(box.size.x, box.size.z), r->max_w);
        EXPECT_GT(std::min(box.size.x, box.size.z), 0.02f);
    }
    ArtRegistry::clear();
}

TEST(Props, CopiesShareOneMeshAndUnknownNamesMakeNothing) {
    EXPECT_EQ(Props::mesh("crate_01"), Props::mesh("crate_01"));
    EXPECT_EQ(Props::mesh("crate_99"), nullptr);
    EXPECT_EQ(Props::scene("Tree_Nope"), nullptr);
}

}  // namespace
}  // namespace virla::art
