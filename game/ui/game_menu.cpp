#include "game/ui/game_menu.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/image_file.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/ui/admin_panel.h"
#include "game/ui/character_creator.h"
#include "game/ui/contact_window.h"
#include "game/ui/guide_pages.h"
#include "game/ui/language_picker.h"
#include "game/ui/options_window.h"
#include "game/style/ui_theme.h"

namespace virla {

namespace {

#ifdef __EMSCRIPTEN__
constexpr bool WEB = true;
#else
constexpr bool WEB = false;
#endif

// Handed to the options window and the language picker as their callback. Does nothing while no
// GameState lives.
void save_game() {
    if (GameState::instance) GameState::instance->save_game();
}

// ---- painted shortcut icons (used while no icon file is there)

using P = glm::vec2;

void outline(Canvas& c, const std::vector<P>& pts, float w = 1.6f) {
    c.draw_polyline(pts, UiTheme::WOOD_DARK, w, true);
}

void shape(Canvas& c, const std::vector<P>& pts, Color fill) {
    c.draw_polygon(pts, fill);
    outline(c, pts);
}

std::vector<P> box_pts(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Draws an icon in a unit square mapped onto `r`.
void paint_icon(Canvas& c, const std::string& icon, const Rect2& r) {
    auto at = [&](float x, float y) { return r.position + P(x, y) * r.size; };
    auto pts = [&](std::initializer_list<P> unit) {
        std::vector<P> out;
        for (P p : unit) out.push_back(at(p.x, p.y));
        return out;
    };
    const Color gold = UiTheme::GOLD, paper(0.98f, 0.94f, 0.82f, 1.0f), leather(0.66f, 0.43f, 0.24f, 1.0f);
    const float u = r.size.x;
    if (icon == "Crown") {
        shape(c, pts({{0.1f, 0.78f}, {0.1f, 0.3f}, {0.3f, 0.52f}, {0.5f, 0.2f}, {0.7f, 0.52f}, {0.9f, 0.3f}, {0.9f, 0.78f}}),
              gold);
        c.draw_circle(at(0.5f, 0.62f), 0.08f * u, UiTheme::HP);
        c.draw_circle(at(0.26f, 0.66f), 0.055f * u, UiTheme::MP);
        c.draw_circle(at(0.74f, 0.66f), 0.055f * u, UiTheme::MP);
    } else if (icon == "Star") {
        // Ten points, 36 degrees apart, starting straight up and alternating between the outer
        // radius 0.44 and the inner 0.2. Point 0 lands at (0.5, 0.10), the top tip; point 5 is an
        // inner one at (0.5, 0.74), the notch between the two lower tips.
        std::vector<P> star;
        for (int i = 0; i < 10; ++i) {
            float a = -1.5707963f + i * 0.6283185f;
            float rad = (i % 2 == 0) ? 0.44f : 0.2f;
            star.push_back(at(0.5f + rad * std::cos(a), 0.54f + rad * std::sin(a)));
        }
        shape(c, star, gold);
        c.draw_circle(at(0.43f, 0.45f), 0.05f * u, Color(1.0f, 1.0f, 0.9f, 0.8f));
    } else if (icon == "Backpack") {
        // The angles from pi to 2 pi give the upper half of the circle, the carrying loop. The bag
        // is painted afterwards and hides the lower ends of the loop.
        c.draw_arc(at(0.5f, 0.26f), 0.14f * u, 3.1415926f, 6.2831853f, UiTheme::WOOD_DARK, 0.06f * u);
        shape(c, pts({{0.18f, 0.3f}, {0.82f, 0.3f}, {0.86f, 0.9f}, {0.14f, 0.9f}}), leather);
        shape(c, pts({{0.18f, 0.3f}, {0.82f, 0.3f}, {0.78f, 0.56f}, {0.22f, 0.56f}}), UiTheme::darkened(leather, 0.15f));
        c.draw_rect(Rect2(at(0.44f, 0.5f), P(0.12f, 0.12f) * r.size), gold);
        shape(c, pts({{0.3f, 0.66f}, {0.7f, 0.66f}, {0.7f, 0.82f}, {0.3f, 0.82f}}), UiTheme::lightened(leather, 0.12f));
    } else if (icon == "Book3_Open") {
        shape(c, pts({{0.06f, 0.28f}, {0.5f, 0.36f}, {0.5f, 0.86f}, {0.06f, 0.78f}}), paper);
        shape(c, pts({{0.94f, 0.28f}, {0.5f, 0.36f}, {0.5f, 0.86f}, {0.94f, 0.78f}}), paper);
        for (float y : {0.46f, 0.56f, 0.66f}) {
            c.draw_line(at(0.14f, y), at(0.42f, y + 0.05f), UiTheme::INK_SOFT, 1.0f);
            c.draw_line(at(0.58f, y + 0.05f), at(0.86f, y), UiTheme::INK_SOFT, 1.0f);
        }
        c.draw_line(at(0.5f, 0.36f), at(0.5f, 0.86f), UiTheme::WOOD_DARK, 1.6f);
    } else if (icon == "Book1_Closed") {
        shape(c, pts({{0.22f, 0.12f}, {0.8f, 0.12f}, {0.8f, 0.88f}, {0.22f, 0.88f}}), Color(0.36f, 0.55f, 0.34f, 1.0f));
        shape(c, pts({{0.8f, 0.16f}, {0.86f, 0.2f}, {0.86f, 0.92f}, {0.26f, 0.92f}, {0.22f, 0.88f}, {0.8f, 0.88f}}), paper);
        c.draw_rect(Rect2(at(0.34f, 0.3f), P(0.34f, 0.14f) * r.size), gold);
        c.draw_line(at(0.3f, 0.12f), at(0.3f, 0.88f), UiTheme::darkened(Color(0.36f, 0.55f, 0.34f, 1.0f), 0.3f), 1.6f);
    } else if (icon == "Parchment") {
        shape(c, pts({{0.1f, 0.18f}, {0.38f, 0.1f}, {0.62f, 0.18f}, {0.9f, 0.1f}, {0.9f, 0.82f}, {0.62f, 0.9f},
                      {0.38f, 0.82f}, {0.1f, 0.9f}}),
              paper);
        c.draw_line(at(0.38f, 0.1f), at(0.38f, 0.82f), UiTheme::at_alpha(UiTheme::WOOD, 0.7f), 1.0f);
        c.draw_line(at(0.62f, 0.18f), at(0.62f, 0.9f), UiTheme::at_alpha(UiTheme::WOOD, 0.7f), 1.0f);
        c.draw_polyline({at(0.2f, 0.72f), at(0.34f, 0.56f), at(0.5f, 0.6f), at(0.62f, 0.42f)}, UiTheme::TEXT_GOLD, 1.4f);
        c.draw_line(at(0.66f, 0.28f), at(0.8f, 0.42f), UiTheme::HP, 2.0f);
        c.draw_line(at(0.8f, 0.28f), at(0.66f, 0.42f), UiTheme::HP, 2.0f);
    } else if (icon == "Scroll") {
        shape(c, pts({{0.22f, 0.2f}, {0.78f, 0.2f}, {0.78f, 0.8f}, {0.22f, 0.8f}}), paper);
        for (float y : {0.2f, 0.8f}) {
            // at() has already turned the corners into canvas coordinates, so box_pts gets pixels
            // here and not unit values. For y = 0.2 the bar covers 0.12 to 0.28 of the height,
            // wider than the sheet on both sides.
            std::vector<P> roll = box_pts(at(0.12f, y - 0.08f).x, at(0.12f, y - 0.08f).y, at(0.88f, y + 0.08f).x,
                                          at(0.88f, y + 0.08f).y);
            shape(c, roll, UiTheme::WOOD);
        }
        for (float y : {0.38f, 0.5f, 0.62f}) c.draw_line(at(0.32f, y), at(0.68f, y), UiTheme::INK_SOFT, 1.4f);
    } else if (icon == "Padlock") {
        // The shackle is a half circle from (0.3, 0.42) over the top to (0.7, 0.42), continued by
        // two straight legs down to 0.5. The body starts at 0.48 and is drawn next, so it covers
        // the ends of the legs.
        c.draw_arc(at(0.5f, 0.42f), 0.2f * u, 3.1415926f, 6.2831853f, Color(0.55f, 0.55f, 0.6f, 1.0f), 0.09f * u);
        c.draw_line(at(0.3f, 0.42f), at(0.3f, 0.5f), Color(0.55f, 0.55f, 0.6f, 1.0f), 0.09f * u);
        c.draw_line(at(0.7f, 0.42f), at(0.7f, 0.5f), Color(0.55f, 0.55f, 0.6f, 1.0f), 0.09f * u);
        shape(c, pts({{0.18f, 0.48f}, {0.82f, 0.48f}, {0.82f, 0.9f}, {0.18f, 0.9f}}), gold);
        c.draw_circle(at(0.5f, 0.64f), 0.07f * u, UiTheme::WOOD_DARK);
        c.draw_line(at(0.5f, 0.66f), at(0.5f, 0.8f), UiTheme::WOOD_DARK, 0.06f * u);
    }
}

}  // namespace

// Each entry holds an icon name, a source label and an input action. The order is the order on the
// bar, and the first two places are fixed: build_bar_() and refresh_badges() reach the character
// and talent buttons as indexes 0 and 1. Moving those entries would put the badges and point
// counts on the wrong buttons.
const std::array<GameMenu::Shortcut, 8> GameMenu::SHORTCUTS = {{
    {"Crown", I18n::mark("Personaje"), "character_window"},
    {"Star", I18n::mark("Talentos"), "talent_window"},
    {"Backpack", I18n::mark("Bolsa"), "inventory"},
    {"Book3_Open", I18n::mark("Misiones"), "quests"},
    {"Book1_Closed", I18n::mark("Guía"), "toggle_guide"},
    {"Parchment", I18n::mark("Mapa"), "world_map"},
    {"Scroll", I18n::mark("Menú"), "ui_cancel"},
    {"Padlock", I18n::mark("Cerrar sesión"), ""},
}};

// Cancel is dealt with by this class's own input() and unhandled_input(), which close and open the
// menu.
GameMenu::GameMenu() : WindowLayer("GameMenu", LAYER) { cancel_pass = CancelPass::NONE; }

std::string GameMenu::icon_path(const std::string& icon) { return std::string(ICONS) + icon + ".png"; }

// Null means that the caller has to paint the icon itself. A missing file is an ordinary case and
// stays silent; a file that is there but can't be read leaves a warning in the log. The error code
// overload keeps a failing file lookup from throwing, and such a failure counts as a missing file.
TexturePtr GameMenu::icon_texture(const std::string& icon) {
    const std::string file = Resources::global_path("res://" + icon_path(icon));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    TexturePtr tex;
    const std::string err = load_image(file, &tex);
    if (!err.empty()) {
        log::warning("[ui] no se pudo leer " + icon_path(icon) + " (" + err + "): se dibuja el ícono");
        return nullptr;
    }
    return tex;
}

void GameMenu::ready() {
    build_();
    // The development argument open=menu shows the menu at start, deferred so that it happens
    // after ready() has returned.
    if (UiTheme::dev_arg("open") == "menu") call_deferred([this] { open(); });
}

// Adds one menu row and records it in buttons_ under its untranslated text, the key that button()
// searches for. `key_text` is shown at the right end of the row, and no label is made when it is
// empty. It ignores the mouse, so a click on it still reaches the button.
Button* GameMenu::add_button_(Control* column, const char* text, const std::string& key_text) {
    auto* b = column->make_child<Button>(std::string("Button_") + text, I18n::t(text));
    b->set_custom_minimum_size(glm::vec2(0.0f, 40.0f));
    b->set_font_size(17);
    b->set_focus_mode(FocusMode::NONE);
    if (!key_text.empty()) {
        auto* hint = b->make_child<Label>("KeyText", key_text);
        hint->set_anchor(SIDE_LEFT, 1.0f);
        hint->set_anchor(SIDE_RIGHT, 1.0f);
        hint->set_anchor(SIDE_TOP, 0.0f);
        hint->set_anchor(SIDE_BOTTOM, 1.0f);
        hint->set_offset(SIDE_LEFT, -60.0f);
        hint->set_offset(SIDE_RIGHT, -12.0f);
        hint->set_offset(SIDE_TOP, 0.0f);
        hint->set_offset(SIDE_BOTTOM, 0.0f);
        hint->set_horizontal_alignment(HAlign::RIGHT);
        hint->set_vertical_alignment(VAlign::CENTER);
        hint->set_font_size(13);
        hint->set_font_color(UiTheme::INK_SOFT);
        hint->set_mouse_filter(MouseFilter::IGNORE);
        // A long language name ("Português") gets the room it needs.
        hint->set_offset(SIDE_LEFT, -12.0f - std::max(48.0f, std::ceil(hint->text_width())));
    }
    buttons_.emplace_back(text, b);
    return b;
}

void GameMenu::build_() {
    // A second call would add every control and signal connection again.
    if (built_) return;
    built_ = true;
    Control* r = root();
    r->set_theme(UiTheme::theme());
    auto* dim = r->make_child<ColorRect>("Dim", Color(0.06f, 0.03f, 0.02f, 0.4f));
    dim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    dim->set_mouse_filter(MouseFilter::STOP);

    auto* panel = r->make_child<PanelContainer>("Panel");
    panel->set_top_level(true);
    // Left and right anchors coincide, as do top and bottom, so the panel grows from a single
    // point to the size of its content. That point is slightly above the middle: at y = 450 in a
    // view 1000 px high.
    panel->set_anchor(SIDE_LEFT, 0.5f);
    panel->set_anchor(SIDE_RIGHT, 0.5f);
    panel->set_anchor(SIDE_TOP, 0.45f);
    panel->set_anchor(SIDE_BOTTOM, 0.45f);
    panel->set_grow_direction(GrowDirection::BOTH, GrowDirection::BOTH);
    panel->set_custom_minimum_size(glm::vec2(WIDTH, 0.0f));
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(8);

    column->add_child(UiTheme::title_bar(I18n::t("Menú"), "[" + GuidePages::key_name("ui_cancel", "Esc") + "]",
                                         [this] { close(); }));

    Button* resume = add_button_(column, I18n::mark("Continuar"), "");
    CharacterCreator::primary(*resume);
    resume->set_font_size(17);
    resume->pressed.connect(this, [this] { close(); });

    add_button_(column, I18n::mark("Guía"), GuidePages::key_name("toggle_guide", "G"))->pressed.connect(this, [this] {
        close();
        if (EventBus::instance) EventBus::instance->guide_opened.emit("");
    });
    add_button_(column, I18n::mark("Opciones"), "")->pressed.connect(this, [this] {
        OptionsWindow::open(this, save_game);
    });
    // The Spanish name stands when no Lang service lives or when its code isn't found in
    // Lang::NAMES.
    std::string lang_name = "Español";
    const std::string code = Lang::instance ? Lang::instance->current() : "es";
    for (const auto& [c, n] : Lang::NAMES)
        if (c == code) lang_name = n;
    add_button_(column, I18n::mark("Idioma"), lang_name)->pressed.connect(this, [this] {
        LanguagePicker::open(root(), false, save_game);
    });
    add_button_(column, I18n::mark("Contacto"), "")->pressed.connect(this, [this] { ContactWindow::open(this); });
    // `admin` is read while building, here and for the position of the shortcut bar, so it has to
    // be set before ready() runs. The press looks the panel up again instead of relying on the
    // pointer from build time.
    if (admin) {
        add_button_(column, I18n::mark("Panel de prueba"), GuidePages::key_name("toggle_admin", "F9"))
            ->pressed.connect(this, [this] {
                close();
                if (AdminPanel* a = admin.get()) a->open();
            });
    }
    auto* gap = column->make_child<Control>("Gap");
    gap->set_custom_minimum_size(glm::vec2(0.0f, 2.0f));
    gap->set_mouse_filter(MouseFilter::IGNORE);

    Button* logout = add_button_(column, I18n::mark("Cerrar sesión"), "");
    logout->pressed.connect(this, [this] { leave(); });
    // Buttons in leave_ are the ones open() disables while the player is dead.
    leave_.push_back(logout);
    column->add_child(
        UiTheme::hint_label(I18n::t("Guarda y sale de la partida: volvés a la selección de personajes."), 276.0f));
    // A web build gets no quit button, so button() returns null for that text there.
    if (!WEB) {
        Button* quit = add_button_(column, I18n::mark("Salir del juego"), "");
        quit->pressed.connect(this, [this] { this->quit(); });
        leave_.push_back(quit);
    }
    column->add_child(UiTheme::hint_label(I18n::t("El mundo sigue mientras el menú está abierto."), 276.0f));

    build_bar_();
    build_question_();
    // This comes after build_question_(), because ask_() returns without doing anything while
    // question_ is null. The prompt holds a weak reference, as GameState may keep it longer than
    // the menu lives; once the menu is gone, `end` runs at once and closing isn't held up.
    if (GameState* state = GameState::instance) {
        // Closing the window after a failed save waits on the same question.
        state->set_close_prompt([menu = WeakRef<GameMenu>(this)](std::function<void()> end) {
            if (GameMenu* m = menu.get()) m->ask_(std::move(end));
            else end();
        });
    }
    if (EventBus* bus = EventBus::instance) {
        // A failed save on its own has nothing to continue with, so the question appears as a
        // notice with just the button to keep playing, unless a continuation is already waiting.
        bus->save_failed.connect(this, [this](int64_t) { ask_(nullptr); });
        bus->character_changed.connect(this, [this] { refresh_badges(); });
        bus->inventory_changed.connect(this, [this] { refresh_badges(); });
        bus->level_up.connect(this, [this](int64_t) { refresh_badges(); });
    }
    // Sets the first state of the badges; the signals above only report later changes.
    refresh_badges();
}

// Makes a hidden "+" at the top right corner of a button, 14 px wide and reaching 1 px past the
// right edge and 5 px above the top. It ignores the mouse so that the corner stays clickable.
// refresh_badges() decides when it shows.
Label* GameMenu::make_badge_(Button* on) {
    auto* badge = on->make_child<Label>("Badge", "+");
    badge->set_anchor(SIDE_LEFT, 1.0f);
    badge->set_anchor(SIDE_RIGHT, 1.0f);
    badge->set_offset(SIDE_LEFT, -13.0f);
    badge->set_offset(SIDE_RIGHT, 1.0f);
    badge->set_offset(SIDE_TOP, -5.0f);
    badge->set_offset(SIDE_BOTTOM, 13.0f);
    badge->set_horizontal_alignment(HAlign::CENTER);
    badge->set_vertical_alignment(VAlign::CENTER);
    badge->set_font_size(15);
    badge->set_font_color(UiTheme::lightened(UiTheme::GOLD, 0.3f));
    badge->set_outline(5, UiTheme::HUD_OUTLINE);
    badge->set_mouse_filter(MouseFilter::IGNORE);
    badge->hide();
    return badge;
}

// The bar hangs on a canvas layer of its own and not under root(), where the menu panel lives. Its
// Menú button calls open(), so the bar has to be usable while the menu is closed.
void GameMenu::build_bar_() {
    bar_ = make_child<CanvasLayer>("ShortcutBar", SHORTCUT_LAYER);
    auto* row = bar_->make_child<HBoxContainer>("Row");
    row->set_theme(UiTheme::theme());
    row->set_separation(SHORTCUT_GAP);
    row->set_mouse_filter(MouseFilter::IGNORE);
    // With an admin panel the bar moves left by the width of the gear plus 8 px, leaving the
    // corner to it. `center` is the middle line of the gear, and the top and bottom offsets lie
    // half a shortcut to either side of it, so both line up.
    const float edge = AdminPanel::EDGE + (admin ? AdminPanel::GEAR + 8.0f : 0.0f);
    const float center = AdminPanel::ABOVE_XP + AdminPanel::GEAR / 2.0f;
    for (Side s : {SIDE_LEFT, SIDE_TOP, SIDE_RIGHT, SIDE_BOTTOM}) row->set_anchor(s, 1.0f);
    row->set_offset(SIDE_LEFT, -edge);
    row->set_offset(SIDE_RIGHT, -edge);
    row->set_offset(SIDE_TOP, -center - SHORTCUT / 2.0f);
    row->set_offset(SIDE_BOTTOM, -center + SHORTCUT / 2.0f);
    // Left and right offsets are equal, so the row starts with no width and grows leftwards from
    // its right edge as buttons are added.
    row->set_grow_direction(GrowDirection::BEGIN, GrowDirection::BOTH);
    bar_row_ = row;

    for (std::size_t i = 0; i < SHORTCUTS.size(); ++i) {
        const Shortcut& s = SHORTCUTS[i];
        auto* b = row->make_child<Button>(std::string("Shortcut_") + s.icon);
        b->set_custom_minimum_size(glm::vec2(SHORTCUT));
        b->set_focus_mode(FocusMode::NONE);
        b->set_size_flags_vertical(SIZE_SHRINK_CENTER);
        const std::string icon = s.icon;
        if (TexturePtr picture = icon_texture(icon)) {
            // The icon file, stretched to the button.
            b->set_icon(std::move(picture));
            b->set_expand_icon(true);
        } else {
            // The callback runs long after this loop, so it owns a copy of the icon name. The 3 px
            // inset applies on each side: a button of 40 px would get a drawing of 34 px.
            b->draw_callback = [icon](Control& c, Canvas& canvas) {
                const float inset = 3.0f;
                Rect2 area(glm::vec2(inset), c.size() - glm::vec2(2.0f * inset));
                paint_icon(canvas, icon, area);
            };
        }
        std::string tip = I18n::t(s.label);
        // An entry without an action has no key to show, so its tip is the label alone.
        if (*s.action) {
            std::string fallback;
            if (std::string(s.action) == "ui_cancel") fallback = "Esc";
            if (std::string(s.action) == "character_window") fallback = "C";
            if (std::string(s.action) == "talent_window") fallback = "T";
            tip += " (" + GuidePages::key_name(s.action, fallback) + ")";
        }
        b->tooltip_text = tip;
        const std::string action = s.action;
        // The guide, this menu and leaving are handled directly. Other actions are sent through
        // Input as a tap, as if their key had been pressed, so the menu needs no pointer to the
        // windows that answer them.
        b->pressed.connect(this, [this, action] {
            if (action == "toggle_guide") {
                if (EventBus::instance) EventBus::instance->guide_opened.emit("");
            } else if (action == "ui_cancel") {
                open();
            } else if (action.empty()) {
                leave();
            } else {
                Input::instance().tap_action(action);
            }
            UiTheme::play("click");
        });
        shortcuts_[i] = b;
    }
    stat_badge_ = make_badge_(shortcuts_[0]);
    talent_badge_ = make_badge_(shortcuts_[1]);
}

// Returns early until the bar, the progression data and a character all exist, so it may be called
// at any time. Both tips are rebuilt from the label on each call; appending to the old text would
// pile up a line per event.
void GameMenu::refresh_badges() {
    if (!bar_) return;
    const DataRegistry* data = DataRegistry::instance;
    if (!data || !data->progression) return;
    const GameState* gs = GameState::instance;
    if (!gs || !gs->character) return;
    const int64_t stats = gs->character->free_stat_points(*data->progression);
    const int64_t talents = gs->character->free_talent_points(*data->progression);
    stat_badge_->set_visible(stats > 0);
    talent_badge_->set_visible(talents > 0);
    std::string tip = I18n::t("Personaje") + " (" + GuidePages::key_name("character_window", "C") + ")";
    if (stats > 0) tip += "\n" + strf(I18n::t("%d puntos de atributo para repartir"), {stats});
    shortcuts_[0]->tooltip_text = tip;
    tip = I18n::t("Talentos") + " (" + GuidePages::key_name("talent_window", "T") + ")";
    if (talents > 0) tip += "\n" + strf(I18n::t("%d puntos de talento para gastar"), {talents});
    shortcuts_[1]->tooltip_text = tip;
}

// Without a player the answer is false, so leaving stays possible.
bool GameMenu::player_dead_() const { return player && player->is_dead(); }

void GameMenu::open() {
    if (is_open()) return;
    // The buttons are brought up to date on each opening, which also enables them again and clears
    // the tip after the player has come back to life. A death while the menu is open isn't
    // reflected here, but leave() checks again.
    const bool dead = player_dead_();
    for (Button* b : leave_) {
        b->set_disabled(dead);
        b->tooltip_text = dead ? I18n::t("Esperá a volver a la aldea") : "";
    }
    WindowLayer::open();
    UiTheme::play("click");
    log::info("[ui] menú de juego abierto");
}

void GameMenu::close() {
    if (!is_open()) return;
    if (question_) question_->hide();
    // Closing counts as staying in the game. A continuation left here would come back with the
    // next failed save, and the question would then offer to leave although nobody had asked to.
    go_on_ = nullptr;
    WindowLayer::close();
    UiTheme::play("click");
}

// Also reached from the padlock on the shortcut bar, which open() never disables, hence the check
// for a dead player. back_to_menu() returning true ends the matter; false brings up the question,
// and only the player's consent calls it again with true.
void GameMenu::leave() {
    if (player_dead_()) return;
    log::info("[ui] cerrar sesión: guarda y vuelve a la selección");
    GameState* state = GameState::instance;
    if (!state || state->back_to_menu()) return;
    ask_([] {
        if (GameState::instance) GameState::instance->back_to_menu(true);
    });
}

// Quits at once when there is no GameState or the save succeeded. Otherwise `end` waits in ask_()
// and runs only if the player chooses to leave anyway.
void GameMenu::quit() {
    auto end = [this] {
        if (SceneTree* t = tree()) t->quit(0);
    };
    if (!GameState::instance || GameState::instance->save_before_quit()) {
        end();
        return;
    }
    ask_(end);
}

void GameMenu::build_question_() {
    auto* panel = root()->make_child<PanelContainer>("SaveQuestion");
    panel->set_top_level(true);
    panel->set_anchors_preset(LayoutPreset::CENTER);
    panel->set_grow_direction(GrowDirection::BOTH, GrowDirection::BOTH);
    panel->set_custom_minimum_size(glm::vec2(WIDTH, 0.0f));
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(8);
    auto* title = column->make_child<Label>("Title", I18n::t("No se pudo guardar la partida."));
    title->set_font_size(17);
    column->add_child(UiTheme::hint_label(
        I18n::t("Si salís ahora se pierde lo que jugaste desde el último guardado."), 276.0f));
    auto* row = column->make_child<HBoxContainer>("Row");
    row->set_separation(8);
    leave_anyway_ = row->make_child<Button>("LeaveAnyway", I18n::t("Salir igual"));
    keep_playing_ = row->make_child<Button>("KeepPlaying", I18n::t("Seguir jugando"));
    for (Button* b : {leave_anyway_, keep_playing_}) {
        b->set_focus_mode(FocusMode::NONE);
        b->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        b->set_custom_minimum_size(glm::vec2(0.0f, 36.0f));
    }
    leave_anyway_->pressed.connect(this, [this] {
        // The continuation is taken out and the question hidden before it runs. If it came to ask
        // again, hiding afterwards would remove the new question and clearing afterwards would
        // lose the new continuation. A moved-from std::function has no specified content, hence
        // the explicit null.
        std::function<void()> go_on = std::move(go_on_);
        go_on_ = nullptr;
        question_->hide();
        if (go_on) go_on();
    });
    keep_playing_->pressed.connect(this, [this] {
        go_on_ = nullptr;
        question_->hide();
    });
    question_ = panel;
    question_->hide();
}

// Shows the question, with the leave button only while a continuation waits. A null `go_on` leaves
// a stored one in place, so the order of calls doesn't matter: if the save_failed signal and
// leave() both ask about the same failure, the continuation from leave() survives whichever comes
// first.
void GameMenu::ask_(std::function<void()> go_on) {
    if (!question_) return;
    if (go_on) go_on_ = std::move(go_on);
    leave_anyway_->set_visible(static_cast<bool>(go_on_));
    // The question is a child of root(), so the menu has to be open for it to be seen. open()
    // leaves go_on_ alone, unlike close().
    if (!is_open()) open();
    question_->show();
}

// Takes the Spanish source text, whatever language is shown, and returns null when no such row was
// built.
Button* GameMenu::button(const std::string& text) const {
    for (const auto& [t, b] : buttons_)
        if (t == text) return b;
    return nullptr;
}

// Handles cancel only while the menu is open. Marking the event consumed matters: if the same
// press went on to unhandled_input(), the menu, closed by then, would open again.
void GameMenu::input(InputEvent& ev) {
    if (is_open() && is_cancel(ev)) {
        close();
        ev.consumed = true;
    }
}

void GameMenu::unhandled_input(InputEvent& ev) {
    // Esc with a target held drops the target first (the player takes "target_clear").
    if (!is_open() && player && player->has_target() && ev.is_action_pressed("target_clear")) return;
    // Opening waits for the unhandled stage, so a window that consumes cancel for itself keeps the
    // menu from appearing on the same press.
    if (!is_open() && is_cancel(ev)) {
        open();
        ev.consumed = true;
    }
}

}  // namespace virla
