// Fights drawn under the offscreen driver, every look made by the game itself: the player
// among several species and a boss with their effects, the name plates and the numbers of
// the real hits drawn by the world-text canvas; mobs at night with their eyes lit by the
// night switch; a mob dissolving in its colours; the kitten seen through a tree.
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
#include "engine/ui/gui.h"
#include "engine/ui/basic_controls.h"
#include "game/hud/world_text.h"
#include "game/player/fight_scene.h"
#include "game/scenery/scatter.h"
#include "game/world/region_scene.h"
#include "../ui/render_kit.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libgallium\n";
}

namespace virla {
namespace {

class FightRender : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!test::use_gl(&why)) GTEST_SKIP() << "no GL context: " << why;
    }
};

using Pixels = std::vector<uint8_t>;

// The world drawn by the renderer with the interface over it (the world-text canvas), as
// the game composes its frame; `world` gets the 3D picture alone.
struct Shot {
    Shot(fight::FightWorld& f, Gui& gui) : f(f), gui(gui) {
        renderer.set_window_size({1280, 720});
        ui_ok = ui.init().empty();
        auto* layer = f.world->make_child<CanvasLayer>("Backdrop", -10);
        back = layer->make_child<TextureRect>("World");
        back->set_anchors_preset(LayoutPreset::FULL_RECT);
        back->set_mouse_filter(MouseFilter::IGNORE);
        back->set_expand(true);
    }
    // Empty on success.
    std::string take(const std::string& png, Pixels* out) {
        if (!ui_ok) return "no interface renderer";
        if (std::string e = renderer.draw(f.tree->root(), f.camera, f.tree->time()); !e.empty()) return e;
        glm::ivec2 size;
        if (!renderer.read_window(&world, &size)) return "no window pixels";
        auto tex = Texture::create(size.x, size.y);
        tex->set_pixels(world);
        back->set_texture(tex);
        gui.layout(true);
        if (std::string e = render_gui_to_png(gui, ui, {1280, 720}, Color(0, 0, 0, 1), std::string(VIRLA_BUILD_DIR) + "/" + png);
            !e.empty())
            return e;
        return render_gui_to_pixels(gui, ui, {1280, 720}, Color(0, 0, 0, 1), out);
    }
    fight::FightWorld& f;
    Gui& gui;
    Renderer renderer{std::make_unique<GlBackend>()};
    GlCanvasRenderer ui;
    bool ui_ok = false;
    TextureRect* back = nullptr;
    Pixels world;
};

using test::colour_at;

