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
#include "render_kit.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\nleak:libLLVM\n"; }

namespace virla {
namespace {

class RenderWindows : public test::WindowsFixture {
protected:
    void SetUp() override {
        std::string why;
        if (!test::use_gl(&why)) GTEST_SKIP() << "no GL context: " << why;
        WindowsFixture::SetUp();
        test::add_meadow(scene);
    }

    void render(const std::string& name) {
        frame();
        gui.layout(true);
        ASSERT_EQ(picture_.take(gui, name), "");
    }
    Color pixel(glm::vec2 p) const { return picture_.pixel(p); }

    test::GuiPicture picture_;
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
