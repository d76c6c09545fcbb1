// The shader warm-up: the cover stays until every sample was drawn once, batches
// follow the frame times, the settle phase ends on fast frames or after 20 s.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/util/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/style/ui_theme.h"
#include "game/world/shader_warmup.h"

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
    // Every distinct material (red and blue share one), each once, plus the gold drop.
    std::vector<std::string> drawn = w->drawn_names();
    EXPECT_EQ(w->items().size(), 3u);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"Region/Glow", "Region/Red", "loot oro"}));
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
