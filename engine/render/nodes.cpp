/*
 * Picks materials, rebuilds generated meshes and searches the scene tree for bounds and cameras.
 * Particles and trails advance from the per-frame process call, while a label rebuilds its
 * textured quad only when refresh() is called. Constructors set their KIND bit in kinds_, and
 * kind_cast relies on that bit for its unchecked static_cast. Mesh and multi-mesh nodes share one
 * enter hook, whatever tree they enter.
 */
#include "engine/render/nodes.h"

#include <algorithm>

#include "engine/render/text_raster.h"
#include "engine/scene/scene_tree.h"

namespace virla {

namespace {
MeshInstance3D::EnterHook& hook_slot() {
    static MeshInstance3D::EnterHook h;
    return h;
}
}  // namespace

MeshInstance3D::MeshInstance3D(std::string name) : GeometryInstance3D(std::move(name)) { kinds_ |= KIND; }

void MeshInstance3D::set_enter_hook(EnterHook hook) { hook_slot() = std::move(hook); }
const MeshInstance3D::EnterHook& MeshInstance3D::enter_hook() { return hook_slot(); }

void MeshInstance3D::enter_tree() {
    // Calling an empty std::function throws, so the hook is tested before each use.
    if (hook_slot()) hook_slot()(this);
}

void MultiMeshInstance3D::enter_tree() {
    if (MeshInstance3D::enter_hook()) MeshInstance3D::enter_hook()(this);
}

void MeshInstance3D::set_surface_override_material(int surface, MaterialPtr m) {
    if (surface < 0) return;
    // Grows on demand without checking the mesh, which may be assigned later. Setting surface 2 on
    // an empty list makes three entries, the first two null; a null entry counts as no override.
    if (static_cast<int>(surface_overrides_.size()) <= surface) surface_overrides_.resize(surface + 1);
    surface_overrides_[surface] = std::move(m);
}

MaterialPtr MeshInstance3D::surface_override_material(int surface) const {
    if (surface < 0 || surface >= static_cast<int>(surface_overrides_.size())) return nullptr;
    return surface_overrides_[surface];
}

MaterialPtr MeshInstance3D::active_material(int surface) const {
    if (material_override) return material_override;
    if (auto m = surface_override_material(surface)) return m;
    if (mesh && surface >= 0 && surface < mesh->surface_count()) return mesh->surface_material(surface);
    return nullptr;
}

CpuParticles3D::CpuParticles3D(std::string name) : GeometryInstance3D(std::move(name)) {
    kinds_ |= KIND;
    cast_shadow = false;
    // The callback holds a raw pointer to this node, so it must not be copied anywhere that
    // outlives the node.
    system.on_finished = [this] { finished.emit(); };
}

Aabb CpuParticles3D::local_aabb() const {
    // Particles in world space: a box around the live ones, taken back into local space.
    const auto& inst = system.instances();
    if (inst.empty()) return Aabb{};
    // Instance transforms are written in world space even with local_coords on, so the inverse is
    // needed either way.
    glm::mat4 inv = glm::inverse(global_transform());
    Aabb out;
    for (size_t i = 0; i < inst.size(); ++i) {
        glm::vec3 p = glm::vec3(inv * inst[i].transform[3]);
        out = i == 0 ? Aabb{p, glm::vec3(0.0f)} : out.expanded(p);
    }
    // Only the particles' centres were gathered; the margin, in local units, leaves room for the
    // size of the pieces.
    return out.grown(0.5f);
}

void CpuParticles3D::advance(double delta) { system.update(static_cast<float>(delta), global_transform()); }

RibbonTrail3D::RibbonTrail3D(std::string name) : GeometryInstance3D(std::move(name)), mesh_(std::make_shared<Mesh>()) {
    kinds_ |= KIND;
    cast_shadow = false;
    auto m = std::make_shared<StandardMaterial>();
    m->unshaded = true;
    m->blend = StandardMaterial::Blend::ADD;
    m->transparency = StandardMaterial::Transparency::ALPHA;
    m->two_sided = true;
    m->no_depth_write = true;
    m->vertex_color_use_as_albedo = true;
    material = m;
    Surface s;
    s.primitive = Surface::Primitive::TRIANGLE_STRIP;
    s.positions.reserve(128);
    s.colors.reserve(128);
    s.uvs.reserve(128);
    mesh_->add_surface(std::move(s));
    // The samples are already in world space; following the parent's transform would move them a
    // second time.
    set_as_top_level(true);
}

void RibbonTrail3D::advance(double delta) {
    clock_ += static_cast<float>(delta);
    // Trimming comes before building so that aged samples are dropped first, and the box is
    // recomputed last because local_aabb() returns the one stored in the mesh.
    ribbon.trim(clock_);
    ribbon.build(clock_, mesh_->edit_surface(0));
    mesh_->recompute_aabb();
}

Label3D::Label3D(std::string name) : GeometryInstance3D(std::move(name)), mesh_(std::make_shared<Mesh>()) {
    kinds_ |= KIND;
    cast_shadow = false;
    material_ = std::make_shared<StandardMaterial>();
    material_->unshaded = true;
    material_->transparency = StandardMaterial::Transparency::ALPHA;
    material_->billboard = StandardMaterial::Billboard::ENABLED;
}

void Label3D::set_text(const std::string& t) {
    if (t != text_) {
        text_ = t;
        dirty_ = true;
    }
}
void Label3D::set_font_size(int px) {
    if (px != font_size_) {
        font_size_ = std::max(1, px);
        dirty_ = true;
    }
}
void Label3D::set_outline_size(int px) {
    if (px != outline_size_) {
        outline_size_ = std::max(0, px);
        dirty_ = true;
    }
}
void Label3D::set_font_path(const std::string& path) {
    if (path != font_path_) {
        font_path_ = path;
        dirty_ = true;
    }
}
void Label3D::set_modulate(const Color& c) {
    if (c != modulate_) {
        modulate_ = c;
        dirty_ = true;
    }
}
void Label3D::set_outline_modulate(const Color& c) {
    if (c != outline_modulate_) {
        outline_modulate_ = c;
        dirty_ = true;
    }
}

void Label3D::set_width(float px) {
    // Clamped before the comparison, so going from 0 to -5 causes no rebuild.
    px = std::max(0.0f, px);
    if (px != width_) {
        width_ = px;
        dirty_ = true;
    }
}
void Label3D::set_alignment(TextRaster::Align a) {
    if (a != align_) {
        align_ = a;
        dirty_ = true;
    }
}
void Label3D::set_line_spacing(int px) {
    if (px != line_spacing_) {
        line_spacing_ = px;
        dirty_ = true;
    }
}
std::vector<std::string> Label3D::lines() const {
    return TextRaster::lines(text_, font_size_, {width_, align_, line_spacing_}, font_path_);
}

glm::ivec2 Label3D::image_size() const {
    auto& t = material_->albedo_texture;
    return t ? glm::ivec2(t->width(), t->height()) : glm::ivec2(0);
}

bool Label3D::refresh() {
    // These public fields have no setter to mark the label dirty, so they are copied on each call.
    // The quad shares this material and needs no rebuild for them.
    material_->billboard = billboard ? StandardMaterial::Billboard::ENABLED : StandardMaterial::Billboard::DISABLED;
    material_->no_depth_test = no_depth_test;
    material_->unshaded = !shaded;
    if (dirty_ || built_pixel_size_ != pixel_size) {
        // Cleared before the work, so a failed render isn't retried on each call; error() keeps
        // its message until the next rebuild.
        dirty_ = false;
        built_pixel_size_ = pixel_size;
        mesh_->clear();
        error_.clear();
        if (text_.empty()) return false;
        TexturePtr tex =
            TextRaster::render(text_, font_size_, outline_size_, modulate_, outline_modulate_, font_path_, &error_,
                               {width_, align_, line_spacing_});
        if (!tex) return false;
        material_->albedo_texture = tex;
        // An image of 200 by 50 pixels at 0.01 gives a quad of 2 by 0.5 metres.
        Surface q = primitives::quad(tex->width() * pixel_size, tex->height() * pixel_size);
        q.material = material_;
        mesh_->add_surface(std::move(q));
    }
    return mesh_->surface_count() > 0;
}

Aabb Label3D::local_aabb() const { return mesh_->aabb(); }

SubViewport::SubViewport(std::string name) : Node(std::move(name)), texture_(std::make_shared<Texture>()) {
    kinds_ |= KIND;
    texture_->bind_render_target(texture_->id());
}

}  // namespace virla

