// The shader warm-up: the cover stays until every sample was drawn once, batches
// follow the frame times, the settle phase ends on fast frames or after 20 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/util/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/label.h"
#include "game/mobs/mob.h"
#include "game/services/data_registry.h"
#include "game/style/ui_theme.h"
#include "game/world/shader_warmup.h"
#include "support/shipped_data.h"

namespace virla {
namespace {

class Warmup : public ::testing::Test {
protected:
    void SetUp() override {
        log::set_sink([](log::Level, const std::string&) {});
        region = tree.root()->make_child<Node3D>("Region");
        camera = region->make_child<Camera3D>("GameCamera");
        camera->make_current();
    }
    void TearDown() override { log::set_sink(nullptr); }
    MeshInstance3D* mesh(const std::string& name, std::shared_ptr<StandardMaterial> m) {
        auto* mi = region->make_child<MeshInstance3D>(name);
        mi->mesh = Mesh::from_surface(primitives::box());
        mi->material_override = std::move(m);
        return mi;
    }
    // Samples with a group each, drawn by no maker (they still count).
    void add_samples(ShaderWarmup* w, int n) {
        for (int i = 0; i < n; ++i)
            w->add_item({"s" + std::to_string(i), [] { return std::make_unique<Node3D>("S"); }, nullptr, false,
                         "g" + std::to_string(i)});
    }
    void frame(double seconds) { tree.frame(seconds); }

