#pragma once
// The authored region as the game assembles it round the player, drawn under the offscreen
// driver from the game camera: one GL context for the suite, the region with its player and
// camera, and pictures of what that camera sees (saved under render/ in the build folder).
// A suite derives from it, opens the context in its SetUpTestSuite and calls `build_region`
// from its SetUp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "game/camera/game_camera.h"
#include "game/player/player_fixture.h"
#include "game/scenery/day_night.h"
#include "game/world/region.h"
#include "game/world/region_scene.h"

namespace virla::test {

class RegionPictures : public PlayerWorld {
protected:
    static void open_context(const char* name) {
        std::string err;
        context_ = GlContext::create(64, 64, false, name, &err).release();
        if (!context_) skip_reason_ = err;
    }
    static void close_context() {
        delete context_;
        context_ = nullptr;
    }
    // Skips without a context; else builds the region (its saves under `data_folder` in the
    // build folder) with the test world hidden, and finds its player and camera.
    void build_region(const std::string& data_folder) {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
        setenv("XDG_DATA_HOME", (std::string(VIRLA_BUILD_DIR) + "/" + data_folder).c_str(), 1);
        std::filesystem::create_directories(std::string(VIRLA_BUILD_DIR) + "/render");
        world->set_visible(false);
        region = dynamic_cast<Region*>(tree.root()->add_child(RegionScene::build()));
        ASSERT_NE(region, nullptr);
        body = region->player();
        cam = dynamic_cast<GameCamera*>(region->find_child("GameCamera"));
        ASSERT_TRUE(body && cam);
    }
    void TearDown() override {
        DayNight::shown_time = -1.0;
        if (region) region->free_now();
        tree.flush_deferred();
        PlayerWorld::TearDown();
    }
    // The game camera's picture, saved as render/`file`; Shot holds `rgba` and `size`.
    template <class Shot>
    Shot shoot(const std::string& file, glm::ivec2 view) {
        Renderer renderer(std::make_unique<GlBackend>());
        renderer.set_window_size(view);
        Shot shot;
        EXPECT_EQ(renderer.draw(tree.root(), cam, tree.time()), "");
        EXPECT_EQ(renderer.save_png(std::string(VIRLA_BUILD_DIR) + "/render/" + file), "");
        EXPECT_TRUE(renderer.read_window(&shot.rgba, &shot.size));
        return shot;
    }

    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
    Region* region = nullptr;
    Player* body = nullptr;
    GameCamera* cam = nullptr;
};

}  // namespace virla::test
