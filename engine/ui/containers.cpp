/*
 * Sizes and places child controls inside boxes, grids, margins, panels and scroll areas, and draws
 * and drives the scroll bars. Minimum sizes flow up, as each container derives its own from its
 * children's combined minimums. Rects then flow down, as layout_children_ divides the container's
 * current size and passes each child a rect in local coordinates, mostly through
 * fit_child_in_rect. The two halves must count the same separations, margins and style padding, or
 * children won't fit a container given exactly its minimum. Scrolling joins this path through the
 * bars: a changed value queues a layout, and that layout offsets the content.
 */
#include "engine/ui/containers.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/gui.h"

namespace virla {

// ---------------------------------------------------------------- container

Container::Container(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::PASS); }

// Hidden, internal and top-level controls are left out, so they take neither space nor separation,
// and children that aren't controls fail the cast and are skipped. Results keep child order, which
// the box and the grid use as the placing order. The pointers are borrowed from the tree.
std::vector<Control*> Container::sortable_children() const {
    std::vector<Control*> out;
    for (const auto& ch : children()) {
        auto* c = dynamic_cast<Control*>(ch.get());
        if (c && c->is_visible() && !c->is_internal() && !c->is_top_level()) out.push_back(c);
    }
    return out;
}

// Applies the child's size flags to the rect it was allotted, one axis at a time. With SIZE_FILL
// the child takes the whole length and the shrink flags are not looked at; without it the child
// gets its minimum and sits at the start, centre or end. A child with a 31 pixel minimum centred
// in 100 pixels starts at floor(34.5) = 34.
void Container::fit_child_in_rect(Control* child, const Rect2& rect) {
    glm::vec2 mn = child->combined_minimum_size();
    Rect2 r = rect;
    int fh = child->size_flags_horizontal(), fv = child->size_flags_vertical();
    if (!(fh & SIZE_FILL)) {
        r.size.x = std::min(mn.x, rect.size.x);
        if (fh & SIZE_SHRINK_CENTER) r.position.x += std::floor((rect.size.x - r.size.x) * 0.5f);
        else if (fh & SIZE_SHRINK_END) r.position.x += rect.size.x - r.size.x;
    }
    if (!(fv & SIZE_FILL)) {
        r.size.y = std::min(mn.y, rect.size.y);
        if (fv & SIZE_SHRINK_CENTER) r.position.y += std::floor((rect.size.y - r.size.y) * 0.5f);
        else if (fv & SIZE_SHRINK_END) r.position.y += rect.size.y - r.size.y;
    }
    // The minimum wins over the rect. The offsets above were worked out with the size capped to
    // the rect, so an oversized child starts at the rect's start and runs past its far edge.
    r.size = glm::max(r.size, mn);
    child->place_(r);
}

// ---------------------------------------------------------------- boxes

BoxContainer::BoxContainer(std::string name, bool vertical) : Container(std::move(name)), vertical_(vertical) {}

// Lengths add up along the box's axis and the largest one counts across it. Two children of 40x20
// and 60x30 in a horizontal box with separation 4 need 104x30.
glm::vec2 BoxContainer::get_minimum_size() const {
    auto kids = sortable_children();
    int axis = vertical_ ? 1 : 0, cross = 1 - axis;
    glm::vec2 out(0.0f);
    for (Control* c : kids) {
        glm::vec2 m = c->combined_minimum_size();
        out[axis] += m[axis];
        out[cross] = std::max(out[cross], m[cross]);
    }
    if (kids.size() > 1) out[axis] += static_cast<float>(separation()) * static_cast<float>(kids.size() - 1);
    return out;
}

