// Pop-up menus and tab containers.
#include <gtest/gtest.h>

#include "engine/ui/basic_controls.h"
#include "engine/ui/popup_menu.h"
#include "ui_fixture.h"

namespace virla {
namespace {

using test::UiFixture;

// Drives a PopupMenu and a TabContainer with synthesized clicks, then checks both their state and
// the signals they emit. Each fixture connects handlers that append to vectors or count, so a
// missing or repeated signal shows up as a wrong list or count. Click points are worked out from
// the laid-out control, by probing rows in the menu and from tab_rect() in the tabs, so the tests
// don't depend on font or row heights.
class PopupMenuTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        menu = layer(1)->add_child(std::make_unique<PopupMenu>("Menu"));
        // Headings and separators take an index too: the rows are 0 heading, 1 id 10, 2 id 11, 3
        // separator, 4 id 14.
        menu->add_heading("Mishi");
        menu->add_item("Comerciar", 10);
        menu->add_item("Seguir", 11);
        menu->add_separator();
        menu->add_item("Retar a duelo", 14);
        menu->id_pressed.connect([this](int id) { ids.push_back(id); });
        menu->closed.connect([this] { ++closes; });
    }
    // The centre of row `index`, on the screen.
    glm::vec2 row(int index) {
        // The rectangle is read after a frame, and the menu should already be open, so that the
        // point matches where it is shown.
        frame();
        const glm::vec2 at = menu->global_rect().position;
        // Probes downwards pixel by pixel at x = 20 in the menu's own coordinates. The first hit
        // is the row's upper edge, and 4 more pixels move the point inside it before it is turned
        // into screen coordinates.
        for (float y = 0; y < menu->size().y; y += 1.0f)
            if (menu->item_at({20.0f, y}) == index) return at + glm::vec2(20.0f, y + 4.0f);
        // This marks the test as failed without stopping it, so a point is still returned.
        ADD_FAILURE() << "no row " << index;
        return at;
    }
    PopupMenu* menu = nullptr;
    std::vector<int> ids;
    int closes = 0;
};

TEST_F(PopupMenuTest, ChoosingAnItemEmitsItsIdAndCloses) {
    EXPECT_FALSE(menu->is_open());
    menu->popup_at({100, 80});
    ASSERT_TRUE(menu->is_open());
    EXPECT_EQ(menu->position(), glm::vec2(100, 80));
    click(row(2));
    EXPECT_EQ(ids, (std::vector<int>{11}));
    EXPECT_FALSE(menu->is_open());
    EXPECT_EQ(closes, 1);
}

TEST_F(PopupMenuTest, HeadingsSeparatorsAndDisabledItemsCannotBeChosen) {
    // The argument is the row index 4, not the id 14.
    menu->set_item_disabled(4, true);
    menu->popup_at({100, 80});
    for (int i : {0, 3, 4}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(menu->is_item_selectable(i));
        click(row(i));
        // The menu has to stay open, which also lets the loop click the next row without opening
        // it again.
        EXPECT_TRUE(menu->is_open());
    }
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(menu->item_index(14), 4);
    EXPECT_EQ(menu->item_index(99), -1);
    EXPECT_EQ(menu->item_id(1), 10);
}

TEST_F(PopupMenuTest, PressOutsideClosesWithoutAChoice) {
    menu->popup_at({100, 80});
    frame();
    click({700, 550});
    EXPECT_FALSE(menu->is_open());
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(closes, 1);
}

TEST_F(PopupMenuTest, StaysOnTheScreen) {
    // Just 10 pixels remain to the right and below, so the menu must be moved back. Its size is
    // read without a frame, so popup_at() has to settle it.
    menu->popup_at({790, 590});
    const glm::vec2 sz = menu->size();
    EXPECT_LE(menu->position().x + sz.x, 800.0f);
    EXPECT_LE(menu->position().y + sz.y, 600.0f);
    menu->popup_at({-50, -50});
    EXPECT_EQ(menu->position(), glm::vec2(0, 0));
}

TEST_F(PopupMenuTest, ItemIdsDefaultToTheirIndex) {
    PopupMenu m;
    m.add_item("a");
    m.add_separator();
    m.add_item("b");
    EXPECT_EQ(m.item_id(0), 0);
    // The separator uses up index 1, so the second item gets id 2.
    EXPECT_EQ(m.item_id(2), 2);
    m.clear();
    EXPECT_EQ(m.item_count(), 0);
}

class TabContainerTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        tabs = layer(1)->add_child(std::make_unique<TabContainer>("Tabs"));
        for (const char* name : {"Tiempo", "Personaje", "Mundo", "Jugadores"}) {
            auto* page = tabs->add_child(std::make_unique<ColorRect>());
            // The node name doubles as the tab title until set_tab_title() replaces it.
            page->set_name(name);
            page->set_custom_minimum_size({100, 60});
        }
        tabs->set_rect(Rect2(10, 10, 500, 300));
        tabs->tab_changed.connect([this](int i) { changes.push_back(i); });
        frame();
    }
    glm::vec2 tab_centre(int i) { return tabs->global_rect().position + tabs->tab_rect(i).center(); }
    TabContainer* tabs = nullptr;
    std::vector<int> changes;
};

TEST_F(TabContainerTest, FirstPageShowsAndAClickOnATabSwitches) {
    ASSERT_EQ(tabs->tab_count(), 4);
    EXPECT_EQ(tabs->current_tab(), 0);
    EXPECT_EQ(tabs->current_page()->name(), "Tiempo");
    EXPECT_EQ(tabs->tab_title(1), "Personaje");
    click(tab_centre(2));
    EXPECT_EQ(tabs->current_tab(), 2);
    EXPECT_EQ(changes, (std::vector<int>{2}));
    // Looking pages up by title works here because no tab has been renamed.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs->get_node_as<Control>(tabs->tab_title(i))->is_visible(), i == 2);
    EXPECT_FALSE(tabs->has_focus());
    // The page fills the space under the tab row.
    frame();
    const Rect2 page = tabs->current_page()->global_rect();
    EXPECT_GE(page.position.y, tabs->global_rect().position.y + tabs->tab_rect(0).size.y);
    EXPECT_LE(page.end().y, tabs->global_rect().end().y);
}

TEST_F(TabContainerTest, TitlesAndClampedChoice) {
    tabs->set_tab_title(3, "Gente");
    EXPECT_EQ(tabs->tab_title(3), "Gente");
    EXPECT_EQ(tabs->tab_title(0), "Tiempo");
    // An index past the end is clamped to the last tab, 3, and reported as 3.
    tabs->set_current_tab(99);
    EXPECT_EQ(tabs->current_tab(), 3);
    tabs->set_current_tab(3);
    EXPECT_EQ(changes, (std::vector<int>{3}));  // no notice without a change
    EXPECT_EQ(tabs->tab_at({-5, -5}), -1);
}

}  // namespace
}  // namespace virla
