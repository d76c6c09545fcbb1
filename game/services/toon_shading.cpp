/*
 * Collects mesh objects through an enter hook and rewrites their materials in one deferred pass.
 * `start` installs the hook, `on_mesh_entered` queues weak references, and `flush` walks each
 * node's materials. The ids in `converted_` make sure a material shared by several meshes is
 * handled once.
 */
#include "game/services/toon_shading.h"

#include <algorithm>

#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"

namespace virla {

ToonShading* ToonShading::instance = nullptr;

ToonShading::~ToonShading() {
    // The hook captures `this`, so it must not outlive the object. An instance that was never
    // started leaves the installed hook alone.
    if (hooked_) MeshInstance3D::set_enter_hook(nullptr);
}

void ToonShading::start() {
    hooked_ = true;
    MeshInstance3D::set_enter_hook([this](GeometryInstance3D* node) { on_mesh_entered(node); });
}

void ToonShading::on_mesh_entered(GeometryInstance3D* node) {
    if (!node) return;
    pending_.emplace_back(node);
    if (flush_scheduled_) return;
    SceneTree* tree = node->tree();
    // A node without a tree stays queued and is converted by the next flush.
    if (!tree) return;
    flush_scheduled_ = true;
    // The deferred call may run after this service is destroyed; the token lets it notice without
    // touching `this`.
    std::weak_ptr<void> alive = life_token();
    tree->call_deferred([this, alive] {
        if (!alive.expired()) flush();
    });
}

void ToonShading::flush() {
    // Reset first, so a mesh entering during the pass can schedule another flush.
    flush_scheduled_ = false;
    // Conversion may add meshes (it never does today), so work on a copy of the list.
    std::vector<WeakRef<GeometryInstance3D>> batch;
    batch.swap(pending_);
    for (auto& ref : batch) {
        GeometryInstance3D* node = ref.get();
        if (node && !node->is_queued_for_deletion()) convert_node(node);
    }
}

void ToonShading::convert_node(GeometryInstance3D* node) {
    if (!node) return;
    convert_material(node->material_override);
    if (auto* mi = dynamic_cast<MeshInstance3D*>(node)) {
        for (int i = 0; i < mi->surface_override_count(); ++i) convert_material(mi->surface_override_material(i));
        if (mi->mesh)
            for (int i = 0; i < mi->mesh->surface_count(); ++i) convert_material(mi->mesh->surface_material(i));
    } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(node)) {
        if (mm->multimesh && mm->multimesh->mesh) {
            const auto& mesh = mm->multimesh->mesh;
            for (int i = 0; i < mesh->surface_count(); ++i) convert_material(mesh->surface_material(i));
        }
    }
}

bool ToonShading::is_converted(const Material* material) const {
    return material && converted_.count(material->id()) > 0;
}

void ToonShading::convert_material(const MaterialPtr& material) {
    if (!material || material->kind() != Material::Kind::STANDARD) return;
    // The id is recorded before the unlit test, so skipped effect materials aren't examined again
    // either. A second pass would do harm: metallic is zeroed below, so bare metal would then lose
    // its highlights.
    if (!converted_.insert(material->id()).second) return;
    auto* m = static_cast<StandardMaterial*>(material.get());
    if (m->unshaded) {
        // Only an unlit material that came embedded in a model file gets light: opaque or
        // cut out, blending normally and not a billboard. Effect materials stay as they are.
        bool imported_unlit = m->imported && m->resource_path.empty() &&
                              (m->transparency == StandardMaterial::Transparency::DISABLED ||
                               m->transparency == StandardMaterial::Transparency::ALPHA_SCISSOR) &&
                              m->blend == StandardMaterial::Blend::MIX &&
                              m->billboard == StandardMaterial::Billboard::DISABLED;
        if (!imported_unlit) return;
        m->unshaded = false;
    }
    // Must be read before metallic is cleared. Metallic 0.8 with roughness 0.1 and no metallic
    // texture keeps highlights at roughness 0.18; metallic 0.3 loses them and gets 0.2.
    bool metal = m->metallic >= METAL_THRESHOLD && !m->metallic_texture;
    m->diffuse_mode = StandardMaterial::Diffuse::TOON;
    m->specular_mode = metal ? StandardMaterial::Specular::TOON : StandardMaterial::Specular::DISABLED;
    m->roughness = metal ? std::clamp(m->roughness, METAL_ROUGHNESS_MIN, METAL_ROUGHNESS_MAX) : BAND_SOFTNESS;
    m->metallic = 0.0f;
    m->roughness_texture = nullptr;
    m->metallic_texture = nullptr;
    m->rim_enabled = true;
    m->rim = RIM;
    m->rim_tint = RIM_TINT;
}

}  // namespace virla
