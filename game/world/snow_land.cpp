/*
 * Runs a snowy valley that stays unbuilt until the camera, a saved position or a trip needs it.
 * build fills it in a single pass, while process follows the camera to switch snowfall, snowy
 * light and outside grass, keeps the player within the rim and advances the white travel veil. The
 * static travel call reaches the live node through instance, and travel_ merely starts the veil;
 * the move itself happens in process once the veil is opaque. Layout code works in coordinates
 * local to CENTER, where the node is placed on entering the tree, whereas contains and in_refuge
 * take world points.
 */
#include "game/world/snow_land.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "core/util/log.h"
#include "engine/nav/navigation.h"
#include "engine/physics/collision_object.h"
#include "engine/render/particles.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "game/camera/game_camera.h"
#include "game/character/character_model.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_spawner.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/scenery/day_night.h"
#include "game/scenery/grass_field.h"
#include "game/scenery/horizon.h"
#include "game/scenery/scatter.h"
#include "game/services/data_registry.h"
#include "game/services/i18n.h"
#include "game/services/sfx.h"
#include "game/vfx/fire_batch.h"
#include "game/vfx/fx_kit.h"
#include "game/world/snow_portal.h"
#include "game/services/ground_math.h"

namespace virla {

namespace {
constexpr float TAU = 6.28318530718f;
// Both are compared with summed process deltas. Alpha climbs from 0 to 1 over the first and falls
// back over the second, so at t = 0.15 of the fade in it is 0.5.
constexpr double VEIL_IN = 0.3, VEIL_OUT = 0.9;


// Searches depth first and tests n itself before its children, so with duplicate names the one met
// earliest in tree order wins. Gives null when nothing matches.
Node* find_named(Node* n, std::string_view name) {
    if (n->name() == name) return n;
    for (const auto& c : n->children())
        if (Node* f = find_named(c.get(), name)) return f;
    return nullptr;
}

// Calls f on n and its descendants that are a T, parent before child. The child lists are being
// iterated while f runs, so f must not add or remove nodes there.
template <class T, class F>
void each(Node* n, F&& f) {
    if (auto* t = dynamic_cast<T*>(n)) f(t);
    for (const auto& c : n->children()) each<T>(c.get(), f);
}

std::shared_ptr<StandardMaterial> toon(Color c) {
    auto m = StandardMaterial::make(c);
    m->diffuse_mode = StandardMaterial::Diffuse::TOON;
    m->specular_mode = StandardMaterial::Specular::DISABLED;
    m->rim_enabled = true;
    m->rim = 0.25f;
    return m;
}
}  // namespace

SnowLand* SnowLand::instance = nullptr;

SnowLand::SnowLand(std::string name) : Node3D(std::move(name)) {}

// The comparison matters when a second land has entered the tree since: instance then points to
// that one and must survive the death of this one.
SnowLand::~SnowLand() {
    if (instance == this) instance = nullptr;
}

bool SnowLand::contains(const glm::vec3& p) { return WorldAreas::in_valley(p); }

// Takes a world point. The margin widens the circle, and a point exactly on the widened edge
// counts as outside.
bool SnowLand::in_refuge(const glm::vec3& p, float margin) { return ground::distance(p, CENTER) < CAMP_RADIUS + margin; }

glm::vec3 SnowLand::respawn_point(const glm::vec3& p, const glm::vec3& village_point) {
    return WorldAreas::respawn_point(p, village_point);
}

void SnowLand::travel(bool to_valley) {
    if (instance) instance->travel_(to_valley);
}

// Seeds differ from row to row (401 to 405, 421 to 425, 441 to 445, 461 to 463, 480). Two rows
// sharing a seed and radii would draw the same candidate points and pile their models on each
// other, so give a new row a seed of its own.
std::vector<SnowLand::ForestRow> SnowLand::forest_rows() {
    std::vector<ForestRow> rows;
    const std::string nature = NATURE;
    for (int i = 1; i <= 5; ++i)
        rows.push_back({"Pinos" + std::to_string(i), nature + "Pine_" + std::to_string(i) + ".gltf", uint64_t(400 + i), 26, 26, 100, 1.0f,
                        1.6f, 1.5f, true, 0.5f, true});
    for (int i = 1; i <= 5; ++i)
        rows.push_back({"PinosLejos" + std::to_string(i), nature + "Pine_" + std::to_string(i) + ".gltf", uint64_t(420 + i), 34, 100,
                        175, 1.3f, 2.1f, 0.0f, true, 0.0f, true});
    for (int i = 1; i <= 5; ++i)
        rows.push_back({"Secos" + std::to_string(i), nature + "DeadTree_" + std::to_string(i) + ".gltf", uint64_t(440 + i), 7, 30, 110,
                        1.0f, 1.5f, 1.0f, false, 0.4f, true});
    for (int i = 1; i <= 3; ++i)
        rows.push_back({"Piedras" + std::to_string(i), nature + "Rock_Medium_" + std::to_string(i) + ".gltf", uint64_t(460 + i), 14, 20,
                        105, 0.9f, 1.8f, 1.0f, false, 0.7f, false});
    rows.push_back({"Arbustos", nature + "Bush_Common.gltf", 480, 40, 18, 100, 0.8f, 1.3f, 0.5f, false, 0.0f, false});
    return rows;
}

// Takes a point local to the valley centre and keeps three zones clear: the camp circle, a lane
// along +z from the camp, and a circle around each spawn. The margin widens the lane sideways but
// does not lengthen it: with margin 1.5, x = 5 at z = 20 is refused because 5 < 5.5, while z = 32
// is already past the lane.
bool SnowLand::spot_free(const glm::vec3& p, float margin) {
    const float ground = glm::length(glm::vec2(p.x, p.z));
    if (ground < CAMP_RADIUS + 4.0f + margin) return false;
    if (std::abs(p.x) < 4.0f + margin && p.z > 0.0f && p.z < 32.0f) return false;
    for (const Spawn& s : SPAWNS)
        if (glm::length(glm::vec2(p.x - s.x, p.z - s.z)) < s.radius + 4.0f + margin) return false;
    return true;
}

// Draws candidates and drops those spot_free refuses, giving up after 30 tries per wanted item. A
// row of 26 gets at most 780 tries, so a crowded ring yields fewer items instead of looping
// forever.
std::vector<glm::mat4> SnowLand::forest_spots(const ForestRow& row) {
    std::vector<glm::mat4> out;
    EffectRandom rng(row.seed);
    for (int t = 0; t < row.count * 30 && static_cast<int>(out.size()) < row.count; ++t) {
        const float angle = rng.unit() * TAU;
        // Drawing the squared radius evenly and taking its root spreads items evenly over the
        // area; drawing the radius directly would crowd the inner edge. Between 10 and 20, the
        // middle draw is 250, giving about 15.8 and not 15.
        const float r = std::sqrt(rng.range(row.min_radius * row.min_radius, row.max_radius * row.max_radius));
        const glm::vec3 spot(std::sin(angle) * r, 0.0f, std::cos(angle) * r);
        // A refused spot uses two random draws and an accepted one four, so changing a clearing or
        // a margin also moves the items that come after it in the row.
        if (!spot_free(spot, row.margin)) continue;
        const float yaw = rng.unit() * TAU;
        const float scale = rng.range(row.min_scale, row.max_scale);
        glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), spot), yaw, glm::vec3(0, 1, 0));
        out.push_back(glm::scale(m, glm::vec3(scale)));
    }
    return out;
}

