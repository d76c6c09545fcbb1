/*
 * Keeps a tree's controls laid out, routes input to them and draws them, working from one sorted
 * list of root controls. Collecting walks the tree into that list, layout places each entry,
 * hit-testing reads it back to front and drawing front to back, so what is seen on top is hit
 * first. Input goes to the control under the pointer, or to the one that took the press, and
 * climbs through parents until one takes it. Hover, press, focus and popups are held as weak
 * references because handlers may delete controls. Input, update and draw each bring the layout up
 * to date before using it.
 */
#include "engine/ui/gui.h"

#include <algorithm>
#include <map>

#include "engine/input/input.h"
#include "engine/ui/canvas_view.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"

namespace virla {

namespace {
// The map lives inside the function so that it exists on first use, whatever order static objects
// are built in. It owns neither the trees nor the Guis.
std::map<const SceneTree*, Gui*>& registry() {
    static std::map<const SceneTree*, Gui*> r;
    return r;
}
Gui* g_current = nullptr;
}  // namespace

// Guis nest like a stack: the newest becomes current and remembers the one before, which its
// destructor puts back. Passing a null tree leaves the Gui unattached.
Gui::Gui(SceneTree* tree) {
    previous_current_ = g_current;
    g_current = this;
    if (tree) attach(tree);
}

Gui::~Gui() {
    hide_tooltip_();
    preview_.reset();
    detach();
    if (g_current == this) g_current = previous_current_;
}

Gui* Gui::for_tree(const SceneTree* tree) {
    if (!tree) return nullptr;
    auto it = registry().find(tree);
    return it == registry().end() ? nullptr : it->second;
}

Gui* Gui::current() { return g_current; }

// Needs a non-null tree. A Gui already registered for it is replaced in the map, and so is the
// tree's input handler. The handler captures this, so the Gui must detach before it dies.
void Gui::attach(SceneTree* tree) {
    detach();
    tree_ = tree;
    registry()[tree] = this;
    tree->set_gui_input_handler([this](InputEvent& e) { input(e); });
    Control::queue_layout();
}

void Gui::detach() {
    if (!tree_) return;
    auto it = registry().find(tree_);
    // If another Gui has since attached to the same tree, the entry and the handler belong to that
    // one and are left alone.
    if (it != registry().end() && it->second == this) {
        registry().erase(it);
        tree_->set_gui_input_handler(nullptr);
    }
    tree_ = nullptr;
}

void Gui::set_screen_size(glm::vec2 pixels) {
    screen_ = glm::max(pixels, glm::vec2(1.0f));
    Control::queue_layout();
}

void Gui::set_scale(float s) {
    // A scale of 0.05 or less falls back to 1 rather than to the limit: 0.05 gives 1, while 0.5
    // stays 0.5. Pointer positions are divided by this value, so it must not reach zero.
    scale_ = s > 0.05f ? s : 1.0f;
    Control::queue_layout();
}

// ---------------------------------------------------------------- collecting and layout

void Gui::collect_node_(Node* n, int layer, bool visible, bool under_control, int& order) {
    // An off-screen view draws its controls into its own picture: not on the screen, never hit.
    if (dynamic_cast<CanvasView*>(n)) return;
    // A canvas layer replaces the layer number for everything below it, and hiding it hides that
    // whole subtree.
    if (auto* l = dynamic_cast<CanvasLayer*>(n)) {
        layer = l->layer();
        visible = visible && l->is_visible();
    }
    if (auto* c = dynamic_cast<Control*>(n)) {
        bool root = !under_control || c->is_top_level();
        visible = visible && c->is_visible();
        // Only controls with no control above them, and top-level ones, get an item; the rest are
        // reached through their parent when laying out, hitting and drawing. The walk still goes
        // on below an unlisted control, since a top-level one may be nested there.
        if (root && visible) {
            int lay = c->layer_override() != INT_MIN ? c->layer_override() : layer;
            items_.push_back(Item{c, lay, under_control, order++});
        }
        under_control = true;
    }
    if (!visible) return;
    for (const auto& ch : n->children()) collect_node_(ch.get(), layer, visible, under_control, order);
}

void Gui::collect_() {
    items_.clear();
    if (!tree_ || !tree_->root()) return;
    int order = 0;
    collect_node_(tree_->root(), 0, true, false, order);
    // Sorts by layer, then puts nested top-level controls after the ordinary roots of the same
    // layer, then keeps tree order. On layer 0, a nested popup with order 1 lands after a plain
    // root with order 2, so the popup is drawn over it and hit before it.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.top != b.top) return !a.top;
        return a.order < b.order;
    });
}

