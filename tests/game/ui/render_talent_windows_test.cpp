// Renders the talent, character, guide and sample-chest windows of a rich character
// under the offscreen driver and writes them as PNGs under the build folder.
#include <gtest/gtest.h>

#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/nodes.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/gl_canvas.h"
#include "game/ui/catalog_lists.h"
#include "game/ui/catalog_window.h"
#include "game/ui/character_window.h"
#include "game/ui/goose_dialog.h"
#include "game/ui/guide_pages.h"
#include "game/ui/guide_window.h"
#include "game/ui/hints.h"
#include "game/ui/item_tooltip.h"
#include "game/ui/talent_window.h"
#include "game/ui/try_on_view.h"
#include "talent_fixture.h"
#include "render_kit.h"

namespace virla {
namespace {

class RenderTalentWindows : public test::TalentFixture {
protected:
    void SetUp() override {
        std::string why;
        if (!test::use_gl(&why)) GTEST_SKIP() << "no GL context: " << why;
        TalentFixture::SetUp();
        test::add_meadow(scene);
    }

    void render(const std::string& name, TryOnView* view = nullptr) {
        frame();
        gui.layout(true);
        if (view) {
            for (int i = 0; i < 3; ++i) frame();
            view->viewport()->size = glm::ivec2(glm::max(view->size() * 2.0f, glm::vec2(64.0f)));
            ASSERT_EQ(scene_renderer_.draw_viewport(*view->viewport(), nullptr, tree.time()), "");
        }
        ASSERT_EQ(picture_.take(gui, name), "");
    }
    Color pixel(glm::vec2 p) const { return picture_.pixel(p); }
    static bool near(const Color& a, const Color& b, float tol = 0.08f) {
        return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
    }
    TalentWindow* talents() {
        auto* w = scene->add_child(std::make_unique<TalentWindow>());
        frame();
        return w;
    }