// Prefers a node named "Player" and falls back to the first node in the "player" group. The tree
// is searched again on each call, so no pointer is kept across a change of player. Null when
// outside the tree or when neither exists.
Node* SnowLand::player() const {
    if (!is_inside_tree()) return nullptr;
    Node* root = tree()->root();
    if (Node* p = find_named(root, "Player")) return p;
    Node* found = nullptr;
    each<Node>(root, [&](Node* n) {
        if (!found && n->is_in_group("player")) found = n;
    });
    return found;
}

// The node named "GameCamera" wins even while another camera is current, so a temporary camera
// does not decide whether the valley counts as entered.
Camera3D* SnowLand::camera() const {
    if (!is_inside_tree()) return nullptr;
    Node* root = tree()->root();
    if (auto* c = dynamic_cast<Camera3D*>(find_named(root, "GameCamera"))) return c;
    return Camera3D::current_in(root);
}

void SnowLand::enter_tree() {
    instance = this;
    set_position(CENTER);
    // The lambda captures nothing and calls a static function, so the hook does not depend on this
    // object's lifetime.
    Mob::refuge_test = [](const glm::vec3& p, float margin) { return in_refuge(p, margin); };
}

void SnowLand::ready() {
    // A game saved in the valley needs its floor before the first process call, when the camera
    // may not have reached the valley yet.
    if (saved_position && contains(*saved_position)) build();
}

