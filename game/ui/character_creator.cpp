/*
 * Builds a form that edits one draft character and reports it through signals. open() clears the
 * last session and calls set_body(), which makes the draft; choose(), step(), set_slider() and
 * randomize() then change it in place. Apart from slider moves, these edits end by running
 * refresh_(), which may correct the pattern and redraws the controls, and then emitting changed
 * with the corrected draft. Slider moves set a flag instead, and process() emits for them once per
 * frame. confirm() checks the name and emits confirmed, while cancel() just emits; neither hides
 * the form, so that is left to the listener.
 */
#include "game/ui/character_creator.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/defs/appearance_def.h"
#include "core/defs/item_def.h"
#include "core/util/format.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/slider.h"
#include "game/services/data_registry.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/style/drawn_icons.h"
#include "game/ui/touch_controls.h"
#include "game/style/ui_theme.h"

namespace virla {

namespace {

// Makes a new box on each call, so the normal, hover and pressed looks of a button differ in fill
// and share the rest.
StyleBoxPtr primary_box(Color fill) {
    auto b = StyleBox::flat(fill);
    b->border_color = UiTheme::WOOD_DARK;
    b->set_corner_radius_all(8.0f);
    b->set_border_width_all(2.0f);
    b->set_content_margin_all(8.0f);
    b->shadow_size = 3.0f;
    b->shadow_color = Color(0.0f, 0.0f, 0.0f, 0.25f);
    b->shadow_offset = glm::vec2(0.0f, 1.5f);
    return b;
}

// Folds case so that names can be compared. The byte loop handles ASCII, and the cast to unsigned
// char matters because tolower is undefined for negative values. The second loop swaps two-byte
// UTF-8 letters for others of the same length, so "ÑANDÚ" becomes "ÑandÚ" and then "ñandú". A
// further accented capital needs its own pair here.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The suggestions' accented capitals.
    for (auto [from, to] : {std::pair<const char*, const char*>{"Ñ", "ñ"}, {"Á", "á"}, {"É", "é"}, {"Í", "í"}, {"Ó", "ó"}, {"Ú", "ú"}})
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at)) s.replace(at, 2, to);
    return s;
}

// Text made only of blanks gives "", which confirm() takes as no name typed. For "  Mishi " the
// first kept index is 2 and the last is 6, so 6 - 2 + 1 = 5 characters are copied.
std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

float touch_scale() { return TouchControls::wanted() ? 1.35f : 1.0f; }

}  // namespace

// Each entry holds the kind's key, its caption and the closeness that choose() sends with
// zoom_requested. The captions are stored untranslated; the carousels pass theirs through I18n::t
// when they are built. The key must match the one used in the looks data and by look().
const std::array<CharacterCreator::KindInfo, 5> CharacterCreator::KIND_INFO = {{
    {"sex", I18n::mark("Sexo"), 0.0},
    {"pattern", I18n::mark("Patrón"), 0.3},
    {"tuft", I18n::mark("Mechón"), 0.8},
    {"fur", I18n::mark("Pelaje"), 0.3},
    {"eyes", I18n::mark("Ojos"), 1.0},
}};

// The pointer leads into a static array, so it stays valid. An unknown kind gives null: the
// carousel then uses the raw key as its caption, and choose() asks for no zoom.
const CharacterCreator::KindInfo* CharacterCreator::kind_info(std::string_view kind) {
    for (const auto& k : KIND_INFO)
        if (kind == k.kind) return &k;
    return nullptr;
}

void CharacterCreator::primary(Button& button) {
    auto normal = primary_box(UiTheme::GOLD);
    auto hover = primary_box(UiTheme::lightened(UiTheme::GOLD, 0.25f));
    auto pressed = primary_box(UiTheme::darkened(UiTheme::GOLD, 0.12f));
    button.add_theme_stylebox_override("normal", normal);
    button.add_theme_stylebox_override("hover", hover);
    button.add_theme_stylebox_override("pressed", pressed);
    // A toggled or held button under the pointer uses this state, so it shares the pressed box and
    // does not fall back to another look.
    button.add_theme_stylebox_override("hover_pressed", pressed);
    button.add_theme_color_override("font_color", UiTheme::WOOD_DARK);
    button.add_theme_color_override("font_hover_color", UiTheme::WOOD_DARK);
    button.add_theme_color_override("font_pressed_color", UiTheme::WOOD_DARK);
    button.set_font_size(19);
}

