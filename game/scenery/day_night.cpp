/*
 * Turns the time of day, weather, snow and camera distance into the light, fog and sky of the
 * world. The sun's height gives weights for day, dusk and night; compute blends three palettes by
 * them, tints the result by weather and returns it as a Look. update_now gathers the inputs and
 * applies that Look to the light, environment, sky material, shader globals, node visibility and
 * lamps, while process limits how often this happens. Between updates the node remembers, among
 * other things, the last light direction and the lamps' original energies.
 */
#include "game/scenery/day_night.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/render/camera_math.h"
#include "engine/render/material.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/weather.h"
#include "game/services/settings.h"
#include "game/services/world_clock.h"
#include "game/services/debug_overlay.h"

namespace virla {

namespace {

constexpr double TAU = 6.283185307179586;
constexpr float DEG = 0.017453292519943295f;

Color col3(float r, float g, float b) { return Color(r, g, b, 1.0f); }
glm::vec3 vec(const Color& c) { return {c.r, c.g, c.b}; }

void each_node(Node* n, const std::function<void(Node*)>& f) {
    f(n);
    for (const auto& c : n->children()) each_node(c.get(), f);
}

}  // namespace

// Values go by position: light, energy, ambient, ambient_energy, fog, zenith, horizon, glow,
// cloud_lit, cloud_shade, shadow, cloud_shadows, fog_begin, fog_end. A new field needs the same
// place in the struct, in the three palettes and in the blend that returns a Palette.
const DayNight::Palette DayNight::DAY{col3(1.0f, 0.93f, 0.8f),   0.86f, col3(0.58f, 0.66f, 0.92f), 0.6f,
                                      col3(0.75f, 0.86f, 0.92f), col3(0.27f, 0.53f, 0.92f), col3(0.77f, 0.88f, 0.95f),
                                      0.0f,                     col3(1.0f, 1.0f, 1.0f),    col3(0.73f, 0.78f, 0.92f),
                                      0.55f,                    0.18f,                    32.0f,
                                      90.0f};
// This is the one palette with a glow above zero, so the glow in the sky rises and fades with the
// dusk weight.
const DayNight::Palette DayNight::DUSK{col3(1.0f, 0.72f, 0.5f),  0.85f, col3(0.5f, 0.52f, 0.8f),  0.62f,
                                       col3(0.92f, 0.7f, 0.6f),  col3(0.32f, 0.38f, 0.66f), col3(1.0f, 0.74f, 0.55f),
                                       0.9f,                    col3(1.0f, 0.78f, 0.64f),  col3(0.56f, 0.48f, 0.68f),
                                       0.45f,                   0.1f,                     28.0f,
                                       80.0f};
const DayNight::Palette DayNight::NIGHT{col3(0.62f, 0.72f, 1.0f),  0.28f, col3(0.21f, 0.26f, 0.43f),  0.46f,
                                        col3(0.05f, 0.08f, 0.17f), col3(0.015f, 0.04f, 0.12f), col3(0.08f, 0.12f, 0.25f),
                                        0.0f,                     col3(0.27f, 0.32f, 0.5f),   col3(0.1f, 0.13f, 0.24f),
                                        0.5f,                     0.0f,                      16.0f,
                                        56.0f};

// Shaders see the new value at once. Light and fog follow at the next process call, which notices
// that snowy differs from shown_snowy_ and does not wait out its interval.
void DayNight::set_snowy(float value) {
    snowy = value;
    ShaderGlobals::set("snowy", value);
}

DayNight::DayNight(std::string name) : Node(std::move(name)) {}

// The edges may be given in falling order, which makes the result fall as x grows; night_glow_at
// relies on that. Equal edges give a hard step instead of a division by zero.
float DayNight::smooth_step(float e0, float e1, float x) {
    if (e0 == e1) return x < e0 ? 0.0f : 1.0f;
    const float s = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return s * s * (3.0f - 2.0f * s);
}

// The weights need not add up to 1, since their sum is divided out. If all are zero, the floor
// under the divisor makes the result 0.
float DayNight::blend(float a, float b, float c, float wa, float wb, float wc) {
    return (a * wa + b * wb + c * wc) / std::max(wa + wb + wc, 0.0001f);
}

Color DayNight::blend(const Color& a, const Color& b, const Color& c, float wa, float wb, float wc) {
    return col3(blend(a.r, b.r, c.r, wa, wb, wc), blend(a.g, b.g, c.g, wa, wb, wc), blend(a.b, b.b, c.b, wa, wb, wc));
}

DayNight::Palette DayNight::blend(float wa, float wb, float wc) {
    const Palette &a = DAY, &b = DUSK, &c = NIGHT;
    auto f = [&](float Palette::*k) { return blend(a.*k, b.*k, c.*k, wa, wb, wc); };
    auto col = [&](Color Palette::*k) { return blend(a.*k, b.*k, c.*k, wa, wb, wc); };
    return Palette{col(&Palette::light),     f(&Palette::energy),        col(&Palette::ambient),
                   f(&Palette::ambient_energy), col(&Palette::fog),       col(&Palette::zenith),
                   col(&Palette::horizon),   f(&Palette::glow),          col(&Palette::cloud_lit),
                   col(&Palette::cloud_shade), f(&Palette::shadow),      f(&Palette::cloud_shadows),
                   f(&Palette::fog_begin),   f(&Palette::fog_end)};
}

// Rec. 709 weights; they add up to 1, so a grey keeps its own value.
float DayNight::luminance(const Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
Color DayNight::darkened(const Color& c, float k) { return col3(c.r * (1 - k), c.g * (1 - k), c.b * (1 - k)); }
Color DayNight::lightened(const Color& c, float k) {
    return col3(c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k);
}
Color DayNight::mixed(const Color& a, const Color& b, float w) {
    return col3(a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w);
}

// Pulls the colour toward a slightly blue grey of about the same brightness. At amount 1, 15
// percent of the original colour is still mixed in.
Color DayNight::cloudy(const Color& c, float amount) {
    const float l = luminance(c);
    return mixed(c, col3(0.9f * l, 0.94f * l, l), 0.85f * amount);
}

glm::vec3 DayNight::sun_direction_at(double t) {
    const double a = (t - 0.5) * TAU;
    return glm::normalize(glm::vec3(static_cast<float>(-std::sin(a)), static_cast<float>(std::cos(a)), SUN_TILT));
}

// The height runs opposite to the sun's, highest at t = 0, and crosses zero at the same moments,
// 0.25 and 0.75. The sideways offset keeps the moon from lying exactly opposite the sun.
glm::vec3 DayNight::moon_direction_at(double t) {
    const double a = (t - 0.5) * TAU;
    return glm::normalize(
        glm::vec3(static_cast<float>(0.9 * std::sin(a) - 0.2), static_cast<float>(-std::cos(a)), MOON_TILT));
}

float DayNight::night_glow_at(float h) { return smooth_step(0.12f, -0.12f, h); }

// Raises a direction that is too low to the least elevation and keeps its compass heading; the
// raised result has unit length. The input must be normalised, because its y is compared with a
// sine.
glm::vec3 DayNight::floored(const glm::vec3& dir) {
    const float lowest = std::sin(MIN_LIGHT_ELEVATION_DEG * DEG);
    if (dir.y >= lowest) return dir;
    glm::vec2 heading(dir.x, dir.z);
    // A direction straight down has no heading, so +z stands in for it instead of normalising a
    // zero vector.
    heading = glm::length(heading) > 1e-6f ? glm::normalize(heading) : glm::vec2(0.0f, 1.0f);
    const float flat = std::cos(MIN_LIGHT_ELEVATION_DEG * DEG);
    return {heading.x * flat, lowest, heading.y * flat};
}

// Works from its inputs and constants alone and touches no node, so a look can be computed for any
// moment without a scene.
DayNight::Look DayNight::compute(const Inputs& in) {
    Look o;
    o.sun_direction = sun_direction_at(in.time);
    o.moon_direction = moon_direction_at(in.time);
    const float h = o.height = o.sun_direction.y;
    o.day = smooth_step(DUSK_FROM.x, DUSK_FROM.y, h);
    o.night = smooth_step(NIGHT_FROM.x, NIGHT_FROM.y, h);
    // Dusk is what the other two leave over: day 0.3 and night 0 give 0.7. The clamp stops it
    // going negative should the two ranges overlap, and blend then divides by the larger sum.
    o.dusk = std::max(0.0f, 1.0f - o.day - o.night);
    const Palette p = blend(o.day, o.dusk, o.night);
    const float overcast = in.overcast, rain = in.rain, mist = in.mist, snow = in.snowy, night = o.night;

    // The light: the sun above the horizon, else the moon.
    Color light;
    float energy;
    // Sun and moon cross the horizon at the same moment, when both fades are at zero, so the light
    // can change its source without a visible jump.
    if (h > 0.0f) {
        o.by_sun = true;
        energy = p.energy * smooth_step(0.0f, SUN_FADE, h);
        light = p.light;
        o.light_from = o.sun_direction;
    } else {
        o.by_sun = false;
        // Moonlight takes its energy and colour from NIGHT directly, not from the blend, so the
        // warm dusk palette does not tint it.
        energy = NIGHT.energy * smooth_step(0.0f, MOON_FADE, o.moon_direction.y);
        light = NIGHT.light;
        o.light_from = o.moon_direction;
    }
    // Snow is mixed in before the clouds, so an overcast sky still greys the light of a snowy day.
    light = mixed(light, darkened(SNOW_LIGHT, 0.5f * night), snow);
    o.light_color = cloudy(light, overcast);
    o.light_energy = energy * (1.0f - OVERCAST_LIGHT * overcast) * (1.0f - 0.18f * snow);
    o.shadow_opacity = p.shadow * (1.0f - OVERCAST_SHADOW * overcast) * (1.0f - MIST_SHADOW * mist);

    // Fog colour: clouded, milky in mist, snowy in the valley.
    Color f = cloudy(p.fog, overcast);
    const float l = luminance(f);
    // The milky tone is lightened by 0.3 in daylight but by 0.09 at full night, 0.3 x (1 - 0.7),
    // so mist does not shine in the dark.
    const Color milk = lightened(col3(l, 1.02f * l, 1.06f * l), 0.3f * (1.0f - 0.7f * night));
    f = mixed(f, milk, MIST_MILK * mist);
    // Snow comes last here: at full snow the fog takes the snow colour, whatever clouds and mist
    // did before.
    f = mixed(f, darkened(SNOW_FOG, SNOW_NIGHT * night), snow);
    o.fog_color = f;

    o.ambient_color = mixed(cloudy(p.ambient, 0.6f * overcast), darkened(SNOW_AMBIENT, 0.55f * night), snow);
    o.ambient_energy = p.ambient_energy * (1.0f + OVERCAST_AMBIENT * overcast) * (1.0f + 0.1f * snow);
    o.fog_density = FOG_DENSITY + (MIST_DENSITY - FOG_DENSITY) * mist;
    o.fog_sky_affect = MIST_SKY_AFFECT * mist;
    // Stays 0 without a camera or in clear air, which switches off the extra night fog away from
    // the centre.
    const float wild =
        in.has_camera && !in.clear_air ? smooth_step(WILD_RADIUS.x, WILD_RADIUS.y, in.camera_distance) : 0.0f;
    // One scale for both fog distances; below 1 it draws the fog closer. A factor is 1 when its
    // cause (clouds, night in the wild, clear air, snow) is absent, so the causes combine freely.
    const float near = (1.0f - OVERCAST_FOG * overcast) * (1.0f - WILD_NIGHT_FOG * wild * night) *
                       (in.clear_air ? CLEAR_AIR_FOG : 1.0f) * (1.0f + (SNOW_FOG_NEAR - 1.0f) * snow);
    // Mist scales begin and end by different constants, so besides moving the fog it can change
    // how gradually it thickens.
    o.fog_begin = p.fog_begin * near * (1.0f + (MIST_FOG_BEGIN - 1.0f) * mist);
    o.fog_end = p.fog_end * near * (1.0f + (MIST_FOG_END - 1.0f) * mist);

    // Sky.
    o.zenith = mixed(cloudy(p.zenith, overcast), darkened(SNOW_ZENITH, SNOW_NIGHT * night), snow);
    o.horizon = mixed(cloudy(p.horizon, overcast), darkened(SNOW_FOG, SNOW_NIGHT * night), snow);
    // Below the horizon the sky takes the fog colour, so distant ground that fades into fog meets
    // it without a seam.
    o.below = f;
    o.glow_amount = p.glow * (1.0f - overcast);
    o.cloud_lit = cloudy(p.cloud_lit, overcast);
    o.cloud_shade = cloudy(p.cloud_shade, overcast);
    o.cloud_coverage = CLOUD_COVERAGE.x + (CLOUD_COVERAGE.y - CLOUD_COVERAGE.x) * overcast;
    o.sun_color = mixed(p.light, col3(1.0f, 0.98f, 0.9f), 0.6f * o.day);
    // The disc outlasts the sunlight: in a clear sky at h = -0.05 it is still half visible,
    // although the light passed to the moon at h = 0.
    o.sun_alpha = smooth_step(-0.12f, 0.02f, h) * (1.0f - 0.9f * overcast) * (1.0f - mist);
    // The second moon is placed relative to the first, so both travel together and share one
    // alpha.
    o.moon_b_direction = glm::normalize(o.moon_direction + glm::vec3(0.28f, -0.16f, -0.12f));
    o.moon_alpha = smooth_step(-0.1f, 0.12f, o.moon_direction.y) * (1.0f - o.day) * (1.0f - overcast) * (1.0f - mist);
    o.star_alpha = night * (1.0f - overcast) * (1.0f - mist);

    // Global values.
    o.cloud_shadows = {p.cloud_shadows * (1.0f - overcast) * (1.0f - mist), CLOUD_SHADOW_SCALE, CLOUD_SHADOW_DRIFT.x,
                       CLOUD_SHADOW_DRIFT.y};
    o.wind = {WIND.x, WIND.y, WIND.z + RAIN_WIND * rain, WIND.w + 0.4f * rain};
    // Separate from the night weight: this glow is 0.5 with the sun exactly on the horizon, 0
    // above height 0.12 and 1 below -0.12.
    o.night_glow = night_glow_at(h);
    return o;
}

void DayNight::enter_tree() {
    // Forcing the aim turns the light at once on entry, even if the direction differs from the
    // last by less than the usual step.
    update_now(true);
    apply_shadow_setting_();
    // The flag keeps a node that leaves and re-enters the tree from connecting twice. If there are
    // no settings yet, the next entry tries again.
    if (!settings_hooked_ && Settings::instance) {
        settings_hooked_ = true;
        Settings::instance->changed.connect(this, [this](const std::string& key) {
            if (key == "shadows") apply_shadow_setting_();
        });
    }
}

void DayNight::apply_shadow_setting_() {
    if (DirectionalLight3D* light = sun.get(); light && Settings::instance)
        light->shadow_enabled = Settings::instance->get_bool("shadows", true);
}

void DayNight::process(double delta) {
    wait_ -= delta;
    // A shown_time of 0 or more pins the hour and refreshes every frame, so a caller can change it
    // smoothly; otherwise updates wait for the interval or a change of snow.
    if (wait_ > 0.0 && shown_time < 0.0 && snowy == shown_snowy_) return;
    const double speed = WorldClock::instance ? WorldClock::instance->speed : 1.0;
    // A faster clock shortens the wait, a speed of 4 to a quarter, so the sky moves in similar
    // steps. Speeds below 1 do not lengthen it.
    wait_ = UPDATE_SECONDS / std::max(speed, 1.0);
    shown_snowy_ = snowy;
    update_now(false);
}

Node3D* DayNight::find_camera_() const {
    if (Node3D* c = camera.get()) return c;
    return found_camera_.of(this);
}

void DayNight::update_now(bool force_aim) {
    Inputs in;
    // Without a clock the world shows noon.
    in.time = shown_time >= 0.0 ? shown_time : WorldClock::instance ? WorldClock::instance->time_of_day : 0.5;
    if (Weather* w = weather.get()) {
        in.overcast = w->overcast;
        in.rain = w->rain;
        in.mist = w->mist;
    }
    if (Node3D* cam = find_camera_()) {
        const glm::vec3 p = cam->global_position();
        in.has_camera = true;
        in.camera_distance = glm::length(glm::vec2(p.x, p.z));
    }
    in.clear_air = clear_air;
    in.snowy = snowy;
    look_ = compute(in);
    const Look& o = look_;

    if (DirectionalLight3D* light = sun.get()) {
        light->color = o.light_color;
        light->energy = o.light_energy;
        light->shadow_opacity = o.shadow_opacity;
        aim_light(o.light_from, force_aim);
    }
    if (WorldEnvironment* holder = world.get()) {
        Environment& e = *holder->environment;
        e.ambient_color = o.ambient_color;
        e.ambient_energy = o.ambient_energy;
        e.fog_enabled = true;
        e.fog_color = o.fog_color;
        e.fog_max = o.fog_density;
        e.fog_begin = o.fog_begin;
        e.fog_end = o.fog_end;
        e.sky_top = o.zenith;
        e.sky_horizon = o.horizon;
        e.sky_ground = o.below;
        // The plain sky colours above are written in any case; these parameters go just to a
        // material whose shader is marked as a sky shader.
        if (const auto& sky = e.sky_material; sky && sky->shader && sky->shader->flags().sky) {
            sky->set_param("zenith_color", vec(o.zenith));
            sky->set_param("horizon_color", vec(o.horizon));
            sky->set_param("below_color", vec(o.below));
            sky->set_param("glow_amount", o.glow_amount);
            sky->set_param("cloud_lit_color", vec(o.cloud_lit));
            sky->set_param("cloud_shade_color", vec(o.cloud_shade));
            sky->set_param("cloud_coverage", o.cloud_coverage);
            sky->set_param("sun_direction", o.sun_direction);
            sky->set_param("sun_color", vec(o.sun_color));
            sky->set_param("sun_alpha", o.sun_alpha);
            sky->set_param("moon_a_direction", o.moon_direction);
            sky->set_param("moon_b_direction", o.moon_b_direction);
            sky->set_param("moon_alpha", o.moon_alpha);
            sky->set_param("star_alpha", o.star_alpha);
            sky->set_param("fog_sky_affect", o.fog_sky_affect);
        }
    }
    ShaderGlobals::set("cloud_shadows", o.cloud_shadows);
    ShaderGlobals::set("fog_color", vec(o.fog_color));
    ShaderGlobals::set("wind", o.wind);
    ShaderGlobals::set("night_glow", o.night_glow);

    const float rain = weather ? weather->rain : 0.0f;
    // The two groups overlap on purpose of their limits: with glow between 0.01 and 0.6 and little
    // rain, both are shown. Rain of 0.3 or more hides the day nodes but not the night ones.
    for (auto& n : night_nodes)
        if (Node3D* node = n.get()) node->set_visible(o.night_glow > 0.01f);
    for (auto& n : day_nodes)
        if (Node3D* node = n.get()) node->set_visible(o.night_glow < 0.6f && rain < 0.3f);
    light_lamps_(o.night_glow);

    char buf[96];
    std::snprintf(buf, sizeof buf, "día %d%% · atardecer %d%% · noche %d%%", static_cast<int>(o.day * 100.0f),
                  static_cast<int>(o.dusk * 100.0f), static_cast<int>(o.night * 100.0f));
    DebugOverlay::set_value(OVERLAY_NAME, std::string(buf));
}

void DayNight::aim_light(const glm::vec3& dir_in, bool force) {
    DirectionalLight3D* light = sun.get();
    // Raising the direction before the comparison means that, while the source is below the least
    // elevation, just its change of heading can turn the light.
    const glm::vec3 dir = floored(glm::normalize(dir_in));
    if (!force) {
        const float c = glm::dot(dir, light_dir_);
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives
        // NaN; the clamp prevents that.
        const float angle = std::acos(std::clamp(c, -1.0f, 1.0f));
        // Turns smaller than SUN_STEP_DEG are skipped, so the light and its shadows hold still
        // between steps. A stored direction shorter than 0.5 counts as not set and does not hold
        // back the turn.
        if (glm::length(light_dir_) > 0.5f && angle < SUN_STEP_DEG * DEG) return;
    }
    light_dir_ = dir;
    // dir points toward the sun or moon, so the light has to look the opposite way, from its
    // position to position minus dir.
    if (light) light->set_transform(looking_at(light->position(), light->position() - dir, glm::vec3(0, 1, 0)));
}

void DayNight::light_lamps_(float glow) {
    if (!lamps_scanned_) {
        // The scan runs once, so lamp groups or materials added after the first update are not
        // picked up.
        lamps_scanned_ = true;
        auto take = [&](const MaterialPtr& m) {
            if (!m || m->kind() != Material::Kind::STANDARD) return;
            auto sm = std::static_pointer_cast<StandardMaterial>(m);
            if (!sm->emission_enabled) return;
            // Meshes can share a material; listing it once keeps lamp_materials_ and lamp_energy_
            // paired by index without repeats.
            if (std::find(lamp_materials_.begin(), lamp_materials_.end(), sm) != lamp_materials_.end()) return;
            lamp_materials_.push_back(sm);
            lamp_energy_.push_back(sm->emission_energy);
        };
        auto take_mesh = [&](const MeshPtr& mesh) {
            if (!mesh) return;
            for (int i = 0; i < mesh->surface_count(); ++i) take(mesh->surface_material(i));
        };
        for (auto& g : lamp_groups) {
            Node* root = g.get();
            if (!root) continue;
            each_node(root, [&](Node* n) {
                // Separate tests, not a chain: a node can carry an override material and also a
                // mesh whose surfaces have their own.
                if (auto* gi = dynamic_cast<GeometryInstance3D*>(n)) take(gi->material_override);
                if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) take_mesh(mi->mesh);
                if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(n); mm && mm->multimesh) take_mesh(mm->multimesh->mesh);
            });
        }
    }
    // The factor runs from 0.15 at no glow to 2.2 at full glow; at 0.5 it is 1.175, so a lamp of
    // energy 2 gets 2.35. Starting from the stored energy keeps repeated updates from compounding.
    for (size_t i = 0; i < lamp_materials_.size(); ++i)
        lamp_materials_[i]->emission_energy = lamp_energy_[i] * (0.15f + (2.2f - 0.15f) * glow);
}

}  // namespace virla
