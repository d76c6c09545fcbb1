/*
 * Draws samples of the world's materials, monsters, effects, loot and gear behind a full-screen
 * cover, so their shader programs are built before the player sees the game. enter_tree() raises
 * the cover, may pause the tree and sets up a private camera and stage. process() then moves
 * through three phases. In STAGE it collects the samples once and shows them in batches sized by
 * the last frame's time; in SETTLE the real world is drawn under the cover until frames are fast;
 * in DONE the cover fades and the node frees itself. Groups are the shared currency: samples with
 * equal keys are taken to need the same program.
 */
#include "game/world/shader_warmup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/multimesh.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/mobs/mob.h"
#include "game/mobs/projectile.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/point_fx.h"
#include "game/vfx/target_ring.h"
#include "game/mobs/mob_spawner.h"
#include "game/services/data_registry.h"
#include "game/services/i18n.h"
#include "game/services/debug_overlay.h"
#include "game/style/ui_theme.h"
#include "game/world/loot_drop.h"
#include "game/character/armor_meshes.h"
#include "game/character/equipment_view.h"
#include "game/mobs/mob_fx.h"
#include "game/services/toon_shading.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/upgrade_glow.h"

namespace virla {

namespace {
std::string flag(bool b) { return b ? "1" : "0"; }

std::string strf_fixed1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Merges the boxes of a whole subtree in the root's own frame, so the root's place and scale in
// the world don't matter. Empty boxes are skipped, and the first real box replaces the default
// one, which would otherwise pull the origin into the result. Hidden nodes count too.
Aabb subtree_bounds(Node* root) {
    Aabb box;
    bool any = false;
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* g = dynamic_cast<GeometryInstance3D*>(n)) {
            const Aabb local = g->local_aabb();
            if (!local.empty()) {
                const Aabb b = local.transformed(glm::inverse(root->is_3d() ? static_cast<Node3D*>(root)->global_transform()
                                                                             : glm::mat4(1.0f)) *
                                                 g->global_transform());
                box = any ? box.merged(b) : b;
                any = true;
            }
        }
        for (const auto& c : n->children()) stack.push_back(c.get());
    }
    return box;
}
}  // namespace

// A "warmup" developer argument decides by itself: "0" turns it off and other text turns it on.
// Without one, it runs when the region is the tree's current scene, not when it is nested in
// another scene.
bool ShaderWarmup::wanted(Node* region) {
    const std::string arg = UiTheme::dev_arg("warmup");
    if (!arg.empty()) return arg != "0";
    return region && region->tree() && region->tree()->current_scene() == region;
}

ShaderWarmup* ShaderWarmup::start(Node* region, Camera3D* game_camera, bool pause) {
    if (!region) return nullptr;
    auto w = std::make_unique<ShaderWarmup>();
    // The fields are set before add_child() because enter_tree() reads them, and it can run inside
    // that call. The region owns the node, so the returned pointer lasts until the warmup frees
    // itself.
    w->region_ = region;
    w->game_camera_ = game_camera;
    w->pause_ = pause;
    return region->add_child(std::move(w));
}

// Builds a text that is equal for two materials expected to share a program. Later passes are
// appended by recursion, so a material with an outline pass differs from the same one without it.
std::string ShaderWarmup::program_key(const Material* material) {
    if (!material) return "none";
    std::string next = material->next_pass ? program_key(material->next_pass.get()) : "none";
    // The shader's address is part of the key, so two shader objects loaded from one path still
    // count as different.
    if (auto* s = dynamic_cast<const ShaderMaterial*>(material))
        return "shader:" + (s->shader ? s->shader->path() + "#" + std::to_string(reinterpret_cast<uintptr_t>(s->shader.get())) : "") +
               "|" + next;
    // A new switch that changes the standard program must be added here too. Otherwise two
    // materials that need different programs get one key, and the second is left to compile during
    // play.
    if (auto* m = dynamic_cast<const StandardMaterial*>(material)) {
        // Every switch of the standard program; colours and numbers are uniforms.
        return "standard:" + flag(m->albedo_texture != nullptr) + flag(m->vertex_color_use_as_albedo) +
               flag(m->emission_enabled) + flag(m->emission_texture != nullptr) +
               std::to_string(static_cast<int>(m->emission_op)) + flag(m->metallic_texture != nullptr) +
               flag(m->roughness_texture != nullptr) + std::to_string(static_cast<int>(m->transparency)) +
               std::to_string(static_cast<int>(m->blend)) + flag(m->unshaded) + flag(m->two_sided) +
               flag(m->no_depth_write) + flag(m->no_depth_test) + std::to_string(static_cast<int>(m->billboard)) +
               flag(m->billboard_keep_scale) + flag(m->no_fog) + std::to_string(static_cast<int>(m->diffuse_mode)) +
               std::to_string(static_cast<int>(m->specular_mode)) + flag(m->rim_enabled) + "|" + next;
    }
    // A material of another type gets its own id as key: it may be drawn needlessly, but is not
    // mistaken for a different one.
    return "other:" + std::to_string(material->id());
}

