/*
 * Drives a timed show from two separate ticks: step() tests the start condition and advances the
 * countdown, dusk, sky text and fireworks, while process() only ages and frees bursts. start()
 * resets the timers and hands the lanterns and fireflies to the scenery; run_() then moves the
 * rest by the frame's delta for as long as left_ is above zero. The party's show_done flag keeps
 * step() from starting it again. Spawned nodes are held through weak references, so one that is
 * already gone reads as null.
 */
#include "game/world/lake_show.h"

#include <algorithm>
#include <cmath>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/camera/game_camera.h"
#include "game/player/player.h"
#include "game/scenery/day_night.h"
#include "game/services/ground_math.h"
#include "game/services/i18n.h"
#include "game/style/ui_theme.h"
#include "game/vfx/fx_kit.h"
#include "game/world/birthday_party.h"
#include "game/world/lagoon_scenery.h"
#include "game/world/sailboat.h"

namespace virla {

namespace {
// The boat's heading and its right hand on the ground plane.
glm::vec3 forward_of(const Node3D& n) {
    // A node faces along its local -Z, hence the negated third column of its transform.
    const glm::vec3 f = -glm::vec3(n.global_transform()[2]);
    return ground::flat_unit(f);
}
glm::vec3 right_of(const Node3D& n) { return ground::flat_unit(glm::vec3(n.global_transform()[0])); }

// Null without an area or when "Paisaje" is missing or of another type; start() then skips the
// lanterns and fireflies, and the rest of the show still runs.
BirthdayScenery* scenery_of(BirthdayParty& party) {
    Node3D* area = party.area();
    return area ? dynamic_cast<BirthdayScenery*>(area->get_node("Paisaje")) : nullptr;
}
}  // namespace

LakeShow::LakeShow(std::string name) : Node3D(std::move(name)) {}

float LakeShow::uniform_(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

bool LakeShow::sailing(const Sailboat& boat) { return boat.is_aboard() || !boat.driver.empty(); }

bool LakeShow::should_start(bool fiesta, bool done, const Sailboat* party_boat) {
    // The null test has to come before sailing(), which takes a reference.
    if (!fiesta || done || !party_boat || !sailing(*party_boat)) return false;
    return ground::distance(party_boat->global_position(), BirthdayParty::CENTER + BirthdayParty::LAKE) < SHOW_RADIUS;
}

void LakeShow::step(BirthdayParty& party, double delta) {
    Sailboat* boat = party.party_boat();
    // The boat can be dereferenced here because should_start() is false for a null one. start()
    // fills left_, so run_() already gets this frame's delta.
    if (should_start(party.fiesta, party.show_done, boat)) start(party, *boat);
    if (running()) run_(party, delta);
}

void LakeShow::start(BirthdayParty& party, Sailboat& boat) {
    // The flag lives in the party and end() leaves it set, so a show cut short does not start
    // again.
    party.show_done = true;
    left_ = SHOW_SECONDS;
    next_show_firework_ = 1.5;
    // A negative shown_time is no usable hour, so the blend then starts from PARTY_TIME.
    dusk_from_ = DayNight::shown_time >= 0.0 ? DayNight::shown_time : BirthdayParty::PARTY_TIME;
    dusk_t_ = 0.0;
    dusk_on_ = true;

    const glm::vec3 at = boat.global_position();
    const glm::vec3 ahead = forward_of(boat);
    if (BirthdayScenery* land = scenery_of(party)) {
        // The scenery works relative to the area's centre, so CENTER is taken off the position; a
        // direction needs no shift.
        land->release_lanterns(at - BirthdayParty::CENTER, ahead);
        land->light_water_fireflies(at - BirthdayParty::CENTER);
    }

    if (Label3D* old = sky_.get()) old->queue_free();
    auto text = UiTheme::world_label(strf(I18n::t(SKY_TEXT), {BirthdayParty::NAME}), SKY_COLOR, 0.0f);
    text->set_name("TextoCielo");
    text->set_font_size(200);
    text->pixel_size = 0.016f;
    text->set_outline_size(28);
    text->billboard = true;
    text->set_modulate({1.0f, 1.0f, 1.0f, 0.0f});
    Label3D* sky = add_child(std::move(text));
    sky->set_position(at + ahead * SKY_AHEAD + glm::vec3(0.0f, SKY_HEIGHT, 0.0f));
    sky_ = sky;
    sky_age_ = 0.0;
    sky_alpha_ = 0.0f;
    sky_leaving_ = false;

    for (Node* n : tree()->nodes_in_group("player"))
        if (auto* p = dynamic_cast<Player*>(n))
            if (GameCamera* cam = p->camera.get()) {
                cam->ride_pitch_deg = LOW_PITCH;
                // The camera may be gone when the timer fires 28 s later, so the callback holds it
                // weakly.
                WeakRef<GameCamera> later(cam);
                tree()->after(LOW_PITCH_SECONDS, this, [later] {
                    if (GameCamera* c = later.get()) c->ride_pitch_deg = RIDE_PITCH;
                });
            }
    UiTheme::play("level_up");
    log::info("[cumple] ¡farolitos al cielo!");
}

void LakeShow::run_(BirthdayParty& party, double delta) {
    left_ = std::max(0.0, left_ - delta);
    next_show_firework_ -= delta;
    if (dusk_on_) {
        dusk_t_ += delta;
        // Linear blend: 7 s in, k is 0.5 and the hour is halfway to SHOW_DUSK.
        const double k = std::min(1.0, dusk_t_ / SHOW_DUSK_SECONDS);
        DayNight::shown_time = dusk_from_ + (BirthdayParty::SHOW_DUSK - dusk_from_) * k;
        if (k >= 1.0) dusk_on_ = false;
    }
    Sailboat* boat = party.party_boat();
    if (Label3D* sky = sky_.get()) {
        sky_age_ += delta;
        if (boat) {
            const glm::vec3 goal = boat->global_position() + forward_of(*boat) * SKY_AHEAD + glm::vec3(0.0f, SKY_HEIGHT, 0.0f);
            // Exponential easing that does not depend on frame rate and cannot overshoot: a 0.016
            // s frame closes about 3% of the gap, a 0.5 s one about 63%.
            const float f = static_cast<float>(1.0 - std::exp(-2.0 * delta));
            sky->set_position(sky->position() + (goal - sky->position()) * f);
        }
        // left_ counts down, so this turns true once less than 75 - 25 = 50 s remain. The latch
        // keeps sky_fade_ from being reset on later frames.
        if (!sky_leaving_ && left_ < SHOW_SECONDS - SKY_STAYS) {
            sky_leaving_ = true;
            sky_fade_ = 0.0;
        }
        // Stays 0 through SKY_DELAY, then climbs: at age 4 s it is (4 - 2) / 4 = 0.5.
        float alpha = static_cast<float>(std::clamp((sky_age_ - SKY_DELAY) / SKY_FADE_IN, 0.0, 1.0));
        if (sky_leaving_) {
            sky_fade_ += delta;
            alpha *= static_cast<float>(1.0 - std::clamp(sky_fade_ / SKY_FADE_OUT, 0.0, 1.0));
            if (sky_fade_ >= SKY_FADE_OUT) {
                sky->queue_free();
                sky_ = nullptr;
            }
        }
        // sky_ may have been cleared just above, so it is asked again before the label is touched.
        sky_alpha_ = sky_.get() ? alpha : 0.0f;
        if (sky_.get()) sky->set_modulate({1.0f, 1.0f, 1.0f, alpha});
    }
    // Without a boat the countdown keeps falling below zero, and one burst goes off as soon as
    // there is a boat again.
    if (boat && next_show_firework_ <= 0.0) {
        next_show_firework_ = uniform_(0.25f, 0.7f);
        const glm::vec3 forward = forward_of(*boat), right = right_of(*boat);
        const float ahead = uniform_(20.0f, 45.0f), side = uniform_(-20.0f, 20.0f), up = uniform_(11.0f, 20.0f);
        firework(boat->global_position() + forward * ahead + right * side + glm::vec3(0.0f, up, 0.0f));
    }
}

// Bursts still in the air are left to process(), and the hour stays where the blend had brought
// it.
void LakeShow::end() {
    left_ = 0.0;
    dusk_on_ = false;
    if (Label3D* sky = sky_.get()) sky->queue_free();
    sky_ = nullptr;
}

// The countdown begins at zero, so the first call fires at once.
void LakeShow::party_fireworks(double delta) {
    next_party_firework_ -= delta;
    if (next_party_firework_ > 0.0) return;
    next_party_firework_ = uniform_(0.5f, 1.3f);
    firework();
}

CpuParticles3D* LakeShow::firework(std::optional<glm::vec3> at) {
    const Color tint = color_lightened(PASTELS[std::uniform_int_distribution<int>(0, 5)(rng)], 0.2f);
    auto burst = FxKit::sparks(70, 1.6f, tint, 0.22f);
    burst->set_name("Fuego");
    auto& s = burst->system;
    s.one_shot = true;
    s.explosiveness = 1.0f;
    s.shape = ParticleSystem::Shape::POINT;
    s.direction = {0.0f, 1.0f, 0.0f};
    s.spread = 180.0f;
    s.velocity_min = 6.0f;
    s.velocity_max = 9.0f;
    s.gravity = {0.0f, -3.0f, 0.0f};
    s.damping_min = 2.0f;
    s.damping_max = 3.0f;
    s.local_coords = false;
    const glm::vec3 point = at ? *at
                               : BirthdayParty::CENTER + glm::vec3(uniform_(-10.0f, 10.0f), uniform_(11.0f, 16.0f),
                                                                   uniform_(-12.0f, 4.0f));
    CpuParticles3D* p = add_child(std::move(burst));
    // The particles live in world space (local_coords is off), so the node has to be in place
    // before it emits.
    p->set_global_position(point);
    p->set_emitting(true);
    fireworks_.emplace_back(p, 0.0);
    return p;
}

int LakeShow::fireworks() const {
    int n = 0;
    // A node queued for deletion still resolves through its reference, so it is left out
    // explicitly.
    for (const auto& [ref, age] : fireworks_)
        if (ref.get() && !ref->is_queued_for_deletion()) ++n;
    return n;
}

void LakeShow::process(double delta) {
    // Entries whose node is already gone are dropped; the others age until FIREWORK_LIFE, when the
    // node is queued for deletion and its entry removed together.
    std::erase_if(fireworks_, [&](auto& f) {
        CpuParticles3D* p = f.first.get();
        if (!p) return true;
        f.second += delta;
        if (f.second < FIREWORK_LIFE) return false;
        p->queue_free();
        return true;
    });
}

}  // namespace virla