void Gui::layout(bool force) {
    glm::vec2 vp = viewport_size();
    // Skips the work when neither the layout epoch nor the viewport has changed since the last
    // run, which makes it cheap to call before each event.
    if (!force && laid_epoch_ == Control::layout_epoch() && vp == laid_viewport_) return;
    // Twice: wrapped text knows its height only once its width is set.
    for (int pass = 0; pass < 2; ++pass) {
        collect_();
        for (const Item& it : items_) it.control->update_layout_(vp, false);
    }
    // The epoch is read after both passes, so changes of it made while laying out do not cause
    // another run.
    laid_epoch_ = Control::layout_epoch();
    laid_viewport_ = vp;
}

void Gui::update(double delta) {
    time_ += delta;
    layout();
    // Hover is worked out again even without a mouse event, since a control may have moved or
    // appeared under a still pointer. It stays frozen during a drag or while a control holds the
    // press.
    if (!dragging_ && !mouse_focus_) set_hovered_(control_at(mouse_));
    for (auto it = popups_.begin(); it != popups_.end();)
        it = (!it->valid() || !(*it)->is_visible_in_tree()) ? popups_.erase(it) : it + 1;
    update_tooltip_(delta);
    if (preview_) place_floating_(preview_.get(), mouse_ + preview_offset_, false);
}

// Places a control that is in no item list, such as a tooltip or drag preview. The first layout
// call comes before its size is measured; the second is forced so that the contents follow the new
// rectangle.
void Gui::place_floating_(Control* c, glm::vec2 at, bool clamp) {
    c->update_layout_(viewport_size(), false);
    glm::vec2 size = glm::max(c->size(), c->combined_minimum_size());
    if (clamp) {
        glm::vec2 vp = viewport_size();
        // The inner max keeps the upper bound at zero or more when the control is larger than the
        // viewport; it then sits at the top left corner.
        at = glm::clamp(at, glm::vec2(0.0f), glm::max(vp - size, glm::vec2(0.0f)));
    }
    c->place_(Rect2(at, size));
    c->update_layout_(viewport_size(), true);
}

// ---------------------------------------------------------------- hit-testing

namespace {

// The control children of `c` that are drawn with it (not top-level), in draw order:
// by z index, ties in the children's order. Most controls order none of them, and are
// walked without a copy.
template <typename Fn>
void each_drawn_child(const Control* c, bool backwards, Fn&& fn) {
    const auto& kids = c->children();
    bool ordered = false;
    for (const auto& ch : kids)
        if (auto* k = dynamic_cast<Control*>(ch.get()); k && k->z_index() != 0) ordered = true;
    std::vector<Control*> list;
    if (ordered) {
        for (const auto& ch : kids)
            if (auto* k = dynamic_cast<Control*>(ch.get())) list.push_back(k);
        std::stable_sort(list.begin(), list.end(), [](const Control* a, const Control* b) { return a->z_index() < b->z_index(); });
    }
    const std::size_t n = ordered ? list.size() : kids.size();
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t i = backwards ? n - 1 - j : j;
        Control* k = ordered ? list[i] : dynamic_cast<Control*>(kids[i].get());
        if (!k || k->is_top_level()) continue;
        if (fn(k)) return;
    }
}

}  // namespace


// Returns the deepest, topmost control at p, or null. Children are tried before the control itself
// because they are drawn over it. The transform carries no rotation; p is turned instead, and
// being a copy, it leaves siblings unaffected.
Control* Gui::hit_(Control* c, glm::vec2 p, const Xform2& parent) const {
    if (!c->is_visible()) return nullptr;
    Xform2 xf = parent * c->local_xform();
    // Under a turned control the point is turned back, for it and its children.
    if (c->rotation() != 0.0f) p = Turn2::about(xf.apply(c->pivot_offset()), -c->rotation()).apply(p);
    glm::vec2 local = xf.inverse(p);
    bool inside = c->has_point(local);
    // A clipping control hides what sticks out of it, so a point outside cannot hit its children
    // either. Without clipping, children outside its rectangle can still be hit.
    if (c->clip_contents() && !inside) return nullptr;
    Control* found = nullptr;
    each_drawn_child(c, true, [&](Control* k) { return (found = hit_(k, p, xf)) != nullptr; });
    if (found) return found;
    // An ignoring control is never the answer itself, but its children have already had their
    // chance above.
    if (inside && c->mouse_filter() != MouseFilter::IGNORE) return c;
    return nullptr;
}