// The node has to keep processing while the tree is paused, since it may be the one that paused it
// and has to lift the pause.
ShaderWarmup::ShaderWarmup(std::string name) : Node3D(std::move(name)) { set_process_mode(ProcessMode::ALWAYS); }

ShaderWarmup::~ShaderWarmup() = default;

bool ShaderWarmup::cover_shown() const { return cover_ && cover_->is_visible() && cover_rect_ && cover_rect_->opacity() > 0.0f; }

void ShaderWarmup::enter_tree() {
    if (camera_) return;
    build_cover_();
    // A pause that was already there is left alone and not remembered, so the warmup later lifts
    // just its own.
    if (pause_ && tree() && !tree()->paused()) {
        tree()->set_paused(true);
        paused_by_me_ = true;
    }
    auto cam = std::make_unique<Camera3D>("Camera");
    cam->lens.fov_degrees = 50.0f;
    cam->lens.far = CAMERA_FAR;
    // Top level, like the stage below, so that the region's transform doesn't move or scale the
    // two apart.
    cam->set_as_top_level(true);
    camera_ = add_child(std::move(cam));
    camera_->set_global_position(CAMERA_AT);
    // The game camera is held weakly and may be missing. reveal_() makes it current again.
    if (Camera3D* g = game_camera_.get()) g->current = false;
    camera_->make_current();
    auto st = std::make_unique<Node3D>("Stage");
    st->set_as_top_level(true);
    stage_ = add_child(std::move(st));
    stage_->set_global_position(CAMERA_AT + glm::vec3(0.0f, 0.0f, -STAGE_DISTANCE));
}

// Covers removal in the middle of the warmup: without this the tree would stay paused with nobody
// left to release it.
void ShaderWarmup::exit_tree() {
    if (paused_by_me_ && tree()) tree()->set_paused(false);
    paused_by_me_ = false;
}

void ShaderWarmup::build_cover_() {
    auto layer = std::make_unique<CanvasLayer>("Cover", COVER_LAYER);
    cover_ = add_child(std::move(layer));
    auto rect = std::make_unique<ColorRect>("Screen");
    rect->color = COVER_COLOR;
    rect->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // Stops the mouse, so clicks don't reach the interface or world hidden beneath.
    rect->set_mouse_filter(MouseFilter::STOP);
    cover_rect_ = cover_->add_child(std::move(rect));
    auto center = std::make_unique<CenterContainer>("Center");
    center->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    auto* c = cover_rect_->add_child(std::move(center));
    // process() finds this node by its name "Column" to fade the texts, so the two must change
    // together.
    auto* column = c->make_child<VBoxContainer>("Column");
    column->set_separation(6);
    std::string heading = I18n::t("Entrando a la aldea…");
    if (web_build) heading += "\n" + I18n::t("La primera vez en el navegador puede tardar un rato.");
    auto* title = column->make_child<Label>("Title", heading);
    UiTheme::hud_label(*title, 18);
    title->set_horizontal_alignment(HAlign::CENTER);
    progress_ = column->make_child<Label>("Progress", strf(I18n::t("Preparando el mundo · %d %%"), {0}));
    UiTheme::hud_label(*progress_, 14);
    progress_->set_horizontal_alignment(HAlign::CENTER);
    progress_->set_opacity(0.8f);
}

void ShaderWarmup::collect_lights_(Node* node) {
    // Skips the warmup's own subtree, whose test light doesn't belong to the world.
    if (node == this) return;
    if (auto* o = dynamic_cast<OmniLight3D*>(node); o && !node->is_queued_for_deletion()) {
        const glm::vec3 at = o->global_position();
        // Stores the light's reach as a box from corner and size: a range of 8 at x 10 runs from 2
        // to 18.
        lights_.push_back(Aabb{at - glm::vec3(o->range), glm::vec3(2.0f * o->range)});
    }
    for (const auto& c : node->children()) collect_lights_(c.get());
}

