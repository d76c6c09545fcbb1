/*
 * Shows the player character's sheet, with name, level, experience, attribute rows and a table of
 * derived stats, and spends attribute points from it. The controls are built once and kept. Each
 * later update overwrites their texts from the current character, and the event bus signals joined
 * in ready() end in the same refresh(). Spending changes the character first and then announces
 * it, so the new numbers come back through that signal. The derived table is one marked-up string,
 * and its hover hints are gathered on the side through a file-wide pointer while the string is
 * made.
 */
#include "game/ui/character_window.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/input/input.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/ui/guide_pages.h"
#include "game/style/portrait_frame.h"
#include "game/ui/item_tooltip.h"
#include "game/style/ui_theme.h"
#include "game/style/hud_kit.h"

namespace virla {

// The names stay as marked source text here and go through I18n::t when refresh() writes them, so
// they follow the language in use at that moment.
const std::map<std::string, std::string> CharacterWindow::SEX_NAMES = {
    {"macho", I18n::mark("Gato")},
    {"hembra", I18n::mark("Gata")},
};

namespace {

// Null without a registry or a loaded progression. Callers test for it, except derived_text_(),
// which relies on the test in refresh().
const ProgressionConfig* cfg() {
    return DataRegistry::instance ? DataRegistry::instance->progression.get() : nullptr;
}
// A borrowed pointer, null when there is no game state or no character. It is looked up afresh in
// each method and not kept, so a replaced character is picked up on the next call.
CharacterState* character() { return GameState::instance ? GameState::instance->character.get() : nullptr; }

// The derived-stats table: hovering a label shows its hint.
class DerivedText : public RichTextLabel {
public:
    DerivedText() : RichTextLabel("Derived") {}
    // Emptied and filled again on each refresh, in table order. get_tooltip() takes the first
    // match, so the order matters if two labels share a piece of text.
    std::vector<std::pair<std::string, std::string>> hints;  // label, hint
    // Finds the text run under the pointer, using the full height of its line, and looks for that
    // run inside the labels. Searching this way round lets a label that was laid out as several
    // runs still answer from each piece. Numbers match no label and so give no hint.
    std::string get_tooltip(glm::vec2 local) const override {
        for (const RichRun& run : layout().runs) {
            const Rect2 r(run.position.x, run.line_top, run.width, run.line_height);
            if (!r.has_point(local)) continue;
            for (const auto& [label, hint] : hints)
                if (!run.text.empty() && label.find(run.text) != std::string::npos) return hint;
        }
        return "";
    }
};

// Set only while refresh() calls derived_text_(), and null otherwise. It points into the
// DerivedText control, so it must not outlive that call.
std::vector<std::pair<std::string, std::string>>* g_hints = nullptr;

// Keeps a table cell on one line.
std::string unbroken(std::string text) {
    // The no-break space takes two bytes in UTF-8, so the search goes on at + 2. In "a b" the
    // space at 1 becomes bytes 1 and 2, and the next search starts at 3, on the "b".
    for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 2)) text.replace(at, 1, "\u00a0");
    return text;
}

// Gives two table cells, label and value, and records the hint as a side effect. The label is
// stored after unbroken(), because get_tooltip() compares it with the text as laid out, which
// holds the no-break spaces too.
std::string stat(const std::string& label_text, const std::string& hint, const std::string& value_text) {
    const std::string label = unbroken(label_text);
    if (g_hints && !hint.empty()) g_hints->push_back({label, hint});
    const std::string value = unbroken(value_text);
    return strf("[cell][color=#%s]%s[/color][/cell][cell][b]%s[/b][/cell]", {UiTheme::hex(UiTheme::TEXT_MUTED), label, value});
}

}  // namespace

CharacterWindow::CharacterWindow() : WindowLayer("CharacterWindow", LAYER) { cancel_pass = CancelPass::NONE; }

// Formats with two decimals in the current language's style, or in the Spanish style when there is
// no Lang instance.
std::string CharacterWindow::_num(double value) {
    return Lang::instance ? Lang::instance->num(value, 2) : Lang::format_number(value, 2, "es");
}