Control* Gui::control_at(glm::vec2 p) const {
    // Walks from the last drawn item to the first. The tooltip and the drag preview are not in
    // this list, so they never block the pointer.
    for (std::size_t i = items_.size(); i-- > 0;) {
        if (Control* r = hit_(items_[i].control, p, Xform2{})) return r;
    }
    return nullptr;
}

bool Gui::inside_popup_(glm::vec2 p) const {
    for (const auto& w : popups_)
        if (w.valid() && w->is_visible_in_tree() && w->global_rect().has_point(p)) return true;
    return false;
}

CursorShape Gui::cursor_shape() const {
    // A drag decides the cursor first, then the control holding the press, then the hovered one.
    if (dragging_) return drop_target_(mouse_) ? CursorShape::CAN_DROP : CursorShape::FORBIDDEN;
    if (Control* c = mouse_focus_.get()) return c->cursor_shape();
    if (Control* c = hovered_.get()) return c->cursor_shape();
    return Input::instance().default_cursor_shape();
}

// ---------------------------------------------------------------- input

bool Gui::deliver_(Control* target, InputEvent& ev, bool mouse) {
    const glm::vec2 ui = ev.position;
    // Wheel steps pass stopping controls on to the scroll areas around them.
    // A wheel step nobody scrolled with is still taken when any control it passed stops
    // the mouse (a window under the pointer keeps the wheel from the world behind it).
    const bool wheel = ev.is_mouse_button() && ev.button >= MouseButton::WHEEL_UP && ev.button <= MouseButton::WHEEL_RIGHT;
    bool stopped = false;
    WeakRef<Control> c(target);
    while (c) {
        Control* ctl = c.get();
        // The parent is fetched before any handler runs, because a handler may delete this control
        // or move it elsewhere.
        WeakRef<Control> up(ctl->is_top_level() ? nullptr : ctl->parent_control());
        if (!(mouse && ctl->mouse_filter() == MouseFilter::IGNORE)) {
            ev.position = ctl->global_to_local(ui);
            accepted_ = false;
            {
                Node::CallbackScope scope(ctl);
                ctl->gui_event.emit(ev);
                // The signal comes first; accepting the event there, or deleting the control,
                // keeps the virtual handler from running.
                if (c.valid() && !accepted_) ctl->gui_input(ev);
            }
            ev.position = ui;
            // A control that vanished while handling the event counts as having taken it.
            if (accepted_ || !c.valid()) return true;
            if (mouse && ctl->mouse_filter() == MouseFilter::STOP) {
                if (!wheel) return true;
                stopped = true;
            }
        }
        c = up;
    }
    return wheel && mouse && stopped;
}

void Gui::set_hovered_(Control* c) {
    if (hovered_.get() == c) return;
    WeakRef<Control> old = hovered_;
    // The new value is stored before the signals go out, so a handler that asks sees the current
    // state. If the exit handler changes the hover again or deletes c, the enter signal is
    // skipped.
    hovered_ = c;
    if (old) old->mouse_exited.emit();
    if (c && hovered_.get() == c) c->mouse_entered.emit();
}

