/*
 * Builds and runs the in-game test panel, a gear button in the corner that opens a window of
 * tabbed pages for time, character, world and players. ready() builds the controls once; open()
 * and close() then switch the window, the gear's pressed state and per-frame processing together,
 * so open_ is the one state the rest follows. While open, process() calls update_(), which copies
 * the clock, the player's position and the level into the controls. The class-wide functions work
 * on the registry or a given character and need no window.
 */
#include "game/ui/admin_panel.h"

#include <algorithm>
#include <cmath>

#include "core/defs/progression_config.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/rules/character_state.h"
#include "core/rules/talents.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/number_field.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/slider.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"
#include "engine/ui/window.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/services/world_clock.h"
#include "game/style/ui_theme.h"
#include "game/ui/guide_pages.h"

namespace virla {

namespace {

// The compact variant of the window theme the panel uses.
ThemePtr compact_theme() {
    // theme() returns a new theme, so the changes below stay within this panel. The boxes inside
    // it are still shared between types and states, which is why they are duplicated before being
    // altered.
    ThemePtr theme = UiTheme::theme();
    for (const char* state : {"normal", "hover", "pressed", "hover_pressed", "disabled"}) {
        StyleBoxPtr box = theme->stylebox("Button", state);
        if (!box) continue;
        box = box->duplicate();
        box->content_margin = {6.0f, 4.0f, 6.0f, 4.0f};
        // The thick gold border marks a button that is held down, such as the current speed. Both
        // states need it, or the mark would vanish while the mouse is over the button.
        if (std::string(state) == "pressed" || std::string(state) == "hover_pressed") {
            box->set_border_width_all(3.0f);
            box->border_color = UiTheme::darkened(UiTheme::GOLD, 0.15f);
        }
        theme->set_stylebox("Button", state, box);
    }
    theme->set_font_size("Button", "font_size", 14);
    if (StyleBoxPtr edit = theme->stylebox("LineEdit", "normal")) {
        edit = edit->duplicate();
        edit->content_margin[SIDE_TOP] = edit->content_margin[SIDE_BOTTOM] = 3.0f;
        theme->set_stylebox("LineEdit", "normal", edit);
    }
    auto arrow = StyleBox::flat(UiTheme::WOOD);
    arrow->border_color = UiTheme::WOOD_DARK;
    arrow->set_border_width_all(1.0f);
    arrow->set_corner_radius_all(2.0f);
    theme->set_stylebox("NumberField", "arrow", arrow);
    // The hover and pressed arrows start from a copy of the normal one, so they keep its border
    // and corners and differ only in fill.
    auto arrow_hover = arrow->duplicate();
    arrow_hover->bg_color = UiTheme::lightened(UiTheme::WOOD, 0.15f);
    theme->set_stylebox("NumberField", "arrow_hover", arrow_hover);
    auto arrow_pressed = arrow->duplicate();
    arrow_pressed->bg_color = UiTheme::darkened(UiTheme::WOOD, 0.15f);
    theme->set_stylebox("NumberField", "arrow_pressed", arrow_pressed);
    theme->set_color("NumberField", "arrow_color", UiTheme::INK);
    auto track = StyleBox::flat(UiTheme::PARCHMENT_DARK);
    track->set_corner_radius_all(3.0f);
    track->content_margin = {0.0f, 3.0f, 0.0f, 3.0f};
    theme->set_stylebox("HSlider", "slider", track);
    auto fill = StyleBox::flat(UiTheme::GOLD);
    fill->set_corner_radius_all(3.0f);
    fill->content_margin = {0.0f, 3.0f, 0.0f, 3.0f};
    theme->set_stylebox("HSlider", "grabber_area", fill);
    theme->set_stylebox("HSlider", "grabber_area_highlight", fill);
    return theme;
}

// A gear of eight teeth whose brightness follows the glow (0, 0.5 or 1).
void draw_gear(Canvas& canvas, glm::vec2 size, float glow) {
    const glm::vec2 c = size * 0.5f;
    const float outer = size.x * 0.42f, inner = size.x * 0.32f, hole = size.x * 0.13f;
    // Even at rest the gear is 35 % of the way to gold; hovering at 0.5 gives 67.5 % and open
    // gives full gold.
    const Color base = UiTheme::mix(UiTheme::WOOD_DARK, UiTheme::GOLD, 0.35f + 0.65f * glow);
    canvas.draw_circle(c, size.x * 0.5f, UiTheme::at_alpha(UiTheme::HUD_OUTLINE, 0.55f));
    std::vector<glm::vec2> teeth;
    for (int i = 0; i < 32; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 32.0f;
        // Points go in pairs, two on the outer radius and two on the inner: 0 and 1 out, 2 and 3
        // in, 4 and 5 out again. The 32 points so make eight teeth.
        const float r = (i / 2) % 2 == 0 ? outer : inner;
        teeth.push_back(c + r * glm::vec2(std::cos(a), std::sin(a)));
    }
    canvas.draw_polygon(teeth, base);
    canvas.draw_circle(c, hole, UiTheme::HUD_OUTLINE);
}

}  // namespace

// The three rings lie 32, 42 and 52 from the origin on different sides. The names are source texts
// and need translating where they are shown.
const std::vector<AdminPanel::Place> AdminPanel::PLACES = {
    {I18n::mark("Plaza"), PlayerCombat::RESPAWN_POINT},
    {I18n::mark("Anillo 1 (lobos)"), {0.0f, 0.0f, 32.0f}},
    {I18n::mark("Anillo 2 (toros)"), {0.0f, 0.0f, -42.0f}},
    {I18n::mark("Anillo 3 (brujas)"), {-52.0f, 0.0f, 0.0f}},
};

AdminPanel::AdminPanel() : CanvasLayer("AdminPanel", LAYER) {}
AdminPanel::~AdminPanel() = default;

// ---- class-wide operations

std::string AdminPanel::speed_text(double speed) {
    // A speed of zero or below reads as paused, so no multiplier is shown for it.
    if (speed <= 0.0) return I18n::t("en pausa");
    const std::string language = Lang::instance ? Lang::instance->current() : "es";
    return "×" + Lang::format_number(speed, 1, language);
}

std::string AdminPanel::day_length_text(double speed) {
    // How long a game day lasts in real time at this speed. With a cycle of 1200 seconds, speed 4
    // gives 300 and reads "5 min", while speed 20 gives 60 and reads "60 s", as minutes start at
    // 120 seconds. A paused clock or missing tuning data gives "0 s".
    const DataRegistry* data = DataRegistry::instance;
    const double day = data && data->progression && speed > 0.0 ? data->progression->day_cycle_seconds / speed : 0.0;
    if (day >= 120.0) return strf("%d min", {static_cast<long long>(std::lround(day / 60.0))});
    return strf("%d s", {static_cast<long long>(std::lround(day))});
}

std::string AdminPanel::thousands(int64_t amount, const std::string& language) {
    // English separates with a comma, any other language code with a point.
    const std::string sep = language == "en" ? "," : ".";
    std::string digits = std::to_string(amount < 0 ? -amount : amount);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever a multiple of three digits is left: 1234567 has seven, so
        // it falls before the second and the fifth and gives "1.234.567". The sign is kept out of
        // the count and added at the end.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return amount < 0 ? "-" + out : out;
}

// The pointers belong to the registry's skills and must not be kept beyond them. Without a
// registry the list is empty.
std::vector<const SkillDef*> AdminPanel::all_techniques() {
    std::vector<const SkillDef*> out;
    if (const DataRegistry* data = DataRegistry::instance)
        for (const auto& [id, skill] : data->skills)
            if (skill->is_technique()) out.push_back(skill.get());
    return out;
}

// Looks only at the learned list, so a technique known in another way does not count here. With no
// techniques loaded the answer is true.
bool AdminPanel::techniques_known(const CharacterState& character) {
    for (const SkillDef* s : all_techniques())
        if (std::find(character.learned_skills.begin(), character.learned_skills.end(), s->id) ==
            character.learned_skills.end())
            return false;
    return true;
}

// Returns how many techniques exist, not how many were added; that second number goes to
// newly_learned, which may be null. A repeated call normally gives the same total and 0 new ones.
int64_t AdminPanel::learn_all_techniques(CharacterState& character, int64_t* newly_learned) {
    // Cleared before the early return, so the caller reads 0 even when no data is loaded.
    if (newly_learned) *newly_learned = 0;
    const DataRegistry* data = DataRegistry::instance;
    if (!data || !data->progression) return 0;
    int64_t techniques = 0;
    for (const auto& [id, skill] : data->skills) {
        if (!skill->is_technique()) continue;
        ++techniques;
        if (character.knows_skill(*data->progression, id)) continue;
        // knows_skill() can say no for an id that is already in the list; this check keeps it from
        // being entered twice.
        if (std::find(character.learned_skills.begin(), character.learned_skills.end(), id) ==
            character.learned_skills.end())
            character.learned_skills.push_back(id);
        if (newly_learned) ++*newly_learned;
        // The bar is read again for each skill, because the previous assignment may have taken a
        // key. When no key is free the technique is still learned but goes on no bar.
        const int key = Techniques::free_key(character.bar_of(skill->tree, data->skills));
        if (key > 0) character.assign_skill(key, skill.get(), skill->tree, data->skills);
    }
    return techniques;
}

int64_t AdminPanel::swear_all_paths(CharacterState& character) {
    const DataRegistry* data = DataRegistry::instance;
    if (!data || !data->talents) return 0;
    int64_t given = 0;
    for (const auto& [tree_id, tree] : data->talents->trees) {
        // A tree without a root, or whose root already has a rank, is passed over, so existing
        // ranks are never lowered and a second call gives 0.
        if (!tree->root || character.talent_rank(tree->root.get()) > 0) continue;
        character.talents[tree_id][tree->root->id] = 1;
        // Only a character without a path gets one, from the first tree granted here; a path
        // chosen earlier stays.
        if (character.path.empty()) character.path = tree_id;
        ++given;
    }
    return given;
}

int64_t AdminPanel::upgrade_equipped(CharacterState& character, const ProgressionConfig& tuning, int64_t step) {
    int64_t changed = 0;
    for (auto& [slot, item] : character.inventory.equipped) {
        if (!item) continue;
        // With a maximum of 10 and a step of 3, an item at 9 goes to 10 and counts as changed,
        // while one at 10 stays and does not. A negative step stops at 0. The inner max keeps the
        // upper bound from falling below the lower one, which std::clamp does not allow.
        const int64_t to = std::clamp<int64_t>(item->upgrade + step, 0, std::max<int64_t>(tuning.upgrade_max, 0));
        if (to == item->upgrade) continue;
        item->upgrade = to;
        ++changed;
    }
    return changed;
}

// ---- the window

ScrollContainer* AdminPanel::page_scroll(int index) const {
    return index >= 0 && index < static_cast<int>(scrolls_.size()) ? scrolls_[static_cast<std::size_t>(index)] : nullptr;
}

Button* AdminPanel::button(const std::string& text) const {
    // The key is the untranslated text given to add_button_(), so a lookup works the same in any
    // language.
    auto it = buttons_.find(text);
    return it == buttons_.end() ? nullptr : it->second;
}

float AdminPanel::gear_glow() const {
    if (open_) return 1.0f;
    return gear_ && gear_->is_hovered() ? 0.5f : 0.0f;
}

CharacterState* AdminPanel::character_() const {
    // Fetched afresh at each use and not stored, since the character belongs to GameState and may
    // be absent.
    return GameState::instance && GameState::instance->character ? GameState::instance->character.get() : nullptr;
}

Player* AdminPanel::live_player_() const { return player.get(); }

void AdminPanel::ready() {
    build_();
    // The launch argument "open=admin" opens the panel at start. The call is deferred so that it
    // runs after ready() has finished.
    if (UiTheme::dev_arg("open") == "admin")
        call_deferred([this] { open(); });
}

void AdminPanel::set_text_(Label* label, const std::string& text) {
    // update_() comes through here every frame, so the text is set only when it differs, which
    // spares needless work on unchanged labels.
    if (label && label->text() != text) label->set_text(text);
}

Label* AdminPanel::add_caption_(Control* row, const std::string& text, float width) {
    auto* caption = row->make_child<Label>("Caption", text);
    caption->set_font_size(13);
    caption->set_font_color(CAPTION_COLOR);
    // Light text on the parchment: an ink outline keeps it legible.
    caption->set_outline(4, UiTheme::at_alpha(UiTheme::INK, 0.85f));
    caption->set_vertical_alignment(VAlign::CENTER);
    caption->set_custom_minimum_size({width, 0.0f});
    caption->set_size_flags_horizontal(SIZE_FILL);
    caption->set_size_flags_vertical(SIZE_FILL);
    return caption;
}

Control* AdminPanel::add_row_(VBoxContainer* page, const std::string& caption, float width) {
    auto* row = page->make_child<HBoxContainer>("Row");
    row->set_separation(6);
    add_caption_(row, caption, width);
    return row;
}

Button* AdminPanel::add_button_(Control* row, const std::string& text, const std::string& tooltip,
                                std::function<void()> run) {
    auto* b = row->make_child<Button>("Button_" + text, I18n::t(text));
    b->set_focus_mode(FocusMode::NONE);
    b->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    b->tooltip_text = tooltip;
    // An empty function leaves the button unconnected, and the caller can attach its own handler
    // to the returned pointer.
    if (run) b->pressed.connect(this, [run = std::move(run)] { run(); });
    // A second button with the same text would replace the first in this table, though both would
    // stay on the page.
    buttons_[text] = b;
    return b;
}

VBoxContainer* AdminPanel::add_page_(const std::string& title) {
    auto* scroll = tabs_->make_child<ScrollContainer>(title);
    scroll->set_horizontal_mode(ScrollContainer::ScrollMode::DISABLED);
    // The scroll container just added is the last tab, hence the count minus one.
    tabs_->set_tab_title(tabs_->tab_count() - 1, I18n::t(title));
    // Pages are stored in the order of their tabs; fit_pages_() and page_scroll() rely on the
    // index being the same in both.
    scrolls_.push_back(scroll);
    auto* page = scroll->make_child<VBoxContainer>("Page");
    page->set_separation(6);
    page->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    // Content that changes size, for example by wrapping differently, makes the window fit itself
    // again.
    page->resized.connect(this, [this] { fit_pages_(); });
    return page;
}

void AdminPanel::build_() {
    // Both ready() and open() come here, and the guard keeps the controls from being made twice.
    if (built_) return;
    built_ = true;
    auto root = std::make_unique<Control>("Root");
    root->set_anchors_preset(LayoutPreset::FULL_RECT);
    root->set_mouse_filter(MouseFilter::IGNORE);
    root->set_theme(compact_theme());
    root_ = add_child(std::move(root));

    // The gear: drawn whole by its own look, brighter while open or hovered.
    auto gear = std::make_unique<Button>("Gear");
    gear->set_toggle_mode(true);
    gear->set_flat(true);
    gear->set_focus_mode(FocusMode::NONE);
    gear->set_anchors_preset(LayoutPreset::BOTTOM_RIGHT);
    gear->set_offset(SIDE_LEFT, -static_cast<float>(EDGE + GEAR));
    gear->set_offset(SIDE_RIGHT, -static_cast<float>(EDGE));
    gear->set_offset(SIDE_TOP, -static_cast<float>(ABOVE_XP + GEAR));
    gear->set_offset(SIDE_BOTTOM, -static_cast<float>(ABOVE_XP));
    gear->tooltip_text = strf(I18n::t("Panel de prueba (%s)"), {GuidePages::key_name(ACTION, "F9")});
    gear->draw_callback = [this](Control& c, Canvas& canvas) { draw_gear(canvas, c.size(), gear_glow()); };
    gear_ = root_->add_child(std::move(gear));
    gear_->pressed.connect(this, [this] {
        // The press already flipped the toggle; the panel follows it.
        if (gear_->is_pressed() != open_) {
            // The flip is undone silently and toggle() decides, so open() and close() remain the
            // ones that set the gear, whether the panel was switched by click or by key.
            gear_->set_pressed_no_signal(open_);
            toggle();
        }
    });

    // The window: right edge EDGE from the screen's, just above the gear, growing upwards.
    auto window = std::make_unique<PanelContainer>("Window");
    window->set_anchors_preset(LayoutPreset::BOTTOM_RIGHT);
    window->set_grow_direction(GrowDirection::BEGIN, GrowDirection::BEGIN);
    window->set_offset(SIDE_RIGHT, -static_cast<float>(EDGE));
    window->set_offset(SIDE_LEFT, -static_cast<float>(EDGE + WIDTH));
    const float bottom = -static_cast<float>(ABOVE_XP + GEAR + 8);
    window->set_offset(SIDE_BOTTOM, bottom);
    // Top and bottom share one offset, so the window starts with no height and its content pushes
    // it upwards from 8 pixels above the gear.
    window->set_offset(SIDE_TOP, bottom);
    window->set_custom_minimum_size({static_cast<float>(WIDTH), 0.0f});
    window->set_mouse_filter(MouseFilter::STOP);
    window_ = root_->add_child(std::move(window));
    auto* column = window_->make_child<VBoxContainer>("Column");
    column->set_separation(6);
    column->add_child(UiTheme::title_bar(I18n::t("Panel de prueba"), "[" + GuidePages::key_name(ACTION, "F9") + "]",
                                         [this] { close(); }));
    tabs_ = column->make_child<TabContainer>("Tabs");
    tabs_->set_tab_font_size(12);
    // The order fixes the tab numbers: the players page must stay at index 3, which the tab
    // handler below and open() test for.
    build_time_page_(add_page_(I18n::mark("Tiempo")));
    build_character_page_(add_page_(I18n::mark("Personaje")));
    build_world_page_(add_page_(I18n::mark("Mundo")));
    build_players_page_(add_page_(I18n::mark("Jugadores")));
    tabs_->set_current_tab(0);
    // Connected after the first tab is chosen, so building the panel does not run this handler.
    tabs_->tab_changed.connect(this, [this](int tab) {
        fit_pages_();
        if (open_ && tab == 3) load_players();
    });
    window_->hide();
    // A closed panel does no work per frame; open() turns processing on again.
    set_process(false);
    fit_pages_();
}

void AdminPanel::fit_pages_() {
    // Stands in for the screen height while there is no tree or Gui to ask.
    float screen_h = 720.0f;
    if (tree())
        if (Gui* g = Gui::for_tree(tree())) screen_h = g->viewport_size().y;
    // The minimap sits in the top-right corner: 282 pixels high, 6 below it, EDGE above it.
    const float room = screen_h - (282.0f + 6.0f + EDGE) - (ABOVE_XP + GEAR + 8) - PAGE_CHROME;
    // Only the page in view takes room, so the window fits the page it shows.
    const int current = tabs_ ? tabs_->current_tab() : 0;
    for (std::size_t i = 0; i < scrolls_.size(); ++i) {
        ScrollContainer* scroll = scrolls_[i];
        auto* page = dynamic_cast<Control*>(scroll->find_child("Page"));
        if (!page) continue;
        const float content = page->combined_minimum_size().y;
        // The page takes its content's height up to the room left, but that limit never falls
        // below 160: content of 500 with room for 300 gets 300, with room for 100 gets 160, and
        // content of 90 stays at 90. What does not fit scrolls.
        const float h = static_cast<int>(i) == current ? std::min(content, std::max(160.0f, room)) : 0.0f;
        // Setting the size only when it changes also ends the loop that could arise, as a resized
        // page calls this function again.
        if (scroll->custom_minimum_size().y != h) scroll->set_custom_minimum_size({0.0f, h});
    }
}

void AdminPanel::open() {
    if (open_) return;
    build_();
    open_ = true;
    window_->show();
    gear_->set_pressed_no_signal(true);
    // No real level is expected to match -1, so the next update_() writes the character's level
    // into the field again.
    level_shown_ = -1;
    set_process(true);
    // Fills the controls at once instead of showing old values until the next frame. It has to
    // follow open_ = true, because update_() returns at once while closed.
    update_();
    UiTheme::play("click");
    log::info("[admin] panel de prueba abierto");
    // When the players tab was left in view, reopening changes no tab and the tab handler stays
    // silent, so the list is loaded here.
    if (tabs_->current_tab() == 3) load_players();
}

void AdminPanel::close() {
    if (!open_) return;
    open_ = false;
    window_->hide();
    gear_->set_pressed_no_signal(false);
    // Otherwise the hidden level field could go on receiving the keyboard.
    if (level_) level_->line_edit()->release_focus();
    set_process(false);
    UiTheme::play("click");
}

void AdminPanel::toggle() {
    if (open_)
        close();
    else
        open();
}

void AdminPanel::input(InputEvent& event) {
    if (event.is_action_pressed(ACTION)) {
        toggle();
        event.consumed = true;
    } else if (open_ && event.is_action_pressed("ui_cancel")) {
        close();
        event.consumed = true;
    }
}

void AdminPanel::process(double) { update_(); }

void AdminPanel::update_() {
    if (!open_) return;
    if (WorldClock* clock = WorldClock::instance) {
        set_text_(clock_, WorldClock::clock_text(clock->hour()));
        set_text_(phase_, I18n::t(WorldClock::phase_name(clock->day_amount(), clock->time_of_day)));
        set_text_(speed_label_, strf(I18n::t("Tiempo %s"), {speed_text(clock->speed)}));
        // The slider follows the clock except while the user drags it, when the clock would pull
        // the handle away. The silent setter keeps this from looking like a user's change.
        if (!dragging_hour_) hour_->set_value_no_signal(clock->hour());
        // The pressed button is derived from the clock's real speed, so it is right even when the
        // speed was changed elsewhere. A speed that matches none of SPEEDS leaves them all
        // released.
        for (std::size_t i = 0; i < speed_buttons_.size() && i < SPEEDS.size(); ++i)
            speed_buttons_[i]->set_pressed_no_signal(std::fabs(clock->speed - SPEEDS[i]) < 1e-6);
    }
    if (Player* p = live_player_()) {
        const glm::vec3 at = p->global_position();
        // The ground plane is X and Z, and Z is shown under the letter Y: standing at the second
        // ring's place reads "X 0 · Y -42".
        set_text_(coords_, strf("X %d · Y %d", {static_cast<long long>(std::lround(at.x)),
                                                 static_cast<long long>(std::lround(at.z))}));
    }
    // The field is written only when the character's level differs from the one last shown, and
    // not during typing, so a number being entered is not overwritten every frame.
    if (CharacterState* c = character_(); c && level_ && c->level != level_shown_ && !level_->is_editing()) {
        level_->set_value(static_cast<double>(c->level));
        level_shown_ = c->level;
    }
}

}  // namespace virla
