// The region with its atmosphere drawn under the offscreen driver from the game camera's angle:
// the village and the forest at dawn, noon, dusk and night, in rain and in fog, and the pond at
// night with its fireflies (atmosphere_*.png in the build folder), with checks of what each
// picture is about.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "../vfx/render_probe.h"
#include "support/suite_world.h"
#include "art/art.h"
#include "art/art_registry.h"
#include "engine/render/camera_math.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/atmosphere.h"
#include "game/scenery/critters.h"
#include "game/scenery/day_night.h"
#include "game/scenery/night_lights.h"
#include "game/scenery/weather.h"
#include "game/scenery/weather_matter.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/world_clock.h"
#include "game/world/region_scene.h"

namespace virla {
namespace {

using test::Picture;
const glm::ivec2 VIEW(960, 540);

float luma(const glm::vec3& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

glm::vec3 mean(const Picture& p, float x0, float y0, float x1, float y1) {
    glm::vec3 m(0.0f);
    int n = 0;
    for (int y = int(y0 * p.size.y); y < int(y1 * p.size.y); ++y)
        for (int x = int(x0 * p.size.x); x < int(x1 * p.size.x); ++x, ++n) m += p.at(x, y);
    return n ? m / float(n) : m;
}

struct View {
    glm::vec3 eye, target;
};
// The game camera's angle: behind and above the player, looking down at about 40 degrees.
const View VILLAGE{{0.0f, 15.0f, 26.0f}, {0.0f, 0.0f, 6.0f}};
const View FOREST{{-50.0f, 11.0f, 60.0f}, {-62.0f, 0.0f, 76.0f}};
const View POND{{-21.0f, 8.0f, 30.0f}, {-21.0f, 0.0f, 44.0f}};

class AtmosphereRender : public test::RenderTest {
protected:
    static void SetUpTestSuite() {
        test::RenderTest::SetUpTestSuite();
        if (!context_) return;
        world_.open("atmosphere_render_data", 0.0);
        region_ = dynamic_cast<Node3D*>(world_.tree->root()->add_child(RegionScene::build()));
        cam_ = region_->make_child<Camera3D>("Vista");
        cam_->lens.fov_degrees = 50.0f;
        cam_->lens.far = 400.0f;
        cam_->current = true;
        world_.tree->frame(1.0 / 60.0);
    }
    static void TearDownTestSuite() {
        world_.close();
    }
    template <class T>
    static T* find(const char* name) {
        return dynamic_cast<T*>(region_->find_child(name, true));
    }
    // The shown moment: the time of day and a forced weather (-1: clear, no force).
    static Picture shot(const View& v, double t, int weather, const std::string& png, double time = 12.0) {
        cam_->set_transform(looking_at(v.eye, v.target));
        world_.clock->time_of_day = t;
        Weather* w = find<Weather>("Clima");
        w->force(weather < 0 ? Weather::CLEAR : weather);
        w->publish();
        DayNight* dn = find<DayNight>("DiaNoche");
        dn->update_now(true);
        Picture p = test::render(world_.tree->root(), cam_, time, VIEW, png);
        // Every shader of the atmosphere compiles and draws.
        for (const std::string& line : world_.render_errors) ADD_FAILURE() << line;
        world_.render_errors.clear();
        return p;
    }
    glm::vec2 screen(const glm::vec3& p) const { return cam_->unproject_position(p, glm::vec2(VIEW)); }

    static inline test::SuiteWorld world_;
    static inline Node3D* region_ = nullptr;
    static inline Camera3D* cam_ = nullptr;
};

constexpr double DAWN = 0.262, NOON = 0.5, DUSK = 0.738, NIGHT = 0.0;

TEST_F(AtmosphereRender, VillageAndForestThroughTheDay) {
    for (const auto& [name, view] : {std::pair{"village", VILLAGE}, std::pair{"forest", FOREST}}) {
        SCOPED_TRACE(name);
        const std::string stem = std::string("atmosphere_") + name + "_";
        const Picture dawn = shot(view, DAWN, -1, stem + "dawn.png");
        const Picture noon = shot(view, NOON, -1, stem + "noon.png");
        const Picture dusk = shot(view, DUSK, -1, stem + "dusk.png");
        const Picture night = shot(view, NIGHT, -1, stem + "night.png");
        const glm::vec3 g_noon = mean(noon, 0.1f, 0.45f, 0.9f, 0.95f), g_night = mean(night, 0.1f, 0.45f, 0.9f, 0.95f);
        const glm::vec3 g_dusk = mean(dusk, 0.1f, 0.45f, 0.9f, 0.95f), g_dawn = mean(dawn, 0.1f, 0.45f, 0.9f, 0.95f);
        // Night: much darker than noon, and bluer.
        EXPECT_LT(luma(g_night), luma(g_noon) * 0.5f) << test::str(g_night) << " noon " << test::str(g_noon);
        EXPECT_GT(g_night.b / std::max(g_night.r, 0.01f), g_noon.b / std::max(g_noon.r, 0.01f));
        // Dawn and dusk: darker than noon and warmer.
        for (const glm::vec3& low : {g_dawn, g_dusk}) {
            EXPECT_LT(luma(low), luma(g_noon));
            EXPECT_GT(low.r / std::max(low.b, 0.01f), g_noon.r / std::max(g_noon.b, 0.01f)) << test::str(low);
        }
        // Noon reads green over the ground.
        EXPECT_GT(g_noon.g, g_noon.b);
    }
}

TEST_F(AtmosphereRender, RainDrawsLightStreaksAndFogVeilsTheDistance) {
    for (const auto& [name, view] : {std::pair{"village", VILLAGE}, std::pair{"forest", FOREST}}) {
        SCOPED_TRACE(name);
        const std::string stem = std::string("atmosphere_") + name + "_";
        const Picture clear = shot(view, NOON, -1, "");
        const Picture wet = shot(view, NOON, Weather::RAIN, stem + "rain.png");
        RainFall* rain = find<RainFall>("Lluvia");
        ASSERT_TRUE(rain->visible());
        rain->set_visible(false);
        const Picture dry = test::render(world_.tree->root(), cam_, 12.0, VIEW);
        rain->set_visible(true);
        // Streaks: many small, lighter marks over the whole view.
        int lighter = 0, darker = 0;
        for (int y = 0; y < VIEW.y; ++y)
            for (int x = 0; x < VIEW.x; ++x) {
                const float d = luma(wet.at(x, y)) - luma(dry.at(x, y));
                lighter += d > 0.03f;
                darker += d < -0.03f;
            }
        const float share = lighter / float(VIEW.x * VIEW.y);
        EXPECT_GT(share, 0.01f);
        EXPECT_LT(share, 0.5f);
        EXPECT_GT(lighter, darker * 5);
        // Rain greys the day: less saturated than the clear noon.
        const glm::vec3 c = mean(clear, 0, 0.4f, 1, 1), r = mean(dry, 0, 0.4f, 1, 1);
        EXPECT_LT(std::max({r.r, r.g, r.b}) - std::min({r.r, r.g, r.b}), std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}));

        const Picture fog = shot(view, NOON, Weather::FOG, stem + "fog.png");
        // The far band of the picture sinks into the fog colour, closer to it than in clear air.
        const Color fc = find<DayNight>("DiaNoche")->look().fog_color;
        const glm::vec3 fog_rgb(fc.r, fc.g, fc.b);
        EXPECT_LT(glm::length(mean(fog, 0, 0, 1, 0.2f) - fog_rgb), glm::length(mean(clear, 0, 0, 1, 0.2f) - fog_rgb) * 0.7f);
        EXPECT_GT(luma(mean(fog, 0, 0, 1, 0.25f)), luma(mean(clear, 0, 0, 1, 0.25f)));
    }
}

TEST_F(AtmosphereRender, LampHalosGlowWarmNearTheirLampsAtNight) {
    NightLights* lights = find<NightLights>("LucesAldea");
    ASSERT_NE(lights->halos(), nullptr);
    // The brazier by the south gate, seen from inside the village.
    glm::vec4 lamp(0.0f);
    for (const glm::vec4& l : lights->lights)
        if (l.w > 0.0f && l.z > 25.0f && (lamp.w == 0.0f || l.x > lamp.x)) lamp = l;
    ASSERT_GT(lamp.w, 0.0f);
    const View near{glm::vec3(lamp.x, 0, lamp.z) + glm::vec3(-3.0f, 7.0f, -11.0f), glm::vec3(lamp)};
    const Picture night = shot(near, NIGHT, -1, "atmosphere_village_lamp_night.png");
    const Picture noon = shot(near, NOON, -1, "");
    const glm::vec2 at = screen(glm::vec3(lamp));
    const glm::vec3 halo = mean(night, (at.x - 8) / VIEW.x, (at.y - 8) / VIEW.y, (at.x + 8) / VIEW.x, (at.y + 8) / VIEW.y);
    EXPECT_TRUE(test::reads_warm(halo)) << test::str(halo);
    EXPECT_GT(luma(halo), 0.45f) << test::str(halo);
    // Darker night around it, a little way off to the side.
    const glm::vec3 off = mean(night, (at.x + 120) / VIEW.x, (at.y + 60) / VIEW.y, (at.x + 150) / VIEW.x, (at.y + 90) / VIEW.y);
    EXPECT_GT(luma(halo), luma(off) + 0.25f);
    // By day the halo is out: the lamp stands out from its surroundings far less.
    const glm::vec3 day = mean(noon, (at.x - 8) / VIEW.x, (at.y - 8) / VIEW.y, (at.x + 8) / VIEW.x, (at.y + 8) / VIEW.y);
    const glm::vec3 day_off = mean(noon, (at.x + 120) / VIEW.x, (at.y + 60) / VIEW.y, (at.x + 150) / VIEW.x, (at.y + 90) / VIEW.y);
    EXPECT_GT(luma(halo) / std::max(luma(off), 0.01f), 1.5f * luma(day) / std::max(luma(day_off), 0.01f));
}

// The grass a step beside the south gate's brazier catches its light at night: warmer and
// brighter than grass out of every light's reach in the same picture; by day the two match.
TEST_F(AtmosphereRender, LampsWarmTheGrassBesideThemAtNight) {
    NightLights* lights = find<NightLights>("LucesAldea");
    glm::vec4 lamp(0.0f);
    for (const glm::vec4& l : lights->lights)
        if (l.w > 0.0f && l.z > 25.0f && (lamp.w == 0.0f || l.x > lamp.x)) lamp = l;
    ASSERT_GT(lamp.w, 0.0f);
    const float side = lamp.x >= 0.0f ? 1.0f : -1.0f;
    const glm::vec3 base(lamp.x, 0.0f, lamp.z);
    const glm::vec3 beside = base + glm::vec3(side * 1.5f, 0.0f, 0.0f);
    const glm::vec3 far = base + glm::vec3(side * 1.5f, 0.0f, -7.0f);
    // Out of every light's reach.
    for (const glm::vec4& l : lights->lights)
        ASSERT_GT(glm::distance(far, glm::vec3(l)), lights->reach.x + lights->reach.y * l.y) << test::str(glm::vec3(l));
    const View v{base + glm::vec3(-3.0f, 7.0f, -11.0f), base};
    const Picture night = shot(v, NIGHT, -1, "atmosphere_village_grass_lamp_night.png");
    const Picture noon = shot(v, NOON, -1, "atmosphere_village_grass_lamp_noon.png");
    auto patch = [&](const Picture& p, const glm::vec3& w) {
        const glm::vec2 at = screen(w);
        return mean(p, (at.x - 6) / VIEW.x, (at.y - 6) / VIEW.y, (at.x + 6) / VIEW.x, (at.y + 6) / VIEW.y);
    };
    auto warmth = [](const glm::vec3& c) { return c.r / std::max(c.g, 0.01f); };
    const glm::vec3 n_near = patch(night, beside), n_far = patch(night, far);
    const glm::vec3 d_near = patch(noon, beside), d_far = patch(noon, far);
    EXPECT_GT(luma(n_near), luma(n_far) * 1.6f) << test::str(n_near) << " far " << test::str(n_far);
    EXPECT_GT(warmth(n_near), warmth(n_far) + 0.25f) << test::str(n_near) << " far " << test::str(n_far);
    EXPECT_NEAR(luma(d_near) / std::max(luma(d_far), 0.01f), 1.0f, 0.2f) << test::str(d_near) << " far " << test::str(d_far);
    EXPECT_NEAR(warmth(d_near), warmth(d_far), 0.1f) << test::str(d_near) << " far " << test::str(d_far);
}

TEST_F(AtmosphereRender, PondAtNightGlimmersWithFireflies) {
    Fireflies* flies = find<Fireflies>("LuciernagasEstanque");
    const Picture with = shot(POND, NIGHT, -1, "atmosphere_pond_night.png");
    for (auto* f : {flies, find<Fireflies>("Luciernagas")}) f->set_visible(false);
    const Picture without = test::render(world_.tree->root(), cam_, 12.0, VIEW);
    for (auto* f : {flies, find<Fireflies>("Luciernagas")}) f->set_visible(true);
    // Yellow-green sparks where the fireflies are.
    int sparks = 0;
    for (int y = 0; y < VIEW.y; ++y)
        for (int x = 0; x < VIEW.x; ++x) {
            const glm::vec3 a = with.at(x, y), b = without.at(x, y);
            if (luma(a) > luma(b) + 0.12f && a.g >= a.b && a.g > 0.3f) ++sparks;
        }
    EXPECT_GT(sparks, 60);
    // The water: a dark blue oval under the night sky.
    const glm::vec2 mid = screen({-21.0f, 0.08f, 46.0f});
    const glm::vec3 water = mean(without, (mid.x - 20) / VIEW.x, (mid.y - 6) / VIEW.y, (mid.x + 20) / VIEW.x, (mid.y + 6) / VIEW.y);
    EXPECT_TRUE(test::reads_blue(water)) << test::str(water);
    EXPECT_LT(luma(water), 0.35f);
    // By day no firefly glows.
    const Picture day = shot(POND, NOON, -1, "atmosphere_pond_noon.png");
    for (auto* f : {flies, find<Fireflies>("Luciernagas")}) f->set_visible(false);
    const Picture day_without = test::render(world_.tree->root(), cam_, 12.0, VIEW);
    for (auto* f : {flies, find<Fireflies>("Luciernagas")}) f->set_visible(true);
    int day_sparks = 0;
    for (int y = 0; y < VIEW.y; ++y)
        for (int x = 0; x < VIEW.x; ++x) day_sparks += luma(day.at(x, y)) > luma(day_without.at(x, y)) + 0.12f;
    EXPECT_LT(day_sparks, sparks / 4);
}

}  // namespace
}  // namespace virla
namespace virla {
namespace {

// The four wing colours of the butterflies: orange, yellow, white and blue.
const glm::vec3 WING_COLORS[] = {{1.0f, 0.62f, 0.15f}, {1.0f, 0.9f, 0.35f}, {0.98f, 0.97f, 0.94f}, {0.45f, 0.62f, 1.0f}};

// What the butterflies add to a picture (with them against without them), box by box: the
// screen box each one may flutter in, up to 3.2 m round its ground spot and 0.3 to 1.7 m up.
struct FliesSeen {
    int pixels = 0, outside = 0, wing = 0;
    float contrast = 0.0f;  // mean colour change of their pixels
    std::vector<int> per_color = std::vector<int>(4, 0);
    std::vector<int> per_fly;  // pixels in each butterfly's box, by instance
};

TEST_F(AtmosphereRender, ButterfliesFlutterAndLeavesFallByDay) {
    Butterflies* flies = find<Butterflies>("Mariposas");
    FallingLeaves* leaves = find<FallingLeaves>("Hojas");
    ASSERT_GT(flies->mesh()->multimesh->instance_count(), 10);
    ASSERT_GT(leaves->mesh()->multimesh->instance_count(), 10);
    const MultiMesh& mm = *flies->mesh()->multimesh;
    const glm::mat4 to_world = flies->mesh()->global_transform();
    const auto spot_of = [&](int i) { return glm::vec3(to_world * mm.instance_transform(i)[3]); };
    const auto look = [&](const Picture& with, const Picture& without) {
        std::vector<glm::vec4> boxes;  // x0, y0, x1, y1; empty when partly behind the camera
        for (int i = 0; i < mm.instance_count(); ++i) {
            glm::vec4 b(1e9f, 1e9f, -1e9f, -1e9f);
            bool seen = true;
            for (int k = 0; k < 8; ++k) {
                const glm::vec3 c = spot_of(i) + glm::vec3(k & 1 ? 3.2f : -3.2f, k & 2 ? 1.7f : 0.3f, k & 4 ? 3.2f : -3.2f);
                if (cam_->is_position_behind(c)) seen = false;
                const glm::vec2 p = screen(c);
                b = {std::min(b.x, p.x), std::min(b.y, p.y), std::max(b.z, p.x), std::max(b.w, p.y)};
            }
            boxes.push_back(seen ? b + glm::vec4(-3, -3, 3, 3) : glm::vec4(1, 1, -1, -1));
        }
        FliesSeen f;
        f.per_fly.assign(boxes.size(), 0);
        for (int y = 0; y < VIEW.y; ++y)
            for (int x = 0; x < VIEW.x; ++x) {
                const glm::vec3 c = with.at(x, y);
                const float d = glm::length(c - without.at(x, y));
                if (d <= 0.1f) continue;
                ++f.pixels;
                f.contrast += d;
                bool inside = false;
                for (size_t b = 0; b < boxes.size(); ++b)
                    if (x >= boxes[b].x && x <= boxes[b].z && y >= boxes[b].y && y <= boxes[b].w) {
                        inside = true;
                        ++f.per_fly[b];
                    }
                f.outside += !inside;
                // A wing pixel is close to one of the four wing colours (body and wing edges are dark).
                for (int k = 0; k < 4; ++k)
                    if (glm::length(c - WING_COLORS[k]) < 0.2f) {
                        ++f.per_color[k];
                        ++f.wing;
                        break;
                    }
            }
        if (f.pixels) f.contrast /= float(f.pixels);
        return f;
    };

    // A close look at the ring of shade trees and the meadow inside the palisade.
    const glm::vec3 tree(leaves->leaves[0].x, 0.0f, leaves->leaves[0].z);
    const glm::vec3 in = -glm::normalize(tree);
    const View close{tree + in * 12.0f + glm::vec3(0, 6, 0), tree + in * 3.0f};
    const Picture with = shot(close, NOON, -1, "atmosphere_village_life.png", 3.0);
    flies->set_visible(false);
    const Picture no_flies = test::render(world_.tree->root(), cam_, 3.0, VIEW);
    leaves->set_visible(false);
    const Picture neither = test::render(world_.tree->root(), cam_, 3.0, VIEW);
    leaves->set_visible(true);
    // Leaves fall in the picture, over a small part of it.
    int leaf_px = 0;
    for (int y = 0; y < VIEW.y; ++y)
        for (int x = 0; x < VIEW.x; ++x) leaf_px += glm::length(no_flies.at(x, y) - neither.at(x, y)) > 0.1f;
    EXPECT_GT(leaf_px, 30);
    EXPECT_LT(leaf_px, VIEW.x * VIEW.y / 10);
    flies->set_visible(true);
    const FliesSeen wide = look(with, no_flies);
    EXPECT_GT(wide.pixels, 30);
    EXPECT_EQ(wide.outside, 0) << "every butterfly pixel lies where a butterfly flies";
    EXPECT_LT(wide.pixels, VIEW.x * VIEW.y / 20);

    // One butterfly from the game camera's angle, 12 m off: a readable, bright, coloured thing.
    const glm::vec3 spot = spot_of(0);
    const View near{spot + glm::vec3(0.0f, 7.7f, 9.2f), spot + glm::vec3(0.0f, 1.0f, 0.0f)};
    const Picture fly = shot(near, NOON, -1, "atmosphere_butterfly.png", 3.0);
    flies->set_visible(false);
    const Picture no_fly = test::render(world_.tree->root(), cam_, 3.0, VIEW);
    flies->set_visible(true);
    const FliesSeen one = look(fly, no_fly);
    EXPECT_EQ(one.outside, 0) << "every butterfly pixel lies where a butterfly flies";
    EXPECT_GE(one.per_fly[0], 40) << "the butterfly is big enough to be made out (about 7 by 7 px)";
    EXPECT_GT(one.contrast, 0.3f) << "it stands out from the meadow";
    EXPECT_GT(one.wing, one.pixels / 3) << "most of it shows a bright wing colour";
    std::printf("butterflies: %d px in the wide view, %d round the near one (%d wing, contrast %.2f, colours %d/%d/%d/%d); "
                "leaves %d px\n",
                wide.pixels, one.per_fly[0], one.wing, one.contrast, one.per_color[0], one.per_color[1],
                one.per_color[2], one.per_color[3], leaf_px);
}

}  // namespace
}  // namespace virla
