/*
 * Lays out copies of a model, groups them by cell and turns each model part into one instanced
 * mesh per cell. `build` drives the work: it takes the layout from `transforms`, loads the model,
 * derives the shadow proxy, dresses the meshes and creates the children. When a matching coarse
 * model exists, it also fills lod_cells_, which `process` then uses to move copies between near
 * and far meshes as the camera moves. The cells and body_ hold plain pointers to child nodes, so
 * they are valid only until the next build clears them.
 */
#include "game/scenery/scatter.h"

#include <cmath>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "art/props/props.h"
#include "engine/render/particles.h"
#include "engine/scene/scene_tree.h"

namespace virla {

namespace {
constexpr float TAU = 6.28318530718f;

// Appends depth first, a parent before its children, and skips nodes without a mesh. `build` pairs
// full and coarse parts by their place in this list, so the order matters.
void mesh_nodes(Node* n, std::vector<MeshInstance3D*>* out) {
    if (auto* mi = dynamic_cast<MeshInstance3D*>(n); mi && mi->mesh) out->push_back(mi);
    for (const auto& c : n->children()) mesh_nodes(c.get(), out);
}

// Goes by the material's name; a surface without a material counts as leaves in the shadow proxy.
bool is_bark(const MaterialPtr& m) { return m && m->name.find("Bark") != std::string::npos; }
}  // namespace

Scatter::Scatter(std::string name) : Node3D(std::move(name)) {}

void Scatter::enter_tree() {
    // With an empty source built_ stays false, so a later entry can still build once the source is
    // set.
    if (built_ || source.empty()) return;
    build();
}

void Scatter::process(double /*delta*/) {
    if (lod_cells_.empty()) return;
    // Without a current camera the last near and far split stays in place.
    if (Camera3D* cam = camera_.of(this)) sort_by_distance(cam->global_position());
}

// Rewrites both halves of a cell from is_far. Each instanced mesh holds its share packed from slot
// 0, so a single copy changing sides shifts the others and the whole cell is written again.
void Scatter::fill_(const LodCell& cell) {
    for (size_t p = 0; p < cell.offsets.size(); ++p) {
        for (bool far : {false, true}) {
            MultiMesh& mm = *(far ? cell.far : cell.near)[p]->multimesh;
            int n = 0;
            for (bool f : cell.is_far) n += f == far;
            mm.set_instance_count(n);
            int k = 0;
            // The part offset applies first, inside the model, and then the copy's own placement.
            for (size_t i = 0; i < cell.copies.size(); ++i)
                if (cell.is_far[i] == far) mm.set_instance_transform(k++, cell.copies[i] * cell.offsets[p]);
        }
    }
}

void Scatter::sort_by_distance(const glm::vec3& eye) {
    const glm::mat4 to_world = global_transform();
    for (LodCell& cell : lod_cells_) {
        bool changed = false;
        for (size_t i = 0; i < cell.copies.size(); ++i) {
            const float d = glm::length(glm::vec3(to_world * cell.copies[i][3]) - eye);
            // The margin works both ways to stop flicker at the border: with far_distance 40, a
            // near copy turns coarse beyond 42 and a coarse one turns back below 38. In between it
            // keeps its state.
            const bool far = cell.is_far[i] ? d >= far_distance - FAR_MARGIN : d > far_distance + FAR_MARGIN;
            if (far != cell.is_far[i]) {
                cell.is_far[i] = far;
                changed = true;
            }
        }
        // Cells where no copy changed sides cost only the distance checks.
        if (changed) fill_(cell);
    }
}

int Scatter::far_count() const {
    int n = 0;
    for (const LodCell& cell : lod_cells_)
        for (bool f : cell.is_far) n += f;
    return n;
}

glm::ivec2 Scatter::cell_of(const glm::vec3& p, float size) {
    // Floor, not truncation: with size 16, x = -1 belongs to cell -1, while a plain cast would put
    // it in cell 0 together with x = 1. The size must be above zero.
    return {static_cast<int>(std::floor(p.x / size)), static_cast<int>(std::floor(p.z / size))};
}

std::vector<glm::mat4> Scatter::transforms() const {
    // Placements skip the count, scale range and keep-out zones altogether.
    if (!placements.empty()) return placements;
    std::vector<glm::mat4> out;
    EffectRandom rng(random_seed);
    // An end at or before the start gains a full turn: 300 to 60 becomes 300 to 420, an arc of 120
    // degrees through 0. Equal values give the whole circle.
    const float a0 = arc.x, a1 = arc.y > arc.x ? arc.y : arc.y + 360.0f;
    auto ring_spot = [&]() {
        const float heading = glm::radians(a0 + rng.unit() * (a1 - a0));
        // Drawing the squared radius spreads spots evenly over the area. Between 0 and 30, a
        // quarter of them fall within radius 15, which is a quarter of the disc.
        const float r = std::sqrt(rng.range(min_radius * min_radius, max_radius * max_radius));
        // Heading 0 points along +z and 90 along +x.
        return center + glm::vec3(std::sin(heading) * r, 0.0f, std::cos(heading) * r);
    };
    const int centres = std::max(0, static_cast<int>(clumps.x));
    std::vector<glm::vec3> clump_centres;
    for (int i = 0; i < centres; ++i) clump_centres.push_back(ring_spot());
    // At most 20 tries per wanted copy, so tight keep-out zones can yield fewer than `count`
    // instead of looping forever.
    for (int attempt = 0; attempt < count * 20 && static_cast<int>(out.size()) < count; ++attempt) {
        // Drawn even when clumps replace the spot below; removing the draw in that case would
        // shift the random sequence and change existing layouts.
        glm::vec3 spot = ring_spot();
        if (centres > 0) {
            const float heading = rng.unit() * TAU;
            const glm::vec3 c = clump_centres[rng.next() % static_cast<uint64_t>(centres)];
            // The distance is drawn evenly along the radius, so copies gather toward the clump's
            // centre. They can also land outside the ring by up to clumps.y.
            spot = c + glm::vec3(std::sin(heading), 0.0f, std::cos(heading)) * clumps.y * rng.unit();
        }
        bool blocked = false;
        // Tests the copy's origin in the xz plane only, so its branches may still reach into a
        // zone.
        for (const KeepOut& k : keep_out)
            if (glm::length(glm::vec2(spot.x - k.x, spot.z - k.z)) < k.radius) blocked = true;
        if (blocked) continue;
        const float turn = rng.unit() * TAU;
        const float scale = rng.range(min_scale, max_scale);
        glm::mat4 m = glm::translate(glm::mat4(1.0f), spot);
        m = glm::rotate(m, turn, glm::vec3(0, 1, 0));
        out.push_back(glm::scale(m, glm::vec3(scale)));
    }
    return out;
}

// Returns a shader material standing in for `src`, shared through the cache between surfaces with
// equal inputs. `canopy` is the centre of the surface's box and `crown` that of the whole mesh.
// The cache outlives a rebuild, so repeated builds with the same settings and source materials
// reuse their entries.
MaterialPtr Scatter::foliage_material_(const StandardMaterial& src, const glm::vec3& canopy, const glm::vec3& crown) {
    const bool tree = fade_near_camera;
    const bool bark = src.name.find("Bark") != std::string::npos;
    // Tree mode wins over transparency; the cutout shader is for other models whose source
    // material has transparency enabled.
    const char* shader = tree ? SHADER_TREE : (src.transparency != StandardMaterial::Transparency::DISABLED ? SHADER_CUTOUT : SHADER_FOLIAGE);
    // Bark still sways, but takes no rounded normals, tint or leaf colour.
    const float sphere = bark ? 0.0f : rounded_leaves;
    const Color tint = bark ? Color(1.0f) : leaf_tint;
    const Color leaf = bark ? Color(0, 0, 0, 0) : leaf_color;
    std::ostringstream key;
    // A setting that reaches the material must be part of this key, or surfaces with different
    // values would share one entry. The source material counts by id alone.
    key << src.id() << '|' << shader << '|' << wind_sway << '|' << upright_normals << '|' << sphere << '|' << canopy.x << ','
        << canopy.y << ',' << canopy.z << '|' << tint.r << ',' << tint.g << ',' << tint.b << ',' << tint.a << '|'
        << night_glow_color.r << ',' << night_glow_color.g << ',' << night_glow_color.b << '|' << leaf.r << ',' << leaf.g
        << ',' << leaf.b << ',' << leaf.a;
    // The crown centre is passed only to the tree shader, so adding it in other modes would split
    // the cache for nothing.
    if (tree) key << '|' << crown.x << ',' << crown.y << ',' << crown.z;
    if (auto it = _foliage_cache.find(key.str()); it != _foliage_cache.end()) return it->second;
    auto m = ShaderMaterial::make(Shader::load(shader));
    m->name = src.name;
    if (src.albedo_texture) {
        m->set_param("albedo_texture", src.albedo_texture);
        m->set_param("has_texture", 1.0f);
    }
    m->set_param("albedo_color", glm::vec4(src.albedo.r, src.albedo.g, src.albedo.b, src.albedo.a));
    m->set_param("use_vertex_color", src.vertex_color_use_as_albedo ? 1.0f : 0.0f);
    m->set_param("alpha_cut", src.alpha_scissor_threshold);
    m->set_param("sway", wind_sway);
    m->set_param("normal_up", upright_normals);
    m->set_param("normal_sphere", sphere);
    m->set_param("canopy_center", canopy);
    m->set_param("tint", glm::vec4(tint.r, tint.g, tint.b, tint.a));
    m->set_param("leaf_color", glm::vec4(leaf.r, leaf.g, leaf.b, leaf.a));
    m->set_param("night_glow_color", glm::vec4(night_glow_color.r, night_glow_color.g, night_glow_color.b, 1.0f));
    if (tree) m->set_param("crown_center", crown);
    _foliage_cache[key.str()] = m;
    return m;
}

MeshPtr Scatter::dress_(const MeshPtr& mesh) {
    const bool black = night_glow_color.r <= 0.0f && night_glow_color.g <= 0.0f && night_glow_color.b <= 0.0f;
    // Sway, tree mode or a glow colour above black is what triggers the foliage shaders. A leaf
    // tint or rounded normals alone leave the model's own materials in use.
    if (wind_sway <= 0.0f && !fade_near_camera && black) return mesh;
    auto out = std::make_shared<Mesh>();
    const glm::vec3 crown = mesh->aabb().center();
    for (int i = 0; i < mesh->surface_count(); ++i) {
        // Works on a copy, which leaves the source mesh with its own materials; surfaces whose
        // material is not a standard one pass through unchanged.
        Surface s = mesh->surface(i);
        if (s.material && s.material->kind() == Material::Kind::STANDARD)
            s.material = foliage_material_(static_cast<const StandardMaterial&>(*s.material), s.compute_aabb().center(), crown);
        out->add_surface(std::move(s));
    }
    return out;
}

// Replaces the model's shadow casters with a coarse sphere for the leaves and a tube for the
// trunk, sized from their boxes in model space. Returns null when no leaves are found, and the
// real parts then cast the shadows.
MeshPtr Scatter::shadow_proxy_(const std::vector<Part>& parts) const {
    Aabb bark, leaves;
    bool has_bark = false, has_leaves = false;
    for (const Part& p : parts)
        for (int i = 0; i < p.mesh->surface_count(); ++i) {
            const Aabb box = p.mesh->surface(i).compute_aabb().transformed(p.offset);
            if (is_bark(p.mesh->surface_material(i))) {
                // The first box is taken as it is, so the empty starting box never enters the
                // union.
                bark = has_bark ? bark.merged(box) : box;
                has_bark = true;
            } else {
                leaves = has_leaves ? leaves.merged(box) : box;
                has_leaves = true;
            }
        }
    if (!has_leaves) return nullptr;
    Surface s = primitives::sphere(0.5f, 1.0f, 8, 4);
    Surface proxy;
    proxy.append(s, glm::scale(glm::translate(glm::mat4(1.0f), leaves.center()), leaves.size * 0.85f));
    if (has_bark) {
        const float bottom = bark.position.y;
        // The trunk goes 30% of the way into the leaf box, while the shrunken sphere begins 7.5%
        // above its bottom, so the two overlap. With leaves 3 high starting at y = 2, the trunk
        // ends at 2.9.
        const float top = leaves.position.y + 0.3f * leaves.size.y;
        // A bark box of 2 by 2.5 gives 0.6; the limits hold for very thin or widely spread bark.
        const float width = std::clamp(0.3f * std::min(bark.size.x, bark.size.z), 0.25f, 0.8f);
        const glm::vec3 mid(bark.center().x, (bottom + top) * 0.5f, bark.center().z);
        Surface c = primitives::cylinder(0.5f, 0.5f, 1.0f, 6, 1, false, false);
        proxy.append(c, glm::scale(glm::translate(glm::mat4(1.0f), mid), glm::vec3(width, top - bottom, width)));
    }
    proxy.material = StandardMaterial::make(Color(0.2f, 0.2f, 0.2f, 1.0f));
    return Mesh::from_surface(std::move(proxy));
}

void Scatter::build() {
    built_ = true;
    while (child_count() > 0) remove_child(child(child_count() - 1));
    // These point at the children just removed, so they are cleared before any early return.
    body_ = nullptr;
    lod_cells_.clear();
    const std::vector<glm::mat4> copies = transforms();
    if (source.empty()) return;
    std::map<std::pair<int, int>, std::vector<int>> cells;
    // Remembers cells in order of first use; a position in this list is also the index into
    // lod_cells_.
    std::vector<std::pair<int, int>> cell_order;
    for (int i = 0; i < static_cast<int>(copies.size()); ++i) {
        const glm::ivec2 c = cell_of(glm::vec3(copies[i][3]), cell_size);
        auto key = std::make_pair(c.x, c.y);
        if (!cells.count(key)) cell_order.push_back(key);
        cells[key].push_back(i);
    }
    std::unique_ptr<Node3D> model = art::ArtRegistry::instantiate(source);
    if (!model) return;
    std::vector<MeshInstance3D*> nodes;
    mesh_nodes(model.get(), &nodes);
    std::vector<Part> parts;
    for (MeshInstance3D* mi : nodes) parts.push_back(Part{mi->mesh, transform_relative_to(mi, model.get()), true, false});
    // Only tree mode with shadows enabled asks for a proxy.
    MeshPtr proxy = fade_near_camera && cast_shadow ? shadow_proxy_(parts) : nullptr;
    // The coarse copy's meshes, part by part, wearing the full meshes' materials.
    std::vector<MeshPtr> far_meshes;
    const std::string far_source = art::Props::far_path(source);
    if (far_distance > 0.0f && art::ArtRegistry::has(far_source))
        if (std::unique_ptr<Node3D> far_model = art::ArtRegistry::instantiate(far_source)) {
            std::vector<MeshInstance3D*> far_nodes;
            mesh_nodes(far_model.get(), &far_nodes);
            for (size_t i = 0; i < far_nodes.size() && far_nodes.size() == nodes.size(); ++i)
                if (far_nodes[i]->mesh->surface_count() == parts[i].mesh->surface_count())
                    far_meshes.push_back(far_nodes[i]->mesh);
            // Coarse parts are used all or not at all. If one of three differs in surface count,
            // only two are collected and the full model is drawn at every distance.
            if (far_meshes.size() != parts.size()) far_meshes.clear();
        }
    for (size_t i = 0; i < parts.size(); ++i) {
        Part& p = parts[i];
        p.mesh = dress_(p.mesh);
        // With a proxy the visible parts cast nothing, or each copy would cast two shadows.
        p.shadow = cast_shadow && !proxy;
        if (far_meshes.empty()) continue;
        auto dressed = std::make_shared<Mesh>();
        for (int k = 0; k < far_meshes[i]->surface_count(); ++k) {
            Surface s = far_meshes[i]->surface(k);
            // Runs after dress_, so the coarse mesh gets the foliage materials too. Surfaces pair
            // by index, which the earlier count check makes valid.
            s.material = p.mesh->surface_material(k);
            dressed->add_surface(std::move(s));
        }
        far_meshes[i] = dressed;
    }
    // Taken before the proxy is added, which keeps it out of the near and far split: it casts for
    // every copy in its cell at any distance.
    const size_t model_parts = parts.size();
    if (proxy) parts.push_back(Part{proxy, glm::mat4(1.0f), true, true});
    if (!far_meshes.empty()) lod_cells_.resize(cell_order.size());

    auto add_cell = [&](const Part& part, const MeshPtr& mesh, const std::vector<int>& in_cell) {
        auto mm = std::make_shared<MultiMesh>();
        mm->mesh = mesh;
        mm->set_instance_count(static_cast<int>(in_cell.size()));
        for (size_t k = 0; k < in_cell.size(); ++k)
            mm->set_instance_transform(static_cast<int>(k), copies[in_cell[k]] * part.offset);
        auto* mi = make_child<MultiMeshInstance3D>("Cell");
        mi->multimesh = mm;
        mi->shadows_only = part.shadow_only;
        mi->cast_shadow = part.shadow || part.shadow_only;
        if (visible_distance > 0.0f) {
            mi->visibility_range_end = visible_distance;
            mi->visibility_range_end_margin = 4.0f;
        }
        return mi;
    };
    for (size_t p = 0; p < parts.size(); ++p)
        for (size_t c = 0; c < cell_order.size(); ++c) {
            const std::vector<int>& in_cell = cells[cell_order[c]];
            MultiMeshInstance3D* mi = add_cell(parts[p], parts[p].mesh, in_cell);
            if (p >= model_parts || far_meshes.empty()) continue;
            // Near copies start with every copy, far ones with none, until the first sort. The far
            // mesh keeps the whole cell's box, so the cell leaves sight at the same distance.
            LodCell& cell = lod_cells_[c];
            MultiMeshInstance3D* far = add_cell(parts[p], far_meshes[p], in_cell);
            // Must be read while the far mesh still holds all its copies, before the count drops
            // to 0.
            far->custom_aabb = far->multimesh->aabb();
            far->multimesh->set_instance_count(0);
            // The first part fills the list of copies; later parts of the same cell share it.
            if (cell.copies.empty()) {
                for (int i : in_cell) cell.copies.push_back(copies[i]);
                cell.is_far.assign(in_cell.size(), false);
            }
            // Offsets, near and far grow together, since fill_ reads all three with one part
            // index.
            cell.offsets.push_back(parts[p].offset);
            cell.near.push_back(mi);
            cell.far.push_back(far);
        }
    // The instanced meshes hold shared pointers to their meshes, so the loaded model can go; the
    // pointers in `nodes` are dead from here on.
    model.reset();

    if (collision_radius > 0.0f && !copies.empty()) {
        body_ = make_child<StaticBody3D>("Collision");
        for (const glm::mat4& m : copies) {
            auto* shape = body_->make_child<CollisionShape3D>("Trunk", Shape3D::cylinder(collision_radius, COLLISION_HEIGHT));
            // Raised by half its height, so the cylinder stands on the copy's origin. The copy's
            // scale and turn are not applied: a copy scaled 1.2 gets the same cylinder as one
            // scaled 0.8.
            shape->set_position(glm::vec3(m[3]) + glm::vec3(0.0f, COLLISION_HEIGHT * 0.5f, 0.0f));
        }
    }
}

}  // namespace virla
