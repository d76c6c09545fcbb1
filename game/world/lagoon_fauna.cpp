/*
 * Moves twelve lagoon animals along looping paths and shows them as animated models with splashes,
 * a whale spout and a shark wake. `FaunaMotion::step` works out poses from a clock time, blends
 * them towards a sailing boat and returns the splash and spout events of that step.
 * `BirthdayFauna::process` drives it each frame: it picks the time, brings the boat into its own
 * space, calls `step`, then places the models and plays the events. One animal index is shared by
 * the poses, models, clips and the `kinds` table, so their order must agree. The lake centre has
 * to be set before the node enters the tree.
 */
#include "game/world/lagoon_fauna.h"

#include "game/world/birthday_party.h"
#include "game/world/party_grounds.h"
#include "game/world/sailboat.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "core/util/log.h"
#include "engine/anim/clip_player.h"
#include "engine/io/stable_hash.h"
#include "engine/render/particles.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob_fx.h"
#include "game/services/data_registry.h"
#include "game/services/world_clock.h"
#include "game/vfx/fx_kit.h"

namespace virla {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TAU = 2.0f * PI;

// Eases from 0 at `a` to 1 at `b` and stays flat outside. `a` and `b` must differ, as their
// distance is a divisor. `smooth(0.55, 0.7, 0.625)` gives 0.5.
float smooth(float a, float b, float x) {
    const float k = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return k * k * (3.0f - 2.0f * k);
}

double wrap(double t, double period) {
    // `fmod` keeps the sign of `t`, so a negative time is moved up by one period: -1 in a period
    // of 34 gives 33. That agrees with the `floor` used for the cycle numbers.
    const double r = std::fmod(t, period);
    return r < 0.0 ? r + period : r;
}

glm::vec3 flat(const glm::vec3& v) { return glm::vec3(v.x, 0.0f, v.z); }

// The fallback covers a vector of almost no length, where dividing would give an unusable
// direction.
glm::vec3 unit_or(const glm::vec3& v, const glm::vec3& fallback) {
    const float l = glm::length(v);
    return l > 1e-5f ? v / l : fallback;
}

// Searches depth first, testing the node itself before its children, and returns null if nothing
// matches.
template <class T>
T* find_first(Node* n) {
    if (auto* t = dynamic_cast<T*>(n)) return t;
    for (const auto& c : n->children())
        if (T* f = find_first<T>(c.get())) return f;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- motion

std::array<FaunaMotion::FishSpot, 7> FaunaMotion::fish_spots(const glm::vec3& lake) {
    // The fixed seed gives the same spots on each run. The draws are taken in sequence, so adding
    // or reordering one changes the spots of all later fish.
    EffectRandom rng(71);
    std::array<FishSpot, 7> out;
    for (auto& f : out) {
        const float a = rng.unit() * TAU;
        const float r = rng.range(15.0f, 70.0f);
        f.period = rng.range(9.0f, 15.0f);
        f.offset = rng.unit() * 10.0f;
        // The factor 0.75 flattens the ring along Z. `spot` holds X and Z, so its `y` is a world
        // Z.
        f.spot = glm::vec2(lake.x + std::cos(a) * r, lake.z + std::sin(a) * r * 0.75f);
    }
    return out;
}

float FaunaMotion::wobble(int cycle, int seed) {
    // The result depends on nothing but cycle and seed and lies from -0.5 up to just below 0.5; a
    // remainder of 750 gives 0.25.
    const uint64_t h = stable_hash(static_cast<int64_t>(cycle) * 31 + seed);
    return static_cast<float>(h % 1000) / 1000.0f - 0.5f;
}

FaunaMotion::FaunaMotion(const glm::vec3& lake_center) : lake_(lake_center), spots_(fish_spots(lake_center)) {}

// Fixes a point near the boat once per cycle and returns it until the cycle number changes. The
// boat can therefore sail past a leap instead of dragging the animal along with it.
glm::vec3 FaunaMotion::anchor_(int animal, long long cycle, float ahead, float side, const FaunaBoat& boat) {
    Anchor& a = anchors_[animal];
    if (!a.held || a.cycle != cycle) {
        const float w = wobble(static_cast<int>(cycle), animal + 1);
        // The wobble moves the point by up to 3 m along and 2 m across the course. For the whale,
        // 14 ahead and 30 to the side, a wobble of 0.25 gives 15.5 and 31.
        a.point = boat.position + boat.forward * (ahead + 6.0f * w) + boat.right * (side + 4.0f * w);
        a.cycle = cycle;
        a.held = true;
    }
    return a.point;
}

void FaunaMotion::splash_(int animal, bool out, const glm::vec3& at, float size, std::vector<Event>* events) {
    // Reports changes only: one event on leaving the water and one on returning, however many
    // steps lie between.
    if (out_[animal] == out) return;
    out_[animal] = out;
    // The very first step records the state without an event, so an animal that starts in mid-leap
    // makes no splash.
    if (first_) return;
    Event e;
    e.kind = Event::SPLASH;
    e.animal = animal;
    e.out = out;
    e.at = glm::vec3(at.x, 0.06f, at.z);
    e.size = size;
    events->push_back(e);
}

// Order matters: the boat blend is settled first, then each animal is posed. `boat` may be null,
// and its position has to be in the same space as the lake centre.
std::vector<FaunaMotion::Event> FaunaMotion::step(double t, double dt, const FaunaBoat* boat) {
    std::vector<Event> events;
    const float ft = static_cast<float>(dt);

    // The boat's speed and how near the animals keep to it.
    if (boat) {
        const glm::vec3 b = flat(boat->position);
        // There is no earlier position to compare with on the first step with a boat, so the speed
        // counts as 0 instead of a huge jump. The lower limit on the step avoids a division by
        // zero.
        const float measured = had_boat_ ? glm::length(b - last_boat_) / std::max(ft, 0.001f) : 0.0f;
        // Each step takes over 8 percent of the new measurement, which keeps a single uneven frame
        // from starting or ending the escort.
        speed_ = glm::mix(speed_, measured, 0.08f);
        last_boat_ = b;
        had_boat_ = true;
    } else {
        speed_ = 0.0f;
        had_boat_ = false;
    }
    const float goal = boat && speed_ > SAILING ? 1.0f : 0.0f;
    // The blend moves linearly and needs 3 s for the whole way between 0 and 1, so the animals
    // drift over to the boat and do not snap to it.
    const float stepn = ft / 3.0f;
    near_ = goal > near_ ? std::min(goal, near_ + stepn) : std::max(goal, near_ - stepn);
    const bool near = boat && near_ > 0.0f;
    FaunaBoat frame;
    if (boat) {
        frame = *boat;
        frame.position = flat(boat->position);
    }
    const float n = near_;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);

    // Whale.
    {
        const long long cycle = static_cast<long long>(std::floor(t / 34.0));
        const float u = static_cast<float>(wrap(t, 34.0) / 34.0);
        // Without a boat the whale follows an ellipse of 22 by 16 m around the lake centre, and
        // the heading is the direction of travel along it.
        const float phi = 0.025f * static_cast<float>(t);
        glm::vec3 pos = lake_ + glm::vec3(22.0f * std::cos(phi), 0.0f, 16.0f * std::sin(phi));
        glm::vec3 heading(-22.0f * std::sin(phi), 0.0f, 16.0f * std::cos(phi));
        if (near) {
            // The target creeps 10 m forward per cycle relative to the anchor and passes it at `u`
            // 0.6, while the whale is coming up.
            const glm::vec3 target = anchor_(WHALE, cycle, 14.0f, 30.0f, frame) + frame.forward * (10.0f * (u - 0.6f));
            pos = glm::mix(pos, target, n);
            heading = glm::mix(heading, frame.forward, n);
        }
        // Comes up between 0.55 and 0.7 of the 34 s cycle, about 18.7 to 23.8 s, and sinks between
        // 0.85 and 0.97. In between `rise` is 1 and the whale lies 0.4 m below the lake height.
        const float rise = smooth(0.55f, 0.7f, u) * (1.0f - smooth(0.85f, 0.97f, u));
        pos.y = lake_.y + glm::mix(-9.0f, -0.4f, rise);
        FaunaPose& p = poses_[WHALE];
        p.position = pos;
        p.heading = heading;
        p.pitch = u < 0.7f ? 0.12f * rise : -0.15f * rise;
        p.roll = 0.0f;
        p.pace = glm::mix(0.35f, 0.6f, rise);
        // True on the step where the cycle passes 0.74, about 25.2 s in, when the whale is fully
        // up. A step that enters a new cycle beyond that point also counts, so a long frame does
        // not lose the spout.
        const bool passed = !first_ && u >= 0.74f && (last_cycle_ != cycle || last_u_ < 0.74f);
        // Allows one spout per cycle even if the clock moves back over the mark.
        if (passed && spouted_cycle_ != cycle) {
            spouted_cycle_ = cycle;
            Event e;
            e.kind = Event::SPOUT;
            e.animal = WHALE;
            e.at = pos + unit_or(flat(heading), glm::vec3(0, 0, 1)) * 4.0f + up * 2.6f;
            events.push_back(e);
        }
        // Stored after the test above, which needs the values of the previous step.
        last_u_ = u;
        last_cycle_ = cycle;
        // `rise` crosses 0.5 at about 21.3 s and again at 30.9 s of the cycle, giving one splash
        // up and one down.
        splash_(WHALE, rise > 0.5f, pos, 4.0f, &events);
    }

    // Shark.
    {
        const float tf = static_cast<float>(t);
        const float phi = 0.18f * tf;
        glm::vec3 pos = lake_ + glm::vec3(48.0f, 0.0f, 12.0f) + 14.0f * glm::vec3(std::cos(phi), 0.0f, std::sin(phi));
        glm::vec3 heading(-std::sin(phi), 0.0f, std::cos(phi));
        float pace = 0.7f;
        if (near) {
            const float ph = static_cast<float>(wrap(t, 40.0));
            // Within each 40 s the shark closes in over the first 4 s, stays until 18 s and is
            // back on its own circle by 22 s. At 2 s the easing gives 0.5, so it is halfway over
            // if the boat blend is full.
            const float visit = smooth(0.0f, 4.0f, ph) * (1.0f - smooth(18.0f, 22.0f, ph)) * n;
            const float psi = 0.25f * tf;
            // During a visit it circles a point 4 m ahead of the boat at a distance of 14 m.
            const glm::vec3 point = frame.position + 14.0f * glm::vec3(std::cos(psi), 0.0f, std::sin(psi)) + frame.forward * 4.0f;
            pos = glm::mix(pos, point, visit);
            heading = glm::mix(heading, glm::vec3(-std::sin(psi), 0.0f, std::cos(psi)) + 0.4f * frame.forward, visit);
            pace = glm::mix(0.7f, 1.0f, visit);
        }
        // The depth is constant, so the shark never crosses the surface and makes no splash event;
        // its wake is drawn in `BirthdayFauna::process`.
        pos.y = lake_.y - 0.3f;
        poses_[SHARK] = FaunaPose{pos, heading, 0.0f, 0.0f, pace};
    }

    // Dolphins.
    for (int d = 0; d < 2; ++d) {
        // The lane mirrors the pair, one to the right and one to the left of the boat, and the
        // second runs 1.5 s ahead so that they do not leap together.
        const float lane = d == 0 ? 1.0f : -1.0f;
        const double tt = t + (d == 0 ? 0.0 : 1.5);
        // `u` runs from 0 to 1 during the 1.7 s leap and goes on to about 3.2 in the rest of the
        // 5.5 s, which is spent under water.
        const float u = static_cast<float>(wrap(tt, 5.5) / 1.7);
        const float phi = 0.07f * static_cast<float>(tt) + lane;
        glm::vec3 base = lake_ + glm::vec3(-50.0f + 15.0f * lane, 0.0f, -5.0f) +
                         glm::vec3(20.0f * std::cos(phi), 0.0f, 14.0f * std::sin(phi));
        glm::vec3 heading(-std::sin(phi), 0.0f, std::cos(phi));
        if (near) {
            // This target follows the boat directly, without an anchor, so the dolphins keep pace
            // with it: 8 m ahead on the right, 4 m ahead on the left.
            base = glm::mix(base, frame.position + frame.forward * (6.0f + 2.0f * lane) + frame.right * (6.5f * lane), n);
            heading = glm::mix(heading, frame.forward, n);
        }
        const float k = std::clamp(u, 0.0f, 1.0f);
        FaunaPose& p = poses_[DOLPHIN + d];
        float height;
        if (u < 1.0f) {
            // The arc starts at -1.6, peaks at 1.2 in the middle and ends at -1.6.
            height = 2.8f * std::sin(PI * k) - 1.6f;
            // The pitch is the slope of that arc over the 6 m travelled forward, so the body
            // follows its path: about 56 degrees up at the start, level at the top and the same
            // downwards at the end.
            p.pitch = std::atan(std::cos(PI * k) * PI * 2.8f / 6.0f);
            p.pace = 1.2f;
        } else {
            height = -3.0f;
            p.pitch = 0.0f;
            p.pace = 0.8f;
        }
        base.y = lake_.y;
        p.position = base + unit_or(heading, glm::vec3(0, 0, 1)) * (6.0f * (k - 0.5f)) + up * height;
        p.heading = heading;
        p.roll = 0.0f;
        // Lies between the lowest and highest point of the arc, so each leap crosses it twice,
        // about 0.2 s and 1.5 s after the start.
        splash_(DOLPHIN + d, height > -0.6f, p.position, 1.6f, &events);
    }

    // Manta ray.
    {
        const long long cycle = static_cast<long long>(std::floor(t / 20.0));
        // The leap takes the first 2 s of each 20 s cycle.
        const float u = static_cast<float>(wrap(t, 20.0) / 2.0);
        const float phi = 0.06f * static_cast<float>(t);
        glm::vec3 base = lake_ + glm::vec3(-15.0f, 0.0f, 20.0f) + glm::vec3(18.0f * std::cos(phi), 0.0f, 12.0f * std::sin(phi));
        glm::vec3 heading(-std::sin(phi), 0.0f, std::cos(phi));
        if (near) {
            base = glm::mix(base, anchor_(MANTA, cycle, 20.0f, -9.0f, frame), n);
            heading = glm::mix(heading, frame.forward, n);
        }
        FaunaPose& p = poses_[MANTA];
        const float k = std::clamp(u, 0.0f, 1.0f);
        float height;
        if (u < 1.0f) {
            height = 3.0f * std::sin(PI * k) - 0.8f;
            // One full roll per leap. It ends at a whole turn, which looks the same as the 0 set
            // afterwards, so there is no visible snap.
            p.roll = TAU * k;
            p.pace = 0.9f;
        } else {
            height = -3.0f;
            p.roll = 0.0f;
            p.pace = 0.45f;
        }
        base.y = lake_.y;
        p.position = base + up * height;
        p.heading = heading;
        p.pitch = 0.0f;
        splash_(MANTA, height > -0.3f, base, 2.4f, &events);
    }

    // Fish.
    for (int i = 0; i < 7; ++i) {
        const FishSpot& s = spots_[i];
        // The offset gives each fish its own clock, so they leap at different moments. The cycle
        // number must come from the same shifted time as `u`, or the anchor would change in
        // mid-leap.
        const double tt = t + s.offset;
        const long long cycle = static_cast<long long>(std::floor(tt / s.period));
        const float u = static_cast<float>(wrap(tt, s.period) / 1.2);
        const glm::vec3 heading(std::cos(s.offset), 0.0f, std::sin(s.offset));
        glm::vec3 centre(s.spot.x, lake_.y, s.spot.y);
        // The first three fish join the boat, at 6, 11 and 16 m ahead and 7 m left, in the middle
        // and 7 m right. The other four keep to their spots.
        if (near && i < 3)
            centre = glm::mix(centre, anchor_(FISH + i, cycle, 6.0f + 5.0f * i, 7.0f * (i - 1), frame), n);
        centre.y = lake_.y;
        FaunaPose& p = poses_[FISH + i];
        const float k = std::clamp(u, 0.0f, 1.0f);
        float height;
        if (u < 1.0f) {
            height = 1.4f * std::sin(PI * k) - 0.3f;
            // Close to the true slope of the arc, 1.4 times pi over a length of 1.8 m, or about
            // 2.44.
            p.pitch = std::atan(2.5f * std::cos(PI * k));
            p.pace = 1.3f;
        } else {
            height = -2.0f;
            p.pitch = 0.0f;
            p.pace = 0.8f;
        }
        p.position = centre + heading * (1.8f * (k - 0.5f)) + up * height;
        p.heading = heading;
        p.roll = 0.0f;
        splash_(FISH + i, height > -0.1f, p.position, 0.8f, &events);
    }

    // Cleared after all animals have run, since the whale's spout and the splashes both test it.
    first_ = false;
    return events;
}

// ---------------------------------------------------------------- the animals

const Color BirthdayFauna::SPLASH(0.88f, 0.96f, 1.0f, 0.9f);

// Model name and scale by animal index. Entries have to stay in the order in which `step` fills
// the poses; the three fish models repeat over the seven fish.
const std::array<BirthdayFauna::Kind, FaunaMotion::COUNT>& BirthdayFauna::kinds() {
    static const std::array<Kind, FaunaMotion::COUNT> k = {{{"Whale", 0.55f},
                                                            {"Shark", 0.32f},
                                                            {"Dolphin", 0.34f},
                                                            {"Dolphin", 0.34f},
                                                            {"Manta ray", 0.45f},
                                                            {"Fish1", 0.28f},
                                                            {"Fish2", 0.45f},
                                                            {"Fish3", 0.55f},
                                                            {"Fish1", 0.28f},
                                                            {"Fish2", 0.45f},
                                                            {"Fish3", 0.55f},
                                                            {"Fish1", 0.28f}}};
    return k;
}

BirthdayFauna::BirthdayFauna(std::string name) : Node3D(std::move(name)) {}

BirthdayFauna::~BirthdayFauna() = default;

// The getter holds a weak reference, so the fauna may outlive the party: it then returns null, and
// `step` goes on without a boat.
std::unique_ptr<BirthdayFauna> BirthdayFauna::for_party(BirthdayParty& party) {
    auto f = std::make_unique<BirthdayFauna>();
    f->lake_center = PartyGrounds::LAKE;
    WeakRef<BirthdayParty> ref(&party);
    f->boat_getter = [ref]() -> Node3D* {
        BirthdayParty* p = ref.get();
        return p ? p->boat() : nullptr;
    };
    return f;
}

double BirthdayFauna::cycle_time(const WorldClock* clock, double day_seconds, double own_seconds) {
    if (clock && clock->speed == 1.0 && day_seconds > 0.0) return clock->time_of_day * day_seconds;
    return own_seconds;
}

void BirthdayFauna::enter_tree() {
    if (!built_) build_();
}

void BirthdayFauna::build_() {
    built_ = true;
    // Made anew here because `lake_center` is set after construction. It also restarts the
    // first-step state.
    motion_ = FaunaMotion(lake_center);
    const auto& ks = kinds();
    for (int i = 0; i < FaunaMotion::COUNT; ++i) {
        std::unique_ptr<Node3D> model = art::ArtRegistry::instantiate(model_path(ks[i].name));
        // An empty node takes the place of a missing model, so that `process` can use each index
        // without a test.
        if (!model) model = std::make_unique<Node3D>(ks[i].name);
        model->set_name(std::string(ks[i].name) + std::to_string(i));
        Node3D* a = add_child(std::move(model));
        animals_[i] = a;
        ClipPlayer* player = find_first<ClipPlayer>(a);
        if (player) {
            const std::vector<std::string> keys = player->library_keys();
            ClipLibraryPtr lib = keys.empty() ? nullptr : player->library(keys.front());
            if (lib && lib->size() > 0) {
                ClipPtr clip = lib->clips().front().second;
                if (!clip->loop) {
                    // The clip may be shared with other users of the same model, so looping is
                    // switched on in a copy.
                    clip = clip->copy();
                    clip->loop = true;
                }
                auto own = std::make_shared<ClipLibrary>("nado");
                own->add(lib->first_name(), clip);
                player->add_library("nado", own);
                player->play("nado/" + lib->first_name(), 0.0);
                // Set just when a clip was found. Animals without one keep a null entry, which
                // `process` skips.
                clips_[i] = player;
            }
        }
    }
    auto wake = FxKit::dust(26, 1.4f, Color(1.0f, 1.0f, 1.0f, 0.5f));
    wake->set_name("Estela");
    auto& s = wake->system;
    s.shape = ParticleSystem::Shape::RING;
    s.ring_radius = 0.25f;
    s.ring_inner_radius = 0.05f;
    s.velocity_min = 0.1f;
    s.velocity_max = 0.3f;
    s.radial_accel_min = 0.3f;
    s.radial_accel_max = 0.6f;
    s.damping_min = 0.4f;
    s.damping_max = 0.8f;
    s.gravity = glm::vec3(0.0f);
    s.scale_min = 0.25f;
    s.scale_max = 0.45f;
    s.one_shot = false;
    wake_ = add_child(std::move(wake));
    // The emitter is made once and kept; `process` moves it with the shark and switches it on and
    // off.
    wake_->set_emitting(false);
}

void BirthdayFauna::place_(int i, const FaunaPose& p) {
    Node3D* a = animals_[i];
    // Turns the model's +Z towards the heading, so a heading of (1, 0, 0) gives a quarter turn.
    // The length of the heading does not matter here.
    const float yaw = std::atan2(p.heading.x, p.heading.z);
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p.position);
    m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
    // A positive turn about X tips +Z downwards, so the sign is reversed to make a positive pitch
    // lift the nose. Yaw has to come before pitch and roll, which act on the animal's own axes.
    m = glm::rotate(m, -p.pitch, glm::vec3(1, 0, 0));
    m = glm::rotate(m, p.roll, glm::vec3(0, 0, 1));
    m = glm::scale(m, glm::vec3(kinds()[i].scale));
    a->set_transform(m);
}

