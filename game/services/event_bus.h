#pragma once
// The gameplay notices that gameplay, windows, sound and saving share without
// knowing each other. Every handler runs at once, on the emitting call, in the
// order of connection; a handler connected with an owner is dropped when the
// owner dies.
#include <cstdint>
#include <string>

#include "core/rules/item_instance.h"
#include "engine/scene/signal.h"

namespace virla {

class Node;

class EventBus {
public:
    // The one bus of the run (set by the start-up).
    static EventBus* instance;

    // Slot name of the equipment (or "back" for the cape).
    Signal<const std::string&> item_equipped;
    // The mob, after its own death notice.
    Signal<Node*> mob_killed;
    // Target, amount, crit.
    Signal<Node*, int64_t, bool> damage_dealt;
    // Health the local player lost.
    Signal<int64_t> player_damaged;
    Signal<> player_died;
    // The new level, once per experience gain.
    Signal<int64_t> level_up;
    // Gold picked up and the item (null when none).
    Signal<int64_t, ItemPtr> loot_picked;
    // "heal_hp" or "heal_mp".
    Signal<const std::string&> potion_used;
    // Skill id.
    Signal<const std::string&> skill_used;
    Signal<> player_respawned;
    Signal<> goose_event_started;
    // Won or not.
    Signal<bool> goose_event_ended;
    // The vendor.
    Signal<Node*> shop_opened;
    // The stash chest.
    Signal<Node*> stash_opened;
    // The new target mob, or null.
    Signal<Node*> target_changed;
    // The sample chest.
    Signal<Node*> catalog_opened;
    // Topic ("" for the first page).
    Signal<const std::string&> guide_opened;
    Signal<> inventory_changed;
    Signal<> inventory_closed;
    Signal<> night_fell;
    Signal<> dawn_broke;
    Signal<> character_changed;
    // The boss.
    Signal<Node*> boss_spawned;
    Signal<Node*> boss_killed;
    // Skill id.
    Signal<const std::string&> skill_learned;
    // Damage the shield took away.
    Signal<int64_t> player_blocked;
    Signal<> quests_changed;
    // Quest id.
    Signal<const std::string&> quest_completed;

    // A save that had to happen (leaving the world, closing the game) could not be
    // written; the slot index. The live character is still in memory.
    Signal<int64_t> save_failed;
};

}  // namespace virla