void BoxContainer::layout_children_() {
    auto kids = sortable_children();
    if (kids.empty()) return;
    const int axis = vertical_ ? 1 : 0, cross = 1 - axis;
    const float sep = static_cast<float>(separation());
    const glm::vec2 sz = size();
    // Separations are paid for first, so only the rest is shared. This can go negative in a box
    // that is too small; the minimums below still hold and the children overflow.
    float avail = sz[axis] - sep * static_cast<float>(kids.size() - 1);
    std::vector<float> len(kids.size());
    std::vector<bool> stretch(kids.size());
    float fixed = 0.0f;
    bool any_expand = false;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        len[i] = kids[i]->combined_minimum_size()[axis];
        int flags = vertical_ ? kids[i]->size_flags_vertical() : kids[i]->size_flags_horizontal();
        stretch[i] = (flags & SIZE_EXPAND) != 0;
        any_expand = any_expand || stretch[i];
        // Only children that don't expand count as fixed here; an expanding one is added later if
        // it falls back to its minimum.
        if (!stretch[i]) fixed += len[i];
    }
    if (any_expand) {
        // Expanding children share what is left by their ratios; one whose share is below
        // its minimum keeps the minimum and leaves the sharing.
        bool changed = true;
        // Each child that drops out takes space from the others, so the shares are worked out
        // again from the start. With 300 to share, equal ratios and minimums of 200 and 50, the
        // first share of 150 is too small: that child is fixed at 200 and the other gets 100. A
        // pass either removes one child or is the last, so the loop ends.
        while (changed) {
            changed = false;
            float ratio_sum = 0.0f, left = avail - fixed;
            for (std::size_t i = 0; i < kids.size(); ++i)
                if (stretch[i]) ratio_sum += kids[i]->stretch_ratio();
            // No expanding child is left, or their ratios add up to nothing; stopping here also
            // avoids dividing by zero.
            if (ratio_sum <= 0.0f) break;
            for (std::size_t i = 0; i < kids.size(); ++i) {
                if (!stretch[i]) continue;
                float share = left * kids[i]->stretch_ratio() / ratio_sum;
                float mn = kids[i]->combined_minimum_size()[axis];
                if (share < mn) {
                    stretch[i] = false;
                    len[i] = mn;
                    fixed += mn;
                    changed = true;
                    break;
                }
                len[i] = share;
            }
        }
    }
    float used = sep * static_cast<float>(kids.size() - 1);
    for (float l : len) used += l;
    float pos = 0.0f;
    // Alignment matters only when no child asked to expand, since expanding children use up the
    // spare space. If the children overflow, CENTER and END give a negative start.
    if (!any_expand) {
        if (alignment_ == Alignment::CENTER) pos = std::floor((sz[axis] - used) * 0.5f);
        else if (alignment_ == Alignment::END) pos = sz[axis] - used;
    }
    for (std::size_t i = 0; i < kids.size(); ++i) {
        // Whole pixels, the rounding error carried on.
        float start = std::round(pos), end = std::round(pos + len[i]);
        Rect2 r;
        r.position[axis] = start;
        r.size[axis] = end - start;
        r.position[cross] = 0.0f;
        r.size[cross] = sz[cross];
        fit_child_in_rect(kids[i], r);
        pos += len[i] + sep;
    }
}

// ---------------------------------------------------------------- grid

void GridContainer::measure_(std::vector<float>& cols, std::vector<float>& rows) const {
    // Children fill the grid row by row, child i going to column i % columns and row i / columns.
    // Each column is as wide as its widest minimum and each row as tall as its tallest. The column
    // count is a divisor, so it must be at least 1.
    auto kids = sortable_children();
    int nc = columns_;
    // Rounds up so that a part-filled last row counts: 7 children in 3 columns give (7 + 2) / 3 =
    // 3 rows, and no children give none.
    int nr = static_cast<int>((kids.size() + static_cast<std::size_t>(nc) - 1) / static_cast<std::size_t>(nc));
    cols.assign(static_cast<std::size_t>(nc), 0.0f);
    rows.assign(static_cast<std::size_t>(nr), 0.0f);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        glm::vec2 m = kids[i]->combined_minimum_size();
        auto c = i % static_cast<std::size_t>(nc), r = i / static_cast<std::size_t>(nc);
        cols[c] = std::max(cols[c], m.x);
        rows[r] = std::max(rows[r], m.y);
    }
    // With fewer children than columns, the unused columns are dropped so that no separation is
    // counted for them.
    if (kids.size() < static_cast<std::size_t>(nc)) cols.resize(kids.size());
}

glm::vec2 GridContainer::get_minimum_size() const {
    std::vector<float> cols, rows;
    measure_(cols, rows);
    glm::vec2 out(0.0f);
    for (float c : cols) out.x += c;
    for (float r : rows) out.y += r;
    if (cols.size() > 1) out.x += static_cast<float>(get_theme_constant("h_separation")) * static_cast<float>(cols.size() - 1);
    if (rows.size() > 1) out.y += static_cast<float>(get_theme_constant("v_separation")) * static_cast<float>(rows.size() - 1);
    return out;
}