// Both pointers are kept, not copied, so what they point to must outlive the form. Either may be
// null: the form then has no options or sliders, or starts from a blank character. The same seed
// repeats the same random looks and names.
CharacterCreator::CharacterCreator(const AppearanceDef* looks, const GameState* state, unsigned seed)
    : Control("CharacterCreator"), looks_(looks), state_(state), rng_(seed) {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // The root covers the whole screen, so it must ignore the mouse for input to reach what lies
    // between the two columns.
    set_mouse_filter(MouseFilter::IGNORE);
    set_theme(UiTheme::theme());
    build_();
    hide();
}

// ---- building

void CharacterCreator::build_() {
    const float ts = touch_scale();
    // Two columns at the screen's sides, the draft standing between them.
    auto column = [&](const char* name) {
        // The name picks the side: "Left" hangs from the left edge, and anything else from the
        // right. Offsets of -324 and -24 from the right edge give the same 300 width as 24 to 324
        // on the left.
        const bool left = std::string_view(name) == "Left";
        auto* panel = make_child<PanelContainer>(name);
        panel->set_anchor(SIDE_LEFT, left ? 0.0f : 1.0f);
        panel->set_anchor(SIDE_RIGHT, left ? 0.0f : 1.0f);
        panel->set_anchor(SIDE_TOP, 0.5f);
        panel->set_anchor(SIDE_BOTTOM, 0.5f);
        panel->set_offset(SIDE_LEFT, left ? 24.0f : -324.0f);
        panel->set_offset(SIDE_RIGHT, left ? 324.0f : -24.0f);
        panel->set_offset(SIDE_TOP, -300.0f);
        panel->set_offset(SIDE_BOTTOM, 300.0f);
        panel->add_theme_stylebox_override("panel", UiTheme::panel(UiTheme::at_alpha(UiTheme::PARCHMENT, 0.96f)));
        panel->set_custom_minimum_size(glm::vec2(300.0f, 0.0f));
        auto* box = panel->make_child<VBoxContainer>("Box");
        box->set_separation(6);
        return box;
    };
    auto caption = [](Control* parent, const std::string& name, const std::string& text) {
        auto* l = parent->make_child<Label>(name, text);
        l->set_font_color(UiTheme::INK);
        l->set_font_size(15);
        return l;
    };
    auto plain_button = [&](Control* parent, const std::string& name, const std::string& text) {
        auto* b = parent->make_child<Button>(name, text);
        // The button takes no focus of its own, so a click would leave the name field holding the
        // keys. That is why the handler below has to release them.
        b->set_focus_mode(FocusMode::NONE);
        // Before anything the button does: the keys go back to the form, not the name field.
        b->pressed.connect(this, [this] {
            if (name_ && name_->has_focus()) name_->release_focus();
        });
        b->set_custom_minimum_size(glm::vec2(0.0f, 34.0f * ts));
        return b;
    };

    // Left: title, name, body kinds, starter weapon, sex, sliders, tuft.
    auto* left = column("Left");
    auto* title = left->make_child<Label>("Title", I18n::t("Nuevo personaje"));
    title->set_font_size(24);
    title->set_font_color(UiTheme::WOOD_DARK);
    caption(left, "NameCaption", I18n::t("Nombre"));
    name_ = left->make_child<LineEdit>("Name");
    name_->set_max_length(NAME_LIMIT);
    name_->text_submitted.connect(this, [this](const std::string&) { confirm(); });
    // A fixed name clears the complaint about the old one.
    name_->text_changed.connect(this, [this](const std::string&) {
        // The error label is created further down with the right column, so it can still be null
        // while the form is being built.
        if (error_) error_->hide();
    });

    body_row_ = left->make_child<VBoxContainer>("Bodies");
    caption(body_row_, "BodyCaption", I18n::t("Cuerpo"));
    auto* bodies = body_row_->make_child<HBoxContainer>("Row");
    for (const auto& a : GameState::APPEARANCES) {
        const std::string id(a.id);
        Button* b = plain_button(bodies, "Body_" + id, I18n::t(std::string(a.name)));
        b->set_toggle_mode(true);
        b->pressed.connect(this, [this, id] {
            // Pressing the current body would toggle its button off. refresh_() sets it pressed
            // again, and the draft, the sound and the zoom are left alone.
            if (id == body_) return refresh_();
            cue_("click");
            set_body(id);
            zoom_requested.emit(0.0);
        });
        body_buttons_[id] = b;
    }
    body_row_->set_visible(GameState::APPEARANCES.size() > 1);
    weapon_ = left->make_child<Label>("Weapon", "");
    weapon_->set_font_color(UiTheme::INK_SOFT);
    weapon_->set_font_size(13);

    sex_section_ = left->make_child<VBoxContainer>("Sex");
    sex_caption_ = caption(sex_section_, "Caption", I18n::t("Sexo"));
    auto* grid = sex_section_->make_child<GridContainer>("Grid");
    grid->set_columns(2);
    // Without looks the id list is empty, so the loop body does not run and looks_ is not
    // dereferenced.
    for (const std::string& id : option_ids_("sex")) {
        const Json& entry = looks_->options["sex"][id];
        const std::string name = I18n::t(entry.value("name", id));
        const std::string symbol = entry.value("symbol", "");
        Button* b = plain_button(grid, "Sex_" + id, symbol.empty() ? name : "");
        b->set_toggle_mode(true);
        b->set_size_flags_horizontal(SIZE_FILL | SIZE_EXPAND);
        if (!symbol.empty()) {
            b->set_icon(DrawnIcons::sex_symbol(symbol));
            b->tooltip_text = name;
        }
        b->pressed.connect(this, [this, id] { choose("sex", id); });
        sex_buttons_[id] = b;
    }

    sliders_box_ = left->make_child<VBoxContainer>("Sliders");
    // Stands in for the sliders when there are no looks. It is static because all_sliders is a
    // reference and needs an object that lives on.
    static const Json none = Json::object();
    const Json& all_sliders = looks_ ? looks_->sliders : none;
    for (const auto& el : all_sliders.items()) {
        const std::string id = el.key();
        const Json& s = el.value();
        auto* block = sliders_box_->make_child<VBoxContainer>("Slider_" + id);
        const std::string name = I18n::t(s.value("name", id)), low = I18n::t(s.value("low", "")),
                          high = I18n::t(s.value("high", ""));
        caption(block, "Caption", name)->set_font_size(13);
        auto* line = block->make_child<HBoxContainer>("Row");
        line->make_child<Label>("Low", low)->set_font_size(12);
        auto* slider = line->make_child<HSlider>("Value");
        // The same range that set_slider() and set_body() clamp to, with 0 in the middle as the
        // neutral shape. The step of 0.05 is also the one randomize() rounds to.
        slider->set_min(-1.0);
        slider->set_max(1.0);
        slider->set_step(0.05);
        slider->set_ticks(5);
        slider->set_size_flags_horizontal(SIZE_FILL | SIZE_EXPAND);
        slider->tooltip_text = strf(I18n::t("%s: de %s a %s"), {name, lower(low), lower(high)});
        const std::string sid = id;
        slider->value_changed.connect(this, [this, sid](double v) { set_slider(sid, v); });
        slider->drag_started.connect(this, [this] { zoom_requested.emit(0.0); });
        line->make_child<Label>("High", high)->set_font_size(12);
        sliders_[id] = {block, slider};
    }

    // Builds one row with previous and next buttons around a plate. The name and the dot start
    // blank; storing them in carousels_ is what lets refresh_() fill them for the current draft.
    auto carousel = [&](Control* parent, const std::string& kind) {
        const KindInfo* info = kind_info(kind);
        const std::string cap = I18n::t(info ? info->caption : kind);
        Carousel c;
        auto* section = parent->make_child<VBoxContainer>("Kind_" + kind);
        c.section = section;
        c.caption = caption(section, "Caption", cap);
        auto* line = section->make_child<HBoxContainer>("Row");
        Button* prev = plain_button(line, "Prev", "<");
        prev->set_custom_minimum_size(glm::vec2(34.0f * ts, 34.0f * ts));
        prev->tooltip_text = strf(I18n::t("%s anterior"), {cap});
        prev->pressed.connect(this, [this, kind] { step(kind, -1); });
        auto* plate = line->make_child<PanelContainer>("Plate");
        plate->set_size_flags_horizontal(SIZE_FILL | SIZE_EXPAND);
        plate->add_theme_stylebox_override("panel", UiTheme::panel(UiTheme::PARCHMENT_DARK, UiTheme::WOOD, 6.0f, 1.0f));
        auto* inner = plate->make_child<HBoxContainer>("Inner");
        auto* dot = inner->make_child<ColorRect>("Dot");
        dot->set_custom_minimum_size(glm::vec2(14.0f * ts, 14.0f * ts));
        c.dot = dot;
        c.name = inner->make_child<Label>("Name", "");
        c.name->set_font_color(UiTheme::INK);
        Button* next = plain_button(line, "Next", ">");
        next->set_custom_minimum_size(glm::vec2(34.0f * ts, 34.0f * ts));
        next->tooltip_text = strf(I18n::t("%s siguiente"), {cap});
        next->pressed.connect(this, [this, kind] { step(kind, 1); });
        carousels_[kind] = c;
    };
    carousel(left, "tuft");

    // Right: fur, pattern, eyes, random, hint, error, back and create.
    auto* right = column("Right");
    carousel(right, "fur");
    carousel(right, "pattern");
    carousel(right, "eyes");
    random_ = plain_button(right, "Random", I18n::t("Al azar"));
    random_->tooltip_text = I18n::t("Sexo, forma, pelaje, ojos, mechón y nombre al azar");
    random_->pressed.connect(this, [this] {
        cue_("click");
        randomize();
    });
    right->make_child<Label>("Hint", TouchControls::wanted() ? I18n::t("Arrastrá para girarlo")
                                                              : I18n::t("Arrastrá para girarlo · rueda para acercar"))
        ->set_font_size(12);
    // The error line keeps room for two lines, shown or not, so the buttons under it stay put.
    auto* error_slot = right->make_child<Control>("ErrorSlot");
    error_slot->set_mouse_filter(MouseFilter::IGNORE);
    error_ = error_slot->make_child<Label>("Error", "·\n·");
    error_->set_font_color(UiTheme::TEXT_BAD);
    error_->set_autowrap(true);
    error_->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // Measured while the label still holds its two-line filler text. Clearing the text first would
    // reserve less height, and the buttons below would move when an error appears.
    error_slot->set_custom_minimum_size(glm::vec2(0.0f, error_->combined_minimum_size().y));
    error_->set_text("");
    error_->hide();
    auto* buttons = right->make_child<HBoxContainer>("Buttons");
    back_ = plain_button(buttons, "Back", I18n::t("Volver"));
    back_->set_size_flags_horizontal(SIZE_FILL | SIZE_EXPAND);
    back_->pressed.connect(this, [this] {
        cue_("click");
        cancel();
    });
    create_ = plain_button(buttons, "Create", I18n::t("Crear"));
    create_->set_size_flags_horizontal(SIZE_FILL | SIZE_EXPAND);
    primary(*create_);
    create_->pressed.connect(this, [this] {
        cue_("click");
        confirm();
    });
}

