// The overlay of the main menu, built in code: the select screen (plaques, notebook, top
// row, hint), the status line, the creator, the delete question, the intro title, the
// fade cover and the loading line, bottom to top.
#include "core/util/format.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "game/menu/character_select_stage.h"
#include "game/menu/main_menu.h"
#include "game/services/data_registry.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/ui/character_creator.h"
#include "game/ui/contact_window.h"
#include "game/ui/language_picker.h"
#include "game/ui/online_window.h"
#include "game/ui/options_window.h"
#include "game/ui/touch_controls.h"
#include "game/services/touch_input.h"
#include "game/style/ui_theme.h"

namespace virla {

namespace {

// Adds a label under the given parent, which owns it, so the returned pointer is for styling and
// for later updates only. The mouse filter is left as Label sets it. Labels that must not catch
// the pointer, such as those on the plaques, the status line and the loading line, get IGNORE from
// their callers.
Label* text(Control* parent, const std::string& name, const std::string& t, int size, Color color) {
    auto* l = parent->make_child<Label>(name, t);
    l->set_font_size(size);
    l->set_font_color(color);
    return l;
}

// Stretches a control over its whole parent and hands it back for chaining. The result is a plain
// Control*, so a caller that needs the derived type has to keep its own pointer, as build_ui_ does
// with the title.
Control* full(Control* c) {
    c->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    return c;
}

}  // namespace

// The replaceable hook wins over the build target, so a test can try any platform on any build. In
// a browser the tag from TouchInput refines the answer, and an empty tag falls back to plain
// "web". Callers rely on every web value starting with "web".
std::string MainMenu::platform_now() {
    if (platform) return platform();
#if defined(__ANDROID__)
    return "celu";
#elif defined(__EMSCRIPTEN__)
    const std::string tag = TouchInput::browser_tag();
    return tag.empty() ? "web" : tag;
#else
    return "";
#endif
}

// Common base for the menu's buttons. They stay out of keyboard focus, because the hint offers the
// arrows and Enter as keys of the menu itself.
Button* MainMenu::menu_button_(Control* parent, const std::string& name, const std::string& label) {
    auto* b = parent->make_child<Button>(name, label);
    b->set_focus_mode(FocusMode::NONE);
    // Only the height is fixed: 52 pixels for fingers, 36 for a mouse. The zero width leaves that
    // side to the container.
    b->set_custom_minimum_size(glm::vec2(0.0f, TouchControls::wanted() ? 52.0f : 36.0f));
    // Moving from a seat onto a button clears the seat's highlight; -1 stands for no seat, as in
    // the initial value of hovered_.
    b->mouse_entered.connect(this, [this] { set_hovered_(-1); });
    return b;
}

// Creation order is stacking order here: a sibling made later is drawn over the earlier ones.
// Moving a block therefore changes what covers what. The raw pointers kept in the members belong
// to the node tree, not to the menu's fields.
void MainMenu::build_ui_() {
    layer_ = make_child<CanvasLayer>("UI", 1);
    root_ = layer_->make_child<Control>("Root");
    full(root_);
    root_->set_theme(UiTheme::theme());
    // The root covers the whole screen, so it must let the pointer through or the campfire stage
    // behind it would get no clicks. The other full-screen layers that are only looked at do the
    // same.
    root_->set_mouse_filter(MouseFilter::IGNORE);

    // The window hangs from the menu itself and not from layer_, and one that already exists is
    // kept. Its menu flag is set before add_child, so the window already has it when it joins the
    // tree.
    if (!account_) {
        auto account = std::make_unique<OnlineWindow>();
        account->menu = true;
        account_ = add_child(std::move(account));
    }
    build_select_screen_(root_);

    status_ = text(root_, "Status", "", 16, DAMAGED);
    status_->set_anchor(SIDE_LEFT, 0.0f);
    status_->set_anchor(SIDE_RIGHT, 1.0f);
    status_->set_anchor(SIDE_TOP, 1.0f);
    status_->set_anchor(SIDE_BOTTOM, 1.0f);
    // Both vertical anchors sit on the bottom edge, so these offsets make a strip 24 pixels high
    // that ends 232 above it. On a 720 pixel high screen it runs from y 464 to y 488.
    status_->set_offset(SIDE_TOP, -232.0f - 24.0f);
    status_->set_offset(SIDE_BOTTOM, -232.0f);
    status_->set_horizontal_alignment(HAlign::CENTER);
    status_->set_outline(4, UiTheme::HUD_OUTLINE);
    status_->set_mouse_filter(MouseFilter::IGNORE);
    status_->set_opacity(0.0f);

    // Without a data registry the creator receives a null appearance table, so the menu can still
    // be built when no data is loaded.
    creator_ = root_->add_child(std::make_unique<CharacterCreator>(
        DataRegistry::instance ? DataRegistry::instance->appearance.get() : nullptr, GameState::instance));
    // The creator doesn't know the stage: each edit comes back as a draft for the stage to show,
    // and zoom requests take the same way. The handlers read stage_ when they fire, so the stage
    // has to exist by the first signal and not yet at this point.
    creator_->changed.connect(this, [this](const CharacterState& d) { stage_->show_draft(d); });
    creator_->confirmed.connect(this, [this](const CharacterState& d) { created_(d); });
    creator_->cancelled.connect(this, [this] { close_creator_(); });
    creator_->zoom_requested.connect(this, [this](double z) { stage_->set_draft_zoom(z); });

    build_question_(root_);

    auto* title = root_->make_child<VBoxContainer>("IntroTitle");
    full(title);
    title->set_alignment(BoxContainer::Alignment::CENTER);
    title->set_mouse_filter(MouseFilter::IGNORE);
    auto* name = text(title, "Name", "Virla", 96, UiTheme::GOLD);
    name->set_horizontal_alignment(HAlign::CENTER);
    name->set_outline(8, UiTheme::HUD_OUTLINE);
    auto* sub = text(title, "Subtitle", I18n::t("Elegí tu virlista"), 26, UiTheme::HUD_TEXT);
    sub->set_horizontal_alignment(HAlign::CENTER);
    sub->set_outline(5, UiTheme::HUD_OUTLINE);
    intro_title_ = title;

    // The cover starts fully opaque, so the menu's first picture is dark until something lowers
    // it. It ignores the mouse, which means that it hides the screen but doesn't block input; the
    // mode has to do that.
    auto* fade = root_->make_child<ColorRect>("Fade", Color(0.03f, 0.02f, 0.02f, 1.0f));
    full(fade);
    fade->set_mouse_filter(MouseFilter::IGNORE);
    fade_ = fade;

    std::string loading = I18n::t("Preparando el claro…");
    // Searching backwards from position 0 is a prefix test: "web", "web_android" and "web_ios" get
    // the second line, while "celu" and the empty string don't.
    if (platform_now().rfind("web", 0) == 0) loading += "\n" + I18n::t("La primera vez en el navegador puede tardar un rato.");
    // Made after the fade cover, so the text stays readable while the cover is opaque.
    loading_ = text(root_, "Loading", loading, 20, UiTheme::HUD_TEXT);
    full(loading_);
    loading_->set_horizontal_alignment(HAlign::CENTER);
    loading_->set_vertical_alignment(VAlign::CENTER);
    loading_->set_mouse_filter(MouseFilter::IGNORE);
}

// Everything made here hangs from select_, so hiding that one control hides the plaques, notebook,
// top row and hint together. Two members can stay null afterwards: quit_ on the web build and
// phone_note_ outside a phone's browser.
void MainMenu::build_select_screen_(Control* root) {
    select_ = root->make_child<Control>("Select");
    full(select_);
    select_->set_mouse_filter(MouseFilter::IGNORE);

    // The count matches the size of plaques_, chars_ and problems_, and all three share the index.
    // Node names count from 1, so slot 0 is "Plaque1". The texts start empty, and the panels
    // ignore the mouse so that they don't cover the seats.
    for (int i = 0; i < 5; ++i) {
        Plaque& p = plaques_[i];
        p.panel = select_->make_child<PanelContainer>("Plaque" + std::to_string(i + 1));
        p.panel->set_mouse_filter(MouseFilter::IGNORE);
        auto box = UiTheme::panel(Color(0.25f, 0.17f, 0.1f, 0.92f), UiTheme::WOOD_DARK, 6.0f, 2.0f);
        box->content_margin = {10.0f, 4.0f, 10.0f, 5.0f};
        p.panel->add_theme_stylebox_override("panel", box);
        auto* col = p.panel->make_child<VBoxContainer>("Lines");
        col->set_mouse_filter(MouseFilter::IGNORE);
        col->set_separation(0);
        p.title = text(col, "Title", "", 15, UiTheme::PARCHMENT);
        p.title->set_horizontal_alignment(HAlign::CENTER);
        p.title->set_mouse_filter(MouseFilter::IGNORE);
        p.line = text(col, "Line", "", 12, UiTheme::PARCHMENT);
        p.line->set_horizontal_alignment(HAlign::CENTER);
        p.line->set_mouse_filter(MouseFilter::IGNORE);
    }

    // The notebook at the right, vertically centred.
    auto* book = select_->make_child<PanelContainer>("Notebook");
    // With left and right on the same anchor the width stays at 280 whatever the screen. At 1280 x
    // 720 the anchor falls at x 1203.2, so the book spans x 899.2 to 1179.2 and, with 210 to each
    // side of the middle, y 150 to 570.
    book->set_anchor(SIDE_LEFT, NOTEBOOK_AT);
    book->set_anchor(SIDE_RIGHT, NOTEBOOK_AT);
    book->set_anchor(SIDE_TOP, 0.5f);
    book->set_anchor(SIDE_BOTTOM, 0.5f);
    book->set_offset(SIDE_LEFT, -24.0f - NOTEBOOK_WIDTH);
    book->set_offset(SIDE_RIGHT, -24.0f);
    book->set_offset(SIDE_TOP, -210.0f);
    book->set_offset(SIDE_BOTTOM, 210.0f);
    book->add_theme_stylebox_override("panel", UiTheme::panel());
    // The book itself takes the pointer, so entering it between its buttons also has to drop the
    // seat highlight.
    book->mouse_entered.connect(this, [this] { set_hovered_(-1); });
    notebook_ = book;
    auto* col = book->make_child<VBoxContainer>("Column");
    col->set_separation(6);
    text(col, "Game", "Virla", 34, UiTheme::WOOD_DARK)->set_horizontal_alignment(HAlign::CENTER);
    text(col, "Subtitle", I18n::t("Cuaderno de viaje"), 14, UiTheme::INK_SOFT)->set_horizontal_alignment(HAlign::CENTER);
    col->make_child<ColorRect>("Rule1", UiTheme::WOOD)->set_custom_minimum_size(glm::vec2(0.0f, 2.0f));
    info_name_ = text(col, "InfoName", "", 22, UiTheme::INK);
    info_line_ = text(col, "InfoLine", "", 15, UiTheme::INK_SOFT);
    xp_ = col->make_child<ProgressBar>("Xp");
    xp_->set_show_percentage(false);
    xp_->set_custom_minimum_size(glm::vec2(0.0f, 6.0f));
    info_detail_ = text(col, "InfoDetail", "", 13, UiTheme::INK_SOFT);
    info_detail_->set_autowrap(true);
    col->make_child<ColorRect>("Rule2", UiTheme::WOOD)->set_custom_minimum_size(glm::vec2(0.0f, 2.0f));
    enter_ = menu_button_(col, "Enter", I18n::t("Entrar"));
    // Replaces the height that menu_button_ has just set, so this call must come after it.
    // Entering is the main action and gets the taller button.
    enter_->set_custom_minimum_size(glm::vec2(0.0f, TouchControls::wanted() ? 60.0f : 48.0f));
    CharacterCreator::primary(*enter_);
    create_ = menu_button_(col, "Create", I18n::t("Crear personaje"));
    delete_ = menu_button_(col, "Delete", I18n::t("Borrar"));
    // Gives a button its click sound and then its action. The connected handler owns its copy of
    // fn, so nothing refers to this function's locals once it has returned.
    auto press = [this](Button* b, std::function<void()> fn) {
        b->pressed.connect(this, [this, fn = std::move(fn)] {
            cue_("click");
            fn();
        });
    };
    press(enter_, [this] { enter_game_(); });
    press(create_, [this] { open_creator_(-1, nullptr); });
    press(delete_, [this] { ask_delete(); });
    // A browser page has no program to quit, so quit_ stays null there and code that uses it must
    // check first.
    if (!SaveSlots::WEB_BUILD) {
        quit_ = menu_button_(col, "Quit", I18n::t("Salir"));
        press(quit_, [this] {
            if (SceneTree* t = tree()) t->quit(0);
        });
    }

    // The top row.
    auto* top = select_->make_child<HBoxContainer>("TopRow");
    top_row_ = top;
    top->set_position(glm::vec2(16.0f, 16.0f));
    top->set_separation(8);
    // This name stays when there is no Lang service or when its current code isn't in NAMES, so
    // the button never shows an empty label.
    std::string lang_name = "Español";
    if (Lang::instance)
        for (const auto& [code, n] : Lang::NAMES)
            if (code == Lang::instance->current()) lang_name = n;
    Button* lang = menu_button_(top, "Language", lang_name);
    lang->tooltip_text = I18n::t("Idioma");
    // The picker, the options and the contact window open under root_ and not under select_, so
    // hiding the select screen doesn't hide them.
    press(lang, [this] { LanguagePicker::open(root_, false); });
    press(menu_button_(top, "Options", I18n::t("Opciones")), [this] { OptionsWindow::open(root_); });
    press(menu_button_(top, "Account", I18n::t("Cuenta")), [this] {
        if (account_) account_->toggle();
    });
    press(menu_button_(top, "Contact", I18n::t("Contacto")), [this] { ContactWindow::open(root_); });

    auto* hint = select_->make_child<VBoxContainer>("Hint");
    hint->set_anchor(SIDE_TOP, 1.0f);
    hint->set_anchor(SIDE_BOTTOM, 1.0f);
    // Measured from the bottom edge, the hint takes 48 pixels and leaves a margin of 16: y 656 to
    // 704 on a 720 pixel high screen.
    hint->set_offset(SIDE_LEFT, 16.0f);
    hint->set_offset(SIDE_TOP, -64.0f);
    hint->set_offset(SIDE_BOTTOM, -16.0f);
    hint->set_mouse_filter(MouseFilter::IGNORE);
    if (TouchControls::wanted()) {
        text(hint, "Line1", I18n::t("Tocá un gatito para elegirlo; dos toques, para entrar"), 14, UiTheme::HUD_TEXT);
    } else {
        text(hint, "Line1", I18n::t("Clic: elegir · Flechas: recorrer"), 14, UiTheme::HUD_TEXT)->set_outline(4, UiTheme::HUD_OUTLINE);
        text(hint, "Line2", I18n::t("Doble clic o Enter: entrar"), 14, UiTheme::HUD_TEXT)->set_outline(4, UiTheme::HUD_OUTLINE);
    }

    // In a phone's browser the web build points to the phone build, across the middle 60 %
    // of the width under the top row.
    if (const std::string where = platform_now(); where == "web_android" || where == "web_ios") {
        phone_note_ = text(select_, "PhoneNote",
                           I18n::t("Esta es la versión para compu. En el celu anda mejor la versión para celu: entrá desde la página de inicio."),
                           16, UiTheme::HUD_TEXT);
        phone_note_->set_anchor(SIDE_LEFT, 0.2f);
        phone_note_->set_anchor(SIDE_RIGHT, 0.8f);
        // The row's height is asked for here, so this has to run after its buttons were added.
        // With a row 52 high the note starts at 16 + 52 + 12 = 80 and ends at 128; on a 1280 wide
        // screen it spans x 256 to 1024.
        phone_note_->set_offset(SIDE_TOP, 16.0f + top->combined_minimum_size().y + 12.0f);
        phone_note_->set_offset(SIDE_BOTTOM, 16.0f + top->combined_minimum_size().y + 12.0f + 48.0f);
        phone_note_->set_autowrap(true);
        phone_note_->set_horizontal_alignment(HAlign::CENTER);
        phone_note_->set_outline(4, UiTheme::HUD_OUTLINE);
        phone_note_->set_mouse_filter(MouseFilter::IGNORE);
    }
}

// Builds the whole question under one dimming sheet, which is what question_ points to: showing or
// hiding the sheet does the same for the panel and its buttons.
void MainMenu::build_question_(Control* root) {
    auto* dim = root->make_child<ColorRect>("DeleteQuestion", Color(0.0f, 0.0f, 0.0f, 0.55f));
    full(dim);
    // Unlike the other full-screen layers, this one stops the pointer, so seats and buttons under
    // it can't be clicked while the question is open.
    dim->set_mouse_filter(MouseFilter::STOP);
    question_ = dim;
    auto* center = full(dim->make_child<CenterContainer>("Center"));
    auto* panel = center->make_child<PanelContainer>("Panel");
    panel->add_theme_stylebox_override("panel", UiTheme::panel());
    // Only the width has a minimum. The height follows the wrapped text, and the centre container
    // keeps the panel in the middle as it grows.
    panel->set_custom_minimum_size(glm::vec2(380.0f, 0.0f));
    auto* col = panel->make_child<VBoxContainer>("Column");
    col->set_separation(10);
    question_title_ = text(col, "Title", "", 22, UiTheme::WOOD_DARK);
    question_text_ = text(col, "Text", "", 15, UiTheme::INK);
    question_text_->set_autowrap(true);
    auto* row = col->make_child<HBoxContainer>("Buttons");
    cancel_delete_ = menu_button_(row, "Cancel", I18n::t("Cancelar"));
    // Both buttons expand, so they share the row's width.
    cancel_delete_->set_size_flags_horizontal(SIZE_FILL | SIZE_EXPAND);
    confirm_delete_ = menu_button_(row, "Confirm", I18n::t("Borrar para siempre"));
    confirm_delete_->set_size_flags_horizontal(SIZE_FILL | SIZE_EXPAND);
    // Each call makes a box for its own fill, and the overrides touch this button alone. Cancel
    // keeps the theme's look, so the two answers can't be confused.
    auto danger = [](Color fill) {
        auto b = StyleBox::flat(fill);
        b->set_corner_radius_all(8.0f);
        b->set_content_margin_all(8.0f);
        return b;
    };
    confirm_delete_->add_theme_stylebox_override("normal", danger(Color(0.86f, 0.42f, 0.34f, 1.0f)));
    confirm_delete_->add_theme_stylebox_override("hover", danger(Color(0.93f, 0.5f, 0.4f, 1.0f)));
    confirm_delete_->add_theme_stylebox_override("pressed", danger(Color(0.93f, 0.5f, 0.4f, 1.0f)));
    for (const char* c : {"font_color", "font_hover_color", "font_pressed_color"})
        confirm_delete_->add_theme_color_override(c, Color(0.99f, 0.97f, 0.94f, 1.0f));
    cancel_delete_->pressed.connect(this, [this] {
        cue_("click");
        hide_question_();
    });
    // The deletion runs straight from this press with no further question, so this handler must
    // stay on the confirm button only.
    confirm_delete_->pressed.connect(this, [this] {
        cue_("click");
        remove_slot_();
    });
    // Hidden from the start, because a visible sheet would stop every click on the menu.
    dim->hide();
}

}  // namespace virla