// Tells whether a node needs the extra sample under a light. Nodes under the player count as lit
// wherever they stand, because the player walks in and out of lights. For the rest, boxes are
// compared; a box is larger than the light's sphere, so an error costs one sample too many, not
// one too few.
bool ShaderWarmup::lit_(Node* node) const {
    for (const Node* n = node; n; n = n->parent())
        if (n->is_in_group("player")) return true;
    auto* g = dynamic_cast<GeometryInstance3D*>(node);
    if (!g || lights_.empty()) return false;
    const Aabb box = g->global_aabb();
    for (const Aabb& l : lights_)
        if (box.intersects(l)) return true;
    return false;
}

void ShaderWarmup::collect_world_(Node* node) {
    // Returning here also drops the children. Mobs are left out because collect_extras_() makes
    // samples of them from the registry, including kinds not present now.
    if (node == this || node->is_queued_for_deletion() || dynamic_cast<Mob*>(node)) return;
    const bool lit = lit_(node);
    auto add = [&](const std::string& kind, const std::string& features, const MaterialPtr& mat, auto make) {
        auto* g = static_cast<GeometryInstance3D*>(node);
        const std::string shared = "|" + program_key(g->material_overlay.get()) + "|" + flag(g->cast_shadow);
        // The key joins kind, features, overlay, shadow flag and material, for example
        // "malla0|none|1|standard:...|none". Two nodes with equal keys give one sample, so a
        // forest of one tree model costs a single draw here.
        const std::string group = kind + features + shared + "|" + program_key(mat.get());
        std::string name = (node->parent() ? node->parent()->name() : std::string()) + "/" + node->name();
        if (mat && !mat->name.empty()) name += " · " + mat->name;
        // insert() reports whether the key was new, so testing and remembering are one step. The
        // lit variant has its own key with "|omni", so it can still be added when the plain one
        // was already known.
        if (known_groups_.insert(group).second) items_.push_back({name, make, nullptr, false, group, "mundo"});
        // Drawn once more under a light when the world lights it: the lit pass is its own program.
        if (lit && known_groups_.insert(group + "|omni").second)
            items_.push_back({name + " (omni)", make, nullptr, true, group + "|omni", "con luz omni"});
    };
    if (auto* m = dynamic_cast<MeshInstance3D*>(node)) {
        if (m->mesh) {
            std::vector<MaterialPtr> mats;
            // An override replaces the materials of all surfaces, so it is the only one to test. A
            // mesh with no surfaces gives its override, or a null that the loop below skips.
            if (m->material_override || m->mesh->surface_count() == 0)
                mats.push_back(m->material_override);
            else
                for (int s = 0; s < m->mesh->surface_count(); ++s) mats.push_back(m->active_material(s));
            std::vector<const Material*> seen;
            for (const auto& mat : mats) {
                // Several surfaces often share a material; one sample per material is enough.
                if (!mat || std::find(seen.begin(), seen.end(), mat.get()) != seen.end()) continue;
                seen.push_back(mat.get());
                // The sample is made frames later, when the original node may be gone. The lambda
                // therefore holds shared pointers to mesh and materials, not the node.
                MeshPtr mesh = m->mesh;
                MaterialPtr overlay = m->material_overlay;
                add("malla", flag(!m->skin_matrices.empty()), mat, [mesh, mat, overlay]() -> std::unique_ptr<Node3D> {
                    auto copy = std::make_unique<MeshInstance3D>("Muestra");
                    copy->mesh = mesh;
                    copy->material_override = mat;
                    copy->material_overlay = overlay;
                    return copy;
                });
            }
        }
    } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(node)) {
        if (mm->multimesh && mm->multimesh->mesh) {
            // Picks the material for the key: the override, or else the first surface's. The
            // sample gets the override alone and finds its material the same way as the original.
            MaterialPtr mat = mm->material_override ? mm->material_override
                                                    : (mm->multimesh->mesh->surface_count() > 0
                                                           ? mm->multimesh->mesh->surface_material(0)
                                                           : nullptr);
            MultiMeshPtr multi = mm->multimesh;
            MaterialPtr over = mm->material_override;
            if (mat)
                add("multimesh", "", mat, [multi, over]() -> std::unique_ptr<Node3D> {
                    auto copy = std::make_unique<MultiMeshInstance3D>("Muestra");
                    copy->multimesh = multi;
                    copy->material_override = over;
                    return copy;
                });
        }
    } else if (auto* p = dynamic_cast<CpuParticles3D*>(node)) {
        if (p->mesh) {
            std::vector<MaterialPtr> mats;
            if (p->material_override || p->mesh->surface_count() == 0)
                mats.push_back(p->material_override);
            else
                for (int s = 0; s < p->mesh->surface_count(); ++s) mats.push_back(p->mesh->surface_material(s));
            std::vector<const Material*> seen;
            for (const auto& mat : mats) {
                if (!mat || std::find(seen.begin(), seen.end(), mat.get()) != seen.end()) continue;
                seen.push_back(mat.get());
                MeshPtr mesh = p->mesh;
                // The particle settings are copied by value, so the sample runs a system of its
                // own and doesn't disturb the one in the world.
                const ParticleSystem system = p->system;
                add("partículas", "", mat, [mesh, mat, system]() -> std::unique_ptr<Node3D> {
                    auto copy = std::make_unique<CpuParticles3D>("Muestra");
                    copy->mesh = mesh;
                    copy->material_override = mat;
                    copy->system = system;
                    return copy;
                });
            }
        }
    } else if (auto* l = dynamic_cast<Label3D*>(node)) {
        // Labels bring no material, so these four flags are what tells their programs apart. Text,
        // font size and pixel size come from the first label of each group.
        const std::string features = flag(l->billboard) + flag(l->no_depth_test) + flag(l->fixed_size) + flag(l->shaded);
        std::string text = l->text();
        const int size = l->font_size();
        const bool bb = l->billboard, ndt = l->no_depth_test, shaded = l->shaded, fixed = l->fixed_size;
        const float pixel = l->pixel_size;
        add("texto", features, nullptr, [text, size, bb, ndt, shaded, fixed, pixel]() -> std::unique_ptr<Node3D> {
            auto copy = std::make_unique<Label3D>("Muestra");
            // An empty label has no letters to draw, so its program would not be used; "Aa" stands
            // in.
            copy->set_text(text.empty() ? "Aa" : text);
            copy->set_font_size(size);
            copy->billboard = bb;
            copy->no_depth_test = ndt;
            copy->shaded = shaded;
            copy->fixed_size = fixed;
            copy->pixel_size = pixel;
            return copy;
        });
    }
    // Goes on below nodes of every other type, since plain containers hold most of what is drawn.
    for (const auto& c : node->children()) collect_world_(c.get());
}