// ---- the data's options

std::vector<std::string> CharacterCreator::option_ids_(const std::string& kind) const {
    // Lists the ids in the data for a kind whether or not they suit the body; fitting() narrows
    // them down. A missing kind or missing looks gives an empty list.
    std::vector<std::string> out;
    if (!looks_ || !looks_->options.contains(kind)) return out;
    for (const auto& [id, _] : looks_->options[kind].items()) out.push_back(id);
    return out;
}

bool CharacterCreator::fits_(const std::string& kind, const std::string& id) const {
    if (!looks_ || !draft_) return false;
    // A pattern must suit the body and also the draft's current fur. pick_pattern() returning the
    // same id means that it goes with that fur, so the patterns on offer can change whenever the
    // fur does.
    if (kind == "pattern") return looks_->fits(kind, body_, id) && looks_->pick_pattern(body_, draft_->fur, id) == id;
    return looks_->fits(kind, body_, id);
}

std::vector<std::string> CharacterCreator::fitting(const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& id : option_ids_(kind))
        if (fits_(kind, id)) out.push_back(id);
    return out;
}

// ---- opening and the body

void CharacterCreator::open(const std::string& appearance, const std::vector<std::string>& taken, const CharacterState* preset) {
    // Taken names are folded once here, and confirm() and new_suggestion_() fold their side of the
    // comparison. Storing one unfolded would let a duplicate through.
    taken_.clear();
    for (const auto& n : taken) taken_.push_back(lower(n));
    error_->hide();
    name_->set_text(preset ? preset->name : "");
    // Dropping the draft and setting a body id that matches no real one makes set_body() treat
    // this as a fresh start: no look carries over from the last opening, and a new name is
    // suggested.
    draft_.reset();
    body_ = "-";
    show();
    // A preset's own body wins over the appearance argument, which is used when there is no preset
    // or its body is empty.
    set_body(preset && !preset->appearance.empty() ? preset->appearance : appearance, preset);
    if (!TouchControls::wanted()) name_->grab_focus();
}

