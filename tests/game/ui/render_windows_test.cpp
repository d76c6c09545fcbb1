// Renders the game menu, the options window and the language picker through the GL
// canvas under the offscreen driver and writes them as PNGs under the build folder.
#include <gtest/gtest.h>

#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/gl_canvas.h"
#include "game/ui/game_menu.h"
#include "game/ui/language_picker.h"
#include "game/ui/options_window.h"
#include "windows_fixture.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\nleak:libLLVM\n"; }

namespace virla {
namespace {

class RenderWindows : public test::WindowsFixture {
protected:
    static void SetUpTestSuite() {
        std::string err;
        context_ = GlContext::create(64, 64, false, "windows-test", &err).release();
        if (!context_) skip_reason_ = err;
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
        context_->make_current();
        gl_shaders::set_es(false);
        WindowsFixture::SetUp();
        // A stand-in for the world behind the windows: sky over a meadow.
        auto* world = scene->add_child(std::make_unique<CanvasLayer>("Backdrop", 0));
        auto* sky = world->add_child(std::make_unique<Control>("Sky"));
        sky->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        sky->set_mouse_filter(MouseFilter::IGNORE);
        sky->draw_callback = [](Control& c, Canvas& canvas) {
            const glm::vec2 s = c.size();
            canvas.draw_rect_colors(Rect2(0, 0, s.x, s.y * 0.55f), Color(0.55f, 0.75f, 0.9f, 1), Color(0.55f, 0.75f, 0.9f, 1),
                                    Color(0.86f, 0.9f, 0.8f, 1), Color(0.86f, 0.9f, 0.8f, 1));
            canvas.draw_rect_colors(Rect2(0, s.y * 0.55f, s.x, s.y * 0.45f), Color(0.52f, 0.72f, 0.36f, 1),
                                    Color(0.52f, 0.72f, 0.36f, 1), Color(0.36f, 0.56f, 0.26f, 1),
                                    Color(0.36f, 0.56f, 0.26f, 1));
            for (int i = 0; i < 7; ++i) {
                float x = 90.0f + i * 190.0f, y = s.y * 0.55f;
                canvas.draw_rect(Rect2(x - 6, y - 40, 12, 44), Color(0.45f, 0.3f, 0.18f, 1));
                canvas.draw_circle({x, y - 62}, 38.0f, Color(0.3f, 0.55f, 0.28f, 1));
                canvas.draw_circle({x - 22, y - 48}, 26.0f, Color(0.34f, 0.6f, 0.3f, 1));
            }
        };
    }

    void render(const std::string& name) {
        frame();
        gui.layout(true);
        const std::string png = std::string(VIRLA_BUILD_DIR) + "/" + name;
        ASSERT_EQ(render_gui_to_png(gui, renderer_, {1280, 720}, Color(0.3f, 0.4f, 0.3f, 1.0f), png), "");
        EXPECT_TRUE(file_exists(png));
        ASSERT_EQ(render_gui_to_pixels(gui, renderer_, {1280, 720}, Color(0.3f, 0.4f, 0.3f, 1.0f), &px_), "");
    }
    Color pixel(glm::vec2 p) const {
        std::size_t i = (static_cast<std::size_t>(p.y) * 1280 + static_cast<std::size_t>(p.x)) * 4;
        return Color(px_[i] / 255.0f, px_[i + 1] / 255.0f, px_[i + 2] / 255.0f, 1.0f);
    }

    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
    GlCanvasRenderer renderer_;
    std::vector<std::uint8_t> px_;
};

TEST_F(RenderWindows, GameMenu) {
    auto* menu = scene->add_child(std::make_unique<GameMenu>());
    frame();
    menu->open();
    render("game_menu.png");
    // The primary button is gold, the others wood.
    Color resume = pixel(menu->button("Continuar")->global_rect().position + glm::vec2(20.0f, 6.0f));
    EXPECT_NEAR(resume.r, UiTheme::GOLD.r, 0.05f);
    EXPECT_NEAR(resume.b, UiTheme::GOLD.b, 0.05f);
}

TEST_F(RenderWindows, OptionsWindowOnItsControlsPage) {
    OptionsWindow* w = OptionsWindow::open(scene);
    ASSERT_NE(w, nullptr);
    render("options_window.png");
    w->_show_tab(2);
    render("options_window_keys.png");
}

TEST_F(RenderWindows, LanguagePickerOverTheGameMenu) {
    auto* menu = scene->add_child(std::make_unique<GameMenu>());
    frame();
    menu->open();
    click(menu->button("Idioma"));
    auto* picker = dynamic_cast<LanguagePicker*>(menu->root()->find_child("LanguagePicker"));
    ASSERT_NE(picker, nullptr);
    render("language_picker.png");
    // The highlighted language's gold button is drawn over the menu's panel.
    Button* lit = picker->language_button(LanguagePicker::highlighted());
    Color c = pixel(lit->global_rect().position + glm::vec2(30.0f, 8.0f));
    EXPECT_NEAR(c.r, UiTheme::GOLD.r, 0.05f);
    EXPECT_NEAR(c.b, UiTheme::GOLD.b, 0.05f);
}

}  // namespace
}  // namespace virla