// The refuge hook is cleared under the same check as instance, so a newer land keeps its own. The
// snowy look is reset in either case, because process will no longer do it.
void SnowLand::exit_tree() {
    if (instance == this) {
        instance = nullptr;
        Mob::refuge_test = nullptr;
    }
    DayNight::set_snowy(0.0f);
}

// Acts on a change of state alone, so the tree walk is not repeated each frame. Grass fields that
// were already hidden are left out of the list, and leaving the valley therefore does not reveal
// them.
void SnowLand::set_inside_(bool inside) {
    if (inside == inside_) return;
    inside_ = inside;
    if (inside) {
        hidden_fields_.clear();
        each<GrassField>(tree()->root(), [&](GrassField* g) {
            if (!is_ancestor_of(g) && g->visible()) {
                g->hide();
                hidden_fields_.push_back(g);
            }
        });
    } else {
        for (Node3D* g : hidden_fields_) g->show();
        hidden_fields_.clear();
    }
}

void SnowLand::process(double delta) {
    Camera3D* cam = camera();
    const bool inside = cam && contains(cam->global_position());
    // Covers a camera that gets here without the veil. Building comes before the steps below, so
    // the new snowfall starts emitting in this same frame.
    if (inside && !built_) build();
    DayNight::set_snowy(inside ? 1.0f : 0.0f);
    set_inside_(inside);
    auto* body = dynamic_cast<Node3D*>(player());
    if (snowfall_) {
        snowfall_->set_emitting(inside);
        if (inside) {
            const glm::vec3 over = body ? body->global_position() : cam->global_position();
            snowfall_->set_global_position(over + glm::vec3(0, 9, 0));
        }
    }
    if (inside && body) {
        glm::vec3 p = body->global_position();
        // Pulls a body beyond the rim back along its own direction and leaves its height alone.
        // With a radius of 105, an offset of (126, 0) becomes (105, 0). The length is above the
        // radius here, so normalize does not divide by zero.
        glm::vec2 off(p.x - CENTER.x, p.z - CENTER.z);
        if (glm::length(off) > VALLEY_RADIUS) {
            off = glm::normalize(off) * VALLEY_RADIUS;
            body->set_global_position({CENTER.x + off.x, p.y, CENTER.z + off.y});
        }
    }
    // The veil: fade in, carry the traveller, one frame, fade out, gone.
    if (veil_) {
        // Relies on travel_ having added the ColorRect as the veil's first child.
        auto* rect = static_cast<ColorRect*>(veil_->child(0));
        // The veil's clock and phase live as text in its own metadata, so replacing the veil also
        // restarts them. travel_ sets no "t"; the default of 0 starts the clock.
        const double t = std::stod(veil_->get_meta("t", "0")) + delta;
        const std::string phase = veil_->get_meta("phase");
        veil_->set_meta("t", std::to_string(t));
        if (phase == "in") {
            rect->color.a = static_cast<float>(std::min(1.0, t / VEIL_IN));
            if (t >= VEIL_IN) {
                const bool to_valley = veil_->get_meta("to") == "valley";
                // Must come before the teleport, so that the floor is there when the traveller
                // lands. The long first build also happens behind the opaque veil.
                if (to_valley) build();
                const glm::vec3 to = (to_valley ? CENTER + ARRIVAL : village_return) + glm::vec3(0, 0.1f, 0);
                if (auto* p = dynamic_cast<Player*>(player())) {
                    p->teleport(to);
                    if (to_valley && p->model) p->model->set_rotation({0.0f, 3.14159265f, 0.0f});
                } else if (auto* b = dynamic_cast<Node3D*>(player())) {
                    b->set_global_position(to);
                    if (to_valley) b->set_rotation({b->rotation().x, 3.14159265f, b->rotation().z});
                }
                const std::string note = to_valley ? I18n::t("Valle de la Escarcha: el Refugio es zona segura") : I18n::t("De vuelta en la aldea");
                // A set arrived hook replaces both the note and the camera snap, so it has to
                // bring the camera along itself. The rim clamp above follows the camera: were it
                // still in the valley next frame, a player just sent to the village would be
                // pulled back to the rim.
                if (arrived) {
                    arrived(player(), note);
                } else {
                    if (auto* p = dynamic_cast<Player*>(player()); p && p->combat) p->combat->say(note);
                    if (auto* cam = dynamic_cast<GameCamera*>(camera())) cam->snap();
                }
                log::info(std::string("[valle] ") + (to_valley ? "entra al Valle de la Escarcha" : "vuelve a la aldea"));
                // Released at landing and not at the end of the fade, so a new trip may begin
                // while the veil is still clearing.
                travelling_ = false;
                veil_->set_meta("phase", "hold");
                veil_->set_meta("t", "0");
            }
        } else if (phase == "hold") {
            // The delta after landing can include the time build took. With a build of one second,
            // a fade started at landing would pass 0.9 at once and the veil would vanish in a
            // jump; this phase absorbs that delta and restarts the clock.
            veil_->set_meta("phase", "out");
            veil_->set_meta("t", "0");
        } else {
            rect->color.a = static_cast<float>(std::max(0.0, 1.0 - t / VEIL_OUT));
            if (t >= VEIL_OUT) {
                veil_->queue_free();
                veil_ = nullptr;
            }
        }
    }
}