void Gui::input(InputEvent& ev) {
    // Hit-testing below relies on current rectangles, so pending layout is done before the event
    // is looked at.
    layout();
    const glm::vec2 window_pos = ev.position;
    const glm::vec2 window_rel = ev.relative;
    bool taken = false;
    const bool pointer = ev.is_mouse_button() || ev.is_mouse_motion() || ev.is_touch() || ev.is_drag();
    if (pointer) {
        // Window pixels become UI units: at scale 2, a pointer at (200, 100) is handled as (100,
        // 50). The window values are put back at the end for whoever reads the event next.
        ev.position = window_pos / scale_;
        ev.relative = window_rel / scale_;
    }
    const glm::vec2 p = ev.position;

    switch (ev.type) {
        case InputEventType::MOUSE_MOTION: {
            mouse_ = p;
            if (dragging_) {
                if (preview_) place_floating_(preview_.get(), mouse_ + preview_offset_, false);
                taken = true;
                break;
            }
            // While a control holds the press it gets the motion even when the pointer is outside
            // it, and hover does not change.
            if (Control* mf = mouse_focus_.get()) {
                taken = deliver_(mf, ev, true);
                // A drag is tried once per press, when the pointer is at least drag_threshold away
                // from where it went down.
                if (!drag_tried_ && (ev.button_mask & mouse_mask(MouseButton::LEFT)) &&
                    glm::length(p - press_at_) >= drag_threshold) {
                    drag_tried_ = true;
                    // Asks the pressed control for drag data, then its parents, until one gives
                    // some. The press point is used rather than the current one, so the thing
                    // first grabbed is dragged. A stopping or top-level control ends the search.
                    for (WeakRef<Control> c(mouse_focus_.get()); c;) {
                        Control* ctl = c.get();
                        DragData d = ctl->get_drag_data(ctl->global_to_local(press_at_));
                        if (!d.empty()) {
                            start_drag_(std::move(d), ctl);
                            taken = true;
                            break;
                        }
                        if (!c.valid() || ctl->mouse_filter() == MouseFilter::STOP || ctl->is_top_level()) break;
                        c = ctl->parent_control();
                    }
                }
                break;
            }
            Control* h = control_at(p);
            set_hovered_(h);
            if (h) taken = deliver_(h, ev, true);
            break;
        }
        case InputEventType::MOUSE_BUTTON: {
            mouse_ = p;
            bool wheel = ev.button >= MouseButton::WHEEL_UP && ev.button <= MouseButton::WHEEL_RIGHT;
            if (wheel) {
                if (Control* h = control_at(p)) taken = deliver_(h, ev, true);
                break;
            }
            if (ev.pressed) {
                if (dragging_) {
                    taken = true;
                    break;
                }
                // A press outside the open popups closes them and is used up, so the control below
                // does not react to it.
                if (!popups_.empty() && !inside_popup_(p)) {
                    close_popups();
                    taken = true;
                    break;
                }
                hide_tooltip_();
                tooltip_timer_ = -1.0e9;  // no tooltip until the pointer moves on to another control
                Control* target = control_at(p);
                if (!target) {
                    set_focus(nullptr);
                    break;
                }
                // The first button pressed picks the control that holds the mouse. Another button
                // pressed meanwhile is delivered to what lies under it, but leaves the holder and
                // the press point alone.
                if (!mouse_focus_) {
                    mouse_focus_ = target;
                    press_at_ = p;
                    drag_tried_ = ev.button != MouseButton::LEFT;
                }
                // Focus moves before the press is delivered, so the target's handler already finds
                // itself focused.
                if (target->focus_mode() != FocusMode::NONE) set_focus(target);
                taken = deliver_(target, ev, true);
            } else {
                if (dragging_ && ev.button == MouseButton::LEFT) {
                    finish_drag_(p);
                    taken = true;
                    break;
                }
                // The release goes to the control that got the press, wherever the pointer is now,
                // so a button can finish its pressed state.
                if (Control* mf = mouse_focus_.get()) {
                    taken = deliver_(mf, ev, true);
                    // The hold lasts while the mask has bits besides wheel up and down: with the
                    // right button's bit still set, releasing the left one does not end it.
                    if ((ev.button_mask & ~(mouse_mask(MouseButton::WHEEL_UP) | mouse_mask(MouseButton::WHEEL_DOWN))) == 0 ||
                        ev.button_mask < 0)
                        mouse_focus_.reset();
                } else if (Control* h = control_at(p)) {
                    taken = deliver_(h, ev, true);
                }
                set_hovered_(control_at(p));
            }
            break;
        }
        case InputEventType::KEY: {
            // Escape ends a drag before the focused control can see the key.
            if (dragging_ && ev.pressed && ev.physical == key::ESCAPE) {
                cancel_drag();
                taken = true;
                break;
            }
            Control* f = focus_.get();
            if (f && !f->is_visible_in_tree()) {
                set_focus(nullptr);
                f = nullptr;
            }
            if (f) taken = deliver_(f, ev, false);
            // Tab and the arrows move the focus only if no control took the key, so a text field
            // can use them itself. They count as taken even when there is nowhere to go; with
            // nothing focused, keys pass through.
            if (!taken && f && ev.pressed) {
                switch (ev.physical) {
                    case key::TAB:
                        if (Control* n = next_focus(ev.mods.shift)) set_focus(n);
                        taken = true;
                        break;
                    case key::UP: navigate_({0, -1}), taken = true; break;
                    case key::DOWN: navigate_({0, 1}), taken = true; break;
                    case key::LEFT: navigate_({-1, 0}), taken = true; break;
                    case key::RIGHT: navigate_({1, 0}), taken = true; break;
                    default: break;
                }
            }
            break;
        }
        case InputEventType::TEXT:
            if (Control* f = focus_.get())
                if (f->is_visible_in_tree()) taken = deliver_(f, ev, false);
            break;
        case InputEventType::TOUCH:
        case InputEventType::DRAG: {
            if (Control* h = control_at(p)) {
                // Touches reach controls, but only a control that accepts one keeps it from the world.
                accepted_ = false;
                WeakRef<Control> c(h);
                while (c) {
                    Control* ctl = c.get();
                    WeakRef<Control> up(ctl->is_top_level() ? nullptr : ctl->parent_control());
                    if (ctl->mouse_filter() != MouseFilter::IGNORE) {
                        ev.position = ctl->global_to_local(p);
                        {
                            Node::CallbackScope scope(ctl);
                            ctl->gui_event.emit(ev);
                            if (c.valid() && !accepted_) ctl->gui_input(ev);
                        }
                        ev.position = p;
                        if (accepted_) {
                            taken = true;
                            break;
                        }
                        // Unlike in the mouse path, a stopping control or a deleted one ends the
                        // climb without marking the touch as taken.
                        if (!c.valid() || ctl->mouse_filter() == MouseFilter::STOP) break;
                    }
                    c = up;
                }
            }
            break;
        }
        default: break;
    }
    ev.position = window_pos;
    ev.relative = window_rel;
    // The flag is only ever raised here; an event that came in consumed stays so.
    if (taken) ev.consumed = true;
}