void CharacterCreator::set_body(const std::string& appearance, const CharacterState* preset) {
    // Holds on to the old draft, whose looks and shape are still read after draft_ is replaced
    // below.
    CharacterPtr previous = draft_;
    // Must be compared before body_ is overwritten, or the change would go unnoticed and the
    // suggested name would stay.
    const bool body_changed = appearance != body_;
    draft_ = state_ ? state_->make_character("", appearance) : std::make_shared<CharacterState>();
    draft_->appearance = appearance;
    body_ = appearance;
    for (std::string_view kind : AppearanceDef::KINDS) {
        std::string wanted;
        // The wish comes from the preset, else from the previous draft, else it is empty. pick()
        // then settles on an option for the new body. look() is dereferenced unchecked here, so
        // every kind in KINDS needs a field behind it.
        if (preset) wanted = *preset->look(kind);
        else if (previous) wanted = *previous->look(kind);
        if (looks_) *draft_->look(kind) = looks_->pick(kind, appearance, wanted);
    }
    // With neither preset nor previous draft this refers to the new draft's own shape. The result
    // is therefore collected in a local first; clearing draft_->shape earlier would empty the
    // source.
    const CharacterState::Shape& from = preset ? preset->shape : previous ? previous->shape : draft_->shape;
    CharacterState::Shape shape;
    if (looks_)
        for (const std::string& s : looks_->sliders_of(appearance)) {
            auto it = from.find(s);
            // Zeros are left out because a missing entry means neutral, and sliders the new body
            // lacks are dropped by the loop. A preset value of 1.4 is kept as 1.0.
            if (it != from.end() && it->second != 0.0) shape[s] = std::clamp(it->second, -1.0, 1.0);
        }
    draft_->shape.clear();
    for (const auto& [k, v] : shape) draft_->shape[k] = v;
    // Setting the same body again keeps the suggested name. The first draft and a change of body
    // roll a new one.
    if (suggestion_.empty() || !previous || body_changed) new_suggestion_();
    refresh_();
    emit_changed_();
}