void BirthdayFauna::splash_(const FaunaMotion::Event& e) {
    // The event position is local to this node. The shockwave takes the global one, while the
    // drops are a child and use the local one.
    const glm::vec3 at = to_global(e.at);
    MobFx::shockwave(at, 1.6f * e.size, SPLASH, 0.8f);
    // Count, radius and speed grow with the size: a fish of 0.8 throws 14 drops, the whale of 4.0
    // throws 34.
    auto drops = FxKit::sparks(10 + static_cast<int>(6.0f * e.size), 0.9f, SPLASH, 0.09f + 0.02f * e.size);
    drops->set_name("Salpicadura");
    auto& s = drops->system;
    s.one_shot = true;
    s.explosiveness = 0.95f;
    s.shape = ParticleSystem::Shape::SPHERE;
    s.sphere_radius = 0.4f * e.size;
    s.direction = glm::vec3(0.0f, 1.0f, 0.0f);
    s.spread = 40.0f;
    s.velocity_min = 2.0f + e.size;
    s.velocity_max = 3.5f + e.size;
    s.gravity = glm::vec3(0.0f, -9.0f, 0.0f);
    s.local_coords = false;
    CpuParticles3D* p = add_child(std::move(drops));
    p->set_position(e.at);
    p->set_emitting(true);
    p->restart();
    // A splash is a node of its own, so it is freed after its effect; otherwise they would pile up
    // with each leap.
    if (SceneTree* tree = p->tree()) tree->after(1.6, p, [p] { p->queue_free(); });
}