TEST_F(FightRender, PlayerSpeciesBossEffectsPlatesAndNumbers) {
    std::vector<std::string> render_errors;
    render_log::set_sink([&](const std::string& line) { render_errors.push_back(line); });
    const glm::vec3 centre(80.0f, 0.0f, 0.0f);
    fight::FightWorld f(4, centre, 6.0f, true);
    ASSERT_TRUE(f.ok);
    ASSERT_NE(f.boss, nullptr);
    Gui gui(f.tree.get());
    gui.set_screen_size({1280.0f, 720.0f});
    auto* layer = f.world->make_child<CanvasLayer>("HUD", 2);
    auto* canvas = layer->make_child<WorldText>();
    canvas->player = f.player;
    int dealt = 0;
    f.bus.damage_dealt.connect(f.world, [&](Node*, int64_t, bool) { ++dealt; });
    f.camera->distance = 11.0f;
    f.camera->snap();
    // Fight for a while; the last frames start a whirl, a nova and a level pillar.
    const double dt = 1.0 / 60.0;
    for (int i = 0; i < 240; ++i) {
        f.frame(dt);
        gui.update(dt);
        if (i == 225) {
            auto* c = f.player->combat;
            c->fx->take<MoonSlash>()->play(f.player->model, 2.4f, 0.1f);
            c->fx->take<Shockwave>()->play(f.player->global_position(), 3.0f, FxKit::ICE, 0.6f, 1.0f);
            c->fx->take<LevelPillar>()->play(f.player);
        }
    }
    ASSERT_GT(dealt, 0) << "the player hit nothing";
    int species = 0;
    {
        std::map<std::string, int> seen;
        for (Node* n : f.tree->nodes_in_group("mobs"))
            if (auto* m = dynamic_cast<Mob*>(n)) ++seen[m->mob_id];
        species = static_cast<int>(seen.size());
    }
    EXPECT_GE(species, 4);
    // The numbers on the canvas are the game's own, from its hits.
    int numbers = 0;
    for (const auto& n : canvas->numbers()) numbers += n.kind == "hit" || n.kind == "crit" ? 1 : 0;
    EXPECT_GT(numbers, 0);

    Shot shot(f, gui);
    Pixels px;
    ASSERT_EQ(shot.take("player_fight.png", &px), "");
    render_log::set_sink(nullptr);
    for (const auto& e : render_errors) ADD_FAILURE() << e;

    auto screen = [&](const glm::vec3& p) { return f.camera->unproject_position(p, glm::vec2(1280.0f, 720.0f)); };
    // The player stands in the middle of the frame, drawn over the grass.
    const glm::vec2 me = screen(f.player->global_position() + glm::vec3(0, 0.6f, 0));
    EXPECT_NEAR(me.x, 640.0f, 1280.0f * 0.15f);
    EXPECT_NEAR(me.y, 360.0f, 720.0f * 0.25f);
    const glm::vec3 grass = colour_at(shot.world, screen(centre + glm::vec3(7.0f, 0.0f, 1.0f)));
    EXPECT_GT(grass.g, grass.r);
    EXPECT_GT(grass.g, grass.b);
    EXPECT_GT(glm::length(colour_at(shot.world, me) - grass), 0.08f);
    // The boss stands out of the grass at its place.
    const glm::vec2 boss = screen(f.boss->global_position() + glm::vec3(0, f.boss->model_top * 0.5f, 0));
    EXPECT_GT(glm::length(colour_at(shot.world, boss) - grass), 0.08f);
    // The canvas laid its plates over the bodies: each placed plate's badge darkens the world.
    int plates = 0, dark = 0;
    for (const auto& pl : canvas->placed()) {
        // Inside the badge, left of its centred level digit.
        const glm::vec2 badge = pl.origin + glm::vec2(2.5f, 1.0f + WorldText::BADGE.y * 0.5f);
        if (badge.x < 0.0f || badge.y < 0.0f || badge.x >= 1280.0f || badge.y >= 720.0f) continue;
        ++plates;
        const glm::vec3 over = colour_at(px, badge), under = colour_at(shot.world, badge);
        dark += over.r + over.g + over.b < under.r + under.g + under.b - 0.1f ? 1 : 0;
    }
    EXPECT_GE(plates, 4);
    EXPECT_GE(dark * 2, plates);  // some lie under the banner or a nearer plate
    // The pillar of light over the player is brighter than the grass.
    const glm::vec3 pillar = colour_at(shot.world, screen(f.player->global_position() + glm::vec3(0, 2.5f, 0)));
    EXPECT_GT(pillar.r + pillar.g + pillar.b, grass.r + grass.g + grass.b + 0.3f);
}