// ---------------------------------------------------------------- focus

void Gui::set_focus(Control* c) {
    if (focus_.get() == c) return;
    WeakRef<Control> old = focus_;
    focus_ = c;
    if (old) old->focus_exited.emit();
    if (c && focus_.get() == c) c->focus_entered.emit();
}

namespace {
// Lists parents before children and leaves out hidden subtrees. Only FocusMode::ALL counts here,
// whereas a mouse press focuses any control whose mode is not NONE. Nested top-level controls are
// skipped because they have items of their own and would be listed twice.
void focusables(Control* c, std::vector<Control*>& out) {
    if (!c->is_visible()) return;
    if (c->focus_mode() == FocusMode::ALL) out.push_back(c);
    for (const auto& ch : c->children())
        if (auto* k = dynamic_cast<Control*>(ch.get()); k && !k->is_top_level()) focusables(k, out);
}
}  // namespace

Control* Gui::next_focus(bool backwards) const {
    std::vector<Control*> list;
    for (const Item& it : items_) focusables(it.control, list);
    if (list.empty()) return nullptr;
    auto at = std::find(list.begin(), list.end(), focus_.get());
    // With no focus, or a focused control that is not in the list, stepping starts at the first
    // entry, or the last when going backwards.
    if (at == list.end()) return backwards ? list.back() : list.front();
    std::ptrdiff_t i = at - list.begin(), n = static_cast<std::ptrdiff_t>(list.size());
    // Adding n keeps the index from going negative: with 3 entries, stepping back from 0 gives (0
    // + 3 - 1) % 3 = 2.
    i = backwards ? (i + n - 1) % n : (i + 1) % n;
    return list[static_cast<std::size_t>(i)];
}