// Gives the tooltip of an attribute row, or the bare id when the config is missing or the id is
// unknown. build_() stores the result, so the figures are those of the moment the row was made.
std::string CharacterWindow::attribute_help(const std::string& attr) {
    const ProgressionConfig* p = cfg();
    if (!p) return attr;
    // Percent of technique strength per point: a divisor of 200 gives 0.5. A divisor of zero or
    // less gives 0 and avoids the division.
    const double pct = p->stat_divisor > 0.0 ? 100.0 / p->stat_divisor : 0.0;
    if (attr == "str")
        return strf(I18n::t("Ataque: +%s %% de fuerza en las técnicas de Ataque (la Espada) y +%s de armadura por punto."),
                    {_num(pct), _num(p->armor_per_str)});
    // The values follow the order of the sentence, which differs between branches: here armour
    // comes before the percentage, for "str" after it.
    if (attr == "def")
        return strf(I18n::t("Defensa: +%s de armadura por punto, más chance de bloquear con escudo y +%s %% de fuerza "
                            "en las técnicas de Defensa (escudo y velos)."),
                    {_num(p->armor_per_def), _num(pct)});
    // crit_per_agi is a fraction, so 0.002 is shown as 0.2 %.
    if (attr == "agi")
        return strf(I18n::t("Agilidad: +%s %% de fuerza en las técnicas de Agilidad (el Arco), +%s %% de chance de "
                            "crítico y ataques más rápidos por punto."),
                    {_num(pct), _num(p->crit_per_agi * 100.0)});
    if (attr == "vit")
        return strf(I18n::t("Vida: +%s de vida máxima y +%s %% de fuerza en las técnicas de Vida (el Bestiero) por punto."),
                    {_num(p->hp_per_vit), _num(pct)});
    if (attr == "ene")
        return strf(I18n::t("Magia: +%s %% de fuerza en las técnicas de Magia (el Báculo, las bendiciones y las curas) "
                            "y +%s de maná máximo por punto."),
                    {_num(pct), _num(p->mp_per_ene)});
    return attr;
}

// Builds the sheet hidden and joins the signals that can change its numbers.
void CharacterWindow::ready() {
    build_();
    root()->hide();
    call_deferred([this] {
        // Commas are put around both the list and the name so that only a whole entry matches:
        // "bag,character" becomes ",bag,character," and is found, while "characters" is not.
        if (("," + UiTheme::dev_arg("open") + ",").find(",character,") != std::string::npos) open();
    });
    // The handlers can fire freely while the sheet is closed, since refresh() returns at once
    // then. Signal arguments are ignored because refresh() reads everything from the character.
    if (EventBus* bus = EventBus::instance) {
        bus->character_changed.connect(this, [this] { refresh(); });
        bus->inventory_changed.connect(this, [this] { refresh(); });
        bus->player_respawned.connect(this, [this] { refresh(); });
        bus->level_up.connect(this, [this](int64_t) { refresh(); });
        bus->mob_killed.connect(this, [this](Node*) { refresh(); });
    }
}

