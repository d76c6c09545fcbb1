/*
 * Gives window tests a playable game state on top of the plain windows fixture. SetUp takes the
 * shipped registry, points the global registry, bus and state instances at this test's objects,
 * and then makes a character; TearDown undoes this in an order that leaves no global pointer to a
 * dead object. The registry is shared between tests, so its progression config is copied at the
 * start and put back at the end. Derived fixtures call this SetUp first and then add their window.
 */
#pragma once
// The windows fixture with the shipped data, a game state holding a live character and
// the event bus: what the talent, character, guide and catalog windows read.
#include <memory>
#include <string>

#include "support/shipped_data.h"
#include "art/art.h"
#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/rules/character_state.h"
#include "engine/io/config_file.h"
#include "engine/io/files.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "windows_fixture.h"

namespace virla::test {

class TalentFixture : public WindowsFixture {
protected:
    void SetUp() override {
        WindowsFixture::SetUp();
        // A static local is initialised once per process, so the art is installed for the first
        // test and reused by the later ones. The comma expression only supplies a value to store.
        static const bool art_ready = (art::install(), true);
        (void)art_ready;
        registry = test_support::shipped_data();
        saved_cfg_ = *registry->progression;
        DataRegistry::instance = registry;
        EventBus::instance = &bus;
        state = std::make_unique<GameState>(registry, &bus);
        // Saves go under the fixture's own folder, so tests do not touch a player's files.
        state->save_dir = (dir_ / "saves").string();
        state->legacy_save_path = (dir_ / "save.json").string();
        GameState::instance = state.get();
        state->character = state->make_character("Miso", "gatito");
        state->playing = true;
        // Lines logged during the setup are dropped, so a test's log checks see just what it
        // caused itself.
        lines.clear();
    }
    void TearDown() override {
        // The base goes first, while the state, bus and registry are still in place for whatever
        // its teardown runs. Each global pointer is then cleared before its object goes away.
        WindowsFixture::TearDown();
        GameState::instance = nullptr;
        state.reset();
        EventBus::instance = nullptr;
        *registry->progression = saved_cfg_;
        DataRegistry::instance = nullptr;
    }

    CharacterState& ch() { return *state->character; }
    const ProgressionConfig& cfg() const { return *registry->progression; }
    const TalentNodeDef& node(const std::string& id) const { return *registry->talents->node(id); }
    const SkillDef& skill(const std::string& id) const { return *registry->skills.get(id); }
    std::shared_ptr<ItemDef> item(const std::string& id) const { return registry->items.get(id); }

    // A level-12 blade character with its oath, a few ranks, two techniques, gear on and points spent.
    void make_rich() {
        CharacterState& c = ch();
        // The level comes first because talent and stat points arrive with levels, and the calls
        // below spend them.
        c.set_level(cfg(), 12);
        c.fur = "naranja";
        c.learn_talent(cfg(), &node("blade_oath"));
        c.path = "blade";
        // A repeated id buys another rank: two of blade_firm, three of blade_edge and one of
        // blade_parry, which makes seven points with the oath.
        for (const char* n : {"blade_firm", "blade_firm", "blade_edge", "blade_edge", "blade_edge", "blade_parry"})
            c.learn_talent(cfg(), &node(n));
        c.spend_stat_points(cfg(), "str", 6);
        c.spend_stat_points(cfg(), "vit", 4);
        for (const auto& [id, it] : registry->items) {
            if (!it->is_technique() || it->tree != "blade") continue;
            if (c.learn(cfg(), it).empty()) continue;
        }
        // The first bow support is added straight to the learned list, without going through
        // learn(), and the loop stops after one.
        for (const auto& [id, it] : registry->items) {
            if (!it->is_technique()) continue;
            auto s = registry->skills.get(it->teaches);
            if (s && s->tree == "bow" && s->is_support()) {
                c.learned_skills.push_back(s->id);
                break;
            }
        }
        for (int64_t i = 0; i < Inventory::SIZE; ++i)
            if (auto bag = c.inventory.get_item(i); bag && bag->def && bag->def->is_armor()) c.equip(cfg(), i);
        c.xp = 240;
    }
    // The rank of a node now.
    int64_t rank(const std::string& id) { return ch().talent_rank(&node(id)); }
    bool said(const std::string& text) const { return logged("[talent] " + text); }

    DataRegistry* registry = nullptr;
    ProgressionConfig saved_cfg_;
    EventBus bus;
    std::unique_ptr<GameState> state;
};

}  // namespace virla::test
