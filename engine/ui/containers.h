#pragma once
// Containers: controls that place their children. Boxes stack them in a row or a
// column, grids fill columns, margin and center containers inset or centre them, a
// panel container frames them with a style box, a scroll container shows a part of
// one large child with scroll bars.
#include <vector>

#include "engine/ui/control.h"
#include "engine/ui/range.h"

namespace virla {

class Container : public Control {
public:
    explicit Container(std::string name = "Container");
    std::string theme_type() const override { return "Container"; }
    // Places a child in a rect, as its size flags say (fill, or its minimum size at the start, centre or end).
    static void fit_child_in_rect(Control* child, const Rect2& rect);
    // The children a container places: visible controls that are neither internal nor top-level.
    std::vector<Control*> sortable_children() const;

protected:
    bool places_children_() const override { return true; }
};

class BoxContainer : public Container {
public:
    enum class Alignment { BEGIN, CENTER, END };
    BoxContainer(std::string name, bool vertical);
    std::string theme_type() const override { return vertical_ ? "VBoxContainer" : "HBoxContainer"; }
    bool is_vertical() const { return vertical_; }
    // Space between children ("separation" of the theme when not set).
    void set_separation(int px) { add_theme_constant_override("separation", px); }
    int separation() const { return get_theme_constant("separation"); }
    void set_alignment(Alignment a) {
        alignment_ = a;
        queue_layout();
    }
    glm::vec2 get_minimum_size() const override;

protected:
    void layout_children_() override;

private:
    bool vertical_;
    Alignment alignment_ = Alignment::BEGIN;
};

class VBoxContainer : public BoxContainer {
public:
    explicit VBoxContainer(std::string name = "VBoxContainer") : BoxContainer(std::move(name), true) {}
};

class HBoxContainer : public BoxContainer {
public:
    explicit HBoxContainer(std::string name = "HBoxContainer") : BoxContainer(std::move(name), false) {}
};

class GridContainer : public Container {
public:
    explicit GridContainer(std::string name = "GridContainer", int columns = 1)
        : Container(std::move(name)), columns_(columns) {}
    std::string theme_type() const override { return "GridContainer"; }
    int columns() const { return columns_; }
    void set_columns(int c) {
        columns_ = std::max(c, 1);
        queue_layout();
    }
    void set_separation(int h, int v) {
        add_theme_constant_override("h_separation", h);
        add_theme_constant_override("v_separation", v);
    }
    glm::vec2 get_minimum_size() const override;

protected:
    void layout_children_() override;

private:
    void measure_(std::vector<float>& cols, std::vector<float>& rows) const;
    int columns_;
};

class MarginContainer : public Container {
public:
    explicit MarginContainer(std::string name = "MarginContainer") : Container(std::move(name)) {}
    std::string theme_type() const override { return "MarginContainer"; }
    void set_margins(float left, float top, float right, float bottom);
    void set_margin_all(float m) { set_margins(m, m, m, m); }
    glm::vec2 get_minimum_size() const override;

protected:
    void layout_children_() override;

private:
    float m_[4] = {0, 0, 0, 0};
};

class CenterContainer : public Container {
public:
    explicit CenterContainer(std::string name = "CenterContainer") : Container(std::move(name)) {}
    std::string theme_type() const override { return "CenterContainer"; }
    glm::vec2 get_minimum_size() const override;

protected:
    void layout_children_() override;
};

// Draws the "panel" style box and lays its children inside its content margins.
class PanelContainer : public Container {
public:
    explicit PanelContainer(std::string name = "PanelContainer");
    std::string theme_type() const override { return "PanelContainer"; }
    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;

protected:
    void layout_children_() override;
};

// A plain control that draws the "panel" style box.
class Panel : public Control {
public:
    explicit Panel(std::string name = "Panel") : Control(std::move(name)) {}
    std::string theme_type() const override { return "Panel"; }
    void draw(Canvas& canvas) override;
};

class ScrollBar : public Range {
public:
    ScrollBar(std::string name, bool vertical);
    std::string theme_type() const override { return vertical_ ? "VScrollBar" : "HScrollBar"; }
    bool is_vertical() const { return vertical_; }
    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;
    void gui_input(InputEvent& event) override;
    // The grabber's rect along the bar (local).
    Rect2 grabber_rect() const;

private:
    bool vertical_;
    bool dragging_ = false;
    float drag_from_ = 0.0f;
    double drag_value_ = 0.0;
};

class ScrollContainer : public Container {
public:
    enum class ScrollMode { DISABLED, AUTO, ALWAYS, NEVER };  // NEVER: scrolls, never shows a bar
    explicit ScrollContainer(std::string name = "ScrollContainer");
    std::string theme_type() const override { return "ScrollContainer"; }

    void set_horizontal_mode(ScrollMode m) {
        h_mode_ = m;
        queue_layout();
    }
    void set_vertical_mode(ScrollMode m) {
        v_mode_ = m;
        queue_layout();
    }
    float scroll_horizontal() const { return static_cast<float>(hbar_->value()); }
    float scroll_vertical() const { return static_cast<float>(vbar_->value()); }
    void set_scroll_horizontal(float v);
    void set_scroll_vertical(float v);
    // Scrolls just enough for a descendant to be seen.
    void ensure_control_visible(Control* c);
    ScrollBar* v_scroll_bar() const { return vbar_; }
    ScrollBar* h_scroll_bar() const { return hbar_; }
    // Pixels moved by one wheel step.
    float wheel_step = 48.0f;

    glm::vec2 get_minimum_size() const override;
    void gui_input(InputEvent& event) override;

protected:
    void layout_children_() override;

private:
    ScrollBar* vbar_;
    ScrollBar* hbar_;
    ScrollMode h_mode_ = ScrollMode::AUTO;
    ScrollMode v_mode_ = ScrollMode::AUTO;
};

}  // namespace virla
