/*
 * Builds a four-page window over the settings, in which every change is written to Settings as it
 * is made, with no confirming step. open() finds or creates the one shared window, and build_()
 * fills the pages through one helper per kind of row, each reading its start value with value_()
 * and writing back from its signal handler. Key rows work differently: a press puts an action into
 * waiting_, and the next key that input() sees is bound to it. waiting_ therefore decides what the
 * key labels show, what capturing() answers and whether Escape cancels the wait or closes the
 * window.
 */
#include "game/ui/options_window.h"

#include <glm/common.hpp>

#include <cmath>

#include "core/util/log.h"
#include "engine/input/input_map.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/services/settings.h"
#include "game/ui/guide_pages.h"
#include "game/ui/language_picker.h"
#include "game/style/ui_theme.h"

namespace virla {

namespace {

// A wrapped hint knows its height only at its width: give it that width before measuring.
void size_wrapped_labels(Node* node) {
    // Goes through the whole subtree, but touches just wrapped labels that have no width yet;
    // those already laid out keep their size.
    for (const auto& child : node->children()) {
        if (auto* label = dynamic_cast<Label*>(child.get()); label && label->autowrap() && label->size().x <= 0.0f)
            label->set_size(glm::vec2(label->custom_minimum_size().x, 0.0f));
        size_wrapped_labels(child.get());
    }
}

#ifdef __EMSCRIPTEN__
constexpr bool WEB = true;
#else
constexpr bool WEB = false;
#endif

// Weak, so it reads null once the scene holding the window is gone, and the next open() makes a
// new one.
WeakRef<OptionsWindow> g_instance;

constexpr float PAGE_WIDTH = 596.0f;

// Doubles come out with six decimals, so 0.85 becomes "0.850000", while the integer 60 becomes
// "60".
std::string value_text(const ConfigValue& v) {
    if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
    if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? "true" : "false";
    if (std::holds_alternative<std::int64_t>(v)) return std::to_string(std::get<std::int64_t>(v));
    return std::to_string(std::get<double>(v));
}

// The shared width lines up the controls that follow the labels. The text comes in untranslated
// and is translated here.
Label* line_label(Control* row, const char* text) {
    auto* label = row->make_child<Label>("Label", I18n::t(text));
    label->set_custom_minimum_size(glm::vec2(OptionsWindow::LABEL_WIDTH, 0.0f));
    label->set_size_flags_horizontal(SIZE_SHRINK_BEGIN);
    label->set_autowrap(true);
    return label;
}

}  // namespace

// The texts are only marked here and go through I18n::t() when the rows are built, so they follow
// the language set at that moment. The index of a tab is also the index of its page.
const std::array<const char*, 4> OptionsWindow::TABS = {I18n::mark("Sonido"), I18n::mark("Video"),
                                                         I18n::mark("Controles"), I18n::mark("Juego")};

// In each of these lists the first entry is what choice_line_() selects when the stored value
// matches none.
const std::vector<OptionsWindow::Choice> OptionsWindow::QUALITY_CHOICES = {
    {I18n::mark("Alta"), std::string("alta")},
    {I18n::mark("Media"), std::string("media")},
    {I18n::mark("Baja"), std::string("baja")},
};
const std::vector<OptionsWindow::Choice> OptionsWindow::FPS_CHOICES = {
    {I18n::mark("Sin límite"), std::int64_t{0}},
    {"30", std::int64_t{30}},
    {"60", std::int64_t{60}},
    {"120", std::int64_t{120}},
};
const std::vector<OptionsWindow::Choice> OptionsWindow::SCALE_CHOICES = {
    {"85 %", 0.85},
    {"100 %", 1.0},
    {"115 %", 1.15},
    {"130 %", 1.3},
};

OptionsWindow* OptionsWindow::instance() { return g_instance.get(); }

// The window goes under the current scene, or the root if there is none, or `from` itself when it
// is outside a tree. An existing window is used again, even with a null `from`. Each call replaces
// before_language, also with an empty one, and starts on the first tab.
OptionsWindow* OptionsWindow::open(Node* from, std::function<void()> before) {
    OptionsWindow* w = g_instance.get();
    if (!w) {
        if (!from) return nullptr;
        Node* parent = from;
        if (SceneTree* tree = from->tree()) parent = tree->current_scene() ? tree->current_scene() : tree->root();
        w = parent->add_child(std::make_unique<OptionsWindow>());
        g_instance = w;
    }
    w->before_language = std::move(before);
    // Does nothing if ready() has already built the window; otherwise the pages must exist before
    // a tab can be shown.
    w->build_();
    w->_show_tab(0);
    // The base class must be named, because the static open() of this class hides the inherited
    // one.
    w->WindowLayer::open();
    log::info("[ui] opciones");
    return w;
}

// True only while the window is open and a key row waits for its new key. close() ends the wait,
// so a closed window never captures.
bool OptionsWindow::capturing() {
    OptionsWindow* w = g_instance.get();
    return w && w->is_open() && !w->waiting_.empty();
}

// Lets a stored value match a choice of another type. If either side is text or a bool, the
// written forms are compared: "60" equals 60, but true does not equal 1. Numbers may differ by
// less than a millionth, so 1 equals 1.0 and a rounded 0.85 is still found.
bool OptionsWindow::same_value(const ConfigValue& a, const ConfigValue& b) {
    if (std::holds_alternative<std::string>(a) || std::holds_alternative<std::string>(b))
        return value_text(a) == value_text(b);
    if (std::holds_alternative<bool>(a) || std::holds_alternative<bool>(b)) return value_text(a) == value_text(b);
    return std::abs(config_number(a) - config_number(b)) < 1e-6;
}

OptionsWindow::OptionsWindow(Settings* settings) : WindowLayer("OptionsWindow", LAYER), settings_(settings) {
    cancel_pass = CancelPass::NONE;
}

void OptionsWindow::ready() { build_(); }

// The stored value wins, then the default. A key unknown to both gives false, which a check box
// shows as unticked.
ConfigValue OptionsWindow::value_(const std::string& key) const {
    if (settings_)
        if (auto v = settings_->get_value(key)) return *v;
    for (const auto& [k, v] : Settings::DEFAULTS)
        if (k == key) return v;
    return false;
}

// Called from both open() and ready(), so the flag keeps the rows from being made twice. Settings
// given to the constructor are kept; otherwise the shared instance is taken here, and it may be
// null, which is why the handlers test it.
void OptionsWindow::build_() {
    if (built_) return;
    built_ = true;
    if (!settings_) settings_ = Settings::instance;

    Control* r = root();
    r->set_theme(UiTheme::theme());
    auto* dim = r->make_child<ColorRect>("Dim", Color(0.06f, 0.03f, 0.02f, 0.45f));
    dim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // Stops clicks beside the panel from reaching what lies under the window.
    dim->set_mouse_filter(MouseFilter::STOP);

    auto* panel = r->make_child<PanelContainer>("Panel");
    panel->set_top_level(true);
    panel->set_anchors_preset(LayoutPreset::CENTER);
    // Growing both ways from the centre anchor keeps the panel centred whatever its height.
    panel->set_grow_direction(GrowDirection::BOTH, GrowDirection::BOTH);
    panel->set_custom_minimum_size(glm::vec2(WIDTH, 0.0f));
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(10);

    title_ = column->add_child(UiTheme::title_bar(I18n::t("Opciones"), "", [this] { close(); }));

    auto* tab_row = column->make_child<HBoxContainer>("Tabs");
    tab_row->set_separation(6);
    auto group = std::make_shared<ButtonGroup>();
    for (std::size_t i = 0; i < TABS.size(); ++i) {
        auto* b = tab_row->make_child<Button>(std::string("Tab") + std::to_string(i), I18n::t(TABS[i]));
        b->set_toggle_mode(true);
        b->set_button_group(group);
        b->set_focus_mode(FocusMode::NONE);
        b->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        b->pressed.connect(this, [this, i] { _show_tab(static_cast<int>(i)); });
        tabs_[i] = b;
    }

    // The blocks below fill the pages by fixed index, so a new order in TABS needs the same change
    // there.
    for (std::size_t i = 0; i < TABS.size(); ++i) {
        auto* page = column->make_child<VBoxContainer>(std::string("Page") + std::to_string(i));
        page->set_separation(8);
        page->set_custom_minimum_size(glm::vec2(PAGE_WIDTH, 360.0f));
        pages_[i] = page;
    }

    // Sonido
    Control* sound = pages_[0];
    slider_line_(sound, I18n::mark("General"), "volume_master");
    slider_line_(sound, I18n::mark("Efectos"), "volume_effects");
    slider_line_(sound, I18n::mark("Ambiente (aldea, bosque, lluvia)"), "volume_ambience");
    slider_line_(sound, I18n::mark("Música"), "volume_music");
    check_line_(sound, I18n::mark("Silenciar todo"), "mute");

    // Video
    Control* video = pages_[1];
    check_line_(video, I18n::mark("Pantalla completa"), "fullscreen");
    if (!WEB) check_line_(video, I18n::mark("Sincronización vertical (VSync)"), "vsync");
    choice_line_(video, I18n::mark("Calidad del 3D"), "quality", QUALITY_CHOICES);
    check_line_(video, I18n::mark("Sombras"), "shadows");
    choice_line_(video, I18n::mark("Límite de FPS"), "max_fps", FPS_CHOICES);
    video->add_child(UiTheme::hint_label(
        I18n::t("La calidad media o baja dibuja el mundo con menos píxeles (la interfaz queda nítida): más FPS "
                "en compus flojas o en el navegador."),
        PAGE_WIDTH));

    // Controles
    build_keys_(pages_[2]);

    // Juego
    Control* game = pages_[3];
    // These two stand in when there is no Lang instance or its code has no entry in NAMES.
    std::string lang_name = "Español";
    const std::string code = Lang::instance ? Lang::instance->current() : "es";
    for (const auto& [c, n] : Lang::NAMES)
        if (c == code) lang_name = n;
    language_ = game->make_child<Button>("Language", I18n::t("Idioma") + ": " + lang_name);
    language_->set_focus_mode(FocusMode::NONE);
    language_->set_size_flags_horizontal(SIZE_SHRINK_BEGIN);
    language_->set_custom_minimum_size(glm::vec2(LABEL_WIDTH, 0.0f));
    language_->pressed.connect(this, [this] { open_language_(); });
    check_line_(game, I18n::mark("Números de daño"), "damage_numbers");
    check_line_(game, I18n::mark("Sacudida de cámara (golpes fuertes y críticos)"), "camera_shake");
    choice_line_(game, I18n::mark("Tamaño de la interfaz"), "ui_scale", SCALE_CHOICES);

    column->add_child(UiTheme::hint_label(I18n::t("Se guarda solo, aparte de las partidas."), PAGE_WIDTH));

    // The reset button does not redraw the key labels itself; they follow a change of "keys"
    // through this signal.
    if (settings_)
        settings_->changed.connect(this, [this](const std::string& key) {
            if (key == "keys") refresh_keys();
        });
    // Every page as tall as the tallest, so the panel keeps its place when the page changes.
    glm::vec2 tallest(PAGE_WIDTH, 360.0f);
    // If the pages need heights of 360, 410 and 380, all of them get 410. The labels must be sized
    // first, since the height of a wrapped text depends on its width.
    for (Control* page : pages_) {
        size_wrapped_labels(page);
        tallest = glm::max(tallest, page->combined_minimum_size());
    }
    for (Control* page : pages_) page->set_custom_minimum_size(tallest);
    _show_tab(0);
}

// The slider runs from 0 to 100 in steps of 5 while the setting is a fraction: a stored 0.35 shows
// as "35 %", and moving to 40 stores 0.4.
void OptionsWindow::slider_line_(Control* page, const char* text, const std::string& key) {
    auto* row = page->make_child<HBoxContainer>("Row_" + key);
    row->set_separation(10);
    row->set_custom_minimum_size(glm::vec2(0.0f, 34.0f));
    line_label(row, text);
    auto* slider = row->make_child<HSlider>("Slider");
    slider->set_min(0.0);
    slider->set_max(100.0);
    slider->set_step(5.0);
    slider->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    slider->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    slider->set_focus_mode(FocusMode::NONE);
    auto* value = row->make_child<Label>("Value");
    value->set_custom_minimum_size(glm::vec2(56.0f, 0.0f));
    value->set_horizontal_alignment(HAlign::RIGHT);
    // Set without a signal, and before the handler is connected, so that building the window
    // neither writes the setting back nor plays a sound.
    slider->set_value_no_signal(config_number(value_(key), 1.0) * 100.0);
    value->set_text(std::to_string(static_cast<int>(std::lround(slider->value()))) + " %");
    // These two volumes affect the click itself, so playing it lets the player hear the new level.
    const bool clicks = key == "volume_effects" || key == "volume_master";
    slider->value_changed.connect(this, [this, key, value, clicks](double v) {
        value->set_text(std::to_string(static_cast<int>(std::lround(v))) + " %");
        if (settings_) settings_->set_value(key, v / 100.0);
        if (clicks) UiTheme::play("click");
    });
    sliders_[key] = slider;
    slider_values_[key] = value;
}

void OptionsWindow::check_line_(Control* page, const char* text, const std::string& key) {
    auto* box = page->make_child<CheckBox>("Check_" + key, I18n::t(text));
    box->set_toggle_mode(true);
    box->set_focus_mode(FocusMode::NONE);
    box->set_size_flags_horizontal(SIZE_SHRINK_BEGIN);
    const ConfigValue v = value_(key);
    // A value that is not a bool counts as unticked, and the signal is held back so nothing is
    // written while building.
    box->set_pressed_no_signal(std::holds_alternative<bool>(v) && std::get<bool>(v));
    box->toggled.connect(this, [this, key](bool on) {
        if (settings_) settings_->set_value(key, on);
    });
    checks_[key] = box;
}

void OptionsWindow::choice_line_(Control* page, const char* text, const std::string& key,
                                 const std::vector<Choice>& choices) {
    auto* row = page->make_child<HBoxContainer>("Row_" + key);
    row->set_separation(10);
    line_label(row, text);
    auto* list = row->make_child<OptionButton>("Choice");
    list->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    list->set_focus_mode(FocusMode::NONE);
    for (const Choice& c : choices) list->add_item(I18n::t(c.label));
    const ConfigValue current = value_(key);
    // Stays at the first choice if the stored value matches none; the setting itself is not
    // changed until the player picks something.
    int chosen = 0;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (same_value(choices[i].value, current)) {
            chosen = static_cast<int>(i);
            break;
        }
    list->select(chosen);
    // The handler keeps its own copy of the choices, so the caller's list need not outlive the
    // call. An index outside the list is ignored.
    list->item_selected.connect(this, [this, key, choices](int index) {
        if (index < 0 || index >= static_cast<int>(choices.size()) || !settings_) return;
        settings_->set_value(key, choices[static_cast<std::size_t>(index)].value);
    });
    choices_[key] = list;
}

void OptionsWindow::build_keys_(Control* page) {
    auto* scroll = page->make_child<ScrollContainer>("Scroll");
    scroll->set_custom_minimum_size(glm::vec2(0.0f, 300.0f));
    scroll->set_size_flags_vertical(SIZE_EXPAND_FILL);
    scroll->set_horizontal_mode(ScrollContainer::ScrollMode::DISABLED);
    auto* list = scroll->make_child<VBoxContainer>("List");
    list->set_separation(4);
    list->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    for (const Settings::KeyRow& row : Settings::KEY_ROWS) {
        // A row without an action is a heading: it gets no button and no entry in key_buttons_.
        if (row.action.empty()) {
            auto* heading = list->make_child<Label>("Heading", I18n::t(row.label));
            heading->set_font_size(15);
            heading->set_font_color(UiTheme::WOOD_DARK);
            heading->set_bold(true);
            continue;
        }
        auto* line = list->make_child<HBoxContainer>("Key_" + row.action);
        line->set_separation(10);
        auto* label = line->make_child<Label>("Label", I18n::t(row.label));
        label->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        auto* b = line->make_child<Button>("KeyButton");
        b->set_custom_minimum_size(glm::vec2(150.0f, 30.0f));
        b->set_focus_mode(FocusMode::NONE);
        // Copied so that the handler owns the action name it passes on.
        const std::string action = row.action;
        b->pressed.connect(this, [this, action] { wait_for_key(action); });
        key_buttons_.emplace_back(action, b);
    }
    reset_ = page->make_child<Button>("ResetKeys", I18n::t("Restaurar teclas"));
    reset_->set_focus_mode(FocusMode::NONE);
    reset_->set_size_flags_horizontal(SIZE_SHRINK_BEGIN);
    reset_->pressed.connect(this, [this] {
        if (settings_) settings_->reset_keys();
    });
    page->add_child(UiTheme::hint_label(
        I18n::t("Hacé clic en una tecla y apretá la nueva (Esc cancela). Si ya la usaba otra acción, se intercambian."),
        PAGE_WIDTH));
    refresh_keys();
}

// Rewrites every key label, since a swap changes two at once. An empty waiting_ matches no button,
// because rows with an empty action never get one.
void OptionsWindow::refresh_keys() {
    for (const auto& [action, b] : key_buttons_)
        b->set_text(action == waiting_ ? I18n::t("Apretá una tecla…") : GuidePages::key_name(action, "—"));
}

// One action waits at a time: pressing another row moves the wait there, and the redraw gives the
// earlier row its key name back.
void OptionsWindow::wait_for_key(const std::string& action) {
    waiting_ = action;
    refresh_keys();
}

// An index out of range changes nothing. The tab buttons are set without a signal, as their
// handler would call this method again.
void OptionsWindow::_show_tab(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return;
    tab_ = index;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i]) pages_[i]->set_visible(static_cast<int>(i) == index);
        if (tabs_[i]) tabs_[i]->set_pressed_no_signal(static_cast<int>(i) == index);
    }
}

