// Anchors, containers, minimum sizes and the interface scale, all without a window.
#include <gtest/gtest.h>

#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "ui_fixture.h"

namespace virla {
namespace {

using test::UiFixture;

// Builds small control trees on the fixture's 800 by 600 screen, runs a frame and compares the
// resulting rectangles with sums worked out by hand. sized() makes children with a known minimum
// size, which the containers then stack, stretch, centre or scroll. Rectangles are read after
// frame(), since the layout is brought up to date there. The later tests also send pointer input,
// and the fixture's send() runs a frame before each event.
Control* sized(Node* parent, const std::string& name, glm::vec2 min) {
    auto* c = parent->add_child(std::make_unique<Control>(name));
    c->set_custom_minimum_size(min);
    return c;
}

class LayoutTest : public UiFixture {
protected:
    void SetUp() override {
        // The base sets the 800 by 600 screen that the expected rectangles are computed from.
        UiFixture::SetUp();
        l = layer(1);
    }
    CanvasLayer* l = nullptr;
};

TEST_F(LayoutTest, AnchorPresetsFollowTheScreen) {
    struct Case {
        LayoutPreset preset;
        Rect2 expected;
    };
    // With a margin of 12, the bottom right case lands at 800 - 12 - 100 = 688 and 600 - 12 - 40 =
    // 548. CENTER is unaffected by the margin: (800 - 100) / 2 = 350 and (600 - 40) / 2 = 280. The
    // stretched axes lose the margin at both ends, so 800 becomes 776.
    const Case cases[] = {
        {LayoutPreset::TOP_LEFT, Rect2(12, 12, 100, 40)},
        {LayoutPreset::BOTTOM_RIGHT, Rect2(800 - 12 - 100, 600 - 12 - 40, 100, 40)},
        {LayoutPreset::CENTER, Rect2(350, 280, 100, 40)},
        {LayoutPreset::TOP_WIDE, Rect2(12, 12, 800 - 24, 40)},
        {LayoutPreset::FULL_RECT, Rect2(12, 12, 800 - 24, 600 - 24)},
    };
    for (const Case& c : cases) {
        auto* ctl = l->add_child(std::make_unique<Control>());
        // The size goes in before the preset, because an axis that is not stretched keeps it.
        ctl->set_size({100, 40});
        ctl->set_anchors_and_offsets_preset(c.preset, 12);
        frame();
        EXPECT_EQ(ctl->rect(), c.expected) << static_cast<int>(c.preset);
        ctl->free_now();
    }
    // Resizing the screen moves an anchored control along.
    auto* corner = l->add_child(std::make_unique<Control>());
    corner->set_size({100, 40});
    corner->set_anchors_and_offsets_preset(LayoutPreset::BOTTOM_RIGHT, 12);
    // The preset is not applied again, so the stored anchors and offsets alone must keep the 12
    // pixel margin: 1024 - 112 = 912 and 768 - 52 = 716.
    gui.set_screen_size({1024, 768});
    frame();
    EXPECT_EQ(corner->rect(), Rect2(1024 - 112, 768 - 52, 100, 40));
}

TEST_F(LayoutTest, MinimumSizeGrowsTheWayTheAnchorSays) {
    auto* c = l->add_child(std::make_unique<Control>());
    c->set_anchors_and_offsets_preset(LayoutPreset::CENTER);
    // The minimum arrives after the preset, so the control has to grow evenly about the screen
    // centre: 400 - 200 / 2 = 300 and 300 - 100 / 2 = 250.
    c->set_custom_minimum_size({200, 100});
    frame();
    EXPECT_EQ(c->rect(), Rect2(300, 250, 200, 100));
}

TEST_F(LayoutTest, BoxesStackWithSeparationExpandAndRatios) {
    auto* row = l->add_child(std::make_unique<HBoxContainer>());
    row->set_separation(10);
    row->set_rect(Rect2(0, 0, 400, 50));
    Control* a = sized(row, "A", {50, 20});
    Control* b = sized(row, "B", {30, 30});
    Control* c = sized(row, "C", {40, 10});
    frame();
    EXPECT_EQ(a->rect(), Rect2(0, 0, 50, 50));
    EXPECT_EQ(b->rect(), Rect2(60, 0, 30, 50));
    EXPECT_EQ(c->rect(), Rect2(100, 0, 40, 50));
    // Widths and both gaps add up, 50 + 30 + 40 + 20 = 140, while the height is that of the
    // tallest child.
    EXPECT_EQ(row->combined_minimum_size(), glm::vec2(140, 30));

    b->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    c->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    c->set_stretch_ratio(2.0f);
    c->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    frame();
    // 400 - 50 - 20 = 330 shared 1:2 between B and C.
    EXPECT_EQ(b->rect(), Rect2(60, 0, 110, 50));
    // C starts after B and one gap, 60 + 110 + 10 = 180. Shrinking keeps its own height of 10,
    // centred at (50 - 10) / 2 = 20.
    EXPECT_EQ(c->rect(), Rect2(180, 20, 220, 10));

    // A hidden child gives up its gap as well as its width, so B starts at 0 and not at 10.
    a->hide();
    frame();
    EXPECT_EQ(b->position().x, 0.0f);
}

TEST_F(LayoutTest, ExpandingChildKeepsItsMinimumWhenItsShareIsSmaller) {
    auto* col = l->add_child(std::make_unique<VBoxContainer>());
    col->set_separation(0);
    col->set_rect(Rect2(0, 0, 100, 300));
    Control* a = sized(col, "A", {0, 250});
    Control* b = sized(col, "B", {0, 10});
    a->set_size_flags_vertical(SIZE_EXPAND_FILL);
    b->set_size_flags_vertical(SIZE_EXPAND_FILL);
    frame();
    // Equal shares would be 150 each. A needs 250 and gets it, which leaves 300 - 250 = 50 for B,
    // still above B's minimum of 10.
    EXPECT_EQ(a->size().y, 250.0f);
    EXPECT_EQ(b->rect(), Rect2(0, 250, 100, 50));
}

TEST_F(LayoutTest, GridFillsColumnsByTheWidestCell) {
    auto* grid = l->add_child(std::make_unique<GridContainer>("Bag", 3));
    grid->set_separation(4, 6);
    std::vector<Control*> cells;
    for (int i = 0; i < 7; ++i) cells.push_back(sized(grid, "c" + std::to_string(i), {44, 44}));
    // One wide cell widens its whole column, so cell 4, one row below, must also become 60 wide.
    cells[1]->set_custom_minimum_size({60, 44});
    frame();
    // Seven cells in three columns make three rows, with two gaps of 4 across and two of 6 down:
    // 156 by 144. No rectangle was set, so the grid takes its minimum size.
    EXPECT_EQ(grid->size(), glm::vec2(44 + 60 + 44 + 8, 3 * 44 + 12));
    EXPECT_EQ(cells[4]->rect(), Rect2(48, 50, 60, 44));
    EXPECT_EQ(cells[6]->rect(), Rect2(0, 100, 44, 44));
}

TEST_F(LayoutTest, MarginCenterAndPanelContainersInsetTheirChild) {
    auto* margin = l->add_child(std::make_unique<MarginContainer>());
    // The order is left, top, right, bottom: 5 + 10 + 7 = 22 wide and 6 + 10 + 8 = 24 high.
    margin->set_margins(5, 6, 7, 8);
    Control* m = sized(margin, "M", {10, 10});
    auto* center = l->add_child(std::make_unique<CenterContainer>());
    center->set_rect(Rect2(0, 0, 100, 100));
    Control* c = sized(center, "C", {20, 30});
    auto* panel = l->add_child(std::make_unique<PanelContainer>());
    auto box = StyleBox::flat();
    // Content margins use the same order, so the panel becomes 3 + 50 + 5 = 58 by 4 + 20 + 6 = 30.
    box->content_margin = {3, 4, 5, 6};
    panel->add_theme_stylebox_override("panel", box);
    Control* p = sized(panel, "P", {50, 20});
    frame();
    EXPECT_EQ(margin->size(), glm::vec2(22, 24));
    EXPECT_EQ(m->rect(), Rect2(5, 6, 10, 10));
    EXPECT_EQ(c->rect(), Rect2(40, 35, 20, 30));
    EXPECT_EQ(panel->size(), glm::vec2(58, 30));
    EXPECT_EQ(p->rect(), Rect2(3, 4, 50, 20));
}

TEST_F(LayoutTest, ScrollContainerShowsABarOnlyWhenTheContentIsTaller) {
    auto* scroll = l->add_child(std::make_unique<ScrollContainer>());
    scroll->set_horizontal_mode(ScrollContainer::ScrollMode::DISABLED);
    scroll->set_rect(Rect2(0, 0, 200, 100));
    auto* list = scroll->add_child(std::make_unique<VBoxContainer>());
    list->set_separation(0);
    for (int i = 0; i < 3; ++i) sized(list, "row", {50, 20});
    frame();
    EXPECT_FALSE(scroll->v_scroll_bar()->is_visible());
    EXPECT_EQ(list->size().x, 200.0f);
    // Ten rows of 20 make 200, twice the view, where the first three made just 60. The bar that
    // appears takes its width from the list.
    for (int i = 0; i < 7; ++i) sized(list, "row", {50, 20});
    frame();
    ASSERT_TRUE(scroll->v_scroll_bar()->is_visible());
    EXPECT_EQ(list->size(), glm::vec2(200 - scroll->v_scroll_bar()->size().x, 200));
    // The wheel scrolls and stops at the end.
    for (int i = 0; i < 10; ++i) send(InputEvent::wheel(MouseButton::WHEEL_DOWN, true, {50, 50}));
    frame();
    EXPECT_EQ(scroll->scroll_vertical(), 100.0f);
    EXPECT_EQ(list->position().y, -100.0f);
    // Back to the top first: at 100 the row would already be in view and nothing would move. From
    // 0, the row's lower edge at 180 needs a scroll of 180 - 100 = 80.
    scroll->set_scroll_vertical(0);
    scroll->ensure_control_visible(dynamic_cast<Control*>(list->child(8)));  // rows 160 to 180
    frame();
    EXPECT_EQ(scroll->scroll_vertical(), 80.0f);
}

TEST_F(LayoutTest, AutowrappedLabelGrowsTallerInANarrowColumn) {
    auto* col = l->add_child(std::make_unique<VBoxContainer>());
    // The height of 10 is less than the wrapped text needs, so the label's size has to come from
    // its minimum at the width of 120.
    col->set_rect(Rect2(0, 0, 120, 10));
    auto* label = col->add_child(std::make_unique<Label>("Hint", "una línea de ayuda que no entra en tan poco ancho"));
    label->set_autowrap(true);
    frame();
    EXPECT_GT(label->lines().size(), 2u);
    EXPECT_FLOAT_EQ(label->size().y, label->combined_minimum_size().y);
    EXPECT_GE(label->size().y, label->line_height() * 2.0f);
    for (const auto& line : label->lines()) EXPECT_LE(Fonts::get()->text_width(line, label->font_size()), 120.0f);
    EXPECT_EQ(label->size().x, 120.0f);
}

TEST_F(LayoutTest, UiScaleShrinksTheLayoutAreaAndMapsThePointer) {
    auto* c = l->add_child(std::make_unique<Button>("B", "x"));
    c->set_size({100, 50});
    c->set_anchors_and_offsets_preset(LayoutPreset::BOTTOM_RIGHT);
    int presses = 0;
    c->pressed.connect([&] { ++presses; });
    gui.set_scale(1.25f);
    frame();
    // The layout area is the screen divided by the scale, 800 / 1.25 = 640 and 600 / 1.25 = 480,
    // which puts the button at 640 - 100 = 540.
    EXPECT_EQ(gui.viewport_size(), glm::vec2(640, 480));
    EXPECT_EQ(c->rect(), Rect2(540, 430, 100, 50));
    // Window pixel (790, 590) is interface pixel (632, 472): on the button.
    click({790, 590});
    EXPECT_EQ(presses, 1);
    click({670, 530});  // interface (536, 424): just outside
    EXPECT_EQ(presses, 1);
    // control_at() takes interface pixels, unlike the events above, hence the division.
    EXPECT_EQ(gui.control_at(glm::vec2(790, 590) / 1.25f), c);
}

TEST_F(LayoutTest, SliderSnapsToItsStepFromThePointer) {
    auto* s = l->add_child(std::make_unique<HSlider>());
    s->set_rect(Rect2(0, 0, 218, 20));  // radius 9: a 200 pixel run
    s->set_step(5);
    std::vector<double> values;
    s->value_changed.connect([&](double v) { values.push_back(v); });
    // 113 - 9 = 104 of the 200 pixel run is 52 percent, and a step of 5 snaps 52 to 50.
    press({9 + 100 + 4, 10});
    EXPECT_EQ(s->value(), 50.0);
    move({9 + 200 + 30, 10}, mouse_mask(MouseButton::LEFT));
    release({239, 10});
    EXPECT_EQ(s->value(), 100.0);
    // One notice per change: the release at the end of the run adds none.
    EXPECT_EQ(values, std::vector<double>({50.0, 100.0}));
}

TEST_F(LayoutTest, OptionButtonPicksFromItsPopup) {
    auto* o = l->add_child(std::make_unique<OptionButton>("Quality"));
    o->set_rect(Rect2(100, 100, 160, 32));
    for (const char* t : {"Alta", "Media", "Baja"}) o->add_item(t);
    std::vector<int> chosen;
    o->item_selected.connect([&](int i) { chosen.push_back(i); });
    click({150, 116});
    // The popup needs a frame before its rectangle can be used to aim the next click.
    frame();
    PopupList* p = o->popup();
    ASSERT_TRUE(p->is_visible_in_tree());
    Rect2 pr = p->global_rect();
    EXPECT_GE(pr.size.x, 160.0f);
    EXPECT_GE(pr.position.y, 132.0f);
    // Two and a half rows below the top margin is the middle of the third item, index 2.
    glm::vec2 third(pr.position.x + 20, pr.position.y + p->get_theme_stylebox("panel")->margin(SIDE_TOP) + p->item_height() * 2.5f);
    click(third);
    EXPECT_EQ(chosen, std::vector<int>({2}));
    EXPECT_EQ(o->text(), "Baja");
    EXPECT_FALSE(p->is_visible_in_tree());
    // A press outside an open popup closes it and clicks nothing.
    click({150, 116});
    frame();
    int presses = 0;
    auto* other = l->add_child(std::make_unique<Button>("Other", "o"));
    other->set_rect(Rect2(500, 500, 50, 30));
    other->pressed.connect([&] { ++presses; });
    click({520, 515});
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(p->is_visible_in_tree());
}

}  // namespace
}  // namespace virla
