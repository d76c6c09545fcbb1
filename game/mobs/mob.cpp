/*
 * Carries a mob from its definition to its removal. create_mob copies the stats and calls setup,
 * which settles the model and picks the body; make_boss may then scale the result, and enter_tree
 * measures, fits and dresses what it finds, so those steps must come first. Damage goes through
 * take_damage to a new state or to die_, which waits for the death clip, dissolves the meshes and
 * frees the node. Looks share one overlay slot, filled by priority in refresh_overlay_, while the
 * per-instance values go to body, which may be null. net_state and apply_net carry the same mob to
 * a mirrored copy and keep it in step.
 */
#include "game/mobs/mob.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "art/mesh_kit.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/anim/clip_player.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skin.h"
#include "engine/nav/navigation.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/physics_world.h"
#include "engine/render/material.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/character/mesh_tools.h"
#include "game/mobs/mob_foe.h"
#include "game/services/ground_math.h"
#include "game/mobs/mob_fx.h"
#include "game/mobs/mob_spawner.h"
#include "game/mobs/mob_net.h"
#include "game/mobs/mob_night.h"
#include "game/mobs/nameplate.h"
#include "game/mobs/projectile.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/vfx/fx_kit.h"

namespace virla {

namespace {

// One hit starts both: the flash at 0.08 seconds outlasts the frozen pose at 0.06.
constexpr double FLASH_TIME = 0.08;
constexpr double HOLD_TIME = 0.06;
constexpr double BLEND = 0.15;

// Visits parents before children and iterates the child list in place, so fn must not change the
// tree. Code that has to move nodes, as setup does, picks one per walk and acts after it.
template <class T, class Fn>
void walk_(Node* node, Fn&& fn) {
    if (auto* t = dynamic_cast<T*>(node)) fn(t);
    for (const auto& c : node->children()) walk_<T>(c.get(), fn);
}

// The first match with parents before children, or null. The walk does not stop early; later
// matches are just ignored.
template <class T>
T* first_(Node* node) {
    T* out = nullptr;
    walk_<T>(node, [&](T* t) {
        if (!out) out = t;
    });
    return out;
}

// A single material for all mobs, returned by reference so that enter_tree can fill it the first
// time. A parameter changed on it would show on every highlighted mob.
std::shared_ptr<Material>& hover_material_() {
    static std::shared_ptr<Material> m;
    return m;
}

std::map<std::tuple<float, float, float, float>, std::shared_ptr<ShaderMaterial>>& tint_cache_() {
    static std::map<std::tuple<float, float, float, float>, std::shared_ptr<ShaderMaterial>> m;
    return m;
}

// Returns one shared material per exact colour, so its parameters must not be animated for a
// single mob. The frost colour keeps the shader's own rim and amount; other colours get a lighter
// rim of their own and an amount of 0.5.
std::shared_ptr<ShaderMaterial> tint_for_(const Color& c) {
    auto key = std::make_tuple(c.r, c.g, c.b, c.a);
    auto& cache = tint_cache_();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    FxKit::Params p{{"color", c}};
    if (c != Mob::FROST_COLOR) {
        p["rim_color"] = color_lightened(c, 0.45f);
        p["amount"] = 0.5f;
    }
    auto m = FxKit::shader_material(FxKit::FROST, p);
    cache[key] = m;
    return m;
}

constexpr const char* STAND_IN = "res://assets/game/mobs/stand_in";

// A body for a species whose model is missing or unusable: the registered stand-in,
// else a plain one made here.
std::unique_ptr<Node3D> stand_in_() {
    // Being registered is not enough: if the scene cannot be instantiated, the plain body below is
    // used.
    if (art::ArtRegistry::has(STAND_IN))
        if (auto scene = art::ArtRegistry::instantiate(STAND_IN)) return scene;
    auto model = std::make_unique<Node3D>("Model");
    auto* skel = model->make_child<Skeleton3D>("Skeleton3D");
    skel->add_bone("Head");
    auto* body = skel->make_child<SkinnedMesh3D>("Body");
    // A plain material, not an art shader, so setup leaves body null for this model and the
    // per-instance effects are skipped.
    auto mat = StandardMaterial::make(Color(0.55f, 0.5f, 0.6f, 1.0f));
    Surface s = primitives::sphere(0.45f, 1.0f, 16, 8);
    s.material = mat;
    body->mesh = Mesh::from_surface(std::move(s));
    body->set_position(glm::vec3(0.0f, 0.5f, 0.0f));
    return model;
}

Color color_of_(const DataColor& c) { return Color(c.r, c.g, c.b, c.a); }

bool has_skinned_(Node* node) { return first_<SkinnedMesh3D>(node) != nullptr; }

// What a dissolve takes from an art shader's surface: its colour and texture when the
// shader has them under the usual names, and the vertex paint the art bodies carry.
void copy_shader_look_(const ShaderMaterial& from, bool painted, ShaderMaterial& to) {
    // The first name that holds a colour wins, and the break leaves the loop. A name that is
    // missing or holds another type is passed over and the next one is tried.
    for (const char* name : {"albedo_color", "albedo", "color"})
        if (const UniformValue* v = from.param(name))
            if (const auto* c = std::get_if<glm::vec4>(v)) {
                to.set_param("albedo_color", *c);
                break;
            }
    bool textured = false;
    for (const char* name : {"albedo_texture", "texture"})
        if (const UniformValue* v = from.param(name))
            if (const auto* t = std::get_if<TexturePtr>(v); t && *t) {
                to.set_param("albedo_texture", *t);
                textured = true;
                break;
            }
    // Written in both cases, so the shader never depends on a default when there is no texture.
    to.set_param("use_texture", textured ? 1.0 : 0.0);
    to.set_param("use_vertex_color", painted ? 1.0 : 0.0);
    if (const UniformValue* v = from.param("roughness"))
        if (const auto* r = std::get_if<float>(v)) to.set_param("roughness", static_cast<double>(*r));
}

}  // namespace

// The mask holds only SOLID_LAYER, so ordinary mobs pass through each other; a boss blocks them
// because measure_and_fit_ puts it on that layer too. The capsule is raised by half its height so
// that its foot is at the mob's origin.
Mob::Mob(std::string name) : CharacterBody3D(std::move(name)) {
    set_collision_layer(LAYER);
    set_collision_mask(SOLID_LAYER);
    agent_ = make_child<NavAgent3D>(AGENT);
    nameplate = make_child<Nameplate>(PLATE);
    shape_ = make_child<CollisionShape3D>(SHAPE, Shape3D::capsule(BASE_CAPSULE_RADIUS, BASE_CAPSULE_HEIGHT));
    shape_->set_position(glm::vec3(0.0f, BASE_CAPSULE_HEIGHT * 0.5f, 0.0f));
}

Mob::~Mob() { expire_life(); }

const ProgressionConfig* Mob::config() {
    auto* reg = DataRegistry::instance;
    return reg ? reg->progression.get() : nullptr;
}

// Looked up by mob_id on each call and not owned by the caller. Null without a registry, so
// callers have to test it.
const MobDef* Mob::def() const {
    auto* reg = DataRegistry::instance;
    if (!reg) return nullptr;
    return reg->mobs.get(mob_id).get();
}

float Mob::ground_distance(const glm::vec3& a, const glm::vec3& b) { return ground::distance(a, b); }

bool Mob::is_safe(const glm::vec3& point, float margin) {
    // The safe zone is a circle around the world origin. The margin widens it: with a margin of 3,
    // a point 2 beyond the rim still counts. refuge_test is optional and adds further places.
    if (ground_distance(point, glm::vec3(0.0f)) < SAFE_ZONE_RADIUS + margin) return true;
    return refuge_test && refuge_test(point, margin);
}

// ---------------------------------------------------------------- building

std::unique_ptr<Mob> MobSpawner::create_mob(const MobDef& d, int64_t lvl) {
    auto mob = std::make_unique<Mob>("Mob");
    const ProgressionConfig* cfg = Mob::config();
    mob->mob_id = d.id;
    mob->display_name = d.name;
    mob->level = lvl;
    // Without a config the four stats that depend on level keep the values a new Mob starts with.
    if (cfg) {
        mob->max_hp = d.hp_at(*cfg, lvl);
        mob->damage = d.dmg_at(*cfg, lvl);
        mob->armor = d.armor_at(*cfg, lvl);
        mob->spell_damage = d.spell_dmg_at(*cfg, lvl);
    }
    // Must follow max_hp, or the mob would start with the default health.
    mob->hp = mob->max_hp;
    mob->base_xp = d.base_xp;
    mob->move_speed = static_cast<float>(d.move_speed);
    mob->detection_radius = static_cast<float>(d.detection_radius);
    mob->leash_distance = static_cast<float>(d.leash_distance);
    mob->attack_range = static_cast<float>(d.attack_range);
    mob->attack_cooldown = d.attack_cooldown;
    mob->loot_table = d.loot_table;
    mob->knockback = static_cast<float>(d.knockback);
    mob->courage = d.courage;
    mob->pack = d.pack;
    mob->flee_hp = d.flee_hp;
    mob->telegraph = d.telegraph;
    mob->cast_time = d.cast_time;
    mob->preferred_distance = static_cast<float>(d.preferred_distance);
    mob->spell_name = d.spell_name;
    mob->spell_radius = static_cast<float>(d.spell_radius);
    mob->spell_delay = d.spell_delay;
    mob->spell_cooldown = d.spell_cooldown;
    mob->spell_range = static_cast<float>(d.spell_range);
    mob->interruptible = d.staggerable;
    mob->ranged = d.behavior == "ranged";
    mob->anims = d.anims;
    mob->mist = d.model_mist;
    mob->mist_color = color_of_(d.model_mist_color);
    mob->fx_color = color_of_(d.model_fx_color);
    mob->cast_bone = d.model_cast_bone;
    mob->model_lift = static_cast<float>(d.model_lift);
    // A speed of 0 or less in the definition means "not given" and leaves the default in place.
    if (d.projectile_speed > 0.0) mob->projectile_speed = static_cast<float>(d.projectile_speed);

    static std::set<std::string> warned;
    std::unique_ptr<Node3D> scene = d.model_scene.empty() ? nullptr : art::ArtRegistry::instantiate(d.model_scene);
    MeshPtr mesh;
    MaterialPtr material;
    if (!d.model_mesh.empty()) {
        if (const auto* m = art::ArtRegistry::mesh(d.model_mesh)) mesh = m->mesh;
    }
    if (!d.model_material.empty()) material = art::ArtRegistry::material(d.model_material);
    std::shared_ptr<ClipLibrary> library;
    if (!d.model_library.empty()) library = art::ArtRegistry::clips(d.model_library);
    if (!scene || !has_skinned_(scene.get())) {
        if (warned.insert(d.id).second)
            log::warning(strf("[mobs] %s: sin modelo utilizable en '%s'; uso un cuerpo provisional",
                              {d.id, d.model_scene}));
        scene = nullptr;
        mesh = nullptr;
    }
    mob->setup(std::move(scene), static_cast<float>(d.model_scale > 0.0 ? d.model_scale : 1.0), mesh, material,
               library);
    return mob;
}

void Mob::setup(std::unique_ptr<Node3D> model_scene, float model_scale, MeshPtr mesh, MaterialPtr material,
                std::shared_ptr<ClipLibrary> library) {
    body = nullptr;  // a body is always one of this model's own meshes
    // A scene with no skinned mesh is accepted as long as no mesh has to be put on one.
    if (!model_scene || (mesh && !has_skinned_(model_scene.get()))) {
        model_scene = stand_in_();
        mesh = nullptr;
    }
    if (library) {
        if (auto* cp = first_<ClipPlayer>(model_scene.get())) {
            // The scene's own clips are removed first, so that a name can only lead to the shared
            // library.
            cp->clear_libraries();
            cp->add_library("", library);
        }
    }
    // Multiplied, not replaced, so a scale the scene already carries is kept.
    model_scene->set_scale(model_scene->scale() * model_scale);
    model_scene->set_name(MODEL);
    if (mesh) {
        body = first_<SkinnedMesh3D>(model_scene.get());
        // Every other mesh instance goes, one at a time: what hangs under one that goes
        // (the body, bones' props) is handed to its parent first, so nothing removed is
        // still walked and the body is never freed with a prop above it.
        for (;;) {
            MeshInstance3D* extra = nullptr;
            walk_<MeshInstance3D>(model_scene.get(), [&](MeshInstance3D* m) {
                // The model's root has no parent yet, so the parent test keeps the root from being
                // chosen even when it is a mesh itself.
                if (!extra && m != body && m->parent()) extra = m;
            });
            if (!extra) break;
            Node* up = extra->parent();
            // Each pass moves the first child away and so shortens the list, which is why the
            // front is taken again instead of iterating.
            while (extra->child_count() > 0) {
                Node* c = extra->children().front().get();
                if (auto* c3 = dynamic_cast<Node3D*>(c))
                    c3->reparent_keep_global(up);
                else
                    c->reparent(up);
            }
            up->remove_child(extra);
        }
        if (body) {
            body->mesh = mesh;
            if (material) body->material_override = material;
        }
    } else {
        // The skinned body drawn by an art shader, which reads the per-instance values
        // (night, aura, dissolve); a plain material could not show them.
        walk_<SkinnedMesh3D>(model_scene.get(), [&](SkinnedMesh3D* m) {
            // The first skinned mesh whose first surface uses a ShaderMaterial becomes the body.
            // If none does, body stays null and every use of it has to allow for that.
            if (!body && m->mesh && m->mesh->surface_count() > 0 &&
                dynamic_cast<const ShaderMaterial*>(m->active_material(0).get()))
                body = m;
        });
    }
    model_ = add_child(std::move(model_scene));
}

// Works on the values create_mob has set and multiplies several of them, so it must run once,
// after creation and before the mob enters the tree. With a scale of 2 a reach of 1.5 becomes 3; a
// second call would make it 6.
void Mob::make_boss(const std::string& rank, const Bosses::Stats& stats, const MobDef& d) {
    const ProgressionConfig* cfg = config();
    boss_rank = rank;
    display_name = d.boss_name_of(rank);
    level = stats.level;
    max_hp = stats.hp;
    hp = max_hp;
    damage = stats.dmg;
    armor = stats.armor;
    spell_damage = stats.spell_dmg;
    // This is the daytime speed; set_night works it out again when night is on.
    move_speed = static_cast<float>((cfg ? d.speed_at(*cfg, false) : d.move_speed) * stats.speed);
    loot_table = d.boss_loot_of(rank);
    // A melee reach has to grow with the body it starts from, while a shot's range does not depend
    // on size.
    if (!ranged) attack_range *= static_cast<float>(stats.scale);
    spell_radius *= static_cast<float>(stats.spell_radius);
    detection_radius *= static_cast<float>(stats.sight);
    leash_distance *= static_cast<float>(stats.sight);
    // Together with the zero knockback this means hits neither stagger nor shove a boss.
    interruptible = false;
    knockback = 0.0f;
    telegraph = true;
    aura_color = color_of_(cfg ? Bosses::aura_color(*cfg, rank, d.aura_color) : d.aura_color);
    boss_glow = static_cast<float>(stats.glow);
    boss_sheen = static_cast<float>(stats.sheen);
    boss_beam = static_cast<float>(stats.beam);
    mist = true;
    mist_color = color_lightened(aura_color, 0.25f);
    mist_color.a = 0.55f;
    // Scaled before entering the tree, so that measure_and_fit_ sees the full size.
    if (model_) model_->set_scale(model_->scale() * static_cast<float>(stats.scale));
}

// ---------------------------------------------------------------- scene

void Mob::enter_tree() {
    // apply_net could only set a local position while the parent was unknown. The goal is set
    // again as a world position, and before home is read below.
    if (place_on_enter_ && net_goal_) set_global_position(*net_goal_);
    place_on_enter_ = false;
    CharacterBody3D::enter_tree();
    add_to_group("mobs");
    home = global_position();
    hp = max_hp;
    player_ = first_<ClipPlayer>(this);
    // Headless nobody reads the bones of most mobs: the pose is sampled when asked for.
    if (player_) player_->sample_when_asked = true;
    // Covers a mob whose model came as a child node and not through setup.
    if (!model_) model_ = dynamic_cast<Node3D*>(find_child(MODEL));
    if (model_ && model_lift != 0.0f) model_->set_position(model_->position() + glm::vec3(0.0f, model_lift, 0.0f));
    if (player_) {
        // Only the roles that last are looped; clips such as the death one must come to an end.
        for (const char* role : {"idle", "walk", "run"}) {
            auto it = anims.find(role);
            if (it == anims.end()) continue;
            if (auto clip = player_->find_clip(it->second)) clip->loop = true;
        }
    }
    if (!flash_mat_) {
        auto m = StandardMaterial::make(Color(1.0f));
        m->unshaded = true;
        m->blend = StandardMaterial::Blend::ADD;
        flash_mat_ = m;
    }
    // Plain pointers to every mesh below the mob, collected anew on each entry. Measuring, the
    // coarse meshes, the overlays and the dissolve all work from this list, so it has to be ready
    // before them.
    meshes_.clear();
    walk_<MeshInstance3D>(this, [&](MeshInstance3D* m) { meshes_.push_back(m); });
    if (!hover_material_())
        hover_material_() = FxKit::shader_material(FxKit::RIM, {{"color", HOVER_COLOR}, {"fill", 0.06f}});
    if (nameplate) {
        nameplate->setup(display_name, level);
        nameplate->set_health(1.0f);
        if (is_boss()) {
            nameplate->marks = boss_rank == "super" ? 2 : 1;
            nameplate->mark_color = aura_color;
        }
    }
    // Sets model_top, which use_coarse_bodies_ reads next, so these two calls cannot change
    // places.
    measure_and_fit_();
    use_coarse_bodies_();
    play_role_("idle");
    find_eyes_();
    if (!cast_bone.empty()) {
        // find_eyes_ may already have found the skeleton; it is searched for only if it did not.
        if (!skeleton_) skeleton_ = first_<Skeleton3D>(this);
        cast_bone_index_ = skeleton_ ? skeleton_->find_bone(cast_bone) : -1;
        if (cast_bone_index_ < 0)
            log::warning(strf("[mobs] %s: no encuentro el hueso '%s' (cast_bone); la magia sale a 1,2 m",
                              {display_name, cast_bone}));
    }
    // After hp was filled above, because set_night rescales current health along with the maximum.
    if (MobNight::active) set_night(true);
    set_night_glow(MobNight::glow);
    if (is_boss() && body) {
        body->set_instance_uniform("aura", boss_glow);
        body->set_instance_uniform("aura_color", aura_color);
    }
    // Made for this mob alone and not taken from the tint cache, since boss_step_ changes its
    // amount all the time and a shared material would pulse on other mobs too.
    if (boss_sheen > 0.0f)
        sheen_mat_ = FxKit::shader_material(FxKit::FROST, {{"color", aura_color},
                                                           {"rim_color", color_lightened(aura_color, 0.3f)},
                                                           {"amount", boss_sheen}});
    MobFx::add(this);
    if (appear_in_mist) appear_();
    if (boss_beam > 0.0f) MobFx::beam(this, aura_color, boss_beam);
    // Has no visible sheen while appear_ is running; the end of that fade calls refresh_overlay_
    // again.
    if (sheen_mat_) refresh_overlay_();
}

void Mob::exit_tree() {
    // Undoes the add in enter_tree. die_ and vanish may have done so already, so this can be a
    // second call for the same mob.
    MobFx::forget(this);
    CharacterBody3D::exit_tree();
}

void Mob::measure_and_fit_() {
    Aabb box;
    bool any = false;
    // Boxes are brought into the mob's own space, so neither its place nor its facing changes the
    // measured height and width.
    glm::mat4 inv = glm::inverse(global_transform());
    for (auto* m : meshes_) {
        Aabb b = m->local_aabb();
        if (b.empty()) continue;
        b = b.transformed(inv * m->global_transform());
        box = any ? box.merged(b) : b;
        any = true;
    }
    float top = any ? box.end().y : 0.0f;
    // If nothing could be measured, 1.6 stands in, so that the plate and the effects still get a
    // usable height.
    model_top = top > 0.0f ? top : 1.6f;
    float plate = model_top + PLATE_GAP;
    if (is_boss()) plate = std::min(plate, BOSS_PLATE_MAX);
    if (nameplate) nameplate->set_position(glm::vec3(0.0f, plate, 0.0f));
    float s = model_top / 0.85f;
    // A model 1.7 high gives a factor of 2. A boss keeps it, while an ordinary mob is held to 1.6;
    // neither goes below 0.75.
    fx_scale = is_boss() ? std::max(0.75f, s) : std::clamp(s, 0.75f, 1.6f);

    // Half the sum of the two ground sides is the mean width, and BODY_RADIUS turns it into a
    // radius. hit_radius never drops below its base, so small mobs can still be hit.
    float r = any ? (box.size.x + box.size.z) * 0.5f * BODY_RADIUS : 0.0f;
    hit_radius = std::max(BASE_HIT_RADIUS, r);
    // A boss joins the solid layer, so others are stopped by its cylinder, while its empty mask
    // means that nothing stops the boss itself. Its way around obstacles then rests on the agent,
    // whose radius is widened to suit.
    if (is_boss()) {
        float h = std::max(BASE_CAPSULE_HEIGHT, top);
        shape_->set_shape(Shape3D::cylinder(hit_radius, h));
        shape_->set_position(glm::vec3(0.0f, h * 0.5f, 0.0f));
        set_collision_layer(LAYER | SOLID_LAYER);
        set_collision_mask(0);
        agent_->radius = std::max(agent_->radius, hit_radius + 0.05f);
    } else {
        float c = std::clamp(r, BASE_CAPSULE_RADIUS, MAX_CAPSULE_RADIUS);
        // A capsule cannot be shorter than its two round ends: with a radius of 0.6 the height is
        // at least 1.2.
        float h = std::max({BASE_CAPSULE_HEIGHT, top, 2.0f * c});
        // The capsule from the constructor is already large enough, so shape and agent stay as
        // they are.
        if (c <= BASE_CAPSULE_RADIUS && h <= BASE_CAPSULE_HEIGHT) return;
        shape_->set_shape(Shape3D::capsule(c, h));
        shape_->set_position(glm::vec3(0.0f, h * 0.5f, 0.0f));
        agent_->radius = std::max(agent_->radius, c + 0.05f);
    }
}

void Mob::use_coarse_bodies_() {
    // Taller models keep their full mesh to a greater distance, since they take up more of the
    // screen; the minimum covers the small ones.
    const float far = std::max(LOD_DISTANCE_MIN, model_top * LOD_DISTANCE_PER_METRE);
    for (auto* m : meshes_) {
        if (!m->mesh || !dynamic_cast<SkinnedMesh3D*>(m)) continue;
        m->lod_mesh = art::coarse_mesh(m->mesh, LOD_CELLS);
        m->lod_distance = far;
        m->shadow_lod = true;
    }
}

// Reads the eye points stored with the body's mesh. Whichever step fails, eye_bone_ stays negative
// or the list stays empty, and eye_positions then returns nothing.
void Mob::find_eyes_() {
    eye_bone_ = -1;
    eye_points_.clear();
    if (!body || !body->mesh) return;
    const Json& meta = art::ArtRegistry::mesh_meta(*body->mesh);
    if (!meta.is_object() || !meta.contains("eyes") || !meta["eyes"].is_array()) return;
    // The body normally hangs right under its skeleton; if not, the first skeleton below the mob
    // is used.
    skeleton_ = dynamic_cast<Skeleton3D*>(body->parent());
    if (!skeleton_) skeleton_ = first_<Skeleton3D>(this);
    if (!skeleton_ || !body->skin()) return;
    std::string bone = meta.value("eye_bone", std::string("Head"));
    eye_bone_ = skeleton_->find_bone(bone);
    if (eye_bone_ < 0) return;
    eye_bind_ = MeshTools::bind_pose(*body->skin(), *skeleton_, bone);
    for (const auto& p : meta["eyes"])
        if (p.is_array() && p.size() >= 3)
            eye_points_.emplace_back(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
    // The length of the X axis is the body's world scale, taken as equal on all axes. At scale 2
    // the default size of 0.3 becomes 0.6.
    glm::vec3 ws = glm::vec3(glm::length(glm::vec3(body->global_transform()[0])));
    eye_size = meta.value("eye_size", 0.3f) * ws.x;
}

std::vector<glm::vec3> Mob::eye_positions() {
    std::vector<glm::vec3> out;
    if (eye_bone_ < 0 || !skeleton_) return out;
    // Read from right to left: eye_bind_ takes a point from the mesh into the bone's space, the
    // pose moves it with the animation, and the skeleton places it in the world.
    glm::mat4 m = skeleton_->global_transform() * skeleton_->bone_global_pose(eye_bone_) * eye_bind_;
    for (const auto& p : eye_points_) out.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
    return out;
}

// ---------------------------------------------------------------- damage and death

std::string Mob::killer_of_(Node* attacker) const { return foe::account_of(attacker); }

// Returns true only for the blow that kills here. A dead mob ignores the call, so its death cannot
// be run twice.
bool Mob::take_damage(int64_t amount, Node* attacker) {
    if (is_dead()) return false;
    // A puppet does not own its health. The hit is sent on and only the flash is shown; the new
    // health arrives later through apply_net, which is also what makes it die.
    if (puppet) {
        mob_net::send_hit(net_id, amount);
        flash_();
        return false;
    }
    // Only a non-empty account replaces the last one, so a hit from something without an account
    // does not erase who hit before.
    if (std::string who = killer_of_(attacker); !who.empty()) last_hit_killer_ = who;
    hp = std::max<int64_t>(0, hp - amount);
    if (nameplate) nameplate->set_health(max_hp > 0 ? static_cast<float>(hp) / static_cast<float>(max_hp) : 0.0f);
    if (auto* n3 = dynamic_cast<Node3D*>(attacker)) target = n3;
    flash_();
    hold_anim_();
    if (hp <= 0) {
        killer_id = killer_of_(attacker);
        die_();
        return true;
    }
    const ProgressionConfig* cfg = config();
    auto* from = dynamic_cast<Node3D*>(attacker);
    // Only a strong hit shoves. With a share of 0.2 and 500 maximum health, that takes 100 damage
    // in one blow.
    if (knockback > 0.0f && from && cfg && static_cast<double>(amount) >= max_hp * cfg->mobs_strong_hit) {
        glm::vec3 d = global_position() - from->global_position();
        d.y = 0.0f;
        if (glm::length(d) > 1e-4f) {
            // Distance divided by time: at this speed the mob covers its knockback in exactly
            // KNOCK_TIME. A knockback of 1 over 0.2 seconds would give a speed of 5.
            knock_velocity_ = glm::normalize(d) * knockback / static_cast<float>(KNOCK_TIME);
            knock_left_ = KNOCK_TIME;
        }
    }
    // The order matters. Frightened mobs get their own reaction and are neither staggered nor sent
    // chasing. An interruptible mob staggers unless it is in the middle of an attack. Only what is
    // left, such as a boss at rest, goes straight to the chase.
    if (state == State::WARY || state == State::FLEE || state == State::COWER) {
        scared_hit_();
    } else if (interruptible && state != State::ATTACK) {
        set_state(State::HIT);
    } else if (state == State::IDLE || state == State::WANDER || state == State::RETURN) {
        set_state(State::CHASE);
    }
    return false;
}

// The state changes first, so that is_dead() already holds for every handler the signals below
// reach.
void Mob::die_() {
    set_state(State::DEAD);
    MobFx::forget(this);
    slow_ = {};
    burn_ = {};
    highlighted_ = false;
    // On no layer the corpse can neither be hit nor stand in the way. An ordinary mob keeps its
    // mask so that solid ground still holds it; a boss never had one.
    set_collision_layer(0);
    set_collision_mask(is_boss() ? 0u : SOLID_LAYER);
    if (nameplate) nameplate->hide();
    died.emit(this);
    if (EventBus::instance) EventBus::instance->mob_killed.emit(this);
    // Without a tree there is no timer to wait on, so the dissolve is not scheduled.
    if (!tree()) return;
    // Leaves time for the death clip and a short rest: a clip of 2.4 seconds waits 3.0, and a
    // missing or very short one 1.6.
    double wait = std::max(role_length("death"), 1.0) + 0.6;
    WeakRef<Mob> self(this);
    tree()->after(wait, this, [self] {
        if (Mob* m = self.get()) m->start_dissolve_();
    });
}

// Leaves without being killed: neither died nor mob_killed is emitted, so listeners do not count a
// kill. The dissolve starts at once, with no wait for a death clip.
void Mob::vanish() {
    if (is_dead()) return;
    state = State::DEAD;
    state_time_ = 0.0;
    remove_from_group("mobs");
    set_collision_layer(0);
    highlighted_ = false;
    if (nameplate) nameplate->hide();
    velocity.x = 0.0f;
    velocity.z = 0.0f;
    MobFx::appear(this);
    MobFx::forget(this);
    start_dissolve_();
}

void Mob::start_dissolve_() {
    // From here on refresh_overlay_ does nothing, so a flash or tint running out cannot put an
    // overlay back on the fading body.
    dissolving_ = true;
    if (body) body->material_overlay = nullptr;
    {
        // The body dissolves through its own material; anything else it carries takes the
        // dissolve shader in its own colours.
        dissolve_mats_.clear();
        for (auto* m : meshes_) {
            if (m == body) continue;
            m->material_overlay = nullptr;
            int n = m->mesh ? m->mesh->surface_count() : 0;
            for (int i = 0; i < n; ++i) {
                auto dm = FxKit::shader_material("game/vfx/dissolve");
                // The look has to be read before the override is set below, because the override
                // then becomes the active material.
                const Material* own = m->active_material(i).get();
                if (auto* sm = dynamic_cast<const StandardMaterial*>(own)) {
                    dm->set_param("albedo_color", sm->albedo);
                    if (sm->albedo_texture) dm->set_param("albedo_texture", sm->albedo_texture);
                    dm->set_param("use_texture", sm->albedo_texture != nullptr);
                    dm->set_param("use_vertex_color", sm->vertex_color_use_as_albedo);
                    dm->set_param("roughness", sm->roughness);
                } else if (auto* shm = dynamic_cast<const ShaderMaterial*>(own)) {
                    // The vertex paint counts when the shader itself paints with it.
                    const bool paints = shm->shader && (shm->shader->fragment_source().find("v_color") !=
                                                            std::string::npos ||
                                                        shm->shader->common_source().find("v_color") !=
                                                            std::string::npos);
                    // Vertex colours count only if the shader uses them and this surface really
                    // has some; painting with absent ones would give the wrong colour.
                    copy_shader_look_(*shm, paints && !m->mesh->surface(i).colors.empty(), *dm);
                }
                m->set_surface_override_material(i, dm);
                dissolve_mats_.push_back(dm);
            }
        }
    }
    set_dissolve_(0.0f);
    // Nothing would run a tween outside a tree, so the mob is released straight away.
    if (!tree()) {
        queue_free();
        return;
    }
    auto tw = create_tween();
    // The steps hold a weak reference, so a mob freed early by something else is just skipped.
    WeakRef<Mob> self(this);
    tw->tween_float([self](float p) {
        if (Mob* m = self.get()) m->set_dissolve_(p);
    }, 0.0f, 1.0f, DISSOLVE_TIME);
    tw->tween_callback([self] {
        if (Mob* m = self.get()) m->queue_free();
    });
}

// Two routes to one effect: the body reads a value per instance, so its shared material is
// untouched, and the other meshes read it from the materials start_dissolve_ made for them.
void Mob::set_dissolve_(float p) {
    if (body) body->set_instance_uniform("dissolve", p);
    for (auto& m : dissolve_mats_) m->set_param("progress", p);
}

// The dissolve run backwards, from 1 to 0. appearing_ holds back the boss sheen meanwhile, because
// the overlay would show a body that is not there yet. Without a body only the mist is shown.
void Mob::appear_() {
    MobFx::appear(this);
    if (!body || !tree()) return;
    appearing_ = true;
    body->set_instance_uniform("dissolve", 1.0f);
    auto tw = create_tween();
    WeakRef<Mob> self(this);
    tw->tween_float([self](float p) {
        if (Mob* m = self.get(); m && m->body) m->body->set_instance_uniform("dissolve", p);
    }, 1.0f, 0.0f, MobFx::APPEAR_TIME);
    tw->tween_callback([self] {
        if (Mob* m = self.get()) {
            m->appearing_ = false;
            m->refresh_overlay_();
        }
    });
}

// ---------------------------------------------------------------- night

void Mob::set_night(bool on) {
    // night is set only once definition and config are found, so a call that came too early can be
    // repeated with the same value.
    if (night == on || is_dead()) return;
    const MobDef* d = def();
    const ProgressionConfig* cfg = config();
    if (!d || !cfg) return;
    night = on;
    // Kept before the maximum changes, because rescaling the current health needs the old and the
    // new one.
    int64_t old_max = max_hp;
    if (is_boss()) {
        // A boss is worked out again from the species' base values and the top of its level range,
        // not from its current stats, so going back and forth between day and night cannot pile
        // up.
        auto st = Bosses::stats(*cfg, boss_rank, d->hp_base, d->dmg_base, d->armor_base, d->level_range.second, on,
                                d->spell_dmg_mult);
        if (st) {
            max_hp = st->hp;
            damage = st->dmg;
            spell_damage = st->spell_dmg;
            move_speed = static_cast<float>(d->speed_at(*cfg, on) * st->speed);
        }
    } else {
        max_hp = d->hp_at(*cfg, level, on);
        damage = d->dmg_at(*cfg, level, on);
        spell_damage = d->spell_dmg_at(*cfg, level, on);
        move_speed = static_cast<float>(d->speed_at(*cfg, on));
    }
    hp = Formulas::rescale_hp(hp, old_max, max_hp);
    if (nameplate) nameplate->set_health(max_hp > 0 ? static_cast<float>(hp) / static_cast<float>(max_hp) : 0.0f);
}

void Mob::set_night_glow(float amount) {
    // Touches only the look; the stronger stats belong to set_night.
    if (body) body->set_instance_uniform("night", amount);
}

// ---------------------------------------------------------------- looks

void Mob::set_targeted(bool on) {
    if (nameplate) nameplate->selected = on;
}

void Mob::set_highlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    refresh_overlay_();
}

void Mob::dim_aura(float amount) {
    // boss_glow itself is left alone, so an amount of 1 brings back the full aura. A glow of 2
    // dimmed by 0.5 writes 1.
    if (body) body->set_instance_uniform("aura", boss_glow * amount);
}

// Skips the priorities of refresh_overlay_, whose next call replaces what is put here. An unknown
// kind changes nothing.
void Mob::show_overlay(const std::string& kind) {
    if (kind == "flash") put_overlay_(flash_mat_);
    else if (kind == "hover") put_overlay_(hover_material_());
    else if (kind == "frost") put_overlay_(tint_for_(FROST_COLOR));
}

// There is one slot, so the first match wins: flash, hover, slow, burn, sheen. A mob both slowed
// and burning shows the slow, unless that tint has no alpha. With no match the null material
// clears the slot.
void Mob::refresh_overlay_() {
    if (dissolving_) return;
    std::shared_ptr<Material> m;
    if (flashing_) m = flash_mat_;
    else if (highlighted_) m = hover_material_();
    else if (slow_.seconds > 0.0 && slow_tint_.a > 0.0f) m = tint_for_(slow_tint_);
    else if (burn_.seconds > 0.0) m = tint_for_(BURN_COLOR);
    else if (!appearing_ && sheen_mat_) m = sheen_mat_;
    put_overlay_(m);
}

void Mob::put_overlay_(const std::shared_ptr<Material>& m) {
    overlay_now_ = m;
    for (auto* mi : meshes_) mi->material_overlay = m;
}

// A new hit during a flash starts the time again and does not add to it.
void Mob::flash_() {
    flashing_ = true;
    flash_left_ = FLASH_TIME;
    refresh_overlay_();
}

void Mob::hold_anim_() {
    hold_left_ = HOLD_TIME;
    if (player_) player_->speed_scale = 0.0;
}

void Mob::apply_clip_speed_() {
    if (!player_) return;
    // The freeze after a hit wins over any other speed; once it has run out, the normal one is
    // worked out afresh.
    player_->speed_scale = hold_left_ > 0.0 ? 0.0 : k_() * anim_speed_;
}

// A role without a clip counts as 1 second, so code that waits for it still gets a pause.
double Mob::role_length(const std::string& role) const {
    auto it = anims.find(role);
    if (it == anims.end() || !player_) return 1.0;
    auto clip = player_->find_clip(it->second);
    return clip ? clip->length : 1.0;
}

void Mob::play_role_(const std::string& role, bool restart) {
    // While a one-off clip runs, a role is only remembered, and the latest one asked for wins.
    // Playing it now would cut the clip short.
    if (once_left_ > 0.0) {
        once_then_ = role;
        return;
    }
    auto it = anims.find(role);
    if (it == anims.end() || !player_ || !player_->has_clip(it->second)) return;
    // Asking again for the running clip does nothing, so states may ask on every step.
    if (restart || player_->current() != it->second || !player_->is_playing()) {
        player_->play(it->second, BLEND);
        if (restart) player_->seek(0.0);
    }
}

void Mob::play_once(const std::string& clip, double seconds) {
    if (!player_ || !player_->has_clip(clip)) return;
    player_->play(clip, BLEND);
    player_->seek(0.0);
    // With a time given the clip gets exactly that long and idle follows. Otherwise it gets its
    // own length, read after play so that it belongs to this clip, and nothing follows unless a
    // role is asked for meanwhile.
    if (seconds > 0.0) {
        once_left_ = seconds;
        once_then_ = "idle";
    } else {
        once_left_ = player_->length();
        once_then_.clear();
    }
}

glm::vec3 Mob::cast_point() const {
    // The index applies to the bone's pose before the multiplication, so this carries only the
    // bone's origin into the world. Without a bone the spell leaves from a fixed height above the
    // mob.
    if (skeleton_ && cast_bone_index_ >= 0)
        return glm::vec3(skeleton_->global_transform() * skeleton_->bone_global_pose(cast_bone_index_)[3]);
    return global_position() + glm::vec3(0.0f, CAST_LIFT, 0.0f);
}

// ---------------------------------------------------------------- boss step

void Mob::boss_step_() {
    // The boss stops being solid while its target is in one of the PASS_STATES, and becomes solid
    // again only when the target is gone or clear of the body; sooner would trap the target inside
    // the cylinder. A dead boss is left out, because this would undo the empty layer die_ has set.
    if (!is_dead()) {
        Node3D* t = target.get();
        std::string st = foe::state_of(t);
        bool pass_state = std::find(PASS_STATES.begin(), PASS_STATES.end(), st) != PASS_STATES.end();
        if (pass_state) passing_ = true;
        else if (passing_ && (!t || ground_distance(t->global_position(), global_position()) > hit_radius + PASS_CLEAR))
            passing_ = false;
        std::uint32_t want = passing_ ? LAYER : (LAYER | SOLID_LAYER);
        if (collision_layer() != want) set_collision_layer(want);
    }
    if (sheen_mat_ && tree()) {
        // Moves the sine from -1..1 to 0..1, so the sheen swings between its low and high share of
        // boss_sheen.
        float b = 0.5f + 0.5f * std::sin(SHEEN_SPEED * static_cast<float>(tree()->time()));
        sheen_mat_->set_param("amount", boss_sheen * (SHEEN_PULSE_LOW + (SHEEN_PULSE_HIGH - SHEEN_PULSE_LOW) * b));
    }
}

// ---------------------------------------------------------------- mirroring

namespace {

// Keeps the entry short: 1.23456 is sent as 1.23.
double hundredths_(double v) { return std::round(v * 100.0) / 100.0; }

// Missing, not a number or not finite all give nothing, so the caller keeps the value it has.
std::optional<double> number_(const Json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Accepts whole numbers only, so 3.0 is refused. Unsigned values need their own branch, since they
// also count as integers; one above INT64_MAX is refused, where a cast would turn it negative.
std::optional<int64_t> whole_(const Json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end()) return std::nullopt;
    if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<int64_t>();
    if (it->is_number_unsigned() && it->get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX))
        return static_cast<int64_t>(it->get<uint64_t>());
    return std::nullopt;
}

}  // namespace

