// The goose event drawn under the offscreen driver in the authored region (render/goose_village.png,
// goose_wave.png and goose_charge.png in the build folder): the waiting goose on the east road,
// the largest wave in the corral, and the boss winding up its charge over its danger line.
#include <gtest/gtest.h>

#include <cmath>

#include "support/region_pictures.h"
#include "game/scenery/day_night.h"
#include "game/world/goose_corral.h"
#include "game/world/goose_event.h"
#include "game/world/goose_spot.h"
#include "game/world/region.h"
#include "game/world/region_scene.h"

namespace virla {
namespace {

const glm::ivec2 VIEW(1280, 720);

struct Shot {
    std::vector<uint8_t> rgba;
    glm::ivec2 size{0};
    glm::vec3 at(int x, int y) const {
        x = std::clamp(x, 0, size.x - 1);
        y = std::clamp(y, 0, size.y - 1);
        const size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
        return glm::vec3(rgba[i], rgba[i + 1], rgba[i + 2]) / 255.0f;
    }
    // Share of a square round a pixel that passes a test.
    template <class F>
    float share_round(const glm::vec2& p, int half, F pred) const {
        int hit = 0, n = 0;
        for (int y = static_cast<int>(p.y) - half; y <= static_cast<int>(p.y) + half; ++y)
            for (int x = static_cast<int>(p.x) - half; x <= static_cast<int>(p.x) + half; ++x, ++n) hit += pred(at(x, y));
        return n ? static_cast<float>(hit) / n : 0.0f;
    }
};

bool whiteish(const glm::vec3& c) { return c.r > 0.7f && c.g > 0.7f && c.b > 0.65f; }
bool orangeish(const glm::vec3& c) { return c.r > 0.6f && c.g > 0.25f && c.g < c.r * 0.85f && c.b < 0.45f; }

class GooseRender : public test::RegionPictures {
protected:
    static void SetUpTestSuite() { open_context("goose-render"); }
    static void TearDownTestSuite() { close_context(); }
    void SetUp() override {
        PlayerWorld::SetUp();
        GooseEvent::today_source = [] { return std::string("2026-12-31"); };
        state->character->set_level(*registry->progression, 20);
        build_region("goose_render_data");
        if (IsSkipped() || HasFatalFailure()) return;
        DayNight::shown_time = 0.45;
        run(0.5);
        event = GooseEvent::instance;
        ASSERT_NE(event, nullptr);
    }
    void TearDown() override {
        GooseEvent::today_source = nullptr;
        RegionPictures::TearDown();
    }
    void settle(float yaw_deg, float distance) {
        cam->yaw_deg = yaw_deg;
        cam->distance = distance;
        run(0.6);
        cam->snap();
        run(0.1);
    }
    Shot shoot(const std::string& file) { return RegionPictures::shoot<Shot>(file, VIEW); }
    glm::vec2 pixel(const glm::vec3& p) const { return cam->unproject_position(p, glm::vec2(VIEW)); }

    GooseEvent* event = nullptr;
};

TEST_F(GooseRender, TheGooseWaitsOnTheEastRoad) {
    ASSERT_EQ(event->phase, GooseEvent::Phase::WAITING);
    GooseSpot* spot = event->spot();
    ASSERT_NE(spot, nullptr);
    body->teleport(spot->global_position() + glm::vec3(-3.5f, 0.1f, 2.5f));
    body->face_now(spot->global_position());
    settle(-35.0f, 9.0f);
    Shot s = shoot("goose_village.png");
    // The goose is kitten-sized (1.7 m), white with an orange beak, under its name.
    const glm::vec2 chest = pixel(spot->global_position() + glm::vec3(0, 0.6f, 0));
    EXPECT_GT(s.share_round(chest, 24, whiteish), 0.15f);
    const glm::vec2 head = pixel(spot->global_position() + glm::vec3(0, 1.5f, 0));
    EXPECT_GT(s.share_round(head, 40, orangeish), 0.005f);
}

TEST_F(GooseRender, TheLargestWaveFillsTheCorral) {
    ProgressionConfig& c = cfg();
    const int64_t last = c.goose_waves - 1;
    c.goose_first = c.goose_first + c.goose_grow * last;  // the first wave as large as the last
    c.goose_grow = 0;
    c.goose_forest_from = 0;
    ASSERT_TRUE(event->start_now());
    run(GooseEvent::FIRST_PAUSE + 0.3);
    ASSERT_EQ(event->phase, GooseEvent::Phase::WAVES);
    EXPECT_EQ(static_cast<int64_t>(event->wave_mobs().size()), c.goose_first);
    run(1.2);
    settle(0.0f, 22.0f);
    Shot s = shoot("goose_wave.png");
    // The corral's dirt fills the middle of the picture.
    const glm::vec2 mid = pixel(GooseCorral::CENTER + glm::vec3(0, 0, 2));
    auto earthy = [](const glm::vec3& col) { return col.r > col.b + 0.1f && col.g > col.b; };
    EXPECT_GT(s.share_round(mid, 40, earthy), 0.5f);
}

TEST_F(GooseRender, TheBossWindsUpItsChargeOverItsDangerLine) {
    ASSERT_TRUE(event->start_now());
    run(0.2);
    ASSERT_TRUE(event->skip_to_boss());
    Mob* boss = event->boss();
    ASSERT_NE(boss, nullptr);
    run(1.5);
    boss->set_physics_process(false);
    boss->set_global_position(GooseCorral::CENTER + glm::vec3(-6, 0, -4));
    body->teleport(GooseCorral::CENTER + glm::vec3(5, 0.1f, 3));
    event->_ability_left = 1e9;
    event->_assembly_left = 1e9;
    event->_boss_ability();  // honk
    run(2.5);
    event->_boss_ability();  // charge
    ASSERT_EQ(event->last_ability().value("a", ""), "charge");
    run(cfg().goose_warn_seconds * 0.7);
    cam->yaw_deg = 0.0f;
    cam->distance = 20.0f;
    cam->snap();
    run(0.05);
    Shot s = shoot("goose_charge.png");
    // The warning stripe in the charge colour lies between the boss and the player.
    const glm::vec3 from = GooseEvent::read_point(event->last_ability()["from"]);
    const glm::vec3 to = GooseEvent::read_point(event->last_ability()["to"]);
    const glm::vec2 on_line = pixel(glm::mix(from, to, 0.45f));
    auto charge = [](const glm::vec3& col) { return col.r > 0.75f && col.g > 0.35f && col.g < 0.8f && col.b < 0.45f; };
    EXPECT_GT(s.share_round(on_line, 18, charge), 0.05f);
}

}  // namespace
}  // namespace virla
