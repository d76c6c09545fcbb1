#pragma once
// What a drag onto a cell of the inventory, or a click on one, does: the cell
// references, the drag payloads, and the rule tables that pick the action. Only
// decisions live here; the window runs the actions.
#include <cstdint>
#include <string>
#include <vector>

#include "core/rules/item_instance.h"

namespace virla {

class CharacterState;
struct ProgressionConfig;

// One cell of the inventory window: an equipment slot, a bag, shop or stash cell,
// or (index -1) the shop or stash panel itself.
struct CellRef {
    enum class Kind { NONE, SLOT, BAG, SHOP, STASH };
    Kind kind = Kind::NONE;
    int64_t index = 0;
    std::string slot;

    static CellRef equipment(std::string name) { return {Kind::SLOT, 0, std::move(name)}; }
    static CellRef bag(int64_t i) { return {Kind::BAG, i, {}}; }
    static CellRef shop(int64_t i) { return {Kind::SHOP, i, {}}; }
    static CellRef stash(int64_t i) { return {Kind::STASH, i, {}}; }
    bool is_slot() const { return kind == Kind::SLOT; }
    bool is_bag() const { return kind == Kind::BAG; }
    bool is_shop() const { return kind == Kind::SHOP; }
    bool is_stash() const { return kind == Kind::STASH; }
    bool is_panel() const { return (is_shop() || is_stash()) && index < 0; }
    // "slot:head", "bag:3", "shop:-1" ...
    std::string text() const;
    friend bool operator==(const CellRef&, const CellRef&) = default;
};

// What a drag carries: an item out of a cell, or a catalog copy to take.
struct ItemDrag {
    enum class Kind { NONE, INVENTORY, TAKE };
    Kind kind = Kind::NONE;
    CellRef source;
    static ItemDrag from(CellRef ref) { return {Kind::INVENTORY, std::move(ref)}; }
    static ItemDrag take() { return {Kind::TAKE, {}}; }
};

// What the window shows besides the character.
struct InventoryView {
    const CharacterState* character = nullptr;
    const ProgressionConfig* cfg = nullptr;
    bool shop_open = false;
    bool stash_open = false;
    std::vector<ItemPtr> shop;  // the shown shop items

    ItemPtr item_at(const CellRef& ref) const;
};

class InventoryDrops {
public:
    enum class Drop {
        REFUSED, TAKE, FORGE, TO_STASH, STASH_PANEL, FROM_STASH, SELL, BUY, UNEQUIP, EQUIP_OFFHAND, EQUIP, MOVE
    };
    enum class Use { NOTHING, TRANSFER, BUY, UNEQUIP, RESPEC, DRINK, LEARN, OFFHAND, EQUIP };

    // Whether the target accepts the drag.
    static bool can_drop(const InventoryView& view, const ItemDrag& drag, const CellRef& target);
    // What a drop does (REFUSED when not accepted).
    static Drop drop(const InventoryView& view, const ItemDrag& drag, const CellRef& target);
    // A bag jewel onto equipment in another bag cell or a worn slot.
    static bool is_forging_pair(const InventoryView& view, const CellRef& source, const CellRef& target);
    // Whether the equipment slot takes the item.
    static bool slot_takes(const std::string& slot, const ItemInstance& item);
    // What a right-click (right = true) or a double-click on the cell does.
    static Use use(const InventoryView& view, const CellRef& ref, bool right);
    // A right-clicked bag weapon goes to the free off hand.
    static bool goes_to_offhand(const ItemInstance& item, const CharacterState& character,
                                const ProgressionConfig& cfg);
    // Only bag items can be thrown on the floor.
    static bool can_throw(const InventoryView& view, const ItemDrag& drag);
};

}  // namespace virla
