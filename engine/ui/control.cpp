/*
 * Resolves control rects from anchors and offsets, maps points between a control and the
 * interface, and looks up theme items. The layout setters here store their value and raise one
 * shared counter; they lay nothing out themselves. Rects settle when update_layout_ walks down the
 * tree: a control fixes its own rect, gives a container the chance to place its children, then
 * descends. Point mapping and theme lookup go the other way, up the chain of parent controls.
 * Focus, hover and drag previews belong to the Gui, which may be absent, so each use of it is
 * guarded.
 */
#include "engine/ui/control.h"

#include <algorithm>
#include <vector>

#include "engine/ui/gui.h"

namespace virla {

namespace {
// One counter for all controls and layers: a reader compares it with the value it last saw, so a
// change anywhere makes the whole layout stale.
std::uint64_t g_layout_epoch = 1;
}

void Control::queue_layout() { ++g_layout_epoch; }
std::uint64_t Control::layout_epoch() { return g_layout_epoch; }

void CanvasLayer::set_layer(int layer) {
    layer_ = layer;
    Control::queue_layout();
}

// Raises the counter even when the flag does not change, unlike Control::set_visible.
void CanvasLayer::set_visible(bool on) {
    visible_ = on;
    Control::queue_layout();
}

Control::Control(std::string name) : Node(std::move(name)) {}
Control::~Control() = default;

void Control::enter_tree() { queue_layout(); }

// The Gui drops its references first, while the control still exists; without that it could keep
// pointing at a control that has left the tree.
void Control::exit_tree() {
    if (Gui* g = gui()) g->forget_(this);
    queue_layout();
}

// Null when the direct parent is a plain node or a 2D layer, so such a node ends every chain built
// on this call.
Control* Control::parent_control() const { return dynamic_cast<Control*>(parent()); }

Gui* Control::gui() const {
    if (Gui* g = Gui::for_tree(tree())) return g;
    return Gui::current();
}

// ---------------------------------------------------------------- layout

namespace {
// The size anchors are measured against right now. Top-level controls and those without a parent
// control use the viewport; with no Gui either, the size given to the last layout has to do.
glm::vec2 live_parent_size(const Control& c, glm::vec2 last) {
    if (!c.is_top_level())
        if (Control* p = c.parent_control()) return p->size();
    if (Gui* g = c.gui()) return g->viewport_size();
    return last;
}
}  // namespace

// With keep_offset the pixel offset stays and the edge moves. Without it the offset makes up for
// the new anchor and the edge stays: in a parent 200 wide, going from anchor 0 with offset 150 to
// anchor 1 gives 150 + (0 - 1) * 200 = -50, still at x = 150. The old anchor is needed for this,
// so it is overwritten last.
void Control::set_anchor(Side side, float value, bool keep_offset) {
    glm::vec2 ps = live_parent_size(*this, parent_size_);
    float extent = (side == SIDE_LEFT || side == SIDE_RIGHT) ? ps.x : ps.y;
    if (!keep_offset) offsets_[side] += (anchors_[side] - value) * extent;
    anchors_[side] = value;
    queue_layout();
}

void Control::set_offset(Side side, float value) {
    offsets_[side] = value;
    queue_layout();
}

namespace {
// Values are in the order left, top, right, bottom. Equal values on an axis pin the control to a
// point; 0 and 1 stretch it along the parent.
std::array<float, 4> preset_anchors(LayoutPreset p) {
    switch (p) {
        case LayoutPreset::TOP_LEFT: return {0, 0, 0, 0};
        case LayoutPreset::TOP_RIGHT: return {1, 0, 1, 0};
        case LayoutPreset::BOTTOM_LEFT: return {0, 1, 0, 1};
        case LayoutPreset::BOTTOM_RIGHT: return {1, 1, 1, 1};
        case LayoutPreset::CENTER_LEFT: return {0, 0.5f, 0, 0.5f};
        case LayoutPreset::CENTER_TOP: return {0.5f, 0, 0.5f, 0};
        case LayoutPreset::CENTER_RIGHT: return {1, 0.5f, 1, 0.5f};
        case LayoutPreset::CENTER_BOTTOM: return {0.5f, 1, 0.5f, 1};
        case LayoutPreset::CENTER: return {0.5f, 0.5f, 0.5f, 0.5f};
        case LayoutPreset::LEFT_WIDE: return {0, 0, 0, 1};
        case LayoutPreset::TOP_WIDE: return {0, 0, 1, 0};
        case LayoutPreset::RIGHT_WIDE: return {1, 0, 1, 1};
        case LayoutPreset::BOTTOM_WIDE: return {0, 1, 1, 1};
        case LayoutPreset::VCENTER_WIDE: return {0, 0.5f, 1, 0.5f};
        case LayoutPreset::HCENTER_WIDE: return {0.5f, 0, 0.5f, 1};
        case LayoutPreset::FULL_RECT: return {0, 0, 1, 1};
    }
    return {0, 0, 0, 0};
}
}  // namespace

void Control::set_anchors_preset(LayoutPreset preset) {
    anchors_ = preset_anchors(preset);
    queue_layout();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, float margin) {
    anchors_ = preset_anchors(preset);
    // A control that has not been laid out yet has no size, so each empty axis falls back to its
    // minimum.
    glm::vec2 sz = rect_.size;
    glm::vec2 mn = combined_minimum_size();
    if (sz.x <= 0) sz.x = mn.x;
    if (sz.y <= 0) sz.y = mn.y;
    for (int axis = 0; axis < 2; ++axis) {
        int lo = axis == 0 ? SIDE_LEFT : SIDE_TOP, hi = axis == 0 ? SIDE_RIGHT : SIDE_BOTTOM;
        float a0 = anchors_[lo], a1 = anchors_[hi], w = axis == 0 ? sz.x : sz.y;
        GrowDirection g = GrowDirection::END;
        // Each axis is settled by its own anchor pair. Comparing floats exactly works because the
        // anchors were just copied from the preset's constants. On a stretched axis the current
        // size plays no part.
        if (a0 != a1) {
            offsets_[lo] = margin;
            offsets_[hi] = -margin;
        } else if (a0 == 0.0f) {
            offsets_[lo] = margin;
            offsets_[hi] = margin + w;
        } else if (a0 == 1.0f) {
            // Pinned to the far edge: width 100 and margin 10 give offsets -110 and -10, so 690 to
            // 790 in a parent 800 wide. Growing towards BEGIN keeps the right edge at 790 if the
            // minimum later rises to 120; the left edge moves to 670.
            offsets_[lo] = -margin - w;
            offsets_[hi] = -margin;
            g = GrowDirection::BEGIN;
        } else {
            // Centred on the anchor point; the margin is not used here, and later growth is split
            // between both sides.
            offsets_[lo] = -w * 0.5f;
            offsets_[hi] = w * 0.5f;
            g = GrowDirection::BOTH;
        }
        (axis == 0 ? grow_h_ : grow_v_) = g;
    }
    queue_layout();
}

// The reverse of the sum in update_layout_: it keeps the anchors and picks offsets that give this
// rect for the present parent size. If the parent is resized later, the anchors decide how the
// rect follows.
void Control::offsets_from_rect_(const Rect2& r) {
    glm::vec2 ps = live_parent_size(*this, parent_size_);
    offsets_[SIDE_LEFT] = r.position.x - anchors_[SIDE_LEFT] * ps.x;
    offsets_[SIDE_TOP] = r.position.y - anchors_[SIDE_TOP] * ps.y;
    offsets_[SIDE_RIGHT] = r.end().x - anchors_[SIDE_RIGHT] * ps.x;
    offsets_[SIDE_BOTTOM] = r.end().y - anchors_[SIDE_BOTTOM] * ps.y;
}

// The rect is changed at once, so position() is right before the next layout; the offsets make
// that layout arrive at the same place.
void Control::set_position(glm::vec2 p) {
    rect_.position = p;
    offsets_from_rect_(rect_);
    queue_layout();
}

void Control::set_size(glm::vec2 s) {
    // A request below the minimum is raised on each axis alone: 50 x 30 with a minimum of 80 x 20
    // becomes 80 x 30.
    rect_.size = glm::max(s, combined_minimum_size());
    offsets_from_rect_(rect_);
    queue_layout();
}

void Control::set_custom_minimum_size(glm::vec2 s) {
    custom_min_ = s;
    queue_layout();
}

// Shifts the origin so that the pivot stays put under scaling: position 10, pivot 50 and scale 2
// give origin -40, and the pivot lands on -40 + 2 * 50 = 60, as it does unscaled. Rotation is left
// out and handled by the point mappings below.
Xform2 Control::local_xform() const {
    return Xform2{rect_.position + pivot_ * (glm::vec2(1.0f) - scale_), scale_};
}

Xform2 Control::global_xform() const {
    Xform2 xf = local_xform();
    const Control* c = this;
    while (!c->top_level_) {
        Control* p = c->parent_control();
        if (!p) break;
        // The parent goes on the left because its transform is applied after the child's. The walk
        // ends at a top-level control, whose position is already relative to the screen.
        xf = p->local_xform() * xf;
        c = p;
    }
    return xf;
}

namespace {
// The controls from the top of this one's chain (its top-level control or root) down to it.
std::vector<const Control*> chain_of(const Control* c) {
    std::vector<const Control*> chain{c};
    while (!c->is_top_level()) {
        const Control* p = c->parent_control();
        if (!p) break;
        chain.push_back(p);
        c = p;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}
}  // namespace

// Undoes the turns from the outermost control inwards. Each pivot is computed without turns, so it
// only fits the point once every turn above it has been undone; after the last one, a plain
// inverse of the scale and offset remains.
glm::vec2 Control::global_to_local(glm::vec2 p) const {
    Xform2 xf;
    for (const Control* c : chain_of(this)) {
        xf = xf * c->local_xform();
        if (c->rotation_ != 0.0f) p = Turn2::about(xf.apply(c->pivot_), -c->rotation_).apply(p);
    }
    return xf.inverse(p);
}

glm::vec2 Control::local_to_global(glm::vec2 p) const {
    const std::vector<const Control*> chain = chain_of(this);
    std::vector<Xform2> xfs;
    Xform2 xf;
    // Keeps the transform of every level, since the turns below need each control's own pivot on
    // the interface.
    for (const Control* c : chain) xfs.push_back(xf = xf * c->local_xform());
    p = xf.apply(p);
    // Innermost turn first, the exact reverse of global_to_local. The decrement sits in the
    // condition because the index is unsigned and could not go below zero.
    for (std::size_t i = chain.size(); i-- > 0;)
        if (chain[i]->rotation_ != 0.0f) p = Turn2::about(xfs[i].apply(chain[i]->pivot_), chain[i]->rotation_).apply(p);
    return p;
}

glm::vec2 Control::global_position() const { return global_xform().apply(glm::vec2(0.0f)); }

Rect2 Control::global_rect() const { return global_xform().apply(Rect2(glm::vec2(0.0f), rect_.size)); }

void Control::set_global_position(glm::vec2 p) {
    glm::vec2 parent_origin(0.0f);
    if (!top_level_)
        if (Control* par = parent_control()) parent_origin = par->global_xform().apply(glm::vec2(0.0f));
    set_position(p - parent_origin);
}

void Control::set_top_level(bool on) {
    top_level_ = on;
    queue_layout();
}

// Replaces whatever anchors the child had with a fixed rect, so anchors set on a container's child
// do not survive its placement. The signal comes after the rect is stored, so listeners read the
// new size.
void Control::place_(const Rect2& r) {
    anchors_ = {0, 0, 0, 0};
    offsets_ = {r.position.x, r.position.y, r.end().x, r.end().y};
    bool resized_now = rect_.size != r.size;
    rect_ = r;
    if (resized_now) resized.emit();
}

// A placed control keeps the rect its container gave it and only passes the layout on. Otherwise
// the rect is computed from the anchors and raised to the minimum size.
void Control::update_layout_(glm::vec2 parent_size, bool placed) {
    parent_size_ = parent_size;
    if (!placed) {
        Rect2 r;
        float l = anchors_[SIDE_LEFT] * parent_size.x + offsets_[SIDE_LEFT];
        float t = anchors_[SIDE_TOP] * parent_size.y + offsets_[SIDE_TOP];
        float rr = anchors_[SIDE_RIGHT] * parent_size.x + offsets_[SIDE_RIGHT];
        float b = anchors_[SIDE_BOTTOM] * parent_size.y + offsets_[SIDE_BOTTOM];
        r.position = glm::vec2(l, t);
        r.size = glm::vec2(rr - l, b - t);
        glm::vec2 mn = combined_minimum_size();
        // The grow direction chooses which edge gives way: at width 100 with a minimum of 120, END
        // keeps the left edge, BEGIN moves it 20 to the left and BOTH moves it 10.
        if (r.size.x < mn.x) {
            float d = mn.x - r.size.x;
            if (grow_h_ == GrowDirection::BEGIN) r.position.x -= d;
            else if (grow_h_ == GrowDirection::BOTH) r.position.x -= d * 0.5f;
            r.size.x = mn.x;
        }
        if (r.size.y < mn.y) {
            float d = mn.y - r.size.y;
            if (grow_v_ == GrowDirection::BEGIN) r.position.y -= d;
            else if (grow_v_ == GrowDirection::BOTH) r.position.y -= d * 0.5f;
            r.size.y = mn.y;
        }
        bool resized_now = rect_.size != r.size;
        rect_ = r;
        if (resized_now) resized.emit();
    }
    // Must run after this rect is final and before the loop, because the children marked as placed
    // below rely on the rects set here.
    layout_children_();
    for (const auto& ch : children()) {
        auto* c = dynamic_cast<Control*>(ch.get());
        // Top-level children are not measured against this parent, so they are skipped. Hidden
        // children are still visited.
        if (!c || c->top_level_) continue;
        // Internal children of a container, such as scroll bars, are not marked as placed and so
        // follow their own anchors.
        c->update_layout_(rect_.size, places_children_() && !c->internal_);
    }
}

// ---------------------------------------------------------------- visibility, input, focus

void Control::set_visible(bool on) {
    if (visible_ == on) return;
    visible_ = on;
    queue_layout();
    // The flag is already off when the Gui hears of it, and listeners are told last, once both are
    // up to date.
    if (!on)
        if (Gui* g = gui()) g->hidden_(this);
    visibility_changed.emit();
}

bool Control::is_visible_in_tree() const {
    // Walks plain nodes too, not just parent controls, so a 2D layer counts. It does not stop at
    // top-level controls: a hidden parent hides them as well.
    for (const Node* n = this; n; n = n->parent()) {
        if (auto* c = dynamic_cast<const Control*>(n)) {
            if (!c->visible_) return false;
        } else if (auto* l = dynamic_cast<const CanvasLayer*>(n)) {
            if (!l->is_visible()) return false;
        }
    }
    return true;
}

void Control::accept_event() {
    if (Gui* g = gui()) g->accept_event();
}

bool Control::is_hovered() const {
    Gui* g = gui();
    return g && g->hovered() == this;
}

bool Control::has_focus() const {
    Gui* g = gui();
    return g && g->focus_owner() == this;
}

void Control::grab_focus() {
    if (focus_mode_ == FocusMode::NONE) return;
    if (Gui* g = gui()) g->set_focus(this);
}

// Checks the owner first, so that a control cannot take the focus away from another one.
void Control::release_focus() {
    if (Gui* g = gui())
        if (g->focus_owner() == this) g->set_focus(nullptr);
}

void Control::set_drag_preview(std::unique_ptr<Control> preview) {
    if (Gui* g = gui()) g->set_drag_preview(std::move(preview));
}

// ---------------------------------------------------------------- theme

ThemePtr Control::effective_theme() const {
    for (const Control* c = this; c; c = c->parent_control())
        if (c->theme_) return c->theme_;
    Gui* g = gui();
    return g ? g->theme : nullptr;
}

namespace {
// Tries f on each theme from the nearest control outwards, then the Gui's, then the default, until
// f returns true. The variation comes before the type within one theme only, so a plain type entry
// in a near theme wins over a variation entry in a farther one.
template <class F>
bool theme_chain(const Control& self, const std::string& variation, const std::string& type, F&& f) {
    auto try_theme = [&](const Theme& t) {
        if (!variation.empty() && f(t, variation)) return true;
        return f(t, type);
    };
    for (const Control* c = &self; c; c = c->parent_control())
        if (c->theme() && try_theme(*c->theme())) return true;
    if (Gui* g = self.gui())
        if (g->theme && try_theme(*g->theme)) return true;
    return try_theme(*Theme::default_theme());
}
}  // namespace

StyleBoxPtr Control::get_theme_stylebox(const std::string& name, const std::string& type) const {
    // Overrides are keyed by name alone, so one wins whatever type is asked for. With no entry
    // anywhere the result is null.
    auto it = box_over_.find(name);
    if (it != box_over_.end()) return it->second;
    StyleBoxPtr out;
    theme_chain(*this, variation_, type.empty() ? theme_type() : type, [&](const Theme& t, const std::string& ty) {
        out = t.stylebox(ty, name);
        return out != nullptr;
    });
    return out;
}

Color Control::get_theme_color(const std::string& name, const std::string& type) const {
    auto it = color_over_.find(name);
    if (it != color_over_.end()) return it->second;
    // Stays as it is when no theme has the colour; find_theme_color tells that case apart.
    Color out(1.0f);
    theme_chain(*this, variation_, type.empty() ? theme_type() : type,
                [&](const Theme& t, const std::string& ty) { return t.color(ty, name, &out); });
    return out;
}

bool Control::find_theme_color(const std::string& name, Color* out, const std::string& type) const {
    auto it = color_over_.find(name);
    if (it != color_over_.end()) {
        *out = it->second;
        return true;
    }
    return theme_chain(*this, variation_, type.empty() ? theme_type() : type,
                       [&](const Theme& t, const std::string& ty) { return t.color(ty, name, out); });
}

int Control::get_theme_constant(const std::string& name, const std::string& type) const {
    auto it = const_over_.find(name);
    if (it != const_over_.end()) return it->second;
    // A missing constant reads as 0, the same as one stored as 0.
    int out = 0;
    theme_chain(*this, variation_, type.empty() ? theme_type() : type,
                [&](const Theme& t, const std::string& ty) { return t.constant(ty, name, &out); });
    return out;
}

int Control::get_theme_font_size(const std::string& name, const std::string& type) const {
    auto it = size_over_.find(name);
    if (it != size_over_.end()) return it->second;
    int out = 0;
    if (theme_chain(*this, variation_, type.empty() ? theme_type() : type,
                    [&](const Theme& t, const std::string& ty) { return t.font_size(ty, name, &out); }))
        return out;
    // No theme has an entry by that name, so the nearest theme's general size is used, or the
    // default theme's when there is no nearer one.
    ThemePtr t = effective_theme();
    return t ? t->default_font_size : Theme::default_theme()->default_font_size;
}

FontPtr Control::get_theme_font(const std::string& name, const std::string& type) const {
    auto it = font_over_.find(name);
    if (it != font_over_.end()) return it->second;
    FontPtr out;
    if (theme_chain(*this, variation_, type.empty() ? theme_type() : type, [&](const Theme& t, const std::string& ty) {
            out = t.font(ty, name);
            return out != nullptr;
        }))
        return out;
    // Same fallback as for the size, with one more step: a theme may carry no default font, and
    // then the regular built-in one is used.
    ThemePtr t = effective_theme();
    if (t && t->default_font) return t->default_font;
    return Fonts::get(Fonts::REGULAR);
}

TexturePtr Control::get_theme_icon(const std::string& name, const std::string& type) const {
    auto it = icon_over_.find(name);
    if (it != icon_over_.end()) return it->second;
    TexturePtr out;
    theme_chain(*this, variation_, type.empty() ? theme_type() : type, [&](const Theme& t, const std::string& ty) {
        out = t.icon(ty, name);
        return out != nullptr;
    });
    return out;
}

// Style boxes, constants and fonts can change minimum sizes, so adding one asks for a new layout.
void Control::add_theme_stylebox_override(const std::string& name, StyleBoxPtr box) {
    box_over_[name] = std::move(box);
    queue_layout();
}
void Control::add_theme_constant_override(const std::string& name, int v) {
    const_over_[name] = v;
    queue_layout();
}
void Control::add_theme_font_size_override(const std::string& name, int size) {
    size_over_[name] = size;
    queue_layout();
}
void Control::add_theme_font_override(const std::string& name, FontPtr font) {
    font_over_[name] = std::move(font);
    queue_layout();
}
// Clears only this control's own overrides; its theme and type variation stay in force.
void Control::remove_theme_overrides() {
    box_over_.clear();
    color_over_.clear();
    const_over_.clear();
    size_over_.clear();
    font_over_.clear();
    icon_over_.clear();
    queue_layout();
}

}  // namespace virla
