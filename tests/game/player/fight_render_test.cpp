// A fight drawn under the offscreen driver: the player among several species and a
// boss, with their effects; name plates and damage numbers are laid over the frame
// from the plates and the damage events, the way a world-text canvas reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "game/mobs/nameplate.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/point_fx.h"
#include "game/player/fight_scene.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libgallium\n";
}

namespace virla {
namespace {

class FightRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        context_ = GlContext::create(64, 64, false, "fight", &err).release();
        if (!context_) skip_reason_ = err;
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
    }
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
};

struct Number {
    glm::vec3 at;
    int64_t amount;
    bool crit;
};

TEST_F(FightRender, PlayerSpeciesBossEffectsPlatesAndNumbers) {
    std::vector<std::string> render_errors;
    render_log::set_sink([&](const std::string& line) { render_errors.push_back(line); });
    const glm::vec3 centre(80.0f, 0.0f, 0.0f);
    fight::FightWorld f(4, centre, 6.0f, true);
    ASSERT_TRUE(f.ok);
    ASSERT_NE(f.boss, nullptr);
    std::vector<Number> numbers;
    f.bus.damage_dealt.connect(f.world, [&](Node* n, int64_t amount, bool crit) {
        if (auto* m = dynamic_cast<Mob*>(n)) numbers.push_back({m->global_position() + glm::vec3(0, m->model_top, 0), amount, crit});
    });
    f.camera->distance = 11.0f;
    f.camera->snap();
    // Fight for a while; the last frames start a whirl, a nova and a level pillar.
    const double dt = 1.0 / 60.0;
    for (int i = 0; i < 240; ++i) {
        f.frame(dt);
        if (i == 225) {
            auto* c = f.player->combat;
            c->fx->take<MoonSlash>()->play(f.player->model, 2.4f, 0.1f);
            c->fx->take<Shockwave>()->play(f.player->global_position(), 3.0f, FxKit::ICE, 0.6f, 1.0f);
            c->fx->take<LevelPillar>()->play(f.player);
        }
    }
    ASSERT_GT(numbers.size(), 0u) << "the player hit nothing";
    int species = 0;
    {
        std::map<std::string, int> seen;
        for (Node* n : f.tree->nodes_in_group("mobs"))
            if (auto* m = dynamic_cast<Mob*>(n)) ++seen[m->mob_id];
        species = static_cast<int>(seen.size());
    }
    EXPECT_GE(species, 4);

    // Plates and numbers as billboards in the scene, over the bodies.
    int plates = 0;
    std::vector<glm::vec3> bars;
    const glm::mat3 facing = f.camera->global_basis();
    auto bar_mesh = [](float width, const Color& c) {
        Surface s = primitives::box({width, 0.09f, 0.01f});
        auto m = StandardMaterial::make(c);
        m->unshaded = true;
        s.material = m;
        return Mesh::from_surface(std::move(s));
    };
    for (Node* n : f.tree->nodes_in_group(Nameplate::GROUP)) {
        auto* plate = dynamic_cast<Nameplate*>(n);
        if (!plate || !plate->is_visible_in_tree()) continue;
        const glm::vec3 at = plate->global_position();
        if (glm::length(at - f.player->global_position()) > Nameplate::DRAW_DISTANCE) continue;
        auto* label = f.world->make_child<Label3D>("PlateText");
        label->set_text(plate->display_name + " Nv." + std::to_string(plate->level));
        label->set_font_size(30);
        label->set_outline_size(8);
        label->set_modulate(plate->marks > 0 ? Color(1.0f, 0.8f, 0.3f, 1.0f) : Color(1.0f));
        label->no_depth_test = true;
        label->set_position(at + glm::vec3(0.0f, 0.42f, 0.0f));
        auto* back = f.world->make_child<MeshInstance3D>("PlateBack");
        back->mesh = bar_mesh(0.9f, Color(0.12f, 0.05f, 0.05f, 1.0f));
        back->set_basis(facing);
        back->set_position(at);
        auto* fill = f.world->make_child<MeshInstance3D>("PlateFill");
        const float w = 0.86f * plate->health;
        fill->mesh = bar_mesh(std::max(w, 0.01f), Color(0.9f, 0.15f, 0.12f, 1.0f));
        fill->set_basis(facing);
        fill->set_position(at - facing[0] * (0.43f - w * 0.5f) + facing[2] * 0.03f);
        fill->cast_shadow = back->cast_shadow = label->cast_shadow = false;
        if (plate->health > 0.3f) bars.push_back(at - facing[0] * 0.3f + facing[2] * 0.03f);
        ++plates;
    }
    EXPECT_GE(plates, 4);
    const std::size_t first = numbers.size() > 8 ? numbers.size() - 8 : 0;
    for (std::size_t i = first; i < numbers.size(); ++i) {
        auto* label = f.world->make_child<Label3D>("Number");
        label->set_text(std::to_string(numbers[i].amount));
        label->set_font_size(numbers[i].crit ? 64 : 48);
        label->set_outline_size(10);
        label->set_modulate(numbers[i].crit ? Color(1.0f, 0.85f, 0.2f, 1.0f) : Color(1.0f));
        label->no_depth_test = true;
        label->set_position(numbers[i].at + glm::vec3(0.0f, 0.5f + 0.25f * static_cast<float>(i - first), 0.0f));
        label->cast_shadow = false;
    }

    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({1280, 720});
    ASSERT_EQ(renderer.draw(f.tree->root(), f.camera, f.tree->time()), "");

    const std::string path = std::string(VIRLA_BUILD_DIR) + "/player_fight.png";
    EXPECT_EQ(renderer.save_png(path), "");
    render_log::set_sink(nullptr);
    for (const auto& e : render_errors) ADD_FAILURE() << e;

    std::vector<uint8_t> px;
    glm::ivec2 size;
    ASSERT_TRUE(renderer.read_window(&px, &size));
    auto colour = [&](const glm::vec2& sp) {
        const int x = std::clamp(static_cast<int>(sp.x), 0, size.x - 1);
        const int y = std::clamp(static_cast<int>(sp.y), 0, size.y - 1);
        const size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
        return glm::vec3(px[i], px[i + 1], px[i + 2]) / 255.0f;
    };
    auto screen = [&](const glm::vec3& p) { return f.camera->unproject_position(p, glm::vec2(size)); };
    // The player stands in the middle of the frame, drawn over the grass.
    const glm::vec2 me = screen(f.player->global_position() + glm::vec3(0, 0.6f, 0));
    EXPECT_NEAR(me.x, size.x * 0.5f, size.x * 0.15f);
    EXPECT_NEAR(me.y, size.y * 0.5f, size.y * 0.25f);
    const glm::vec3 grass = colour(screen(centre + glm::vec3(7.0f, 0.0f, 1.0f)));
    EXPECT_GT(grass.g, grass.r);
    EXPECT_GT(grass.g, grass.b);
    const glm::vec3 body = colour(me);
    EXPECT_GT(glm::length(body - grass), 0.08f);
    // The boss stands out of the grass at its place.
    const glm::vec2 boss = screen(f.boss->global_position() + glm::vec3(0, f.boss->model_top * 0.5f, 0));
    EXPECT_GT(glm::length(colour(boss) - grass), 0.08f);
    // The plates' health bars are drawn over the scene, red.
    ASSERT_FALSE(bars.empty());
    int red = 0;
    int seen = 0;
    for (const glm::vec3& b : bars) {
        const glm::vec2 sp = screen(b);
        if (sp.x < 0.0f || sp.y < 0.0f || sp.x >= size.x || sp.y >= size.y) continue;
        ++seen;
        const glm::vec3 c = colour(sp);
        red += c.r > 0.6f && c.g < 0.35f && c.b < 0.35f ? 1 : 0;
    }
    ASSERT_GT(seen, 3);
    EXPECT_GE(red * 3, seen * 2);

    // The pillar of light over the player is brighter than the grass.
    const glm::vec3 pillar = colour(screen(f.player->global_position() + glm::vec3(0, 2.5f, 0)));
    EXPECT_GT(pillar.r + pillar.g + pillar.b, grass.r + grass.g + grass.b + 0.3f);
}

}  // namespace
}  // namespace virla
