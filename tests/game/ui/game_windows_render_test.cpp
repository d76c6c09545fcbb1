// The world's interface drawn under the offscreen driver: the HUD over a rendered fight
// world with the inventory open. The PNG goes to the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/nodes.h"
#include "engine/render/renderer.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"
#include "engine/ui/window.h"
#include "game/hud/hud.h"
#include "game/hud/minimap.h"
#include "game/hud/skill_bar.h"
#include "game/player/fight_scene.h"
#include "game/hud/game_windows.h"
#include "game/ui/inventory_window.h"
#include "game/style/ui_theme.h"
#include "render_kit.h"

namespace virla {
namespace {

class GameWindowsRender : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!test::use_gl(&why)) GTEST_SKIP() << "no GL context: " << why;
        // No launch arguments left over from other tests (an "open" would open a window).
        UiTheme::set_command_line({"virla"});
    }
};

using Pixels = std::vector<uint8_t>;
glm::vec3 at(const Pixels& px, glm::vec2 p) {
    const int x = std::clamp(static_cast<int>(p.x), 0, 1279), y = std::clamp(static_cast<int>(p.y), 0, 719);
    const size_t i = (static_cast<size_t>(y) * 1280 + x) * 4;
    return glm::vec3(px[i], px[i + 1], px[i + 2]) / 255.0f;
}

TEST_F(GameWindowsRender, TheHudWithTheInventoryOpenOverTheWorld) {
    fight::FightWorld f(0, glm::vec3(0.0f), 14.0f, false);
    ASSERT_TRUE(f.ok);
    f.tree->set_current_scene(f.world);
    Gui gui(f.tree.get());
    gui.set_screen_size({1280.0f, 720.0f});
    f.camera->distance = 11.0f;
    f.camera->snap();
    int failed_saves = 0;
    f.bus.save_failed.connect(f.world, [&failed_saves](int64_t) { ++failed_saves; });
    add_game_interface(f.world, f.player);
    auto* inventory = dynamic_cast<InventoryWindow*>(f.world->find_child("Inventory"));
    ASSERT_NE(inventory, nullptr);
    inventory->open_window();
    const double dt = 1.0 / 60.0;
    for (int i = 0; i < 60; ++i) {
        f.frame(dt);
        gui.update(dt);
    }

    EXPECT_EQ(failed_saves, 0);
    auto* menu = dynamic_cast<WindowLayer*>(f.world->find_child("GameMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->is_open());

    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({1280, 720});
    GlCanvasRenderer ui;
    ASSERT_EQ(ui.init(), "");
    ASSERT_EQ(renderer.draw(f.tree->root(), f.camera, f.tree->time()), "");
    Pixels world;
    glm::ivec2 size;
    ASSERT_TRUE(renderer.read_window(&world, &size));
    auto* back = f.world->make_child<CanvasLayer>("Backdrop", -10)->make_child<TextureRect>("World");
    back->set_anchors_preset(LayoutPreset::FULL_RECT);
    back->set_mouse_filter(MouseFilter::IGNORE);
    back->set_expand(true);
    auto tex = Texture::create(size.x, size.y);
    tex->set_pixels(world);
    back->set_texture(tex);
    gui.layout(true);
    const std::string png = std::string(VIRLA_BUILD_DIR) + "/game_interface_inventory.png";
    ASSERT_EQ(render_gui_to_png(gui, ui, {1280, 720}, Color(0, 0, 0, 1), png), "");
    Pixels px;
    ASSERT_EQ(render_gui_to_pixels(gui, ui, {1280, 720}, Color(0, 0, 0, 1), &px), "");

    // The inventory's parchment panel stands on the right half, light and warm.
    const Rect2 panel = inventory->main_panel()->global_rect();
    EXPECT_GT(panel.center().x, 640.0f);
    const glm::vec3 paper = at(px, panel.position + glm::vec2(panel.size.x * 0.5f, panel.size.y - 30.0f));
    EXPECT_GT(paper.r, 0.55f);
    EXPECT_GT(paper.r, paper.b + 0.1f);
    // The skill bar's health orb stays at the bottom left of the bar, red below its middle.
    auto* bar = dynamic_cast<SkillBar*>(f.world->find_child("SkillBar"));
    ASSERT_NE(bar, nullptr);
    const Rect2 hp = bar->health_orb()->global_rect();
    EXPECT_GT(hp.position.y, 500.0f);
    const glm::vec3 orb = at(px, hp.position + hp.size * glm::vec2(0.5f, 0.75f));
    EXPECT_GT(orb.r, orb.g + 0.2f);
    // Left of the inventory the world shows through: the green ground near the screen's middle.
    const glm::vec3 ground = at(px, {420.0f, 470.0f});
    EXPECT_GT(ground.g, ground.b);
}

}  // namespace
}  // namespace virla
