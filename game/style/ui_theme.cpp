/*
 * Builds the look shared by the windows and the HUD, and also reads the launch arguments. panel()
 * makes the basic framed box; the button, field and scroll boxes adjust it, and theme() files them
 * under control types and states for window_panel() to put on a window's root. slot() paints its
 * own texture and shares the result through a cache, so its boxes, unlike those of panel(), must
 * not be altered by one user. The argument functions share one stored command line, which is read
 * from the system on first need unless set_command_line() came before.
 */
#include "game/style/ui_theme.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <tuple>

#include "engine/render/nodes.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/services/i18n.h"
#include "game/services/sfx.h"
#include "game/services/touch_input.h"

namespace virla {

// The common colour has the same values as INK, so common items read like ordinary text.
// RARITY_BORDER is a separate, mostly brighter set for frames.
const std::map<std::string, Color> UiTheme::RARITY = {
    {"common", Color(0.29f, 0.22f, 0.149f, 1.0f)},
    {"magic", Color(0.25f, 0.45f, 0.95f, 1.0f)},
    {"rare", Color(0.85f, 0.6f, 0.1f, 1.0f)},
    {"legendary", Color(0.9f, 0.38f, 0.0f, 1.0f)},
};

const std::map<std::string, Color> UiTheme::RARITY_BORDER = {
    {"common", Color(0.58f, 0.45f, 0.29f, 1.0f)},
    {"magic", Color(0.3f, 0.52f, 1.0f, 1.0f)},
    {"rare", Color(0.96f, 0.66f, 0.12f, 1.0f)},
    {"legendary", Color(1.0f, 0.45f, 0.0f, 1.0f)},
};

const std::map<std::string, int> UiTheme::RARITY_BORDER_WIDTH = {{"legendary", 3}};

const std::map<std::string, std::string> UiTheme::RARITY_NAMES = {
    {"common", I18n::mark("Común")},
    {"magic", I18n::mark("Mágico")},
    {"rare", I18n::mark("Raro")},
    {"legendary", I18n::mark("Legendario")},
};

// The box is made anew on each call, which lets the helpers below change its margins and shadow
// without touching other panels.
StyleBoxPtr UiTheme::panel(Color bg, Color border, float radius, float border_width) {
    auto b = StyleBox::flat(bg);
    b->border_color = border;
    b->set_corner_radius_all(radius);
    b->set_border_width_all(border_width);
    b->shadow_color = Color(0.0f, 0.0f, 0.0f, 0.25f);
    b->shadow_size = 6.0f;
    b->shadow_offset = glm::vec2(0.0f, 3.0f);
    b->set_content_margin_all(12.0f);
    return b;
}

namespace {

StyleBoxPtr button_box(Color fill, Color border) {
    auto b = UiTheme::panel(fill, border, 8.0f, 2.0f);
    b->set_content_margin_all(8.0f);
    b->shadow_size = 2.0f;
    return b;
}

StyleBoxPtr field_box(Color border) {
    auto b = UiTheme::panel(Color(1.0f, 0.98f, 0.93f, 1.0f), border, 6.0f, 2.0f);
    b->shadow_size = 0.0f;
    b->set_content_margin_all(8.0f);
    return b;
}

// The border width is 0, so the WOOD passed as border colour does not show.
StyleBoxPtr scroll_box(Color fill) {
    auto b = UiTheme::panel(fill, UiTheme::WOOD, 4.0f, 0.0f);
    b->shadow_size = 0.0f;
    b->set_content_margin_all(3.0f);
    return b;
}

}  // namespace

ThemePtr UiTheme::theme() {
    auto t = std::make_shared<Theme>();
    // Nearly opaque, where PARCHMENT itself has an alpha of 0.94, so less of the scene shows
    // through behind window text.
    auto framed = panel(at_alpha(PARCHMENT, 0.985f));
    t->set_stylebox("PanelContainer", "panel", framed);
    t->set_stylebox("Panel", "panel", framed);

    t->set_stylebox("TooltipPanel", "panel", panel(PARCHMENT_DARK, WOOD_DARK, 6.0f, 2.0f));
    t->set_color("TooltipLabel", "font_color", INK);
    t->set_color("Label", "font_color", INK);
    t->set_color("RichTextLabel", "default_color", INK);

    const Color gold_deep = darkened(GOLD, 0.2f);
    auto normal = button_box(Color(0.85f, 0.74f, 0.55f, 1.0f), WOOD_DARK);
    auto hover = button_box(Color(0.93f, 0.83f, 0.62f, 1.0f), gold_deep);
    auto pressed = button_box(Color(0.76f, 0.63f, 0.43f, 1.0f), WOOD_DARK);
    auto disabled = button_box(Color(0.8f, 0.76f, 0.68f, 0.7f), Color(0.6f, 0.55f, 0.48f, 1.0f));
    // Both types hold the same box objects. Code that wants to change one state must duplicate the
    // box first, or the change reaches the other type too, and "hover_pressed" along with
    // "pressed".
    for (const char* type : {"Button", "OptionButton"}) {
        t->set_stylebox(type, "normal", normal);
        t->set_stylebox(type, "hover", hover);
        t->set_stylebox(type, "pressed", pressed);
        t->set_stylebox(type, "hover_pressed", pressed);
        t->set_stylebox(type, "disabled", disabled);
        t->set_stylebox(type, "focus", StyleBox::empty());
        t->set_color(type, "font_color", INK);
        t->set_color(type, "font_hover_color", INK);
        t->set_color(type, "font_pressed_color", INK);
        t->set_color(type, "font_disabled_color", INK_SOFT);
    }
    t->set_stylebox("CheckBox", "focus", StyleBox::empty());
    t->set_color("CheckBox", "font_color", INK);
    t->set_color("CheckBox", "font_disabled_color", INK_SOFT);

    for (const char* type : {"LineEdit", "TextEdit"}) {
        t->set_stylebox(type, "normal", field_box(WOOD));
        // Focus shows only through the gold border; fill and margins match the normal box, so the
        // text does not shift when the field is entered.
        t->set_stylebox(type, "focus", field_box(gold_deep));
        t->set_color(type, "font_color", INK);
        t->set_color(type, "caret_color", INK);
        t->set_color(type, "placeholder_color", at_alpha(INK_SOFT, 0.7f));
    }

    auto track = scroll_box(Color(0.85f, 0.78f, 0.63f, 0.6f));
    auto grab = scroll_box(WOOD);
    for (const char* type : {"VScrollBar", "HScrollBar"}) {
        t->set_stylebox(type, "scroll", track);
        t->set_stylebox(type, "grabber", grab);
        t->set_stylebox(type, "grabber_highlight", grab);
        t->set_stylebox(type, "grabber_pressed", grab);
    }
    return t;
}

void UiTheme::hud_label(Label& label, int size) {
    label.set_font_size(size);
    label.set_font_color(HUD_TEXT);
    label.set_outline(5, HUD_OUTLINE);
}

// ---------------------------------------------------------------- painted slots

namespace {

using SlotKey = std::tuple<float, float, float, float, int, bool>;

// Lives to the very end of the program: textures must not die after the renderer's statics.
std::map<SlotKey, StyleBoxPtr>& slot_cache() {
    static auto* cache = new std::map<SlotKey, StyleBoxPtr>();
    return *cache;
}

}  // namespace

// The cache compares the colour components exactly, and equal arguments get the same box back. A
// caller that needs a variation has to duplicate it.
StyleBoxPtr UiTheme::slot(Color border, int border_width, bool warn) {
    SlotKey key{border.r, border.g, border.b, border.a, border_width, warn};
    auto& cache = slot_cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    constexpr int SIZE = 24;
    constexpr float R = 6.0f;
    const float w = static_cast<float>(border_width);
    const Color top = warn ? SLOT_WARN_TOP : SLOT_TOP;
    const Color bottom = warn ? SLOT_WARN_BOTTOM : SLOT_BOTTOM;
    auto tex = Texture::create(SIZE, SIZE);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            glm::vec2 p(x + 0.5f, y + 0.5f);
            // Signed distance from the pixel centre to a rounded square of half side 12 and corner
            // radius 6, negative inside. Pixel (0, 12) gives q = (5.5, -5.5) and d = -0.5, just
            // inside the edge; pixel (0, 0) gives q = (5.5, 5.5) and d of about 1.78, outside the
            // round corner.
            glm::vec2 q = glm::abs(p - glm::vec2(12.0f)) - glm::vec2(6.0f);
            float d = glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - R;
            // 23 is SIZE - 1, so the last row gets exactly the bottom colour.
            Color fill = mix(top, bottom, static_cast<float>(y) / 23.0f);
            // The border covers the outer w pixels with a soft inner edge: for a width of 2 it is
            // full from d = -1.5 outwards and gone at d = -2.5.
            Color c = mix(fill, border, std::clamp(d + w + 0.5f, 0.0f, 1.0f));
            // Half a pixel on either side of the outline fades the alpha, which smooths the
            // corners.
            c.a = std::clamp(0.5f - d, 0.0f, 1.0f);
            tex->set_pixel(x, y, c);
        }
    }
    // The corners and border must stay out of the stretched middle. A width of 2 gives margins of
    // 8 and leaves 8 of the 24 pixels to stretch; the width has to stay below 6 for any middle to
    // remain.
    const float m = R + w;
    auto box = StyleBox::nine_patch(tex, m, m, m, m);
    box->set_content_margin_all(3.0f);
    cache.emplace(key, box);
    return box;
}