namespace virla {

Aabb subtree_aabb(const Node* root) {
    Aabb box;
    bool found = false;
    std::vector<const Node*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        Aabb b;
        bool drawn = false;
        // Tested first because it derives from VisualInstance3D, and its culling box takes
        // custom_aabb into account where global_aabb() doesn't.
        if (auto* g = dynamic_cast<const GeometryInstance3D*>(n)) {
            b = g->culling_aabb();
            drawn = true;
        } else if (auto* v = dynamic_cast<const VisualInstance3D*>(n)) {
            b = v->global_aabb();
            drawn = true;
        }
        if (drawn) {
            box = found ? box.merged(b) : b;
            found = true;
        }
        for (const auto& c : n->children()) stack.push_back(c.get());
    }
    return box;
}

Camera3D* Camera3D::current_in(Node* root) {
    if (!root) return nullptr;
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // A nested viewport is skipped with its whole subtree, but a search that starts at a
        // viewport does enter it.
        if (kind_cast<SubViewport>(n) && n != root) continue;
        if (n->is_3d() && !static_cast<Node3D*>(n)->visible()) continue;
        if (auto* c = kind_cast<Camera3D>(n); c && c->current) return c;
        // Pushed in reverse so the first child is popped first: children A, B go on as B, A, and
        // A's subtree is finished before B.
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

Camera3D* CurrentCamera::of(const Node* node) {
    // Only a found camera saves the walk; after a null result the tree is searched again on the
    // next call.
    if (Camera3D* c = cached_.get(); c && c->current && c->is_inside_tree()) return c;
    cached_ = node && node->tree() ? Camera3D::current_in(node->tree()->root()) : nullptr;
    return cached_.get();
}

}  // namespace virla
