/*
 * Places the camera each frame by easing its current yaw, pitch, distance and look point towards
 * goals. Input mostly changes those goals, and the easing in place_ makes the change visible. The
 * order inside step matters: frame_boss_ works out the boss weight and distance that place_ blends
 * in, and update_occluders_ casts its rays from the position place_ has just set. Hidden scenery
 * is tracked in two lists that change together: the models now hidden and the override each of
 * their meshes had before.
 */
#include "game/camera/game_camera.h"
#include "game/camera/player_reveal.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/services/settings.h"
#include "game/services/debug_overlay.h"
#include "game/vfx/fx_kit.h"
#include "game/services/ground_math.h"

namespace virla {

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;

using ground::flat;

float lerpf(float a, float b, float t) { return a + (b - a) * t; }

// Lands exactly on the goal instead of approaching it forever, so a weight fading out really
// reaches 0 and the tests against 0 hold.
float move_toward(float from, float to, float step) {
    if (std::abs(to - from) <= step) return to;
    return from + (to > from ? step : -step);
}

// Draws nothing but keeps the depth-only shadow pass: scenery that hides the player.
const MaterialPtr& see_through_material() {
    // One shared instance: comparing against this pointer is how a mesh is recognised as hidden.
    static MaterialPtr m = [] {
        auto shader = Shader::from_source("game/camera/see_through",
                                          "#fragment\nvoid fragment_main(inout SurfaceOut s) { discard; }\n");
        return std::static_pointer_cast<Material>(ShaderMaterial::make(shader));
    }();
    return m;
}

using Overrides = std::vector<std::pair<WeakRef<GeometryInstance3D>, MaterialPtr>>;

// Hides a model (shadows only), noting each mesh's own override so that it comes back.
void set_see_through(Node* node, Overrides& own) {
    // Skipping a mesh that is already hidden keeps the see-through material from being noted as
    // its own override, which would leave it invisible for good.
    if (auto* g = dynamic_cast<GeometryInstance3D*>(node); g && g->material_override != see_through_material()) {
        own.emplace_back(g, g->material_override);
        g->material_override = see_through_material();
    }
    for (const auto& child : node->children()) set_see_through(child.get(), own);
}

// Draws a model normally again, each mesh with the override it had before it was hidden.
void show_again(Node* node, Overrides& own) {
    if (auto* g = dynamic_cast<GeometryInstance3D*>(node); g && g->material_override == see_through_material()) {
        // Cleared first, so a mesh with no noted override still draws normally.
        g->material_override = nullptr;
        for (auto it = own.begin(); it != own.end(); ++it)
            if (it->first.get() == g) {
                g->material_override = it->second;
                own.erase(it);
                break;
            }
    }
    for (const auto& child : node->children()) show_again(child.get(), own);
}

}  // namespace

// Gives null for a null body, one without the meta, or a node that is not a Node3D; the caller
// then has nothing to hide.
Node3D* GameCamera::occluder_visual(const CollisionObject3D* body) {
    if (!body || !body->has_meta("visual")) return nullptr;
    return dynamic_cast<Node3D*>(body->get_node(body->get_meta("visual")));
}

GameCamera::GameCamera(std::string name) : Camera3D(std::move(name)) {
    shake_allowed = [] { return !Settings::instance || Settings::instance->get_bool("camera_shake", true); };
}

void GameCamera::ready() {
    // The lens's starting angle becomes the far field of view, so it must be read before place_
    // changes the lens.
    far_fov_ = lens.fov_degrees;
    cur_yaw_ = yaw_deg;
    cur_distance_ = distance;
    cur_pitch_ = pitch_for(distance);
    if (Node3D* t = target.get())
        look_ = t->global_position() + glm::vec3(0.0f, focus_height_for(distance), 0.0f);
    // A zero delta means full weight in place_, so the first frame starts at its goals with no
    // swing.
    place_(0.0);
    // The world's view of where the player stands on screen rides with the camera.
    if (!find_child("PlayerReveal")) make_child<PlayerReveal>("PlayerReveal");
}

// 0 at the nearest distance, 1 at the farthest: by default 12 gives 8.5 / 18.5, about 0.46. An
// empty range gives 0 instead of dividing by zero.
float GameCamera::zoom_ratio(float d) const {
    const float span = max_distance - min_distance;
    if (span <= 0.0f) return 0.0f;
    return std::clamp((d - min_distance) / span, 0.0f, 1.0f);
}