void ShaderWarmup::collect_extras_() {
    const DataRegistry* data = DataRegistry::instance;
    if (data) {
        // The first three mobs also show the hover, frost and flash overlays.
        static const char* const OVERLAYS[] = {"hover", "frost", "flash"};
        int index = 0;
        for (const auto& [id, def] : data->mobs) {
            auto mob_def = def;
            // The first three definitions get "hover", "frost" and "flash" in that order; the rest
            // get an empty name, which means no overlay.
            const std::string overlay = index < 3 ? OVERLAYS[index] : "";
            ++index;
            items_.push_back({"enemigo " + id,
                              [mob_def]() -> std::unique_ptr<Node3D> {
                                  // The monster is built when its turn comes, not while the list
                                  // is made, which spreads the cost over the frames. A level range
                                  // starting below 1 is raised to 1.
                                  return MobSpawner::create_mob(*mob_def, std::max(1, mob_def->level_range.first));
                              },
                              [overlay](Node3D* n) {
                                  // This runs after the sample has joined the tree. Leaving the
                                  // "mobs" group keeps game code that walks the group from finding
                                  // a monster that stands on the stage.
                                  n->remove_from_group("mobs");
                                  auto* mob = dynamic_cast<Mob*>(n);
                                  if (!mob) return;
                                  MobFx::forget(mob);
                                  if (!overlay.empty()) mob->show_overlay(overlay);
                              },
                              false, "enemigo:" + id, "enemigos"});
        }
    }
    if (data) items_.push_back({"disparo de enemigo", []() -> std::unique_ptr<Node3D> { return std::make_unique<Projectile>(); },
                                nullptr, false, "enemigo:disparo", "enemigos"});
    // Every pooled effect, in the order of their files, then the ring under a target.
    const auto effect = [this](const std::string& name, auto make) {
        // The name goes into the group, so each effect counts as a program of its own, with no
        // comparison of materials.
        items_.push_back({"efecto " + name, make, nullptr, false, "efecto:" + name, "efectos"});
    };
    effect("level_pillar", [] { return std::unique_ptr<Node3D>(std::make_unique<LevelPillar>()); });
    effect("boss_beam", [] { return std::unique_ptr<Node3D>(std::make_unique<BossBeam>()); });
    effect("cast_glow", [] { return std::unique_ptr<Node3D>(std::make_unique<CastGlow>()); });
    effect("magic_seal", [] { return std::unique_ptr<Node3D>(std::make_unique<MagicSeal>()); });
    effect("moon_slash", [] { return std::unique_ptr<Node3D>(std::make_unique<MoonSlash>()); });
    effect("slash_arc", [] { return std::unique_ptr<Node3D>(std::make_unique<SlashArc>()); });
    effect("wind_dash", [] { return std::unique_ptr<Node3D>(std::make_unique<WindDash>()); });
    effect("impact_burst", [] { return std::unique_ptr<Node3D>(std::make_unique<ImpactBurst>()); });
    effect("shockwave", [] { return std::unique_ptr<Node3D>(std::make_unique<Shockwave>()); });
    effect("ground_slam", [] { return std::unique_ptr<Node3D>(std::make_unique<GroundSlam>()); });
    effect("bramble_burst", [] { return std::unique_ptr<Node3D>(std::make_unique<BrambleBurst>()); });
    effect("spell_zone", [] { return std::unique_ptr<Node3D>(std::make_unique<SpellZone>()); });
    items_.push_back({"anillo del objetivo", [] { return std::unique_ptr<Node3D>(std::make_unique<TargetRing>()); }, nullptr,
                      false, "efecto:anillo", "efectos"});
    // The sword's trail without a weapon, from the origin upward; woken onto the shared quad.
    items_.push_back({"rastro de la espada", [] { return std::unique_ptr<Node3D>(std::make_unique<WeaponTrail>()); },
                      nullptr, false, "efecto:rastro", "efectos"});
    items_.push_back({"brillo de mejora",
                      []() -> std::unique_ptr<Node3D> {
                          auto q = FxKit::quad(StandardMaterial::make());
                          UpgradeGlow::apply(q.get(), UpgradeGlow::MAX_TIER);
                          return q;
                      },
                      nullptr, false, "efecto:brillo", "efectos"});
    items_.push_back({"silueta del jugador",
                      []() -> std::unique_ptr<Node3D> { return FxKit::quad(PlayerSilhouette::make_material()); }, nullptr,
                      false, "efecto:silueta", "efectos"});
    items_.push_back({"loot oro",
                      []() -> std::unique_ptr<Node3D> {
                          auto d = world::LootDrop::create_gold(1);
                          d->set_meta(TAG);
                          return d;
                      },
                      nullptr, false, "loot:oro", "loot"});
    // The first item of the registry is used for every rarity, since here the rarity is what
    // varies. An empty registry is skipped because begin() could not be read.
    if (data && data->items.begin() != data->items.end()) {
        auto first = data->items.begin()->second;
        for (const auto& [rarity, color] : world::LootDrop::RARITY_COLORS) {
            std::string r(rarity);
            items_.push_back({"loot " + r,
                              [first, r]() -> std::unique_ptr<Node3D> {
                                  auto d = world::LootDrop::create_item(ItemInstance::make(first, r));
                                  d->set_meta(TAG);
                                  return d;
                              },
                              nullptr, false, "loot:" + r, "loot"});
        }
    }
    if (data) collect_gear_(*data);
    // Samples registered from outside go last and are moved out, so extra_ is cleared of the
    // emptied entries.
    for (auto& e : extra_) items_.push_back(std::move(e));
    extra_.clear();
}

