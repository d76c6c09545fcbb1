/*
 * Provides a pop-up list of rows and a container that shows one page under a row of tabs. The menu
 * keeps its rows in one list, and measuring, hit testing and drawing each walk it with
 * row_height_, so a change of row height belongs there. The tab container stores no pages: it
 * filters its children anew through pages_ and keeps just an index and the titles. Its drawing and
 * hit testing share tab_rect.
 */
#include "engine/ui/popup_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/style_box.h"

namespace virla {

// ---------------------------------------------------------------- popup menu

namespace {
constexpr float SEPARATOR_HEIGHT = 9.0f;
constexpr float TEXT_INSET = 10.0f;
}  // namespace

PopupMenu::PopupMenu(std::string name) : Control(std::move(name)) {
    set_top_level(true);
    set_layer_override(1024);
    set_mouse_filter(MouseFilter::STOP);
    hide();
    // was_open_ pairs each closed with an earlier showing, so hiding a menu that was not open
    // stays silent. Since the signal hangs on visibility, closed comes out whichever way the menu
    // was hidden.
    visibility_changed.connect(this, [this] {
        if (is_visible()) {
            was_open_ = true;
        } else if (was_open_) {
            was_open_ = false;
            hover_ = -1;
            closed.emit();
        }
    });
}

void PopupMenu::add_(Item item) {
    items_.push_back(std::move(item));
    queue_layout();
}

void PopupMenu::add_item(const std::string& text, int id) {
    // The size is read before the row is added, so it equals the new row's index. Headings and
    // separators count: after one heading and one item, the next item gets id 2.
    add_(Item{text, id < 0 ? static_cast<int>(items_.size()) : id, Kind::ITEM, false});
}

// Headings and separators are stored as disabled, which is what makes is_item_selectable refuse
// them.
void PopupMenu::add_heading(const std::string& text) { add_(Item{text, -1, Kind::HEADING, true}); }

void PopupMenu::add_separator() { add_(Item{"", -1, Kind::SEPARATOR, true}); }

void PopupMenu::clear() {
    items_.clear();
    hover_ = -1;
    queue_layout();
}

int PopupMenu::item_index(int id) const {
    // With duplicate ids the first row wins. The kind test keeps a search for -1 from finding a
    // heading or separator.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].kind == Kind::ITEM && items_[i].id == id) return static_cast<int>(i);
    return -1;
}

void PopupMenu::set_item_disabled(int index, bool disabled) {
    // Rows of other kinds are refused, since enabling a heading would make it selectable.
    if (index < 0 || index >= item_count() || items_[static_cast<std::size_t>(index)].kind != Kind::ITEM) return;
    items_[static_cast<std::size_t>(index)].disabled = disabled;
}

bool PopupMenu::is_item_selectable(int index) const {
    return index >= 0 && index < item_count() && !items_[static_cast<std::size_t>(index)].disabled;
}

float PopupMenu::row_height_(const Item& item) const {
    if (item.kind == Kind::SEPARATOR) return SEPARATOR_HEIGHT;
    FontPtr f = get_theme_font();
    return std::ceil(f->height(get_theme_font_size()) + 10.0f);
}

glm::vec2 PopupMenu::get_minimum_size() const {
    FontPtr f = get_theme_font();
    const int fs = get_theme_font_size();
    float w = 0.0f, h = 0.0f;
    for (const Item& it : items_) {
        w = std::max(w, f->text_width(it.text, fs));
        h += row_height_(it);
    }
    StyleBoxPtr p = get_theme_stylebox("panel");
    const glm::vec2 m = p ? p->minimum_size() : glm::vec2(0.0f);
    // The insets leave room on both sides of the widest text; draw starts item text one TEXT_INSET
    // in from the left.
    return glm::ceil(glm::vec2(w + 2.0f * TEXT_INSET + 4.0f, h) + m);
}

int PopupMenu::item_at(glm::vec2 local) const {
    if (local.x < 0 || local.x >= size().x) return -1;
    StyleBoxPtr p = get_theme_stylebox("panel");
    float y = p ? p->margin(SIDE_TOP) : 0.0f;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const float h = row_height_(items_[i]);
        // The lower edge belongs to the next row. With no panel, a 28 pixel heading followed by a
        // separator puts y = 28 on row 1 and y = 37 on row 2.
        if (local.y >= y && local.y < y + h) return static_cast<int>(i);
        y += h;
    }
    return -1;
}

void PopupMenu::popup_at(glm::vec2 at) {
    const glm::vec2 sz = combined_minimum_size();
    if (Gui* gu = gui()) {
        const glm::vec2 vp = gu->viewport_size();
        // A menu 200 wide asked to open at x = 700 in a viewport of 800 moves to 600. The inner
        // max keeps the upper bound from dropping below 0, which std::clamp does not allow; a menu
        // larger than the viewport starts at 0.
        at.x = std::clamp(at.x, 0.0f, std::max(vp.x - sz.x, 0.0f));
        at.y = std::clamp(at.y, 0.0f, std::max(vp.y - sz.y, 0.0f));
    }
    if (Control* owner = parent_control()) set_theme(owner->effective_theme());
    set_position(at);
    set_size(sz);
    // The row highlighted during the last opening must not show when the menu opens again.
    hover_ = -1;
    if (Gui* gu = gui()) {
        gu->open_popup(this);
    } else {
        show();
    }
}

