#pragma once
// Small models registered in the art registry for the decor tests.
#include "art/art_registry.h"
#include "engine/render/nodes.h"

namespace virla::test {

inline std::shared_ptr<StandardMaterial> plain(Color c, const std::string& name) {
    auto m = StandardMaterial::make(c);
    m->name = name;
    return m;
}

// "test/decor/tree": a trunk (material "Bark") and a crown one level deeper, 2.5 m up.
// "test/decor/tree.far": its coarse copy (same parts, fewer segments).
// "test/decor/rock": one plain mesh.
inline void register_decor_models() {
    static bool done = false;
    if (done) return;
    done = true;
    // A trunk and a crown with `segments` round them (the coarse copy has fewer).
    auto tree = [](int segments) {
        Surface t = primitives::cylinder(0.15f, 0.2f, 2.0f, segments);
        t.material = plain(Color(0.45f, 0.3f, 0.18f, 1.0f), "Bark");
        for (auto& p : t.positions) p.y += 1.0f;
        Surface c = primitives::sphere(1.0f, 1.6f, segments + segments / 2, segments / 2 + 2);
        c.material = plain(Color(0.3f, 0.62f, 0.3f, 1.0f), "Leaves");
        return std::make_pair(Mesh::from_surface(std::move(t)), Mesh::from_surface(std::move(c)));
    };
    static const auto near_tree = tree(8), far_tree = tree(4);
    static MeshPtr rock = [] {
        Surface s = primitives::sphere(0.5f, 0.6f, 10, 5);
        s.material = plain(Color(0.55f, 0.55f, 0.6f, 1.0f), "Stone");
        return Mesh::from_surface(std::move(s));
    }();
    for (const auto* t : {&near_tree, &far_tree}) {
        art::ArtRegistry::add_scene(t == &near_tree ? "test/decor/tree" : "test/decor/tree.far", [t] {
            auto root = std::make_unique<Node3D>("Tree");
            root->make_child<MeshInstance3D>("Trunk")->mesh = t->first;
            auto* holder = root->make_child<Node3D>("Top");
            holder->set_position({0, 2.5f, 0});
            holder->make_child<MeshInstance3D>("Crown")->mesh = t->second;
            return root;
        });
    }
    art::ArtRegistry::add_scene("test/decor/rock", [] {
        auto root = std::make_unique<Node3D>("Rock");
        root->make_child<MeshInstance3D>("Body")->mesh = rock;
        return root;
    });
}

}  // namespace virla::test
