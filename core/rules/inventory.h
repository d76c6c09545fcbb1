#pragma once
// A bag of 40 cells plus the worn equipment. Characters own two: the bag with
// their gear, and the village stash (which never wears anything). Operations
// answer "" on success or a short code, never throw.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/ordered_map.hpp>

#include "core/rules/item_instance.h"

namespace virla {

struct SetDef;

class Inventory;
using InventoryPtr = std::shared_ptr<Inventory>;

class Inventory {
public:
    static constexpr int SIZE = 40;

    static constexpr const char* ERR_INVALID_INDEX = "invalid_index";
    static constexpr const char* ERR_EMPTY = "empty";
    static constexpr const char* ERR_NOT_EQUIPPABLE = "not_equippable";
    static constexpr const char* ERR_LEVEL = "level_too_low";
    static constexpr const char* ERR_TREE_POINTS = "tree_points_too_low";
    static constexpr const char* ERR_FULL = "inventory_full";
    static constexpr const char* ERR_INVALID_SLOT = "invalid_slot";
    static constexpr const char* ERR_TWO_HANDED = "two_handed";
    static constexpr const char* ERR_PATH = "path_locked";      // used by the character's equip
    static constexpr const char* ERR_STATS = "stats_too_low";   // used by the character's equip

    // Slot -> worn item, in the order the slots were filled (erase keeps the order).
    using Equipment = nlohmann::ordered_map<std::string, ItemPtr>;
    // Weapon tree -> talent points spent in it.
    using TreePoints = std::map<std::string, int64_t>;

    std::array<ItemPtr, SIZE> bag{};  // empty cells are nullptr
    Equipment equipped;

    // ---- queries
    ItemPtr get_item(int64_t index) const;          // nullptr for empty or invalid
    ItemPtr equipped_item(const std::string& slot) const;
    int64_t free_slots() const;
    int64_t count_of(const std::string& item_id) const;  // bag only
    int64_t find(const std::string& item_id) const;      // first cell or -1
    // No weapon or no offhand worn, or the weapon allows the worn offhand item.
    bool offhand_allowed() const;

    // ---- changes
    // Puts copies of the item into the bag (topping up matching stacks first, then
    // empty cells); returns the units that did not fit. The item itself is untouched.
    int64_t add(const ItemPtr& item);
    int64_t add(const ItemInstance& item);
    // Takes units out of a cell: the stored instance itself when the whole stack
    // goes (amount < 0 or >= count), else a copy holding `amount`.
    ItemPtr remove(int64_t index, int64_t amount = -1);
    std::string move(int64_t from, int64_t to);
    std::string move_to(int64_t index, Inventory& other, int64_t to);
    std::string store(int64_t index, Inventory& other);
    std::string equip(int64_t index, int64_t level, const TreePoints& tree_points,
                      bool check_tree_points = true, const ProgressionConfig* cfg = nullptr);
    std::string equip_offhand(int64_t index, int64_t level, const TreePoints& tree_points,
                              bool check_tree_points = true, const ProgressionConfig* cfg = nullptr);
    std::string unequip(const std::string& slot);
    // Removes one unit of a consumable and returns its definition; else nullptr.
    std::shared_ptr<const ItemDef> use_potion(int64_t index);

    // ---- sums over the worn items
    double equipped_armor(const ProgressionConfig& cfg) const;
    int64_t equipped_attribute(const std::string& attr) const;
    double equipped_quality(const std::string& key) const;
    // Each set with worn pieces and how many, in the order the pieces are worn.
    std::vector<std::pair<std::shared_ptr<const SetDef>, int64_t>> set_pieces() const;
    double set_value(const std::string& key) const;

    // ---- records
    // {"bag": [item record + "index", ...], "equipment": {slot: item record}}.
    Json to_dict() const;
    // Reads an inventory record with the context "inventory"; nullptr after any
    // message. max_upgrade and bounds pass on to ItemInstance::from_dict.
    static InventoryPtr from_dict(const Json& data, const ItemDefs& items, ErrorList& errors,
                                  int64_t max_upgrade = -1);
    // The same for another player's inventory: every item through ItemInstance::from_peer.
    static InventoryPtr from_peer(const Json& data, const ItemDefs& items, ErrorList& errors,
                                  const ProgressionConfig& tuning, int64_t max_upgrade = -1);
    // Save repair, before from_dict: drops bag and equipment records whose item no
    // longer exists and clamps counts and upgrades (ItemInstance::repair); notes
    // collect one "[save] ..." line per change for the caller to log.
    // `label` names the record in the notes ("inventory", "stash", with its owner in front
    // when the notes should say whose it is): "<label>.bag[3]", "<label>.equipment.head".
    static void repair(Json& data, const ItemDefs& items, int64_t max_upgrade,
                       std::vector<std::string>& notes, const std::string& label = "inventory");
    // Lowest cell 0..SIZE-1 that no object of a bag record list names as its "index"
    // (an object without one counts as -1); -1 when all are taken.
    static int64_t free_record_cell(const Json& bag);

private:
    static InventoryPtr read_(const Json& data, const ItemDefs& items, ErrorList& errors, int64_t max_upgrade,
                              const ProgressionConfig* bounds);
    std::string check_requirements(const ItemInstance& item, int64_t level, const TreePoints& tree_points,
                                   bool check_tree_points, const ProgressionConfig* cfg) const;
    int64_t first_empty() const;
};

}  // namespace virla