void CharacterWindow::build_() {
    // Both ready() and open() come here. A second pass would add another panel and leave the
    // member pointers on the newer one.
    if (built_) return;
    built_ = true;
    Control* r = root();
    auto* panel = UiTheme::window_panel(*r, glm::vec2(EDGE, TOP), WIDTH);
    panel_ = panel;
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(6);
    auto* title = column->add_child(UiTheme::title_bar(I18n::t("Personaje"),
                                         "[" + GuidePages::key_name("character_window", "C") + "]", [this] { close(); }));
    hud::key_hint_follows(title, "character_window", "C");

    auto* header = column->make_child<HBoxContainer>("Header");
    header->set_separation(10);
    auto* portrait = header->make_child<ShaderRect>("Portrait", CanvasMaterial::load(PortraitFrame::SHADER));
    portrait->set_custom_minimum_size(glm::vec2(PORTRAIT));
    portrait->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    portrait->set_mouse_filter(MouseFilter::IGNORE);
    portrait_ = portrait;
    medal_ = portrait->make_child<Label>("Medal");
    UiTheme::hud_label(*medal_, 11);
    medal_->set_outline(4, UiTheme::HUD_OUTLINE);
    // Relative to the portrait: 4 to the left of its edge and 14 above its bottom, so the level
    // number overlaps the lower left corner.
    medal_->set_position(glm::vec2(-4.0f, PORTRAIT - 14.0f));
    medal_->set_mouse_filter(MouseFilter::IGNORE);
    auto* who = header->make_child<VBoxContainer>("Who");
    who->set_separation(1);
    who->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    name_ = who->make_child<Label>("Name");
    name_->set_font_size(19);
    name_->set_font_color(UiTheme::WOOD_DARK);
    sub_ = who->make_child<Label>("Sub");
    sub_->set_font_size(14);
    tree_ = who->make_child<Label>("Tree");
    tree_->set_font_size(13);
    tree_->set_font_color(UiTheme::INK_SOFT);
    // The sheet keeps its width: long names and lines are cut at the edge.
    for (Label* l : {name_, sub_, tree_}) l->set_clip_text(true);

    auto* bar = column->make_child<Control>("XpBar");
    bar->set_custom_minimum_size(glm::vec2(0.0f, 18.0f));
    bar->set_mouse_filter(MouseFilter::IGNORE);
    // Reads xp_fill_ at drawing time, so refresh() only has to set the number. The fill lies
    // inside a border of 2: a bar 200 wide at 0.5 gets a fill of (200 - 4) * 0.5 = 98. At zero
    // nothing is drawn over the trough.
    bar->draw_callback = [this](Control& c, Canvas& canvas) {
        const glm::vec2 s = c.size();
        canvas.draw_rounded_rect(Rect2(glm::vec2(0.0f), s), 6.0f, UiTheme::WOOD_DARK);
        canvas.draw_rounded_rect(Rect2(glm::vec2(2.0f), s - glm::vec2(4.0f)), 5.0f, Color(0.3f, 0.22f, 0.15f, 1.0f));
        if (xp_fill_ > 0.0f)
            canvas.draw_rounded_rect(Rect2(glm::vec2(2.0f), glm::vec2((s.x - 4.0f) * xp_fill_, s.y - 4.0f)), 5.0f,
                                     UiTheme::XP);
    };
    xp_bar_ = bar;
    xp_text_ = bar->make_child<Label>("Text");
    xp_text_->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    xp_text_->set_horizontal_alignment(HAlign::CENTER);
    xp_text_->set_vertical_alignment(VAlign::CENTER);
    UiTheme::hud_label(*xp_text_, 11);
    xp_text_->set_outline(3, UiTheme::HUD_OUTLINE);
    xp_text_->set_mouse_filter(MouseFilter::IGNORE);

    auto* rule = column->make_child<ColorRect>("Rule", UiTheme::WOOD);
    rule->set_custom_minimum_size(glm::vec2(0.0f, 2.0f));
    points_ = column->make_child<Label>("Points");
    points_->set_font_size(15);
    // Wrapped within the sheet, with room for its longer text on two lines either way.
    points_->set_autowrap(true);
    points_->set_custom_minimum_size(glm::vec2(0.0f, 2.0f * 20.0f));
    for (const char* attr : ATTR_ORDER) {
        auto* row = column->make_child<HBoxContainer>(std::string("Attr_") + attr);
        row->set_custom_minimum_size(glm::vec2(0.0f, 28.0f));
        row->set_separation(6);
        row->set_mouse_filter(MouseFilter::PASS);
        // The same text is repeated on the labels of the row below, so the hint shows whichever of
        // them the pointer is on. The button has its own.
        row->tooltip_text = attribute_help(attr);
        auto* name = row->make_child<Label>("Name", attr_name(attr));
        name->set_font_size(15);
        name->set_custom_minimum_size(glm::vec2(82.0f, 0.0f));
        name->set_vertical_alignment(VAlign::CENTER);
        name->set_mouse_filter(MouseFilter::PASS);
        name->tooltip_text = row->tooltip_text;
        auto* value = row->make_child<Label>("Value");
        value->set_font_size(17);
        value->set_font_color(UiTheme::TEXT_STAT);
        value->set_horizontal_alignment(HAlign::RIGHT);
        value->set_vertical_alignment(VAlign::CENTER);
        value->set_custom_minimum_size(glm::vec2(34.0f, 0.0f));
        value->set_mouse_filter(MouseFilter::PASS);
        value->tooltip_text = row->tooltip_text;
        auto* detail = row->make_child<Label>("Detail");
        detail->set_font_size(11);
        detail->set_font_color(UiTheme::TEXT_MUTED);
        detail->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        detail->set_vertical_alignment(VAlign::CENTER);
        detail->set_clip_text(true);
        detail->set_mouse_filter(MouseFilter::PASS);
        detail->tooltip_text = row->tooltip_text;
        auto* plus = row->make_child<Button>("Plus", "+");
        plus->set_custom_minimum_size(glm::vec2(30.0f, 26.0f));
        plus->set_font_size(17);
        plus->set_focus_mode(FocusMode::NONE);
        plus->set_size_flags_vertical(SIZE_SHRINK_CENTER);
        plus->tooltip_text = strf(I18n::t("Un punto en %s (Shift: %d)"), {attr_name(attr), SHIFT_POINTS});
        // An own copy of the id, captured by value, because the handler runs long after this loop
        // has ended.
        const std::string id = attr;
        // Spends on release, and only if the button was held and the pointer is still on it, so
        // dragging off before letting go cancels. The raw event is used because it carries the
        // Shift state that spend() needs.
        plus->gui_event.connect(this, [this, id, plus](InputEvent& ev) {
            if (ev.is_button_released(MouseButton::LEFT) && plus->is_held() &&
                plus->has_point(ev.position))
                spend(id, ev.mods.shift);
        });
        // refresh() reaches the row's controls through this entry. The order must match the fields
        // of AttrRow, and the controls stay owned by the row.
        rows_[attr] = {value, detail, plus};
        // A row keeps the height of its button when the button hides.
        row->set_custom_minimum_size(glm::vec2(0.0f, std::max(28.0f, plus->combined_minimum_size().y)));
    }
    auto* rule2 = column->make_child<ColorRect>("Rule2", UiTheme::WOOD);
    rule2->set_custom_minimum_size(glm::vec2(0.0f, 2.0f));
    // Must stay a DerivedText: refresh() casts this pointer back without a check to reach the
    // hints.
    derived_ = column->add_child(std::make_unique<DerivedText>());
    derived_->set_font_size(13);
    // The columns stand apart: no label runs into its value.
    derived_->add_theme_constant_override("table_h_separation", 7);
    // Room for the five lines of the fullest table, so the sheet keeps its height.
    derived_->set_custom_minimum_size(glm::vec2(0.0f, 5.0f * 19.0f));
    derived_->set_mouse_filter(MouseFilter::PASS);
    column->add_child(UiTheme::hint_label(
        strf(I18n::t("Clic en + reparte un punto (Shift: %d). Lo repartido queda: no se devuelve."), {SHIFT_POINTS}),
        WIDTH - 24.0f));
}

