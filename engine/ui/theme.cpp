/*
 * Keeps style items in one map per kind, keyed by control type and item name, and builds the
 * default look. Setters overwrite, getters report a missing item instead of inventing one, and
 * merge lays one theme over another. The default theme is filled through the same setters on first
 * use and then shared by its callers. Style boxes are held by pointer, so one box can serve
 * several keys, and a change to it shows under each of them.
 */
#include "engine/ui/theme.h"

namespace virla {

// Setting a key again replaces the old item. Kinds don't collide: "grabber" can be a style box and
// an icon for the same type.
void Theme::set_stylebox(const std::string& t, const std::string& n, StyleBoxPtr b) { boxes_[key_(t, n)] = std::move(b); }
void Theme::set_color(const std::string& t, const std::string& n, Color c) { colors_[key_(t, n)] = c; }
void Theme::set_constant(const std::string& t, const std::string& n, int v) { constants_[key_(t, n)] = v; }
void Theme::set_font_size(const std::string& t, const std::string& n, int s) { font_sizes_[key_(t, n)] = s; }
void Theme::set_font(const std::string& t, const std::string& n, FontPtr f) { fonts_[key_(t, n)] = std::move(f); }
void Theme::set_icon(const std::string& t, const std::string& n, TexturePtr i) { icons_[key_(t, n)] = std::move(i); }

// find leaves the map untouched when the key is absent, where operator[] would insert an entry. A
// stored null can't be told from a missing one.
StyleBoxPtr Theme::stylebox(const std::string& t, const std::string& n) const {
    auto it = boxes_.find(key_(t, n));
    return it == boxes_.end() ? nullptr : it->second;
}
// Any colour is a valid value, so absence is told by the return value. On false, *out is left as
// it was, which lets a caller set its fallback beforehand.
bool Theme::color(const std::string& t, const std::string& n, Color* out) const {
    auto it = colors_.find(key_(t, n));
    if (it == colors_.end()) return false;
    *out = it->second;
    return true;
}
// Zero counts as found here, so a constant set to 0 differs from one that was never set.
bool Theme::constant(const std::string& t, const std::string& n, int* out) const {
    auto it = constants_.find(key_(t, n));
    if (it == constants_.end()) return false;
    *out = it->second;
    return true;
}
bool Theme::font_size(const std::string& t, const std::string& n, int* out) const {
    auto it = font_sizes_.find(key_(t, n));
    if (it == font_sizes_.end()) return false;
    *out = it->second;
    return true;
}
FontPtr Theme::font(const std::string& t, const std::string& n) const {
    auto it = fonts_.find(key_(t, n));
    return it == fonts_.end() ? nullptr : it->second;
}
// make_default sets no icons, so the default theme as built gives null here, and a slider that
// finds no icon paints its circles.
TexturePtr Theme::icon(const std::string& t, const std::string& n) const {
    auto it = icons_.find(key_(t, n));
    return it == icons_.end() ? nullptr : it->second;
}

// Entries in `o` win and keys it lacks stay as they are. Only the pointers to style boxes are
// copied, so editing a merged box changes it in both themes; use duplicate() first to keep them
// apart.
void Theme::merge(const Theme& o) {
    for (auto& [k, v] : o.boxes_) boxes_[k] = v;
    for (auto& [k, v] : o.colors_) colors_[k] = v;
    for (auto& [k, v] : o.constants_) constants_[k] = v;
    for (auto& [k, v] : o.font_sizes_) font_sizes_[k] = v;
    for (auto& [k, v] : o.fonts_) fonts_[k] = v;
    for (auto& [k, v] : o.icons_) icons_[k] = v;
}

namespace {

// `margin` is always explicit: passing 0 means no padding at all, not the border width, since
// StyleBox::margin falls back only for negative values.
StyleBoxPtr box(Color bg, Color border, float radius, float bw, float margin, float shadow = 0.0f) {
    auto b = StyleBox::flat(bg);
    b->border_color = border;
    b->set_corner_radius_all(radius);
    b->set_border_width_all(bw);
    b->set_content_margin_all(margin);
    if (shadow > 0.0f) {
        // The shadow falls downward by half its size, so 6 gives an offset of 3. Without one,
        // shadow_size stays 0 and draw skips that pass.
        b->shadow_size = shadow;
        b->shadow_color = Color(0.0f, 0.0f, 0.0f, 0.25f);
        b->shadow_offset = glm::vec2(0.0f, shadow * 0.5f);
    }
    return b;
}

ThemePtr make_default() {
    auto t = std::make_shared<Theme>();
    const Color paper(0.969f, 0.933f, 0.839f, 0.97f), paper_dark(0.9f, 0.84f, 0.7f, 0.97f);
    const Color wood(0.69f, 0.553f, 0.353f, 1.0f), wood_dark(0.36f, 0.25f, 0.16f, 1.0f);
    const Color ink(0.29f, 0.22f, 0.149f, 1.0f), ink_soft(0.45f, 0.37f, 0.28f, 1.0f);
    const Color gold(0.95f, 0.78f, 0.38f, 1.0f);
    const Color gold_deep = color_darkened(gold, 0.2f);

    // Radius 10, border 3, margin 12, shadow 6. The margin is measured from the box's edge and so
    // includes the border, leaving 9 units between border and content.
    t->set_stylebox("Panel", "panel", box(paper, wood, 10, 3, 12, 6));
    t->set_stylebox("PanelContainer", "panel", box(paper, wood, 10, 3, 12, 6));
    t->set_stylebox("TooltipPanel", "panel", box(paper_dark, wood_dark, 6, 2, 8, 4));
    t->set_color("TooltipLabel", "font_color", ink);
    t->set_font_size("TooltipLabel", "font_size", 13);

    t->set_color("Label", "font_color", ink);
    t->set_color("RichTextLabel", "default_color", ink);

    const Color btn(0.85f, 0.74f, 0.55f, 1.0f), btn_hover(0.93f, 0.83f, 0.62f, 1.0f), btn_pressed(0.76f, 0.63f, 0.43f, 1.0f);
    // The button states share radius, border and margin, so changing state recolours the button
    // without moving its content.
    t->set_stylebox("Button", "normal", box(btn, wood_dark, 8, 2, 8, 2));
    t->set_stylebox("Button", "hover", box(btn_hover, gold_deep, 8, 2, 8, 2));
    t->set_stylebox("Button", "pressed", box(btn_pressed, wood_dark, 8, 2, 8, 2));
    t->set_stylebox("Button", "hover_pressed", box(btn_pressed, gold_deep, 8, 2, 8, 2));
    t->set_stylebox("Button", "disabled", box(Color(0.8f, 0.76f, 0.68f, 0.7f), Color(0.6f, 0.55f, 0.48f, 1.0f), 8, 2, 8, 2));
    // A ring only: the centre is off, and growing by 2 with a border of 2 puts the ring just
    // outside the control's rect. The radius is one more than the button's 8 to follow its
    // corners.
    auto focus = box(Color(0, 0, 0, 0), gold, 9, 2, 0);
    focus->draw_center = false;
    focus->set_expand_margin_all(2);
    t->set_stylebox("Button", "focus", focus);
    t->set_color("Button", "font_color", ink);
    t->set_color("Button", "font_disabled_color", ink_soft);

    auto flat_empty = StyleBox::empty();
    for (const char* s : {"normal", "hover", "pressed", "hover_pressed", "disabled"}) {
        auto e = StyleBox::empty();
        // Nothing is painted for these states, but the margin of 4 still counts in layout. Each
        // state gets its own box, so one can be changed alone.
        e->set_content_margin_all(4);
        t->set_stylebox("CheckBox", s, e);
    }
    t->set_stylebox("CheckBox", "box", box(Color(1.0f, 0.98f, 0.93f, 1.0f), wood, 4, 2, 0));
    t->set_color("CheckBox", "check_color", wood_dark);
    t->set_color("CheckBox", "font_color", ink);
    t->set_color("CheckBox", "font_disabled_color", ink_soft);
    // The same object as the button's focus box; an edit to either changes both.
    t->set_stylebox("CheckBox", "focus", focus);

    t->set_stylebox("PopupList", "panel", box(Color(1.0f, 0.98f, 0.93f, 0.99f), wood_dark, 6, 2, 4, 4));
    // With border width 0, draw takes its borderless path and the transparent border colour is
    // never used.
    t->set_stylebox("PopupList", "hover", box(Color(0.93f, 0.83f, 0.62f, 1.0f), Color(0, 0, 0, 0), 4, 0, 0));
    t->set_color("PopupList", "font_color", ink);
    t->set_stylebox("PopupMenu", "panel", box(Color(1.0f, 0.98f, 0.93f, 0.99f), wood_dark, 6, 2, 4, 4));
    t->set_stylebox("PopupMenu", "hover", box(Color(0.93f, 0.83f, 0.62f, 1.0f), Color(0, 0, 0, 0), 4, 0, 0));
    t->set_color("PopupMenu", "font_color", ink);
    // Same tint as ink_soft with a lower alpha, so disabled entries look fainter than headings.
    t->set_color("PopupMenu", "font_disabled_color", Color(ink_soft.r, ink_soft.g, ink_soft.b, 0.6f));
    t->set_color("PopupMenu", "heading_color", ink_soft);
    t->set_color("PopupMenu", "separator_color", Color(wood.r, wood.g, wood.b, 0.6f));

    t->set_stylebox("TabContainer", "panel", box(paper, wood, 6, 2, 8, 0));
    // Same fill and border as the panel, so the selected tab looks like part of it, while the
    // others use button colours.
    t->set_stylebox("TabContainer", "tab_selected", box(paper, wood, 6, 2, 0));
    t->set_stylebox("TabContainer", "tab_unselected", box(btn, wood_dark, 6, 2, 0));
    t->set_stylebox("TabContainer", "tab_hovered", box(btn_hover, gold_deep, 6, 2, 0));
    t->set_color("TabContainer", "font_selected_color", ink);
    t->set_color("TabContainer", "font_unselected_color", ink_soft);

    t->set_stylebox("LineEdit", "normal", box(Color(1.0f, 0.98f, 0.93f, 1.0f), wood, 6, 2, 8));
    // Only the border colour differs from "normal"; equal border and margin keep the text still
    // when focus arrives.
    t->set_stylebox("LineEdit", "focus", box(Color(1.0f, 0.98f, 0.93f, 1.0f), gold_deep, 6, 2, 8));
    t->set_stylebox("LineEdit", "read_only", box(Color(0.93f, 0.9f, 0.84f, 1.0f), wood, 6, 2, 8));
    t->set_color("LineEdit", "font_color", ink);
    t->set_color("LineEdit", "caret_color", ink);
    t->set_color("LineEdit", "placeholder_color", Color(ink_soft.r, ink_soft.g, ink_soft.b, 0.7f));
    t->set_color("LineEdit", "selection_color", Color(0.95f, 0.78f, 0.38f, 0.55f));
    t->set_color("TextEdit", "selection_color", Color(0.95f, 0.78f, 0.38f, 0.55f));

    // Made once outside the loop, so both scroll bar types share these two boxes. The highlight
    // and pressed boxes are made anew for each type.
    auto track = box(Color(0.85f, 0.78f, 0.63f, 0.6f), wood, 4, 0, 3);
    auto grab = box(wood, wood, 4, 0, 3);
    for (const char* type : {"VScrollBar", "HScrollBar"}) {
        t->set_stylebox(type, "scroll", track);
        t->set_stylebox(type, "grabber", grab);
        t->set_stylebox(type, "grabber_highlight", box(color_lightened(wood, 0.15f), wood, 4, 0, 3));
        t->set_stylebox(type, "grabber_pressed", box(color_darkened(wood, 0.1f), wood, 4, 0, 3));
    }
    // The type names must match what Slider::theme_type() returns, and the item names what
    // Slider::draw asks for.
    for (const char* type : {"HSlider", "VSlider"}) {
        t->set_stylebox(type, "slider", box(Color(0.85f, 0.78f, 0.63f, 1.0f), wood, 4, 1, 3));
        t->set_stylebox(type, "grabber_area", box(color_lightened(gold, 0.1f), color_darkened(gold, 0.35f), 4, 1, 3));
        t->set_color(type, "grabber_color", gold);
        t->set_color(type, "grabber_rim", wood_dark);
        // Radius 9 makes a slider at least 20 units across: twice the radius plus 2.
        t->set_constant(type, "grabber_radius", 9);
    }
    // Margin 2 with border 1 leaves a gap of one unit between the border and the fill, which
    // ProgressBar::draw places inside content_rect.
    t->set_stylebox("ProgressBar", "background", box(Color(0.2f, 0.15f, 0.1f, 0.6f), wood_dark, 5, 1, 2));
    t->set_stylebox("ProgressBar", "fill", box(gold, Color(0, 0, 0, 0), 4, 0, 0));
    t->set_color("ProgressBar", "font_color", Color(1.0f, 0.97f, 0.9f, 1.0f));

    auto title = box(wood_dark, color_darkened(gold, 0.35f), 8, 2, 0, 2);
    // Replaces the zero margin given above. In left, top, right, bottom order it adds 18 to the
    // width and 8 to the height.
    title->content_margin = {12, 4, 6, 4};
    t->set_stylebox("TitleBar", "panel", title);
    const Color title_text(1.0f, 0.9f, 0.62f, 1.0f), hud_outline(0.16f, 0.1f, 0.06f, 1.0f);
    t->set_color("TitleLabel", "font_color", title_text);
    t->set_color("TitleLabel", "font_outline_color", hud_outline);
    t->set_constant("TitleLabel", "outline_size", 3);
    t->set_font_size("TitleLabel", "font_size", 19);
    t->set_color("TitleHint", "font_color", color_darkened(gold, 0.15f));
    t->set_font_size("TitleHint", "font_size", 13);
    // The boxes are empty, "focus" included, so this button shows its state through font colours
    // alone. The margins widen it by 12 and add no height.
    for (const char* s : {"normal", "hover", "pressed", "hover_pressed", "disabled", "focus"}) {
        auto e = StyleBox::empty();
        e->content_margin = {6, 0, 6, 0};
        t->set_stylebox("TitleClose", s, e);
    }
    t->set_color("TitleClose", "font_color", title_text);
    t->set_color("TitleClose", "font_hover_color", Color(1.0f));
    t->set_color("TitleClose", "font_pressed_color", Color(1.0f));
    t->set_font_size("TitleClose", "font_size", 20);

    // Items are keyed by type, so the plain, vertical and horizontal containers each get their own
    // entry.
    t->set_constant("BoxContainer", "separation", 6);
    t->set_constant("VBoxContainer", "separation", 6);
    t->set_constant("HBoxContainer", "separation", 6);
    t->set_constant("GridContainer", "h_separation", 4);
    t->set_constant("GridContainer", "v_separation", 4);
    // These two match the default line_separation and table_separation of layout_rich_text; change
    // them together to keep labels and direct calls alike.
    t->set_constant("RichTextLabel", "line_separation", 2);
    t->set_constant("RichTextLabel", "table_h_separation", 10);
    t->set_color("RichTextLabel", "bullet_color", wood);
    (void)flat_empty;
    return t;
}

}  // namespace

// Built on the first call and kept until the program ends. Callers get the same object, not a
// copy, so a setter called on it changes the look for all who use it. For a variant, merge this
// into a new Theme and set items there.
std::shared_ptr<Theme> Theme::default_theme() {
    static ThemePtr t = make_default();
    return t;
}

}  // namespace virla
