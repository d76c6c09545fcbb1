/*
 * Runs the player's item operations against the CharacterState and turns each outcome into
 * messages, cues and notices sent through the hooks. A typical operation takes hold of the item
 * first, lets the character or an Inventory apply the rules, then branches on the result code,
 * where an empty string means success; forging compares with Forge::OK instead. Refusals get their
 * words from report_text for equipment and from why_text for techniques, and end in refuse_.
 * Successes end in changed_, saved_change_ or learned, which differ in which hooks they fire and
 * whether they save. The character must be set before an operation runs, since the pointer is used
 * without a test.
 */
#include "game/ui/inventory_actions.h"

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/rules/forge.h"
#include "core/rules/formulas.h"
#include "core/rules/game_data.h"
#include "core/rules/talents.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "game/services/i18n.h"

#include "game/ui/guide_pages.h"
#include "game/ui/item_tooltip.h"
#include "game/style/game_names.h"
#include "game/ui/character_window.h"

namespace virla {

// Keyed by the item's tree id. The texts are only marked here and go through I18n::t in learned(),
// so a new entry needs the same mark to be translated there.
const std::map<std::string, std::string> InventoryActions::WEAPON_IN_HAND = {
    {"blade", I18n::mark("con espada")},
    {"bow", I18n::mark("con arco")},
    {"staff", I18n::mark("con báculo")},
    {"axe", I18n::mark("con hacha")},
};

namespace {

std::string attribute_name(const std::string& attr) { return CharacterWindow::attr_name(attr); }

std::string item_name(const ItemDef& def) { return def.name; }

}  // namespace

// Dereferences both pointers without a test, so the game data and its progression must be loaded
// before any operation that asks for the config.
const ProgressionConfig& InventoryActions::cfg_() const { return *data_->progression; }

// Each hook may be left empty, so every call tests it first; a caller without a scene can supply
// just the hooks it cares about.
void InventoryActions::say_(const std::string& text) {
    if (hooks_.say) hooks_.say(text);
}
void InventoryActions::cue_(const std::string& cue) {
    if (hooks_.cue) hooks_.cue(cue);
}
// Shared ending of refused operations: the reason in words plus the "error" cue. It fires no
// change notice and no save.
void InventoryActions::refuse_(const std::string& text) {
    say_(text);
    cue_("error");
}
// Used after equipping, taking off and a respec. The body is re-dressed before inventory_changed
// fires, so listeners run once the redress hook has done its work. It does not call the save hook.
void InventoryActions::changed_() {
    cue_("equip");
    if (hooks_.redress) hooks_.redress();
    if (hooks_.inventory_changed) hooks_.inventory_changed();
}
// Used after trades and stash moves. Listeners are told first and the save comes last, so whatever
// they adjust in response is done before the save hook runs. It plays no cue: callers choose their
// own, such as "coins" or "pickup".
void InventoryActions::saved_change_() {
    if (hooks_.inventory_changed) hooks_.inventory_changed();
    if (hooks_.save) hooks_.save();
}

std::vector<std::string> InventoryActions::missing_attributes(const ItemDef& item) const {
    std::vector<std::string> out;
    for (const auto& [attr, need] : item.req_stats) {
        // Meeting the requirement exactly is enough. The text gives the full requirement and not
        // the shortfall: with 25 points against a need of 30 it shows 30, not 5.
        if (character_->attribute(cfg_(), attr) < need)
            out.push_back(strf(I18n::t("%d de %s"), {need, attribute_name(attr)}));
    }
    return out;
}

// Finds which talent path to name in an ERR_PATH message. An explicit unlock wins, which is how
// the off-hand case arrives; next comes the item's own path if the character is not allowed it;
// otherwise the path that unlocks the item's slot. Without talents, or when no path is found, it
// returns the unlock id as given, which can be empty.
std::string InventoryActions::path_name_(const ItemDef& item, const std::string& unlock) const {
    const TalentsDef* talents = data_->talents.get();
    if (!talents) return unlock;
    std::shared_ptr<TalentPathDef> path;
    if (!unlock.empty()) {
        path = talents->path_unlocking(unlock);
    } else if (!item.path.empty() && !character_->path_allows(cfg_(), item)) {
        path = talents->path(item.path);
    } else {
        path = talents->path_unlocking(character_->unlock_of(item.slot));
    }
    return path ? path->name : unlock;
}

std::string InventoryActions::report_text(const std::string& code, const ItemInstance* item,
                                          const std::string& unlock) const {
    if (code.empty()) return "";
    // Tested before the item because this message needs none; the later ones read the definition,
    // so a null item or definition gets the general refusal.
    if (code == Inventory::ERR_FULL) return I18n::t("No hay lugar en la bolsa");
    if (!item || !item->def) return I18n::t("No se puede");
    const ItemDef& def = *item->def;
    if (code == Inventory::ERR_LEVEL)
        return strf(I18n::t("Necesitás nivel %d para usar %s"), {item->req_level(cfg_()), item->display_name()});
    if (code == Inventory::ERR_TREE_POINTS)
        return strf(I18n::t("Te faltan puntos de talento para usar %s"), {item_name(def)});
    if (code == Inventory::ERR_PATH)
        return strf(I18n::t("Para usar %s necesitás un punto en %s (ventana %s)"),
                    {item_name(def), path_name_(def, unlock), GuidePages::key_name("talent_window", "T")});
    if (code == Inventory::ERR_STATS)
        return strf(I18n::t("Para usar %s necesitás %s (ventana %s)"),
                    {item_name(def), join(missing_attributes(def), ", "),
                     GuidePages::key_name("character_window", "C")});
    return I18n::t("No se puede");
}

std::string InventoryActions::equip(int64_t index) {
    // Held before the call because equipping can change what the cell contains, and a refusal
    // still has to name the item the player clicked.
    ItemPtr item = character_->inventory.get_item(index);
    std::string code = character_->equip(cfg_(), index);
    if (!code.empty()) {
        refuse_(report_text(code, item.get(), ""));
        return code;
    }
    changed_();
    return code;
}

std::string InventoryActions::equip_offhand(int64_t index) {
    ItemPtr item = character_->inventory.get_item(index);
    // The unlock plays no part in the equip itself; it only lets report_text name the right path
    // on refusal. An empty cell, a missing definition or an empty answer from dual_unlock() all
    // fall back to "dual".
    std::string unlock = item && item->def ? item->def->dual_unlock() : "dual";
    if (unlock.empty()) unlock = "dual";
    std::string code = character_->equip_offhand(cfg_(), index);
    if (!code.empty()) {
        refuse_(report_text(code, item.get(), unlock));
        return code;
    }
    changed_();
    return code;
}

std::string InventoryActions::unequip(const std::string& slot, int64_t target) {
    // Must be read before the take-off: afterwards the slot no longer leads to the item, and both
    // the refusal text and the search below need it.
    ItemPtr item = character_->inventory.equipped_item(slot);
    std::string code = character_->unequip(slot);
    if (!code.empty()) {
        refuse_(report_text(code, item.get(), ""));
        return code;
    }
    // The character picks the bag cell itself, so the item is searched for by pointer and then
    // moved to the cell the player dropped it on. If it landed in cell 3 and the target is 12,
    // this calls move(3, 12). The default target of -1 leaves it where it landed, and so does a
    // target equal to that cell.
    if (target >= 0 && item) {
        Inventory& inv = character_->inventory;
        for (int64_t i = 0; i < Inventory::SIZE; ++i) {
            if (inv.get_item(i) == item) {
                if (i != target) inv.move(i, target);
                break;
            }
        }
    }
    changed_();
    return code;
}

// Shared success ending for a technique learned from a bag item or from a master. It does not
// save; learn_from_master does that itself afterwards.
void InventoryActions::learned(const ItemDef& item) {
    const SkillDef* skill = data_->skills.get(item.teaches).get();
    const std::string name = skill ? skill->name : item.name;
    // Zero stands for "on no key". The bar searched is that of the item's own tree, and the first
    // matching key wins. A "bow" technique found on key 3 is announced as "tecla 3 con arco"; one
    // on no key sends the player to the talent window to choose.
    int found = 0;
    for (int key : Techniques::BAR_KEYS) {
        if (character_->bar_skill(item.tree, key, data_->skills) == item.teaches) {
            found = key;
            break;
        }
    }
    std::string where;
    if (found > 0) {
        auto words = WEAPON_IN_HAND.find(item.tree);
        where = strf(I18n::t("tecla %d %s"), {found, words == WEAPON_IN_HAND.end() ? "" : I18n::t(words->second)});
    } else {
        where = strf(I18n::t("elegí su tecla en %s → Técnicas"), {GuidePages::key_name("talent_window", "T")});
    }
    say_(strf(I18n::t("Aprendiste %s: %s"), {name, where}));
    log::info(strf("[talent] técnica aprendida: %s (%s)", {name, item.id}));
    cue_("level_up");
    if (hooks_.skill_learned) hooks_.skill_learned(item.teaches);
    if (hooks_.inventory_changed) hooks_.inventory_changed();
}

// Words for the Techniques codes. It has no case for missing gold, so learn_from_master handles
// that code before coming here; an unknown code gets the general refusal.
std::string InventoryActions::why_text(const std::string& code, const ItemDef& item) const {
    const SkillDef* skill = data_->skills.get(item.teaches).get();
    const std::string name = skill ? skill->name : item.name;
    if (code == Techniques::ERR_KNOWN) return strf(I18n::t("Ya sabés %s: el objeto se puede vender"), {name});
    if (code == Techniques::ERR_LEVEL) return strf(I18n::t("%s pide nivel %d"), {name, item.req_level});
    if (code == Techniques::ERR_STATS) {
        std::string list;
        for (const auto& [attr, need] : Techniques::missing_stats(item, character_->attributes(cfg_()))) {
            std::string part = strf(I18n::t("%d de %s"), {need, attribute_name(attr)});
            // Folds the list from the left, so each further requirement is joined with "y": two
            // give "A y B", three give "A y B y C".
            list = list.empty() ? part : strf(I18n::t("%s y %s"), {list, part});
        }
        return strf(I18n::t("%s pide %s (ventana %s)"), {name, list, GuidePages::key_name("character_window", "C")});
    }
    if (code == Techniques::ERR_TREE_POINTS) {
        const std::string key = GuidePages::key_name("talent_window", "T");
        // A character with no points at all in the tree is told to take its oath first, as naming
        // a point count inside one of its paths would skip that step.
        if (character_->points_in_tree(item.tree) <= 0) {
            auto tree = GameNames::TREES.find(item.tree);
            return strf(I18n::t("%s pide el juramento de la %s (talentos, %s)"),
                        {name, tree == GameNames::TREES.end() ? item.tree : I18n::t(tree->second), key});
        }
        std::string where;
        // The place named is the taught path if talents are loaded and know it, then the tree's
        // display name, and finally the raw tree id, so the message never has a gap for a tree
        // with an id.
        if (data_->talents && !item.teaches_path.empty()) {
            if (auto p = data_->talents->path(item.teaches_path)) where = p->name;
        }
        if (where.empty()) {
            auto tree = GameNames::TREES.find(item.tree);
            where = tree == GameNames::TREES.end() ? item.tree : I18n::t(tree->second);
        }
        return strf(I18n::t("%s pide %d puntos en %s (talentos, %s)"),
                    {name, Techniques::path_points(item), where, key});
    }
    return I18n::t("No se puede");
}

void InventoryActions::say_why(const std::string& code, const ItemDef& item) { refuse_(why_text(code, item)); }

std::string InventoryActions::learn_technique(int64_t index) {
    ItemPtr item = character_->inventory.get_item(index);
    if (!item || !item->def) return Inventory::ERR_EMPTY;
    // The definition is kept by its own shared pointer across use_technique, which can change the
    // cell, because both endings below still read it. An empty cell returns ERR_EMPTY without a
    // message.
    ItemDefPtr def = item->def;
    std::string code = character_->use_technique(cfg_(), index);
    if (code.empty()) {
        learned(*def);
    } else {
        say_why(code, *def);
    }
    return code;
}

std::string InventoryActions::respec(int64_t index, int64_t now_ms) {
    // Arming depends on time alone, not on the cell. With a first use at 10000 the second counts
    // up to and including 14000; at 14001 respec_armed is false and that use arms it again.
    // "armed" is returned so the caller can tell this step from a finished respec.
    if (!respec_armed(now_ms)) {
        armed_until_ = now_ms + RESPEC_CONFIRM_MS;
        say_(I18n::t("Otro clic derecho para tomarlo: te devuelve todos los puntos de talento y de atributo"));
        cue_("click");
        return "armed";
    }
    // Disarmed before the attempt, so whatever the outcome, the next use has to be confirmed
    // afresh.
    armed_until_ = 0;
    std::string code = character_->use_respec(cfg_(), index);
    if (!code.empty()) return code;
    log::info(strf("[talent] Té del Brote Nuevo: %d puntos de atributo y %d de talento para repartir, sin virla",
                   {character_->free_stat_points(cfg_()), character_->free_talent_points(cfg_())}));
    say_(strf(I18n::t("Volviste a empezar: repartí tus puntos en %s y en %s"),
              {GuidePages::key_name("talent_window", "T"), GuidePages::key_name("character_window", "C")}));
    cue_("level_up");
    // Re-dressing and the inventory notice come before character_changed, so listeners to the
    // latter find the equipment side already updated.
    changed_();
    if (hooks_.character_changed) hooks_.character_changed();
    return code;
}

void InventoryActions::drink(int64_t index) {
    if (hooks_.drink) hooks_.drink(index);
}

std::string InventoryActions::buy(const ItemPtr& shop_item, bool shift) {
    if (!shop_item || !shop_item->def) return Inventory::ERR_EMPTY;
    const ItemDefPtr& def = shop_item->def;
    // Techniques leave here for the master's lesson, so they are never counted in the bag, and
    // shift has no effect on them.
    if (def->is_technique()) return learn_from_master(def);
    // Shift asks for ten only if one stack can hold ten: a stack_max of 20 gives 10, a stack_max
    // of 5 still gives 1.
    const int64_t count = shift && def->stack_max >= 10 ? 10 : 1;
    // The amount reported is the difference in the bag's count around the purchase and not the
    // amount asked for: 4 before and 14 after reads as ×10.
    const int64_t before = character_->inventory.count_of(def->id);
    std::string code = character_->buy(def, count);
    const int64_t bought = character_->inventory.count_of(def->id) - before;
    if (code == CharacterState::ERR_GOLD) {
        refuse_(I18n::t("No te alcanza el oro"));
    } else if (code == Inventory::ERR_FULL) {
        refuse_(I18n::t("No hay lugar en la bolsa"));
    } else if (code.empty()) {
        say_(bought > 1 ? strf(I18n::t("Compraste %s ×%d"), {def->name, bought})
                        : strf(I18n::t("Compraste %s"), {def->name}));
        cue_("coins");
        log::info(strf("[ui] compra: %s ×%d", {def->id, bought}));
        saved_change_();
    } else {
        refuse_(I18n::t("No se puede"));
    }
    return code;
}

std::string InventoryActions::learn_from_master(const ItemDefPtr& item) {
    // Missing gold is answered here because its text needs the price; other refusals go through
    // say_why.
    std::string code = character_->learn_from_master(cfg_(), item);
    if (code.empty()) {
        learned(*item);
        if (hooks_.vendor_celebrate) hooks_.vendor_celebrate();
        // The gold is spent: the lesson is kept at once.
        if (hooks_.save) hooks_.save();
    } else if (code == CharacterState::ERR_GOLD) {
        refuse_(strf(I18n::t("No te alcanza el oro: %s cuesta %d"), {item->name, item->price}));
    } else {
        say_why(code, *item);
    }
    return code;
}

int64_t InventoryActions::sell(int64_t index) {
    // The pointer keeps the item alive for the message and the log after the sale has taken it out
    // of the cell. Earnings of zero or less mean nothing is said, played or saved.
    ItemPtr item = character_->inventory.get_item(index);
    const int64_t earned = character_->sell(cfg_(), index);
    if (earned > 0 && item) {
        say_(strf(I18n::t("Vendiste %s por %d de oro"), {item->def ? item->def->name : item->id(), earned}));
        cue_("coins");
        log::info(strf("[ui] venta: %s ×%d por %d", {item->id(), item->count, earned}));
        saved_change_();
    }
    return earned;
}

// Gives null for anything that is neither a bag nor a stash cell, such as an equipment slot or a
// shop cell. Callers test for that before using the result.
Inventory* InventoryActions::container_(const CellRef& ref) const {
    if (ref.is_bag()) return &character_->inventory;
    if (ref.is_stash()) return &character_->stash;
    return nullptr;
}

std::string InventoryActions::transfer(const CellRef& ref) {
    Inventory* from = container_(ref);
    if (!from || !from->get_item(ref.index)) return Inventory::ERR_EMPTY;
    // Past the test above the cell is in the bag or the stash, so "not the bag" can only mean the
    // stash, and the item goes to the opposite side.
    Inventory& to = ref.is_bag() ? character_->stash : character_->inventory;
    std::string code = from->store(ref.index, to);
    if (code == Inventory::ERR_FULL) {
        refuse_(ref.is_bag() ? I18n::t("No hay lugar en el baúl") : I18n::t("No hay lugar en la bolsa"));
        return code;
    }
    cue_("pickup");
    saved_change_();
    return code;
}

void InventoryActions::move_between(const CellRef& from, const CellRef& to) {
    Inventory* a = container_(from);
    Inventory* b = container_(to);
    if (!a || !b) return;
    // One container reorders its own cells with move; two different ones need move_to, which takes
    // the destination inventory as well.
    if (a == b) a->move(from.index, to.index);
    else a->move_to(from.index, *b, to.index);
    cue_("pickup");
    saved_change_();
}

void InventoryActions::store_on_panel(const CellRef& from) {
    if (from.is_bag()) character_->inventory.store(from.index, character_->stash);
    cue_("pickup");
    saved_change_();
}

// Applies a jewel from a bag cell to a worn item or one in the bag. The roll comes from the
// caller, so the same state and roll can be replayed. Every outcome past the first test, refusals
// included, reaches the inventory notice at the end.
std::string InventoryActions::forge(int64_t jewel_index, const CellRef& target, double roll) {
    ItemPtr jewel = character_->inventory.get_item(jewel_index);
    ItemPtr aim = target.is_slot() ? character_->inventory.equipped_item(target.slot)
                                   : character_->inventory.get_item(target.index);
    if (!jewel || !jewel->def || !aim || !aim->def) return Forge::NOT_EQUIPPABLE;
    const ItemDef& jd = *jewel->def;
    // The level and the chance are taken before the jewel is applied, because success changes
    // aim->upgrade. They are used only for the log line; apply_jewel receives just the roll.
    const int64_t before = aim->upgrade;
    const double chance = Formulas::upgrade_success(cfg_(), before);
    std::string code = character_->apply_jewel(cfg_(), jewel_index, aim, roll);
    log::info(strf("[forge] %s sobre %s +%d (tirada %s, chance %s): %s → +%d",
                   {jd.name, aim->def->name, before, fixed_text(roll, 3), fixed_text(chance, 2), code, aim->upgrade}));
    const std::string& target_name = aim->def->name;
    if (code == Forge::OK) {
        say_(strf(I18n::t("¡%s quedó en +%d!"), {target_name, aim->upgrade}));
        cue_("forge_ok");
        // Only a worn item shows on the body, so forging one in the bag skips the re-dress.
        if (target.is_slot() && hooks_.redress) hooks_.redress();
    } else if (code == Forge::FAIL) {
        say_(strf(I18n::t("La %s se quebró: %s sigue en +%d"), {jd.name, target_name, aim->upgrade}));
        cue_("forge_fail");
    } else if (code == Forge::MAX) {
        refuse_(strf(I18n::t("%s ya está en +%d, el máximo"), {target_name, aim->upgrade}));
    } else if (code == Forge::WRONG_JEWEL) {
        refuse_(strf(I18n::t("La %s sirve de +%d a +%d"),
                     {jd.name, static_cast<int64_t>(jd.value("upgrade_from")), static_cast<int64_t>(jd.value("upgrade_to"))}));
    } else if (code == Forge::LEVEL_TOO_HIGH) {
        // The level asked is that of the next step: an item at +3 reports what +4 needs.
        refuse_(strf(I18n::t("Necesitás nivel %d"),
                     {Formulas::upgrade_req_level(cfg_(), aim->def->req_level, aim->upgrade + 1)}));
    } else {
        refuse_(I18n::t("No se puede"));
    }
    if (hooks_.inventory_changed) hooks_.inventory_changed();
    return code;
}

// The returned pointer is the caller's to place in the world, since the bag has let go of it. No
// inventory notice is fired here; the caller sends it once the drop exists.
ItemPtr InventoryActions::take_for_floor(int64_t index) {
    if (!character_->inventory.get_item(index)) return nullptr;
    ItemPtr item = character_->inventory.remove(index);
    cue_("drop");
    log::info(strf("[loot] tiró al piso %s", {item->display_name()}));
    return item;
}

}  // namespace virla