void CharacterWindow::open() {
    if (is_open()) return;
    build_();
    // Has to come before refresh(), which does nothing while the window is not open. Listeners of
    // toggled then find the sheet already filled.
    WindowLayer::open();
    UiTheme::play("bag");
    refresh();
    toggled.emit(true);
    CharacterState* c = character();
    log::info(strf("[ui] personaje abierto (%d puntos de atributo libres)",
                   {c && cfg() ? c->free_stat_points(*cfg()) : 0}));
}

void CharacterWindow::close() {
    // A second close makes no sound and sends no second toggled.
    if (!is_open()) return;
    WindowLayer::close();
    UiTheme::play("bag");
    toggled.emit(false);
}

// The window's own action works whether the sheet is open or closed. Cancel is taken only while it
// is open, and only on a fresh press, so a closed sheet leaves that key to others and a held key's
// repeats are ignored.
void CharacterWindow::unhandled_input(InputEvent& ev) {
    if (ev.is_action_pressed("character_window")) {
        toggle();
        ev.consumed = true;
    } else if (is_open() && is_cancel(ev) && ev.pressed && !ev.echo) {
        close();
        ev.consumed = true;
    }
}

// Returns the points really spent, which is also the figure logged, or 0 without a character or
// config or when none could be spent. Shift asks for SHIFT_POINTS at once.
int64_t CharacterWindow::spend(const std::string& attr, bool shift) {
    CharacterState* c = character();
    const ProgressionConfig* p = cfg();
    if (!c || !p) return 0;
    const int64_t spent = c->spend_stat_points(*p, attr, shift ? SHIFT_POINTS : 1);
    // Nothing was spent, so no change is announced; the player hears the error sound instead.
    if (spent <= 0) {
        UiTheme::play("error");
        return 0;
    }
    UiTheme::play("click");
    log::info(strf("[ui] +%d %s (quedan %d puntos)", {spent, attr, c->free_stat_points(*p)}));
    // The signal leads back to refresh() through the connection made in ready(). The direct call
    // is for running without a bus; doing both would fill the sheet twice.
    if (EventBus::instance)
        EventBus::instance->character_changed.emit();
    else
        refresh();
    return spent;
}

