/*
 * Builds a full-screen chooser once, in the constructor, and turns a press on a language into a
 * change of language and a rebuilt scene. Building and ready() both ask highlighted() which
 * language stands out, so the button styled as primary is also the one that takes the focus.
 * choose() runs the hooks and the language service in a fixed order and does not close the picker
 * itself. When the picker is not closable, it has no back button and lets the cancel key go by.
 */
#include "game/ui/language_picker.h"

#include "core/util/log.h"
#include "engine/input/input_map.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/ui/character_creator.h"
#include "game/style/ui_theme.h"

namespace virla {

// The parent takes ownership, so the returned pointer is just for access. A null parent gives null
// and nothing is built.
LanguagePicker* LanguagePicker::open(Node* parent, bool first_time, std::function<void()> before) {
    if (!parent) return nullptr;
    auto picker = std::make_unique<LanguagePicker>(!first_time);
    picker->before_reload = std::move(before);
    return parent->add_child(std::move(picker));
}

LanguagePicker::LanguagePicker(bool closable) : Control("LanguagePicker"), closable_(closable) {
    // Above whatever window it is opened from, framed panels included.
    set_top_level(true);
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    set_mouse_filter(MouseFilter::STOP);
    set_theme(UiTheme::theme());
    build_();
}

// Until a choice has been made, current() is passed over for the system's language, also when
// there is no Lang instance.
std::string LanguagePicker::highlighted() {
    Lang* lang = Lang::instance;
    if (lang && lang->chosen) return lang->current();
    return Lang::system_language();
}

void LanguagePicker::build_() {
    if (built_) return;
    built_ = true;
    auto* shade = make_child<ColorRect>("Shade", Color(0.03f, 0.02f, 0.02f, closable_ ? 0.6f : 0.88f));
    shade->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    shade->set_mouse_filter(MouseFilter::STOP);

    auto* center = make_child<CenterContainer>("Center");
    center->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // IGNORE lets clicks beside the panel fall through to the shade, which stops them there.
    center->set_mouse_filter(MouseFilter::IGNORE);
    auto* panel = center->make_child<PanelContainer>("Panel");
    panel->set_custom_minimum_size(glm::vec2(340.0f, 0.0f));
    auto box = UiTheme::panel(UiTheme::at_alpha(UiTheme::PARCHMENT, 0.985f));
    box->content_margin = {22.0f, 18.0f, 22.0f, 20.0f};
    panel->add_theme_stylebox_override("panel", box);
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(12);

    auto* title = column->make_child<Label>("Title", "Idioma · Language");
    title->set_font_size(24);
    title->set_font_color(UiTheme::WOOD_DARK);
    title->set_horizontal_alignment(HAlign::CENTER);
    title->set_size_flags_horizontal(SIZE_FILL);

    const std::string lit = highlighted();
    for (const std::string& code : Lang::LANGUAGES) {
        // A code without an entry in NAMES keeps the code itself as its label.
        std::string name = code;
        for (const auto& [c, n] : Lang::NAMES)
            if (c == code) name = n;
        auto* b = column->make_child<Button>("Lang_" + code, name);
        b->set_custom_minimum_size(glm::vec2(0.0f, 48.0f));
        b->set_font_size(20);
        b->set_focus_mode(FocusMode::ALL);
        if (code == lit) CharacterCreator::primary(*b);
        b->pressed.connect(this, [this, code] { choose(code); });
        buttons_.emplace_back(code, b);
    }
    if (closable_) {
        back_ = column->make_child<Button>("Back", I18n::t("Volver"));
        back_->set_focus_mode(FocusMode::NONE);
        back_->pressed.connect(this, [this] { close(); });
    }
}

void LanguagePicker::ready() {
    // The buttons already exist by now. A system language that is not among LANGUAGES has no
    // button, and then nothing takes the focus.
    if (Button* b = language_button(highlighted())) b->grab_focus();
}

Button* LanguagePicker::language_button(const std::string& code) const {
    for (const auto& [c, b] : buttons_)
        if (c == code) return b;
    return nullptr;
}

// The order matters: before_reload runs while the old language is still set, and the new language
// must be in place before the scene is rebuilt with its texts. The reload stays last, with no
// member used after it.
void LanguagePicker::choose(const std::string& code) {
    UiTheme::play("click");
    if (before_reload) before_reload();
    if (Lang::instance) Lang::instance->set_language(code);
    if (reload_scene) reload_scene(this);
    else log::warning("[lang] no hay cómo recargar la escena");
}

void LanguagePicker::close() {
    // queue_free() leaves the node around for a while, so a second close in that time has to do
    // nothing.
    if (is_queued_for_deletion()) return;
    hide();
    queue_free();
}

void LanguagePicker::input(InputEvent& event) {
    if (!closable_ || !is_visible_in_tree() || is_queued_for_deletion()) return;
    // Without a "ui_cancel" action in the input map, plain Escape does the same job.
    bool cancel = InputMap::instance().has_action("ui_cancel") ? event.is_action_pressed("ui_cancel")
                                                                : event.is_key_pressed(key::ESCAPE);
    if (cancel) {
        close();
        event.consumed = true;
    }
}

}  // namespace virla