// The keys must stay in step with those apply_net reads. "h" and "H" differ only in case: current
// and maximum health. The state travels as its number in the enum.
Json Mob::net_state() const {
    const glm::vec3 p = global_position();
    Json j = Json::object();
    j["n"] = net_id;
    j["m"] = mob_id;
    j["l"] = level;
    j["k"] = boss_rank;
    j["p"] = Json::array({hundredths_(p.x), hundredths_(p.y), hundredths_(p.z)});
    j["r"] = hundredths_(rotation().y);
    j["h"] = hp;
    j["H"] = max_hp;
    j["s"] = static_cast<int>(state);
    j["by"] = killer_id;
    return j;
}

void Mob::apply_net(const Json& entry, const glm::vec3& offset) {
    if (!entry.is_object()) return;
    if (auto it = entry.find("p"); it != entry.end() && it->is_array() && it->size() == 3) {
        std::array<double, 3> v{};
        bool ok = true;
        for (std::size_t i = 0; i < 3; ++i) {
            const Json& c = (*it)[i];
            // Once ok is false it stays false, and a value is read only after its type was
            // checked. One bad coordinate drops the whole position, never just a part of it.
            ok = ok && c.is_number() && std::isfinite(c.get<double>());
            if (ok) v[i] = c.get<double>();
        }
        if (ok) {
            net_goal_ = glm::vec3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])) + offset;
            // Outside the tree the parent is not known yet: the goal is a place in the world,
            // so it is taken again as one when the mob enters.
            if (!is_inside_tree()) {
                set_position(*net_goal_);
                place_on_enter_ = true;
            }
        }
    }
    // Without a usable yaw the present one is kept.
    net_yaw_ = static_cast<float>(number_(entry, "r").value_or(rotation().y));
    if (!is_inside_tree()) set_rotation(glm::vec3(rotation().x, net_yaw_, rotation().z));
    net_seen = 0.0;
    // Death is final here: a late entry can neither bring the mob back nor run die_ a second time.
    if (is_dead()) return;
    // The maximum is read first and is at least 1, because the next lines clamp to it and divide
    // by it. An entry with "H" 100 and "h" 150 gives 100 of 100.
    max_hp = std::max<int64_t>(1, whole_(entry, "H").value_or(max_hp));
    hp = std::clamp<int64_t>(whole_(entry, "h").value_or(hp), 0, max_hp);
    if (nameplate) nameplate->set_health(static_cast<float>(hp) / static_cast<float>(max_hp));
    const auto s = whole_(entry, "s");
    // COWER has to stay the last value of State: it is the upper bound that keeps unknown numbers
    // from being cast.
    if (!s || *s < 0 || *s > static_cast<int64_t>(State::COWER)) return;
    const auto next = static_cast<State>(*s);
    if (next == State::DEAD) {
        auto by = entry.find("by");
        // Set before die_, so the killer is already in place when the death signals go out.
        killer_id = by != entry.end() && by->is_string() ? by->get<std::string>() : std::string();
        die_();
    } else if (next != state) {
        set_state(next);
    }
}

// Shows another copy's attack without dealing damage. A spell marks the ground first and brings up
// the thorns after the same delay, if the mob still exists by then.
void Mob::show_shot(const std::string& kind, const glm::vec3& point) {
    if (is_dead()) return;
    if (kind == "spell") {
        MobFx::warn_at(point, spell_radius, spell_delay, fx_color);
        if (!tree()) return;
        WeakRef<Mob> self(this);
        tree()->after(spell_delay, this, [self, point] {
            if (Mob* me = self.get()) MobFx::thorns(point, me->spell_radius, me->fx_color);
        });
        return;
    }
    // The bolt hangs under the mob's parent, so it does not turn or move with the shooter; the mob
    // itself serves only when it has no parent.
    Node* holder = parent() ? parent() : this;
    auto* bolt = holder->add_child(std::make_unique<Projectile>());
    bolt->harmless = true;
    bolt->remote_hits = false;
    // Launched with 0 damage, and allowed 1.3 times the attack range: a mob that shoots from up to
    // 10 away gets a bolt with a range of 13.
    bolt->launch(cast_point(), point, 0, this, projectile_speed, attack_range * 1.3f, fx_color);
}

}  // namespace virla