void Gui::navigate_(glm::vec2 dir) {
    Control* f = focus_.get();
    if (!f) return;
    std::vector<Control*> list;
    for (const Item& it : items_) focusables(it.control, list);
    glm::vec2 from = f->global_rect().center();
    Control* best = nullptr;
    float best_score = 1e30f;
    for (Control* c : list) {
        if (c == f) continue;
        glm::vec2 d = c->global_rect().center() - from;
        float along = glm::dot(d, dir);
        if (along <= 1.0f) continue;
        float across = std::abs(dir.x != 0.0f ? d.y : d.x);
        // The lowest score wins, and sideways distance counts double. Going right, a center 100
        // away straight ahead scores 100 and beats one 40 ahead and 40 aside, which scores 40 + 80
        // = 120.
        float score = along + 2.0f * across;
        if (score < best_score) {
            best_score = score;
            best = c;
        }
    }
    if (best) set_focus(best);
}

// ---------------------------------------------------------------- drag and drop

void Gui::set_drag_preview(std::unique_ptr<Control> preview) {
    // When called from get_drag_data the drag has not started yet, so the preview waits in
    // pending_preview_ until start_drag_ picks it up. Its position becomes the offset from the
    // pointer.
    if (dragging_) {
        preview_ = std::move(preview);
        if (preview_) preview_offset_ = preview_->position();
    } else {
        pending_preview_ = std::move(preview);
    }
}

void Gui::start_drag_(DragData data, Control* source) {
    dragging_ = true;
    drag_data_ = std::move(data);
    drag_source_ = source;
    // Releases the press hold, so the source control gets no further motion or button release from
    // this gesture.
    mouse_focus_.reset();
    hide_tooltip_();
    preview_ = std::move(pending_preview_);
    if (preview_) {
        // The preview is not a child of the source and would not inherit its theme, so the theme
        // is handed over. A forced drag has no source and skips this.
        if (!preview_->theme() && source) preview_->set_theme(source->effective_theme());
        preview_offset_ = preview_->position();
        place_floating_(preview_.get(), mouse_ + preview_offset_, false);
    }
}

void Gui::force_drag(DragData data, std::unique_ptr<Control> preview) {
    if (preview) pending_preview_ = std::move(preview);
    start_drag_(std::move(data), nullptr);
}

// Climbs from the control under the pointer to the first one that accepts the data. Only a PASS
// control lets the search go on to its parent.
Control* Gui::drop_target_(glm::vec2 p) const {
    for (WeakRef<Control> c(control_at(p)); c;) {
        Control* ctl = c.get();
        if (ctl->can_drop_data(ctl->global_to_local(p), drag_data_)) return ctl;
        if (ctl->mouse_filter() != MouseFilter::PASS || ctl->is_top_level()) break;
        c = ctl->parent_control();
    }
    return nullptr;
}

void Gui::finish_drag_(glm::vec2 p) {
    // The target must be found before the data is moved out, since can_drop_data is asked about
    // drag_data_. The drag state is then cleared before drop_data runs, so that handler finds no
    // drag in progress.
    Control* target = drop_target_(p);
    DragData data = std::move(drag_data_);
    dragging_ = false;
    drag_data_ = DragData{};
    preview_.reset();
    bool ok = false;
    if (target) {
        target->drop_data(target->global_to_local(p), data);
        ok = true;
    }
    drag_ended.emit(ok);
}

void Gui::cancel_drag() {
    if (!dragging_) return;
    dragging_ = false;
    drag_data_ = DragData{};
    preview_.reset();
    drag_ended.emit(false);
}

// ---------------------------------------------------------------- popups

void Gui::open_popup(Control* popup) {
    if (!popup) return;
    popup->show();
    // Opening a listed popup again shows it but adds no second entry. The list does not own
    // popups, and update drops those that are gone or hidden.
    for (auto& w : popups_)
        if (w.get() == popup) return;
    popups_.emplace_back(popup);
}

void Gui::close_popups() {
    // Works on a copy with the member already emptied, so handlers run by hide() can open or close
    // popups without disturbing this loop.
    auto list = popups_;
    popups_.clear();
    for (auto& w : list)
        if (w) w->hide();
}

// ---------------------------------------------------------------- tooltips

void Gui::hide_tooltip_() {
    tooltip_.reset();
    tooltip_source_.reset();
    tooltip_text_.clear();
}

