// The try-on view: zoom, turning after a drag, and dressing its own model.
#include <gtest/gtest.h>

#include "engine/scene/node3d.h"
#include "game/ui/try_on_view.h"
#include "game/character/equipment_view.h"
#include "talent_fixture.h"

namespace virla {
namespace {

// Drives a TryOnView on a canvas layer through input events and frames, with the character of the
// talent fixture to dress. start() and stop() bracket the life of the model: show_character()
// builds it when there is none and otherwise only dresses it again, and stop() drops it and resets
// the turn.
class TryOnViewTest : public test::TalentFixture {
protected:
    void SetUp() override {
        TalentFixture::SetUp();
        auto* layer = scene->add_child(std::make_unique<CanvasLayer>("Layer", 6));
        view = layer->add_child(std::make_unique<TryOnView>());
        view->set_position(glm::vec2(100.0f));
        view->set_size(glm::vec2(236.0f, 344.0f));
        frame();
    }
    void wheel(MouseButton b) {
        InputEvent e = InputEvent::wheel(b, true, glm::vec2(10.0f));
        view->gui_input(e);
    }
    TryOnView* view = nullptr;
};

TEST_F(TryOnViewTest, TheWheelZoomsWithinItsRange) {
    // Each notch takes off 0.35 until 2.7; the next would reach 2.35 and is held at 2.6, where it
    // stays.
    const std::vector<float> closer = {3.75f, 3.4f, 3.05f, 2.7f, 2.6f, 2.6f};
    for (float d : closer) {
        wheel(MouseButton::WHEEL_UP);
        EXPECT_NEAR(view->distance(), d, 1e-4f);
    }
    // Ten notches from 2.6 would lead to 6.1, so this ends on the far limit.
    for (int i = 0; i < 10; ++i) wheel(MouseButton::WHEEL_DOWN);
    EXPECT_NEAR(view->distance(), 4.6f, 1e-4f);
}

TEST_F(TryOnViewTest, AfterADragItWaitsThenTurnsByItself) {
    view->start();
    InputEvent drag = InputEvent::mouse_motion(glm::vec2(20.0f), glm::vec2(50.0f, 0.0f), 1);
    view->gui_input(drag);
    const float after_drag = view->turn();
    EXPECT_NEAR(after_drag, 50.0f * TryOnView::DRAG_SPEED, 1e-4f);
    for (int i = 0; i < 24; ++i) frame(0.1);  // 2.4 s: still
    EXPECT_NEAR(view->turn(), after_drag, 1e-4f);
    for (int i = 0; i < 10; ++i) frame(0.1);
    EXPECT_GT(view->turn(), after_drag);
    // Only an upper bound: part of this last second may still belong to the wait, so the turn can
    // be smaller than a full second of spin.
    EXPECT_LT(view->turn(), after_drag + TryOnView::SPIN_SPEED * 1.0f + 1e-3f);
}

TEST_F(TryOnViewTest, ItDressesItsOwnModelAndLeavesTheCharacterAlone) {
    make_rich();
    const Json before = ch().to_dict();
    view->start();
    view->show_character(ch());
    view->show_character(ch());
    EXPECT_EQ(view->builds(), 1);
    EXPECT_EQ(view->dressings(), 2);
    EXPECT_EQ(view->appearance(), "gatito");
    ASSERT_NE(view->model(), nullptr);
    EXPECT_TRUE(view->shows_armor());
    // The worn chest piece hangs on the view's own rig.
    ASSERT_NE(ch().inventory.equipped_item("chest"), nullptr);
    EXPECT_EQ(view->equipment_view()->equipment->pieces("chest").size(), 1u);
    EXPECT_EQ(view->model()->find_child("Combat"), nullptr);
    // Comparing the whole serialized character catches a change in any saved field, not just in
    // the equipment.
    EXPECT_EQ(ch().to_dict(), before);
    EXPECT_EQ(tree.nodes_in_group("player").size(), 0u);

    view->stop();
    EXPECT_EQ(view->model(), nullptr);
    EXPECT_EQ(view->appearance(), "-");
    EXPECT_FLOAT_EQ(view->turn(), 0.0f);
    view->start();
    view->show_character(ch());
    // stop() discarded the model, so the same appearance has to be built a second time.
    EXPECT_EQ(view->builds(), 2);
}

}  // namespace
}  // namespace virla