// ---------------------------------------------------------------- title plate

std::unique_ptr<TitleBar> UiTheme::title_bar(const std::string& title, const std::string& key_hint,
                                             std::function<void()> on_close) {
    // Read before on_close is moved into the connection below. An empty function asks for a plate
    // without a close button.
    const bool closable = static_cast<bool>(on_close);
    auto plate = std::make_unique<TitleBar>(title, key_hint, closable);
    auto box = panel(WOOD_DARK, darkened(GOLD, 0.35f), 8.0f, 2.0f);
    box->shadow_size = 2.0f;
    box->content_margin = {12.0f, 4.0f, 6.0f, 4.0f};
    plate->add_theme_stylebox_override("panel", box);
    plate->keep_sides = 80.0f;
    plate->keep_bottom = 40.0f;

    Label* name = plate->title_label();
    name->set_font_size(19);
    name->set_font_color(TITLE_TEXT);
    name->set_outline(3, HUD_OUTLINE);

    if (Label* hint = plate->hint_label()) {
        hint->set_font_size(13);
        hint->set_font_color(darkened(GOLD, 0.15f));
    }
    if (Button* close = plate->close_button()) {
        const bool touch = TouchInput::wanted();
        close->set_flat(true);
        close->set_focus_mode(FocusMode::NONE);
        close->tooltip_text = I18n::t("Cerrar");
        close->set_font_size(touch ? 30 : 20);
        if (touch) close->set_custom_minimum_size(glm::vec2(48.0f, 40.0f));
        // Each state needs its own override, since the theme's Button boxes would otherwise frame
        // the bare "×" in the states left out.
        for (const char* s : {"normal", "hover", "pressed", "hover_pressed", "disabled", "focus"}) {
            auto e = StyleBox::empty();
            e->content_margin = {6.0f, 0.0f, 6.0f, 0.0f};
            close->add_theme_stylebox_override(s, e);
        }
        close->add_theme_color_override("font_color", TITLE_TEXT);
        close->add_theme_color_override("font_hover_color", Color(1.0f));
        close->add_theme_color_override("font_pressed_color", Color(1.0f));
        plate->close_requested.connect(plate.get(), [fn = std::move(on_close)] { fn(); });
    }
    return plate;
}

