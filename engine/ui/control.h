#pragma once
// Controls: the interface's nodes. Each has a rect set by anchors and offsets (or by
// its container), a minimum size, a mouse filter, focus, theme lookups, a tooltip,
// drag-and-drop hooks and its own drawing. All state lives on the CPU: layout and
// hit-testing run without a window.
#include <any>
#include <array>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/geometry.h"
#include "engine/ui/theme.h"

namespace virla {

class Gui;

// Which controls take the mouse: STOP takes the event and ends it there, PASS takes it
// and hands what it does not accept on to its parent, IGNORE never takes it (clicks go
// to what lies below).
enum class MouseFilter { STOP, PASS, IGNORE };
enum class FocusMode { NONE, CLICK, ALL };
enum class CursorShape { ARROW, IBEAM, POINTING_HAND, MOVE, DRAG, CAN_DROP, FORBIDDEN, HSIZE, VSIZE, CROSS };
enum class GrowDirection { BEGIN, END, BOTH };

// How a container treats a child on one axis.
enum SizeFlags : int {
    SIZE_SHRINK_BEGIN = 0,
    SIZE_FILL = 1,
    SIZE_EXPAND = 2,
    SIZE_EXPAND_FILL = 3,
    SIZE_SHRINK_CENTER = 4,
    SIZE_SHRINK_END = 8,
};

enum class LayoutPreset {
    TOP_LEFT,
    TOP_RIGHT,
    BOTTOM_LEFT,
    BOTTOM_RIGHT,
    CENTER_LEFT,
    CENTER_TOP,
    CENTER_RIGHT,
    CENTER_BOTTOM,
    CENTER,
    LEFT_WIDE,
    TOP_WIDE,
    RIGHT_WIDE,
    BOTTOM_WIDE,
    VCENTER_WIDE,
    HCENTER_WIDE,
    FULL_RECT,
};

// What a drag carries: a type name that drop targets test first, and any value.
struct DragData {
    std::string type;
    std::any value;

    static DragData make(std::string type, std::any value = {}) { return DragData{std::move(type), std::move(value)}; }
    bool empty() const { return type.empty(); }
    bool is(std::string_view t) const { return type == t; }
    template <class T>
    const T* get() const {
        return std::any_cast<T>(&value);
    }
};

// A 2D layer: controls below it draw and take input in the order of their layer
// numbers (higher on top), then in tree order. Controls under no layer are on layer 0.
class CanvasLayer : public Node {
public:
    explicit CanvasLayer(std::string name = "CanvasLayer", int layer = 1) : Node(std::move(name)), layer_(layer) {}
    int layer() const { return layer_; }
    void set_layer(int layer);
    bool is_visible() const { return visible_; }
    void set_visible(bool on);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }

private:
    int layer_;
    bool visible_ = true;
};

class Control : public Node {
public:
    explicit Control(std::string name = "Control");
    ~Control() override;

    // --- Layout ---
    // Anchors are fractions of the parent's rect (0 = left/top edge, 1 = right/bottom);
    // offsets are pixels from those anchor points.
    float anchor(Side side) const { return anchors_[side]; }
    float offset(Side side) const { return offsets_[side]; }
    void set_anchor(Side side, float value, bool keep_offset = true);
    void set_offset(Side side, float value);
    void set_anchors_preset(LayoutPreset preset);
    // Anchors of the preset and offsets that keep the current size (the minimum size
    // when none), `margin` pixels in from the anchored edges.
    void set_anchors_and_offsets_preset(LayoutPreset preset, float margin = 0.0f);
    void set_grow_direction(GrowDirection h, GrowDirection v) {
        grow_h_ = h;
        grow_v_ = v;
        queue_layout();
    }

    // The rect in the parent's coordinates (as of the last layout).
    glm::vec2 position() const { return rect_.position; }
    glm::vec2 size() const { return rect_.size; }
    Rect2 rect() const { return rect_; }
    void set_position(glm::vec2 p);
    void set_size(glm::vec2 s);
    void set_rect(const Rect2& r) {
        set_position(r.position);
        set_size(r.size);
    }
    // In interface coordinates (the screen divided by the interface scale).
    glm::vec2 global_position() const;
    Rect2 global_rect() const;
    void set_global_position(glm::vec2 p);
    Xform2 global_xform() const;
    // Scale about the pivot (also scales what the control draws and its hit area).
    void set_scale(glm::vec2 s) { scale_ = s; }
    glm::vec2 scale() const { return scale_; }
    void set_pivot_offset(glm::vec2 p) { pivot_ = p; }
    glm::vec2 pivot_offset() const { return pivot_; }
    // Turn in radians about the pivot, clockwise on screen: it turns what the control and
    // its children draw and where the mouse finds them. The rects of the layout (rect,
    // global_rect) stay those before the turn.
    void set_rotation(float radians) { rotation_ = radians; }
    float rotation() const { return rotation_; }
    // A point of the interface in this control's own coordinates, through every turn above.
    glm::vec2 global_to_local(glm::vec2 p) const;
    // A point of this control's own coordinates on the interface, turns included.
    glm::vec2 local_to_global(glm::vec2 p) const;