    SceneTree tree;
    Node3D* region = nullptr;
    Camera3D* camera = nullptr;
};

TEST_F(Warmup, CoversTheScreenUntilEveryMaterialWasDrawnOnce) {
    auto red = StandardMaterial::make({1, 0, 0, 1});
    auto blue = StandardMaterial::make({0, 0, 1, 1});  // differs only in colour: the same program
    auto glow = StandardMaterial::make();
    glow->unshaded = true;
    mesh("Red", red);
    mesh("Blue", blue);
    mesh("Glow", glow);
    EXPECT_EQ(ShaderWarmup::program_key(red.get()), ShaderWarmup::program_key(blue.get()));
    EXPECT_NE(ShaderWarmup::program_key(red.get()), ShaderWarmup::program_key(glow.get()));

    ShaderWarmup* w = ShaderWarmup::start(region, camera);
    int finished = 0;
    w->finished.connect([&] { ++finished; });
    EXPECT_TRUE(tree.paused());
    WeakRef<ShaderWarmup> alive(w);
    int frames = 0;
    while (alive.get() && w->phase() == ShaderWarmup::Phase::STAGE && frames < 100) {
        EXPECT_TRUE(w->cover_shown());
        EXPECT_TRUE(tree.paused());
        EXPECT_FALSE(camera->current);
        frame(1.0 / 60.0);
        ++frames;
    }
    ASSERT_EQ(w->phase(), ShaderWarmup::Phase::SETTLE);
    // Every distinct material (red and blue share one), each once, plus the gold drop and the
    // effects.
    std::vector<std::string> world, extras;
    for (const auto& n : w->drawn_names()) (n.rfind("Region/", 0) == 0 ? world : extras).push_back(n);
    std::sort(world.begin(), world.end());
    EXPECT_EQ(world, (std::vector<std::string>{"Region/Glow", "Region/Red"}));
    EXPECT_EQ(std::count(extras.begin(), extras.end(), "loot oro"), 1);
    EXPECT_EQ(w->drawn_names().size(), w->items().size());
    EXPECT_TRUE(w->cover_shown());
    EXPECT_TRUE(camera->current);
    EXPECT_EQ(w->stage(), nullptr);
    for (int i = 0; i < 6; ++i) frame(1.0 / 60.0);  // the world's first frame, then six fast ones
    EXPECT_TRUE(w->cover_shown());
    frame(1.0 / 60.0);
    EXPECT_EQ(w->phase(), ShaderWarmup::Phase::DONE);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(tree.paused());
    for (int i = 0; i < 40 && alive.get(); ++i) frame(1.0 / 60.0);
    EXPECT_EQ(alive.get(), nullptr);  // gone after the fade
}

// Beside the world's own materials it draws every pooled effect and the target ring, the
// world's particle systems, and on the web build it says that the first time takes longer.
TEST_F(Warmup, DrawsTheEffectsAndParticlesTooAndTellsTheWebItTakesLonger) {
    auto* sparks = region->make_child<CpuParticles3D>("Chispas");
    auto dot = StandardMaterial::make({1, 1, 0, 1});
    dot->unshaded = true;
    dot->blend = StandardMaterial::Blend::ADD;
    Surface q = primitives::quad(0.1f, 0.1f);
    q.material = dot;
    sparks->mesh = Mesh::from_surface(q);
    ShaderWarmup::web_build = true;
    ShaderWarmup* w = ShaderWarmup::start(region, camera);
    ShaderWarmup::web_build = false;
    auto* title = dynamic_cast<Label*>(w->find_child("Title", true));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Entrando a la aldea…\nLa primera vez en el navegador puede tardar un rato.");
    for (int i = 0; i < 200 && w->phase() == ShaderWarmup::Phase::STAGE; ++i) frame(1.0 / 60.0);
    const auto& drawn = w->drawn_names();
    const auto has = [&](const std::string& n) { return std::find(drawn.begin(), drawn.end(), n) != drawn.end(); };
    for (const char* e : {"efecto level_pillar", "efecto boss_beam", "efecto cast_glow", "efecto magic_seal",
                          "efecto moon_slash", "efecto slash_arc", "efecto wind_dash", "efecto impact_burst",
                          "efecto shockwave", "efecto ground_slam", "efecto bramble_burst", "efecto spell_zone",
                          "anillo del objetivo"})
        EXPECT_TRUE(has(e)) << e;
    EXPECT_TRUE(has("Region/Chispas")) << "the world's sparks";
    int particles = 0;
    for (const auto& it : w->items()) particles += it.group.rfind("partículas", 0) == 0;
    EXPECT_EQ(particles, 1);
}

// A mesh the world lights with an omni light is drawn twice, the second time under the stage's
// test light on its own render layer; a mesh far from every light once.
TEST_F(Warmup, LitMaterialsAreDrawnAgainUnderTheTestLight) {
    auto* lamp = region->make_child<OmniLight3D>("Farol");
    lamp->range = 3.0f;
    lamp->set_position({10.0f, 0.0f, 0.0f});
    auto near = StandardMaterial::make({1, 0, 0, 1});
    mesh("Near", near)->set_position({11.0f, 0.0f, 0.0f});
    auto far = StandardMaterial::make();
    far->unshaded = true;
    mesh("Far", far)->set_position({-30.0f, 0.0f, 0.0f});
    ShaderWarmup* w = ShaderWarmup::start(region, camera);
    bool lit_on_layer = false, unlit_on_layer_one = false;
    for (int i = 0; i < 200 && w->phase() == ShaderWarmup::Phase::STAGE; ++i) {
        frame(1.0 / 60.0);
        if (!w->stage()) break;
        for (const auto& cell : w->stage()->children())
            for (const auto& c : cell->children())
                if (auto* m = dynamic_cast<MeshInstance3D*>(c.get()); m && m->name() == "Muestra") {
                    if (m->material_override == near && m->layers == 1u << 19) {
                        lit_on_layer = true;
                        ASSERT_NE(w->test_light(), nullptr);
                        EXPECT_EQ(w->test_light()->cull_mask, 1u << 19);
                        EXPECT_FLOAT_EQ(w->test_light()->range, 8.0f);
                    }
                    if (m->material_override == far) unlit_on_layer_one = m->layers == 1u;
                }
    }
    const auto& drawn = w->drawn_names();
    const auto count = [&](const std::string& n) { return std::count(drawn.begin(), drawn.end(), n); };
    EXPECT_EQ(count("Region/Near"), 1);
    EXPECT_EQ(count("Region/Near (omni)"), 1);
    EXPECT_EQ(count("Region/Far"), 1);
    EXPECT_EQ(count("Region/Far (omni)"), 0);
    EXPECT_TRUE(lit_on_layer);
    EXPECT_TRUE(unlit_on_layer_one);
}

// With the shipped data: every mob (the first three under the hover, frost and flash
// overlays), the sword's trail, the upgrade glow, the player's silhouette, each look of
// armour and every weapon model, those twice (with and without the test light).
TEST_F(Warmup, DrawsMobsWithTheirOverlaysTheEffectsAndTheGear) {
    DataRegistry* data = test_support::shipped_data();
    DataRegistry* before = DataRegistry::instance;
    DataRegistry::instance = data;
    ShaderWarmup* w = ShaderWarmup::start(region, camera);
    std::vector<std::string> mob_order;
    for (const auto& [id, def] : data->mobs) mob_order.push_back(id);
    std::map<std::string, const Material*> overlays;
    std::vector<std::string> woken_without_mesh;
    for (int i = 0; i < 2000 && w->phase() == ShaderWarmup::Phase::STAGE; ++i) {
        frame(1.0 / 60.0);
        if (!w->stage()) break;
        for (const auto& cell : w->stage()->children())
            for (const auto& c : cell->children()) {
                if (auto* mob = dynamic_cast<Mob*>(c.get()); mob && mob->def()) {
                    overlays[mob->def()->id] = mob->overlay().get();
                    EXPECT_FALSE(mob->is_in_group("mobs"));
                }
                if (auto* m = dynamic_cast<MeshInstance3D*>(c.get()); m && (!m->mesh || m->mesh->surface_count() == 0))
                    woken_without_mesh.push_back(m->name());
            }
    }
    DataRegistry::instance = before;
    EXPECT_TRUE(woken_without_mesh.empty());
    ASSERT_GE(mob_order.size(), 4u);
    std::set<const Material*> first_three;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(overlays.count(mob_order[i])) << mob_order[i];
        EXPECT_NE(overlays[mob_order[i]], nullptr) << mob_order[i];
        first_three.insert(overlays[mob_order[i]]);
    }
    EXPECT_EQ(first_three.size(), 3u) << "hover, frost and flash are three overlays";
    const auto& drawn = w->drawn_names();
    const auto has = [&](const std::string& n) { return std::find(drawn.begin(), drawn.end(), n) != drawn.end(); };
    for (const auto& id : mob_order) EXPECT_TRUE(has("enemigo " + id)) << id;
    for (const char* e : {"disparo de enemigo", "rastro de la espada", "brillo de mejora", "silueta del jugador"})
        EXPECT_TRUE(has(e)) << e;
    // One armour per look, the weapons and shields with a model, each with and without light.
    std::set<std::pair<bool, bool>> looks;
    for (const auto& [id, def] : data->items) {
        if (def->is_armor()) {
            const bool metal = def->model_metallic >= 0.45;
            const bool glow = def->model_glow.r > 0.0f || def->model_glow.g > 0.0f || def->model_glow.b > 0.0f;
            if (looks.insert({metal, glow}).second) {
                EXPECT_TRUE(has("armadura " + id)) << id;
                EXPECT_TRUE(has("armadura " + id + " (omni)")) << id;
            }
        }
        if ((def->is_weapon() || def->is_shield()) && !def->model_scene.empty()) {
            EXPECT_TRUE(has("arma " + id)) << id;
            EXPECT_TRUE(has("arma " + id + " (omni)")) << id;
        }
    }
    EXPECT_GE(looks.size(), 2u);
    int gear = 0;
    for (const auto& it : w->items()) gear += it.kind == "equipo";
    EXPECT_GT(gear, 4);
}

// Each batch stays on stage for two frames, so it is drawn twice, and at most two batches
// (48 samples) stand there at once.
TEST_F(Warmup, EachBatchIsDrawnInTwoFrames) {
    ShaderWarmup* w = ShaderWarmup::start(region, camera);
    for (int i = 0; i < 40; ++i)
        w->add_item({"m" + std::to_string(i), [] {
                         auto m = std::make_unique<MeshInstance3D>("M");
                         m->mesh = Mesh::from_surface(primitives::box());
                         return std::unique_ptr<Node3D>(std::move(m));
                     },
                     nullptr, false, "g" + std::to_string(i)});
    std::vector<size_t> cells;
    for (int i = 0; i < 8 && w->stage(); ++i) {
        frame(1.0 / 60.0);
        if (w->stage()) cells.push_back(w->stage()->children().size());
    }
    // Batches of 2, 4, 8, 16 (fresh), each kept one frame more than it was placed.
    ASSERT_GE(cells.size(), 4u);
    EXPECT_EQ(cells[0], 2u);
    EXPECT_EQ(cells[1], 2u + 4u);
    EXPECT_EQ(cells[2], 4u + 8u);
    EXPECT_EQ(cells[3], 8u + 16u);
    for (size_t c : cells) EXPECT_LE(c, 48u);
}

TEST_F(Warmup, BatchSizesFollowTheFrameTimes) {
    ShaderWarmup* w = ShaderWarmup::start(region, camera);
    add_samples(w, 120);
    for (int i = 0; i < 6; ++i) frame(1.0 / 60.0);
    frame(0.6);
    frame(1.0 / 60.0);
    EXPECT_EQ(w->batch_history(), (std::vector<int>{2, 4, 8, 16, 24, 24, 12, 24}));
}

TEST_F(Warmup, AGamePausedBySomeoneElseStaysPaused) {
    tree.set_paused(true);
    ShaderWarmup* w = ShaderWarmup::start(region, camera);
    WeakRef<ShaderWarmup> alive(w);
    for (int i = 0; i < 100 && alive.get(); ++i) frame(1.0 / 60.0);
    EXPECT_EQ(alive.get(), nullptr);
    EXPECT_TRUE(tree.paused());
}

TEST_F(Warmup, SlowFramesLiftTheCoverTwentySecondsAfterTheWorldShows) {
    ShaderWarmup* w = ShaderWarmup::start(region, camera);
    while (w->phase() == ShaderWarmup::Phase::STAGE) frame(1.0 / 60.0);
    frame(0.2);  // the world's first frame
    int slow = 0;
    while (w->phase() == ShaderWarmup::Phase::SETTLE && slow < 1000) {
        frame(0.2);
        ++slow;
    }
    EXPECT_EQ(slow, 101);  // past 20 s at 0.2 s a frame
}

TEST_F(Warmup, TheLaunchArgumentDecidesWhenGiven) {
    struct Case {
        std::vector<std::string> args;
        bool main_scene;
        bool wanted;
    } cases[] = {
        {{"virla"}, true, true},
        {{"virla"}, false, false},
        {{"virla", "--", "warmup=0"}, true, false},
        {{"virla", "--", "warmup=1"}, false, true},
    };
    for (const auto& c : cases) {
        UiTheme::set_command_line(c.args);
        tree.set_current_scene(c.main_scene ? region : nullptr);
        EXPECT_EQ(ShaderWarmup::wanted(region), c.wanted);
    }
    UiTheme::set_command_line({"virla"});
    tree.set_current_scene(nullptr);
}

}  // namespace
}  // namespace virla
