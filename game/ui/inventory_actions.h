#pragma once
// The inventory window's operations on the character: equipping, taking off,
// drinking, learning techniques, the respec item, buying, selling, the stash moves
// and forging, each telling the player what happened in one short message. What
// the world does around them (messages, cues, re-dressing, notices, saving) goes
// through the hooks, so the rules can be driven without a scene.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/rules/character_state.h"
#include "core/rules/inventory_drops.h"

namespace virla {

struct GameData;

class InventoryActions {
public:
    static constexpr int64_t RESPEC_CONFIRM_MS = 4000;
    // Marked texts: words put after a key number, by weapon tree.
    static const std::map<std::string, std::string> WEAPON_IN_HAND;
    // Marked texts: each weapon tree's virla.

    struct Hooks {
        std::function<void(const std::string&)> say;    // the short-message line (translated text)
        std::function<void(const std::string&)> cue;    // a sound cue
        std::function<void()> redress;                  // re-dress the body, clamp hit points and mana
        std::function<void()> inventory_changed;
        std::function<void()> character_changed;
        std::function<void(const std::string&)> skill_learned;
        std::function<void()> save;
        std::function<void(int64_t)> drink;             // a potion from a bag cell
        std::function<void()> vendor_celebrate;
    };

    InventoryActions(const GameData* data, Hooks hooks) : data_(data), hooks_(std::move(hooks)) {}
    void set_character(CharacterState* c) { character_ = c; }
    CharacterState* character() const { return character_; }
    Hooks& hooks() { return hooks_; }

    // ---- equipment (the result code; "" on success)
    std::string equip(int64_t index);
    std::string equip_offhand(int64_t index);
    std::string unequip(const std::string& slot, int64_t target = -1);
    // The message of an equip, off-hand equip or take-off code ("" for success).
    std::string report_text(const std::string& code, const ItemInstance* item, const std::string& unlock) const;

    // ---- techniques and respec
    std::string learn_technique(int64_t index);
    void learned(const ItemDef& item);
    void say_why(const std::string& code, const ItemDef& item);
    std::string why_text(const std::string& code, const ItemDef& item) const;
    // First use arms it until now + RESPEC_CONFIRM_MS; a use while armed spends it.
    std::string respec(int64_t index, int64_t now_ms);
    bool respec_armed(int64_t now_ms) const { return armed_until_ > 0 && now_ms <= armed_until_; }
    void drink(int64_t index);

    // ---- shop
    std::string buy(const ItemPtr& shop_item, bool shift);
    std::string learn_from_master(const ItemDefPtr& item);
    int64_t sell(int64_t index);

    // ---- stash
    // Right-click: the cell's item to the other side.
    std::string transfer(const CellRef& ref);
    // A bag or stash item dropped on a stash cell, or a stash item on a bag cell.
    void move_between(const CellRef& from, const CellRef& to);
    // A bag item dropped on the stash panel.
    void store_on_panel(const CellRef& from);

    // ---- forging and the floor
    std::string forge(int64_t jewel_index, const CellRef& target, double roll);
    // Takes the whole stack out of a bag cell for the floor (null when empty).
    ItemPtr take_for_floor(int64_t index);

    // "%d de %s" for each attribute the item asks that the character lacks, in the item's order.
    std::vector<std::string> missing_attributes(const ItemDef& item) const;

private:
    const ProgressionConfig& cfg_() const;
    void say_(const std::string& text);
    void refuse_(const std::string& text);
    void cue_(const std::string& cue);
    void changed_();
    void saved_change_();
    std::string path_name_(const ItemDef& item, const std::string& unlock) const;
    Inventory* container_(const CellRef& ref) const;

    const GameData* data_;
    Hooks hooks_;
    CharacterState* character_ = nullptr;
    int64_t armed_until_ = 0;
};

}  // namespace virla