// The wait is dropped first, so that on reopening no row still asks for a key and the next key
// press is not taken as a binding.
void OptionsWindow::close() {
    waiting_.clear();
    refresh_keys();
    WindowLayer::close();
}

void OptionsWindow::open_language_() {
    // Closes first, which also ends a pending key wait. The picker gets a copy of before_language,
    // and false makes it closable.
    close();
    // The picker lives on this window's layer, so it shows above the menus below it.
    LanguagePicker::open(this, false, before_language);
}

void OptionsWindow::input(InputEvent& ev) {
    if (!is_open()) return;
    // Comes before the cancel test, so with a row waiting the first Escape just ends the wait and
    // a second one closes the window. Releases and repeats do not count as the new key.
    if (!waiting_.empty() && ev.is_key() && ev.pressed && !ev.echo) {
        ev.consumed = true;
        // The physical code is preferred; the other is used when it is 0.
        const KeyCode code = ev.physical != 0 ? ev.physical : ev.keycode;
        // Has to run before waiting_ is cleared, as it names the action to bind. Escape can
        // therefore never be bound from here.
        if (code != key::ESCAPE && settings_) settings_->remap(waiting_, code);
        waiting_.clear();
        refresh_keys();
        return;
    }
    if (is_cancel(ev)) {
        close();
        ev.consumed = true;
    }
}

// This lookup and those after it give null for a key that has no such row, for example "vsync" in
// the web build. The tree owns the controls; the maps just point to them.
HSlider* OptionsWindow::slider(const std::string& key) const {
    auto it = sliders_.find(key);
    return it == sliders_.end() ? nullptr : it->second;
}
Label* OptionsWindow::slider_value(const std::string& key) const {
    auto it = slider_values_.find(key);
    return it == slider_values_.end() ? nullptr : it->second;
}
CheckBox* OptionsWindow::check_box(const std::string& key) const {
    auto it = checks_.find(key);
    return it == checks_.end() ? nullptr : it->second;
}
OptionButton* OptionsWindow::choice(const std::string& key) const {
    auto it = choices_.find(key);
    return it == choices_.end() ? nullptr : it->second;
}
// Searches by action name; headings have no button, so they are not found here.
Button* OptionsWindow::key_button(const std::string& action) const {
    for (const auto& [a, b] : key_buttons_)
        if (a == action) return b;
    return nullptr;
}

}  // namespace virla