// An exponent below 1 tilts the view up early in the zoom: at distance 12 the ratio 0.46 becomes
// about 0.62, a pitch near 38 degrees.
float GameCamera::pitch_for(float d) const {
    return lerpf(near_pitch_deg, far_pitch_deg, std::pow(zoom_ratio(d), pitch_curve));
}

float GameCamera::focus_height_for(float d) const {
    if (showcase_on) return far_focus_height;
    return lerpf(near_focus_height, far_focus_height, fx::smoothstep(0.0f, 0.5f, zoom_ratio(d)));
}

float GameCamera::boss_framing() const { return showcase_on ? 0.0f : boss_weight_; }

void GameCamera::set_showcase(bool on) {
    // Only the switch from off to on takes the current yaw, so the orbit starts where the camera
    // is and a repeated call doesn't restart it.
    if (on && !showcase_on) showcase_yaw_ = cur_yaw_;
    showcase_on = on;
    DebugOverlay::set_value("Cámara", std::string(on ? "vitrina" : "juego"));
}

// Only the look point jumps; yaw, pitch and distance go on easing.
void GameCamera::snap() {
    if (Node3D* t = target.get())
        look_ = t->global_position() + glm::vec3(0.0f, focus_height_for(cur_distance_), 0.0f);
}

void GameCamera::shake(float strength) {
    if (shake_allowed && !shake_allowed()) return;
    // Taking the larger value keeps a weak shake from cutting a strong one short, and repeated
    // shakes from adding up.
    shake_ = std::max(shake_, strength);
}

// A positive amount moves away. Which value changes depends on what sets the distance at the
// moment: the showcase, a boss or the player.
void GameCamera::zoom(float amount) {
    if (showcase_on) {
        showcase_distance = std::clamp(showcase_distance + amount * 0.5f, showcase_min_distance, showcase_max_distance);
        return;
    }
    // While a boss holds the camera farther out than the player's distance, changing that distance
    // would not show, so the boss factor changes instead: 1.5 at boss distance 15 adds 0.1.
    if (boss_weight_ > 0.0f && boss_distance_ > distance) {
        boss_zoom_ = std::clamp(boss_zoom_ + amount / std::max(boss_distance_, 1.0f), boss_zoom_min, boss_zoom_max);
        return;
    }
    // Steps shrink close up: a step of 1.5 moves 0.75 at the nearest distance and the full 1.5 at
    // the farthest.
    distance = std::clamp(distance + amount * lerpf(0.5f, 1.0f, zoom_ratio(distance)), min_distance, max_distance);
}

void GameCamera::unhandled_input(InputEvent& event) {
    if (event.is_action_pressed("toggle_showcase")) {
        set_showcase(!showcase_on);
        return;
    }
    if (event.is_action_pressed("zoom_in")) {
        zoom(-zoom_step);
        return;
    }
    if (event.is_action_pressed("zoom_out")) {
        zoom(zoom_step);
        return;
    }
    if (event.is_action_pressed("camera_orbit")) {
        orbiting_ = true;
        return;
    }
    if (event.is_action_released("camera_orbit")) {
        orbiting_ = false;
        return;
    }
    if (event.type == InputEventType::PAN) {
        // The larger axis wins, so one slanted swipe doesn't zoom and turn together.
        if (std::abs(event.delta.y) > std::abs(event.delta.x))
            zoom(event.delta.y * zoom_step * 0.5f);
        else if (!showcase_on)
            yaw_offset_ -= event.delta.x * orbit_sensitivity * 30.0f;
        return;
    }
    if (event.type == InputEventType::MAGNIFY) {
        // A factor above 1 comes closer: 1.1 gives -0.9 with the default step.
        zoom((1.0f - event.factor) * zoom_step * 6.0f);
        return;
    }
    if (event.is_mouse_motion() && orbiting_ && !showcase_on) {
        yaw_offset_ -= event.relative.x * orbit_sensitivity;
        pitch_offset_ = std::clamp(pitch_offset_ + event.relative.y * orbit_sensitivity * 0.5f, -orbit_pitch_range,
                                   orbit_pitch_range);
    }
}

