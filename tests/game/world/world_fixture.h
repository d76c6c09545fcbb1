/*
 * Extends the headless player world with a loot system and a few factories for tests about drops.
 * SetUp builds the base world first, since the loot node hangs under `world`, then hooks the
 * static LootDrop fields, adds the player and runs 0.3 s of frames. Messages that drops send land
 * in `sent` in order, so a test acts through the helpers and then reads `sent` or `drops()`. The
 * hooks are shared by the whole process, so TearDown puts them back before the base world goes.
 */
#pragma once
// The player's headless world with the loot object and helpers to place drops,
// service points and mobs that die at a spot.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/player/player_fixture.h"
#include "game/world/interactables.h"
#include "game/world/loot_drop.h"
#include "game/world/loot_system.h"

namespace virla::test {

class WorldTest : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        loot = world->make_child<LootSystem>("Loot");
        loot->roll_source = [this] { return rolls(); };
        world::LootDrop::local_user_id = "me";
        world::LootDrop::send_event = [this](const std::string& e, const Json& p) { sent.emplace_back(e, p); };
        add_player();
        run(0.3);  // settle on the ground
    }
    void TearDown() override {
        // The hook captures this fixture, so it must be gone before the fixture is.
        world::LootDrop::send_event = nullptr;
        world::LootDrop::local_user_id = Online::LOCAL_ID;
        PlayerWorld::TearDown();
    }
    std::vector<world::LootDrop*> drops() const {
        std::vector<world::LootDrop*> out;
        // A drop queued for deletion can still be in the group until the tree frees it; it counts
        // as gone here.
        for (Node* n : tree.nodes_in_group("loot"))
            if (auto* d = dynamic_cast<world::LootDrop*>(n); d && !d->is_queued_for_deletion()) out.push_back(d);
        return out;
    }
    ItemPtr item(const std::string& id, const std::string& rarity = "common", int64_t count = 1, int64_t upgrade = 0) {
        return ItemInstance::make(registry->items.get(id), rarity, count, upgrade);
    }
    world::LootDrop* drop_at(ItemPtr it, const glm::vec3& at) {
        return world::LootDrop::spawn_dropped(world, std::move(it), at);
    }
    world::LootDrop* gold_at(int64_t amount, const glm::vec3& at) {
        auto* g = world->add_child(world::LootDrop::create_gold(amount));
        g->set_global_position(at);
        return g;
    }
    // The id of the first item definition that is ordinary gear.
    std::string gear_id() const {
        for (const auto& [id, def] : registry->items)
            if (def->is_gear() && !def->is_technique() && !def->is_jewel()) return id;
        return "";
    }
    // Takes the predicate as a member pointer, such as &ItemDef::is_jewel, and returns "" when no
    // definition matches.
    std::string first_of(bool (ItemDef::*is)() const) const {
        for (const auto& [id, def] : registry->items)
            if (((*def).*is)()) return id;
        return "";
    }

    LootSystem* loot = nullptr;
    std::vector<std::pair<std::string, Json>> sent;
};

}  // namespace virla::test