// The first armour of each look (metallic or not, glowing or not) on a quad, and every weapon
// and shield model; each twice, without and with the test light.
void ShaderWarmup::collect_gear_(const DataRegistry& data) {
    const auto both = [this](const std::string& name, const std::string& group,
                             std::function<std::unique_ptr<Node3D>()> make) {
        items_.push_back({name, make, nullptr, false, group, "equipo"});
        items_.push_back({name + " (omni)", make, nullptr, true, group + "|omni", "equipo"});
    };
    // Two yes-or-no traits give four looks at most. A metallic piece without glow has the group
    // "equipo:armadura:10"; later pieces with the same pair are passed over.
    std::set<std::pair<bool, bool>> looks;
    for (const auto& [id, def] : data.items) {
        if (!def || !def->is_armor()) continue;
        const bool metal = def->model_metallic >= ToonShading::METAL_THRESHOLD;
        const bool glow = def->model_glow.r > 0.0f || def->model_glow.g > 0.0f || def->model_glow.b > 0.0f;
        if (!looks.insert({metal, glow}).second) continue;
        const ItemDefPtr piece = def;
        both("armadura " + id, "equipo:armadura:" + flag(metal) + flag(glow),
             [piece]() -> std::unique_ptr<Node3D> { return FxKit::quad(ArmorPieces::material(piece)); });
    }
    for (const auto& [id, def] : data.items) {
        // Weapons and shields have models of their own, so each id is a group and none is merged.
        // Items without a model scene have nothing to show.
        if (!def || !(def->is_weapon() || def->is_shield()) || def->model_scene.empty()) continue;
        const ItemDefPtr item = def;
        both("arma " + id, "equipo:arma:" + id,
             [item]() -> std::unique_ptr<Node3D> { return EquipmentView::weapon_model(*item); });
    }
}

