// The test panel's four pages and the performance overlay's chip and card, drawn under the
// offscreen driver over the windows' backdrop. The PNGs go to the build folder.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/popup_menu.h"
#include "game/hud/game_windows.h"
#include "game/player/fight_scene.h"
#include "game/services/debug_overlay.h"
#include "game/services/world_clock.h"
#include "game/style/ui_theme.h"
#include "game/ui/admin_panel.h"
#include "render_kit.h"

namespace virla {
namespace {

// Builds a fight world with the game's interface on a fixed 1280 x 720 screen and draws it into a
// picture whose pixels the tests sample.
class AdminPanelRender : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // Without a GL context the test body is skipped, but gtest still calls TearDown, which
        // therefore has to cope with an empty world and interface.
        if (!test::use_gl(&why)) GTEST_SKIP() << "no GL context: " << why;
        UiTheme::set_command_line({"virla"});
        f = std::make_unique<fight::FightWorld>(0, glm::vec3(0.0f), 14.0f, false);
        ASSERT_TRUE(f->ok);
        f->tree->set_current_scene(f->world);
        test::add_meadow(f->world);
        clock = f->world->add_child(std::make_unique<WorldClock>(f->registry.progression));
        WorldClock::instance = clock;
        clock->time_of_day = 17.75 / 24.0;
        gui = std::make_unique<Gui>(f->tree.get());
        // The expected positions below are worked out for this size.
        gui->set_screen_size({1280.0f, 720.0f});
        add_game_interface(f->world, f->player);
        // Both nodes are created by the game's own interface setup and looked up by name; a
        // missing or differently typed node gives null and stops at the ASSERTs.
        panel = dynamic_cast<AdminPanel*>(f->world->find_child("AdminPanel"));
        overlay = dynamic_cast<DebugOverlay*>(f->world->find_child("DebugOverlay"));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(overlay, nullptr);
        run(0.2);
    }
    void TearDown() override {
        WorldClock::instance = nullptr;
        DebugOverlay::clear_values();
        // The interface goes before the world because it was built on a pointer to the world's
        // tree.
        gui.reset();
        f.reset();
    }
    void run(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so 0.1 s is 6 frames even if the product falls
        // just below 6.
        for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) {
            f->frame(1.0 / 60.0);
            gui->update(1.0 / 60.0);
        }
    }
    Color take(const std::string& name) {
        // The layout is brought up to date first, so the drawn picture and the rectangles read
        // afterwards agree.
        gui->layout(true);
        EXPECT_EQ(picture.take(*gui, name), "");
        return Color(0.0f);
    }

    std::unique_ptr<fight::FightWorld> f;
    std::unique_ptr<Gui> gui;
    WorldClock* clock = nullptr;
    AdminPanel* panel = nullptr;
    DebugOverlay* overlay = nullptr;
    test::GuiPicture picture;
};

TEST_F(AdminPanelRender, EveryPageOfThePanel) {
    // Keeps the overlay out of the panel's pictures.
    overlay->set_mode(DebugOverlay::Mode::HIDDEN, false);
    panel->open();
    // In tab order, since the page number is the index; used for the PNG names and the failure
    // messages.
    const char* names[] = {"tiempo", "personaje", "mundo", "jugadores"};
    for (int page = 0; page < 4; ++page) {
        panel->tabs()->set_current_tab(page);
        run(0.1);
        take(std::string("admin_panel_") + names[page] + ".png");
        // The window stands in the bottom-right corner, just above the gear, light parchment.
        const Rect2 w = panel->window()->global_rect();
        EXPECT_NEAR(w.end().x, 1280.0f - AdminPanel::EDGE, 1.0f) << names[page];
        EXPECT_NEAR(w.end().y, 720.0f - (AdminPanel::ABOVE_XP + AdminPanel::GEAR + 8), 1.0f) << names[page];
        // A page that is too tall would push the window past the top of the screen, as its bottom
        // edge is fixed.
        EXPECT_GT(w.position.y, 0.0f) << names[page];
        // Samples near the bottom-right corner, 20 px in and 14 px up. Parchment is bright and
        // warm, so red must be high and clearly above blue.
        const Color paper = picture.pixel(w.position + glm::vec2(w.size.x - 20.0f, w.size.y - 14.0f));
        EXPECT_GT(paper.r, 0.6f) << names[page];
        EXPECT_GT(paper.r, paper.b + 0.05f) << names[page];
        // The lit gear is brighter than the dark ring round it.
        const Rect2 g = panel->gear()->global_rect();
        // 0.5 + 0.36 puts the sample at 86 % of the gear's width, at mid-height: out on the teeth,
        // not on the hub.
        const Color teeth = picture.pixel(g.position + glm::vec2(g.size.x * 0.5f + g.size.x * 0.36f, g.size.y * 0.5f));
        EXPECT_GT(teeth.r, 0.6f) << names[page];
    }
    EXPECT_EQ(panel->clock_label()->text(), "17:45");
}

TEST_F(AdminPanelRender, TheOverlaysChipAndCard) {
    DebugOverlay::set_value("Hora", clock->overlay_text());
    DebugOverlay::set_value("Jugador", "idle");
    overlay->set_mode(DebugOverlay::Mode::FOLDED, false);
    // Frames are fed at 1/60 s, which is the rate the chip is expected to show.
    run(1.2);
    take("debug_overlay_chip.png");
    const Rect2 chip = overlay->chip()->global_rect();
    EXPECT_NEAR(chip.position.x, 12.0f, 0.5f);
    EXPECT_NEAR(chip.position.y, 10.0f, 0.5f);
    // Three pixels in from the bottom-left corner, to hit the chip's background and not its text.
    const Color dark = picture.pixel(chip.position + glm::vec2(3.0f, chip.size.y - 3.0f));
    EXPECT_LT(dark.r, 0.45f);
    EXPECT_EQ(overlay->chip()->text(), "+ 60 FPS");
    overlay->set_mode(DebugOverlay::Mode::EXPANDED, false);
    run(0.1);
    take("debug_overlay_card.png");
    const Rect2 card = overlay->card()->global_rect();
    EXPECT_NEAR(card.position.y, 108.0f, 0.5f);
    EXPECT_GE(card.size.x, DebugOverlay::BODY_WIDTH);
    EXPECT_LT(picture.pixel(card.position + glm::vec2(card.size.x - 4.0f, card.size.y - 4.0f)).r, 0.45f);
    const std::string card_text = overlay->card_label()->text();
    // Finding the text at position 0 means the card starts with it: the built-in counters come
    // first, in this order, and the named values follow.
    EXPECT_EQ(card_text.rfind("Draw calls: 0\nTriángulos: 0\nObjetos: 0\nEnemigos: 0 activos de 0\n", 0), 0u) << card_text;
    // Only the first decimal is matched, because the clock may move slightly past 17.75 while
    // frames run.
    EXPECT_NE(card_text.find("\nHora: 17.7"), std::string::npos) << card_text;
    EXPECT_NE(card_text.find("\nJugador: idle"), std::string::npos) << card_text;
}

}  // namespace
}  // namespace virla
