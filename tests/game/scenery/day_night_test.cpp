// Day and night against its edge values: palettes at key hours, sun and moon, the light's aim
// floor and step, fog, ambient and sky, the four global values, night and day objects, lamps.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/material.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/day_night.h"
#include "game/scenery/weather.h"
#include "game/services/world_clock.h"
#include "game/services/debug_overlay.h"

namespace virla {
namespace {

using DN = DayNight;

// Exercises the sky and light logic in two layers. The first tests feed plain inputs to compute
// and compare the returned look with palette constants and factors, with no scene needed. The
// later ones build a World, whose node turns the clock and weather into such a look and writes it
// to the light, environment, sky material, shader globals and lamp materials. Those tests change
// the clock or rain, then either run frames, which obey the update interval, or call update_now,
// which does not wait. The clock pointer, shown time, snow amount and shader globals are shared by
// the whole process, so World sets or restores those it touches.
DN::Look at(double t, float overcast = 0, float rain = 0, float mist = 0) {
    DN::Inputs in;
    in.time = t;
    in.overcast = overcast;
    in.rain = rain;
    in.mist = mist;
    return DN::compute(in);
}

// Alpha is not compared, so a color that differs only there still passes.
void expect_color(const Color& c, const Color& want, float tol = 1e-3f) {
    EXPECT_NEAR(c.r, want.r, tol);
    EXPECT_NEAR(c.g, want.g, tol);
    EXPECT_NEAR(c.b, want.b, tol);
}

void expect_vec(const glm::vec3& v, const glm::vec3& want, float tol = 1e-3f) {
    EXPECT_NEAR(v.x, want.x, tol);
    EXPECT_NEAR(v.y, want.y, tol);
    EXPECT_NEAR(v.z, want.z, tol);
}

TEST(DayNight, NoonShowsTheDayPaletteAlone) {
    const DN::Look o = at(0.5);
    // Height is the y of the sun's direction, where 1 would be straight overhead; 0.894 puts the
    // noon sun about 63 degrees up.
    EXPECT_NEAR(o.height, 0.894f, 1e-3f);
    EXPECT_FLOAT_EQ(o.day, 1.0f);
    EXPECT_FLOAT_EQ(o.dusk, 0.0f);
    EXPECT_FLOAT_EQ(o.night, 0.0f);
    EXPECT_TRUE(o.by_sun);
    expect_color(o.light_color, DN::DAY.light);
    EXPECT_NEAR(o.light_energy, DN::DAY.energy, 1e-5f);
    expect_color(o.ambient_color, DN::DAY.ambient);
    EXPECT_NEAR(o.ambient_energy, DN::DAY.ambient_energy, 1e-5f);
    expect_color(o.fog_color, DN::DAY.fog);
    EXPECT_NEAR(o.fog_begin, 32.0f, 1e-4f);
    EXPECT_NEAR(o.fog_end, 90.0f, 1e-4f);
    EXPECT_NEAR(o.fog_density, 0.85f, 1e-6f);
    EXPECT_NEAR(o.shadow_opacity, 0.55f, 1e-6f);
    EXPECT_FLOAT_EQ(o.night_glow, 0.0f);
    EXPECT_NEAR(o.cloud_shadows.x, 0.18f, 1e-6f);
    EXPECT_EQ(o.cloud_shadows.y, 0.009f);
    EXPECT_EQ(glm::vec2(o.cloud_shadows.z, o.cloud_shadows.w), glm::vec2(1.2f, 0.5f));
    EXPECT_EQ(o.wind, DN::WIND);
    EXPECT_NEAR(o.cloud_coverage, 0.45f, 1e-6f);
    EXPECT_NEAR(o.star_alpha, 0.0f, 1e-6f);
}

TEST(DayNight, MidnightShowsTheNightPaletteAndTheMoonLights) {
    const DN::Look o = at(0.0);
    EXPECT_FLOAT_EQ(o.night, 1.0f);
    EXPECT_FLOAT_EQ(o.day, 0.0f);
    EXPECT_FLOAT_EQ(o.dusk, 0.0f);
    EXPECT_FALSE(o.by_sun);
    // This is (-0.2, 1, 0.6) scaled to length 1. Its y of 0.845 is far above the 14 degree floor
    // (sine 0.242), so the next check can expect the light to come from the moon's own direction,
    // not a lifted one.
    expect_vec(o.moon_direction, {-0.169f, 0.845f, 0.507f});
    expect_vec(o.light_from, o.moon_direction);
    expect_color(o.light_color, DN::NIGHT.light);
    EXPECT_NEAR(o.light_energy, 0.28f, 1e-5f);  // the moon stands above 0.4
    expect_color(o.fog_color, DN::NIGHT.fog);
    expect_color(o.zenith, DN::NIGHT.zenith);
    EXPECT_NEAR(o.fog_begin, 16.0f, 1e-4f);
    EXPECT_FLOAT_EQ(o.night_glow, 1.0f);
    EXPECT_FLOAT_EQ(o.star_alpha, 1.0f);
    EXPECT_GT(o.moon_alpha, 0.99f);
}

TEST(DayNight, WeightsTurnAtTheListedClockFractions) {
    struct Case {
        double t;
        float day, night;
    } cases[] = {
        {0.2714, 0.0f, 0.0f}, {0.3278, 1.0f, 0.0f}, {0.6722, 1.0f, 0.0f}, {0.7286, 0.0f, 0.0f},
        {0.7536, 0.0f, 0.0f}, {0.7932, 0.0f, 1.0f}, {0.2068, 0.0f, 1.0f}, {0.2464, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const DN::Look o = at(c.t);
        EXPECT_NEAR(o.day, c.day, 0.01f);
        EXPECT_NEAR(o.night, c.night, 0.01f);
        // Dusk is what day and night leave over, so the three weights add up to 1 and a blend of
        // palettes keeps its overall strength.
        EXPECT_NEAR(o.dusk, 1.0f - o.day - o.night, 1e-5f);
    }
    // Between the marks the weights are partway.
    EXPECT_GT(at(0.30).day, 0.2f);
    EXPECT_LT(at(0.30).day, 0.8f);
    EXPECT_GT(at(0.77).night, 0.2f);
    EXPECT_LT(at(0.77).night, 0.8f);
}

TEST(DayNight, SunAndMoonTradeTheLightAtTheHorizon) {
    const DN::Look six = at(0.25), eighteen = at(0.75);
    // At these two times only the height is checked, not by_sun: the result is zero give or take
    // rounding, so its sign could fall either way.
    EXPECT_NEAR(six.height, 0.0f, 1e-5f);
    EXPECT_NEAR(eighteen.height, 0.0f, 1e-5f);
    // Just above: the sun, fading in over 0.05 of height.
    const DN::Look above = at(0.2505), full = at(0.26);
    EXPECT_TRUE(above.by_sun);
    EXPECT_GT(above.light_energy, 0.0f);
    EXPECT_LT(above.light_energy, 0.1f);
    EXPECT_TRUE(full.by_sun);
    EXPECT_GT(full.height, 0.05f);
    // The expected energy is the palette blend for this very hour, so a match means the horizon
    // fade has reached its full factor of 1 and takes nothing more away.
    EXPECT_NEAR(full.light_energy, DN::blend(full.day, full.dusk, full.night).energy, 1e-5f);
    EXPECT_FALSE(at(0.2495).by_sun);
}

TEST(DayNight, LightNeverComesFromLowerThanFourteenDegrees) {
    const float five = 5.0f * 0.0174533f;
    // A unit vector 5 degrees above the horizon; its flat part points along (0.6, 0.8), which
    // makes the heading easy to compare afterwards.
    const glm::vec3 low(std::cos(five) * 0.6f, std::sin(five), std::cos(five) * 0.8f);
    const glm::vec3 f = DN::floored(low);
    // Sine and cosine of 14 degrees. Raising y alone would make the vector longer than 1, so the
    // flat part must shrink to 0.9703 as well.
    EXPECT_NEAR(f.y, 0.2419f, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec2(f.x, f.z)), 0.9703f, 1e-4f);
    EXPECT_NEAR(f.x / f.z, 0.6f / 0.8f, 1e-4f);  // same heading
    const glm::vec3 high = glm::normalize(glm::vec3(0.2f, 0.9f, 0.1f));
    // Compared exactly: a direction already above the floor has to come back untouched, not
    // rebuilt with rounding differences.
    EXPECT_EQ(DN::floored(high), high);
}

TEST(DayNight, LightStaysStillForStepsBelowAThirdOfADegree) {
    SceneTree tree;
    auto* sun = tree.root()->make_child<DirectionalLight3D>();
    auto* dn = tree.root()->make_child<DayNight>();
    dn->sun = sun;
    const float rad = 0.0174533f;
    const glm::vec3 d0 = glm::normalize(glm::vec3(0.0f, 1.0f, 0.5f));
    // Forced, so that the light takes this first direction whatever it held before; the small
    // steps below are measured from it.
    dn->aim_light(d0, true);
    EXPECT_NEAR(glm::dot(sun->direction(), -d0), 1.0f, 1e-5f);  // it shines toward the ground
    const glm::mat4 before = sun->transform();
    // 0.2 degrees about x: unchanged.
    const glm::vec3 d1 = glm::vec3(glm::rotate(glm::mat4(1.0f), 0.2f * rad, glm::vec3(1, 0, 0)) * glm::vec4(d0, 0));
    dn->aim_light(d1, false);
    EXPECT_EQ(sun->transform(), before);
    const glm::vec3 kept = dn->light_dir();
    // The tolerance is tight enough to tell the two directions apart: the cosine of 0.2 degrees is
    // about 0.999994, which misses 1 by 6e-6, so a light that had moved to d1 would fail here.
    EXPECT_NEAR(glm::dot(dn->light_dir(), d0), 1.0f, 1e-6f);
    EXPECT_EQ(dn->light_dir(), kept);
    // 0.4 degrees: re-aimed.
    const glm::vec3 d2 = glm::vec3(glm::rotate(glm::mat4(1.0f), 0.4f * rad, glm::vec3(1, 0, 0)) * glm::vec4(d0, 0));
    // This direction is 0.4 degrees from d0 but only 0.2 from the refused d1. It passes because
    // the step is measured from the direction last applied, not the one last asked for; otherwise
    // a slow sun would creep on in small steps and the light would never follow.
    dn->aim_light(d2, false);
    EXPECT_NEAR(glm::dot(dn->light_dir(), d2), 1.0f, 1e-6f);
    // A forced aim always moves it.
    dn->aim_light(d1, true);
    // Going back from d2 to d1 is a step of 0.2 degrees, which would be ignored without the force
    // flag.
    EXPECT_NEAR(glm::dot(dn->light_dir(), d1), 1.0f, 1e-6f);
}

TEST(DayNight, OvercastAndMistChangeLightFogAndSkyByTheirShares) {
    const DN::Look clear = at(0.5), over = at(0.5, 1.0f), misty = at(0.5, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(over.light_energy, clear.light_energy * 0.45f, 1e-5f);
    EXPECT_NEAR(over.ambient_energy, clear.ambient_energy * 1.1f, 1e-5f);
    EXPECT_NEAR(over.shadow_opacity, clear.shadow_opacity * 0.3f, 1e-5f);
    EXPECT_NEAR(over.fog_begin, clear.fog_begin * 0.7f, 1e-4f);
    EXPECT_NEAR(over.fog_end, clear.fog_end * 0.7f, 1e-4f);
    EXPECT_FLOAT_EQ(over.cloud_shadows.x, 0.0f);
    EXPECT_NEAR(over.cloud_coverage, 0.95f, 1e-6f);
    EXPECT_FLOAT_EQ(over.glow_amount, 0.0f);
    EXPECT_NEAR(over.sun_alpha, clear.sun_alpha * 0.1f, 1e-5f);
    // Overcast turns the light grey.
    const float l = DN::luminance(DN::DAY.light);
    // The grey has the brightness of the day light, with red and green held slightly below blue.
    // Full overcast goes 85 percent of the way to it, so a little of the palette's hue remains.
    expect_color(over.light_color, DN::mixed(DN::DAY.light, Color(0.9f * l, 0.94f * l, l, 1), 0.85f));

    EXPECT_NEAR(misty.fog_begin, clear.fog_begin * 0.3f, 1e-4f);
    EXPECT_NEAR(misty.fog_end, clear.fog_end * 0.5f, 1e-4f);
    EXPECT_NEAR(misty.fog_density, 1.0f, 1e-6f);
    EXPECT_NEAR(misty.fog_sky_affect, 0.7f, 1e-6f);
    EXPECT_FLOAT_EQ(misty.sun_alpha, 0.0f);
    // Moon and stars are checked at midnight, where clear air leaves both at or near 1; at noon
    // the stars are already at 0 and mist would have nothing to hide.
    EXPECT_FLOAT_EQ(at(0.0, 0, 0, 1).moon_alpha, 0.0f);
    EXPECT_FLOAT_EQ(at(0.0, 0, 0, 1).star_alpha, 0.0f);
    EXPECT_NEAR(misty.shadow_opacity, clear.shadow_opacity * 0.5f, 1e-5f);
    // Mist turns the fog milky: lighter and greyer.
    EXPECT_GT(DN::luminance(misty.fog_color), DN::luminance(clear.fog_color));
}

TEST(DayNight, ClearAirAndTheWildNightMoveTheFog) {
    DN::Inputs in;
    in.time = 0.0;
    in.has_camera = true;
    in.camera_distance = 50.0f;
    const DN::Look wild = DN::compute(in);
    // At 50 from the village the night fog closes in from 16 to 56 down to 11.2 to 39.2. At 20,
    // checked next, the range is back at its plain values, so the limit lies between those
    // distances.
    EXPECT_NEAR(wild.fog_begin, 16.0f * 0.7f, 1e-4f);
    EXPECT_NEAR(wild.fog_end, 56.0f * 0.7f, 1e-4f);
    in.camera_distance = 20.0f;
    EXPECT_NEAR(DN::compute(in).fog_end, 56.0f, 1e-4f);
    in.camera_distance = 50.0f;
    in.clear_air = true;
    const DN::Look thin = DN::compute(in);
    // Clear air replaces the wild factor and does not multiply with it: the start is 16 × 1.8 =
    // 28.8, where both together would give 16 × 1.8 × 0.7 = 20.16.
    EXPECT_NEAR(thin.fog_begin, 16.0f * 1.8f, 1e-4f);
    EXPECT_NEAR(thin.fog_end, 56.0f * 1.8f, 1e-4f);
    in.clear_air = false;
    // The distance is still 50 here, so this also shows that it is ignored while has_camera is
    // false.
    in.has_camera = false;  // no camera counts as the village
    EXPECT_NEAR(DN::compute(in).fog_end, 56.0f, 1e-4f);
}

TEST(DayNight, SnowLookAtNoonAndAtNight) {
    DN::Inputs in;
    in.time = 0.5;
    in.snowy = 1.0f;
    const DN::Look noon = DN::compute(in);
    expect_color(noon.light_color, DN::SNOW_LIGHT);
    EXPECT_NEAR(noon.light_energy, DN::DAY.energy * 0.82f, 1e-5f);
    EXPECT_NEAR(noon.ambient_energy, DN::DAY.ambient_energy * 1.1f, 1e-5f);
    expect_color(noon.fog_color, DN::SNOW_FOG);
    EXPECT_NEAR(noon.fog_end, 90.0f * 0.85f, 1e-4f);
    in.time = 0.0;
    // Snow fog is a fixed bright color, so at night it is darkened; left as at noon it would stand
    // out pale against the dark sky.
    expect_color(DN::compute(in).fog_color, DN::darkened(DN::SNOW_FOG, 0.72f));
}

TEST(DayNight, RainStrengthensTheWind) {
    const DN::Look o = at(0.5, 1.0f, 1.0f);
    EXPECT_NEAR(o.wind.x, 0.8f, 1e-6f);
    EXPECT_NEAR(o.wind.y, 0.6f, 1e-6f);
    EXPECT_NEAR(o.wind.z, 1.9f, 1e-6f);
    EXPECT_NEAR(o.wind.w, 1.4f, 1e-6f);
}

TEST(DayNight, NightGlowSteps) {
    EXPECT_FLOAT_EQ(DN::night_glow_at(0.12f), 0.0f);
    EXPECT_FLOAT_EQ(DN::night_glow_at(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(DN::night_glow_at(-0.12f), 1.0f);
    // The glow falls from 1 to 0 as the height rises from -0.12 to 0.12, so the horizon lies
    // exactly halfway.
    EXPECT_NEAR(DN::night_glow_at(0.0f), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(DN::smooth_step(0.0f, 1.0f, 0.5f), 0.5f);
    // With the edges swapped, the share is (0.25 - 1) / (0 - 1) = 0.75, and 0.75² × (3 - 2 × 0.75)
    // = 0.84375.
    EXPECT_FLOAT_EQ(DN::smooth_step(1.0f, 0.0f, 0.25f), 0.84375f);  // falling step
}

// A small world: light, environment with a sky shader, a clock, the weather and lists.
struct World {
    SceneTree tree;
    WorldClock clock;
    // The raw pointers below are only views: the tree owns the nodes, so they are valid as long as
    // it is.
    DirectionalLight3D* sun = nullptr;
    WorldEnvironment* env = nullptr;
    Weather* weather = nullptr;
    Node3D* night_thing = nullptr;
    Node3D* day_thing = nullptr;
    std::shared_ptr<StandardMaterial> lamp = StandardMaterial::make();
    std::shared_ptr<StandardMaterial> plain = StandardMaterial::make();
    DayNight* dn = nullptr;
    World() {
        WorldClock::instance = &clock;
        // Set before the DayNight node joins the tree, because its first update happens on joining
        // and the tests expect a noon look without running a frame.
        clock.time_of_day = 0.5;
        sun = tree.root()->make_child<DirectionalLight3D>();
        env = tree.root()->make_child<WorldEnvironment>();
        env->environment->sky_material = ShaderMaterial::make(Shader::from_source("sky", "#render sky\n#fragment\nvec4 sky_main(vec3 d) { return vec4(1.0); }\n"));
        weather = tree.root()->make_child<Weather>();
        night_thing = tree.root()->make_child<Node3D>("Night");
        day_thing = tree.root()->make_child<Node3D>("Day");
        auto* group = tree.root()->make_child<Node3D>("Lamps");
        lamp->emission_enabled = true;
        lamp->emission_energy = 2.0f;
        // The glass hangs two levels below the group and carries its material on the mesh surface,
        // while the stone is a direct child with an override. The lamp search therefore has to
        // descend, and has to leave out a material without emission.
        for (int i = 0; i < 2; ++i) {
            auto* mi = group->make_child<Node3D>("Post")->make_child<MeshInstance3D>("Glass");
            Surface s = primitives::box({0.2f, 0.2f, 0.2f});
            s.material = lamp;  // shared by both posts
            mi->mesh = Mesh::from_surface(std::move(s));
        }
        group->make_child<MeshInstance3D>("Stone")->material_override = plain;
        // Built outside the tree and filled in first: joining the tree starts it, and it must
        // already know its light, environment, weather and lamp groups by then.
        auto d = std::make_unique<DayNight>();
        d->sun = sun;
        d->world = env;
        d->weather = weather;
        d->night_nodes = {night_thing};
        d->day_nodes = {day_thing};
        d->lamp_groups = {group};
        dn = tree.root()->add_child(std::move(d));
    }
    ~World() {
        // This body runs before the members are destroyed, and the clock goes before the tree
        // because it is declared after it. Clearing the pointer here keeps nodes that die later
        // from reaching a dead clock.
        WorldClock::instance = nullptr;
        // Both values are static and would leak into the next test; -1 means that no time is shown
        // and the clock counts again.
        DayNight::shown_time = -1.0;
        DayNight::set_snowy(0.0f);
    }
    template <class T>
    T global(const char* name) {
        // T must be the exact type stored under the name, since std::get throws on any other
        // alternative.
        return std::get<T>(*ShaderGlobals::get(name));
    }
};

TEST(DayNight, UpdateWritesLightEnvironmentSkyAndGlobals) {
    World w;
    const DN::Look& o = w.dn->look();
    EXPECT_NEAR(w.sun->energy, 0.86f, 1e-5f);
    EXPECT_NEAR(w.sun->shadow_opacity, 0.55f, 1e-6f);
    // The light shines along its direction, so it is the negative of where the sun stands, after
    // the floor has been applied.
    EXPECT_NEAR(glm::dot(w.sun->direction(), -DN::floored(o.sun_direction)), 1.0f, 1e-5f);
    EXPECT_NEAR(w.env->environment->fog_begin, 32.0f, 1e-4f);
    EXPECT_NEAR(w.env->environment->fog_max, 0.85f, 1e-6f);
    expect_color(w.env->environment->ambient_color, DN::DAY.ambient);
    const auto& sky = w.env->environment->sky_material;
    EXPECT_EQ(std::get<glm::vec3>(*sky->param("sun_direction")), o.sun_direction);
    EXPECT_EQ(std::get<float>(*sky->param("cloud_coverage")), 0.45f);
    EXPECT_EQ(std::get<float>(*sky->param("star_alpha")), 0.0f);
    EXPECT_EQ(w.global<float>("night_glow"), 0.0f);
    EXPECT_EQ(w.global<glm::vec4>("wind"), DN::WIND);
    EXPECT_EQ(w.global<glm::vec3>("fog_color"), glm::vec3(0.75f, 0.86f, 0.92f));
    EXPECT_NEAR(w.global<glm::vec4>("cloud_shadows").x, 0.18f, 1e-6f);
    EXPECT_EQ(DebugOverlay::value("Luz"), "día 100% · atardecer 0% · noche 0%");
}

TEST(DayNight, UpdatesFiveTimesASecondAndEveryFrameWhileATimeIsShown) {
    World w;
    w.tree.frame(0.01);  // the first frame updates and waits 0.2 s
    w.clock.time_of_day = 0.0;
    // Only 0.1 of the 0.2 s wait has passed, so the glow is still noon's; the next frame brings
    // the sum to 0.21 s and the midnight value appears.
    w.tree.frame(0.1);
    EXPECT_EQ(w.global<float>("night_glow"), 0.0f);  // not yet
    w.tree.frame(0.11);
    EXPECT_EQ(w.global<float>("night_glow"), 1.0f);
    // A shown time wins over the clock and updates on the very next frame.
    w.clock.time_of_day = 0.5;
    // 0.76 lies between the marks 0.7536 and 0.7932, where dusk gives way to night, so both
    // weights are above 0; the clock's noon would give neither.
    DayNight::shown_time = 0.76;
    w.tree.frame(0.01);
    EXPECT_GT(w.dn->look().dusk, 0.0f);
    EXPECT_GT(w.dn->look().night, 0.0f);
    EXPECT_NEAR(w.dn->look().height, DN::sun_direction_at(0.76).y, 1e-6f);
}

TEST(DayNight, ASpedUpClockUpdatesMoreOften) {
    World w;
    w.clock.speed = 20.0;
    w.tree.frame(0.01);  // waits 0.2 / 20 s
    w.clock.time_of_day = 0.0;
    // The wait is 0.2 / 20 = 0.01 s, so 0.011 s is just enough; at normal speed this frame would
    // change nothing.
    w.tree.frame(0.011);
    EXPECT_EQ(w.global<float>("night_glow"), 1.0f);
}

TEST(DayNight, NightAndDayObjectsFollowTheGlowAndTheRain) {
    World w;
    struct Case {
        double t;
        float rain;
        bool night_shown, day_shown;
    } cases[] = {
        {0.5, 0.0f, false, true},   // noon
        {0.0, 0.0f, true, false},   // midnight
        {0.5, 1.0f, false, false},  // rain hides the day things
        {0.5, 0.29f, false, true},  // a drizzle under the cut-off keeps them
        {0.5, 0.31f, false, false}, // just over it hides them
        {0.7436, 0.0f, true, true}, // dusk, glow about 0.3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        w.clock.time_of_day = c.t;
        w.weather->rain = c.rain;
        w.dn->update_now();
        EXPECT_EQ(w.night_thing->visible(), c.night_shown);
        EXPECT_EQ(w.day_thing->visible(), c.day_shown);
    }
    // The look is still that of the last case. A glow of about 0.3 shows both kinds of object, so
    // their ranges overlap and neither is simply the opposite of the other.
    EXPECT_NEAR(w.dn->look().night_glow, 0.3f, 0.03f);
    // Later in the dusk, once the glow passes 0.6, the day things are gone.
    w.weather->rain = 0.0f;
    // Steps through the clock until the glow reaches 0.7 instead of naming a time for it. The
    // steps are small so that it stops before 0.8, which the second assertion confirms.
    for (double t = 0.7436; t < 0.8 && w.dn->look().night_glow < 0.7f; t += 0.0005) {
        w.clock.time_of_day = t;
        w.dn->update_now();
    }
    ASSERT_GE(w.dn->look().night_glow, 0.7f);
    ASSERT_LT(w.dn->look().night_glow, 0.8f);
    EXPECT_FALSE(w.day_thing->visible());
    EXPECT_TRUE(w.night_thing->visible());
    // Without a weather object it never rains: the day things show at noon.
    w.dn->weather = WeakRef<Weather>();
    w.clock.time_of_day = 0.5;
    // The day object was hidden by the loop above, so its return shows that the update ran through
    // without a weather object.
    w.dn->update_now();
    EXPECT_TRUE(w.day_thing->visible());
}

TEST(DayNight, LampMaterialsGlowFromFifteenPercentToTwoHundredTwenty) {
    World w;
    EXPECT_EQ(w.dn->lamp_material_count(), 1);  // shared, emissive only
    // The lamp starts at energy 2.0: noon gives 2.0 × 0.15 = 0.3 and midnight 2.0 × 2.2 = 4.4.
    EXPECT_NEAR(w.lamp->emission_energy, 0.3f, 1e-5f);
    w.clock.time_of_day = 0.0;
    w.dn->update_now();
    EXPECT_NEAR(w.lamp->emission_energy, 4.4f, 1e-5f);
    // Back to noon to catch scaling on top of scaling: if each update multiplied the current
    // energy, midnight would have given 0.3 × 2.2 = 0.66 and this noon 0.66 × 0.15 = 0.099.
    w.clock.time_of_day = 0.5;
    w.dn->update_now();
    EXPECT_NEAR(w.lamp->emission_energy, 0.3f, 1e-5f);  // from the energy first found, not compounded
}

TEST(DayNight, SnowyChangeForcesAnUpdate) {
    World w;
    // A static setter, so the caller needs no pointer to the node; the next frame picks the change
    // up.
    DayNight::set_snowy(1.0f);
    w.tree.frame(0.01);
    expect_color(w.sun->color, DN::SNOW_LIGHT);
    EXPECT_EQ(std::get<float>(*ShaderGlobals::get("snowy")), 1.0f);
}

TEST(DayNight, MissingPartsSkipOnlyTheirSteps) {
    SceneTree tree;
    auto* dn = tree.root()->make_child<DayNight>();
    // Sun, environment, weather and clock are all absent here. The update must still get as far as
    // the shader globals and the overlay text, which depend on none of them.
    dn->update_now();
    EXPECT_EQ(std::get<float>(*ShaderGlobals::get("night_glow")), 0.0f);  // no clock: noon
    EXPECT_FALSE(DebugOverlay::value("Luz").empty());
}

}  // namespace
}  // namespace virla