void PopupMenu::draw(Canvas& canvas) {
    const Rect2 r(glm::vec2(0.0f), size());
    StyleBoxPtr p = get_theme_stylebox("panel");
    if (p) p->draw(canvas, r);
    const Rect2 c = p ? p->content_rect(r) : r;
    FontPtr f = get_theme_font();
    const int fs = get_theme_font_size();
    float y = c.position.y;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        const float h = row_height_(it);
        const Rect2 row(c.position.x, y, c.size.x, h);
        y += h;
        if (it.kind == Kind::SEPARATOR) {
            // Puts the line on a half pixel: a row at y = 28 has its middle at 32.5, floored to 32
            // and moved to 32.5.
            const float mid = std::floor(row.position.y + h * 0.5f) + 0.5f;
            canvas.draw_line({row.position.x + 4.0f, mid}, {row.end().x - 4.0f, mid}, get_theme_color("separator_color"));
            continue;
        }
        if (static_cast<int>(i) == hover_ && !it.disabled)
            if (StyleBoxPtr hv = get_theme_stylebox("hover")) hv->draw(canvas, row);
        // The heading test comes first because headings are disabled too and would otherwise get
        // the disabled colour.
        const Color col = it.kind == Kind::HEADING ? get_theme_color("heading_color")
                          : it.disabled            ? get_theme_color("font_disabled_color")
                                                   : get_theme_color("font_color");
        const float tw = f->text_width(it.text, fs);
        const float x = it.kind == Kind::HEADING ? row.position.x + std::floor((row.size.x - tw) * 0.5f) : row.position.x + TEXT_INSET;
        // draw_string is given a baseline: the text is centred by its height, then lowered by the
        // ascent.
        canvas.draw_string(*f, {x, row.position.y + std::floor((h - f->height(fs)) * 0.5f) + f->ascent(fs)}, it.text, fs, col);
    }
}

void PopupMenu::gui_input(InputEvent& ev) {
    if (ev.is_mouse_motion()) {
        const int i = item_at(ev.position);
        hover_ = is_item_selectable(i) ? i : -1;
        accept_event();
    } else if (ev.is_mouse_button() && ev.button == MouseButton::LEFT) {
        // The choice is made on release; the press is accepted but picks nothing. A release over a
        // heading, a separator or a disabled item leaves the menu open.
        if (!ev.pressed) {
            const int i = item_at(ev.position);
            if (is_item_selectable(i)) {
                // The id is copied first, because a handler of closed may clear the rows.
                const int id = items_[static_cast<std::size_t>(i)].id;
                // Handlers of closed or id_pressed may destroy the menu, so the reference is
                // tested before each of the two signals below.
                WeakRef<Control> self(this);
                if (Gui* gu = gui()) gu->close_popups();
                // Covers a menu without a Gui. If close_popups has hidden it already, was_open_ is
                // false and closed is not sent twice. The menu is hidden before the choice is
                // announced, so a handler may open it again.
                hide();
                if (self.valid()) id_pressed.emit(id);
                if (self.valid()) index_pressed.emit(i);
            }
        }
        accept_event();
    }
}

// ---------------------------------------------------------------- tab container

namespace {
constexpr float TAB_PAD_X = 12.0f;
constexpr float TAB_PAD_Y = 6.0f;
constexpr float TAB_GAP = 2.0f;
}  // namespace

TabContainer::TabContainer(std::string name) : Container(std::move(name)) {
    set_mouse_filter(MouseFilter::STOP);
    set_focus_mode(FocusMode::NONE);
    // A new page arrives with its own visibility; applying the current index again hides it unless
    // it is the current one.
    child_entered.connect(this, [this](Node*) {
        set_current_tab(current_);
        queue_layout();
    });
    child_exiting.connect(this, [](Node*) { queue_layout(); });
}

std::vector<Control*> TabContainer::pages_() const {
    std::vector<Control*> out;
    for (const auto& c : children()) {
        auto* ctl = dynamic_cast<Control*>(c.get());
        // Internal and top-level children, such as a PopupMenu, are not pages. Page indices
        // therefore can differ from child indices.
        if (ctl && !ctl->is_internal() && !ctl->is_top_level()) out.push_back(ctl);
    }
    return out;
}

void TabContainer::set_current_tab(int index) {
    const auto pages = pages_();
    const int n = static_cast<int>(pages.size());
    // With three pages, 7 becomes 2. No pages is handled apart, because the upper bound would be
    // -1, below the lower one.
    index = n == 0 ? 0 : std::clamp(index, 0, n - 1);
    const bool changed = index != current_;
    current_ = index;
    for (int i = 0; i < n; ++i) pages[static_cast<std::size_t>(i)]->set_visible(i == current_);
    queue_layout();
    // Sent last, so handlers find the new index and page visibility in place. It compares clamped
    // indices: asking for 7 while on the last page emits nothing.
    if (changed && n > 0) tab_changed.emit(current_);
}