// Ignored without a player, during the fade in of another trip, or for a dead player. A set
// player_is_dead hook decides alone; without it, a body that is not a Player counts as alive.
void SnowLand::travel_(bool to_valley) {
    Node* body = player();
    if (!body || travelling_) return;
    auto* local = dynamic_cast<Player*>(body);
    if (player_is_dead ? player_is_dead(body) : local && local->is_dead()) return;
    travelling_ = true;
    // This can only be a veil that is holding or fading out, since travelling_ blocks a second
    // trip during the fade in.
    if (veil_) veil_->queue_free();
    veil_ = make_child<CanvasLayer>("Velo", VEIL_LAYER);
    auto* rect = veil_->make_child<ColorRect>("Blanco", Color(VEIL.r, VEIL.g, VEIL.b, 0.0f));
    rect->set_anchors_preset(LayoutPreset::FULL_RECT);
    rect->set_mouse_filter(MouseFilter::IGNORE);
    veil_->set_meta("phase", "in");
    veil_->set_meta("to", to_valley ? "valley" : "village");
    if (Sfx::instance) Sfx::instance->play("cast");
}

// Puts a kit model so that its lowest point touches the height of at, optionally with a box body.
// Returns null when the model cannot be instantiated, so callers using the result must check it.
Node3D* SnowLand::place_prop_(Node3D* parent, const std::string& model, const glm::vec3& at, float yaw_deg, bool collide, float scale) {
    std::unique_ptr<Node3D> m = art::ArtRegistry::instantiate(std::string(KIT) + model);
    if (!m) return nullptr;
    Node3D* prop = parent->add_child(std::move(m));
    prop->set_scale(glm::vec3(scale));
    prop->set_rotation({0.0f, glm::radians(yaw_deg), 0.0f});
    // Rest the lowest point on the ground.
    Aabb box;
    bool any = false;
    each<MeshInstance3D>(prop, [&](MeshInstance3D* mi) {
        if (!mi->mesh) return;
        glm::mat4 rel(1.0f);
        // Gathers the transforms from the mesh up to, but not including, prop. The merged box is
        // therefore in prop's own unscaled space, and scale has to be multiplied in by hand below.
        for (Node* n = mi; n && n != prop; n = n->parent())
            if (n->is_3d()) rel = static_cast<Node3D*>(n)->transform() * rel;
        const Aabb b = mi->mesh->aabb().transformed(rel);
        box = any ? box.merged(b) : b;
        any = true;
    });
    // A model whose lowest point is at -0.5, placed at scale 2, is raised by 1.
    const float lift = any ? -box.position.y * scale : 0.0f;
    prop->set_position(at + glm::vec3(0, lift, 0));
    if (collide && any) {
        // The body is a sibling of the prop and not its child, so the prop's scale and lift do not
        // reach it. The shape is sized in final units and raised by half its height to stand on
        // at.
        auto* body = parent->make_child<StaticBody3D>(prop->name() + "Cuerpo");
        body->set_position(at);
        body->set_rotation({0.0f, glm::radians(yaw_deg), 0.0f});
        const glm::vec3 size = box.size * scale * glm::vec3(0.9f, 1.0f, 0.9f);
        auto* shape = body->make_child<CollisionShape3D>("Caja", Shape3D::box(size));
        shape->set_position({box.center().x * scale, size.y * 0.5f, box.center().z * scale});
    }
    return prop;
}

