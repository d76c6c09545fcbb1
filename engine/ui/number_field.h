#pragma once
// A number field: a text field holding a value between a minimum and a maximum, snapped
// to a step, with two small arrow boxes on its right that step the value up and down.
// Typed text counts once it is committed (Enter, or apply_text); text that reads as no
// number puts the value back. Theme type "NumberField": styles "arrow", "arrow_hover" and
// "arrow_pressed" and the colour "arrow_color" for the arrow boxes (the button's styles and
// font colour when unset).
#include <string>

#include "engine/ui/range.h"

namespace virla {

class LineEdit;

class NumberField : public Range {
public:
    explicit NumberField(std::string name = "NumberField");
    std::string theme_type() const override { return "NumberField"; }

    LineEdit* line_edit() const { return edit_; }
    // Reads the typed text into the value (clamped and snapped) and shows the value again;
    // the value it ends with.
    double apply_text();
    // The value as the field writes it (no decimals for a whole step).
    std::string value_text() const;
    // Whether the text field has the keyboard focus (being typed in).
    bool is_editing() const;
    // One step up (+1) or down (-1), as the arrows do.
    void step_by(int steps);
    // Whether a point of the field (its own frame) is on the up or down arrow box.
    Rect2 arrow_rect(bool up) const;

    // Enter in the text field, after the text was committed: the value.
    Signal<double> submitted;

    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;
    void gui_input(InputEvent& event) override;

protected:
    void layout_children_() override;
    bool places_children_() const override { return true; }

private:
    static constexpr float ARROW_WIDTH = 18.0f;
    void show_value_();
    LineEdit* edit_ = nullptr;
    int held_ = 0;  // +1 up arrow held, -1 down arrow held
    int hover_ = 0;
};

}  // namespace virla