// Mobs at night: the night switch lights the eyes of their bodies.
TEST_F(FightRender, AtNightTheMobsEyesGlow) {
    const glm::vec3 centre(60.0f, 0.0f, 0.0f);
    fight::FightWorld f(0, centre, 6.0f, false);
    ASSERT_TRUE(f.ok);
    Gui gui(f.tree.get());
    gui.set_screen_size({1280.0f, 720.0f});
    bool night = false;
    auto n = std::make_unique<MobNight>();
    n->clock_night = [&night] { return night; };
    f.world->add_child(std::move(n));
    // Three species in a row before the kitten, facing the camera.
    const glm::vec3 toward = glm::normalize(f.camera->global_position() - centre) * glm::vec3(1, 0, 1);
    const glm::vec3 side = glm::normalize(glm::cross(toward, glm::vec3(0, 1, 0)));
    std::vector<Mob*> mobs;
    int k = -1;
    const bool flip = true;  // the bodies look along -z
    for (const char* id : {"zorro", "rastrero", "bruto"}) {
        auto m = MobSpawner::create_mob(*f.registry.mobs.get(id), 3);
        m->set_position(centre + toward * 3.0f + side * (2.2f * static_cast<float>(k++)));
        m->set_rotation({0.0f, std::atan2(toward.x, toward.z) + (flip ? 3.14159265f : 0.0f), 0.0f});
        Mob* mob = f.world->add_child(std::move(m));
        mob->set_physics_process(false);
        mobs.push_back(mob);
    }
    f.camera->distance = 5.0f;
    f.camera->snap();
    auto* sun = dynamic_cast<DirectionalLight3D*>(f.world->find_child("Sun"));
    ASSERT_NE(sun, nullptr);
    const double dt = 1.0 / 60.0;
    for (int i = 0; i < 30; ++i) f.tree->frame(dt);
    Shot shot(f, gui);
    Pixels day, dusk;
    ASSERT_EQ(shot.take("mobs_day.png", &day), "");
    // Night falls: the switch does the rest.
    night = true;
    sun->energy = 0.12f;
    for (int i = 0; i < 200; ++i) f.tree->frame(dt);
    ASSERT_TRUE(MobNight::active);
    ASSERT_FLOAT_EQ(MobNight::glow, 1.0f);
    ASSERT_EQ(shot.take("mobs_night_eyes.png", &dusk), "");
    int eyes = 0, lit = 0;
    for (Mob* m : mobs)
        for (const glm::vec3& e : m->eye_positions()) {
            const glm::vec2 sp = f.camera->unproject_position(e, glm::vec2(1280.0f, 720.0f));
            ++eyes;
            // The brightest pixel round the eye is brighter at night than by day, and red.
            float best_night = 0.0f, best_day = 0.0f;
            glm::vec3 at_best{0.0f};
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const glm::vec3 c = colour_at(dusk, sp + glm::vec2(dx, dy));
                    if (c.r + c.g + c.b > best_night) {
                        best_night = c.r + c.g + c.b;
                        at_best = c;
                    }
                    const glm::vec3 d = colour_at(day, sp + glm::vec2(dx, dy));
                    best_day = std::max(best_day, d.r + d.g + d.b);
                }
            lit += best_night > best_day + 0.15f && at_best.r > at_best.b ? 1 : 0;
        }
    ASSERT_GT(eyes, 0);
    EXPECT_GE(lit, 2);  // a pair of eyes at least: the small ones take a pixel or two
}

// A mob that dies dissolves in its own colours, not in white.
TEST_F(FightRender, AMobDissolvesInItsOwnColours) {
    const glm::vec3 centre(60.0f, 0.0f, 0.0f);
    fight::FightWorld f(0, centre, 6.0f, false);
    ASSERT_TRUE(f.ok);
    Gui gui(f.tree.get());
    gui.set_screen_size({1280.0f, 720.0f});
    const glm::vec3 toward = glm::normalize(f.camera->global_position() - centre) * glm::vec3(1, 0, 1);
    auto made = MobSpawner::create_mob(*f.registry.mobs.get("zorro"), 3);
    made->set_position(centre + toward * 2.0f);
    Mob* mob = f.world->add_child(std::move(made));
    mob->set_physics_process(false);
    f.camera->distance = 4.0f;
    f.camera->snap();
    const double dt = 1.0 / 60.0;
    for (int i = 0; i < 30; ++i) f.tree->frame(dt);
    Shot shot(f, gui);
    Pixels whole, going;
    ASSERT_EQ(shot.take("mob_whole.png", &whole), "");
    const glm::vec2 body = f.camera->unproject_position(mob->global_position() + glm::vec3(0, mob->model_top * 0.45f, 0),
                                                        glm::vec2(1280.0f, 720.0f));
    mob->take_damage(mob->hp, f.player);
    ASSERT_TRUE(mob->is_dead());
    WeakRef<Mob> ref(mob);
    auto dissolve = [&] {
        auto it = mob->body->instance_uniforms().find("dissolve");
        return it == mob->body->instance_uniforms().end() ? 0.0f : *std::get_if<float>(&it->second);
    };
    for (int i = 0; i < 600 && ref.valid() && dissolve() < 0.45f; ++i) f.tree->frame(dt);
    ASSERT_TRUE(ref.valid());
    ASSERT_GE(dissolve(), 0.45f);
    ASSERT_EQ(shot.take("mob_dissolving.png", &going), "");
    // Round the body: the pixels left are the fox's own orange, no white shell.
    int orange = 0, white = 0;
    for (int dy = -30; dy <= 30; dy += 3)
        for (int dx = -40; dx <= 40; dx += 3) {
            const glm::vec3 c = colour_at(going, body + glm::vec2(dx, dy));
            orange += c.r > c.g + 0.15f && c.r > c.b + 0.25f ? 1 : 0;
            white += c.r > 0.85f && c.g > 0.85f && c.b > 0.85f ? 1 : 0;
        }
    EXPECT_GT(orange, 5);
    EXPECT_LT(white, orange);
}