    void set_custom_minimum_size(glm::vec2 s);
    glm::vec2 custom_minimum_size() const { return custom_min_; }
    // What the content needs (override in controls).
    virtual glm::vec2 get_minimum_size() const { return glm::vec2(0.0f); }
    glm::vec2 combined_minimum_size() const { return glm::max(custom_min_, get_minimum_size()); }

    int size_flags_horizontal() const { return size_h_; }
    int size_flags_vertical() const { return size_v_; }
    void set_size_flags_horizontal(int f) {
        size_h_ = f;
        queue_layout();
    }
    void set_size_flags_vertical(int f) {
        size_v_ = f;
        queue_layout();
    }
    float stretch_ratio() const { return stretch_ratio_; }
    void set_stretch_ratio(float r) {
        stretch_ratio_ = r;
        queue_layout();
    }

    // Drawn and laid out against the screen instead of its parent (popups, floating panels).
    void set_top_level(bool on);
    bool is_top_level() const { return top_level_; }
    // A layer for a root or top-level control other than its 2D layer's (INT_MIN: none).
    void set_layer_override(int layer) { layer_override_ = layer; }
    int layer_override() const { return layer_override_; }
    // Draw order among its siblings: a higher one is drawn later, over the others, and
    // is the first the mouse finds; equal ones keep the children's order (0 by default).
    void set_z_index(int z) { z_index_ = z; }
    int z_index() const { return z_index_; }
    // A title bar looking for the window it moves stops below such a control (a window's full-screen root).
    bool window_root = false;
    // Internal children (scroll bars, popup lists) are left alone by containers.
    void set_internal(bool on) { internal_ = on; }
    bool is_internal() const { return internal_; }

    // --- Visibility and colour ---
    bool is_visible() const { return visible_; }
    void set_visible(bool on);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // This and every control and 2D layer above it are visible.
    bool is_visible_in_tree() const;
    Color modulate() const { return modulate_; }  // applies to the children too
    void set_modulate(Color c) { modulate_ = c; }
    Color self_modulate() const { return self_modulate_; }  // this control's own drawing only
    void set_self_modulate(Color c) { self_modulate_ = c; }
    float opacity() const { return modulate_.a; }
    void set_opacity(float a) { modulate_.a = a; }
    bool clip_contents() const { return clip_contents_; }
    void set_clip_contents(bool on) { clip_contents_ = on; }

    // --- Input ---
    MouseFilter mouse_filter() const { return mouse_filter_; }
    void set_mouse_filter(MouseFilter f) { mouse_filter_ = f; }
    CursorShape cursor_shape() const { return cursor_; }
    void set_cursor_shape(CursorShape c) { cursor_ = c; }
    // Whether a point (in this control's coordinates) is on it.
    virtual bool has_point(glm::vec2 local) const { return Rect2(glm::vec2(0.0f), rect_.size).has_point(local); }
    // Called with events in local coordinates (mouse) or as they are (keys, text).
    virtual void gui_input(InputEvent& event) { (void)event; }
    // Marks the event being delivered as taken.
    void accept_event();
    bool is_hovered() const;
    Signal<InputEvent&> gui_event;  // every event offered to this control, before gui_input
    Signal<> mouse_entered;
    Signal<> mouse_exited;

    // --- Focus ---
    FocusMode focus_mode() const { return focus_mode_; }
    void set_focus_mode(FocusMode m) { focus_mode_ = m; }
    bool has_focus() const;
    void grab_focus();
    void release_focus();
    Signal<> focus_entered;
    Signal<> focus_exited;

    // --- Tooltips ---
    std::string tooltip_text;
    // Custom tooltip panels: made when the tooltip shows (null for the default panel).
    std::function<std::unique_ptr<Control>(const std::string& text)> tooltip_factory;
    virtual std::string get_tooltip(glm::vec2 local) const {
        (void)local;
        return tooltip_text;
    }
    virtual std::unique_ptr<Control> make_custom_tooltip(const std::string& text) const {
        return tooltip_factory ? tooltip_factory(text) : nullptr;
    }