void GameCamera::frame_boss_(double delta) {
    const float dt = static_cast<float>(delta);
    Node3D* t = target.get();
    Mob* best = nullptr;
    float best_score = 0.0f, best_near = 0.0f;
    if (!showcase_on && t && tree()) {
        for (Node* n : tree()->nodes_in_group("mobs")) {
            auto* m = dynamic_cast<Mob*>(n);
            if (!m || m->is_dead() || !m->is_boss()) continue;
            const float gap = glm::length(flat(m->global_position() - t->global_position())) - m->hit_radius;
            // Measured from the boss's edge: 1 up to 12 units away by default, falling to 0 at 24.
            const float nearness = 1.0f - fx::smoothstep(boss_frame_range, 2.0f * boss_frame_range, gap);
            const float score = nearness * m->model_top;
            // The best score starts at 0, so a boss out of range is not chosen; among those in
            // range, height can outweigh closeness.
            if (score > best_score) {
                best_score = score;
                best = m;
                best_near = nearness;
            }
        }
    }
    boss_framed_ = best != nullptr;
    if (best) {
        const glm::vec3 off = flat(best->global_position() - t->global_position());
        // With no framing in progress the values are taken at once, as the old ones may belong to
        // an earlier boss. Otherwise they ease, so changing bosses doesn't jerk the view.
        if (boss_weight_ <= 0.0f) {
            boss_offset_ = off;
            boss_top_ = best->model_top;
            boss_radius_ = best->hit_radius;
        } else {
            const float k = 1.0f - std::exp(-4.0f * dt);
            boss_offset_ += (off - boss_offset_) * k;
            boss_top_ += (best->model_top - boss_top_) * k;
            boss_radius_ += (best->hit_radius - boss_radius_) * k;
        }
    }
    // With no boss left the goal is 0, while offset, height and radius keep their last values for
    // the fade out.
    boss_near_ = best ? best_near : 0.0f;
    boss_weight_ = move_toward(boss_weight_, boss_near_, dt / std::max(boss_blend_time, 0.01f));
    // The player's boss zoom lasts until the framing has faded completely.
    if (boss_weight_ <= 0.0f) boss_zoom_ = 1.0f;
    // The larger need wins: height 10 asks for 13; offset 8 with radius 2 asks for 12 * 0.95 =
    // 11.4. So 13, times the zoom, then capped.
    boss_distance_ = std::min(std::max(boss_top_ * boss_distance_per_height,
                                       (glm::length(boss_offset_) + 2.0f * boss_radius_) * boss_distance_per_gap) *
                                  boss_zoom_,
                              boss_max_distance);
}

void GameCamera::step(double delta) {
    frame_boss_(delta);
    place_(delta);
    update_occluders_();
}