// Copies the character's current state into the controls. Changes missed while the sheet was
// closed are caught up because open() calls this. Without a character or config the old texts
// stay.
void CharacterWindow::refresh() {
    if (!is_open() || !built_) return;
    CharacterState* c = character();
    const ProgressionConfig* p = cfg();
    if (!c || !p) return;
    if (PortraitFrame* f = frame.get()) portrait_->material->set_param("photo", CanvasMaterial::Value(f->photo()));
    medal_->set_text(std::to_string(c->level));
    name_->set_text(c->name.empty() ? I18n::t("Sin nombre") : c->name);
    // An unknown value falls back to "Gato". The finished line reads like "Gata · Nivel 7".
    auto sex = SEX_NAMES.find(c->sex);
    sub_->set_text(strf(I18n::t("%s · Nivel %d"), {I18n::t(sex != SEX_NAMES.end() ? sex->second : "Gato"), c->level}));
    const std::string main = c->main_path();
    auto tree = GameNames::TREES.find(main);
    // With no main path, or one without a listed name, the line tells the player which key opens
    // the window for choosing.
    tree_->set_text(!main.empty() && tree != GameNames::TREES.end()
                        ? I18n::t(tree->second)
                        : strf(I18n::t("Sin virla: elegila en %s"), {GuidePages::key_name("talent_window", "T")}));
    // At the top level the bar is simply full, and no requirement for a further level is asked
    // for.
    if (c->level >= p->max_level) {
        xp_fill_ = 1.0f;
        xp_text_->set_text(I18n::t("Nivel máximo"));
    } else {
        // Kept at 1 or more because it is the divisor below. With 150 of 600 the fill is 0.25, and
        // experience beyond the requirement is held at 1.
        const int64_t next = std::max<int64_t>(1, Formulas::xp_next(*p, c->level));
        xp_fill_ = std::clamp(static_cast<float>(c->xp) / static_cast<float>(next), 0.0f, 1.0f);
        xp_text_->set_text(strf(I18n::t("%d / %d de experiencia"), {c->xp, next}));
    }
    const int64_t free = c->free_stat_points(*p);
    if (free > 0) {
        points_->set_text(strf(I18n::t("Puntos para repartir: %d"), {free}));
        points_->set_font_color(UiTheme::TEXT_GOLD);
    } else {
        points_->set_text(I18n::t("Sin puntos para repartir: llegan al subir de nivel"));
        points_->set_font_color(UiTheme::TEXT_MUTED);
    }
    // Depends on the level alone, so the same base opens the detail text of each attribute.
    const int64_t base = Formulas::base_attr(*p, c->level);
    for (const char* attr : ATTR_ORDER) {
        // build_() made an entry for each id of the same ATTR_ORDER, so this finds one and never
        // creates a row with null pointers.
        AttrRow& row = rows_[attr];
        row.value->set_text(std::to_string(c->attribute(*p, attr)));
        std::vector<std::string> parts = {std::to_string(base)};
        // Uses find() because indexing the map would add a zero entry to the character just by
        // showing it.
        auto spent = c->stats.find(attr);
        const int64_t given = spent != c->stats.end() ? spent->second : 0;
        if (given > 0) parts.push_back(strf(I18n::t("%d repartidos"), {given}));
        // Compared with zero, not tested as positive, so a penalty is listed too. The plus sign is
        // added by hand, as std::to_string writes only the minus.
        const int64_t gear = c->inventory.equipped_attribute(attr);
        if (gear != 0) parts.push_back(strf(I18n::t("%s equipo"), {(gear > 0 ? "+" : "") + std::to_string(gear)}));
        // Rounded to a whole number before the test, so a bonus of 0.4 is left out and one of 2.5
        // shows as 3.
        const int64_t talents = std::lround(c->talent_bonus(*p, attr));
        if (talents != 0)
            parts.push_back(strf(I18n::t("%s talentos"), {(talents > 0 ? "+" : "") + std::to_string(talents)}));
        // With the base alone the word "base" is shown, since the value beside it already is that
        // number. Otherwise the parts are joined, as in "10 + 4 repartidos".
        row.detail->set_text(parts.size() == 1 ? I18n::t("base") : join(parts, " + "));
        row.plus->set_visible(free > 0);
    }
    auto* derived = static_cast<DerivedText*>(derived_);
    // Without this the list would grow by a full table on each refresh.
    derived->hints.clear();
    // Opens the collecting for stat() during the next call only. It is closed again right after,
    // so no pointer into the control is left behind.
    g_hints = &derived->hints;
    derived_->set_text(derived_text_());
    g_hints = nullptr;
    Control::queue_layout();
}