    // --- Drag and drop ---
    std::function<DragData(Control&, glm::vec2)> drag_source;
    std::function<bool(Control&, glm::vec2, const DragData&)> drop_test;
    std::function<void(Control&, glm::vec2, const DragData&)> drop_handler;
    // What a drag started here carries (empty: no drag).
    virtual DragData get_drag_data(glm::vec2 local) { return drag_source ? drag_source(*this, local) : DragData{}; }
    // Asked before a drop (and while hovering): whether this control takes the data.
    virtual bool can_drop_data(glm::vec2 local, const DragData& data) {
        return drop_test ? drop_test(*this, local, data) : false;
    }
    virtual void drop_data(glm::vec2 local, const DragData& data) {
        if (drop_handler) drop_handler(*this, local, data);
    }
    // While making drag data: the control that follows the pointer (its position is its
    // offset from the pointer).
    void set_drag_preview(std::unique_ptr<Control> preview);

    // --- Drawing ---
    // Draws this control in its own coordinates (children draw after it, on top).
    virtual void draw(Canvas& canvas) { (void)canvas; }
    // Custom drawing after draw().
    std::function<void(Control&, Canvas&)> draw_callback;

    // --- Theme ---
    void set_theme(ThemePtr theme) { theme_ = std::move(theme); }
    const ThemePtr& theme() const { return theme_; }
    // The theme type items are looked up under (a variation is tried first).
    virtual std::string theme_type() const { return "Control"; }
    void set_theme_type_variation(std::string v) { variation_ = std::move(v); }
    // The nearest theme up the parents (null when none).
    ThemePtr effective_theme() const;
    StyleBoxPtr get_theme_stylebox(const std::string& name, const std::string& type = "") const;
    Color get_theme_color(const std::string& name, const std::string& type = "") const;
    // False when neither the overrides nor any theme has the colour.
    bool find_theme_color(const std::string& name, Color* out, const std::string& type = "") const;
    int get_theme_constant(const std::string& name, const std::string& type = "") const;
    int get_theme_font_size(const std::string& name = "font_size", const std::string& type = "") const;
    FontPtr get_theme_font(const std::string& name = "font", const std::string& type = "") const;
    TexturePtr get_theme_icon(const std::string& name, const std::string& type = "") const;
    void add_theme_stylebox_override(const std::string& name, StyleBoxPtr box);
    void add_theme_color_override(const std::string& name, Color c) { color_over_[name] = c; }
    void add_theme_constant_override(const std::string& name, int v);
    void add_theme_font_size_override(const std::string& name, int size);
    void add_theme_font_override(const std::string& name, FontPtr font);
    void add_theme_icon_override(const std::string& name, TexturePtr icon) { icon_over_[name] = std::move(icon); }
    void remove_theme_overrides();

    Signal<> resized;
    Signal<> visibility_changed;

    // The interface this control belongs to (of its tree, else the current one).
    Gui* gui() const;
    // Marks the layout as changed (any control): the interface lays out again.
    static void queue_layout();
    static std::uint64_t layout_epoch();

    // --- Used by the interface and containers ---
    Control* parent_control() const;
    Xform2 local_xform() const;
    // Lays this control out in a parent of that size; `placed` when a container set its rect.
    void update_layout_(glm::vec2 parent_size, bool placed);
    // A container's placement of a child.
    void place_(const Rect2& r);

protected:
    void enter_tree() override;
    void exit_tree() override;
    // Called after this control's rect is set and before its children lay out (containers sort here).
    virtual void layout_children_() {}
    // Containers answer true: they set the rects of their non-internal children.
    virtual bool places_children_() const { return false; }

private:
    friend class Gui;
    void offsets_from_rect_(const Rect2& r);

    std::array<float, 4> anchors_{0, 0, 0, 0};
    std::array<float, 4> offsets_{0, 0, 0, 0};
    Rect2 rect_;
    glm::vec2 parent_size_{0.0f};
    glm::vec2 custom_min_{0.0f};
    glm::vec2 scale_{1.0f};
    glm::vec2 pivot_{0.0f};
    float rotation_ = 0.0f;
    GrowDirection grow_h_ = GrowDirection::END;
    GrowDirection grow_v_ = GrowDirection::END;
    int size_h_ = SIZE_FILL;
    int size_v_ = SIZE_FILL;
    float stretch_ratio_ = 1.0f;
    bool top_level_ = false;
    bool internal_ = false;
    int layer_override_ = INT_MIN;
    int z_index_ = 0;
    bool visible_ = true;
    Color modulate_{1.0f};
    Color self_modulate_{1.0f};
    bool clip_contents_ = false;
    MouseFilter mouse_filter_ = MouseFilter::STOP;
    CursorShape cursor_ = CursorShape::ARROW;
    FocusMode focus_mode_ = FocusMode::NONE;

    ThemePtr theme_;
    std::string variation_;
    std::map<std::string, StyleBoxPtr> box_over_;
    std::map<std::string, Color> color_over_;
    std::map<std::string, int> const_over_;
    std::map<std::string, int> size_over_;
    std::map<std::string, FontPtr> font_over_;
    std::map<std::string, TexturePtr> icon_over_;
};

}  // namespace virla