// Each call builds a separate theme, so a window can change its own. The minimum height is 0,
// which leaves the height to the content. The returned panel belongs to root.
PanelContainer* UiTheme::window_panel(Control& root, glm::vec2 at, float width) {
    root.set_theme(theme());
    auto* panel = root.make_child<PanelContainer>("Panel");
    panel->set_position(at);
    panel->set_custom_minimum_size(glm::vec2(width, 0.0f));
    panel->set_mouse_filter(MouseFilter::STOP);
    return panel;
}

std::unique_ptr<Label> UiTheme::hint_label(const std::string& text, float min_width) {
    auto label = std::make_unique<Label>("Hint", text);
    label->set_autowrap(true);
    label->set_custom_minimum_size(glm::vec2(min_width, 0.0f));
    label->set_font_size(12);
    label->set_font_color(TEXT_MUTED);
    return label;
}

void UiTheme::play(const std::string& cue) {
    // The listener hears the cue before the sound service is looked at, so it also works when no
    // Sfx is running.
    if (cue_played) cue_played(cue);
    if (Sfx::instance) Sfx::instance->play(cue);
}

std::string UiTheme::hex(const Color& c) {
    // Clamping keeps each component within two hex digits, so six digits and the terminator fit
    // the buffer. Alpha is dropped: GOLD gives 242, 199 and 97, that is "f2c761".
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

std::string UiTheme::coloured(const Color& c, const std::string& text) {
    return "[color=#" + hex(c) + "]" + text + "[/color]";
}

std::string UiTheme::key_badge(const std::string& key_name) {
    // The spaces inside the bold tags are the badge's padding, since the background covers only
    // the text.
    return "[bgcolor=#" + hex(KEY_PAPER) + "][color=#" + hex(WOOD_DARK) + "][b] " + key_name + " [/b][/color][/bgcolor]";
}

std::unique_ptr<Label3D> UiTheme::world_label(const std::string& text, Color color, float height) {
    auto label = std::make_unique<Label3D>("WorldLabel");
    label->set_text(text);
    label->set_font_size(28);
    label->set_outline_size(9);
    label->set_outline_modulate(at_alpha(HUD_OUTLINE, 0.9f));
    label->set_modulate(color);
    label->pixel_size = 0.006f;
    label->billboard = true;
    label->cast_shadow = false;
    label->set_position(glm::vec3(0.0f, height, 0.0f));
    return label;
}

// ---------------------------------------------------------------- launch arguments

namespace {

struct CommandLine {
    // Tells a command line not read yet from one that is known but empty, so the system is asked
    // only once.
    bool set = false;
    std::vector<std::string> args;
};

CommandLine& command_line() {
    static CommandLine cl;
    return cl;
}

// The running program's own command line, as the system keeps it.
std::vector<std::string> system_command_line() {
    std::vector<std::string> out;
#if defined(__linux__)
    // The system keeps the arguments here one after another, each ended by a zero byte:
    // "game\0--\0open=admin\0" becomes three strings. On other platforms the list stays empty, and
    // arguments arrive only through set_command_line().
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        // Accepts a last argument without its ending zero byte.
        if (end == std::string::npos) end = all.size();
        out.push_back(all.substr(start, end - start));
        start = end + 1;
    }
#endif
    return out;
}

}  // namespace

void UiTheme::set_command_line(std::vector<std::string> args) {
    command_line().set = true;
    command_line().args = std::move(args);
}

std::vector<std::string> UiTheme::user_args() {
    CommandLine& cl = command_line();
    if (!cl.set) {
        cl.args = system_command_line();
        cl.set = true;
    }
    auto sep = std::find(cl.args.begin(), cl.args.end(), "--");
    if (sep == cl.args.end()) return {};
    return std::vector<std::string>(sep + 1, cl.args.end());
}

std::string UiTheme::dev_arg(const std::string& key) {
    // The "=" belongs to the prefix, so the key "open" matches "open=admin" and gives "admin", but
    // does not match "opened=1". An argument with nothing after the "=" gives the same "" as a
    // missing one.
    const std::string prefix = key + "=";
    for (const std::string& a : user_args())
        if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
    return "";
}

}  // namespace virla