void BirthdayFauna::spout_(const glm::vec3& at) {
    auto jet = FxKit::sparks(70, 1.6f, Color(0.92f, 0.97f, 1.0f, 0.9f), 0.18f);
    jet->set_name("Chorro");
    auto& s = jet->system;
    s.one_shot = true;
    // Much lower than in a splash, so the drops leave over a stretch of time and form a jet
    // instead of one burst.
    s.explosiveness = 0.3f;
    s.shape = ParticleSystem::Shape::SPHERE;
    s.sphere_radius = 0.4f;
    s.direction = glm::vec3(0.0f, 1.0f, 0.0f);
    s.spread = 9.0f;
    s.velocity_min = 8.0f;
    s.velocity_max = 11.0f;
    s.gravity = glm::vec3(0.0f, -7.0f, 0.0f);
    s.local_coords = false;
    CpuParticles3D* p = add_child(std::move(jet));
    p->set_position(at);
    p->set_emitting(true);
    p->restart();
    if (SceneTree* tree = p->tree()) tree->after(2.5, p, [p] { p->queue_free(); });
    log::info("[cumple] la ballena tira un chorro");
}

void BirthdayFauna::process(double delta) {
    // Counted also while the world clock is in use, so there is a running time to fall back on.
    own_seconds_ += delta;
    const double day = DataRegistry::instance && DataRegistry::instance->progression
                           ? DataRegistry::instance->progression->day_cycle_seconds
                           : 0.0;
    const double t = cycle_time(WorldClock::instance, day, own_seconds_);

    FaunaBoat boat;
    Node3D* b = boat_getter ? boat_getter() : nullptr;
    if (b) {
        const glm::mat4 g = b->global_transform();
        const glm::mat4 inv = glm::inverse(global_transform());
        // Brings the boat into this node's space, where the lake centre and the poses live.
        boat.position = glm::vec3(inv * g[3]);
        boat.position.y = 0.0f;
        // The boat's forward axis is its -Z. Flattening drops any heel or pitch, so the targets
        // stay level, and the fallback covers a boat pointing straight up or down.
        boat.forward = unit_or(flat(glm::vec3(inv * -g[2])), glm::vec3(0, 0, -1));
        boat.right = unit_or(flat(glm::vec3(inv * g[0])), glm::vec3(1, 0, 0));
    }
    const std::vector<FaunaMotion::Event> events = motion_.step(t, delta, b ? &boat : nullptr);

    Camera3D* cam = camera_.of(this);
    const glm::vec3 eye = cam ? cam->global_position() : glm::vec3(0.0f);
    for (int i = 0; i < FaunaMotion::COUNT; ++i) {
        const FaunaPose& p = motion_.pose(i);
        place_(i, p);
        // Without a camera the distance is ignored and depth alone decides.
        const bool near_cam = !cam || glm::distance(to_global(p.position), eye) <= FAR;
        const bool show = p.position.y - lake_center.y > FaunaMotion::UNDER && near_cam;
        animals_[i]->set_visible(show);
        if (ClipPlayer* c = clips_[i]) {
            if (show) {
                // The pace from the pose sets how fast the swimming clip runs. Hidden animals have
                // their clip paused and carry on from there when they reappear.
                c->speed_scale = p.pace;
                c->resume();
            } else {
                c->pause();
            }
        }
    }
    // Played after the models are placed. The spout is played whether or not the whale is in view,
    // while splashes depend on `shown`.
    for (const auto& e : events) {
        if (e.kind == FaunaMotion::Event::SPOUT) spout_(e.at);
        else if (shown(e.animal)) splash_(e);
    }
    if (wake_) {
        const bool on = shown(FaunaMotion::SHARK);
        const glm::vec3 s = motion_.pose(FaunaMotion::SHARK).position;
        // Follows the shark in X and Z but stays at a fixed height above the lake, since the wake
        // belongs on the surface and not at the shark's depth.
        wake_->set_position(glm::vec3(s.x, lake_center.y + 0.55f, s.z));
        if (on != wake_->emitting()) wake_->set_emitting(on);
    }
}

}  // namespace virla
