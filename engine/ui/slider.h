#pragma once
// Sliders (a grabber on a track; drag, click, wheel or arrow keys) and progress bars.
#include "engine/ui/range.h"

namespace virla {

class Slider : public Range {
public:
    Slider(std::string name, bool vertical);
    std::string theme_type() const override { return vertical_ ? "VSlider" : "HSlider"; }
    bool is_vertical() const { return vertical_; }
    // Tick marks along the track (0: none).
    void set_ticks(int n) { ticks_ = n; }
    void set_editable(bool on) { editable_ = on; }
    bool is_dragging() const { return dragging_; }
    // The grabber's centre along the track for a ratio (local).
    float position_of(double ratio) const;
    double ratio_at(glm::vec2 local) const;

    Signal<> drag_started;
    Signal<bool> drag_ended;  // whether the value changed during the drag

    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;
    void gui_input(InputEvent& event) override;

private:
    float radius_() const;
    bool vertical_;
    int ticks_ = 0;
    bool editable_ = true;
    bool dragging_ = false;
    double drag_start_value_ = 0.0;
};

class HSlider : public Slider {
public:
    explicit HSlider(std::string name = "HSlider") : Slider(std::move(name), false) {}
};

class VSlider : public Slider {
public:
    explicit VSlider(std::string name = "VSlider") : Slider(std::move(name), true) {}
};

class ProgressBar : public Range {
public:
    explicit ProgressBar(std::string name = "ProgressBar");
    std::string theme_type() const override { return "ProgressBar"; }
    void set_show_percentage(bool on) { show_percentage_ = on; }
    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;

private:
    bool show_percentage_ = false;
};

}  // namespace virla