void GridContainer::layout_children_() {
    auto kids = sortable_children();
    if (kids.empty()) return;
    std::vector<float> cols, rows;
    measure_(cols, rows);
    const float hs = static_cast<float>(get_theme_constant("h_separation"));
    const float vs = static_cast<float>(get_theme_constant("v_separation"));
    std::vector<bool> col_exp(cols.size(), false), row_exp(rows.size(), false);
    // One expanding child is enough to make its whole column or row expand.
    for (std::size_t i = 0; i < kids.size(); ++i) {
        auto c = i % static_cast<std::size_t>(columns_), r = i / static_cast<std::size_t>(columns_);
        if (c < cols.size() && (kids[i]->size_flags_horizontal() & SIZE_EXPAND)) col_exp[c] = true;
        if (kids[i]->size_flags_vertical() & SIZE_EXPAND) row_exp[r] = true;
    }
    // Shares the spare length equally among the expanding tracks, on top of their minimums;
    // stretch ratios play no part here. Tracks of 50 and 80 in a total of 200, with only the
    // second expanding, become 50 and 150. Without spare length the minimums stay and the grid
    // overflows.
    auto spread = [](std::vector<float>& v, const std::vector<bool>& exp, float total) {
        float used = 0.0f;
        int n = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            used += v[i];
            if (exp[i]) ++n;
        }
        if (n == 0 || total <= used) return;
        float extra = (total - used) / static_cast<float>(n);
        for (std::size_t i = 0; i < v.size(); ++i)
            if (exp[i]) v[i] += extra;
    };
    // The totals passed exclude the separations, which are added back when the track starts are
    // summed below.
    spread(cols, col_exp, size().x - hs * static_cast<float>(cols.size() > 0 ? cols.size() - 1 : 0));
    spread(rows, row_exp, size().y - vs * static_cast<float>(rows.size() > 0 ? rows.size() - 1 : 0));
    std::vector<float> cx(cols.size()), ry(rows.size());
    float x = 0.0f, y = 0.0f;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        cx[i] = x;
        x += cols[i] + hs;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ry[i] = y;
        y += rows[i] + vs;
    }
    for (std::size_t i = 0; i < kids.size(); ++i) {
        auto c = i % static_cast<std::size_t>(columns_), r = i / static_cast<std::size_t>(columns_);
        fit_child_in_rect(kids[i], Rect2(std::round(cx[c]), std::round(ry[r]), std::round(cols[c]), std::round(rows[r])));
    }
}

// ---------------------------------------------------------------- margin, center

void MarginContainer::set_margins(float l, float t, float r, float b) {
    // Order is left, top, right, bottom; the minimum size and the layout both rely on 0 and 2
    // being horizontal, 1 and 3 vertical.
    m_[0] = l;
    m_[1] = t;
    m_[2] = r;
    m_[3] = b;
    queue_layout();
}

glm::vec2 MarginContainer::get_minimum_size() const {
    glm::vec2 out(0.0f);
    for (Control* c : sortable_children()) out = glm::max(out, c->combined_minimum_size());
    return out + glm::vec2(m_[0] + m_[2], m_[1] + m_[3]);
}

void MarginContainer::layout_children_() {
    // Margins larger than the container leave an empty rect, not a negative one. All children
    // share this rect, so several of them overlap.
    Rect2 r(glm::vec2(m_[0], m_[1]), glm::max(size() - glm::vec2(m_[0] + m_[2], m_[1] + m_[3]), glm::vec2(0.0f)));
    for (Control* c : sortable_children()) fit_child_in_rect(c, r);
}

glm::vec2 CenterContainer::get_minimum_size() const {
    glm::vec2 out(0.0f);
    for (Control* c : sortable_children()) out = glm::max(out, c->combined_minimum_size());
    return out;
}

// Size flags are ignored: each child gets exactly its minimum. One larger than the container
// sticks out on both sides, as a width of 31 in 20 starts at floor(-5.5) = -6.
void CenterContainer::layout_children_() {
    for (Control* c : sortable_children()) {
        glm::vec2 m = c->combined_minimum_size();
        c->place_(Rect2(glm::floor((size() - m) * 0.5f), m));
    }
}

