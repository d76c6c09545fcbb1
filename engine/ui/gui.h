#pragma once
// The interface of one scene tree: finds the controls of every 2D layer, lays them
// out, hit-tests the pointer, routes input (the tree's interface pass, between the raw
// and the unhandled pass), keeps hover, focus, drag and drop, popups and tooltips, and
// fills a Canvas in draw order: layer number, then tree order.
#include <memory>
#include <vector>

#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas.h"
#include "engine/ui/control.h"

namespace virla {

class Gui {
public:
    // Attached to `tree` when given: the tree hands it every event of its input pass.
    explicit Gui(SceneTree* tree = nullptr);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    static Gui* for_tree(const SceneTree* tree);
    // The interface made last that still lives (null when none).
    static Gui* current();
    void attach(SceneTree* tree);
    void detach();
    SceneTree* tree() const { return tree_; }

    // --- Screen and scale ---
    // The drawing target in pixels (the window's drawable size).
    void set_screen_size(glm::vec2 pixels);
    glm::vec2 screen_size() const { return screen_; }
    // Every control is laid out on the screen divided by this and drawn this much larger.
    void set_scale(float s);
    float scale() const { return scale_; }
    // The laid-out area in interface pixels.
    glm::vec2 viewport_size() const { return screen_ / scale_; }
    // The program's theme (null: the toolkit's default).
    ThemePtr theme;

    // --- Frames ---
    // Layout, hover after layout changes, tooltips and the drag preview.
    void update(double delta);
    // Lays out every control (only when something changed, unless forced).
    void layout(bool force = false);
    // Resets the canvas to the screen and draws every visible control into it.
    void draw(Canvas& canvas);

    // --- Input ---
    // The interface pass for one event (window pixel positions).
    void input(InputEvent& event);
    void accept_event() { accepted_ = true; }
    // The topmost control under a point (interface pixels) that takes the mouse.
    Control* control_at(glm::vec2 ui_position) const;
    glm::vec2 mouse_position() const { return mouse_; }
    Control* hovered() const { return hovered_.get(); }
    // The control that took the button press being held.
    Control* mouse_focus() const { return mouse_focus_.get(); }
    // The pointer shape the hovered control (or the drag) asks for.
    CursorShape cursor_shape() const;

    // --- Focus ---
    Control* focus_owner() const { return focus_.get(); }
    void set_focus(Control* control);
    // Tab order: the next or previous control that takes keyboard focus.
    Control* next_focus(bool backwards = false) const;

    // --- Drag and drop ---
    bool is_dragging() const { return dragging_; }
    const DragData& drag_data() const { return drag_data_; }
    Control* drag_preview() const { return preview_.get(); }
    // Starts a drag from code (the preview follows the pointer at its own position as offset).
    void force_drag(DragData data, std::unique_ptr<Control> preview = nullptr);
    void set_drag_preview(std::unique_ptr<Control> preview);
    void cancel_drag();
    // Pixels the pointer must travel with the button held before a drag starts.
    float drag_threshold = 4.0f;
    // After each drag: whether a control took the drop.
    Signal<bool> drag_ended;

    // --- Popups ---
    // Shows a control as a popup: a press outside every open popup closes them all
    // (and is taken, so it clicks nothing else).
    void open_popup(Control* popup);
    void close_popups();

    // --- Tooltips ---
    double tooltip_delay = 0.5;
    glm::vec2 tooltip_offset{14.0f, 18.0f};
    Control* tooltip() const { return tooltip_.get(); }

    // Roots of the draw order (controls under no control, and top-level ones), bottom first.
    struct Item {
        Control* control;
        int layer;
        bool top;
        int order;
    };
    const std::vector<Item>& items() { return items_; }

    // Draws a control and the controls under it (not the top-level ones) into a canvas.
    static void draw_control(Control* c, Canvas& canvas);

    // --- Used by controls ---
    void forget_(Control* control);
    void hidden_(Control* control);

private:
    void collect_();
    void collect_node_(Node* n, int layer, bool visible, bool under_control, int& order);
    Control* hit_(Control* c, glm::vec2 p, const Xform2& parent) const;
    bool deliver_(Control* target, InputEvent& ev, bool mouse);
    void set_hovered_(Control* c);
    void start_drag_(DragData data, Control* source);
    void finish_drag_(glm::vec2 p);
    Control* drop_target_(glm::vec2 p) const;
    void update_tooltip_(double delta);
    void hide_tooltip_();
    void place_floating_(Control* c, glm::vec2 at, bool clamp);
    void navigate_(glm::vec2 dir);
    bool inside_popup_(glm::vec2 p) const;

    SceneTree* tree_ = nullptr;
    glm::vec2 screen_{1280.0f, 720.0f};
    float scale_ = 1.0f;
    std::vector<Item> items_;
    std::uint64_t laid_epoch_ = 0;
    glm::vec2 laid_viewport_{-1.0f};
    double time_ = 0.0;

    glm::vec2 mouse_{-1.0e6f};
    WeakRef<Control> hovered_;
    WeakRef<Control> mouse_focus_;
    WeakRef<Control> focus_;
    bool accepted_ = false;
    glm::vec2 press_at_{0.0f};
    bool drag_tried_ = true;

    bool dragging_ = false;
    DragData drag_data_;
    WeakRef<Control> drag_source_;
    std::unique_ptr<Control> preview_;
    std::unique_ptr<Control> pending_preview_;
    glm::vec2 preview_offset_{0.0f};

    std::vector<WeakRef<Control>> popups_;

    std::unique_ptr<Control> tooltip_;
    WeakRef<Control> tooltip_source_;
    std::string tooltip_text_;
    double tooltip_timer_ = 0.0;

    Gui* previous_current_ = nullptr;
};

}  // namespace virla
