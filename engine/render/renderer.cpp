/*
 * Turns a scene tree into sorted, instanced draw lists and hands them to a backend. A draw renders
 * the sub-viewports first and the window last, and both go through the same build: find camera,
 * environment and sun, collect raw items, give them lights, then sort and merge them into opaque,
 * transparent and shadow lists. The frame, the raw items and the scratch vectors are members
 * reused by the next build, so a frame must reach the backend before another is built. The
 * statistics are overwritten per build too, so the window's draw adds up the views' figures
 * itself.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/io/stable_hash.h"
#include "engine/render/png.h"

namespace virla {

namespace {

// Made on the first call and kept until the program ends, so the bare pointers that program_key
// and push_surfaces take from it stay valid in the draw lists.
const std::shared_ptr<StandardMaterial>& default_material() {
    static auto m = StandardMaterial::make(Color(0.8f, 0.8f, 0.8f, 1.0f));
    return m;
}

// Any kind other than STANDARD is cast to ShaderMaterial. One without a shader yields false here
// and in the two helpers below: it goes to the opaque list, casts no shadow and counts as
// one-sided.
bool material_transparent(const Material* m) {
    if (m->kind() == Material::Kind::STANDARD) return static_cast<const StandardMaterial*>(m)->is_transparent();
    auto* s = static_cast<const ShaderMaterial*>(m);
    return s->shader && s->shader->flags().transparent;
}

bool material_casts_shadow(const Material* m) {
    if (m->kind() == Material::Kind::STANDARD) return !static_cast<const StandardMaterial*>(m)->is_transparent();
    auto* s = static_cast<const ShaderMaterial*>(m);
    return s->shader && !s->shader->flags().transparent && s->shader->flags().cast_shadows;
}

// The shadow pass culls faces turned from the light unless the material shows both sides.
bool material_two_sided(const Material* m) {
    if (m->kind() == Material::Kind::STANDARD) return static_cast<const StandardMaterial*>(m)->two_sided;
    auto* s = static_cast<const ShaderMaterial*>(m);
    return s->shader && s->shader->flags().two_sided;
}


// The largest factor a transform scales lengths by (levels of detail go by it).
float drawn_scale(const glm::mat4& m) {
    // The first three columns are where the unit axes land, so their lengths are the scale along
    // each axis, whatever the rotation: a node scaled by (1, 3, 2) gives 3.
    return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

}  // namespace

Renderer::Renderer(std::unique_ptr<RenderBackend> backend) : backend_(std::move(backend)) {
    // backend_ is never left null, here or in set_backend, so the drawing and reading methods call
    // through it without a test.
    if (!backend_) backend_ = std::make_unique<NullBackend>();
}

void Renderer::set_backend(std::unique_ptr<RenderBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<NullBackend>();
}

void Renderer::set_render_scale(float scale) { scale_ = std::clamp(scale, 0.1f, 1.0f); }

glm::ivec2 Renderer::render_size() const {
    // Rounded, then held to at least one pixel a side: 1280 x 720 at 0.75 gives 960 x 540, while a
    // 4 x 4 window at 0.1 rounds to 0 and becomes 1 x 1.
    return glm::max(glm::ivec2(glm::round(glm::vec2(window_size_) * scale_)), glm::ivec2(1));
}

// Packs what selects a program into bits. Bit 0 marks a standard material, so its low two bits
// read 1, or 3 when unshaded; a shader material reads 2. That is why bits 8 and up can mean
// emission for one and the shader's id for the other. A skinned, shaded standard material with an
// albedo texture and no other option gives 1 + 32 + 64 = 97. A null material is keyed as the
// default one.
uint64_t Renderer::program_key(const Material* material, bool skinned) {
    if (!material) material = default_material().get();
    uint64_t key = skinned ? 1u << 6 : 0u;
    if (material->kind() == Material::Kind::STANDARD) {
        auto* m = static_cast<const StandardMaterial*>(material);
        key |= 1u;
        if (m->unshaded) key |= 1u << 1;
        // The mode has two bits, 2 and 3; an enum value above 3 would spill into the keep-scale
        // bit.
        key |= static_cast<uint64_t>(m->billboard) << 2;
        if (m->billboard_keep_scale) key |= 1u << 4;
        if (m->albedo_texture) key |= 1u << 5;
        if (m->transparency == StandardMaterial::Transparency::ALPHA_SCISSOR) key |= 1u << 7;
        // The texture counts only while emission is on, and the operator only with a texture, so
        // settings without effect do not split materials over more programs.
        if (m->emission_enabled && m->emission_texture) {
            key |= 1u << 8;
            if (m->emission_op == StandardMaterial::EmissionOp::MULTIPLY) key |= 1u << 9;
        }
        return key;
    }
    auto* s = static_cast<const ShaderMaterial*>(material);
    key |= 2u;
    key |= (s->shader ? s->shader->id() : 0u) << 8;
    return key;
}

// Adds one draw of a surface with one material. The base must already carry its bones, because the
// skin bit of the program key is read from them. The pass number becomes the sort key, and pass 0
// alone may cast a shadow.
void Renderer::push_material(const RawItem& base, const Material* m, int depth_pass) {
    RawItem it = base;
    it.batch.material = m;
    it.batch.program_key = program_key(m, it.batch.bones != nullptr);
    it.batch.transparent = material_transparent(m);
    it.shadow_caster = base.shadow_caster && depth_pass == 0 && material_casts_shadow(m);
    it.batch.sort_key = static_cast<uint64_t>(depth_pass);
    raw_.push_back(it);
}

// Tests one object, or one span of instances, against range, view and shadow volume, then queues
// its surfaces. A null span means a single instance placed by xf; otherwise xf is the parent of
// the span's transforms. The span, uniforms and bones are kept as pointers until the frame is
// drawn, so their owners must not change them before that. Bones may be passed for a
// MeshInstance3D alone, since g is cast to it.
void Renderer::add_geometry(GeometryInstance3D* g, const Mesh* mesh, const std::vector<glm::mat4>* bones,
                            const InstanceData* span, uint32_t count, const glm::mat4& xf, const Aabb& world_box,
                            const std::function<MaterialPtr(int)>& material_of, const Mesh* shadow_mesh) {
    if (!mesh || mesh->surface_count() == 0 || count == 0) return;
    const float distance = glm::length(world_box.center() - frame_.camera_position);
    if (!g->within_visibility_range(distance)) return;
    // Counted before the view test, so the statistic includes objects outside the picture. The
    // number also identifies the object in assign_lights; it starts at 1, which leaves -1 free
    // there for "none yet".
    ++objects_;
    RawItem base;
    base.batch.mesh = mesh;
    base.batch.uniforms = g->instance_uniforms().empty() ? nullptr : &g->instance_uniforms();
    base.batch.layers = g->layers;
    base.src = span;
    base.count = count;
    base.single.transform = xf;
    base.world_box = world_box;
    base.object = objects_;
    base.in_view = !g->shadows_only && box_in_frustum(planes_, world_box);
    // The shadow volume is tested as a cube of side 2r about its centre: with r = 50 around the
    // origin it runs from -50 to 50 on each axis. An object outside the view may still lie in it
    // and is kept for its shadow.
    base.shadow_caster = g->cast_shadow && frame_.sun.shadow &&
                         world_box.intersects(Aabb{shadow_center_ - glm::vec3(shadow_radius_),
                                                   glm::vec3(2.0f * shadow_radius_)});
    if (!base.in_view && !base.shadow_caster) return;
    // Palettes are brought up to date only for what is drawn.
    if (bones) static_cast<MeshInstance3D*>(g)->prepare_skin();
    // Read after prepare_skin, so it sees the updated palette. An empty palette counts as no
    // bones, which gives the unskinned program.
    base.batch.bones = bones && !bones->empty() ? bones : nullptr;
    // A batch holds one uniforms pointer and one palette, and the merge test in finish_lists
    // compares neither. Without this flag a merged object would be drawn with its neighbour's
    // values.
    base.merge_ok = base.batch.uniforms == nullptr && base.batch.bones == nullptr;
    base.batch.depth = distance;
    base.single.custom = glm::vec4(0.0f);
    if (!shadow_mesh || shadow_mesh == mesh || shadow_mesh->surface_count() == 0 || !base.shadow_caster) {
        push_surfaces(base, mesh, material_of, g->material_overlay);
        return;
    }
    // The view draws the mesh, the shadow map its stand-in.
    RawItem seen = base;
    seen.shadow_caster = false;
    if (seen.in_view) push_surfaces(seen, mesh, material_of, g->material_overlay);
    RawItem caster = base;
    caster.in_view = false;
    caster.batch.mesh = shadow_mesh;
    push_surfaces(caster, shadow_mesh, material_of, nullptr);
}

void Renderer::push_surfaces(const RawItem& base, const Mesh* mesh, const std::function<MaterialPtr(int)>& material_of,
                             const MaterialPtr& overlay) {
    for (int s = 0; s < mesh->surface_count(); ++s) {
        if (mesh->surface(s).positions.empty()) continue;
        RawItem it = base;
        it.batch.surface = s;
        // m is released at the end of the round while raw_ keeps a bare pointer, so the node, the
        // mesh or the default material must own the material until the frame is drawn.
        MaterialPtr m = material_of(s);
        const Material* mat = m ? m.get() : default_material().get();
        push_material(it, mat, 0);
        // Later passes and overlays never cast shadows: nothing to add for the shadow map alone.
        if (!base.in_view) continue;
        it.shadow_caster = false;
        int pass = 1;
        // Passes run from 1 to 7 at most, so a next_pass chain that loops back on itself still
        // ends.
        for (const Material* next = mat->next_pass.get(); next && pass < 8; next = next->next_pass.get(), ++pass)
            push_material(it, next, pass);
    }
    if (!overlay || !base.in_view) return;
    for (int s = 0; s < mesh->surface_count(); ++s) {
        if (mesh->surface(s).positions.empty()) continue;
        RawItem ov = base;
        ov.batch.surface = s;
        ov.shadow_caster = false;
        // Overlay passes take 8 to 15. At equal render priority they therefore sort after the
        // surface's own passes, which stop at 7.
        int pass = 8;
        for (const Material* m = overlay.get(); m && pass < 16; m = m->next_pass.get(), ++pass) push_material(ov, m, pass);
    }
}

void Renderer::add_multimesh(MultiMeshInstance3D* mm) {
    const Mesh* mesh = mm->multimesh->mesh.get();
    auto material_of = [mm, mesh](int s) {
        // Materials come from the full mesh even when a coarser level is drawn, so surface s of a
        // level shows the material of surface s of the full mesh.
        return mm->material_override ? mm->material_override : mesh->surface_material(s);
    };
    const InstanceData* all = mm->multimesh->instances().data();
    // Clamped before the cast, since a count of -1 would turn into 4294967295 instances.
    const uint32_t count = static_cast<uint32_t>(std::max(mm->multimesh->drawn_count(), 0));
    const glm::mat4 xf = mm->global_transform();
    const Aabb box = mm->culling_aabb();
    const std::vector<MeshLod>& lods = mesh->lods();
    // Level 0 is the mesh itself and level k is lods[k - 1], so there is one level more than there
    // are entries in lods.
    auto level = [&](int k) { return k == 0 ? mesh : lods[k - 1].mesh.get(); };
    // The same view and shadow tests as in add_geometry, made early so that a multimesh nobody
    // sees skips the work per copy. Keep the two in step: a test that is stricter here would lose
    // the choice of levels for copies that are drawn.
    const bool seen = !mm->shadows_only && box_in_frustum(planes_, box);
    const bool casts = mm->cast_shadow && frame_.sun.shadow &&
                       box.intersects(Aabb{shadow_center_ - glm::vec3(shadow_radius_), glm::vec3(2.0f * shadow_radius_)});
    if (lods.empty() || count == 0 || (!seen && !casts)) {
        add_geometry(mm, mesh, nullptr, all, count, xf, box, material_of);
        return;
    }
    // Each copy draws the level for its own distance and size; copies of one level share a draw.
    const glm::vec4 centre(mesh->aabb().center(), 1.0f);
    lod_of_.resize(count);
    bool one_level = true;
    for (uint32_t i = 0; i < count; ++i) {
        const glm::mat4 w = xf * all[i].transform;
        const float d = glm::length(glm::vec3(w * centre) - frame_.camera_position);
        const float scale = drawn_scale(w);
        // Dividing by the scale makes a larger copy keep its detail for longer: one scaled by 2 at
        // 40 m gets the level of an unscaled one at 20 m. A scale of zero falls back to the plain
        // distance.
        lod_of_[i] = mesh->lod_index(scale > 0.0f ? d / scale : d);
        one_level = one_level && lod_of_[i] == lod_of_[0];
    }
    // With one level for all copies the multimesh's own instance array is used and nothing is
    // copied.
    if (one_level) {
        add_geometry(mm, level(lod_of_[0]), nullptr, all, count, xf, box, material_of);
        return;
    }
    for (int k = 0; k <= static_cast<int>(lods.size()); ++k) {
        // Spans are reused from frame to frame to keep their storage. Growing lod_spans_ may move
        // earlier spans, but a moved std::vector keeps its block, so pointers already in raw_
        // hold.
        if (lod_spans_used_ == lod_spans_.size()) lod_spans_.emplace_back();
        std::vector<InstanceData>& span = lod_spans_[lod_spans_used_];
        span.clear();
        for (uint32_t i = 0; i < count; ++i)
            if (lod_of_[i] == k) span.push_back(all[i]);
        if (span.empty()) continue;
        // The slot is taken only once it has content. With levels 0, 0, 2 for three copies, level
        // 0 takes a slot with two instances, level 1 leaves the next slot free and level 2 fills
        // it.
        ++lod_spans_used_;
        add_geometry(mm, level(k), nullptr, span.data(), static_cast<uint32_t>(span.size()), xf, box, material_of);
    }
}

// Walks the tree depth first and queues what can be drawn. A sub-viewport ends the walk, as its
// content belongs to its own picture. A hidden 3D node hides its whole subtree, while other nodes
// pass on their parent's visibility.
void Renderer::collect(Node* node, bool parent_visible) {
    if (auto* vp = kind_cast<SubViewport>(node)) {
        views_.push_back(vp);
        return;
    }
    bool visible = parent_visible;
    if (node->is_3d()) visible = visible && static_cast<Node3D*>(node)->visible();
    if (!visible) return;
    if (auto* env = kind_cast<WorldEnvironment>(node)) {
        envs_.push_back(env);
    } else if (auto* cam = kind_cast<Camera3D>(node)) {
        if (cam->current) cameras_.push_back(cam);
    } else if (auto* sun = kind_cast<DirectionalLight3D>(node)) {
        suns_.push_back(sun);
    } else if (auto* omni = kind_cast<OmniLight3D>(node)) {
        OmniLightData d;
        d.position = omni->global_position();
        // The colour is made linear before the energy multiplies it, so doubling the energy
        // doubles the light.
        d.color = Color(srgb_to_linear(omni->color) * omni->energy, 1.0f);
        d.range = omni->range;
        d.attenuation = omni->attenuation;
        d.cull_mask = omni->cull_mask;
        frame_.omni.push_back(d);
    } else if (auto* g = kind_cast<GeometryInstance3D>(node)) {
        if (auto* mi = kind_cast<MeshInstance3D>(g)) {
            if (mi->mesh) {
                const Aabb box = mi->culling_aabb();
                const float d = glm::length(box.center() - frame_.camera_position);
                const glm::mat4 xf = mi->global_transform();
                const float scale = drawn_scale(xf);
                add_geometry(mi, mi->mesh_at(d, scale), &mi->skin_matrices, nullptr, 1, xf, box,
                             [mi](int s) { return mi->active_material(s); }, mi->shadow_mesh_at(d, scale));
            }
        } else if (auto* mm = kind_cast<MultiMeshInstance3D>(g)) {
            if (mm->multimesh && mm->multimesh->mesh) add_multimesh(mm);
        } else if (auto* pt = kind_cast<CpuParticles3D>(g)) {
            if (pt->mesh && !pt->system.instances().empty()) {
                auto* mesh = pt->mesh.get();
                // Particles carry world transforms already.
                add_geometry(pt, mesh, nullptr, pt->system.instances().data(),
                             static_cast<uint32_t>(pt->system.instances().size()), glm::mat4(1.0f),
                             pt->culling_aabb(), [pt, mesh](int s) {
                                 return pt->material_override ? pt->material_override : mesh->surface_material(s);
                             });
            }
        } else if (auto* rt = kind_cast<RibbonTrail3D>(g)) {
            // A strip needs two samples to span a first segment.
            if (rt->ribbon.sample_count() >= 2) {
                auto* mesh = rt->strip_mesh().get();
                add_geometry(rt, mesh, nullptr, nullptr, 1, rt->global_transform(), rt->culling_aabb(),
                             [rt](int) { return rt->material_override ? rt->material_override : rt->material; });
            }
        } else if (auto* lb = kind_cast<Label3D>(g)) {
            if (lb->refresh()) {
                auto* mesh = lb->quad_mesh().get();
                glm::mat4 xf = lb->global_transform();
                Aabb box = lb->culling_aabb();
                if (lb->fixed_size) {
                    // As big at any distance as it would be 1 m in front of the camera.
                    const float depth = -(frame_.view * glm::vec4(glm::vec3(xf[3]), 1.0f)).z;
                    // Perspective divides size by depth, so scaling by depth cancels it: at 10 m
                    // the label is 10 times as large and looks as it would at 1 m. The floor of
                    // 0.05 keeps the scale positive for labels beside or behind the camera.
                    xf = xf * glm::scale(glm::mat4(1.0f), glm::vec3(std::max(depth, 0.05f)));
                    // The box has to follow the new scale, or the label would be culled by its
                    // unscaled size.
                    box = lb->local_aabb().transformed(xf);
                }
                add_geometry(lb, mesh, nullptr, nullptr, 1, xf, box.grown(0.01f),
                             [lb](int) -> MaterialPtr {
                                 return lb->material_override ? lb->material_override : lb->label_material();
                             });
            }
        }
    }
    for (const auto& c : node->children()) collect(c.get(), visible);
}

// Each drawn object takes the nearest omni lights (up to MAX_OMNI_PER_DRAW) whose range reaches
// its box and whose cull mask meets its layers; objects with the same lights share one set.
void Renderer::assign_lights() {
    // Entry c of the hashes belongs to entry c of frame_.light_sets, so the two lists must start
    // empty together and grow together.
    light_set_hashes_.clear();
    if (frame_.omni.empty()) return;
    std::vector<std::pair<float, uint16_t>>& near = near_lights_;
    int last_object = -1;
    uint32_t last_layers = 0;
    int last_set = -1;
    for (RawItem& it : raw_) {
        if (!it.in_view) continue;
        // An object's surfaces and passes lie side by side in raw_, so the search runs once per
        // object and the later items copy its result.
        if (it.object == last_object && it.batch.layers == last_layers) {
            it.batch.light_set = last_set;
            continue;
        }
        near.clear();
        glm::vec3 lo = it.world_box.position, hi = it.world_box.end();
        for (size_t i = 0; i < frame_.omni.size(); ++i) {
            const OmniLightData& o = frame_.omni[i];
            if ((o.cull_mask & it.batch.layers) == 0) continue;
            // Clamping the light's position to the box gives the box's nearest point. For a box
            // from 0 to 2 on x and a light at x = 5, that point is 2 and the distance 3, so a
            // range of 4 reaches it. A light inside the box has distance 0.
            float d = glm::length(glm::clamp(o.position, lo, hi) - o.position);
            if (d < o.range) near.emplace_back(d, static_cast<uint16_t>(i));
        }
        int set = -1;
        if (!near.empty()) {
            size_t n = std::min<size_t>(near.size(), MAX_OMNI_PER_DRAW);
            // Pairs compare by distance and then by index, so equally distant lights have a fixed
            // order. That order goes into the set: the same lights in another order of nearness
            // hash differently and form another set.
            std::partial_sort(near.begin(), near.begin() + static_cast<long>(n), near.end());
            LightSet ls;
            ls.count = static_cast<int>(n);
            for (size_t k = 0; k < n; ++k) ls.index[k] = near[k].second;
            const uint64_t h = stable_hash_bytes(ls.index, n * sizeof ls.index[0]);
            // The hash passes over most unequal sets quickly; the full comparison decides, as
            // different sets can share a hash.
            for (size_t c = 0; c < light_set_hashes_.size() && set < 0; ++c)
                if (light_set_hashes_[c] == h && frame_.light_sets[c] == ls) set = static_cast<int>(c);
            if (set < 0) {
                set = static_cast<int>(frame_.light_sets.size());
                frame_.light_sets.push_back(ls);
                light_set_hashes_.push_back(h);
            }
        }
        // Stays -1 when no light reaches the object.
        it.batch.light_set = set;
        last_object = it.object;
        last_layers = it.batch.layers;
        last_set = set;
    }
}

// Counts triangles or lines from the finished lists, times the instances of each batch. Six
// elements make 4 triangles as a strip, 3 lines, or 2 separate triangles. The clamp keeps a strip
// of fewer than two elements from counting below zero.
void Renderer::count_primitives() {
    auto count = [](const std::vector<DrawBatch>& list) {
        int64_t n = 0;
        for (const DrawBatch& b : list) {
            const Surface& s = b.mesh->surface(b.surface);
            int64_t e = static_cast<int64_t>(s.element_count());
            int64_t per = s.primitive == Surface::Primitive::TRIANGLE_STRIP ? std::max<int64_t>(e - 2, 0)
                          : s.primitive == Surface::Primitive::LINES        ? e / 2
                                                                            : e / 3;
            n += per * b.instance_count;
        }
        return n;
    };
    stats_.primitives = count(frame_.opaque) + count(frame_.transparent) + (frame_.sun.shadow ? count(frame_.shadow) : 0);
}

// Turns raw_ into the three draw lists. Lights come first, because the light set takes part in
// both sorting and merging. The emit helper joins neighbours alone, so how well draws merge
// depends on the sort before it.
void Renderer::finish_lists() {
    assign_lights();
    auto emit = [&](std::vector<DrawBatch>& out, const std::vector<uint32_t>& order, bool shadow) {
        const RawItem* prev = nullptr;
        for (uint32_t idx : order) {
            const RawItem& it = raw_[idx];
            // In the view, merged draws must share mesh, surface, material, layers and lights. The
            // shadow map ignores material and lights, but needs the same program and the same
            // culling, since the batch keeps the first item's material for all.
            bool can_merge = prev && prev->merge_ok && it.merge_ok && prev->batch.mesh == it.batch.mesh &&
                             prev->batch.surface == it.batch.surface &&
                             (shadow || prev->batch.material == it.batch.material) &&
                             (!shadow || (prev->batch.program_key == it.batch.program_key &&
                                          material_two_sided(prev->batch.material) ==
                                              material_two_sided(it.batch.material))) &&
                             prev->batch.layers == it.batch.layers &&
                             (shadow || prev->batch.light_set == it.batch.light_set);
            uint32_t first = static_cast<uint32_t>(frame_.instances.size());
            if (it.src) {
                // A span's transforms are relative to its parent. An identity parent, as particles
                // pass, skips the multiplication.
                const glm::mat4& parent = it.single.transform;
                bool identity = parent == glm::mat4(1.0f);
                for (uint32_t i = 0; i < it.count; ++i) {
                    frame_.instances.push_back(it.src[i]);
                    if (!identity) frame_.instances.back().transform = parent * it.src[i].transform;
                }
            } else {
                frame_.instances.push_back(it.single);
            }
            if (can_merge) {
                // Raising the count is enough: this item's instances were appended right behind
                // those of the previous batch, so the range stays unbroken.
                out.back().instance_count += it.count;
            } else {
                DrawBatch b = it.batch;
                b.first_instance = first;
                b.instance_count = it.count;
                out.push_back(b);
            }
            prev = &it;
        }
    };
    // First of two sorts for the opaque list. It brings equal materials and equal meshes together,
    // so the loop below can find the nearest depth of each run; the second sort needs those
    // depths.
    auto state_less = [&](uint32_t a, uint32_t b) {
        const DrawBatch& x = raw_[a].batch;
        const DrawBatch& y = raw_[b].batch;
        int px = x.material->render_priority, py = y.material->render_priority;
        if (px != py) return px < py;
        if (x.sort_key != y.sort_key) return x.sort_key < y.sort_key;
        if (x.program_key != y.program_key) return x.program_key < y.program_key;
        if (x.material->id() != y.material->id()) return x.material->id() < y.material->id();
        if (x.mesh->id() != y.mesh->id()) return x.mesh->id() < y.mesh->id();
        if (x.surface != y.surface) return x.surface < y.surface;
        if (x.light_set != y.light_set) return x.light_set < y.light_set;
        // Mergeable draws side by side.
        if (raw_[a].merge_ok != raw_[b].merge_ok) return raw_[a].merge_ok;
        return a < b;
    };
    // Opaque: grouped by state, the groups near to far, so that what lies behind is rejected by
    // the depth test before it is shaded. Each material's draws go by its nearest object, each
    // mesh's within the material likewise, then single objects and instances near to far.
    order_.clear();
    for (uint32_t i = 0; i < raw_.size(); ++i)
        if (raw_[i].in_view && !raw_[i].batch.transparent) order_.push_back(i);
    // Sorts end on the index, as stable sorts would, without their scratch buffer.
    std::sort(order_.begin(), order_.end(), state_less);
    auto same_material = [&](uint32_t a, uint32_t b) {
        const DrawBatch& x = raw_[a].batch;
        const DrawBatch& y = raw_[b].batch;
        return x.material == y.material && x.sort_key == y.sort_key && x.program_key == y.program_key;
    };
    auto same_mesh = [&](uint32_t a, uint32_t b) {
        return raw_[a].batch.mesh == raw_[b].batch.mesh && raw_[a].batch.surface == raw_[b].batch.surface;
    };
    // Walks the runs of one material and, inside them, the runs of one mesh, and writes the
    // nearest depth of each run to all its items. If material A has draws at 30 and 5 and B one at
    // 10, with the same priority, pass and program, both draws of A get 5 and go before B.
    for (size_t i = 0; i < order_.size();) {
        size_t end = i;
        float nearest = raw_[order_[i]].batch.depth;
        while (end < order_.size() && same_material(order_[i], order_[end]))
            nearest = std::min(nearest, raw_[order_[end++]].batch.depth);
        for (size_t m = i; m < end;) {
            size_t mesh_end = m;
            float mesh_nearest = raw_[order_[m]].batch.depth;
            while (mesh_end < end && same_mesh(order_[m], order_[mesh_end]))
                mesh_nearest = std::min(mesh_nearest, raw_[order_[mesh_end++]].batch.depth);
            for (size_t k = m; k < mesh_end; ++k) {
                raw_[order_[k]].material_depth = nearest;
                raw_[order_[k]].mesh_depth = mesh_nearest;
            }
            m = mesh_end;
        }
        i = end;
    }
    // Priority, pass and program still outrank depth. The ids after each group depth keep two
    // materials or meshes at equal depth from mixing, which would break up their merges. An item's
    // own depth comes last but for the index, so it orders instances inside a batch.
    std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
        const RawItem& p = raw_[a];
        const RawItem& q = raw_[b];
        const DrawBatch& x = p.batch;
        const DrawBatch& y = q.batch;
        int px = x.material->render_priority, py = y.material->render_priority;
        if (px != py) return px < py;
        if (x.sort_key != y.sort_key) return x.sort_key < y.sort_key;
        if (x.program_key != y.program_key) return x.program_key < y.program_key;
        if (p.material_depth != q.material_depth) return p.material_depth < q.material_depth;
        if (x.material->id() != y.material->id()) return x.material->id() < y.material->id();
        if (p.mesh_depth != q.mesh_depth) return p.mesh_depth < q.mesh_depth;
        if (x.mesh->id() != y.mesh->id()) return x.mesh->id() < y.mesh->id();
        if (x.surface != y.surface) return x.surface < y.surface;
        if (x.light_set != y.light_set) return x.light_set < y.light_set;
        if (p.merge_ok != q.merge_ok) return p.merge_ok;
        if (x.depth != y.depth) return x.depth < y.depth;
        return a < b;
    });
    emit(frame_.opaque, order_, false);
    // Transparent: priority, then far to near, passes in order.
    order_.clear();
    for (uint32_t i = 0; i < raw_.size(); ++i)
        if (raw_[i].in_view && raw_[i].batch.transparent) order_.push_back(i);
    // Blending needs the far surfaces drawn first, so depth comes before any grouping by state.
    // The passes of one object share its depth, and the sort key then puts them in order. Draws
    // merge here only where neighbours happen to match.
    std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
        const DrawBatch& x = raw_[a].batch;
        const DrawBatch& y = raw_[b].batch;
        if (x.material->render_priority != y.material->render_priority)
            return x.material->render_priority < y.material->render_priority;
        if (x.depth != y.depth) return x.depth > y.depth;
        if (x.sort_key != y.sort_key) return x.sort_key < y.sort_key;
        return a < b;
    });
    emit(frame_.transparent, order_, false);
    // Shadow casters: one program per mesh shape, merged across materials.
    if (frame_.sun.shadow) {
        order_.clear();
        for (uint32_t i = 0; i < raw_.size(); ++i)
            if (raw_[i].shadow_caster) order_.push_back(i);
        // Sorted by what the shadow merge compares, with no depth order. Standard materials come
        // first; shader programs follow, grouped by key because each keeps its own program here.
        std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
            const DrawBatch& x = raw_[a].batch;
            const DrawBatch& y = raw_[b].batch;
            bool sx = (x.program_key & 0x3) == 2, sy = (y.program_key & 0x3) == 2;
            if (sx != sy) return sx < sy;
            if (sx && x.program_key != y.program_key) return x.program_key < y.program_key;
            bool tx = material_two_sided(x.material), ty = material_two_sided(y.material);
            if (tx != ty) return tx < ty;
            if (x.mesh->id() != y.mesh->id()) return x.mesh->id() < y.mesh->id();
            if (x.surface != y.surface) return x.surface < y.surface;
            return a < b;
        });
        for (uint32_t idx : order_) {
            // The depth pass only tells standard and shader programs apart.
            RawItem& it = raw_[idx];
            // Keeps the low two bits, the billboard mode and the skin bit: 97 becomes 65, so
            // textured and plain casters can merge. It must run after the view lists are emitted,
            // since they copy their batches, keys included, from the same items.
            if ((it.batch.program_key & 0x3) == 1) it.batch.program_key &= (0x3u | 0xCu | (1u << 6));
        }
        emit(frame_.shadow, order_, true);
    }
}

// Rebuilds frame_ from nothing for one picture. A camera or environment passed in wins over those
// found in the tree. Camera, planes and shadow volume must be set before collect, which culls
// against them, and the lists must be finished before their primitives are counted.
void Renderer::build_frame(Node* root, Camera3D* camera, glm::ivec2 size, double time, const Environment* env,
                           bool transparent_background) {
    frame_.clear();
    raw_.clear();
    lod_spans_used_ = 0;
    views_.clear();
    cameras_.clear();
    envs_.clear();
    suns_.clear();
    objects_ = 0;
    // At least one pixel a side, so the aspect ratio below never divides by zero.
    frame_.size = glm::max(size, glm::ivec2(1));
    frame_.time = static_cast<float>(time);
    frame_.transparent_background = transparent_background;
    if (!root) return;
    // First pass for camera, environment and sun, which the geometry pass needs.
    std::vector<Node*>& stack = stack_;
    stack.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // A view drawn as its own world is the root itself and must be entered; sub-viewports
        // further down are left out.
        if (kind_cast<SubViewport>(n) && n != root) continue;
        if (n->is_3d() && !static_cast<Node3D*>(n)->visible()) continue;
        if (auto* e = kind_cast<WorldEnvironment>(n)) envs_.push_back(e);
        if (auto* c = kind_cast<Camera3D>(n); c && c->current) cameras_.push_back(c);
        if (auto* s = kind_cast<DirectionalLight3D>(n)) suns_.push_back(s);
        // Pushed in reverse so the stack yields children in tree order, which makes the front
        // entry of each list the first in the tree.
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(it->get());
    }
    Camera3D* cam = camera ? camera : (cameras_.empty() ? nullptr : cameras_.front());
    const Environment* environment = env ? env : (envs_.empty() ? nullptr : envs_.front()->environment.get());
    // Without an environment, or with a node whose environment is null, the default values apply.
    // A frame without a camera likewise uses a default lens at the origin, looking down -z.
    frame_.environment = environment ? *environment : Environment{};
    float aspect = static_cast<float>(frame_.size.x) / static_cast<float>(frame_.size.y);
    glm::mat4 cam_xf = cam ? cam->global_transform() : glm::mat4(1.0f);
    CameraLens lens = cam ? cam->lens : CameraLens{};
    frame_.view = glm::inverse(cam_xf);
    frame_.projection = lens.projection(aspect);
    frame_.camera_position = glm::vec3(cam_xf[3]);
    frustum_planes(frame_.projection * frame_.view, planes_);
    if (!suns_.empty()) {
        DirectionalLight3D* sun = suns_.front();
        frame_.sun.present = true;
        frame_.sun.direction = sun->direction();
        frame_.sun.color = Color(srgb_to_linear(sun->color) * sun->energy, 1.0f);
        frame_.sun.shadow = sun->shadow_enabled;
        frame_.sun.shadow_opacity = sun->shadow_opacity;
        frame_.sun.shadow_bias = sun->shadow_bias;
        frame_.sun.shadow_map_size = sun->shadow_map_size;
        glm::vec3 forward = -glm::normalize(glm::vec3(cam_xf[2]));
        // The shadow volume lies ahead of the camera with half the shadow distance as radius: a
        // distance of 100 gives r = 50 and a centre 50 ahead, so it covers 0 to 100 along the line
        // of sight. The radius never drops below 1.
        float r = std::max(1.0f, sun->shadow_max_distance * 0.5f);
        shadow_center_ = frame_.camera_position + forward * r;
        shadow_radius_ = r;
        glm::vec3 dir = frame_.sun.direction;
        // lookAt fails when up and view direction are parallel, so a nearly vertical sun uses z as
        // up.
        glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        // The light's eye stands 2r before the centre and the far plane 4r from the eye, so the
        // depth range reaches about 2r to either side of the centre.
        glm::mat4 lv = glm::lookAt(shadow_center_ - dir * (r * 2.0f), shadow_center_, up);
        glm::mat4 lp = glm::ortho(-r, r, -r, r, 0.05f, r * 4.0f);
        frame_.sun.shadow_view_proj = lp * lv;
    }
    envs_.clear();
    cameras_.clear();
    suns_.clear();
    // collect stops at a sub-viewport, so when one is the root its children are walked directly.
    if (kind_cast<SubViewport>(root)) {
        for (const auto& c : root->children()) collect(c.get(), true);
    } else {
        collect(root, true);
    }
    finish_lists();
    stats_.objects = objects_;
    count_primitives();
}

std::string Renderer::draw(Node* root, Camera3D* camera, double time) {
    // Off-screen views first, so the window's materials see their new pictures.
    std::vector<SubViewport*>& views = pending_views_;
    views.clear();
    {
        if (root) {
            std::vector<Node*>& stack = stack_;
            stack.clear();
            stack.push_back(root);
            while (!stack.empty()) {
                Node* n = stack.back();
                stack.pop_back();
                if (auto* v = kind_cast<SubViewport>(n)) {
                    views.push_back(v);
                    continue;
                }
                for (auto& c : n->children()) stack.push_back(c.get());
            }
        }
    }
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    RenderStats total;
    Clock::time_point t0 = Clock::now();
    for (SubViewport* v : views) {
        if (v->update == SubViewport::Update::DISABLED) continue;
        std::string err = draw_viewport(*v, root, time);
        // A failing view ends the whole draw: the window is neither drawn nor presented.
        if (!err.empty()) return err;
        // Each view overwrites stats_, so its figures are added up here before the next one
        // starts.
        total.draw_calls += stats_.draw_calls;
        total.shadow_draw_calls += stats_.shadow_draw_calls;
        total.instances += stats_.instances;
        total.objects += stats_.objects;
        total.primitives += stats_.primitives;
        ++total.views;
    }
    Clock::time_point t1 = Clock::now();
    build_frame(root, camera, render_size(), time, nullptr, false);
    Clock::time_point t2 = Clock::now();
    RenderTargetDesc target;
    target.size = render_size();
    if (measure_gpu) backend_->begin_gpu_timer();
    std::string err = backend_->draw(frame_, target);
    if (measure_gpu) backend_->end_gpu_timer();
    // The frame was drawn at render_size(), which may be smaller; presenting is given the full
    // window size.
    backend_->present(window_size_);
    Clock::time_point t3 = Clock::now();
    stats_.draw_calls = frame_.draw_calls() + total.draw_calls;
    stats_.shadow_draw_calls = (frame_.sun.shadow ? static_cast<int>(frame_.shadow.size()) : 0) + total.shadow_draw_calls;
    stats_.instances = static_cast<int>(frame_.instances.size()) + total.instances;
    // build_frame has just stored the window's own objects and primitives, so the views' sums are
    // added to them. The draw calls and instances above are set afresh from frame_.
    stats_.objects += total.objects;
    stats_.primitives += total.primitives;
    stats_.programs = backend_->program_count();
    stats_.views = total.views;
    stats_.views_ms = ms(t0, t1);
    stats_.build_ms = ms(t1, t2);
    stats_.submit_ms = ms(t2, t3);
    // -1 tells "not measured" from a true time of zero.
    stats_.gpu_ms = measure_gpu ? backend_->gpu_ms() : -1.0;
    return err;
}

std::string Renderer::draw_viewport(SubViewport& view, Node* main_root, double time) {
    // A view with its own world draws its own subtree, any other the main tree from its camera. If
    // that camera is null, build_frame takes the first current one in the main tree.
    Node* root = view.own_world ? static_cast<Node*>(&view) : main_root;
    Camera3D* cam = view.camera;
    if (view.own_world && !cam) {
        // The first current camera among the view's own nodes.
        std::vector<Node*>& stack = stack_;
        stack.clear();
        for (auto& c : view.children()) stack.push_back(c.get());
        while (!stack.empty() && !cam) {
            Node* n = stack.back();
            stack.pop_back();
            if (auto* c = kind_cast<Camera3D>(n); c && c->current) cam = c;
            for (auto& ch : n->children()) stack.push_back(ch.get());
        }
    }
    // A view of the main world must not draw itself.
    build_frame(root, cam, view.size, time, view.environment.get(), view.transparent_background);
    // Set after build_frame, which clears frame_ at its start.
    if (view.own_world) frame_.globals = &view.shader_globals;
    RenderTargetDesc target;
    target.id = view.texture()->render_target_id();
    target.size = glm::max(view.size, glm::ivec2(1));
    target.transparent = view.transparent_background;
    // Either four samples or one: a setting of 8 gives 4, a setting of 2 gives 1.
    target.samples = view.msaa >= 4 ? 4 : 1;
    view.texture()->set_target_size(target.size.x, target.size.y);
    std::string err = backend_->draw(frame_, target);
    // Done whether or not the backend reported an error, so a one-time view is not tried again
    // until its update mode is set anew.
    if (view.update == SubViewport::Update::ONCE) view.update = SubViewport::Update::DISABLED;
    stats_.draw_calls = frame_.draw_calls();
    stats_.shadow_draw_calls = frame_.sun.shadow ? static_cast<int>(frame_.shadow.size()) : 0;
    stats_.instances = static_cast<int>(frame_.instances.size());
    return err;
}

bool Renderer::read_window(std::vector<uint8_t>* rgba, glm::ivec2* size) { return backend_->read_pixels(0, rgba, size); }

bool Renderer::read_viewport(const SubViewport& view, std::vector<uint8_t>* rgba, glm::ivec2* size) {
    return backend_->read_pixels(view.texture()->render_target_id(), rgba, size);
}

std::string Renderer::save_png(const std::string& path) {
    glm::ivec2 size(0);
    // The size comes back with the pixels, so the file matches what was read even if the window
    // size has changed since.
    if (!read_window(&scratch_, &size)) return "no hay cuadro para capturar";
    return write_png(path, size.x, size.y, scratch_);
}

}  // namespace virla