// Runs once, on the first STAGE frame. Lights must be gathered before the world because lit_()
// compares against them.
void ShaderWarmup::collect_() {
    collected_ = true;
    lights_.clear();
    if (Node* region = region_.get()) {
        collect_lights_(region);
        if (region->tree())
            for (Node* p : region->tree()->nodes_in_group("player"))
                if (!region->is_ancestor_of(p)) collect_lights_(p);
        collect_world_(region);
    }
    collect_extras_();
    std::map<std::string, int> by_kind;
    std::vector<std::string> kinds;
    for (const auto& it : items_)
        if (by_kind[it.kind]++ == 0) kinds.push_back(it.kind);
    std::vector<std::string> parts;
    for (const auto& k : kinds) parts.push_back(strf("%d %s", {by_kind[k], k}));
    std::set<std::string> groups;
    for (const auto& it : items_)
        if (!it.group.empty()) groups.insert(it.group);
    log::info(strf("[warmup] %d cosas para dibujar (%s), ~%d programas distintos; lista armada en %d ms",
                   {static_cast<int>(items_.size()), join(parts, ", "), static_cast<int>(groups.size()), 0}));
}

// The time given is that of the frame before, so it is charged to last_names_, the samples placed
// then. That is why process() calls this before place_batch_() replaces the names.
void ShaderWarmup::measure_(double ms) {
    std::vector<std::string> names = frame_ == 1 ? std::vector<std::string>{"primer cuadro (cielo e interfaz)"} : last_names_;
    if (ms >= LOG_MS) {
        slow_.emplace_back(ms, names);
        std::vector<std::string> head(names.begin(), names.begin() + std::min<size_t>(4, names.size()));
        const std::string more = names.size() > 4 ? strf(" y %d más", {static_cast<int>(names.size() - 4)}) : "";
        log::info(strf("[warmup] %d ms: %s%s", {static_cast<int>(std::lround(ms)), join(head, ", "), more}));
    }
    // Adapts the pace: a slow frame halves the batch and a fast one doubles it, within 1 and
    // BATCH_MAX. From 4, two slow frames lead to 2 and then 1. Times in between change nothing,
    // and the first frame is ignored because no sample was on stage yet.
    if (frame_ > 1) {
        if (ms > SLOW_MS)
            batch_ = std::max(1, batch_ / 2);
        else if (ms < FAST_MS)
            batch_ = std::min(BATCH_MAX, batch_ * 2);
    }
}

void ShaderWarmup::clear_stage_() {
    // A sample placed in frame 5 leaves in frame 7, so it has had time to be drawn. Cells are
    // appended in frame order, so looking at the front is enough.
    while (!on_stage_.empty() && frame_ - on_stage_.front().frame >= 2) {
        if (on_stage_.front().cell) on_stage_.front().cell->free_now();
        on_stage_.erase(on_stage_.begin());
    }
}

