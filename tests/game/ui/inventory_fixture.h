/*
 * Gives each test a live GameState and EventBus over the shipped registry, published through the
 * static instance pointers that the windows under test read. SetUp publishes registry, bus and
 * state in that order, and TearDown frees the scene first and then takes them back in reverse. The
 * helpers write items straight into the character's bag and equipped slots, so they pass by the
 * rules and signals of normal play. What a test changes in the progression config is undone at the
 * end, because the registry outlives the test.
 */
#pragma once
// The windows fixture plus the shipped data, a bus and a played character with an
// empty bag, and small helpers to give and wear items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/shipped_data.h"
#include "art/art.h"
#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "windows_fixture.h"

namespace virla::test {

class InventoryFixture : public WindowsFixture {
protected:
    void SetUp() override {
        WindowsFixture::SetUp();
        // The static initialiser runs once per process, so the art is installed by the first test
        // only; the comma expression just gives the flag a value.
        static const bool art_ready = (art::install(), true);
        (void)art_ready;
        registry = test_support::shipped_data();
        saved_cfg_ = *registry->progression;
        DataRegistry::instance = registry;
        EventBus::instance = &bus;
        state = std::make_unique<GameState>(registry, &bus);
        // Both paths lie in the temporary folder, so saving in a test cannot touch real save
        // files.
        state->save_dir = saves_.str();
        state->legacy_save_path = saves_.str() + "/save.json";
        GameState::instance = state.get();
        fresh_character();
        state->playing = true;
        state->slot = 0;
        // Connected after the character is built, so nothing emitted during set-up is counted.
        bus.inventory_changed.connect([this] { ++inventory_changes; });
        lines.clear();
        cues.clear();
    }
    void TearDown() override {
        // Nodes go while the state and bus still exist, since they may use them on the way out.
        // The new empty World leaves scene pointing at a live node for the base TearDown.
        scene->free_now();
        tree.flush_deferred();
        scene = tree.root()->add_child(std::make_unique<Node>("World"));
        GameState::instance = nullptr;
        state.reset();
        EventBus::instance = nullptr;
        *registry->progression = saved_cfg_;
        DataRegistry::instance = nullptr;
        WindowsFixture::TearDown();
    }

    // A new level-1 character with an empty bag and stash.
    void fresh_character() {
        state->character = state->make_character("Miso", "gatito");
        character().inventory = Inventory();
        character().stash = Inventory();
    }
    ProgressionConfig& cfg() const { return *registry->progression; }
    CharacterState& character() { return *state->character; }
    ItemPtr make(const std::string& id, int64_t count = 1, const std::string& rarity = "common", int64_t upgrade = 0) {
        auto def = registry->items.get(id);
        EXPECT_TRUE(def != nullptr) << id;
        return ItemInstance::make(def, rarity, count, upgrade);
    }
    // Overwrites whatever the cell holds. The returned pointer shares the item with the bag, so
    // later edits through it show there.
    ItemPtr put(int64_t cell, const std::string& id, int64_t count = 1, int64_t upgrade = 0) {
        ItemPtr it = make(id, count, "common", upgrade);
        character().inventory.bag[static_cast<std::size_t>(cell)] = it;
        return it;
    }
    ItemPtr wear(const std::string& slot, const std::string& id, int64_t upgrade = 0) {
        ItemPtr it = make(id, 1, "common", upgrade);
        character().inventory.equipped[slot] = it;
        return it;
    }
    void fill_bag(const std::string& id = "potion_hp_sap") {
        for (int i = 0; i < Inventory::SIZE; ++i)
            if (!character().inventory.bag[static_cast<std::size_t>(i)]) put(i, id, 20);
    }
    // Levels the character and spends the attribute points so it meets most requirements.
    void strong(int64_t level = 30) {
        character().set_level(cfg(), level);
        character().stats["str"] = 60;
        character().stats["agi"] = 40;
        character().stats["vit"] = 20;
    }

    test_support::TempDir saves_{"inventory-saves"};
    DataRegistry* registry = nullptr;
    EventBus bus;
    std::unique_ptr<GameState> state;
    int inventory_changes = 0;

private:
    ProgressionConfig saved_cfg_;
};

}  // namespace virla::test