// ---- choosing

void CharacterCreator::choose(const std::string& kind, const std::string& option) {
    // The option is written as given, without a check that it suits the body, so callers should
    // pass ids that fit. step() does so by choosing from fitting().
    if (!draft_) return;
    cue_("click");
    if (std::string* field = draft_->look(kind)) *field = option;
    // Runs before the signal because a new fur may force another pattern; listeners then get the
    // corrected draft.
    refresh_();
    emit_changed_();
    if (const KindInfo* info = kind_info(kind)) zoom_requested.emit(info->closeness);
}

void CharacterCreator::step(const std::string& kind, int direction) {
    if (!draft_) return;
    const std::vector<std::string> options = fitting(kind);
    if (options.empty()) return;
    const std::string* current = draft_->look(kind);
    auto it = current ? std::find(options.begin(), options.end(), *current) : options.end();
    const int n = static_cast<int>(options.size());
    // When the current value is not among the options, stepping forward starts at -1 and lands on
    // the first, while stepping back starts at 0 and wraps to the last.
    int at = it == options.end() ? (direction > 0 ? -1 : 0) : static_cast<int>(it - options.begin());
    // C++ keeps the sign in a remainder, hence the added n. With 4 options, going back from 0
    // gives -1, then 3; going on from 3 gives 4, then 0.
    at = ((at + direction) % n + n) % n;
    choose(kind, options[at]);
}

