/*
 * Turns an item and a character into coloured markup lines, and shows such lines in a box that
 * follows the pointer. The describing half is static and keeps no state: describe picks the
 * sections by the kind of item and hands techniques, jewels, set bonuses and the comparison with
 * worn gear to their own functions, which build their lines with note, num and name_in. The box
 * half starts hidden; show_lines fills and measures the label, then process places it until pin
 * stops the following. Balance numbers and definitions come from the DataRegistry, which must be
 * loaded before an item is described.
 */
#include "game/ui/item_tooltip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/set_def.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/rules/character_state.h"
#include "core/rules/formulas.h"
#include "core/rules/talents.h"
#include "core/util/format.h"
#include "engine/ui/gui.h"
#include "game/services/data_registry.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/ui/inventory_window.h"
#include "game/style/skill_text.h"
#include "game/ui/character_window.h"
#include "game/style/ui_theme.h"
#include "game/world/loot_drop.h"

namespace virla {

// The tables hold marked source texts, not translations. name_in and quality_text translate at
// each call, so a change of language shows in the next description without rebuilding a table.
const std::map<std::string, std::string> ItemTooltip::SLOT_NAMES = {
    {"head", I18n::mark("Cabeza")},         {"chest", I18n::mark("Torso")},      {"legs", I18n::mark("Piernas")},
    {"hands", I18n::mark("Manos")},         {"feet", I18n::mark("Pies")},        {"weapon", I18n::mark("Arma")},
    {"consumable", I18n::mark("Consumible")}, {"technique", I18n::mark("Técnica")}, {"jewel", I18n::mark("Joya")},
    {"offhand", I18n::mark("Escudo")},      {"companion", I18n::mark("Compañero")}, {"ammo", I18n::mark("Munición")},
    {"back", I18n::mark("Capa")},
};

const std::map<std::string, std::string> ItemTooltip::VALUE_NAMES = {
    {"armor", I18n::mark("Armadura")}, {"str", I18n::mark("ATQ")}, {"def", I18n::mark("DEF")},
    {"agi", I18n::mark("AGI")},        {"ene", I18n::mark("MAG")}, {"vit", I18n::mark("VID")},
    {"companion_dmg", I18n::mark("Daño del compañero")}, {"barrier", I18n::mark("Escudo mágico")},
    {"block", I18n::mark("Bloqueo")},
};

// Set bonus values under these keys are stored as fractions: bonus_lines multiplies them by 100
// and adds the sign, so 0.1 reads as 10 %. A key left out of the list prints its raw number.
const std::vector<std::string> ItemTooltip::PERCENT_VALUES = {"companion_dmg", "barrier", "block"};

// Each text takes exactly one number, already scaled by quality_text. A key whose text carries a
// percent sign must also stand in PERCENT_QUALITIES, or 0.05 would be shown as a share of 0.05 and
// not of 5.
const std::map<std::string, std::string> ItemTooltip::QUALITY_TEXTS = {
    {"dmg", I18n::mark("+%s %% de daño")},
    {"crit", I18n::mark("+%s %% de chance de crítico")},
    {"attack_speed", I18n::mark("+%s %% de velocidad de ataque")},
    {"life_steal", I18n::mark("+%s %% de robo de vida")},
    {"hp_pct", I18n::mark("+%s %% de vida máxima")},
    {"mp_pct", I18n::mark("+%s %% de maná máximo")},
    {"armor_pct", I18n::mark("+%s %% de armadura")},
    {"dmg_reduction", I18n::mark("-%s %% de daño recibido")},
    {"hp_regen", I18n::mark("+%s de vida por segundo")},
    {"mp_regen", I18n::mark("+%s de maná por segundo")},
    {"move_speed", I18n::mark("+%s %% de velocidad al caminar")},
    {"block", I18n::mark("+%s %% de chance de bloquear")},
    {"gold_find", I18n::mark("+%s %% de oro de los enemigos")},
    {"hp_on_kill", I18n::mark("+%s %% de vida al derrotar a un enemigo")},
    {"mp_on_kill", I18n::mark("+%s %% de maná al derrotar a un enemigo")},
};

const std::vector<std::string> ItemTooltip::PERCENT_QUALITIES = {
    "dmg", "crit", "attack_speed", "life_steal", "hp_pct", "mp_pct", "armor_pct",
    "dmg_reduction", "move_speed", "block", "gold_find", "hp_on_kill", "mp_on_kill"};


// Fixes the order of the attribute and requirement lines. An attribute missing here gets neither,
// even when the item carries a value for it.
const std::vector<std::string> ItemTooltip::ATTRIBUTE_ORDER = {"str", "agi", "ene", "vit", "def"};

namespace {

// Dereferences without a check, so both the registry and its progression config must exist. The
// talents below may be null instead, and their users test for that.
const ProgressionConfig& cfg() { return *DataRegistry::instance->progression; }
const TalentsDef* talents() { return DataRegistry::instance->talents.get(); }
bool contains(const std::vector<std::string>& list, const std::string& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}
// False also when no Lang service exists, which agrees with num falling back to Spanish
// formatting.
bool english() { return Lang::instance && Lang::instance->current() == "en"; }

}  // namespace

std::string ItemTooltip::name_in(const std::map<std::string, std::string>& table, const std::string& key) {
    auto it = table.find(key);
    return it == table.end() ? key : I18n::t(it->second);
}

// Works without the Lang service too, formatting as Spanish then, so the static text helpers do
// not depend on it.
std::string ItemTooltip::num(double value) {
    return Lang::instance ? Lang::instance->num(value, 1) : Lang::format_number(value, 1, "es");
}

std::string ItemTooltip::num_mult(double value) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string s = buf;
    if (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!english()) std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// The text goes in as markup without escaping, which lets callers nest tags such as the bold skill
// name in technique_lines.
std::string ItemTooltip::note(const Color& color, const std::string& text) {
    return strf("[color=#%s]%s[/color]", {UiTheme::hex(color), text});
}

// Scales fractions only for the listed percent keys: crit 0.05 is written with 5, while hp_regen 2
// stays 2. A key without a sentence falls back to a plus sign, the unscaled number and its name
// from VALUE_NAMES, or the bare key.
std::string ItemTooltip::quality_text(const std::string& key, double value) {
    auto it = QUALITY_TEXTS.find(key);
    if (it == QUALITY_TEXTS.end()) return "+" + num(value) + " " + name_in(VALUE_NAMES, key);
    return strf(I18n::t(it->second), {num(contains(PERCENT_QUALITIES, key) ? value * 100.0 : value)});
}

// One line per bonus step, lit when enough pieces are worn and muted otherwise. With 3 pieces
// worn, a step of 2 is lit and a step of 4 is muted; the muted ones stay listed so the player sees
// what is still to gain.
std::vector<std::string> ItemTooltip::bonus_lines(const SetDef& set, int64_t worn) {
    std::vector<std::string> out;
    for (const auto& bonus : set.bonuses) {
        std::vector<std::string> parts;
        for (const auto& [key, amount] : bonus.values) {
            const std::string v = contains(PERCENT_VALUES, key) ? num(amount * 100.0) + " %" : num(amount);
            parts.push_back(name_in(VALUE_NAMES, key) + " +" + v);
        }
        out.push_back(note(worn >= bonus.pieces ? UiTheme::TEXT_GOOD : UiTheme::TEXT_MUTED,
                           strf("(%d) %s", {bonus.pieces, join(parts, ", ")})));
    }
    return out;
}

std::vector<std::string> ItemTooltip::jewel_lines(const ItemDef& item) {
    const int64_t from = static_cast<int64_t>(item.value("upgrade_from"));
    const int64_t to = static_cast<int64_t>(item.value("upgrade_to"));
    std::vector<std::string> out{note(UiTheme::TEXT_STAT, strf(I18n::t("Sube un arma o armadura de +%d a +%d"), {from, to}))};
    std::vector<std::string> chances;
    bool risky = false;
    // Each turn covers one forging step from n to n + 1, so the upper level is excluded: a jewel
    // from 6 to 9 lists the steps 6→7, 7→8 and 8→9. A single step below certainty makes the whole
    // list appear, including the steps that are sure.
    for (int64_t n = from; n < to; ++n) {
        const double chance = Formulas::upgrade_success(cfg(), n);
        if (chance < 1.0) risky = true;
        chances.push_back(strf("+%d→+%d: %d %%", {n, n + 1, round_to_int(chance * 100.0)}));
    }
    if (risky) {
        out.push_back(note(UiTheme::INK_SOFT, join(chances, ", ")));
        out.push_back(note(UiTheme::TEXT_MUTED, I18n::t("Si falla, la joya se gasta y el ítem no baja")));
    } else {
        out.push_back(note(UiTheme::INK_SOFT, I18n::t("Nunca falla")));
    }
    out.push_back(note(UiTheme::TEXT_MUTED, I18n::t("Arrastrala sobre el ítem")));
    return out;
}

namespace {

// Walks ATTRIBUTE_ORDER and not the requirement map, which keeps the order equal to that of the
// value lines. Having exactly the required amount counts as met; only less turns the line to the
// bad colour.
void requirement_lines(const ItemDef& item, const CharacterState& c, std::vector<std::string>& out) {
    for (const std::string& attr : ItemTooltip::ATTRIBUTE_ORDER) {
        auto it = item.req_stats.find(attr);
        if (it == item.req_stats.end()) continue;
        const int64_t have = c.attribute(cfg(), attr);
        out.push_back(ItemTooltip::note(have < it->second ? UiTheme::TEXT_BAD : UiTheme::INK_SOFT,
                                        strf(I18n::t("Requiere %d de %s (tenés %d)"),
                                             {it->second, CharacterWindow::attr_name(attr), have})));
    }
}

}  // namespace

// Goes from what the technique teaches to what it demands. It stops early twice: after the tree
// line when the taught skill is not found, and after the skill texts when the character already
// knows it, since requirements no longer matter then.
std::vector<std::string> ItemTooltip::technique_lines(const ItemDef& item, const CharacterState& c) {
    std::vector<std::string> out;
    const TalentsDef* t = talents();
    auto tree = t ? t->tree(item.tree) : nullptr;
    // An unknown tree, or no talents at all, shows the raw tree key in place of a title.
    const std::string tree_title = tree ? tree->title : item.tree;
    out.push_back(note(UiTheme::TEXT_MUTED, strf(I18n::t("Técnica · %s"), {tree_title})));
    auto skill = DataRegistry::instance->skills.get(item.teaches);
    if (!skill) return out;
    out.push_back(note(UiTheme::TEXT_STAT, strf(I18n::t("Enseña %s"), {"[b]" + skill->name + "[/b]"})));
    for (const std::string& line : SkillText::lines(*skill)) out.push_back(note(UiTheme::INK_SOFT, line));
    if (c.knows_skill(cfg(), item.teaches)) {
        out.push_back(note(UiTheme::TEXT_GOOD, I18n::t("Ya la sabés")));
        return out;
    }
    out.push_back(note(c.level < item.req_level ? UiTheme::TEXT_BAD : UiTheme::INK_SOFT,
                       strf(I18n::t("Requiere nivel %d"), {item.req_level})));
    requirement_lines(item, c, out);
    const int64_t tree_points = c.points_in_tree(item.tree);
    // One point in the tree is enough here, whatever larger number the item asks for; that number
    // gets its own line below.
    out.push_back(note(tree_points >= 1 ? UiTheme::INK_SOFT : UiTheme::TEXT_BAD,
                       strf(I18n::t("Requiere el juramento de la %s"), {tree_title})));
    // With a path found, the points are counted inside that path and the line names it. Without
    // one, the line appears only if the item asks for tree points, and then the total of the tree
    // is compared and named. Singular and plural have separate texts because the wording changes
    // with the number.
    auto path = t && !item.teaches_path.empty() ? t->path(item.teaches_path) : nullptr;
    if (path || item.req_tree_points > 0) {
        const int64_t need = Techniques::path_points(item);
        const int64_t have = path ? c.points_in_path(cfg(), path->id) : tree_points;
        out.push_back(note(have >= need ? UiTheme::INK_SOFT : UiTheme::TEXT_BAD,
                           need == 1 ? strf(I18n::t("Requiere 1 punto en %s (tenés %d)"), {path ? path->name : tree_title, have})
                                     : strf(I18n::t("Requiere %d puntos en %s (tenés %d)"),
                                            {need, path ? path->name : tree_title, have})));
    }
    return out;
}

// Returns one coloured line, or an empty string when there is nothing to compare. Weapons are
// compared by the middle of their damage range: 10–14 against 8–12 is 12 against 10, so +2.
std::string ItemTooltip::comparison(const ItemInstance& item, const CharacterState& c) {
    const ItemDef& def = *item.def;
    // Every weapon is measured against the main weapon slot, whatever slot its definition names.
    const std::string slot = def.is_weapon() ? "weapon" : def.slot;
    ItemPtr worn = c.inventory.equipped_item(slot);
    double diff = 0.0;
    const char* text;
    if (def.is_weapon()) {
        const double mine = (item.dmg_min(cfg()) + item.dmg_max(cfg())) / 2.0;
        // An empty weapon slot counts as zero damage, so the whole average of the new weapon shows
        // as gain.
        const double theirs = worn && worn->def ? (worn->dmg_min(cfg()) + worn->dmg_max(cfg())) / 2.0 : 0.0;
        diff = mine - theirs;
        text = I18n::mark("%s daño promedio respecto de lo puesto");
    } else {
        // The sheet's armour with this piece in the slot against the sheet now: rarity,
        // forging, qualities (armour share, strength, agility, defence) and the bonuses
        // that multiply the gear's armour all count.
        CharacterState trial = c;
        // Only the copy is changed. The item is cloned into a new shared pointer because the slot
        // holds shared items and the caller passed just a reference; the character's own equipment
        // stays as it is.
        trial.inventory.equipped[slot] = std::make_shared<ItemInstance>(item);
        diff = trial.armor(cfg()) - c.armor(cfg());
        text = I18n::mark("%s armadura respecto de lo puesto");
    }
    // Tolerance instead of an exact zero, since both sides are floating-point results and equal
    // gear may differ in the last digits.
    if (std::abs(diff) < 1e-6) {
        // Nothing worn there and nothing gained: there is nothing to compare with.
        if (!worn || !worn->def) return "";
        return note(UiTheme::TEXT_MUTED, I18n::t("Igual que lo puesto"));
    }
    // A negative number already carries its minus sign, so only gains get a sign added.
    const std::string n = diff > 0 ? "+" + num(diff) : num(diff);
    return note(diff > 0 ? UiTheme::TEXT_GOOD : UiTheme::TEXT_BAD, strf(I18n::t(text), {n}));
}

// Lines come out in display order, the title first. An item without a definition gives an empty
// list, and a technique leaves early with its own lines, so everything after that branch deals
// with jewels, gear and consumables.
std::vector<std::string> ItemTooltip::describe(const ItemInstance& item, const CharacterState& c, bool worn) {
    std::vector<std::string> out;
    if (!item.def) return out;
    const ItemDef& def = *item.def;
    const ProgressionConfig& tuning = cfg();
    const TalentsDef* t = talents();

    Color title = UiTheme::INK;
    // The later assignments win: rarity sets the colour when it is known, then a technique takes
    // the colour of its tree and a jewel its own. These two are darkened to be readable on
    // parchment.
    if (auto it = UiTheme::RARITY.find(item.rarity); it != UiTheme::RARITY.end()) title = it->second;
    if (def.is_technique()) title = UiTheme::darkened(world::LootDrop::tree_color(def.tree), 0.35f);
    if (def.is_jewel()) title = UiTheme::darkened(world::LootDrop::jewel_color(def.id), 0.35f);
    std::string upgrade;
    if (item.upgrade > 0)
        upgrade = strf(" [color=#%s]+%d[/color]",
                       {UiTheme::hex(UiTheme::darkened(InventoryWindow::UPGRADE_COLOR, 0.25f)), item.upgrade});
    out.push_back(strf("[font_size=16][b][color=#%s]%s[/color]%s[/b][/font_size]", {UiTheme::hex(title), def.name, upgrade}));

    if (def.is_technique()) {
        for (std::string& line : technique_lines(def, c)) out.push_back(std::move(line));
        return out;
    }
    if (def.is_jewel()) {
        out.push_back(note(UiTheme::TEXT_MUTED, I18n::t("Joya")));
    } else {
        std::string kind = name_in(UiTheme::RARITY_NAMES, item.rarity) + " · " + name_in(SLOT_NAMES, def.slot);
        if (def.is_equippable()) kind += strf(" · T%d", {def.tier});
        out.push_back(note(UiTheme::TEXT_MUTED, kind));
    }
    if (def.is_any_path()) out.push_back(note(UiTheme::TEXT_GOOD, I18n::t("Todas las virlas")));
    if (def.is_weapon())
        out.push_back(strf(I18n::t("Daño %s–%s"), {num(item.dmg_min(tuning)), num(item.dmg_max(tuning))}));
    // The path line is written whether or not the character may follow it; path_allows only
    // decides the colour and the added warning.
    if (auto path = t && !def.path.empty() ? t->path(def.path) : nullptr) {
        const std::string line = strf(I18n::t("Arma del camino %s"), {path->name});
        out.push_back(c.path_allows(tuning, def)
                          ? note(UiTheme::INK_SOFT, line)
                          : note(UiTheme::TEXT_BAD, line + " " + I18n::t("(tenés puntos solo en el otro camino)")));
    }
    // Needs the talents, because the path that unlocks the left hand is looked up there. The share
    // is rounded to a whole percent, so a dual_mult of 0.4 reads as 40 %. While the slot is locked
    // the line is muted and names the path to put a point in.
    if (def.is_offhand_weapon() && t) {
        if (auto unlock = t->path_unlocking(def.dual_unlock())) {
            const int64_t pct = round_to_int(tuning.dual_mult * 100.0);
            const std::string line =
                strf(def.tree == "axe" ? I18n::t("Dos hachas: en la mano izquierda suma el %d %% de su daño")
                                       : I18n::t("Dos espadas: en la mano izquierda suma el %d %% de su daño"),
                     {pct});
            out.push_back(c.slot_unlocked(tuning, def.dual_unlock())
                              ? note(UiTheme::TEXT_STAT, line)
                              : note(UiTheme::TEXT_MUTED,
                                     line + " " + strf(I18n::t("(con un punto en el camino %s)"), {unlock->name})));
        }
    }
    if (def.is_armor() || def.is_cape()) out.push_back(strf(I18n::t("Armadura %s"), {num(item.armor(tuning))}));
    // These are the values of the definition, the same for each copy of the item; what a single
    // copy rolled comes later with its qualities. Zeros are skipped.
    for (const std::string& attr : ATTRIBUTE_ORDER) {
        const double v = def.value(attr);
        if (v != 0.0) out.push_back(note(UiTheme::TEXT_STAT, "+" + num(v) + " " + name_in(VALUE_NAMES, attr)));
    }
    if (def.value("heal_hp") > 0.0) out.push_back(strf(I18n::t("Cura %s de vida"), {num(def.value("heal_hp"))}));
    if (def.value("heal_mp") > 0.0) out.push_back(strf(I18n::t("Recupera %s de maná"), {num(def.value("heal_mp"))}));
    if (def.is_respec()) {
        out.push_back(I18n::t("Te devuelve todos los puntos de talento y de atributo, y la virla, para repartirlos de nuevo."));
        out.push_back(note(UiTheme::TEXT_MUTED, I18n::t("Lo que ya no puedas usar vuelve a la bolsa.")));
    }
    if (def.is_ammo()) out.push_back(I18n::t("Con un monstruo marino marcado que tu arma no alcanza, el gatito le tira uno."));
    if (def.is_jewel())
        for (std::string& line : jewel_lines(def)) out.push_back(std::move(line));
    if (def.is_equippable()) {
        if (item.upgrade > 0)
            out.push_back(note(UiTheme::TEXT_STAT,
                               strf(I18n::t("Forjado +%d: ×%s %s"),
                                    {item.upgrade, num_mult(Formulas::upgrade_mult(tuning, item.upgrade)),
                                     def.is_weapon() ? I18n::t("daño") : I18n::t("armadura")})));
        // Traits belong to the definition and qualities to this one instance. Both use the same
        // sentences, and the colour tells them apart.
        for (const auto& [key, value] : def.traits) out.push_back(note(UiTheme::TEXT_STAT, quality_text(key, value)));
        for (const QualityEntry& q : item.qualities) out.push_back(note(UiTheme::TEXT_QUALITY, quality_text(q.key, q.value)));
        // The level is asked of the instance with the current tuning, not read from the definition
        // as technique_lines does.
        const int64_t req = item.req_level(tuning);
        out.push_back(note(c.level < req ? UiTheme::TEXT_BAD : UiTheme::INK_SOFT, strf(I18n::t("Requiere nivel %d"), {req})));
        requirement_lines(def, c, out);
        // Left out entirely when the tuning switches tree requirements off.
        if (tuning.tree_requirements_enabled && def.req_tree_points > 0)
            out.push_back(note(c.points_in_tree(def.tree) >= def.req_tree_points ? UiTheme::INK_SOFT : UiTheme::TEXT_BAD,
                               def.req_tree_points == 1 ? I18n::t("Requiere 1 punto de talento")
                                                        : strf(I18n::t("Requiere %d puntos de talento"), {def.req_tree_points})));
        // An item that is already worn would be compared with itself, hence the flag. The empty
        // result of comparison is dropped here so that no blank line appears.
        if (!worn)
            if (std::string line = comparison(item, c); !line.empty()) out.push_back(std::move(line));
    }
    if (def.item_set) {
        const SetDef& set = *def.item_set;
        int64_t count = 0;
        // Sets are matched by address, so both sides must point at the same shared definition. The
        // count stays 0 when no piece is worn.
        for (const auto& [set_def, n] : c.inventory.set_pieces())
            if (set_def.get() == &set) count = n;
        out.push_back("");
        out.push_back(note(UiTheme::TEXT_GOOD, strf("%s (%d/%d)", {set.name, count, static_cast<int64_t>(set.pieces.size())})));
        for (const std::string& piece : set.pieces) {
            bool on = false;
            // A piece counts as worn in whatever slot it sits, and slots holding null are passed
            // over. The match is by item id, so rarity and forging make no difference.
            for (const auto& [slot, worn_item] : c.inventory.equipped)
                if (worn_item && worn_item->id() == piece) on = true;
            // A piece without a definition is listed by its id rather than left out, so the list
            // keeps the length shown in the header.
            auto piece_def = DataRegistry::instance->items.get(piece);
            out.push_back(note(on ? UiTheme::TEXT_GOOD : UiTheme::TEXT_MUTED, "  " + (piece_def ? piece_def->name : piece)));
        }
        for (std::string& line : bonus_lines(set, count)) out.push_back(std::move(line));
    }
    return out;
}

ItemTooltip::ItemTooltip() : PanelContainer("ItemTooltip") {
    add_theme_stylebox_override("panel", UiTheme::panel(UiTheme::at_alpha(UiTheme::PARCHMENT_DARK, 1.0f), UiTheme::WOOD_DARK, 8.0f, 2.0f));
    // The box and its label let the mouse through. Clamping to the screen can push the box under
    // the pointer, and it must not take the hover from the cell that opened it.
    set_mouse_filter(MouseFilter::IGNORE);
    set_top_level(true);
    hide();
    label_ = add_child(std::make_unique<RichTextLabel>("Text"));
    label_->set_mouse_filter(MouseFilter::IGNORE);
    label_->set_custom_minimum_size({MIN_WIDTH, 0.0f});
    label_->set_font_size(13);
    label_->set_autowrap(false);
    label_->add_theme_color_override("default_color", UiTheme::INK);
}

void ItemTooltip::show_lines(const std::vector<std::string>& lines) {
    label_->set_text(join(lines, "\n"));
    // Long lines wrap at MAX_WIDTH instead of stretching the box across the screen.
    label_->set_autowrap(false);
    label_->set_custom_minimum_size({MIN_WIDTH, 0.0f});
    if (label_->content_width() > MAX_WIDTH) {
        label_->set_autowrap(true);
        label_->set_custom_minimum_size({MAX_WIDTH, 0.0f});
    }
    set_size(glm::vec2(0.0f));
    show();
    // Places the box at once, so it does not appear for a frame where the previous item left it.
    // When pinned this call does nothing and the position holds.
    process(0.0);
}

void ItemTooltip::pin(glm::vec2 at) {
    pinned_ = true;
    set_position(at);
}

// Runs each frame but acts only while the box is visible and not pinned.
void ItemTooltip::process(double) {
    if (!is_visible() || pinned_) return;
    Gui* g = gui();
    if (!g) return;
    // Mouse and screen are divided by the interface scale so that they share units with the box's
    // minimum size.
    const glm::vec2 mouse = g->mouse_position() / g->scale();
    const glm::vec2 screen = g->screen_size() / g->scale();
    const glm::vec2 s = combined_minimum_size();
    // Prefers the left of the pointer and moves to the right when that leaves the screen: with the
    // mouse at 200 and a box 250 wide, x would be -68 and becomes 224.
    glm::vec2 p(mouse.x - 18.0f - s.x, mouse.y - 10.0f);
    if (p.x < 0.0f) p.x = mouse.x + 24.0f;
    // The inner max keeps the upper bound from going negative when the box is larger than the
    // screen; the box then sits at the top left corner instead of getting an inverted range.
    p = glm::clamp(p, glm::vec2(0.0f), glm::max(glm::vec2(0.0f), screen - s));
    set_position(p);
    set_size(s);
}

}  // namespace virla
