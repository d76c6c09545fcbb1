/*
 * Decides what a drag, drop or click in the inventory window means, without changing any item or
 * character. Each decision takes an InventoryView snapshot and looks items up through item_at, so
 * it reflects what the cells hold at the time of the call. For drags, can_drop is the gate and
 * drop names the action, calling the gate first and then relying on what it has excluded. Clicks
 * take a separate path through use, which consults goes_to_offhand for bag items.
 */
#include "core/rules/inventory_drops.h"

#include "core/defs/item_def.h"
#include "core/rules/character_state.h"

namespace virla {

std::string CellRef::text() const {
    switch (kind) {
        case Kind::SLOT: return "slot:" + slot;
        case Kind::BAG: return "bag:" + std::to_string(index);
        case Kind::SHOP: return "shop:" + std::to_string(index);
        case Kind::STASH: return "stash:" + std::to_string(index);
        default: return "none";
    }
}

ItemPtr InventoryView::item_at(const CellRef& ref) const {
    // Shop cells are resolved before the character check because their items live in the view
    // itself. The panel reference shop:-1 fails the range test and gives null.
    if (ref.is_shop()) {
        if (ref.index < 0 || ref.index >= static_cast<int64_t>(shop.size())) return nullptr;
        return shop[static_cast<std::size_t>(ref.index)];
    }
    if (!character) return nullptr;
    if (ref.is_stash()) return character->stash.get_item(ref.index);
    if (ref.is_bag()) return character->inventory.get_item(ref.index);
    if (ref.is_slot()) return character->inventory.equipped_item(ref.slot);
    return nullptr;
}

bool InventoryDrops::slot_takes(const std::string& slot, const ItemInstance& item) {
    if (!item.def) return false;
    if (item.def->slot == slot) return true;
    // A weapon that can be held in the off hand fits two slots: the one its definition names and
    // "offhand".
    return slot == "offhand" && item.def->is_offhand_weapon();
}

bool InventoryDrops::is_forging_pair(const InventoryView& view, const CellRef& source, const CellRef& target) {
    if (!source.is_bag() || !(target.is_bag() || target.is_slot()) || source == target) return false;
    ItemPtr jewel = view.item_at(source);
    ItemPtr aim = view.item_at(target);
    return jewel && jewel->def && jewel->def->is_jewel() && aim && aim->def && aim->def->is_equippable();
}

bool InventoryDrops::can_drop(const InventoryView& view, const ItemDrag& drag, const CellRef& target) {
    if (drag.kind == ItemDrag::Kind::TAKE) return target.is_bag();
    if (drag.kind != ItemDrag::Kind::INVENTORY) return false;
    const CellRef& src = drag.source;
    if (src.is_shop() && !view.shop_open) return false;
    if (src.is_stash() && !view.stash_open) return false;
    // An empty reference or a whole panel (index -1) names no single item, so neither can be a
    // drag source.
    if (src.kind == CellRef::Kind::NONE || src.is_panel()) return false;
    if (target.is_bag()) return true;
    // Worn items and shop items cannot go straight to the stash; they have to pass through a bag
    // first.
    if (target.is_stash()) return view.stash_open && (src.is_bag() || src.is_stash());
    if (target.is_shop()) return view.shop_open && src.is_bag();
    // Must precede the slot test: a jewel aimed at a worn slot is meant for the item in it, and
    // need not fit that slot itself.
    if (is_forging_pair(view, src, target)) return true;
    if (target.is_slot() && src.is_bag()) {
        ItemPtr item = view.item_at(src);
        return item && slot_takes(target.slot, *item);
    }
    return false;
}

InventoryDrops::Drop InventoryDrops::drop(const InventoryView& view, const ItemDrag& drag, const CellRef& target) {
    if (!can_drop(view, drag, target)) return Drop::REFUSED;
    if (drag.kind == ItemDrag::Kind::TAKE) return Drop::TAKE;
    const CellRef& src = drag.source;
    // Order decides where several actions fit. A jewel dragged from bag:3 onto armor in bag:5 is
    // FORGE here; tested later it would end as MOVE.
    if (is_forging_pair(view, src, target)) return Drop::FORGE;
    // The target is tested before the source, so moving between two stash cells is TO_STASH and
    // not FROM_STASH.
    if (target.is_stash()) return target.is_panel() ? Drop::STASH_PANEL : Drop::TO_STASH;
    if (src.is_stash()) return Drop::FROM_STASH;
    if (target.is_shop()) return Drop::SELL;
    if (src.is_shop()) return Drop::BUY;
    if (src.is_slot()) return Drop::UNEQUIP;
    if (target.is_slot()) {
        ItemPtr item = view.item_at(src);
        if (target.slot == "offhand" && item && item->def && item->def->is_weapon()) return Drop::EQUIP_OFFHAND;
        return Drop::EQUIP;
    }
    return Drop::MOVE;
}

bool InventoryDrops::goes_to_offhand(const ItemInstance& item, const CharacterState& character,
                                     const ProgressionConfig& cfg) {
    if (!item.def || !item.def->is_offhand_weapon()) return false;
    if (!character.slot_unlocked(cfg, item.def->dual_unlock())) return false;
    ItemPtr main = character.inventory.equipped_item("weapon");
    // The main hand must hold a weapon that could itself go in the off hand, so an empty or other
    // main hand sends the new weapon down the ordinary EQUIP path.
    if (!main || !main->def || !main->def->is_offhand_weapon()) return false;
    return character.inventory.equipped_item("offhand") == nullptr;
}

InventoryDrops::Use InventoryDrops::use(const InventoryView& view, const CellRef& ref, bool right) {
    // With the stash open, a right-click on a bag cell transfers while a double-click still uses
    // the item. No item is looked up here, so an empty cell also answers TRANSFER.
    if (ref.is_stash() || (ref.is_bag() && right && view.stash_open)) return Use::TRANSFER;
    if (ref.is_shop()) return view.item_at(ref) ? Use::BUY : Use::NOTHING;
    if (ref.is_slot()) return Use::UNEQUIP;
    if (!ref.is_bag()) return Use::NOTHING;
    ItemPtr item = view.item_at(ref);
    if (!item || !item->def) return Use::NOTHING;
    const ItemDef& def = *item->def;
    if (def.is_respec()) return Use::RESPEC;
    if (def.is_consumable()) return Use::DRINK;
    if (def.is_technique()) return Use::LEARN;
    // Comes before EQUIP so that a second weapon fills the free off hand instead of being equipped
    // the ordinary way.
    if (view.character && view.cfg && goes_to_offhand(*item, *view.character, *view.cfg)) return Use::OFFHAND;
    if (def.is_equippable()) return Use::EQUIP;
    return Use::NOTHING;
}

bool InventoryDrops::can_throw(const InventoryView& view, const ItemDrag& drag) {
    // Looks the cell up again, so a drag whose bag cell has since been emptied is refused.
    return drag.kind == ItemDrag::Kind::INVENTORY && drag.source.is_bag() && view.item_at(drag.source) != nullptr;
}

}  // namespace virla
