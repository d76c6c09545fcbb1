/*
 * Runs a two-seat sailing boat: each frame process() picks one source of motion and then dresses
 * the result with rocking, sails, wake and hint. If the driver is the local player, steer_() reads
 * the keys and broadcasts the pose; for another driver, follow_remote_() eases toward the last
 * pose that on_net() stored; with nobody at the helm the boat rests if anchored, else sail_home_()
 * takes it back. The fields driver, anchored and seat_ decide that choice, and board(), get_off(),
 * take_helm_() and on_net() change them. LagoonSession answers who is playing and carries the
 * messages that keep the copies in step.
 */
#include "game/world/sailboat.h"

#include <algorithm>
#include <cmath>

#include "art/boats/sailboat_model.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/input/input.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/camera/game_camera.h"
#include "game/character/character_model.h"
#include "game/mobs/mob_fx.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/scenery/day_night.h"
#include "game/scenery/pond.h"
#include "game/scenery/weather.h"
#include "game/services/ground_math.h"
#include "game/services/i18n.h"
#include "game/services/key_names.h"
#include "game/player/remote_peer.h"
#include "game/services/online.h"
#include "game/style/ui_theme.h"
#include "game/vfx/character_select_stage_fx.h"
#include "game/vfx/fx_kit.h"

namespace virla {

namespace {
constexpr float PI = 3.14159265359f;

float toward(float value, float goal, float step) {
    if (value < goal) return std::min(goal, value + step);
    return std::max(goal, value - step);
}

// The one over `Online`.
LagoonSession& online_session() {
    static LagoonSession session;
    return session;
}

// A missing key or a value of another type reads as empty, so a malformed message matches no event
// kind instead of raising a type error.
std::string text_of(const Json& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

// ---- the session as the lagoon sees it

LagoonSession& LagoonSession::get() { return current ? *current : online_session(); }
bool LagoonSession::joined() const { return Online::get().in_game(); }
bool LagoonSession::hosting() const { return Online::get().is_host(); }
bool LagoonSession::guest() const { return Online::get().is_guest(); }
std::string LagoonSession::my_id() const { return joined() ? Online::get().user_id : std::string("yo"); }
bool LagoonSession::team_has(const std::string& id) const {
    const Team* team = Online::get().team();
    return team && team->has(id);
}
std::string LagoonSession::name_of(const std::string& id) const {
    const auto& names = Online::get().names;
    const auto it = names.find(id);
    return it != names.end() ? it->second : std::string();
}
void LagoonSession::send(const std::string& event, const Json& data) { Online::get().send_event(event, data); }
bool LagoonSession::typing() const { return PeerLinks::typing; }
std::vector<LagoonSession::Peer> LagoonSession::peers(const SceneTree& tree) const {
    std::vector<Peer> out;
    // Avatars already queued for deletion, or without a user id yet, are left out. The list holds
    // raw node pointers, so use it at once and don't keep it across frames.
    for (Node* n : tree.nodes_in_group(RemotePeer::GROUP))
        if (auto* r = dynamic_cast<RemotePeer*>(n); r && !r->is_queued_for_deletion() && !r->user_id.empty())
            out.push_back({r->user_id, r->display_name, r});
    return out;
}
std::optional<LagoonSession::Peer> LagoonSession::peer(const SceneTree& tree, const std::string& id) const {
    for (const Peer& p : peers(tree))
        if (p.id == id) return p;
    return std::nullopt;
}

// ---- the boat

Sailboat::Sailboat(std::string name)
    : InteractArea(std::move(name), 8.0f, Shape3D::box(glm::vec3(1.4f, 1.6f, 3.6f) * SCALE), 0.6f * SCALE) {}

Sailboat::~Sailboat() = default;

float Sailboat::yaw() const { return rotation().y; }

float Sailboat::boom_turn() const { return boom_ ? boom_->rotation().y : 0.0f; }

// The party boat has an empty owner and so is nobody's, which is why callers test is_party_boat()
// beside this.
bool Sailboat::is_mine() const { return !owner_id.empty() && owner_id == LagoonSession::get().my_id(); }

// Goes through the hull so that the point rocks with it. Before enter_tree() has built the hull,
// the boat's own transform stands in, and SCALE must then be applied by hand because it is the
// hull that carries the scale.
glm::vec3 Sailboat::seat_point(int seat) const {
    const glm::vec3 local = seat == 0 ? HELM_SEAT : BOW_SEAT;
    return hull_ ? hull_->to_global(local) : to_global(local * SCALE);
}

// Looked up on each call rather than cached, because the player can leave the tree at any time;
// callers must handle null.
Player* Sailboat::player_() const {
    if (!is_inside_tree()) return nullptr;
    for (Node* n : tree()->nodes_in_group("player"))
        if (auto* p = dynamic_cast<Player*>(n); p && !p->is_queued_for_deletion()) return p;
    return nullptr;
}

std::string Sailboat::key_(const char* action, const char* fallback) const { return KeyNames::of(action, fallback); }

void Sailboat::say_(const std::string& text) const {
    if (Player* p = player_(); p && p->combat) p->combat->say(text);
}

void Sailboat::send_(const Json& data) const { LagoonSession::get().send(EVENT, data); }

void Sailboat::enter_tree() {
    InteractArea::enter_tree();
    // The boat may enter the tree more than once, but its children and its default mooring are set
    // up the first time alone.
    if (built_) return;
    built_ = true;
    if (!home_point) {
        home_point = global_position();
        home_yaw = rotation().y;
    }
    // Scale and rocking live on this child, so the boat's own position and yaw stay plain values
    // that can be steered and sent. Wake, spray and hint hang from the boat itself, which is why
    // their offsets are multiplied by SCALE or given in world units.
    hull_ = make_child<Node3D>("Hull");
    hull_->set_scale(glm::vec3(SCALE));
    const art::SailboatModel::Parts parts = art::SailboatModel::build(hull_, boat_name);
    boom_ = parts.boom_pivot;
    pennant_ = parts.pennant_pivot;
    sails_ = {parts.main_sail, parts.jib};

    // The wake: soft white patches left on the water behind the stern.
    auto wake = std::make_unique<CpuParticles3D>("Estela");
    {
        auto& s = wake->system;
        s.amount = 80;
        s.lifetime = 3.2f;
        // Particles stay where they were born instead of travelling with the boat; that is what
        // draws a trail.
        s.local_coords = false;
        s.shape = ParticleSystem::Shape::BOX;
        s.box_extents = {0.32f * SCALE, 0.0f, 0.1f};
        s.direction = {0.0f, 0.0f, 1.0f};
        s.spread = 30.0f;
        s.velocity_min = 0.3f;
        s.velocity_max = 0.7f;
        s.gravity = glm::vec3(0.0f);
        s.damping_min = 0.1f;
        s.damping_max = 0.3f;
        s.scale_min = 1.0f;
        s.scale_max = 1.6f;
        s.scale_curve.add_point(0.0f, 0.5f);
        s.scale_curve.add_point(1.0f, 2.4f);
        s.color_ramp = Gradient{{0.0f, Color(1.0f, 1.0f, 1.0f, 0.7f)}, {1.0f, Color(1.0f, 1.0f, 1.0f, 0.0f)}};
        auto mat = StandardMaterial::make(Color(1.0f));
        mat->unshaded = true;
        mat->transparency = StandardMaterial::Transparency::ALPHA;
        mat->vertex_color_use_as_albedo = true;
        mat->albedo_texture = CharacterSelectStageFx::_soft_dot(0.35f);
        Surface sq = primitives::plane(1.0f, 1.0f, 1);
        sq.material = mat;
        wake->mesh = Mesh::from_surface(std::move(sq));
        wake->cast_shadow = false;
        wake->set_emitting(false);
    }
    wake_ = add_child(std::move(wake));
    wake_->set_position({0.0f, 0.57f, 1.28f * SCALE});

    // The spray thrown up at the bow.
    auto spray = FxKit::sparks(46, 0.7f, Color(1.0f, 1.0f, 1.0f, 0.9f), 0.1f);
    spray->set_name("Espuma");
    {
        auto& s = spray->system;
        // Runs as a steady stream rather than a single burst, since process() switches emission on
        // and off with the motion.
        s.one_shot = false;
        s.explosiveness = 0.0f;
        s.local_coords = false;
        s.shape = ParticleSystem::Shape::SPHERE;
        s.sphere_radius = 0.3f;
        s.direction = glm::normalize(glm::vec3(0.0f, 1.0f, -0.4f));
        s.spread = 70.0f;
        s.velocity_min = 1.5f;
        s.velocity_max = 3.2f;
        s.gravity = {0.0f, -9.0f, 0.0f};
        spray->cast_shadow = false;
        spray->set_emitting(false);
    }
    spray_ = add_child(std::move(spray));
    spray_->set_position({0.0f, 0.75f, -1.62f * SCALE});

    // The hint over the boat, the same size on screen at any distance.
    auto hint = UiTheme::world_label("", Color(1.0f, 0.95f, 0.8f, 1.0f), 3.0f);
    hint->set_name("Pista");
    hint->no_depth_test = true;
    hint->fixed_size = true;
    hint->pixel_size = 0.0011f;
    hint->set_font_size(34);
    hint->set_outline_size(12);
    hint_ = add_child(std::move(hint));
}

void Sailboat::process(double delta) {
    time_ += delta;
    const std::string me = LagoonSession::get().my_id();
    Player* p = player_();
    if (seat_ >= 0 && !p) seat_ = -1;  // the rider is gone
    // A passenger inherits a helm left empty, whether the driver got off or went silent past
    // NET_TIMEOUT. This comes before the choice below so that steering starts in the same frame.
    if (seat_ >= 0 && driver.empty()) take_helm_();

    if (!driver.empty() && driver == me) {
        steer_(delta);
    } else if (!driver.empty()) {
        follow_remote_(delta);
    } else if (anchored) {
        speed_ = 0.0f;
    } else {
        sail_home_(delta);
    }
    rock_and_trim_(delta);

    const bool remote = !driver.empty() && driver != me;
    // follow_remote_() does not update speed_, so a boat steered elsewhere also counts as moving
    // while it is more than 0.05 away from its last received pose.
    const bool moving = std::abs(speed_) > 0.3f || (remote && ground::distance(global_position(), pose_point_) > 0.05f);
    if (wake_) wake_->set_emitting(moving);
    if (spray_) spray_->set_emitting(moving && (std::abs(speed_) > 2.0f || driver != me));

    if (seat_ >= 0 && p) {
        // Pinned every frame, after rock_and_trim_() has moved the hull, so the player sits on
        // this frame's seat and not the last one's.
        p->set_global_position(seat_point(seat_));
        if (p->model) p->model->set_rotation({0.0f, yaw() + PI, 0.0f});
    }
    if (hint_) {
        hint_->set_visible(seat_ < 0);
        if (seat_ < 0) hint_->set_text(hint_text());
    }

    // Stepping onto the landing boards the own boat or the party's, once per step.
    if (p && seat_ < 0) {
        const bool on_spot = ground::distance(p->global_position(), landing) < STEP_ON;
        if (!on_spot) {
            // The player must be seen off the spot before stepping on counts again. board() and
            // get_off() both clear the flag; without that, getting off at the landing would board
            // again on the next frame.
            armed_ = true;
        } else if (armed_ && (is_party_boat() || is_mine())) {
            board();
        }
    }
}

// Announces itself with the same "board" message as board(), so the others reseat this player at
// the helm. No teleport is needed, as process() places the player by seat_.
void Sailboat::take_helm_() {
    const std::string me = LagoonSession::get().my_id();
    driver = me;
    seat_ = 0;
    anchored = false;
    send_({{"k", "board"}, {"s", 0}, {"b", owner_id}});
}

// Gives the first player within WAIT_RADIUS of the boat who has not been recorded as a rider.
// steer_() asks for the party boat alone, and holds it until this is empty.
std::optional<LagoonSession::Peer> Sailboat::waiting_for_() const {
    if (!is_inside_tree()) return std::nullopt;
    for (const LagoonSession::Peer& p : LagoonSession::get().peers(*tree())) {
        if (riders_.count(p.id)) continue;
        if (ground::distance(p.avatar->global_position(), global_position()) < WAIT_RADIUS) return p;
    }
    return std::nullopt;
}

void Sailboat::steer_(double delta) {
    const float dt = static_cast<float>(delta);
    const std::optional<LagoonSession::Peer> waiting = is_party_boat() ? waiting_for_() : std::nullopt;
    const bool typing = LagoonSession::get().typing();
    if (waiting) {
        // The timer rests at zero while nobody is missing, so the first notice comes at once and
        // later ones every WAIT_REPEAT seconds.
        wait_left_ -= delta;
        if (wait_left_ <= 0.0) {
            const std::string name = waiting->name.empty() ? std::string("?") : waiting->name;
            say_(strf(I18n::t(WAITING), {name}));
            wait_left_ = WAIT_REPEAT;
        }
    } else {
        wait_left_ = 0.0;
    }
    glm::vec2 input(0.0f);
    // Typing or waiting zeroes the input but does not stop the boat dead: it coasts down at half
    // ACCEL, so from 9 to rest takes 9 / 1.2 = 7.5 seconds.
    if (!typing && !waiting)
        input = Input::instance().get_vector("move_left", "move_right", "move_forward", "move_back");
    const float sideways = input.x, throttle = -input.y;

    // Positive yaw turns to port, hence the minus sign. The rate builds at 0.9 * 1.6 = 1.44 per
    // second, reaching full turn in about 0.63 seconds, and does not depend on the boat's speed.
    turn_rate_ = toward(turn_rate_, -sideways * TURN, TURN * 1.6f * dt);
    yaw_step_ = turn_rate_;
    float y = yaw() + turn_rate_ * dt;

    const bool full = throttle > 0.0f && !typing && Input::instance().is_action_pressed("run");
    boost_ = toward(boost_, full ? 1.0f : 0.0f, 1.5f * dt);
    // Boost blends the top speed from 9 to 9 * 1.7 = 15.3; at half boost it is 12.15. Going astern
    // ignores it and is limited to 9 * 0.35 = 3.15.
    const float top = SPEED * (1.0f + (BOOST - 1.0f) * boost_);
    const float goal = throttle >= 0.0f ? top * throttle : SPEED * REVERSE * throttle;
    const float rate = throttle != 0.0f ? ACCEL * (1.0f + boost_) : ACCEL * 0.5f;
    speed_ = toward(speed_, goal, rate * dt);

    // Yaw 0 faces -z and a quarter turn of positive yaw faces -x; sail_home_() relies on the same
    // convention when it turns an offset into a yaw.
    const glm::vec3 heading(-std::sin(y), 0.0f, -std::cos(y));
    if (boost_ > 0.5f && speed_ > SPEED) {
        streak_left_ -= delta;
        if (streak_left_ <= 0.0) {
            MobFx::wind(this, heading, 16.0f, 0.5f);
            streak_left_ = STREAK_EVERY;
        }
    } else {
        streak_left_ = 0.0;
    }
    glm::vec3 at = global_position() + heading * speed_ * dt;
    // Rubbing along the shore sheds 2% of the speed per frame while the boat slides on. Islands
    // push it aside without slowing it, since keep_inside() reports the shore alone.
    if (keep_inside(at)) speed_ *= 0.98f;
    set_global_position(at);
    set_rotation({0.0f, y, 0.0f});

    send_left_ -= delta;
    if (send_left_ <= 0.0) {
        // Adding the interval keeps the leftover time, so the average rate holds. After a long
        // frame the sum may still be negative (0.02 - 0.5 + 0.12 = -0.36); the timer then
        // restarts, sending one pose instead of a burst.
        send_left_ += SEND_EVERY;
        if (send_left_ <= 0.0) send_left_ = SEND_EVERY;
        // Hundredths are enough for the easing on the other side: 12.3456 goes out as 12.35.
        // Height is not sent, as each copy keeps its own.
        const float px = std::round(at.x * 100.0f) / 100.0f, pz = std::round(at.z * 100.0f) / 100.0f;
        send_({{"k", "boat"}, {"p", Json::array({px, pz})}, {"r", std::round(y * 100.0f) / 100.0f}, {"b", owner_id}});
    }
}

void Sailboat::follow_remote_(double delta) {
    if (pose_of_ != driver) {
        // A helm nobody announced here (our own id changed under it): hold still until its
        // first pose rather than ease toward another helm's.
        pose_of_ = driver;
        pose_point_ = global_position();
        pose_yaw_ = yaw();
        since_pose_ = 0.0;
    }
    since_pose_ += delta;
    // on_net() restarts this clock with each pose. After NET_TIMEOUT without one the helm counts
    // as empty, so next frame a local passenger takes it, or the boat sails home.
    if (since_pose_ > NET_TIMEOUT) {
        driver.clear();
        return;
    }
    // Exponential easing covers the same share of the gap per second at any frame rate; a frame of
    // 1/60 s closes about 9.5% of it.
    const float w = static_cast<float>(1.0 - std::exp(-6.0 * delta));
    const glm::vec3 at = global_position();
    const glm::vec3 to(pose_point_.x, at.y, pose_point_.z);
    set_global_position(at + (to - at) * w);
    set_rotation({0.0f, ground::turn_yaw(yaw(), pose_yaw_, 6.0, delta), 0.0f});
}

void Sailboat::sail_home_(double delta) {
    const float dt = static_cast<float>(delta);
    const glm::vec3 home = home_point.value_or(global_position());
    glm::vec3 at = global_position();
    const glm::vec3 off(home.x - at.x, 0.0f, home.z - at.z);
    const float dist = glm::length(off);
    // Set for the wake and spray; the step below uses HOME_SPEED directly.
    speed_ = dist > 0.2f ? HOME_SPEED : 0.0f;
    // The step is capped at the distance left, so the boat lands on its mooring without
    // overshooting, and the guard avoids dividing by zero once there.
    if (dist > 1e-6f) at += off / dist * std::min(dist, HOME_SPEED * dt);
    // Farther than 3 the bow points along the course; nearer, it swings to the mooring yaw, and
    // within 0.3 it snaps to it. An offset straight toward -z gives yaw 0, matching the heading in
    // steer_().
    const float goal = dist > 3.0f ? std::atan2(-off.x, -off.z) : home_yaw;
    float y = yaw();
    y = dist > 0.3f ? ground::turn_yaw(y, goal, 1.5, delta) : goal;
    if (keep_inside(at)) speed_ *= 0.98f;
    set_global_position(at);
    set_rotation({0.0f, y, 0.0f});
}

bool Sailboat::keep_inside(glm::vec3& point) const {
    bool held = false;
    if (Pond* lake = pond.get()) {
        const glm::vec3 c = lake->global_position();
        glm::vec2 off(point.x - c.x, point.z - c.z);
        const float len = glm::length(off);
        if (len > 1e-6f) {
            // The shore is read as a distance from the lake's centre in the point's own direction.
            // With an edge at 60 the limit is 60 - 7 = 53, so a point 58 out is scaled by 53/58
            // and keeps its bearing.
            const float limit = glm::length(lake->edge(std::atan2(off.y, off.x))) - SHORE_GAP;
            if (len > limit) {
                // Where the lake is narrower than SHORE_GAP the limit would be negative and throw
                // the point to the opposite side; clamping leaves it at the centre.
                off *= std::max(0.0f, limit) / len;
                point.x = c.x + off.x;
                point.z = c.z + off.y;
                held = true;
            }
        }
    }
    // Circles come after the shore and in list order, each working on the point as the previous
    // step left it. They do not change the returned flag.
    for (const PartyGrounds::Circle& k : islands) {
        glm::vec2 off(point.x - k.x, point.z - k.z);
        const float len = glm::length(off);
        if (len >= k.radius) continue;
        // At a circle's very centre there is no outward direction to normalise, so +x is chosen.
        const glm::vec2 dir = len < 0.01f ? glm::vec2(1.0f, 0.0f) : off / len;
        point.x = k.x + dir.x * k.radius;
        point.z = k.z + dir.y * k.radius;
    }
    return held;
}

void Sailboat::rock_and_trim_(double delta) {
    (void)delta;
    const float t = static_cast<float>(time_);
    const float heel = std::clamp(yaw_step_ * 0.06f, -0.12f, 0.12f);
    if (hull_) {
        // Pitch, roll and bob run at different rates so that they drift in and out of step. A full
        // turn of 0.9 adds 0.9 * 0.06 = 0.054 of heel.
        hull_->set_rotation({std::sin(0.9f * t) * 0.02f, 0.0f, std::sin(1.3f * t) * 0.035f + heel});
        hull_->set_position({0.0f, std::sin(1.7f * t) * 0.06f, 0.0f});
    }
    const glm::vec4 wind = DayNight::WIND;
    const float rain = Weather::instance ? Weather::instance->rain : 0.0f;
    glm::vec2 flow(wind.x, wind.y);
    // Normalising a zero wind would divide by zero and spread NaN into every rotation below.
    flow = glm::length(flow) > 1e-6f ? glm::normalize(flow) : glm::vec2(1.0f, 0.0f);
    const float y = yaw();
    // The boat's starboard on the ground.
    const glm::vec2 starboard(std::cos(y), -std::sin(y));
    // How far the wind blows across the boat, from -1 to 1, positive toward starboard. Its sign
    // picks the side for both boom and sails; a wind within 0.05 of straight along the keel takes
    // the positive side.
    const float share = glm::dot(flow, starboard);
    const float lean = std::abs(share) > 0.05f ? (share > 0.0f ? 1.0f : -1.0f) : 1.0f;
    if (boom_) {
        // Swings between 0.25 and 0.6 with the crosswind: a share of -0.5 gives -(0.25 + 0.175) =
        // -0.425.
        const float goal = lean * (0.25f + 0.35f * std::abs(share));
        const float b = boom_->rotation().y;
        // The remainder wraps the difference into half a turn either way, so the boom takes the
        // short way round.
        boom_->set_rotation({0.0f, b + std::remainder(goal - b, 2.0f * PI) * 0.05f, 0.0f});
    }
    billow_ = lean * (0.22f + 0.06f * (wind.z + rain)) * (1.0f + 0.8f * boost_);
    for (const auto& m : sails_) m->set_param("billow", static_cast<double>(billow_));
    // The wind's angle is in world terms, while the pennant turns with the boat, so the boat's yaw
    // is taken out.
    if (pennant_) pennant_->set_rotation({0.0f, std::atan2(flow.x, flow.y) - y, 0.0f});
}

std::string Sailboat::hint_text() const {
    const std::string key = key_("interact", "F");
    const std::string me = LagoonSession::get().my_id();
    // Tested before distance: company aboard, or another player at the helm, shows the invitation
    // from anywhere.
    if (!riders_.empty() || (!driver.empty() && driver != me)) return strf(I18n::t(HINT_RIDERS), {key});
    Player* p = player_();
    if (p && ground::distance(p->global_position(), global_position()) < HINT_NEAR)
        return strf(I18n::t(HINT_NEAR_TEXT), {boat_name, key});
    return strf(I18n::t(HINT_FAR), {boat_name});
}

void Sailboat::interact() {
    if (seat_ < 0)
        board();
    else
        get_off();
}

void Sailboat::board() {
    Player* p = player_();
    if (!p || seat_ >= 0) return;
    LagoonSession& net = LagoonSession::get();
    const std::string me = net.my_id();
    int seat = 1;
    if (is_party_boat() || is_mine()) {
        // The owner, or anyone on the party boat, gets a free helm and otherwise the bow.
        seat = driver.empty() || driver == me ? 0 : 1;
    } else if (net.team_has(owner_id) && net.team_has(me)) {
        for (const auto& [id, s] : riders_)
            if (s == 1) {
                say_(I18n::t(NO_PLACE));
                return;
            }
        // Team mates are given the bow even when nobody steers; in that case process() hands them
        // the helm on its next run through take_helm_().
        seat = 1;
    } else {
        std::string owner = net.name_of(owner_id);
        if (owner.empty()) owner = "?";
        say_(strf(I18n::t(NOT_YOURS), {owner}));
        return;
    }
    if (seat == 0) {
        anchored = false;
        driver = me;
    }
    armed_ = false;
    // Emitted before seat_ changes, so a handler run from here still reads seat() as -1. got_off,
    // by contrast, is emitted after the state has been updated.
    boarded.emit();
    seat_ = seat;
    p->teleport(seat_point(seat));
    p->aboard = this;
    if (p->model) p->model->set_gait(0.0f, true);
    say_(strf(I18n::t(ABOARD_HELP), {key_("interact", "F"), key_("run", "Shift")}));
    if (p->camera) p->camera->ride = this;
    send_({{"k", "board"}, {"s", seat}, {"b", owner_id}});
    log::info(strf("[cumple] sube al velero (%s)", {seat == 0 ? "al timón" : "de acompañante"}));
}

// Without islets the landing is offered from any distance. Otherwise the first islet in reach
// wins, then the landing within DOCK_REACH, and an empty result means there is nowhere to step
// off.
std::optional<glm::vec3> Sailboat::get_off_spot() const {
    if (islets.empty()) return landing;
    const glm::vec3 at = global_position();
    for (const PartyGrounds::Circle& i : islets) {
        const glm::vec3 c(i.x, 0.0f, i.z);
        // Reach grows with the islet: a radius of 10 gives 12.5 + 5 plus the share for the hull.
        // The rider is put 8.5 from its centre, on the side facing the boat.
        if (ground::distance(at, c) < i.radius * 1.25f + 1.8f * SCALE + 5.0f) {
            glm::vec3 dir = ground::flat_unit(at - c);
            // A boat right over the centre gives no usable direction, so +x is used.
            if (glm::length(dir) < 0.5f) dir = {1.0f, 0.0f, 0.0f};
            glm::vec3 spot = c + dir * (0.85f * i.radius);
            spot.y = PartyGrounds::island_height(i.radius, 0.85f * i.radius) + 0.15f;
            return spot;
        }
    }
    if (ground::distance(at, landing) < DOCK_REACH) return landing;
    return std::nullopt;
}

void Sailboat::get_off(bool force) {
    if (seat_ < 0) return;
    std::optional<glm::vec3> spot = get_off_spot();
    if (!spot && force) spot = landing;
    if (!spot) {
        say_(I18n::t(NO_SPOT));
        return;
    }
    const std::string me = LagoonSession::get().my_id();
    if (driver == me) {
        driver.clear();
        // Leaving at an islet keeps the boat there for the return; leaving at the landing lets it
        // sail home. The exact comparison works because get_off_spot() returns landing itself,
        // unchanged. A bow rider getting off leaves helm and anchor as they were.
        anchored = *spot != landing;
    }
    seat_ = -1;
    speed_ = 0.0f;
    if (Player* p = player_()) {
        p->aboard = nullptr;
        p->teleport(*spot);
        // The camera is released if it still follows this boat, so a ride set by something else is
        // left alone.
        if (p->camera && p->camera->ride.get() == this) p->camera->ride = nullptr;
    }
    armed_ = false;
    got_off.emit();
    send_({{"k", "unboard"}, {"b", owner_id}, {"a", anchored}});
    log::info(strf("[cumple] baja del velero%s", {anchored ? " en un islote" : ""}));
}

bool Sailboat::accepts(const std::string& sender) const {
    if (sender.empty()) return false;
    if (is_party_boat() || sender == owner_id) return true;
    const LagoonSession& net = LagoonSession::get();
    // Judged by the local player's own team: both owner and sender must be in it. Someone outside
    // that team follows an owned boat through its owner's messages alone.
    return net.team_has(owner_id) && net.team_has(sender);
}

void Sailboat::seat_rider_(const std::string& id, int seat) {
    // Recorded even when the avatar cannot be found, because waiting_for_() and hint_text() depend
    // on the record, not on the seating.
    riders_[id] = seat;
    if (!is_inside_tree()) return;
    if (const auto p = LagoonSession::get().peer(*tree(), id); p && LagoonSession::seat_avatar)
        LagoonSession::seat_avatar(p->avatar, hull_, seat == 0 ? HELM_SEAT : BOW_SEAT);
}

void Sailboat::unseat_rider_(const std::string& id) {
    riders_.erase(id);
    if (!is_inside_tree()) return;
    if (const auto p = LagoonSession::get().peer(*tree(), id); p && LagoonSession::seat_avatar)
        LagoonSession::seat_avatar(p->avatar, nullptr, glm::vec3(0.0f));
}

void Sailboat::on_net(const Json& data, const std::string& sender) {
    if (!data.is_object() || !accepts(sender)) return;
    const std::string kind = text_of(data, "k");
    const std::string me = LagoonSession::get().my_id();
    if (kind == "board") {
        int seat = 1;
        if (const auto s = data.find("s"); s != data.end() && s->is_number()) seat = s->get<int>() == 0 ? 0 : 1;
        // Both sides compare the same two ids and so agree without a further message: with "a" and
        // "b", a's copy puts b in the bow, while b's copy falls to the next branch, moves itself
        // to the bow and accepts a as driver.
        if (seat == 0 && driver == me && sender > me) {
            seat = 1;  // of two who take the helm at once, the larger id yields
        } else if (seat == 0) {
            if (seat_ == 0) seat_ = 1;
            driver = sender;
            anchored = false;
            pose_of_ = sender;
            // The boat's present pose becomes the target, so it holds still until the new helm's
            // first pose arrives, and the timeout starts counting from now.
            pose_point_ = global_position();
            pose_yaw_ = yaw();
            since_pose_ = 0.0;
        }
        seat_rider_(sender, seat);
    } else if (kind == "unboard") {
        unseat_rider_(sender);
        if (driver == sender) {
            driver.clear();
            const auto a = data.find("a");
            // Taken from the helm's own message alone; a missing or non-boolean flag means not
            // anchored, and the boat sails home.
            anchored = a != data.end() && a->is_boolean() && a->get<bool>();
        }
    } else if (kind == "boat") {
        // Poses from anyone but the current driver are dropped. With the helm empty, a pose claims
        // it, so a player who missed the "board" message still follows the boat.
        if (!driver.empty() && driver != sender) return;
        if (pose_of_ != sender) pose_point_ = global_position();
        driver = sender;
        pose_of_ = sender;
        anchored = false;
        since_pose_ = 0.0;
        const glm::vec3 at = global_position();
        glm::vec3 point = at;
        if (const auto p = data.find("p"); p != data.end() && p->is_array() && p->size() == 2 && (*p)[0].is_number() &&
                                           (*p)[1].is_number()) {
            point = {(*p)[0].get<float>(), at.y, (*p)[1].get<float>()};
            // A number too large for a float turns infinite, and one such value would spoil the
            // position for good, so the boat's present place is used instead.
            if (!std::isfinite(point.x) || !std::isfinite(point.z)) point = at;
        }
        // No message may carry the boat off the water.
        keep_inside(point);
        pose_point_ = point;
        float r = yaw();
        if (const auto y = data.find("r"); y != data.end() && y->is_number() && std::isfinite(y->get<float>())) r = y->get<float>();
        pose_yaw_ = r;
    }
}

}  // namespace virla