// Places samples until one of two limits is met. Those of a new group count against batch_, since
// they may compile a program; those of a group already drawn are taken as cheap and count only
// towards BATCH_MAX.
void ShaderWarmup::place_batch_() {
    last_names_.clear();
    int placed = 0, fresh = 0;
    while (next_ < items_.size() && placed < BATCH_MAX) {
        const Item& it = items_[next_];
        const bool free_one = !it.group.empty() && drawn_groups_.count(it.group) > 0;
        if (!free_one) {
            // Leaves before next_ moves on, so the sample that didn't fit opens the next batch.
            if (fresh >= batch_) break;
            ++fresh;
            if (!it.group.empty()) drawn_groups_.insert(it.group);
        }
        ++next_;
        const int slot = slot_offset_ + placed;
        ++placed;
        std::unique_ptr<Node3D> made = it.make ? it.make() : nullptr;
        // A factory that returns nothing still uses up its slot and its turn, so the list keeps
        // advancing.
        if (!made) continue;
        auto cell = std::make_unique<Node3D>("Cell");
        const int c = slot % GRID_COLUMNS, r = (slot / GRID_COLUMNS) % GRID_ROWS;
        // The offsets 3.5 and 2.5 are the middles of 8 columns and 6 rows, so they must change
        // together with the grid constants. With 8 columns, slot 10 is column 2 of row 1, at -1.5
        // and 1.5 spacings.
        cell->set_position({(c - 3.5f) * SPACING, (2.5f - r) * SPACING, 0.0f});
        Node3D* cell_raw = stage_->add_child(std::move(cell));
        Node3D* sample = cell_raw->add_child(std::move(made));
        // Keeps the sample still: a monster should not act, nor an effect run out and free itself,
        // through its own process calls while on stage.
        sample->set_process(false);
        sample->set_physics_process(false);
        if (it.after) it.after(sample);
        // Must come before measuring, because it gives a quad to meshes that had no surface and
        // would otherwise have no size.
        wake_(sample, it.lit);
        const Aabb box = subtree_bounds(sample);
        const float longest = std::max({box.size.x, box.size.y, box.size.z});
        if (longest > 0.0f) {
            // Large samples are shrunk to fit the cell, and small ones are not enlarged. If CELL
            // were 1, a model 4 long would get a scale of 0.25. The scale sits on the cell and the
            // centring on the sample, so the offset is scaled along with it.
            const float s = std::clamp(CELL / longest, 0.002f, 1.0f);
            cell_raw->set_scale(glm::vec3(s));
            sample->set_position(-box.center());
        }
        on_stage_.push_back({cell_raw, frame_});
        last_names_.push_back(it.name);
        drawn_.push_back(it.name);
    }
    history_.push_back(fresh);
    // Two batches share the stage, because samples stay for two frames. Alternating between two
    // halves of the slots keeps the new batch off the previous one. By the time a half comes round
    // again, clear_stage_() has emptied it, which is why it runs first.
    slot_offset_ = slot_offset_ == 0 ? BATCH_MAX : 0;
    ++batches_;
}

// Made visible, surfaceless meshes on a shared quad, every particle system emitting; a lit
// sample moves to the test light's layer, the light made on first use.
void ShaderWarmup::wake_(Node3D* sample, bool lit) {
    static const MeshPtr quad = Mesh::from_surface(primitives::quad(1.0f, 1.0f));
    if (lit && !omni_ && stage_) {
        auto light = std::make_unique<OmniLight3D>("OmniTest");
        light->range = 8.0f;
        // Layers are bits, so layer 3 would be 1 << 2 = 4. The light reaches just this layer, and
        // lit samples are moved onto it below, so unlit ones are drawn without the light.
        light->cull_mask = 1u << (OMNI_LAYER - 1);
        omni_ = stage_->add_child(std::move(light));
        omni_->set_position({0.0f, 0.0f, 1.5f});
    }
    std::vector<Node*> stack{sample};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // Hidden parts are shown as well, since a piece that starts invisible would otherwise meet
        // its program during play.
        if (n->is_3d()) static_cast<Node3D*>(n)->show();
        if (auto* m = dynamic_cast<MeshInstance3D*>(n); m && (!m->mesh || m->mesh->surface_count() == 0)) m->mesh = quad;
        if (auto* p = dynamic_cast<CpuParticles3D*>(n)) p->set_emitting(true);
        if (auto* v = dynamic_cast<VisualInstance3D*>(n); v && lit) v->layers = 1u << (OMNI_LAYER - 1);
        for (const auto& c : n->children()) stack.push_back(c.get());
    }
}

// Hands the view back to the game while the cover stays up. The game camera becomes current before
// the private one is freed. The test light is a child of the stage and dies with it, so its
// pointer is cleared too.
void ShaderWarmup::reveal_() {
    phase_ = Phase::SETTLE;
    if (Camera3D* g = game_camera_.get()) g->make_current();
    if (camera_) {
        camera_->free_now();
        camera_ = nullptr;
    }
    if (stage_) {
        stage_->free_now();
        stage_ = nullptr;
        omni_ = nullptr;
    }
    if (progress_) progress_->set_text(strf(I18n::t("Preparando el mundo · %d %%"), {100}));
    stage_seconds_ = elapsed_;
    log::info(strf("[warmup] escenario: %d cosas en %d cuadros, %s s",
                   {static_cast<int>(items_.size()), frames_, strf_fixed1(elapsed_)}));
}

