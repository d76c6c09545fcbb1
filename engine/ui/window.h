#pragma once
// Windows of the game: a 2D layer with a full-screen root control that opens and
// closes by visibility and closes on the cancel action (in the raw or the unhandled
// input pass, so the window made or added last sees the press first), and a title bar
// that drags the window it heads while keeping it on screen.
#include <string>

#include "engine/ui/containers.h"
#include "engine/ui/label.h"

namespace virla {

class Button;

// Moves `window` by `motion` and clamps it: at least `keep_sides` pixels of it stay on
// screen at the left and the right, its top never leaves the top edge and stays
// `keep_bottom` pixels above the bottom edge.
void drag_window(Control& window, glm::vec2 motion, glm::vec2 screen, float keep_sides = 80.0f,
                 float keep_bottom = 40.0f);

class WindowLayer : public CanvasLayer {
public:
    enum class CancelPass { NONE, RAW, UNHANDLED };
    explicit WindowLayer(std::string name = "Window", int layer = 5);

    // The full-screen root every control of the window goes under (it lets the mouse through).
    Control* root() const { return root_; }
    bool is_open() const { return root_->is_visible(); }
    void open();
    void close();
    void toggle() { is_open() ? close() : open(); }
    // Which pass closes the window on the cancel action (UNHANDLED by default).
    CancelPass cancel_pass = CancelPass::UNHANDLED;
    // The input action that closes; the Escape key when the action is not in the input map.
    std::string cancel_action = "ui_cancel";
    bool is_cancel(const InputEvent& event) const;

    Signal<> opened;
    Signal<> closed;

protected:
    void input(InputEvent& event) override;
    void unhandled_input(InputEvent& event) override;

private:
    Control* root_;
};

// A title bar: a panel with a title label ("Title"), an optional key hint and an
// optional close button; pressing and dragging it moves the outermost control above it.
class TitleBar : public PanelContainer {
public:
    TitleBar(std::string title, std::string key_hint = "", bool closable = true);
    Label* title_label() const { return title_; }
    Label* hint_label() const { return hint_; }
    Button* close_button() const { return close_; }
    // The control that moves: the outermost control above the bar.
    Control* window() const;
    float keep_sides = 80.0f;
    float keep_bottom = 40.0f;
    Signal<> close_requested;

    void gui_input(InputEvent& event) override;

private:
    Label* title_;
    Label* hint_ = nullptr;
    Button* close_ = nullptr;
};

}  // namespace virla
