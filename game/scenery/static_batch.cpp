/*
 * Walks the nodes below a scenery root once, on first entering the tree, and rewrites what they
 * draw. `mesh_nodes` and `drawn_nodes` collect the targets before anything is changed.
 * `FlatPaint::paint` and `FlatPaint::retinted` are the shared building blocks: both return null
 * for "leave this as it is", and `StaticBatch` uses them on whole groups where `FlatPaint` works
 * node by node. Source meshes and materials are not edited; changes go into new meshes, duplicated
 * materials or settings on the node.
 */
#include "game/scenery/static_batch.h"

#include <vector>

#include "art/art_registry.h"
#include "engine/render/mesh_lod.h"

namespace virla {

namespace {

// Depth first, starting with `n` itself. Nodes without a mesh are left out, so callers may use
// `mi->mesh` unchecked.
void mesh_nodes(Node* n, std::vector<MeshInstance3D*>* out) {
    if (auto* mi = dynamic_cast<MeshInstance3D*>(n); mi && mi->mesh) out->push_back(mi);
    for (const auto& c : n->children()) mesh_nodes(c.get(), out);
}

void drawn_nodes(Node* n, std::vector<GeometryInstance3D*>* out) {
    if (auto* g = dynamic_cast<GeometryInstance3D*>(n)) out->push_back(g);
    for (const auto& c : n->children()) drawn_nodes(c.get(), out);
}

bool from_file(const Node* n) { return !art::ArtRegistry::scene_file_of(n).empty(); }

}  // namespace

FlatPaint::FlatPaint(std::string name) : Node3D(std::move(name)) {}

// Skinned objects are left alone by both callers: `paint` copies no bone weights, and a batch
// stores one transform per object and no pose.
bool FlatPaint::skinned(const MeshInstance3D& mi) {
    if (!mi.skin_matrices.empty()) return true;
    for (int i = 0; mi.mesh && i < mi.mesh->surface_count(); ++i)
        if (!mi.mesh->surface(i).weights.empty()) return true;
    return false;
}

std::shared_ptr<ShaderMaterial> FlatPaint::new_material() {
    auto m = ShaderMaterial::make(Shader::load(SHADER));
    m->name = "world_flat";
    return m;
}

MeshPtr FlatPaint::paint(const MeshPtr& mesh, const Retint& retint, bool file) {
    if (!mesh || !file) return nullptr;
    // All surfaces are checked before any geometry is copied, because one unsuitable surface
    // rejects the whole mesh. The second loop relies on this when it casts each material without
    // checking its kind.
    for (int i = 0; i < mesh->surface_count(); ++i) {
        const Surface& s = mesh->surface(i);
        if (!s.material || s.material->kind() != Material::Kind::STANDARD) return nullptr;
        const auto& m = static_cast<const StandardMaterial&>(*s.material);
        if (m.albedo_texture || m.transparency != StandardMaterial::Transparency::DISABLED || m.is_transparent()) return nullptr;
        // Flat paint has no emission: glowing surfaces keep their own material.
        if (m.emission_enabled) return nullptr;
        if (s.primitive != Surface::Primitive::TRIANGLES) return nullptr;
    }
    Surface out;
    for (int i = 0; i < mesh->surface_count(); ++i) {
        const Surface& s = mesh->surface(i);
        const auto& m = static_cast<const StandardMaterial&>(*s.material);
        Color tint = m.albedo;
        // `rfind` with position 0 tests only the start of the name: "WindowFrame" gets alpha 0,
        // "BigWindow" gets 1.
        tint.a = m.name.rfind("Window", 0) == 0 ? 0.0f : 1.0f;
        // The table multiplies, it does not replace: a red albedo of 0.8 with a table red of 0.5
        // gives 0.4. Alpha is left out, since it carries the window mark.
        if (auto it = retint.find(m.name); it != retint.end()) {
            tint.r *= it->second.r;
            tint.g *= it->second.g;
            tint.b *= it->second.b;
        }
        // Indices count from the start of their own surface, so they are shifted by the vertices
        // already merged: after a surface of 24 vertices, index 3 of the next becomes 27.
        const uint32_t base = static_cast<uint32_t>(out.positions.size());
        // Needs one colour per vertex; with a shorter list `s.colors[v]` below would read past its
        // end.
        const bool own = m.vertex_color_use_as_albedo && s.colors.size() == s.positions.size();
        for (size_t v = 0; v < s.positions.size(); ++v) {
            out.positions.push_back(s.positions[v]);
            // Vertices without a normal point straight up, which keeps normals and positions the
            // same length.
            out.normals.push_back(v < s.normals.size() ? s.normals[v] : glm::vec3(0, 1, 0));
            Color c = tint;
            if (own) {
                c.r *= s.colors[v].r;
                c.g *= s.colors[v].g;
                c.b *= s.colors[v].b;
            }
            out.colors.push_back(c);
        }
        // The merged surface is indexed as a whole, so a surface without indices gets one for each
        // vertex in order.
        if (s.indices.empty())
            for (uint32_t v = 0; v < s.positions.size(); ++v) out.indices.push_back(base + v);
        else
            for (uint32_t v : s.indices) out.indices.push_back(base + v);
    }
    if (out.positions.empty()) return nullptr;
    MeshPtr painted = Mesh::from_surface(std::move(out));
    LodOptions lod;
    lod.merge_angle = LOD_MERGE_ANGLE;
    lod.split_angle = LOD_SPLIT_ANGLE;
    generate_lods(*painted, lod);
    return painted;
}

// Null means the material stays as it is. The cache is looked up by source material alone, so one
// cache must serve only one retint table. Surfaces that shared a material go on sharing its copy.
MaterialPtr FlatPaint::retinted(const MaterialPtr& m, const Retint& retint, RetintCache& cache) {
    if (!m || m->kind() != Material::Kind::STANDARD) return nullptr;
    auto it = retint.find(m->name);
    if (it == retint.end()) return nullptr;
    if (auto c = cache.find(m.get()); c != cache.end()) return c->second;
    auto copy = static_cast<const StandardMaterial&>(*m).duplicate();
    copy->albedo.r *= it->second.r;
    copy->albedo.g *= it->second.g;
    copy->albedo.b *= it->second.b;
    cache[m.get()] = copy;
    return copy;
}

void FlatPaint::enter_tree() {
    if (done_) return;
    done_ = true;
    auto flat = new_material();
    // Keyed by source mesh, so objects sharing a mesh also share the painted one. Null results are
    // stored too, so an unsuitable mesh is examined once.
    std::map<const Mesh*, MeshPtr> painted;
    RetintCache cache;
    std::vector<MeshInstance3D*> nodes;
    mesh_nodes(this, &nodes);
    for (MeshInstance3D* mi : nodes) {
        if (!skinned(*mi)) {
            auto it = painted.find(mi->mesh.get());
            if (it == painted.end()) it = painted.emplace(mi->mesh.get(), paint(mi->mesh, retint, from_file(mi))).first;
            if (it->second) {
                mi->mesh = it->second;
                mi->material_override = flat;
                continue;
            }
        }
        // Reached by skinned and unpaintable objects. The retinted copies are set on the object,
        // surface by surface, so other users of the mesh keep their colours.
        if (retint.empty()) continue;
        for (int i = 0; i < mi->mesh->surface_count(); ++i)
            if (auto copy = retinted(mi->mesh->surface_material(i), retint, cache)) mi->set_surface_override_material(i, copy);
    }
}

StaticBatch::StaticBatch(std::string name) : Node3D(std::move(name)) {}

// Works in two passes: the first groups the objects by mesh and material and retires them, the
// second builds one instanced child per group. Three crates with the same mesh and material become
// one child with three transforms; a fourth with another material gets a child of its own.
void StaticBatch::enter_tree() {
    if (done_) return;
    done_ = true;
    struct Pair {
        MeshPtr mesh;
        MaterialPtr material;
        bool file = false;
        std::vector<glm::mat4> transforms;
    };
    std::vector<Pair> pairs;
    std::vector<MeshInstance3D*> nodes;
    mesh_nodes(this, &nodes);
    for (MeshInstance3D* mi : nodes) {
        if (FlatPaint::skinned(*mi)) continue;
        MaterialPtr material = mi->material_override;
        // An entry under the object's name wins over the material set on the object, even when
        // that entry is null.
        if (auto it = overrides.find(mi->name()); it != overrides.end()) material = it->second;
        auto found = std::find_if(pairs.begin(), pairs.end(), [&](const Pair& p) { return p.mesh == mi->mesh && p.material == material; });
        if (found == pairs.end()) {
            pairs.push_back(Pair{mi->mesh, material, from_file(mi), {}});
            // `push_back` may move the vector's storage, so the iterator is taken again.
            found = pairs.end() - 1;
        }
        // Measured against this node because the batch is made as its child.
        found->transforms.push_back(transform_relative_to(mi, this));
        mi->hide();
        mi->queue_free();
    }
    std::shared_ptr<ShaderMaterial> flat;
    RetintCache cache;
    for (Pair& p : pairs) {
        // A group with its own material is not painted, since that material covers every surface
        // anyway.
        MeshPtr drawn = p.material ? nullptr : FlatPaint::paint(p.mesh, retint, p.file);
        MaterialPtr material = p.material;
        if (drawn) {
            if (!flat) flat = FlatPaint::new_material();
            material = flat;
        } else {
            drawn = p.mesh;
            bool any = false;
            std::vector<MaterialPtr> mats;
            for (int i = 0; i < p.mesh->surface_count(); ++i) {
                MaterialPtr r = FlatPaint::retinted(p.mesh->surface_material(i), retint, cache);
                any = any || r;
                mats.push_back(r ? r : p.mesh->surface_material(i));
            }
            // The instanced object has one override for the whole mesh, so retints that differ by
            // surface must sit in the mesh itself. It is copied only when at least one surface
            // changes; otherwise the source mesh is drawn directly.
            if (any) {
                auto copy = std::make_shared<Mesh>();
                for (int i = 0; i < p.mesh->surface_count(); ++i) {
                    Surface s = p.mesh->surface(i);
                    s.material = mats[i];
                    copy->add_surface(std::move(s));
                }
                drawn = copy;
            }
        }
        auto mm = std::make_shared<MultiMesh>();
        mm->mesh = drawn;
        mm->set_instance_count(static_cast<int>(p.transforms.size()));
        for (size_t i = 0; i < p.transforms.size(); ++i) mm->set_instance_transform(static_cast<int>(i), p.transforms[i]);
        auto* mi = make_child<MultiMeshInstance3D>("Batch");
        mi->multimesh = mm;
        // Null here lets each surface use its own material.
        mi->material_override = material;
        mi->cast_shadow = cast_shadow;
    }
}

ShadowOff::ShadowOff(std::string name) : Node3D(std::move(name)) {}

// Covers the objects present at the first entry; those added below later keep their own settings.
void ShadowOff::enter_tree() {
    if (done_) return;
    done_ = true;
    std::vector<GeometryInstance3D*> nodes;
    for (const auto& c : children()) drawn_nodes(c.get(), &nodes);
    for (GeometryInstance3D* g : nodes) {
        g->cast_shadow = false;
        g->visibility_range_end = visible_distance;
        g->visibility_range_end_margin = END_MARGIN;
    }
}

}  // namespace virla
