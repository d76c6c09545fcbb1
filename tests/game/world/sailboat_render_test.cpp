// The lagoon drawn under the offscreen driver: by day with the boats moored at the dock, and
// a boat under sail with a rider at the bow.
#include <gtest/gtest.h>

#include "../vfx/render_probe.h"
#include "engine/render/camera_math.h"
#include "engine/render/gl_context.h"
#include "game/scenery/day_night.h"
#include "game/scenery/pond.h"
#include "game/world/lagoon_fixture.h"

namespace virla {
namespace {

using G = PartyGrounds;
const glm::ivec2 SIZE{640, 400};

class SailboatRender : public test::LagoonWorld {
protected:
    static void SetUpTestSuite() {
        std::string err;
        if (!context_) context_ = GlContext::create(64, 64, false, "sailboat-render", &err).release();
        if (!context_) skip_reason_ = err;
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
        LagoonWorld::SetUp();
        tree.root()->make_child<WorldEnvironment>();
        auto* sun = world->make_child<DirectionalLight3D>();
        sun->set_transform(looking_at({0, 0, 0}, {-0.4f, -1.0f, -0.5f}));
        view = world->make_child<Camera3D>("Vista");
        view->lens.fov_degrees = 55;
        view->lens.far = 600;
        // The sky of the area's fixed hour, as the day and night would publish it.
        DayNight::Inputs in;
        in.time = BirthdayParty::PARTY_TIME;
        in.clear_air = true;
        const DayNight::Look look = DayNight::compute(in);
        ShaderGlobals::set("fog_color", glm::vec3(look.fog_color));
        ShaderGlobals::set("wind", look.wind);
        ShaderGlobals::set("night_glow", look.night_glow);
    }
    void TearDown() override {
        ShaderGlobals::clear();
        LagoonWorld::TearDown();
    }
    // The middle of a boat's main sail, bellied as it is drawn.
    static glm::vec3 sail_middle(Sailboat* b) {
        auto* sail = b->hull()->get_node_as<Node3D>("Botavara/Vela");
        return sail->to_global(glm::vec3(b->billow(), 0.99f, 0.57f));
    }
    glm::vec3 pixel(const test::Picture& p, const glm::vec3& w) const {
        const glm::vec2 s = view->unproject_position(w, glm::vec2(SIZE));
        return p.at(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    Camera3D* view = nullptr;
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
};

TEST_F(SailboatRender, ByDayWithTheBoatsAtTheDock) {
    join(false);
    add_remote("b", "Bruma");
    add_remote("t", "Tilo");
    party->enter(false);
    run(1.0);
    ASSERT_EQ(party->boats().size(), 3u);
    const glm::vec3 landing = G::CENTER + G::landing();
    view->set_transform(looking_at(landing + glm::vec3(14.0f, 9.0f, 20.0f), landing + glm::vec3(-6.0f, 0.0f, 0.0f)));
    view->current = true;
    const test::Picture p = test::render(tree.root(), view, 2.0, SIZE, "sailboat_dock.png");
    // Water beyond the dock reads blue; the dock's planks warm.
    const glm::vec3 water = pixel(p, G::CENTER + G::LAKE + glm::vec3(60.0f, 0.0f, 12.0f));
    EXPECT_TRUE(test::reads_blue(water)) << test::str(water);
    const glm::vec3 deck = pixel(p, landing + glm::vec3(8.0f, 0.1f, 0.0f));
    EXPECT_TRUE(test::reads_warm(deck)) << test::str(deck);
    // A boat's white main sail stands over its mooring.
    Sailboat* b = party->boat_of("b");
    const glm::vec3 sail = pixel(p, sail_middle(b));
    EXPECT_TRUE(test::reads_light(sail)) << test::str(sail);
}

TEST_F(SailboatRender, ABoatUnderSailWithARiderAtTheBow) {
    join(false);
    session.team = {"m", "a"};
    add_remote("a", "Ana");
    party->enter(false);
    run(DT);
    Sailboat* b = party->boat_of("m");
    const glm::vec3 at = G::CENTER + G::LAKE + glm::vec3(20.0f, -0.5f, 10.0f);
    b->set_global_position(at);
    // Ana takes the helm; the local player rides at the bow as she sails on.
    b->on_net({{"k", "board"}, {"s", 0}, {"b", "m"}}, "a");
    b->board();
    ASSERT_EQ(b->seat(), 1);
    for (int i = 0; i < 20; ++i) {
        b->on_net({{"k", "boat"}, {"p", Json::array({at.x - 1.2f * i, at.z})}, {"r", 1.57}, {"b", "m"}}, "a");
        run(0.12);
    }
    const glm::vec3 boat = b->global_position();
    view->set_transform(looking_at(boat + glm::vec3(10.0f, 7.0f, 16.0f), boat + glm::vec3(0.0f, 3.0f, 0.0f)));
    view->current = true;
    const test::Picture p = test::render(tree.root(), view, 3.0, SIZE, "sailboat_sailing.png");
    const glm::vec3 sail = pixel(p, sail_middle(b));
    EXPECT_TRUE(test::reads_light(sail)) << test::str(sail);
    EXPECT_LT(glm::distance(player->global_position(), b->seat_point(1)), 0.05f);
    EXPECT_TRUE(b->wake()->emitting());
}

}  // namespace
}  // namespace virla
