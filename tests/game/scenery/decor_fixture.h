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
    static MeshPtr trunk = [] {
        Surface s = primitives::cylinder(0.15f, 0.2f, 2.0f, 8);
        s.material = plain(Color(0.45f, 0.3f, 0.18f, 1.0f), "Bark");
        for (auto& p : s.positions) p.y += 1.0f;
        return Mesh::from_surface(std::move(s));
    }();
    static MeshPtr crown = [] {
        Surface s = primitives::sphere(1.0f, 1.6f, 12, 6);
        s.material = plain(Color(0.3f, 0.62f, 0.3f, 1.0f), "Leaves");
        return Mesh::from_surface(std::move(s));
    }();
    static MeshPtr far_trunk = [] {
        Surface s = primitives::cylinder(0.15f, 0.2f, 2.0f, 4);
        s.material = plain(Color(0.45f, 0.3f, 0.18f, 1.0f), "Bark");
        for (auto& p : s.positions) p.y += 1.0f;
        return Mesh::from_surface(std::move(s));
    }();
    static MeshPtr far_crown = [] {
        Surface s = primitives::sphere(1.0f, 1.6f, 6, 4);
        s.material = plain(Color(0.3f, 0.62f, 0.3f, 1.0f), "Leaves");
        return Mesh::from_surface(std::move(s));
    }();
    static MeshPtr rock = [] {
        Surface s = primitives::sphere(0.5f, 0.6f, 10, 5);
        s.material = plain(Color(0.55f, 0.55f, 0.6f, 1.0f), "Stone");
        return Mesh::from_surface(std::move(s));
    }();
    art::ArtRegistry::add_scene("test/decor/tree", [] {
        auto root = std::make_unique<Node3D>("Tree");
        auto* t = root->make_child<MeshInstance3D>("Trunk");
        t->mesh = trunk;
        auto* holder = root->make_child<Node3D>("Top");
        holder->set_position({0, 2.5f, 0});
        auto* c = holder->make_child<MeshInstance3D>("Crown");
        c->mesh = crown;
        return root;
    });
    art::ArtRegistry::add_scene("test/decor/tree.far", [] {
        auto root = std::make_unique<Node3D>("Tree");
        root->make_child<MeshInstance3D>("Trunk")->mesh = far_trunk;
        auto* holder = root->make_child<Node3D>("Top");
        holder->set_position({0, 2.5f, 0});
        holder->make_child<MeshInstance3D>("Crown")->mesh = far_crown;
        return root;
    });
    art::ArtRegistry::add_scene("test/decor/rock", [] {
        auto root = std::make_unique<Node3D>("Rock");
        root->make_child<MeshInstance3D>("Body")->mesh = rock;
        return root;
    });
}

}  // namespace virla::test
