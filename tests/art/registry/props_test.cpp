// Every prop the world loads by path resolves to a scene whose mesh stands on the ground
// with bounds of its kind.
#include <gtest/gtest.h>

#include <algorithm>

#include "art/art.h"
#include "art/art_registry.h"
#include "art/props/props.h"
#include "engine/render/nodes.h"

namespace virla::art {
namespace {

// The limits are inclusive, since the test compares with GE and LE: a crate exactly 1.0 high still
// passes.
struct Range {
    const char* prefix;
    float min_h, max_h, max_w;  // height and widest footprint side, metres
};

// Rows are searched from the top and the first matching prefix wins, so a longer prefix that
// begins with a shorter one would have to stand above it. A prop whose name matches no row fails
// the test, which means a new family of props needs its row here.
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

// Passing 0 as the position lets rfind match only at the start of the name, so "crate_01" gets the
// "crate_" row and its height of 0.6 to 1.0. Returns null when no prefix fits; otherwise the
// pointer is into the static table and needs no owner.
const Range* range_of(const std::string& name) {
    for (const Range& r : RANGES)
        if (name.rfind(r.prefix, 0) == 0) return &r;
    return nullptr;
}

TEST(Props, EveryPathResolvesStandingOnTheGroundWithBoundsOfItsKind) {
    // The registry is static state shared by the tests of one process, so the test empties it
    // before filling it. A failed ASSERT returns early and skips the clear at the end, which is
    // why the start can't rely on an earlier test having tidied up.
    ArtRegistry::clear();
    install();
    std::vector<std::string> names = Props::nature_names();
    // begin() and end() come from two separate calls, so fantastic_names() has to hand out the
    // same container both times, not a fresh copy.
    names.insert(names.end(), Props::fantastic_names().begin(), Props::fantastic_names().end());
    const std::vector<std::string> paths = Props::paths();
    // From here names[i] is taken to be the name behind paths[i], nature props first. Only the
    // counts are compared, so a changed order in paths() would measure props against the wrong
    // row.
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
        // The thinner footprint side must exceed 2 cm, so a model that collapsed into a flat
        // upright sheet fails.
        EXPECT_GT(std::min(box.size.x, box.size.z), 0.02f);
    }
    ArtRegistry::clear();
}

// How far the vertex colour of `far` farthest from any of `full`'s lies (RGB distance).
float worst_colour_gap(const Mesh& far, const Mesh& full) {
    // The search runs one way: each colour of the coarse mesh looks for its nearest in the full
    // one, and the largest of those distances is returned. A colour that the coarse mesh lost goes
    // unnoticed; with full colours of grey 0.5 and 0.9, a copy that is all 0.5 still gives 0.
    // Alpha is ignored.
    float worst = 0.0f;
    for (const Color& c : far.surface(0).colors) {
        float best = 1e9f;
        for (const Color& d : full.surface(0).colors)
            best = std::min(best, glm::length(glm::vec3(c.r - d.r, c.g - d.g, c.b - d.b)));
        worst = std::max(worst, best);
    }
    return worst;
}

TEST(Props, CoarseCopiesKeepFootingBoundsAndColoursWithFewerTriangles) {
    ArtRegistry::clear();
    install();
    for (const std::string& name : Props::nature_names()) {
        SCOPED_TRACE(name);
        // "Tree_" is searched anywhere in the name to catch both CommonTree_ and DeadTree_; pines
        // lack that word and need their own test.
        const bool tree = name.find("Tree_") != std::string::npos || name.rfind("Pine_", 0) == 0;
        MeshPtr full = Props::mesh(name), far = Props::far_mesh(name);
        const std::string far_path = Props::far_path(std::string(Props::NATURE_DIR) + name + ".gltf");
        // Holds both ways: a coarse copy must be registered under its path, and a prop without one
        // must leave that path unclaimed, so has() can tell a caller whether a copy exists.
        ASSERT_EQ(ArtRegistry::has(far_path), far != nullptr);
        if (tree) ASSERT_NE(far, nullptr) << "every tree has a coarse copy";
        if (!far) continue;
        const std::unique_ptr<Node3D> scene = ArtRegistry::instantiate(far_path);
        ASSERT_NE(scene, nullptr);
        auto* mi = dynamic_cast<MeshInstance3D*>(scene->find_child("Mesh"));
        ASSERT_NE(mi, nullptr);
        // Compares pointers: the registered scene has to share the mesh that far_mesh() returns
        // rather than build a second one.
        EXPECT_EQ(mi->mesh, far);
        ASSERT_EQ(far->surface_count(), 1);
        EXPECT_EQ(far->surface_material(0), full->surface_material(0));
        // At most three quarters of the full index count, written without division so that
        // integers don't round: 1200 indices allow up to 900.
        EXPECT_LE(4 * far->surface(0).indices.size(), 3 * full->surface(0).indices.size());
        const Aabb a = full->aabb(), b = far->aabb();
        EXPECT_NEAR(b.position.y, 0.0f, 0.01f) << "rests on the ground";
        for (int k = 0; k < 3; ++k) {
            // The tolerance grows with the model, plus 1 cm so that thin axes aren't held to
            // almost nothing. A side 2 m long may shift its centre by 0.13 m and change its length
            // by 0.21 m.
            EXPECT_NEAR(b.center()[k], a.center()[k], 0.06f * a.size[k] + 0.01f);
            EXPECT_NEAR(b.size[k], a.size[k], 0.1f * a.size[k] + 0.01f);
        }
        // No new colours: at most a shade between two steps of a lump's gradient.
        EXPECT_LE(worst_colour_gap(*far, *full), 0.08f);
    }
    for (const std::string& name : Props::fantastic_names()) EXPECT_EQ(Props::far_mesh(name), nullptr) << name;
    ArtRegistry::clear();
}

TEST(Props, CoarseCopiesLiveBesideTheirModel) {
    // ".far" goes before the extension of the last path segment. The dot in the folder "x.y" is
    // not an extension, so there the suffix is simply appended.
    const std::pair<const char*, const char*> cases[] = {
        {"assets/a/Pine_1.gltf", "assets/a/Pine_1.far.gltf"},
        {"res://x.y/tree", "res://x.y/tree.far"},
        {"rock.glb", "rock.far.glb"},
    };
    for (const auto& [path, far] : cases) EXPECT_EQ(Props::far_path(path), far);
}

TEST(Props, CopiesShareOneMeshAndUnknownNamesMakeNothing) {
    EXPECT_EQ(Props::mesh("crate_01"), Props::mesh("crate_01"));
    // A known prefix isn't enough; the whole name has to exist.
    EXPECT_EQ(Props::mesh("crate_99"), nullptr);
    EXPECT_EQ(Props::scene("Tree_Nope"), nullptr);
}

}  // namespace
}  // namespace virla::art