// ---------------------------------------------------------------- panels

PanelContainer::PanelContainer(std::string name) : Container(std::move(name)) { set_mouse_filter(MouseFilter::STOP); }

glm::vec2 PanelContainer::get_minimum_size() const {
    glm::vec2 out(0.0f);
    for (Control* c : sortable_children()) out = glm::max(out, c->combined_minimum_size());
    // The padding added here is what content_rect takes off again in the layout, so both must read
    // the same style box. Without one, the children get the full size.
    if (StyleBoxPtr box = get_theme_stylebox("panel")) out += box->minimum_size();
    return out;
}

void PanelContainer::layout_children_() {
    Rect2 r(glm::vec2(0.0f), size());
    if (StyleBoxPtr box = get_theme_stylebox("panel")) r = box->content_rect(r);
    for (Control* c : sortable_children()) fit_child_in_rect(c, r);
}

void PanelContainer::draw(Canvas& canvas) {
    if (StyleBoxPtr box = get_theme_stylebox("panel")) box->draw(canvas, Rect2(glm::vec2(0.0f), size()));
}

void Panel::draw(Canvas& canvas) {
    if (StyleBoxPtr box = get_theme_stylebox("panel")) box->draw(canvas, Rect2(glm::vec2(0.0f), size()));
}

// ---------------------------------------------------------------- scroll bar

ScrollBar::ScrollBar(std::string name, bool vertical) : Range(std::move(name)), vertical_(vertical) {
    set_step(0.0);
}

// The bar is at least 12 pixels thick, or the track style's minimum plus 6 if that is more: a
// style 10 wide gives 16.
glm::vec2 ScrollBar::get_minimum_size() const {
    float thick = 12.0f;
    if (StyleBoxPtr s = get_theme_stylebox("scroll")) thick = std::max(thick, s->minimum_size()[vertical_ ? 0 : 1] + 6.0f);
    return vertical_ ? glm::vec2(thick, 24.0f) : glm::vec2(24.0f, thick);
}

// The grabber's length is to the bar as the page is to the whole range, and the ratio places it
// within the length left over. A 200 pixel bar over 0 to 1000 with a page of 250 gets a 50 pixel
// grabber with 150 pixels of travel. An empty range fills the bar.
Rect2 ScrollBar::grabber_rect() const {
    const int axis = vertical_ ? 1 : 0;
    float len = size()[axis];
    double span = max_value() - min_value();
    float glen = span > 0.0 ? static_cast<float>(page() / span) * len : len;
    // Keeps the grabber long enough to grab. The lower bound is itself capped at the bar's length,
    // because std::clamp needs its bounds in order.
    glen = std::clamp(glen, std::min(20.0f, len), len);
    float pos = static_cast<float>(ratio()) * (len - glen);
    Rect2 r(glm::vec2(0.0f), size());
    r.position[axis] = pos;
    r.size[axis] = glen;
    return r;
}

void ScrollBar::draw(Canvas& canvas) {
    if (StyleBoxPtr s = get_theme_stylebox("scroll")) s->draw(canvas, Rect2(glm::vec2(0.0f), size()));
    const char* state = dragging_ ? "grabber_pressed" : (is_hovered() ? "grabber_highlight" : "grabber");
    StyleBoxPtr g = get_theme_stylebox(state);
    // A theme without a style for the pressed or highlighted state falls back to the plain
    // grabber.
    if (!g) g = get_theme_stylebox("grabber");
    if (g) g->draw(canvas, grabber_rect().grown(-1.0f));
}

void ScrollBar::gui_input(InputEvent& ev) {
    const int axis = vertical_ ? 1 : 0;
    if (ev.is_mouse_button() && ev.button == MouseButton::LEFT) {
        if (ev.pressed) {
            Rect2 g = grabber_rect();
            if (g.has_point(ev.position)) {
                dragging_ = true;
                // The drag remembers where it began and the value at that moment. Each motion is
                // measured from there, so rounding doesn't build up from one event to the next.
                drag_from_ = ev.position[axis];
                drag_value_ = value();
            } else {
                // A click on the track moves by one page toward the pointer.
                set_value(value() + (ev.position[axis] < g.position[axis] ? -page() : page()));
            }
        } else {
            dragging_ = false;
        }
        accept_event();
    } else if (ev.is_mouse_motion() && dragging_) {
        float len = size()[axis] - grabber_rect().size[axis];
        // The grabber's travel stands for the range less one page. With 150 pixels of travel over
        // 0 to 1000 and a page of 250, moving 30 pixels changes the value by 30 / 150 * 750 = 150.
        // The max keeps the span from going negative when the page exceeds the range.
        double span = std::max(max_value() - page(), min_value()) - min_value();
        // A grabber that fills the bar has no travel, so the division is skipped and the value
        // stays.
        if (len > 0.0f) set_value(drag_value_ + (ev.position[axis] - drag_from_) / len * span);
        accept_event();
    }
}

