// The lagoon drawn under the offscreen driver in the world's own light: by day with its sea
// animals out of the water, at night with the lanterns on the lake, the lighthouse beam and
// the water fireflies, and the sea animals in a row (lagoon_*.png in the build folder).
#include <gtest/gtest.h>

#include <cmath>

#include "../vfx/render_probe.h"
#include "support/suite_world.h"
#include "art/art.h"
#include "art/art_registry.h"
#include "art/fauna/sea_fauna.h"
#include "engine/render/camera_math.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/day_night.h"
#include "game/scenery/pond.h"
#include "game/scenery/weather.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/world_clock.h"
#include "game/world/birthday_party.h"
#include "game/world/lagoon_fauna.h"
#include "game/world/lake_show.h"
#include "game/world/party_guests.h"
#include "game/world/sailboat.h"
#include "game/world/lagoon_scenery.h"
#include "game/world/party_grounds.h"
#include "game/world/region_scene.h"

namespace virla {
namespace {

using test::Picture;
const glm::ivec2 VIEW(960, 540);
const glm::vec3 CENTER(900.0f, 0.0f, 0.0f);
const glm::vec3 LAKE(-146.0f, 0.0f, 0.0f);
const glm::vec2 RADII(110.0f, 85.0f);

float luma(const glm::vec3& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

class LagoonRender : public test::RenderTest {
protected:
    static void SetUpTestSuite() {
        test::RenderTest::SetUpTestSuite();
        if (!context_) return;
        world_.open("lagoon_render_data", 1.0);
        DayNight::clear_air = true;
        region_ = dynamic_cast<Node3D*>(world_.tree->root()->add_child(RegionScene::build()));
        // The area as the party director lays it out: the lake, then the scenery and the animals.
        area_ = region_->make_child<Node3D>("Fiesta");
        area_->set_position(CENTER);
        auto lake = std::make_unique<Pond>("Lago");
        lake->radii = RADII;
        lake->lily_count = 48;
        lake->shore_width = 12.0f;
        lake->set_position(LAKE);
        Pond* pond = area_->add_child(std::move(lake));
        // The islets' ground, as the grounds shape it.
        auto ground = StandardMaterial::make(Color(1.0f));
        ground->vertex_color_use_as_albedo = true;
        for (size_t i = 0; i < PartyGrounds::ISLETS.size(); ++i) {
            Surface s = PartyGrounds::island_surface(PartyGrounds::ISLETS[i].radius, 7 * static_cast<int>(i) + 3);
            s.material = ground;
            auto* mi = area_->make_child<MeshInstance3D>("Islote" + std::to_string(i));
            mi->mesh = Mesh::from_surface(std::move(s));
            mi->set_position(PartyGrounds::islet_center(PartyGrounds::ISLETS[i]));
        }
        scenery_ = area_->add_child(BirthdayScenery::for_area(pond));
        auto fauna = std::make_unique<BirthdayFauna>();
        fauna->lake_center = LAKE;
        fauna_ = area_->add_child(std::move(fauna));
        cam_ = region_->make_child<Camera3D>("Vista");
        cam_->lens.fov_degrees = 50.0f;
        cam_->lens.far = 600.0f;
        cam_->current = true;
        // The view is the only camera: the animals hide beyond their distance from it.
        if (auto* game_cam = dynamic_cast<Camera3D*>(region_->find_child("GameCamera", true))) game_cam->current = false;
        world_.tree->frame(1.0 / 60.0);
    }
    static void TearDownTestSuite() {
        world_.close();
        DayNight::clear_air = false;
    }
    template <class T>
    static T* find(const char* name) {
        return dynamic_cast<T*>(region_->find_child(name, true));
    }
    // The world at a clock time (seconds into the day) seen from a view, one frame on.
    static void at_clock(double seconds, const glm::vec3& eye, const glm::vec3& target) {
        cam_->set_transform(looking_at(CENTER + eye, CENTER + target));
        world_.clock->time_of_day = seconds / world_.registry->progression->day_cycle_seconds;
        world_.clock->speed = 0.0;
        world_.tree->frame(1.0 / 60.0);
        world_.clock->time_of_day = seconds / world_.registry->progression->day_cycle_seconds;
        world_.clock->speed = 1.0;
        world_.tree->frame(1.0 / 60.0);
        Weather* w = find<Weather>("Clima");
        w->force(Weather::CLEAR);
        w->publish();
        find<DayNight>("DiaNoche")->update_now(true);
    }
    static Picture shot(const glm::vec3& eye, const glm::vec3& target, const std::string& png) {
        cam_->set_transform(looking_at(CENTER + eye, CENTER + target));
        Picture p = test::render(world_.tree->root(), cam_, world_.tree->time(), VIEW, png);
        for (const std::string& line : world_.render_errors) ADD_FAILURE() << line;
        world_.render_errors.clear();
        return p;
    }
    static glm::vec2 screen(const glm::vec3& world) { return cam_->unproject_position(world, glm::vec2(VIEW)); }

    static inline test::SuiteWorld world_;
    static inline Node3D* region_ = nullptr;
    static inline Node3D* area_ = nullptr;
    static inline BirthdayScenery* scenery_ = nullptr;
    static inline BirthdayFauna* fauna_ = nullptr;
    static inline Camera3D* cam_ = nullptr;
};

// Past two in the afternoon: the whale is up, both dolphins leap and the manta is mid-roll.
constexpr double DAY = 841.1;

TEST_F(LagoonRender, TheLagoonByDayWithItsAnimals) {
    // Seen from the lake a little behind the whale, looking across the water.
    at_clock(DAY, glm::vec3(-40.0f, 14.0f, 40.0f), LAKE);
    const glm::vec3 whale = fauna_->motion().pose(FaunaMotion::WHALE).position;
    const glm::vec3 eye = whale + glm::vec3(14.0f, 7.0f, 22.0f), target = whale + glm::vec3(-30.0f, -1.0f, -40.0f);
    at_clock(DAY, eye, target);
    const Picture day = shot(eye, target, "lagoon_day.png");
    fauna_->set_visible(false);
    const Picture bare = shot(eye, target, "");
    fauna_->set_visible(true);
    // The lake reads blue and the far shore green.
    const glm::vec3 water = day.at(screen(CENTER + LAKE + glm::vec3(40, 0, 30)).x, screen(CENTER + LAKE + glm::vec3(40, 0, 30)).y);
    EXPECT_TRUE(test::reads_blue(water)) << test::str(water);
    // Every animal above the water in view shows in the picture: the whale at least.
    ASSERT_TRUE(fauna_->shown(FaunaMotion::WHALE));
    int out = 0;
    for (int i = 0; i < FaunaMotion::COUNT; ++i) {
        if (!fauna_->shown(i)) continue;
        const glm::vec3 p = fauna_->to_global(fauna_->motion().pose(i).position);
        const glm::vec2 s = screen(p);
        if (s.x < 0 || s.y < 0 || s.x >= VIEW.x || s.y >= VIEW.y || glm::distance(p, cam_->global_position()) > 150.0f) continue;
        const test::Change c = test::change(day, bare, s, 14);
        EXPECT_GT(c.count, 4) << "animal " << i << " at " << s.x << "," << s.y;
        out += c.count > 4;
    }
    EXPECT_GE(out, 3);
}

int bright(const Picture& p, float above) {
    int n = 0;
    for (int y = 0; y < p.size.y; y += 2)
        for (int x = 0; x < p.size.x; x += 2) n += luma(p.at(x, y)) > above;
    return n;
}

TEST_F(LagoonRender, TheLagoonAtNightWithLanternsBeamAndWaterFireflies) {
    const glm::vec3 eye(-30.0f, 12.0f, 30.0f), target(-150.0f, 2.0f, -10.0f);
    at_clock(60.0, eye, target);  // a minute past midnight
    scenery_->light_water_fireflies(LAKE + glm::vec3(70, 0, 10));
    for (int i = 0; i < 90; ++i) world_.tree->frame(1.0 / 30.0);  // the fireflies rise
    world_.clock->time_of_day = 60.0 / world_.registry->progression->day_cycle_seconds;
    find<DayNight>("DiaNoche")->update_now(true);
    auto lights = [&](bool on) {
        scenery_->lanterns()->set_visible(on);
        scenery_->halos()->set_visible(on);
        scenery_->beam()->set_visible(on);
        scenery_->water_fireflies()->set_visible(on);
    };
    const Picture night = shot(eye, target, "lagoon_night.png");
    lights(false);
    const Picture dark = shot(eye, target, "");
    lights(true);
    // Lanterns glow on the dark water: each a light spot where the lake is dark.
    int glowing = 0, seen = 0;
    const auto& mm = *scenery_->lanterns()->multimesh;
    for (int i = 0; i < mm.instance_count(); ++i) {
        const glm::vec3 w = scenery_->to_global(glm::vec3(mm.instance_transform(i)[3]));
        const glm::vec2 s = screen(w);
        if (s.x < 8 || s.y < 8 || s.x >= VIEW.x - 8 || s.y >= VIEW.y - 8) continue;
        if (glm::distance(cam_->global_position(), w) > 140.0f) continue;
        ++seen;
        const test::Change c = test::change(night, dark, s, 6);
        glowing += c.count > 2 && luma(c.strong) > luma(dark.at(s.x, s.y)) + 0.2f;
    }
    ASSERT_GT(seen, 5);
    EXPECT_GE(glowing, seen * 2 / 3) << glowing << " of " << seen;
    // Away from the lights the night is dark; the lights add many bright points.
    EXPECT_LT(luma(night.at(VIEW.x / 2, VIEW.y - 20)), 0.3f);
    EXPECT_GT(bright(night, 0.45f), bright(dark, 0.45f) + 60);
    // The water fireflies: small yellow-green glints low over the water round where they were lit.
    scenery_->water_fireflies()->set_visible(false);
    const Picture no_flies = shot(eye, target, "");
    scenery_->water_fireflies()->set_visible(true);
    const test::Change flies = test::change(night, no_flies, screen(CENTER + LAKE + glm::vec3(70, 1.2f, 10)), 200, 0.06f);
    EXPECT_GT(flies.count, 30);
    EXPECT_GT(flies.strong.g, flies.strong.b) << test::str(flies.strong);
}

TEST_F(LagoonRender, TheLighthouseBeamSweepsTheNight) {
    const glm::vec3 faro = dynamic_cast<Node3D*>(scenery_->find_child("Faro"))->position();
    const glm::vec3 lamp = faro + glm::vec3(0.0f, 7.85f, 0.0f);
    const glm::vec3 eye = faro + glm::vec3(30.0f, 6.0f, 38.0f);
    at_clock(60.0, eye, lamp);
    // The moment the beam sweeps across the view: its cones side-on to the camera.
    const glm::vec3 view = glm::normalize(lamp - eye);
    scenery_->beam()->set_rotation(glm::vec3(0.0f, std::atan2(-view.x, -view.z), 0.0f));
    const Picture night = shot(eye, lamp, "lagoon_beam.png");
    scenery_->beam()->set_visible(false);
    const Picture unlit = shot(eye, lamp, "");
    scenery_->beam()->set_visible(true);
    const test::Change beam = test::change(night, unlit, screen(CENTER + lamp), 200, 0.15f);
    EXPECT_GT(beam.count, 400);
    // The beam's light is warm: more red than the night's blue would give.
    EXPECT_GT(beam.strong.r, beam.strong.b * 0.9f) << test::str(beam.strong);
    // By day it is faint: hardly any of the picture changes clearly.
    at_clock(DAY, eye, lamp);
    scenery_->beam()->set_rotation(glm::vec3(0.0f, std::atan2(-view.x, -view.z), 0.0f));
    const Picture day = shot(eye, lamp, "lagoon_beam_day.png");
    scenery_->beam()->set_visible(false);
    const Picture day_unlit = shot(eye, lamp, "");
    scenery_->beam()->set_visible(true);
    EXPECT_LT(test::change(day, day_unlit, screen(CENTER + lamp), 200, 0.15f).count, beam.count / 4);
}

TEST_F(LagoonRender, TheSeaAnimalsInARow) {
    // The swimming forms side by side over a plain floor, each at its lagoon scale, in a
    // neutral light, away from the world.
    SceneTree tree;
    auto* root = tree.root()->make_child<Node3D>("Fila");
    tree.root()->make_child<WorldEnvironment>();
    auto* sun = root->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at({0, 0, 0}, {-0.4f, -1.0f, -0.6f}));
    Surface floor = primitives::plane(60.0f, 20.0f);
    floor.material = StandardMaterial::make(Color(0.55f, 0.75f, 0.85f, 1.0f));
    root->make_child<MeshInstance3D>("Suelo")->mesh = Mesh::from_surface(std::move(floor));
    // The big ones in the back row, heads to the left; the three fish in front.
    const char* kinds[] = {"Whale", "Shark", "Dolphin", "Manta ray", "Fish1", "Fish2", "Fish3"};
    const float scales[] = {0.55f, 0.32f, 0.34f, 0.45f, 0.28f, 0.45f, 0.55f};
    const glm::vec3 spots[] = {{-6.5f, 1.2f, -2.0f}, {0.0f, 1.2f, -2.0f}, {3.0f, 1.2f, -2.0f}, {6.3f, 1.2f, -2.0f},
                               {-1.4f, 0.6f, 3.0f},  {0.0f, 0.6f, 3.0f},  {1.4f, 0.6f, 3.0f}};
    std::vector<Node3D*> animals;
    for (int i = 0; i < 7; ++i) {
        auto n = art::ArtRegistry::instantiate(BirthdayFauna::model_path(kinds[i]));
        ASSERT_NE(n, nullptr) << kinds[i];
        n->set_position(spots[i]);
        n->set_rotation({0.0f, -1.5708f, 0.0f});
        n->set_scale(glm::vec3(scales[i]));
        animals.push_back(root->add_child(std::move(n)));
    }
    auto* cam = root->make_child<Camera3D>("Cam");
    cam->lens.fov_degrees = 45.0f;
    cam->current = true;
    cam->set_transform(looking_at({0.0f, 7.0f, 14.0f}, {0.0f, 0.5f, 0.0f}));
    tree.frame(0.4);
    const Picture row = test::render(tree.root(), cam, 0.4, VIEW, "lagoon_fauna_lineup.png");
    for (const std::string& line : world_.render_errors) ADD_FAILURE() << line;
    world_.render_errors.clear();
    for (Node3D* a : animals) a->set_visible(false);
    const Picture empty = test::render(tree.root(), cam, 0.4, VIEW);
    for (int i = 0; i < 7; ++i) {
        const glm::vec2 s = cam->unproject_position(spots[i], glm::vec2(VIEW));
        const test::Change c = test::change(row, empty, s, 10);
        EXPECT_GT(c.count, 20) << kinds[i];
    }
}

// The party at the cake: townsfolk copies, the land mobs, the pets and the goose with her
// goslings in their rings, hopping to the beat (party_guests.png).
TEST_F(LagoonRender, ThePartyAtTheCakeWithItsGuests) {
    auto* guests = area_->make_child<PartyGuests>();
    guests->seat();
    ASSERT_GT(guests->dancers().size(), 10u);
    const double cycle = world_.registry->progression->day_cycle_seconds;
    const glm::vec3 eye(0.0f, 7.0f, 19.0f), target(0.0f, 0.8f, 0.0f);
    at_clock(BirthdayParty::PARTY_TIME * cycle, eye, target);
    for (int i = 0; i < 20; ++i) {
        guests->step(0.3 + i / 60.0, false, 1.0 / 60.0);
        world_.tree->frame(1.0 / 60.0);
    }
    const Picture with = shot(eye, target, "party_guests.png");
    guests->set_visible(false);
    const Picture without = shot(eye, target, "");
    guests->set_visible(true);
    // The guests in view show in the picture, most of them.
    int seen = 0, shown = 0;
    for (const auto& d : guests->dancers()) {
        const glm::vec2 at = screen(d.base + glm::vec3(0.0f, 0.5f, 0.0f));
        if (at.x < 10 || at.y < 10 || at.x >= VIEW.x - 10 || at.y >= VIEW.y - 10) continue;
        ++seen;
        shown += test::change(with, without, at, 8).count > 3;
    }
    EXPECT_GT(seen, 10);
    EXPECT_GT(shown, seen * 2 / 3) << shown << " of " << seen;
    guests->free_now();
}

// The lake show at dusk from behind the party's boat: the sky lanterns rising round it, the
// greeting in the sky ahead and fireworks bursting over the water (lake_show.png).
TEST_F(LagoonRender, TheLakeShowWithLanternsAndFireworks) {
    auto* party = region_->make_child<BirthdayParty>();
    auto boat_node = std::make_unique<Sailboat>("Velero");
    boat_node->boat_name = BirthdayParty::NAME;
    Sailboat* boat = area_->add_child(std::move(boat_node));
    const glm::vec3 at = LAKE + glm::vec3(30.0f, 0.0f, 5.0f);
    boat->set_position(at);
    boat->set_rotation({0.0f, 3.14159265f / 2.0f, 0.0f});  // heading -x, across the lake
    const double cycle = world_.registry->progression->day_cycle_seconds;
    const glm::vec3 eye = at + glm::vec3(14.0f, 3.5f, 3.0f), target = at + glm::vec3(-45.0f, 11.0f, 0.0f);
    at_clock(BirthdayParty::SHOW_DUSK * cycle, eye, target);
    auto* show = party->make_child<LakeShow>();
    show->start(*party, *boat);
    scenery_->release_lanterns(at, glm::vec3(-1.0f, 0.0f, 0.0f));
    for (int i = 0; i < 8 * 30; ++i) {
        show->step(*party, 1.0 / 30.0);
        if (i % 12 == 0 && i > 150) {
            const float side = (i % 5 - 2) * 8.0f;
            show->firework(CENTER + at + glm::vec3(-30.0f - (i % 3) * 5.0f, 14.0f + (i % 4), side));
        }
        world_.tree->frame(1.0 / 30.0);
    }
    DayNight::shown_time = BirthdayParty::SHOW_DUSK;
    world_.clock->time_of_day = BirthdayParty::SHOW_DUSK;
    find<DayNight>("DiaNoche")->update_now(true);
    ASSERT_TRUE(show->sky_text());
    EXPECT_GT(show->sky_alpha(), 0.9f);
    EXPECT_GT(show->fireworks(), 2);
    const Picture full = shot(eye, target, "lake_show.png");
    show->set_visible(false);
    scenery_->sky_lanterns()->set_visible(false);
    scenery_->sky_halos()->set_visible(false);
    const Picture bare = shot(eye, target, "");
    show->set_visible(true);
    scenery_->sky_lanterns()->set_visible(true);
    scenery_->sky_halos()->set_visible(true);
    // Sparks, lanterns and the greeting add bright points to the dusk sky.
    EXPECT_GT(bright(full, 0.6f), bright(bare, 0.6f) + 40) << bright(full, 0.6f) << " vs " << bright(bare, 0.6f);
    const glm::vec2 text = screen(show->sky_text()->global_position());
    EXPECT_GT(test::change(full, bare, text, 30).count, 30);
    DayNight::shown_time = -1.0;
    show->free_now();
    boat->free_now();
    party->free_now();
}

}  // namespace
}  // namespace virla