void SnowLand::build_refuge_(Node3D* parent) {
    auto* camp = parent->make_child<Node3D>("Refugio");
    place_prop_(camp, "campfire.gltf", {0, 0, 0}, 0, false, 1.0f);
    auto fire = std::make_unique<Campfire>();
    fire->set_name("Fogata");
    fire->set_position({0, 0.1f, 0});
    camp->add_child(std::move(fire));
    place_prop_(camp, "bench_02.gltf", {2.5f, 0, 0}, 90, false);
    place_prop_(camp, "bench_02.gltf", {-2.5f, 0, 0}, 90, false);
    place_prop_(camp, "bench_02.gltf", {0, 0, -2.5f}, 0, false);
    auto portal = std::make_unique<SnowPortal>("PortalALaAldea");
    portal->to_valley = false;
    portal->set_position(RETURN_PORTAL);
    camp->add_child(std::move(portal));
    std::vector<glm::vec3> tops;
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec3 at = RETURN_PORTAL + glm::vec3(3.3f * side, 0, 0.6f);
        if (Node3D* b = place_prop_(camp, "brazier_04.gltf", at, 0, true)) {
            const float lift = b->position().y;
            float model_top = 0.0f;
            each<MeshInstance3D>(b, [&](MeshInstance3D* mi) {
                if (mi->mesh) model_top = std::max(model_top, mi->mesh->aabb().end().y);
            });
            // Flames sit just under the rim of the bowl. KIT_SCALE must match the scale
            // place_prop_ uses when none is passed, or the fire floats above the brazier or sinks
            // into it.
            tops.push_back(at + glm::vec3(0, lift + model_top * KIT_SCALE - 0.08f, 0));
        }
    }
    if (!tops.empty()) {
        if (auto fires = FireBatch::create("brazier", tops)) {
            fires->set_name("Braseros");
            camp->add_child(std::move(fires));
        }
    }
    // Yaw in degrees that turns a prop's local +z toward the campfire at the origin. For the
    // cottage at (-9.6, -2.5) it is atan2(9.6, 2.5), about 75 degrees.
    auto facing = [](float x, float z) { return glm::degrees(std::atan2(-x, -z)); };
    place_prop_(camp, "house_cottage.gltf", {-9.6f, 0, -2.5f}, facing(-9.6f, -2.5f), true);
    place_prop_(camp, "watchtower_wood_01.gltf", {9.4f, 0, -4.0f}, facing(9.4f, -4.0f), true);
    place_prop_(camp, "crate_01.gltf", {-6.3f, 0, 3.4f}, 20, true);
    place_prop_(camp, "barrel_01.gltf", {-7.1f, 0, 4.6f}, 0, true);
    place_prop_(camp, "sack_01.gltf", {-5.4f, 0, 4.5f}, 60, true);
    place_prop_(camp, "cart_02.gltf", {6.8f, 0, 4.2f}, -35, true);
    place_prop_(camp, "hay_01.gltf", {7.6f, 0, 1.6f}, 10, true);
    place_prop_(camp, "flag_05.gltf", {-3.6f, 0, -10.5f}, 0, false);
    place_prop_(camp, "signpost_03.gltf", {4.2f, 0, 12.9f}, 200, true);
    auto* sign = camp->make_child<Label3D>("Letrero");
    sign->set_text(I18n::t("Refugio de la Escarcha") + "\n(" + I18n::t("zona segura") + ")");
    sign->set_modulate(Color(0.8f, 0.93f, 1.0f, 1.0f));
    sign->set_position({4.2f, 2.6f, 12.9f});
    // The fence ring, open toward the arrival point.
    auto fence = art::ArtRegistry::instantiate(std::string(KIT) + "fence_v01_01.gltf");
    // This instance serves for measuring and is not added to the tree; place_prop_ creates the
    // pieces that are shown.
    if (fence) {
        float width = 0.0f;
        each<MeshInstance3D>(fence.get(), [&](MeshInstance3D* mi) {
            if (mi->mesh) width = std::max(width, mi->mesh->aabb().size.x);
        });
        // The floor of 0.5 keeps the division below valid when no mesh gives a width, and limits
        // the number of pieces.
        const float length = std::max(0.5f, width * KIT_SCALE);
        // Rounding up makes neighbours overlap slightly instead of leaving holes. For example, a
        // radius of 14 with pieces 2 long gives 87.96 / 2, so 44 pieces.
        const int pieces = static_cast<int>(std::ceil(TAU * FENCE_RADIUS / length));
        auto* ring = camp->make_child<Node3D>("Cerca");
        for (int i = 0; i < pieces; ++i) {
            // The half step puts piece centres evenly on both sides of angle 0, which is +z, so
            // the opening is symmetric.
            const float a = TAU * (i + 0.5f) / pieces;
            float off = std::fmod(glm::degrees(a), 360.0f);
            // Folds the angle into its distance from +z, so 350 degrees becomes 10. FENCE_GAP is
            // thus half the width of the opening.
            off = std::min(off, 360.0f - off);
            if (off < FENCE_GAP) continue;
            place_prop_(ring, "fence_v01_01.gltf", glm::vec3(std::sin(a), 0, std::cos(a)) * FENCE_RADIUS, glm::degrees(a), false);
        }
    }
}