// ---------------------------------------------------------------- scroll container

ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {
    set_clip_contents(true);
    set_mouse_filter(MouseFilter::STOP);
    vbar_ = make_child<ScrollBar>("_v_scroll", true);
    hbar_ = make_child<ScrollBar>("_h_scroll", false);
    // Marked internal so that sortable_children passes them over; otherwise they would be measured
    // and scrolled as content.
    vbar_->set_internal(true);
    hbar_->set_internal(true);
    vbar_->value_changed.connect(this, [this](double) { queue_layout(); });
    hbar_->value_changed.connect(this, [this](double) { queue_layout(); });
}

// The bars hold the scroll position; the content follows at the layout their signal queues.
void ScrollContainer::set_scroll_horizontal(float v) { hbar_->set_value(v); }
void ScrollContainer::set_scroll_vertical(float v) { vbar_->set_value(v); }

// An axis that can scroll asks nothing for its content, while a disabled one needs the content's
// full minimum. When the width can't scroll, room for an AUTO vertical bar is reserved in advance,
// so that its appearance doesn't squeeze the content below its minimum.
glm::vec2 ScrollContainer::get_minimum_size() const {
    glm::vec2 content(0.0f);
    for (Control* c : sortable_children()) content = glm::max(content, c->combined_minimum_size());
    glm::vec2 out(0.0f);
    if (h_mode_ == ScrollMode::DISABLED) out.x = content.x;
    if (v_mode_ == ScrollMode::DISABLED) out.y = content.y;
    if (v_mode_ == ScrollMode::ALWAYS || (v_mode_ == ScrollMode::AUTO && h_mode_ == ScrollMode::DISABLED))
        out.x += vbar_->combined_minimum_size().x;
    if (h_mode_ == ScrollMode::ALWAYS) out.y += hbar_->combined_minimum_size().y;
    return out;
}

void ScrollContainer::layout_children_() {
    auto kids = sortable_children();
    // The bars draw over the content.
    if (child_count() >= 2 && (child(child_count() - 2) != vbar_ || child(child_count() - 1) != hbar_)) {
        // Moving the vertical bar first leaves it second to last once the horizontal one follows,
        // which is the order the condition tests for.
        move_child(vbar_, child_count() - 1);
        move_child(hbar_, child_count() - 1);
    }
    glm::vec2 content(0.0f);
    for (Control* c : kids) content = glm::max(content, c->combined_minimum_size());
    glm::vec2 view = size();
    const float vw = vbar_->combined_minimum_size().x, hh = hbar_->combined_minimum_size().y;
    // Each bar takes room from the other axis, so the order matters: vertical first, then
    // horizontal against the narrowed view, then vertical once more.
    bool show_v = v_mode_ == ScrollMode::ALWAYS || (v_mode_ == ScrollMode::AUTO && content.y > view.y);
    if (show_v) view.x -= vw;
    bool show_h = h_mode_ == ScrollMode::ALWAYS || (h_mode_ == ScrollMode::AUTO && content.x > view.x);
    if (show_h) view.y -= hh;
    // The horizontal bar may have taken the height the content needed. With a 100x100 view, 12
    // pixel bars and content of 120x95, the height fits at first, but the horizontal bar leaves 88
    // and the vertical one is needed too. The horizontal bar is then already shown, so no further
    // check is required.
    if (!show_v && v_mode_ == ScrollMode::AUTO && content.y > view.y) {
        show_v = true;
        view.x -= vw;
    }
    view = glm::max(view, glm::vec2(0.0f));
    // Content is at least as large as the view, so expanding or filling children can use all of
    // it. On a disabled axis it is exactly the view.
    glm::vec2 csize = content;
    if (h_mode_ == ScrollMode::DISABLED || csize.x < view.x) csize.x = view.x;
    if (v_mode_ == ScrollMode::DISABLED || csize.y < view.y) csize.y = view.y;

    vbar_->set_max(csize.y);
    vbar_->set_page(view.y);
    hbar_->set_max(csize.x);
    hbar_->set_page(view.x);
    // Set without the signal, whose handler would queue another layout from within this one.
    if (v_mode_ == ScrollMode::DISABLED) vbar_->set_value_no_signal(0.0);
    if (h_mode_ == ScrollMode::DISABLED) hbar_->set_value_no_signal(0.0);

    vbar_->set_visible(show_v);
    hbar_->set_visible(show_h);
    // The bars aren't among the sortable children, so they are placed by hand. The vertical one
    // ends where the horizontal one begins, leaving the corner free.
    if (show_v) vbar_->place_(Rect2(size().x - vw, 0.0f, vw, view.y));
    if (show_h) hbar_->place_(Rect2(0.0f, size().y - hh, view.x, hh));
    // Scrolling by 40 puts the content's start at -40. Rounding keeps it on whole pixels even
    // though the bar's value may be fractional.
    glm::vec2 off(-std::round(static_cast<float>(hbar_->value())), -std::round(static_cast<float>(vbar_->value())));
    for (Control* c : kids) fit_child_in_rect(c, Rect2(off, csize));
}