void CharacterCreator::set_slider(const std::string& slider, double value) {
    if (!draft_) return;
    // Neutral is stored as no entry at all, so the shape is rebuilt without this slider.
    // refresh_() reads a missing entry as 0.
    if (value == 0.0) {
        CharacterState::Shape kept;
        for (const auto& [k, v] : draft_->shape)
            if (k != slider) kept[k] = v;
        draft_->shape.clear();
        for (const auto& [k, v] : kept) draft_->shape[k] = v;
    } else draft_->shape[slider] = std::clamp(value, -1.0, 1.0);
    // A drag can send many values in one frame. The flag gathers them into a single changed
    // signal, sent by process().
    slider_dirty_ = true;
}

void CharacterCreator::process(double) {
    if (!slider_dirty_) return;
    // Cleared before the signal goes out, so a slider moved by a listener sets it again and is
    // reported on the next frame.
    slider_dirty_ = false;
    emit_changed_();
}

void CharacterCreator::randomize() {
    if (!draft_) return;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (std::string_view k : AppearanceDef::KINDS) {
        const std::vector<std::string> options = fitting(std::string(k));
        // Besides leaving the look as it is, this keeps size() - 1 from wrapping round to a huge
        // index on an empty list.
        if (options.empty()) continue;
        std::uniform_int_distribution<size_t> pick(0, options.size() - 1);
        *draft_->look(k) = options[pick(rng_)];
    }
    draft_->shape.clear();
    if (looks_)
        for (const std::string& s : looks_->sliders_of(body_)) {
            // Whole steps of 0.05, as the sliders hold them.
            const double v = std::round((unit(rng_) * 2.0 - 1.0) * RANDOM_SHAPE * 20.0) / 20.0;
            // A product of 0.33 becomes 6.6 after the factor 20, rounds to 7 and gives 0.35.
            // Results that round to zero are not stored, in line with set_slider().
            if (std::abs(v) > 1e-9) draft_->shape[s] = v;
        }
    // The name is rolled too: the typed one gives way to the new suggestion.
    name_->set_text("");
    new_suggestion_();
    // The fur may be rolled after the pattern, depending on the order of KINDS. refresh_() mends a
    // pair that does not go together before changed is emitted.
    refresh_();
    emit_changed_();
    zoom_requested.emit(0.45);
}

// Picks among the names not yet taken, compared without regard to case.
void CharacterCreator::new_suggestion_() {
    std::vector<std::string> free;
    for (const char* n : CAT_NAMES)
        if (std::find(taken_.begin(), taken_.end(), lower(n)) == taken_.end()) free.emplace_back(n);
    // With every name taken the whole list is used again, so there is still something to pick
    // from. confirm() will refuse that suggestion, and the player has to type another name.
    if (free.empty()) free.assign(CAT_NAMES.begin(), CAT_NAMES.end());
    std::uniform_int_distribution<size_t> pick(0, free.size() - 1);
    suggestion_ = free[pick(rng_)];
    // The placeholder must show the same text as suggestion_, because confirm() uses suggestion_
    // when the field is left empty.
    name_->placeholder = suggestion_;
}

// ---- confirming

void CharacterCreator::confirm() {
    if (!draft_) return;
    std::string name = trimmed(name_->text());
    if (name.empty()) name = suggestion_;
    // Checks typed and suggested names alike. With "Mishi" taken, " mishi " is trimmed and folded
    // to "mishi" and refused. The draft gets its name only after passing, so a refusal leaves it
    // untouched and the form open.
    if (std::find(taken_.begin(), taken_.end(), lower(name)) != taken_.end()) {
        show_error_(strf(I18n::t("Ya hay un personaje que se llama %s."), {name}));
        cue_("error");
        return;
    }
    draft_->name = name;
    confirmed.emit(*draft_);
}

// The draft is kept after cancelling; the next open() drops it.
void CharacterCreator::cancel() { cancelled.emit(); }

void CharacterCreator::show_error_(const std::string& text) {
    error_->set_text(text);
    error_->show();
}