// The kitten behind a forest tree stays visible: the tree gives way around it.
TEST_F(FightRender, TheKittenShowsThroughATreeInFront) {
    const glm::vec3 centre(60.0f, 0.0f, 0.0f);
    fight::FightWorld f(0, centre, 6.0f, false);
    ASSERT_TRUE(f.ok);
    Gui gui(f.tree.get());
    gui.set_screen_size({1280.0f, 720.0f});
    f.camera->distance = 12.0f;
    f.camera->snap();
    const double dt = 1.0 / 60.0;
    for (int i = 0; i < 30; ++i) f.tree->frame(dt);
    std::string tree_model;
    for (const auto& p : RegionScene::forest_props())
        if (p.path.find("Tree_") != std::string::npos && p.path.find("Dead") == std::string::npos) {
            tree_model = p.path;
            break;
        }
    ASSERT_FALSE(tree_model.empty());
    Shot shot(f, gui);
    Pixels clear;
    ASSERT_EQ(shot.take("kitten_no_tree.png", &clear), "");
    // A forest tree on the line from the camera to the kitten, 4 m in front of it.
    const glm::vec3 toward = glm::normalize(f.camera->global_position() - centre) * glm::vec3(1, 0, 1);
    auto s = std::make_unique<Scatter>("Tree");
    s->source = tree_model;
    s->fade_near_camera = true;
    s->placements = {glm::scale(glm::translate(glm::mat4(1.0f), centre + toward * 4.0f), glm::vec3(1.3f))};
    f.world->add_child(std::move(s));
    for (int i = 0; i < 3; ++i) f.tree->frame(dt);
    Pixels seen;
    ASSERT_EQ(shot.take("kitten_behind_tree.png", &seen), "");
    // Without the player's reveal, the same frame: the tree hides the kitten.
    auto* reveal = f.camera->find_child("PlayerReveal");
    ASSERT_NE(reveal, nullptr);
    reveal->free_now();
    Pixels hidden;
    ASSERT_EQ(shot.take("kitten_hidden_by_tree.png", &hidden), "");
    const glm::vec2 me = f.camera->unproject_position(centre + glm::vec3(0, 0.55f, 0), glm::vec2(1280.0f, 720.0f));
    int covered = 0, shown = 0, samples = 0;
    for (int dy = -12; dy <= 12; dy += 4)
        for (int dx = -8; dx <= 8; dx += 4) {
            const glm::vec2 p = me + glm::vec2(dx, dy);
            const glm::vec3 kitten = colour_at(clear, p);
            ++samples;
            covered += glm::length(colour_at(hidden, p) - kitten) > 0.1f ? 1 : 0;
            shown += glm::length(colour_at(seen, p) - kitten) < 0.1f ? 1 : 0;
        }
    EXPECT_GE(covered * 2, samples) << "the tree should stand in front of the kitten";
    EXPECT_GE(shown * 2, samples);
}

}  // namespace
}  // namespace virla
