// The number field: typed text committed by Enter or on leaving the field, clamped and
// snapped; the arrow boxes and the wheel step it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/keys.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/number_field.h"
#include "ui_fixture.h"

namespace virla::test {
namespace {

class NumberFieldTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        field = layer(1)->add_child(std::make_unique<NumberField>("Level"));
        field->set_min(1.0);
        field->set_max(40.0);
        field->set_value(5.0);
        field->set_rect(Rect2(10, 10, 200, 30));
        field->submitted.connect([this](double v) { submitted.push_back(v); });
        frame();
    }
    void type_in(const std::string& text) {
        click({40, 25});
        field->line_edit()->select_all();
        type(text);
    }
    NumberField* field = nullptr;
    std::vector<double> submitted;
};

TEST_F(NumberFieldTest, TypedTextCountsOnceCommitted) {
    EXPECT_EQ(field->line_edit()->text(), "5");
    type_in("12");
    EXPECT_TRUE(field->is_editing());
    EXPECT_DOUBLE_EQ(field->value(), 5.0);  // not yet
    key(key::ENTER);
    EXPECT_DOUBLE_EQ(field->value(), 12.0);
    EXPECT_EQ(submitted, std::vector<double>{12.0});
    // Out of range is clamped, text that is no number puts the value back.
    const std::pair<const char*, double> cases[] = {{"99", 40.0}, {"0", 1.0}, {"7.6", 8.0}, {"abc", 8.0}, {"", 8.0}};
    for (const auto& [text, value] : cases) {
        type_in(text);
        EXPECT_DOUBLE_EQ(field->apply_text(), value) << text;
        EXPECT_EQ(field->line_edit()->text(), field->value_text()) << text;
    }
    // Leaving the field commits it too.
    type_in("20");
    field->line_edit()->release_focus();
    EXPECT_DOUBLE_EQ(field->value(), 20.0);
    EXPECT_FALSE(field->is_editing());
}

TEST_F(NumberFieldTest, ArrowsAndTheWheelStepTheValue) {
    const Rect2 up = field->arrow_rect(true), down = field->arrow_rect(false);
    auto centre = [this](const Rect2& r) { return field->global_position() + r.position + r.size * 0.5f; };
    click(centre(up));
    click(centre(up));
    EXPECT_DOUBLE_EQ(field->value(), 7.0);
    EXPECT_EQ(field->line_edit()->text(), "7");
    click(centre(down));
    EXPECT_DOUBLE_EQ(field->value(), 6.0);
    send(InputEvent::wheel(MouseButton::WHEEL_UP, true, centre(up)));
    EXPECT_DOUBLE_EQ(field->value(), 7.0);
    send(InputEvent::wheel(MouseButton::WHEEL_DOWN, true, centre(up)));
    send(InputEvent::wheel(MouseButton::WHEEL_DOWN, true, centre(up)));
    EXPECT_DOUBLE_EQ(field->value(), 5.0);
    send(InputEvent::wheel(MouseButton::WHEEL_UP, true, centre(up)));
    send(InputEvent::wheel(MouseButton::WHEEL_UP, true, centre(up)));
    field->set_value(40.0);
    click(centre(up));
    EXPECT_DOUBLE_EQ(field->value(), 40.0);
    // A press that leaves the arrow before the release does not step.
    press(centre(down));
    release(centre(up));
    EXPECT_DOUBLE_EQ(field->value(), 40.0);
    // A fractional step writes its decimals.
    field->set_step(0.25);
    field->set_value(2.5);
    EXPECT_EQ(field->line_edit()->text(), "2.50");
    click(centre(up));
    EXPECT_DOUBLE_EQ(field->value(), 2.75);
    EXPECT_EQ(field->line_edit()->text(), "2.75");
}

}  // namespace
}  // namespace virla::test