Control* TabContainer::current_page() const {
    const auto pages = pages_();
    // Null when there are no pages, or when removals have left the index past the last one.
    return current_ < static_cast<int>(pages.size()) ? pages[static_cast<std::size_t>(current_)] : nullptr;
}

void TabContainer::set_tab_title(int index, const std::string& title) {
    if (index < 0) return;
    // Titles may be set before their pages exist. Setting title 2 first leaves 0 and 1 empty, and
    // tab_title reads an empty entry as the page's name. Titles belong to positions, not pages.
    if (static_cast<int>(titles_.size()) <= index) titles_.resize(static_cast<std::size_t>(index) + 1);
    titles_[static_cast<std::size_t>(index)] = title;
    queue_layout();
}

std::string TabContainer::tab_title(int index) const {
    if (index >= 0 && index < static_cast<int>(titles_.size()) && !titles_[static_cast<std::size_t>(index)].empty())
        return titles_[static_cast<std::size_t>(index)];
    const auto pages = pages_();
    return index >= 0 && index < static_cast<int>(pages.size()) ? pages[static_cast<std::size_t>(index)]->name() : "";
}

float TabContainer::bar_height_() const {
    return std::ceil(get_theme_font()->height(get_theme_font_size()) + 2.0f * TAB_PAD_Y);
}

float TabContainer::tab_width_(int index) const {
    return std::ceil(get_theme_font()->text_width(tab_title(index), get_theme_font_size()) + 2.0f * TAB_PAD_X);
}

Rect2 TabContainer::tab_rect(int index) const {
    float x = 0.0f;
    // Widths of 60 and 80 put tab 2 at 60 + 2 + 80 + 2 = 144. The gaps belong to no tab, so tab_at
    // gives -1 there.
    for (int i = 0; i < index; ++i) x += tab_width_(i) + TAB_GAP;
    return Rect2(x, 0.0f, tab_width_(index), bar_height_());
}

int TabContainer::tab_at(glm::vec2 local) const {
    for (int i = 0; i < tab_count(); ++i)
        if (tab_rect(i).has_point(local)) return i;
    return -1;
}

glm::vec2 TabContainer::get_minimum_size() const {
    glm::vec2 page(0.0f);
    // Hidden pages are measured too, so the container asks for room for its largest page,
    // whichever tab is chosen.
    for (Control* c : pages_()) page = glm::max(page, c->combined_minimum_size());
    if (StyleBoxPtr box = get_theme_stylebox("panel")) page += box->minimum_size();
    float tabs = 0.0f;
    for (int i = 0; i < tab_count(); ++i) tabs += tab_width_(i) + (i > 0 ? TAB_GAP : 0.0f);
    return glm::vec2(std::max(page.x, tabs), page.y + bar_height_());
}

void TabContainer::layout_children_() {
    const float bar = bar_height_();
    Rect2 r(0.0f, bar, size().x, std::max(size().y - bar, 0.0f));
    if (StyleBoxPtr box = get_theme_stylebox("panel")) r = box->content_rect(r);
    const auto pages = pages_();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Pages may have come or gone since the last choice, so visibility is set again here; the
        // hidden ones get no rect.
        pages[i]->set_visible(static_cast<int>(i) == current_);
        if (static_cast<int>(i) == current_) fit_child_in_rect(pages[i], r);
    }
}

void TabContainer::draw(Canvas& canvas) {
    const float bar = bar_height_();
    if (StyleBoxPtr box = get_theme_stylebox("panel"))
        box->draw(canvas, Rect2(0.0f, bar, size().x, std::max(size().y - bar, 0.0f)));
    FontPtr f = get_theme_font();
    const int fs = get_theme_font_size();
    for (int i = 0; i < tab_count(); ++i) {
        const Rect2 t = tab_rect(i);
        const bool on = i == current_;
        // Selected wins over hovered when the pointer is on the current tab.
        StyleBoxPtr s = get_theme_stylebox(on ? "tab_selected" : (i == hover_ ? "tab_hovered" : "tab_unselected"));
        if (s) s->draw(canvas, t);
        const Color col = get_theme_color(on ? "font_selected_color" : "font_unselected_color");
        canvas.draw_string(*f, {t.position.x + TAB_PAD_X, t.position.y + TAB_PAD_Y + f->ascent(fs)}, tab_title(i), fs, col);
    }
}

void TabContainer::gui_input(InputEvent& ev) {
    if (ev.is_mouse_motion()) {
        // Motion isn't accepted, nor is a press beside the tabs. Unlike the menu, a tab reacts to
        // the press.
        hover_ = tab_at(ev.position);
    } else if (ev.is_mouse_button() && ev.button == MouseButton::LEFT && ev.pressed) {
        const int i = tab_at(ev.position);
        if (i >= 0) {
            set_current_tab(i);
            accept_event();
        }
    }
}

}  // namespace virla