void ScrollContainer::gui_input(InputEvent& ev) {
    if (!ev.is_mouse_button() || !ev.pressed) return;
    // A factor below 1 still scrolls by a full step.
    float step = wheel_step * std::max(ev.factor, 1.0f);
    bool v_ok = v_mode_ != ScrollMode::DISABLED, h_ok = h_mode_ != ScrollMode::DISABLED;
    double before_v = vbar_->value(), before_h = hbar_->value();
    switch (ev.button) {
        case MouseButton::WHEEL_UP:
            // Shift turns the vertical wheel into horizontal scrolling, and so does a disabled
            // vertical axis.
            if (v_ok && !ev.mods.shift) vbar_->set_value(before_v - step);
            else if (h_ok) hbar_->set_value(before_h - step);
            break;
        case MouseButton::WHEEL_DOWN:
            if (v_ok && !ev.mods.shift) vbar_->set_value(before_v + step);
            else if (h_ok) hbar_->set_value(before_h + step);
            break;
        case MouseButton::WHEEL_LEFT:
            if (h_ok) hbar_->set_value(before_h - step);
            break;
        case MouseButton::WHEEL_RIGHT:
            if (h_ok) hbar_->set_value(before_h + step);
            break;
        default: return;
    }
    // The event is accepted only if a bar really moved, so a wheel turn at the end of the range
    // stays unaccepted.
    if (vbar_->value() != before_v || hbar_->value() != before_h) accept_event();
}

void ScrollContainer::ensure_control_visible(Control* c) {
    if (!c || !is_ancestor_of(c)) return;
    // The rects read below depend on layout, so it is brought up to date first.
    if (Gui* g = gui()) g->layout();
    Rect2 mine = global_rect();
    Rect2 r = c->global_rect();
    // The page is the visible length without the bars, as set by the layout; before it is set, the
    // full size stands in.
    float view_h = vbar_->page() > 0 ? static_cast<float>(vbar_->page()) : mine.size.y;
    float view_w = hbar_->page() > 0 ? static_cast<float>(hbar_->page()) : mine.size.x;
    float dy = 0.0f, dx = 0.0f;
    // Scrolls by the smallest distance that brings the edge in. With a view from 0 to 100, a
    // control at 130 to 150 gives dy = 50. A start edge outside the view takes precedence over the
    // end edge, and a control already inside moves nothing.
    if (r.position.y < mine.position.y) dy = r.position.y - mine.position.y;
    else if (r.end().y > mine.position.y + view_h) dy = r.end().y - (mine.position.y + view_h);
    if (r.position.x < mine.position.x) dx = r.position.x - mine.position.x;
    else if (r.end().x > mine.position.x + view_w) dx = r.end().x - (mine.position.x + view_w);
    if (dy != 0.0f) vbar_->set_value(vbar_->value() + dy);
    if (dx != 0.0f) hbar_->set_value(hbar_->value() + dx);
}

}  // namespace virla