const std::string& CharacterCreator::error_text() const { return error_->text(); }
bool CharacterCreator::error_shown() const { return error_->is_visible(); }

// Gives null for an id that has no slider in the data. The stored pair holds the surrounding block
// first and the slider second.
HSlider* CharacterCreator::slider(const std::string& id) const {
    auto it = sliders_.find(id);
    return it == sliders_.end() ? nullptr : it->second.second;
}

Label* CharacterCreator::carousel_label(const std::string& kind) const {
    auto it = carousels_.find(kind);
    return it == carousels_.end() ? nullptr : it->second.name;
}

void CharacterCreator::cue_(const char* cue) { UiTheme::play(cue); }

void CharacterCreator::emit_changed_() {
    if (draft_) changed.emit(*draft_);
}

// ---- refreshing the form from the draft

void CharacterCreator::refresh_() {
    // Brings the controls in line with the draft. The pattern is the one part of the draft it may
    // change, and that comes first so the rows below show the corrected value.
    if (!draft_ || !looks_) return;
    draft_->pattern = looks_->pick_pattern(body_, draft_->fur, draft_->pattern);
    // Set without a signal, as are the sliders below. A signal here would run the edit handlers
    // again, and a slider would mark the draft as changed when it was merely redrawn.
    for (auto& [id, b] : body_buttons_) b->set_pressed_no_signal(id == body_);
    const std::vector<std::string> kinds = looks_->kinds_of(body_);
    auto has_kind = [&](const std::string& k) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); };

    sex_section_->set_visible(has_kind("sex"));
    for (auto& [id, b] : sex_buttons_) {
        // Buttons exist for all sexes in the data; the ones that do not suit this body are hidden,
        // not removed.
        b->set_visible(looks_->fits("sex", body_, id));
        b->set_pressed_no_signal(id == draft_->sex);
    }
    const Json& sex = looks_->option("sex", body_, draft_->sex);
    const std::string sex_name = sex.is_object() ? I18n::t(sex.value("name", "")) : "";
    const bool symbol = sex.is_object() && !sex.value("symbol", "").empty();
    // A sex drawn as a symbol has no text on its button, and the caption stays plain. Otherwise
    // the chosen name is added after a dot, and an unknown sex adds nothing.
    sex_caption_->set_text(symbol || sex_name.empty() ? I18n::t("Sexo") : strf("%s · %s", {I18n::t("Sexo"), sex_name}));

    for (auto& [kind, c] : carousels_) {
        c.section->set_visible(has_kind(kind));
        const std::string* id = draft_->look(kind);
        const Json& entry = looks_->option(kind, body_, id ? *id : "");
        c.name->set_text(entry.is_object() ? I18n::t(entry.value("name", "")) : "");
        // Entries without a colour, or an id the data does not know, hide the dot so that it
        // cannot show the colour of an earlier choice.
        const bool coloured = entry.is_object() && entry.contains("color");
        c.dot->set_visible(coloured);
        if (coloured) {
            const DataColor d = AppearanceDef::color_of(entry, "color");
            // The cast relies on build_() having stored a ColorRect in this field.
            static_cast<ColorRect*>(c.dot)->color = Color(d.r, d.g, d.b, 1.0f);
        }
    }

    const std::vector<std::string> body_sliders = looks_->sliders_of(body_);
    sliders_box_->set_visible(!body_sliders.empty());
    for (auto& [id, pair] : sliders_) {
        pair.first->set_visible(std::find(body_sliders.begin(), body_sliders.end(), id) != body_sliders.end());
        auto it = draft_->shape.find(id);
        // An absent entry puts the slider back in the middle, which also clears positions left
        // from another body.
        pair.second->set_value_no_signal(it == draft_->shape.end() ? 0.0 : it->second);
    }

    std::string weapon;
    const std::string_view wid = GameState::starter_weapon(body_);
    // The line stays empty unless the registry exists, the body has a starter weapon and that
    // weapon has a definition. It is set either way, so the text of a previous body does not
    // linger.
    if (DataRegistry::instance && !wid.empty())
        if (auto def = DataRegistry::instance->items.get(wid)) weapon = strf(I18n::t("Arranca con %s"), {I18n::t(def->name)});
    weapon_->set_text(weapon);
}

}  // namespace virla