void ShaderWarmup::finish_() {
    phase_ = Phase::DONE;
    double slow_total = 0.0;
    for (const auto& s : slow_) slow_total += s.first / 1000.0;
    log::info(strf("[warmup] listo en %s s: %d cosas, %d cuadros; %d cuadros lentos que suman %s s; primer cuadro del mundo %d ms",
                   {strf_fixed1(elapsed_), static_cast<int>(items_.size()), frames_, static_cast<int>(slow_.size()),
                    strf_fixed1(slow_total), static_cast<int>(std::lround(std::max(0.0, first_world_ms_)))}));
    if (!slow_.empty()) {
        // Sorts a copy, slowest first, so slow_ keeps its order in time. A stable sort leaves
        // equal times in the order they happened; five frames are reported, with up to two names
        // each.
        auto sorted = slow_;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::string> parts;
        for (size_t i = 0; i < sorted.size() && i < 5; ++i) {
            std::vector<std::string> two(sorted[i].second.begin(),
                                         sorted[i].second.begin() + std::min<size_t>(2, sorted[i].second.size()));
            parts.push_back(strf("%d ms (%s)", {static_cast<int>(std::lround(sorted[i].first)), join(two, ", ")}));
        }
        log::info("[warmup] los más lentos: " + join(parts, "; "));
    }
    DebugOverlay::set_value("Precalentado", strf("%s s, %d cosas, %d cuadros lentos",
                                                 {strf_fixed1(elapsed_), static_cast<int>(items_.size()),
                                                  static_cast<int>(slow_.size())}));
    // The pause is lifted before the signal, so listeners find the game running. Clearing the flag
    // keeps exit_tree() from undoing a pause that the game sets while the cover fades.
    if (paused_by_me_ && tree()) tree()->set_paused(false);
    paused_by_me_ = false;
    finished.emit();
}

void ShaderWarmup::process(double delta) {
    const double ms = delta * 1000.0;
    // Counts before use, so the first frame is 1, the value that measure_() treats apart.
    ++frame_;
    ++frames_;
    elapsed_ += delta;
    switch (phase_) {
    case Phase::STAGE:
        if (!collected_) collect_();
        measure_(ms);
        clear_stage_();
        // Once the list is used up, waits until the last samples have left before revealing the
        // world. An empty list gets there on the first frame.
        if (next_ < items_.size())
            place_batch_();
        else if (on_stage_.empty())
            reveal_();
        // reveal_() may have changed the phase just above and written 100 already; the test keeps
        // that text. The divisor is at least 1, so an empty list doesn't divide by zero; 30 of 120
        // shows 25.
        if (progress_ && phase_ == Phase::STAGE)
            progress_->set_text(strf(I18n::t("Preparando el mundo · %d %%"),
                                     {static_cast<int>(std::lround(100.0 * next_ / std::max<size_t>(items_.size(), 1)))}));
        break;
    case Phase::SETTLE:
        // A negative value means not measured yet. The first frame with the world in view is
        // recorded apart and left out of the settling, as it is expected to be the slowest.
        if (first_world_ms_ < 0.0) {
            first_world_ms_ = ms;
        } else {
            settle_seconds_ += delta;
            // One slow frame resets the count, so the fast frames must come in a row.
            fast_in_row_ = ms < SETTLE_MS ? fast_in_row_ + 1 : 0;
            if (ms >= LOG_MS)
                log::info(strf("[warmup] con el mundo a la vista, un cuadro de %d ms", {static_cast<int>(std::lround(ms))}));
        }
        // The time limit lets slow machines through, where frames might not get fast enough to
        // count.
        if (fast_in_row_ >= SETTLE_FRAMES || settle_seconds_ > SETTLE_MAX_SECONDS) finish_();
        break;
    case Phase::DONE: {
        // The cover fades: the screen in 0.5 s, its texts in 0.3 s.
        const double t = elapsed_ - stage_seconds_ - settle_seconds_;
        (void)t;
        if (cover_rect_) {
            cover_rect_->set_opacity(std::max(0.0f, cover_rect_->opacity() - static_cast<float>(delta / FADE_SECONDS)));
            // The texts lose opacity faster than the screen, at 0.3 s for the whole way, so they
            // are gone before the world shows through. With 0.03 s per frame they lose a tenth
            // each time.
            if (auto* col = cover_rect_->find_child("Column", true))
                if (auto* cc = dynamic_cast<Control*>(col))
                    cc->set_opacity(std::max(0.0f, cc->opacity() - static_cast<float>(delta / 0.3)));
            // Freed once fully transparent; until then the cover still catches the mouse.
            if (cover_rect_->opacity() <= 0.0f) queue_free();
        } else {
            queue_free();
        }
        break;
    }
    }
}

}  // namespace virla