    test::GuiPicture picture_;
    Renderer scene_renderer_{std::make_unique<GlBackend>()};
};

TEST_F(RenderTalentWindows, OathChooser) {
    TalentWindow* w = talents();
    w->open();
    render("talent_oath_chooser.png");
    // The "Elegir" buttons are gold.
    const Color c = pixel(w->choose_button("blade")->global_rect().position + glm::vec2(6.0f, 4.0f));
    EXPECT_TRUE(near(c, UiTheme::GOLD, 0.12f)) << c.r << " " << c.g << " " << c.b;
}

TEST_F(RenderTalentWindows, TreeWithRanksAndANodeTooltip) {
    make_rich();
    TalentWindow* w = talents();
    w->open();
    w->show_tree("blade");
    frame();
    gui.layout(true);
    w->show_node_tooltip("blade_edge", true);
    render("talent_tree.png");
    // A complete node's border is the learned gold, to the left of the box's centre.
    Control* edge = w->node_box("blade_edge");
    const Color border = pixel(edge->global_rect().position + glm::vec2(1.5f, TalentWindow::NODE * 0.5f));
    EXPECT_TRUE(near(border, TalentWindow::LEARNED, 0.15f)) << border.r << " " << border.g << " " << border.b;
    // The tooltip stands to the right of the node.
    EXPECT_GT(w->tooltip()->global_position().x, edge->global_rect().position.x + TalentWindow::NODE);
    EXPECT_TRUE(w->tooltip()->is_visible());
}

TEST_F(RenderTalentWindows, TechniquesTab) {
    make_rich();
    TalentWindow* w = talents();
    w->open_skills();
    render("talent_techniques.png");
    EXPECT_TRUE(w->techniques_page()->is_visible_in_tree());
    EXPECT_FALSE(w->node_box("blade_edge")->is_visible_in_tree());
}

TEST_F(RenderTalentWindows, CharacterWindowBesideTheTalents) {
    make_rich();
    auto* sheet = scene->add_child(std::make_unique<CharacterWindow>());
    TalentWindow* w = talents();
    w->set_beside(sheet);
    sheet->open();
    render("character_window.png");
    // The experience bar fills from the left in the experience colour.
    const Rect2 bar = sheet->xp_text()->global_rect();
    const Color fill = pixel(bar.position + glm::vec2(6.0f, bar.size.y * 0.5f));
    EXPECT_TRUE(near(fill, UiTheme::XP, 0.15f)) << fill.r << " " << fill.g << " " << fill.b;
    // Only its share of the next level is filled: the right part stays dark.
    const Color rest = pixel(bar.position + glm::vec2(bar.size.x * 0.92f, bar.size.y * 0.5f));
    EXPECT_FALSE(near(rest, UiTheme::XP, 0.25f)) << rest.r << " " << rest.g << " " << rest.b;
    EXPECT_LT(sheet->panel()->global_rect().end().x, 340.0f);
    // The derived stats stand apart in their columns and inside the panel: no label runs
    // into its value ("Vida máxima360") and no value sticks out.
    const RichTextLabel* derived = sheet->derived();
    const auto& runs = derived->layout().runs;
    ASSERT_GE(runs.size(), 16u);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_LE(runs[i].position.x + runs[i].width, derived->size().x + 0.5f) << runs[i].text;
        if (i == 0 || runs[i].line_top != runs[i - 1].line_top) continue;
        EXPECT_GE(runs[i].position.x - (runs[i - 1].position.x + runs[i - 1].width), 4.0f)
            << runs[i - 1].text << " | " << runs[i].text;
    }
    EXPECT_LE(derived->global_rect().end().x, sheet->panel()->global_rect().end().x - 8.0f);
}

// The book keeps its size and place on every page, whatever the page holds.
TEST_F(RenderTalentWindows, TheGuideBookKeepsItsSizeOnEveryPage) {
    make_rich();
    auto* guide = scene->add_child(std::make_unique<GuideWindow>());
    frame();
    tree.flush_deferred();
    Rect2 first;
    for (std::size_t i = 0; i < GuidePages::PAGES.size(); ++i) {
        guide->open_at(GuidePages::PAGES[i].id);
        frame();
        frame();
        gui.layout(true);
        const Rect2 r = guide->book()->global_rect();
        if (i == 0) first = r;
        EXPECT_EQ(r, first) << GuidePages::PAGES[i].id << ": " << r.size.x << "x" << r.size.y;
    }
}

TEST_F(RenderTalentWindows, GooseQuiz) {
    auto* d = scene->add_child(std::make_unique<GooseDialog>());
    frame();
    d->ask(0);
    render("goose_quiz.png");
    // The dialog sits in the middle of the screen.
    const Rect2 r = d->title()->global_rect();
    EXPECT_NEAR(r.center().x, 640.0f, 40.0f);
}

TEST_F(RenderTalentWindows, TwoGuidePagesAndAHint) {
    make_rich();
    auto* guide = scene->add_child(std::make_unique<GuideWindow>());
    frame();
    tree.flush_deferred();
    guide->open_at("personaje");
    render("guide_personaje.png");
    EXPECT_EQ(guide->counter()->text(), "4 / 9");
    guide->open_at("atajos");
    render("guide_atajos.png");
    EXPECT_FALSE(guide->tip_box()->is_visible());
    guide->close_book();
    guide->hints()->fire("level");
    for (int i = 0; i < 30; ++i) frame(0.05);
    render("hint_toast.png");
    // The toast is centred at the top.
    const Rect2 toast = guide->hints()->toast()->global_rect();
    EXPECT_NEAR(toast.center().x, 640.0f, 4.0f);
    EXPECT_NEAR(toast.position.y, FirstSteps::TOP, 2.0f);
}

TEST_F(RenderTalentWindows, SampleChestWithItsPreview) {
    make_rich();
    auto* w = scene->add_child(std::make_unique<CatalogWindow>());
    frame();
    w->open(nullptr);
    w->set_rarity("rare");
    w->set_upgrade(3);
    w->show_tab("chest");
    auto list = CatalogLists::items_in("chest", registry->items);
    ASSERT_FALSE(list.empty());
    w->pick_item(list.front());
    render("sample_chest.png", w->try_on());
    // The picked row carries the teal border.
    Control* row = w->item_row(list.front()->id);
    ASSERT_NE(row, nullptr);
    if (row->is_visible_in_tree() && row->global_rect().position.y + 4.0f < 720.0f) {
        const Color c = pixel(row->global_rect().position + glm::vec2(row->size().x * 0.5f, 1.0f));
        EXPECT_TRUE(near(c, CatalogWindow::PICKED_BORDER, 0.2f)) << c.r << " " << c.g << " " << c.b;
    }
}

TEST_F(RenderTalentWindows, TryOnView) {
    make_rich();
    auto* layer = scene->add_child(std::make_unique<CanvasLayer>("Layer", 6));
    auto* view = layer->add_child(std::make_unique<TryOnView>());
    view->set_position(glm::vec2(490.0f, 120.0f));
    view->set_size(glm::vec2(300.0f, 440.0f));
    view->start();
    view->show_character(ch());
    render("try_on_view.png", view);
    // The model stands in the middle: its centre is not the panel's parchment.
    const Color middle = pixel(glm::vec2(640.0f, 330.0f));
    EXPECT_FALSE(near(middle, Color(0.98f, 0.95f, 0.86f, 1.0f), 0.05f));
}

}  // namespace
}  // namespace virla
