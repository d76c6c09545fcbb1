// The inventory window's side panels (shop and stash), its clicks and drops, the
// floor drop, the per-cell tooltip lines and the per-frame checks.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/vendor_def.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/input/input.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/player/player.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/online.h"
#include "game/ui/inventory_window.h"
#include "game/ui/item_tooltip.h"
#include "game/style/ui_theme.h"
#include "game/world/interactables.h"
#include "game/world/loot_drop.h"

namespace virla {

namespace {

// The tree filter entries: "" for all trees.
const std::vector<std::pair<std::string, const char*>> PICKER = {
    {"", I18n::mark("Todas las virlas")}, {"blade", I18n::mark("Espada")}, {"bow", I18n::mark("Arco")},
    {"staff", I18n::mark("Báculo")},      {"axe", I18n::mark("Hacha")},
};

// Straight-line distance in world space, height included, so a player on another floor right above
// a vendor is not at distance zero.
float distance_to(const Node3D* a, const Node3D* b) {
    return glm::length(a->global_position() - b->global_position());
}

}  // namespace

// Also called by open_shop and open_stash while the window may already be up; it then returns
// before the refresh, so those callers refresh on their own.
void InventoryWindow::open_window() {
    build_();
    if (is_open()) return;
    // A rebinding since the last opening shows in the title bar.
    if (main_title_) main_title_->hint_label()->set_text(key_hint());
    open();
    refresh();
}

// The early return keeps inventory_closed to real closings. Both side panels go with the window,
// which also drops the vendor, chest and stock they held.
void InventoryWindow::close_window() {
    if (!is_open()) return;
    close();
    tooltip_->hide();
    close_shop();
    close_stash();
    if (EventBus::instance) EventBus::instance->inventory_closed.emit();
}

void InventoryWindow::toggle_window() {
    is_open() ? close_window() : open_window();
}

// A visible panel is not enough: the vendor must still exist too. Between the vendor's
// disappearance and the next process() the panel may be visible while this is already false.
bool InventoryWindow::shop_open() const { return shop_panel_ && shop_panel_->is_visible() && vendor_.get(); }
bool InventoryWindow::stash_open() const { return stash_panel_ && stash_panel_->is_visible() && chest_.get(); }

// Shows a vendor's stock beside the bag. The stash closes first, since the two panels are never
// meant to be open together, and it stays closed even if the vendor turns out to be null or
// unknown. The stock has to be stored before fill_shop, which reads it rather than the definition.
void InventoryWindow::open_shop(Vendor* vendor) {
    build_();
    close_stash();
    if (!vendor || !DataRegistry::instance) return;
    auto def = DataRegistry::instance->vendors.get(vendor->vendor_id);
    if (!def) return;
    vendor_ = vendor;
    stock_ = def->stock;
    shop_title_->title_label()->set_text(def->name);
    bool master = false;
    std::set<std::string> trees;
    for (const std::string& id : stock_) {
        auto item = DataRegistry::instance->items.get(id);
        if (!item) continue;
        // A single technique in the stock is enough to switch the help to the master's text. Items
        // without a tree add nothing to the set that decides on the filter.
        master = master || item->is_technique();
        if (!item->tree.empty()) trees.insert(item->tree);
    }
    shop_help_->set_text(master ? I18n::t("Clic derecho en una técnica: la aprendés en el momento. Arrastrá ítems de tu bolsa acá para venderlos.")
                                : I18n::t("Clic derecho compra. Arrastrá ítems de tu bolsa acá para venderlos."));
    picker_->clear();
    // Runs parallel to the picker's entries, so an entry's position gives its tree id. Both lists
    // are cleared and refilled together to keep the positions matched.
    picker_trees_.clear();
    for (const auto& [tree, text] : PICKER) {
        picker_->add_item(I18n::t(text));
        picker_trees_.push_back(tree);
    }
    picker_->select(0);
    // The filter appears only for a stock with at least two trees: blade and bow items show it,
    // bow items alone hide it.
    picker_->set_visible(trees.size() > 1);
    shop_panel_->show();
    log::info(strf("[ui] tienda abierta: %s", {vendor->vendor_id}));
    fill_shop("");
    UiTheme::play("bag");
    open_window();
}

// Rebuilds the shop cells from the stored stock. Unknown ids are skipped without leaving a gap, so
// a cell's position need not match the position in the stock.
void InventoryWindow::fill_shop(const std::string& tree) {
    shop_items_.clear();
    if (!DataRegistry::instance) return;
    for (const std::string& id : stock_) {
        auto item = DataRegistry::instance->items.get(id);
        if (!item) continue;
        // An item without a tree passes every filter. With "bow" chosen, bow items and treeless
        // ones stay while an axe is left out; an empty filter lets everything through.
        if (!tree.empty() && !item->tree.empty() && item->tree != tree) continue;
        // The limit counts accepted items, after filtering, so choosing a tree can bring up stock
        // that did not fit under "all".
        if (static_cast<int>(shop_items_.size()) >= SHOP_CELLS) break;
        shop_items_.push_back(ItemInstance::make(item));
    }
    refresh();
}

// Can be called at any time, even before the panels are built or with no shop open. The tooltip is
// hidden only if the panel was showing, as it might describe a shop cell that is now gone;
// otherwise a bag tooltip is left alone.
void InventoryWindow::close_shop() {
    if (!shop_panel_) return;
    const bool was = shop_panel_->is_visible();
    vendor_.reset();
    stock_.clear();
    shop_items_.clear();
    shop_panel_->hide();
    if (was) tooltip_->hide();
}

void InventoryWindow::open_stash(StashChest* chest) {
    build_();
    close_shop();
    if (!chest) return;
    chest_ = chest;
    stash_panel_->show();
    UiTheme::play("bag");
    open_window();
    // Needed when the bag was already open, because open_window then returns without refreshing
    // and the stash cells would not be filled.
    refresh();
}

void InventoryWindow::close_stash() {
    if (!stash_panel_) return;
    const bool was = stash_panel_->is_visible();
    chest_.reset();
    stash_panel_->hide();
    if (was) tooltip_->hide();
}

// Carries out a click on a cell. InventoryDrops decides from the view what the click means, and
// the switch only forwards it. The character is handed to the actions each time because they keep
// a plain pointer that would otherwise go on naming an earlier one.
void InventoryWindow::use(const CellRef& ref, bool right, bool shift) {
    CharacterState* c = character_();
    if (!c) return;
    actions_.set_character(c);
    ItemPtr item = view().item_at(ref);
    switch (InventoryDrops::use(view(), ref, right)) {
        case InventoryDrops::Use::TRANSFER: actions_.transfer(ref); break;
        case InventoryDrops::Use::BUY: actions_.buy(item, shift || (shift_held && shift_held())); break;
        case InventoryDrops::Use::UNEQUIP: actions_.unequip(ref.slot); break;
        // Without a clock the time is always 0, so the first use arms until RESPEC_CONFIRM_MS and
        // the next one counts as confirmed however late it comes.
        case InventoryDrops::Use::RESPEC: actions_.respec(ref.index, clock_ms ? clock_ms() : 0); break;
        case InventoryDrops::Use::DRINK: actions_.drink(ref.index); break;
        case InventoryDrops::Use::LEARN: actions_.learn_technique(ref.index); break;
        case InventoryDrops::Use::OFFHAND: actions_.equip_offhand(ref.index); break;
        case InventoryDrops::Use::EQUIP: actions_.equip(ref.index); break;
        case InventoryDrops::Use::NOTHING: break;
    }
    refresh();
}

bool InventoryWindow::can_drop(const ItemDrag& drag, const CellRef& target) const {
    return InventoryDrops::can_drop(view(), drag, target);
}

// Carries out a finished drag, with the meaning again decided by InventoryDrops, the same rules
// can_drop consults while hovering. Refused drops change nothing and only refresh.
void InventoryWindow::drop(const ItemDrag& drag, const CellRef& target) {
    CharacterState* c = character_();
    if (!c) return;
    actions_.set_character(c);
    const CellRef& src = drag.source;
    switch (InventoryDrops::drop(view(), drag, target)) {
        case InventoryDrops::Drop::REFUSED:
        case InventoryDrops::Drop::TAKE: break;
        case InventoryDrops::Drop::FORGE:
            // The random source can be replaced through roll; without one the value is a fixed
            // 0.5. This case refreshes first and then shows the tooltip, so the player reads the
            // item's new state under the cursor, and returns to avoid a second refresh.
            actions_.forge(src.index, target, roll ? roll() : 0.5);
            refresh();
            show_tooltip(target);
            return;
        case InventoryDrops::Drop::TO_STASH:
        case InventoryDrops::Drop::FROM_STASH: actions_.move_between(src, target); break;
        case InventoryDrops::Drop::STASH_PANEL: actions_.store_on_panel(src); break;
        case InventoryDrops::Drop::SELL: actions_.sell(src.index); break;
        case InventoryDrops::Drop::BUY: actions_.buy(view().item_at(src), shift_held && shift_held()); break;
        // The target cell goes along so the item ends up where it was dropped; a click in use()
        // passes none and leaves the choice to the character.
        case InventoryDrops::Drop::UNEQUIP: actions_.unequip(src.slot, target.index); break;
        case InventoryDrops::Drop::EQUIP_OFFHAND: actions_.equip_offhand(src.index); break;
        case InventoryDrops::Drop::EQUIP: actions_.equip(src.index); break;
        // Reordering the bag bypasses the actions, so it gives no message, cue or notice beyond
        // the refresh below.
        case InventoryDrops::Drop::MOVE: c->inventory.move(src.index, target.index); break;
    }
    refresh();
}

void InventoryWindow::drop_on_floor(const ItemDrag& drag) {
    CharacterState* c = character_();
    Player* p = player_.get();
    // Without a player there is no ground to put it on: the item stays.
    if (!c || !p || !InventoryDrops::can_throw(view(), drag)) return;
    actions_.set_character(c);
    // Everything that can stop the drop is tested before this line, because from here on the item
    // is out of the bag.
    ItemPtr item = actions_.take_for_floor(drag.source.index);
    if (!item) return;
    {
        glm::vec3 spot = p->global_position() + p->forward() * 1.3f;
        Online* online = Online::instance;
        std::string id, owner;
        // The id stays empty outside an online game, and that alone decides below whether the
        // event is sent. A non-empty id therefore also proves that online is not null.
        if (online && online->in_game()) {
            id = online->new_drop_id();
            owner = online->user_id;
        }
        // The drop is attached to the player's parent so that it stays put when the player walks
        // off; the player itself is the fallback when it has no parent.
        world::LootDrop::spawn_dropped(p->parent() ? p->parent() : p, item, spot, id, owner);
        if (!id.empty()) {
            // Positions are sent rounded to two decimals: 12.3456 becomes 1234.56, then 1235, then
            // 12.35. The local drop keeps the exact spot.
            auto r = [](float v) { return std::round(v * 100.0f) / 100.0f; };
            online->send_event("drop", Json{{"d", id}, {"i", item->to_dict()}, {"p", Json::array({r(spot.x), r(spot.y), r(spot.z)})}});
        }
    }
    refresh();
    if (EventBus::instance) EventBus::instance->inventory_changed.emit();
}

// Builds the tooltip text of a cell: the item's description, a blank line, then the price and what
// a click would do. An empty result means there is nothing to describe, and show_tooltip hides the
// tooltip on it.
std::vector<std::string> InventoryWindow::cell_lines(const CellRef& ref) const {
    std::vector<std::string> out;
    CharacterState* c = character_();
    const ProgressionConfig* cfg = DataRegistry::instance ? DataRegistry::instance->progression.get() : nullptr;
    ItemPtr item = view().item_at(ref);
    if (!c || !cfg || !item || !item->def) return out;
    const ItemDef& def = *item->def;
    out = ItemTooltip::describe(*item, *c, ref.is_slot());
    out.push_back("");
    auto muted = [](const std::string& t) { return ItemTooltip::note(UiTheme::TEXT_MUTED, t); };
    if (ref.is_shop()) {
        // Gold equal to the price counts as enough: with a price of 100, 99 gold shows the bad
        // colour and 100 the gold one.
        out.push_back(ItemTooltip::note(c->gold < def.price ? UiTheme::TEXT_BAD : UiTheme::TEXT_GOLD,
                                        strf(I18n::t("Precio: %d de oro"), {def.price})));
        if (def.is_technique()) {
            // A technique the character already knows shows its price but no invitation to learn
            // it.
            if (!c->knows_skill(*cfg, def.teaches))
                out.push_back(muted(I18n::t("Clic derecho: aprenderla ahora (no pasa por la bolsa)")));
        } else {
            out.push_back(muted(def.stack_max >= 10 ? I18n::t("Clic derecho: comprar (Shift: 10)") : I18n::t("Clic derecho: comprar")));
        }
        return out;
    }
    const int64_t unit = Formulas::sell_price(*cfg, def.price, item->rarity, item->upgrade);
    // The price is per piece and multiplied by the stack: 5 potions at 4 each read as 20.
    out.push_back(ItemTooltip::note(UiTheme::TEXT_GOLD, strf(I18n::t("Se vende por %d de oro"), {unit * item->count})));
    std::string hint;
    // The order matters, since where the item lies comes before what it is. With the stash open, a
    // potion in the bag says "al baúl" and not "tomar", and a jewel gets that line too; with the
    // stash closed a jewel has no click hint.
    if (ref.is_stash()) hint = I18n::t("Clic derecho: a la bolsa");
    else if (ref.is_bag() && stash_open()) hint = I18n::t("Clic derecho: al baúl");
    else if (def.is_jewel()) hint = "";
    else if (ref.is_slot()) hint = I18n::t("Clic derecho: sacar");
    else if (def.is_consumable()) hint = I18n::t("Clic derecho: tomar");
    else if (def.is_technique()) hint = I18n::t("Clic derecho: aprender");
    else hint = I18n::t("Clic derecho: equipar");
    if (!hint.empty()) out.push_back(muted(hint));
    if (shop_open() && ref.is_bag()) out.push_back(muted(I18n::t("Arrastrá a la tienda para vender")));
    return out;
}

void InventoryWindow::show_tooltip(const CellRef& ref) {
    if (!tooltip_) return;
    std::vector<std::string> lines = cell_lines(ref);
    if (lines.empty()) {
        tooltip_->hide();
        return;
    }
    tooltip_->show_lines(lines);
}

void InventoryWindow::process(double) {
    if (!built_) return;
    // Runs the development arguments once, on the second processed frame: the counter goes to 1,
    // then to 2, and after that the first test stops it.
    if (dev_frames_ < 2 && ++dev_frames_ == 2) dev_args_();
    Gui* g = root()->gui();
    // The floor area takes part in mouse handling only during a drag with the window open, so that
    // an item can be let go over it; at other times it ignores the mouse.
    floor_->set_mouse_filter(is_open() && g && g->is_dragging() ? MouseFilter::PASS : MouseFilter::IGNORE);
    Player* p = player_.get();
    if (shop_panel_->is_visible()) {
        Vendor* v = vendor_.get();
        // The panel closes when the vendor is gone or the player is beyond SHOP_DISTANCE; at
        // exactly that distance it stays. With no player only the first reason applies. The bag
        // itself remains open.
        if (!v || (p && distance_to(v, p) > SHOP_DISTANCE)) close_shop();
    }
    if (stash_panel_->is_visible()) {
        StashChest* s = chest_.get();
        if (!s || (p && distance_to(s, p) > SHOP_DISTANCE)) close_stash();
    }
}

void InventoryWindow::unhandled_input(InputEvent& event) {
    // The event is marked as handled so nothing further down reacts to the same key, and the
    // return keeps it from also being tested as a cancel.
    if (event.is_action_pressed("inventory")) {
        UiTheme::play("bag");
        toggle_window();
        if (tree()) tree()->set_input_as_handled();
        return;
    }
    // Cancel is consumed only while the window is open; otherwise the event is left for whatever
    // else listens to it.
    if (is_open() && is_cancel(event) && event.pressed) {
        close_window();
        if (tree()) tree()->set_input_as_handled();
    }
}

// Opens a panel at start from the "open" argument: "inventory", "shop", "shop:<vendor id>" or
// "stash". For the inventory, "tooltip" can add a cell, where "bag:3" gives bag cell 3 and "slot:"
// is followed by the slot's name.
void InventoryWindow::dev_args_() {
    const std::string open_arg = UiTheme::dev_arg("open");
    if (open_arg.empty() || !tree()) return;
    // Returns the first match in the group, or null. A dynamic_cast of null is null again, so an
    // argument that matches nothing in the scene simply opens nothing.
    auto find_in = [this](const std::function<bool(Node*)>& want) -> Node* {
        for (Node* n : tree()->nodes_in_group("interactables"))
            if (want(n)) return n;
        return nullptr;
    };
    if (open_arg == "inventory") {
        open_window();
        const std::string tip = UiTheme::dev_arg("tooltip");
        if (tip.rfind("bag:", 0) == 0) show_tooltip(CellRef::bag(std::atoi(tip.c_str() + 4)));
        else if (tip.rfind("slot:", 0) == 0) show_tooltip(CellRef::equipment(tip.substr(5)));
    } else if (open_arg == "shop" || open_arg.rfind("shop:", 0) == 0) {
        const std::string id = open_arg == "shop" ? "armera" : open_arg.substr(5);
        auto wanted = [&](Node* n) {
            auto* vendor = dynamic_cast<Vendor*>(n);
            return vendor && vendor->vendor_id == id;
        };
        if (auto* v = dynamic_cast<Vendor*>(find_in(wanted))) v->interact();
    } else if (open_arg == "stash") {
        if (auto* s = dynamic_cast<StashChest*>(find_in([](Node* n) { return dynamic_cast<StashChest*>(n) != nullptr; })))
            s->interact();
    }
}

}  // namespace virla
