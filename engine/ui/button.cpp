/*
 * Turns mouse and key input into presses, toggles and picks, and draws the controls that show
 * them. Input enters at gui_input, which keeps held_ between mouse press and release and ends in
 * press(); that flips the toggle state through set_pressed_, then emits the button's own signal
 * and the group's. A group holds raw pointers that buttons add and remove themselves. Drawing
 * derives one state from the pressed, held, hover and disabled flags and picks theme entries by
 * it. An option button's press opens its popup child, whose item_chosen signal comes back to
 * change the selection.
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/gui.h"

namespace virla {

BaseButton* ButtonGroup::pressed_button() const {
    for (BaseButton* b : buttons_)
        if (b->is_pressed()) return b;
    return nullptr;
}

// ---------------------------------------------------------------- base

BaseButton::BaseButton(std::string name) : Control(std::move(name)) { set_focus_mode(FocusMode::ALL); }

// Leaves the group, whose list holds raw pointers and would otherwise keep one to a destroyed
// button.
BaseButton::~BaseButton() { set_button_group(nullptr); }

void BaseButton::set_disabled(bool on) {
    disabled_ = on;
    // Forgets a mouse press in progress, so its release does nothing even if the button is enabled
    // again before it.
    if (on) held_ = false;
}

void BaseButton::set_button_group(ButtonGroupPtr group) {
    if (group_) {
        auto& v = group_->buttons_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    group_ = std::move(group);
    // Joining a group turns toggle mode on; leaving one does not turn it off again.
    if (group_) {
        group_->buttons_.push_back(this);
        toggle_mode_ = true;
    }
}

void BaseButton::set_pressed_(bool on, bool signal) {
    // Stops repeated signals for an unchanged state. pressed_ is then set before the siblings are
    // released, so when B replaces A, A emits toggled(false) first and B emits toggled(true) after
    // it.
    if (pressed_ == on) return;
    pressed_ = on;
    // Loops over a copy, since a toggled handler may make a button join or leave the group and
    // change buttons_ during the loop.
    if (on && group_)
        for (BaseButton* b : std::vector<BaseButton*>(group_->buttons_))
            if (b != this && b->pressed_) b->set_pressed_(false, signal);
    if (signal) toggled.emit(on);
}

// Can release a group's chosen button and leave none pressed, as allow_unpress is consulted only
// in press().
void BaseButton::set_pressed(bool on) { set_pressed_(on, true); }
void BaseButton::set_pressed_no_signal(bool on) { set_pressed_(on, false); }

BaseButton::DrawMode BaseButton::draw_mode() const {
    if (disabled_) return DrawMode::DISABLED;
    bool hover = is_hovered();
    // A held button looks down only while the pointer is over it; dragging off shows it as normal,
    // matching a release there, which does not press.
    bool down = pressed_ || (held_ && hover);
    if (down) return hover ? DrawMode::HOVER_PRESSED : DrawMode::PRESSED;
    return hover ? DrawMode::HOVER : DrawMode::NORMAL;
}

void BaseButton::press() {
    if (disabled_) return;
    // Handlers run below may destroy this button, so members are touched again only after checking
    // self.
    WeakRef<Control> self(this);
    if (toggle_mode_) {
        // Pressing the chosen button again changes no state, but pressed is still emitted, on the
        // button and then on the group.
        if (group_ && pressed_ && !group_->allow_unpress) {
            // Already the chosen one: stays pressed.
        } else {
            set_pressed_(!pressed_, true);
        }
    }
    if (!self) return;
    pressed.emit();
    if (self && group_) group_->pressed.emit(this);
}

void BaseButton::gui_input(InputEvent& ev) {
    if (disabled_) {
        if (ev.is_mouse_button()) accept_event();
        return;
    }
    if (ev.is_mouse_button() && ev.button == MouseButton::LEFT) {
        WeakRef<Control> self(this);
        if (ev.pressed) {
            held_ = true;
            button_down.emit();
            if (self && action_mode_ == ActionMode::PRESS) press();
        } else if (held_) {
            // button_up is emitted wherever the release happens, but only a release inside the
            // button presses it. Without a preceding press, held_ is false and the release emits
            // nothing.
            held_ = false;
            button_up.emit();
            if (self && action_mode_ == ActionMode::RELEASE && has_point(ev.position)) press();
        }
        if (self) accept_event();
        return;
    }
    // Keys press at once whatever action_mode_ says, with no button_down or button_up. Echoes are
    // skipped so that holding a key doesn't press repeatedly.
    if (ev.is_key() && ev.pressed && !ev.echo && has_focus() &&
        (ev.physical == key::ENTER || ev.physical == key::KP_ENTER || ev.physical == key::SPACE)) {
        press();
        accept_event();
    }
}

// ---------------------------------------------------------------- text button

Button::Button(std::string name, std::string text) : BaseButton(std::move(name)), text_(std::move(text)) {}

void Button::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    queue_layout();
}

void Button::set_icon(TexturePtr icon) {
    icon_ = std::move(icon);
    queue_layout();
}

StyleBoxPtr Button::state_style() const {
    // Indexed by the numeric value of DrawMode, so the order of the names must follow that enum.
    const char* names[] = {"normal", "hover", "pressed", "hover_pressed", "disabled"};
    StyleBoxPtr s = get_theme_stylebox(names[static_cast<int>(draw_mode())]);
    // A theme may leave styles out: hover_pressed falls back to pressed, and anything still unset
    // to normal, so the result is null only when normal is unset too.
    if (!s && draw_mode() == DrawMode::HOVER_PRESSED) s = get_theme_stylebox("pressed");
    if (!s) s = get_theme_stylebox("normal");
    return s;
}

Color Button::state_font_color() const {
    switch (draw_mode()) {
        case DrawMode::DISABLED: return get_theme_color("font_disabled_color");
        case DrawMode::HOVER: {
            Color c;
            return find_theme_color("font_hover_color", &c) ? c : get_theme_color("font_color");
        }
        case DrawMode::PRESSED:
        case DrawMode::HOVER_PRESSED: {
            Color c;
            return find_theme_color("font_pressed_color", &c) ? c : get_theme_color("font_color");
        }
        default: return get_theme_color("font_color");
    }
}

glm::vec2 Button::get_minimum_size() const {
    FontPtr f = get_theme_font();
    int fs = get_theme_font_size();
    glm::vec2 content(0.0f);
    if (!text_.empty()) content = glm::vec2(std::ceil(f->text_width(text_, fs)), f->height(fs));
    // An expanding icon adds nothing here, because draw() scales it to whatever room the content
    // has.
    if (icon_ && !expand_icon_) {
        glm::vec2 is(static_cast<float>(icon_->width()), static_cast<float>(icon_->height()));
        content.x += is.x + (text_.empty() ? 0.0f : 6.0f);
        content.y = std::max(content.y, is.y);
    }
    float lead = lead_width_();
    if (lead > 0.0f) {
        content.x += lead + (text_.empty() ? 0.0f : 6.0f);
        content.y = std::max(content.y, lead);
    }
    // Measured with the normal style in every state, so hovering or pressing doesn't change the
    // button's minimum size.
    StyleBoxPtr s = get_theme_stylebox("normal");
    return glm::ceil(content + (s ? s->minimum_size() : glm::vec2(0.0f)));
}

void Button::draw(Canvas& canvas) {
    Rect2 r(glm::vec2(0.0f), size());
    StyleBoxPtr style = state_style();
    if (!flat_ && style) style->draw(canvas, r);
    Rect2 content = style ? style->content_rect(r) : r;
    if (style && flat_ && style->kind == StyleBox::Kind::EMPTY) content = style->content_rect(r);
    float lead = lead_width_();
    if (lead > 0.0f) {
        draw_lead_(canvas, content);
        // Moves the text area past the lead item and its 6-unit gap; the width stops at 0 when the
        // button is too narrow.
        content.position.x += lead + 6.0f;
        content.size.x = std::max(content.size.x - lead - 6.0f, 0.0f);
    }
    FontPtr f = get_theme_font();
    int fs = get_theme_font_size();
    float tw = text_.empty() ? 0.0f : f->text_width(text_, fs);
    Color tint = is_disabled() ? Color(1.0f, 1.0f, 1.0f, 0.5f) : Color(1.0f);
    if (icon_ && expand_icon_) {
        glm::vec2 is(static_cast<float>(icon_->width()), static_cast<float>(icon_->height()));
        // The smaller ratio fits the whole icon: a 10x10 icon in 40x20 gets k = 2 and is drawn
        // 20x20, centred. The lower bound of 1 avoids dividing by a zero icon size.
        float k = std::min(content.size.x / std::max(is.x, 1.0f), content.size.y / std::max(is.y, 1.0f));
        glm::vec2 sz = is * k;
        canvas.draw_texture_rect(icon_, Rect2(content.position + (content.size - sz) * 0.5f, sz), tint);
    }
    float iw = 0.0f;
    if (icon_ && !expand_icon_) iw = static_cast<float>(icon_->width()) + (text_.empty() ? 0.0f : 6.0f);
    float total = tw + iw;
    float x = content.position.x;
    // With a lead item the text starts right after it and align_ is ignored. Otherwise 0 centres,
    // positive aligns right and negative keeps the left edge: 60 wide in 100 starts at 20 when
    // centred.
    if (align_ == 0 || lead > 0.0f) x = lead > 0.0f ? x : content.position.x + std::floor((content.size.x - total) * 0.5f);
    else if (align_ > 0) x = content.end().x - total;
    if (icon_ && !expand_icon_) {
        float ih = static_cast<float>(icon_->height());
        canvas.draw_texture(icon_, glm::vec2(x, content.position.y + std::floor((content.size.y - ih) * 0.5f)), tint);
        x += iw;
    }
    if (!text_.empty()) {
        // Centres the line box vertically, then adds the ascent to get from its top to the
        // baseline.
        float y = content.position.y + std::floor((content.size.y - f->height(fs)) * 0.5f) + f->ascent(fs);
        int outline = get_theme_constant("outline_size");
        // The outline goes first so that the text itself is painted over it.
        if (outline > 0) canvas.draw_string_outline(*f, {x, y}, text_, fs, outline, get_theme_color("font_outline_color"));
        canvas.draw_string(*f, {x, y}, text_, fs, state_font_color());
    }
    if (has_focus())
        if (StyleBoxPtr fb = get_theme_stylebox("focus")) fb->draw(canvas, r);
}

// ---------------------------------------------------------------- check box

CheckBox::CheckBox(std::string name, std::string text) : Button(std::move(name), std::move(text)) {
    set_toggle_mode(true);
}

// The side of the square box, which grows with the font: size 20 gives 24, while size 12 gives 14
// and is raised to 16.
float CheckBox::lead_width_() const { return std::max(16.0f, std::round(get_theme_font_size() * 1.2f)); }

void CheckBox::draw_lead_(Canvas& canvas, const Rect2& content) {
    float s = lead_width_();
    Rect2 box(content.position.x, content.position.y + std::floor((content.size.y - s) * 0.5f), s, s);
    if (StyleBoxPtr b = get_theme_stylebox("box")) b->draw(canvas, box);
    if (is_pressed()) {
        Color c = get_theme_color("check_color");
        if (is_disabled()) c.a *= 0.5f;
        glm::vec2 o = box.position;
        // The tick's points are fractions of the box side, so it scales with the box.
        canvas.draw_polyline({o + glm::vec2(s * 0.24f, s * 0.52f), o + glm::vec2(s * 0.43f, s * 0.72f),
                              o + glm::vec2(s * 0.77f, s * 0.3f)},
                             c, std::max(2.0f, s * 0.14f));
    }
}

// ---------------------------------------------------------------- popup list

PopupList::PopupList(std::string name) : Control(std::move(name)) {
    set_top_level(true);
    set_layer_override(1024);
    set_internal(true);
    hide();
}

float PopupList::item_height() const {
    FontPtr f = get_theme_font();
    return std::ceil(f->height(get_theme_font_size()) + 10.0f);
}

glm::vec2 PopupList::get_minimum_size() const {
    FontPtr f = get_theme_font();
    int fs = get_theme_font_size();
    float w = 0.0f;
    // The widest item sets the width; the added 24 covers the 10 that draw() leaves before the
    // text and some room after it.
    for (const auto& s : items_) w = std::max(w, f->text_width(s, fs));
    StyleBoxPtr p = get_theme_stylebox("panel");
    glm::vec2 m = p ? p->minimum_size() : glm::vec2(0.0f);
    return glm::ceil(glm::vec2(w + 24.0f, item_height() * static_cast<float>(items_.size())) + m);
}

int PopupList::item_at(glm::vec2 local) const {
    StyleBoxPtr p = get_theme_stylebox("panel");
    float top = p ? p->margin(SIDE_TOP) : 0.0f;
    if (local.x < 0 || local.x >= size().x) return -1;
    // Rounding down before the cast matters: a point just above the first row gives -1, where a
    // plain cast would give row 0. With top 4 and rows of 24, y = 60 gives 56 / 24 = 2.33, so row
    // 2.
    int i = static_cast<int>(std::floor((local.y - top) / item_height()));
    return (i >= 0 && i < static_cast<int>(items_.size())) ? i : -1;
}

void PopupList::draw(Canvas& canvas) {
    Rect2 r(glm::vec2(0.0f), size());
    StyleBoxPtr p = get_theme_stylebox("panel");
    if (p) p->draw(canvas, r);
    Rect2 c = p ? p->content_rect(r) : r;
    FontPtr f = get_theme_font();
    int fs = get_theme_font_size();
    float ih = item_height();
    Color col = get_theme_color("font_color");
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Rect2 row(c.position.x, c.position.y + ih * static_cast<float>(i), c.size.x, ih);
        if (static_cast<int>(i) == hover_)
            if (StyleBoxPtr h = get_theme_stylebox("hover")) h->draw(canvas, row);
        float y = row.position.y + std::floor((ih - f->height(fs)) * 0.5f) + f->ascent(fs);
        canvas.draw_string(*f, {row.position.x + 10.0f, y}, items_[i], fs, col);
    }
}

void PopupList::gui_input(InputEvent& ev) {
    if (ev.is_mouse_motion()) {
        hover_ = item_at(ev.position);
        accept_event();
    } else if (ev.is_mouse_button() && ev.button == MouseButton::LEFT) {
        // The choice is made on release; a release outside the rows leaves the list open.
        if (!ev.pressed) {
            int i = item_at(ev.position);
            if (i >= 0) {
                // Hidden before the signal, so a handler that shows the list again is not undone.
                hide();
                item_chosen.emit(i);
            }
        }
        accept_event();
    }
}

// ---------------------------------------------------------------- option button

OptionButton::OptionButton(std::string name) : Button(std::move(name)) {
    set_text_alignment(-1);
    popup_ = make_child<PopupList>("_popup");
    popup_->item_chosen.connect(this, [this](int i) {
        // Picking the current item again emits nothing. The selection changes before
        // item_selected, so handlers already see the new one.
        if (i != selected_) {
            select(i);
            item_selected.emit(i);
        }
    });
    pressed.connect(this, [this] { show_popup(); });
}

void OptionButton::add_item(const std::string& text, int id) {
    // A negative id becomes the item's index: the first item gets 0, the next 1.
    items_.push_back(Item{text, id < 0 ? static_cast<int>(items_.size()) : id});
    std::vector<std::string> names;
    for (auto& it : items_) names.push_back(it.text);
    popup_->set_items(names);
    // The first item added to an empty button becomes the selection, without item_selected;
    // clear() sets selected_ to -1, so this happens again after it.
    if (selected_ < 0) select(0);
    queue_layout();
}

void OptionButton::clear() {
    items_.clear();
    popup_->set_items({});
    selected_ = -1;
    set_text("");
}

void OptionButton::select(int index) {
    // An index out of range keeps the current selection.
    if (index < 0 || index >= item_count()) return;
    selected_ = index;
    set_text(items_[static_cast<std::size_t>(index)].text);
}

void OptionButton::show_popup() {
    if (items_.empty()) return;
    Rect2 g = global_rect();
    glm::vec2 m = popup_->combined_minimum_size();
    // At least as wide as the button itself.
    glm::vec2 sz(std::max(m.x, g.size.x), m.y);
    glm::vec2 at(g.position.x, g.end().y + 2.0f);
    if (Gui* gu = gui()) {
        glm::vec2 vp = gu->viewport_size();
        // Opens above the button when there is no room below: for a button at y 560, 30 high, in a
        // 600 viewport, a 100 high list would end at 692, so it goes to 458.
        if (at.y + sz.y > vp.y) at.y = std::max(g.position.y - sz.y - 2.0f, 0.0f);
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow; a list wider than the viewport starts at x = 0.
        at.x = std::clamp(at.x, 0.0f, std::max(vp.x - sz.x, 0.0f));
        popup_->set_theme(effective_theme());
        popup_->set_position(at);
        popup_->set_size(sz);
        gu->open_popup(popup_);
    } else {
        popup_->set_position(at);
        popup_->set_size(sz);
        popup_->show();
    }
}

glm::vec2 OptionButton::get_minimum_size() const {
    FontPtr f = get_theme_font();
    int fs = get_theme_font_size();
    float w = 0.0f;
    // Measures every item, not just the selected one, so the minimum width stays the same when the
    // selection changes.
    for (const auto& it : items_) w = std::max(w, f->text_width(it.text, fs));
    StyleBoxPtr s = get_theme_stylebox("normal");
    glm::vec2 m = s ? s->minimum_size() : glm::vec2(0.0f);
    return glm::ceil(glm::vec2(w + 22.0f, f->height(fs)) + m);
}

void OptionButton::draw(Canvas& canvas) {
    Button::draw(canvas);
    // The drop-down arrow at the right end.
    StyleBoxPtr s = state_style();
    Rect2 c = s ? s->content_rect(Rect2(glm::vec2(0.0f), size())) : Rect2(glm::vec2(0.0f), size());
    // The arrow spans from 11 to 1 units before the content's right edge, inside the 22 that
    // get_minimum_size() adds to the text.
    glm::vec2 mid(c.end().x - 6.0f, c.position.y + c.size.y * 0.5f);
    canvas.draw_polygon({mid + glm::vec2(-5.0f, -2.5f), mid + glm::vec2(5.0f, -2.5f), mid + glm::vec2(0.0f, 3.5f)},
                        state_font_color());
}

}  // namespace virla