void SnowLand::build() {
    if (built_) return;
    // Set before the work starts, so later calls from ready, process or a trip return at once.
    built_ = true;
    ++build_count_;
    const auto start = std::chrono::steady_clock::now();
    // Ground and floor.
    auto snow = ShaderMaterial::make(Shader::load(SNOW_SHADER));
    snow->name = "snow_ground";
    auto* ground = make_child<MeshInstance3D>("Nieve");
    Surface plane = primitives::plane(760, 760, 38);
    plane.material = snow;
    ground->mesh = Mesh::from_surface(std::move(plane));
    ground->cast_shadow = false;
    auto* floor = make_child<StaticBody3D>("Piso");
    floor->set_collision_layer(1);
    // A box 1 high centred at -0.5 has its top at height 0, level with the snow plane and the
    // navigation mesh.
    floor->make_child<CollisionShape3D>("Caja", Shape3D::box({520, 1, 520}))->set_position({0, -0.5f, 0});
    // Mountains.
    auto mountains = std::make_unique<Horizon>("Montañas");
    mountains->ground_material = snow;
    // The slopes begin 8 beyond the rim where process stops the player, so the flat floor is
    // enough for walking.
    mountains->hill_start = VALLEY_RADIUS + 8.0f;
    mountains->hill_end = 200;
    mountains->hill_height = 13;
    mountains->hill_variation = 7;
    mountains->near_ridge = {265, 34, 22, 4.6f};
    mountains->far_ridge = {335, 64, 36, 1.8f};
    Horizon* h = add_child(std::move(mountains));
    if (auto* m = h->get_node_as<MeshInstance3D>("Mountains"))
        std::static_pointer_cast<ShaderMaterial>(m->mesh->surface(0).material)->set_param("snow_line", 16.0f);
    // Forest.
    auto covered = toon(SNOWY_ROCK);
    for (const ForestRow& row : forest_rows()) {
        auto s = std::make_unique<Scatter>(row.name);
        s->source = row.model;
        s->placements = forest_spots(row);
        s->cast_shadow = false;
        s->collision_radius = row.collision;
        s->fade_near_camera = row.tree;
        s->visible_distance = row.tree ? 170.0f : 90.0f;
        s->cell_size = row.tree ? 48.0f : 24.0f;
        if (row.frost) {
            s->wind_sway = TREE_SWAY;
            s->rounded_leaves = TREE_ROUNDED;
            s->leaf_tint = FROST;
        }
        // The settings go in before add_child, and the loop below counts on Scatter having made
        // its mesh children by the time it returns. Rows that are not trees then share one snowy
        // material in place of their own.
        Scatter* sc = add_child(std::move(s));
        if (!row.tree)
            for (const auto& c : sc->children())
                if (auto* mi = dynamic_cast<MultiMeshInstance3D*>(c.get())) mi->material_override = covered;
    }
    build_refuge_(this);
    // Navigation: a flat square of 2 × 105 + 12 m, 6 × 6 pieces.
    auto* nav = make_child<NavRegion3D>("Navegacion");
    {
        // 105 + 6 gives 111, so the square is 222 wide and each piece 37. It is one flat sheet
        // with no holes cut for props.
        const float half = VALLEY_RADIUS + 6.0f;
        const int n = 6;
        std::vector<glm::vec3> verts;
        std::vector<std::vector<int>> polys;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) verts.push_back({-half + 2 * half * i / n, 0, -half + 2 * half * j / n});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // Index of the piece's corner in rows of n + 1 vertices. For j = 1, i = 2 it is 9,
                // and the polygon is 9, 16, 17, 10. Neighbours reuse the same indices and so share
                // whole edges.
                const int a = j * (n + 1) + i;
                polys.push_back({a, a + n + 1, a + n + 2, a + 1});
            }
        const std::string err = nav->build_from_polygons(verts, polys);
        if (!err.empty()) log::warning("[valle] " + err);
    }
    // Spawners.
    DataRegistry* reg = DataRegistry::instance;
    for (const Spawn& row : SPAWNS) {
        // A missing registry or unknown mob costs just this spawner; the rest of the valley is
        // still built.
        if (!reg || !reg->mobs.get(row.mob)) {
            log::warning(std::string("[valle] no existe el enemigo '") + row.mob + "' en data/mobs.json");
            continue;
        }
        // Each spawner added raises child_count, which gives the next one a different name.
        auto sp = std::make_unique<MobSpawner>("Escarcha" + std::to_string(child_count()));
        sp->mob_id = row.mob;
        sp->count = row.count;
        sp->radius = row.radius;
        sp->level_min = row.level_min;
        sp->level_max = row.level_max;
        sp->set_position({row.x, 0, row.z});
        add_child(std::move(sp));
    }
    // Snowfall.
    auto flakes = std::make_unique<CpuParticles3D>("Nevada");
    ParticleSystem& ps = flakes->system;
    ps.amount = 700;
    ps.lifetime = 9.0f;
    // Equal to the lifetime, so the air is already full of flakes when the snow first shows.
    ps.preprocess = 9.0f;
    // Flakes stay in world space, so those already falling do not slide along when process moves
    // the emitter with the player.
    ps.local_coords = false;
    ps.shape = ParticleSystem::Shape::BOX;
    ps.box_extents = {24, 0.5f, 24};
    ps.direction = {0, -1, 0};
    ps.spread = 18;
    ps.velocity_min = 0.7f;
    ps.velocity_max = 1.2f;
    ps.gravity = {0.35f, -0.2f, 0.15f};
    ps.scale_min = 0.6f;
    ps.scale_max = 1.5f;
    ps.color = Color(1, 1, 1, 0.9f);
    Surface quad = primitives::quad(0.08f, 0.08f);
    auto flake = StandardMaterial::make(Color(1.0f));
    flake->albedo_texture = FxKit::make_dot_texture(32);
    flake->transparency = StandardMaterial::Transparency::ALPHA;
    flake->unshaded = true;
    flake->billboard = StandardMaterial::Billboard::PARTICLES;
    flake->vertex_color_use_as_albedo = true;
    quad.material = flake;
    flakes->mesh = Mesh::from_surface(std::move(quad));
    flakes->cast_shadow = false;
    snowfall_ = add_child(std::move(flakes));
    // Detaches the emitter from the land's transform, as process places it in world coordinates
    // above the player or camera.
    snowfall_->set_as_top_level(true);
    snowfall_->set_emitting(inside_);
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    char line[96];
    std::snprintf(line, sizeof line, "[valle] el Valle de la Escarcha, armado en %ld ms", ms);
    log::info(line);
}

}  // namespace virla