void GameCamera::place_(double delta) {
    const float dt = static_cast<float>(delta);
    Node3D* t = target.get();
    // The exponential makes easing independent of frame rate; at 60 frames per second each frame
    // covers about 12% of what remains.
    const float w = delta <= 0.0 ? 1.0f : 1.0f - std::exp(-follow_speed * dt);
    const float f = boss_weight_;
    if (t) {
        // The larger of the two distances is used, so a boss never pulls the camera closer than
        // the player chose.
        float dist_goal = lerpf(distance, std::max(distance, boss_distance_), f);
        const float h = focus_height_for(cur_distance_);
        const float focus_h = lerpf(h, std::max(h, boss_top_ * boss_focus_per_height), f);
        glm::vec3 pull = boss_offset_ * boss_focus_pull;
        if (glm::length(pull) > boss_focus_pull_max) pull = glm::normalize(pull) * boss_focus_pull_max;
        glm::vec3 look_goal = t->global_position() + pull * f + glm::vec3(0.0f, focus_h, 0.0f);
        float yaw_goal = yaw_deg + yaw_offset_;
        float pitch_goal = std::clamp(pitch_for(dist_goal) + pitch_offset_, 4.0f, 80.0f);
        if (f > 0.0f && glm::length(boss_offset_) > 1e-4f) {
            const float yr = yaw_goal * DEG;
            const glm::vec3 to_camera(std::sin(yr), 0.0f, std::cos(yr));
            // Positive only when the boss stands on the camera's side of the player; the pitch
            // then rises to look over it.
            const float cover = std::clamp(glm::dot(glm::normalize(boss_offset_), to_camera), 0.0f, 1.0f) * f;
            pitch_goal = lerpf(pitch_goal, std::max(pitch_goal, boss_cover_pitch_deg), cover);
        }
        // The showcase comes before a ride, and either one replaces the yaw, pitch and distance
        // goals set above.
        if (showcase_on) {
            showcase_yaw_ += showcase_orbit_deg_per_sec * dt;
            yaw_goal = showcase_yaw_;
            pitch_goal = showcase_pitch_deg;
            dist_goal = showcase_distance;
        } else if (Node3D* r = ride.get()) {
            yaw_goal = fx::world_yaw(r) / DEG + yaw_offset_;
            pitch_goal = std::clamp(ride_pitch_deg + pitch_offset_, 4.0f, 80.0f);
            dist_goal = ride_distance;
        }
        look_ += (look_goal - look_) * w;
        // The remainder picks the shorter turn: from 350 to 10 it moves 20 degrees forward, not
        // 340 back.
        cur_yaw_ += std::remainder(yaw_goal - cur_yaw_, 360.0f) * w;
        cur_pitch_ += (pitch_goal - cur_pitch_) * w;
        cur_distance_ += (dist_goal - cur_distance_) * w;
    }
    float fov_goal = showcase_on ? far_fov_
                                 : lerpf(near_fov, far_fov_, fx::smoothstep(0.0f, 0.35f, zoom_ratio(cur_distance_)));
    fov_goal = lerpf(fov_goal, std::max(fov_goal, boss_fov), f);
    lens.fov_degrees += (fov_goal - lens.fov_degrees) * w;
    // Placement: behind (+z at yaw 0), tilted up by the pitch, turned by the yaw.
    const float yr = cur_yaw_ * DEG, pr = cur_pitch_ * DEG;
    const glm::vec3 dir(std::sin(yr) * std::cos(pr), std::sin(pr), std::cos(yr) * std::cos(pr));
    glm::mat4 m = looking_at(look_ + dir * cur_distance_, look_);
    if (shake_ > 0.0f) {
        auto rnd = [this] {
            shake_seed_ = shake_seed_ * 1664525u + 1013904223u;
            return static_cast<float>(shake_seed_ >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
        };
        const float h = rnd() * shake_ * 0.3f, v = rnd() * shake_ * 0.3f;
        // Shifts along the camera's own right and up axes. The look point stays untouched, so
        // shaking leaves no drift behind.
        m[3] += m[0] * h + m[1] * v;
        // Strength fades by 2 per second, so a shake of 1 lasts half a second.
        shake_ = std::max(0.0f, shake_ - 2.0f * dt);
    }
    set_global_transform(m);
}

void GameCamera::update_occluders_() {
    Node3D* t = target.get();
    std::vector<Node3D*> now;
    PhysicsWorld* world = tree() ? PhysicsWorld::of(tree()) : nullptr;
    if (t && world) {
        RayQuery q;
        q.from = global_position();
        q.to = t->global_position() + glm::vec3(0.0f, far_focus_height, 0.0f);
        q.collision_mask = OCCLUDER_LAYER;
        q.hit_from_inside = true;
        // Each body hit is excluded before the next cast, so several in a row are found; one
        // without a visual still uses up a cast.
        for (int i = 0; i < OCCLUDER_RAYS; ++i) {
            auto hit = world->intersect_ray(q);
            if (!hit || !hit->collider) break;
            q.exclude.push_back(hit->collider);
            if (Node3D* v = occluder_visual(hit->collider)) now.push_back(v);
        }
    }
    // Back to normal drawing for the ones that stopped blocking.
    std::vector<WeakRef<Node3D>> keep;
    for (auto& ref : hidden_) {
        Node3D* n = ref.get();
        // A model freed meanwhile simply drops off the list.
        if (!n) continue;
        if (std::find(now.begin(), now.end(), n) == now.end())
            show_again(n, own_overrides_);
        else
            keep.push_back(ref);
    }
    for (Node3D* n : now) {
        bool known = false;
        // Checking the growing list also covers two bodies that share one visual: it is hidden and
        // listed once.
        for (auto& ref : keep) known = known || ref.get() == n;
        if (known) continue;
        set_see_through(n, own_overrides_);
        keep.emplace_back(n);
    }
    hidden_ = std::move(keep);
    // Meshes freed while hidden leave nothing behind.
    own_overrides_.erase(std::remove_if(own_overrides_.begin(), own_overrides_.end(),
                                        [](const auto& e) { return !e.first.valid(); }),
                         own_overrides_.end());
}

void GameCamera::repoint_player(Node* placed, Node3D* body) {
    // A camera already following something else is left alone.
    if (target.get() == placed) target = body;
}

}  // namespace virla