// Needs a character and a config, which refresh() has checked. Eight stats are always listed and
// two more depend on talents or barrier, so at most ten stats, two to a line, make the five lines
// that build_() reserves. An eleventh would need more room there.
std::string CharacterWindow::derived_text_() const {
    CharacterState* c = character();
    const ProgressionConfig& p = *cfg();
    std::vector<std::string> cells;
    cells.push_back(stat(I18n::t("Vida máxima"), I18n::t("Vida máxima: la base, la Vida y los talentos."),
                         _num(static_cast<double>(c->hp_max(p)))));
    cells.push_back(stat(I18n::t("Maná"), I18n::t("Maná máximo: la base, la Magia y los talentos. Lo gastan las técnicas."),
                         _num(static_cast<double>(c->mp_max(p)))));
    const auto range = c->damage_range(p);
    ItemPtr weapon = c->inventory.equipped_item("weapon");
    // A primary attribute without a listed name is shown as "str".
    const std::string primary = attr_name(ATTR_NAMES.count(c->primary_attribute()) ? c->primary_attribute() : "str");
    const std::string damage_hint =
        weapon && weapon->def
            ? strf(I18n::t("Golpe común de %s, sin crítico: el arma, tu %s y los puntos y talentos de su virla."),
                   {weapon->def->name, primary})
            : strf(I18n::t("Golpe común de los puños, sin crítico: el arma, tu %s y los puntos y talentos de su virla."),
                   {primary});
    cells.push_back(stat(I18n::t("Daño"), damage_hint, strf("%d–%d", {range.first, range.second})));
    const double armour = c->armor(p);
    // Share of damage taken off, which grows ever more slowly with armour. With a constant of 100,
    // armour 50 gives 1 - 100 / 150, shown as 33 %, and armour 100 gives 50 %. No armour gives 0
    // %.
    const long reduction = std::lround(100.0 * (1.0 - p.armor_constant / (p.armor_constant + armour)));
    cells.push_back(stat(I18n::t("Armadura"),
                         strf(I18n::t("Reduce el %d %% del daño que recibís (equipo, Defensa, Ataque, AGI según tu virla, "
                                      "talentos y bendiciones)."),
                              {reduction}),
                         ItemTooltip::num(armour)));
    cells.push_back(stat(I18n::t("Crítico"), strf(I18n::t("Chance de crítico (×%s de daño): AGI y talentos."), {_num(p.crit_mult)}),
                         _num(c->crit_chance(p) * 100.0) + " %"));
    cells.push_back(stat(I18n::t("Vel. de ataque"),
                         strf(I18n::t("Velocidad de ataque: la AGI la sube, según tu virla (tope ×%s)."),
                              {_num(p.attack_speed_max)}),
                         "×" + _num(c->attack_speed(p))));
    // The cell shows the running speed and the hint the walking one, both passed through
    // move_speed() so that bonuses count in each.
    cells.push_back(stat(I18n::t("Velocidad"),
                         strf(I18n::t("Al correr; caminando, %s m/s. Suben con los talentos."),
                              {_num(c->move_speed(p, p.walk_speed))}),
                         _num(c->move_speed(p, p.run_speed)) + " m/s"));
    // Listed only when there is a barrier. If just one of the two optional stats appears, there
    // are nine in all and one line of the table is half filled.
    if (c->barrier_max(p) > 0)
        cells.push_back(stat(I18n::t("Escudo mágico"),
                             strf(I18n::t("Absorbe los golpes antes que la vida y se recarga si pasás %s s sin recibir "
                                          "daño (Amparo)."),
                                  {_num(p.barrier_delay)}),
                             _num(static_cast<double>(c->barrier_max(p)))));
    // A fraction of the damage, so 0.03 is shown as 3 %.
    const double steal = c->talent_bonus(p, "life_steal");
    if (steal > 0.0)
        cells.push_back(stat(I18n::t("Robo de vida"), I18n::t("Cada golpe te cura esa parte del daño (talentos)."),
                             _num(steal * 100.0) + " %"));
    // Two numbers share one cell, health first and mana second.
    cells.push_back(stat(I18n::t("Recupera"), I18n::t("Vida y maná que recuperás por segundo, también peleando (talentos)."),
                         _num(c->hp_regen(p)) + " · " + _num(c->mp_regen(p))));
    // Four columns hold two label and value pairs per line, so each entry has to bring exactly two
    // cells or the later ones would shift.
    std::string out = "[table=4]";
    for (const auto& cell : cells) out += cell;
    return out + "[/table]";
}

}  // namespace virla