void Gui::update_tooltip_(double delta) {
    Control* h = hovered_.get();
    if (!h || dragging_ || mouse_focus_ || !h->is_visible_in_tree()) {
        hide_tooltip_();
        tooltip_timer_ = 0.0;
        return;
    }
    // The text is asked for on each update with the pointer's local position, so one control can
    // give different texts for different spots.
    std::string text = h->get_tooltip(h->global_to_local(mouse_));
    if (text.empty()) {
        hide_tooltip_();
        if (tooltip_source_.get() != h) tooltip_timer_ = 0.0;
        tooltip_source_ = h;
        return;
    }
    if (tooltip_source_.get() != h) {
        hide_tooltip_();
        tooltip_source_ = h;
        tooltip_timer_ = 0.0;
    } else if (tooltip_ && text != tooltip_text_) {
        // Only the tooltip is dropped, not the timer, so the one with the new text is built
        // further down without waiting for the delay again.
        tooltip_.reset();
    }
    tooltip_timer_ += delta;
    if (!tooltip_ && tooltip_timer_ >= tooltip_delay) {
        std::unique_ptr<Control> tip = h->make_custom_tooltip(text);
        if (!tip) {
            auto panel = std::make_unique<PanelContainer>("Tooltip");
            panel->set_theme_type_variation("TooltipPanel");
            auto* label = panel->make_child<Label>("TooltipLabel", text);
            label->set_theme_type_variation("TooltipLabel");
            tip = std::move(panel);
        }
        // The tooltip stands outside the tree, so it takes the theme in effect at the control it
        // describes, unless it brought its own.
        if (!tip->theme()) tip->set_theme(h->effective_theme());
        tip->set_mouse_filter(MouseFilter::IGNORE);
        tooltip_ = std::move(tip);
        tooltip_text_ = text;
    }
    if (tooltip_) place_floating_(tooltip_.get(), mouse_ + tooltip_offset, true);
}

// ---------------------------------------------------------------- forgetting

void Gui::forget_(Control* c) {
    auto inside = [c](Control* x) { return x && (x == c || c->is_ancestor_of(x)); };
    if (inside(hovered_.get())) hovered_.reset();
    if (inside(mouse_focus_.get())) mouse_focus_.reset();
    if (inside(focus_.get())) focus_.reset();
    if (inside(tooltip_source_.get())) hide_tooltip_();
}

// The hover is left alone here; the next update finds it again by hit-testing, which passes over
// hidden controls.
void Gui::hidden_(Control* c) {
    auto inside = [c](Control* x) { return x && (x == c || c->is_ancestor_of(x)); };
    if (inside(focus_.get())) set_focus(nullptr);
    if (inside(mouse_focus_.get())) mouse_focus_.reset();
    if (inside(tooltip_source_.get())) hide_tooltip_();
}

// ---------------------------------------------------------------- drawing

void Gui::draw_control(Control* c, Canvas& cv) {
    if (!c->is_visible()) return;
    cv.push_transform(c->local_xform());
    const bool turned = c->rotation() != 0.0f;
    if (turned) cv.push_rotation(c->pivot_offset(), c->rotation());
    cv.push_modulate(c->modulate());
    cv.push_modulate(c->self_modulate());
    c->draw(cv);
    if (c->draw_callback) c->draw_callback(*c, cv);
    // The self color ends here, before the children, while modulate stays on and tints them too.
    cv.pop_modulate();
    // The clip starts after the control's own drawing, so it cuts the children but not the control
    // or its callback.
    if (c->clip_contents()) cv.push_clip(Rect2(glm::vec2(0.0f), c->size()));
    each_drawn_child(c, false, [&](Control* k) {
        draw_control(k, cv);
        return false;
    });
    if (c->clip_contents()) cv.pop_clip();
    cv.pop_modulate();
    if (turned) cv.pop_rotation();
    cv.pop_transform();
}

void Gui::draw(Canvas& canvas) {
    layout();
    canvas.reset(screen_);
    canvas.time = time_;
    // Controls work in UI units and this transform turns them into pixels: at scale 2, a control
    // at (100, 50) appears at pixel (200, 100), matching the division done for input.
    canvas.push_transform(Xform2{glm::vec2(0.0f), glm::vec2(scale_)});
    for (const Item& it : items_) {
        // A top-level control starts from the screen, not from its parent.
        draw_control(it.control, canvas);
    }
    // Drawn after the items, so the tooltip covers every layer, and the drag preview covers the
    // tooltip.
    if (tooltip_) draw_control(tooltip_.get(), canvas);
    if (preview_) draw_control(preview_.get(), canvas);
    canvas.pop_transform();
}

}  // namespace virla
