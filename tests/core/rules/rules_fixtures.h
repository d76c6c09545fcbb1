#pragma once
// Small builders shared by the rules tests: a tuning record with round numbers,
// and definition records from inline JSON through their own readers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/defs/item_def.h"
#include "core/defs/loot_table_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/set_def.h"
#include "core/rules/item_instance.h"
#include "core/util/format.h"
#include "core/util/json.h"

namespace virla::fx {

// A tuning record with simple numbers; tests change the fields they exercise.
inline ProgressionConfig config() {
    ProgressionConfig c;
    c.max_level = 30;
    c.xp_next_base = 100.0;
    c.xp_next_exponent = 1.0;
    c.xp_mob_diff_step = 0.1;
    c.xp_mob_factor_min = 0.5;
    c.xp_mob_factor_max = 1.5;
    c.death_penalty = 0.1;
    c.attr_base = 5;
    c.attr_per_level = 1;
    c.stat_points_per_level = 5;
    c.talent_points_per_level = 1;
    c.tree_requirements_enabled = true;
    c.hp_base = 50.0;
    c.hp_per_vit = 10.0;
    c.hp_per_level = 5.0;
    c.mp_base = 20.0;
    c.mp_per_ene = 5.0;
    c.mp_per_level = 2.0;
    c.armor_per_str = 0.5;
    c.armor_per_def = 1.0;
    c.stat_divisor = 50.0;
    c.tree_bonus_per_point = 0.02;
    c.crit_mult = 1.5;
    c.crit_base = 0.05;
    c.crit_per_agi = 0.01;
    c.crit_max = 0.5;
    c.armor_constant = 100.0;
    c.mob_hp_growth = 0.2;
    c.mob_dmg_growth = 0.1;
    c.mob_armor_growth = 0.05;
    c.rarity_mult = {{"common", 1.0}, {"magic", 1.2}, {"rare", 1.5}, {"legendary", 2.0}};
    c.rarity_value = {{"common", 1.0}, {"magic", 2.0}, {"rare", 4.0}, {"legendary", 8.0}};
    c.sell_ratio = 0.25;
    c.difficulty_easy = -5;
    c.difficulty_even = -2;
    c.difficulty_hard = 3;
    c.difficulty_deadly = 6;
    c.night_hp = 1.5;
    c.night_dmg = 1.25;
    c.night_speed = 1.1;
    c.night_xp = 2.0;
    c.night_gold = 1.5;
    c.night_item_chance = 1.2;
    c.upgrade_max = 3;
    c.upgrade_mult = {1.0, 1.1, 1.25, 1.5};
    c.upgrade_success = {0.9, 0.7, 0.5};
    c.upgrade_req_level_add = {0, 1, 2, 4};
    c.upgrade_drop_weights = {6.0, 3.0, 1.0};
    c.block_per_str = 0.005;
    c.block_per_def = 0.01;
    c.block_max = 0.6;
    c.block_pass = 0.4;
    c.block_pass_min = 0.1;
    c.block_guard_pass = 0.5;
    c.attack_speed_max = 2.0;
    c.path_attributes = {
        {"none", {{"vit", 1.0}, {"ene", 1.0}, {"agi_armor", 0.0}, {"agi_speed", 0.0}}},
        {"blade", {{"vit", 1.2}, {"ene", 0.8}, {"agi_armor", 0.5}, {"agi_speed", 0.01}}},
        {"bow", {{"vit", 1.0}, {"ene", 1.0}, {"agi_armor", 0.25}, {"agi_speed", 0.02}}},
        {"staff", {{"vit", 0.8}, {"ene", 1.5}, {"agi_armor", 0.0}, {"agi_speed", 0.005}}},
    };
    c.hybrid_from = 10;
    c.hybrid_hp_regen_per_ene = 0.5;
    c.hybrid_paths = {"staff"};
    c.party_bonus = 0.5;
    c.bosses_every = 25;
    c.bosses_super_every = 3;
    c.mood_afraid_diff = -5;
    c.mood_per_courage = 2.0;
    c.mood_pack_bonus = 1.0;
    c.mood_pack_max = 3;
    c.mood_pack_radius = 10.0;
    c.mood_night_bonus = 1.5;
    c.mood_wary_band = 3.0;
    return c;
}

// A JSON object from text; a malformed text fails the test.
inline Json json(const std::string& text) {
    auto r = parse_json(text);
    EXPECT_TRUE(r.ok) << r.message << " (line " << r.line << ")";
    return r.value;
}

// An item definition from a partial item object: "name", "tier", "tree",
// "req_level", "req_tree_points", "price", "stack_max", "values" and "model" (as
// its kind needs) get plain defaults when left out. The record must read without messages.
inline std::shared_ptr<ItemDef> item(const std::string& text) {
    Json d = json(text);
    const Json defaults = json(R"({"name": "Cosa", "tier": 0, "tree": "", "req_level": 1,
        "req_tree_points": 0, "price": 10, "stack_max": 1, "values": {}})");
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        if (!d.contains(it.key())) d[it.key()] = it.value();
    }
    if (!d.contains("model")) {
        // The model block each kind asks for: a scene, armour pieces or a cape style.
        const std::string slot = d.value("slot", "");
        if (slot == "weapon" || slot == "offhand") {
            d["model"] = json(R"({"scene": "res://assets/test/thing.glb"})");
        } else if (slot == "head" || slot == "chest" || slot == "legs" || slot == "hands" || slot == "feet") {
            d["model"] = json(R"({"pieces": [{"mesh": "res://assets/test/piece.obj", "bone": "Head"}]})");
        } else if (slot == "back") {
            d["model"] = json(R"({"style": "plain"})");
        } else {
            d["model"] = json(R"({"scene": ""})");
        }
    }
    ErrorList errors;
    auto def = ItemDef::from_dict(d, errors);
    EXPECT_TRUE(def != nullptr) << join(errors, "\n");
    return def;
}

// The definitions by id.
inline ItemDefs defs(const std::vector<std::shared_ptr<ItemDef>>& list) {
    ItemDefs out;
    for (const auto& d : list) {
        if (d) out.add(d->id, d);
    }
    return out;
}

// A loot table read through its own reader; must read without messages.
inline std::shared_ptr<LootTableDef> loot_table(const std::string& text) {
    ErrorList errors;
    auto t = LootTableDef::from_dict(json(text), errors);
    EXPECT_TRUE(t != nullptr) << join(errors, "\n");
    return t;
}

// A set read through its own reader; must read without messages.
inline std::shared_ptr<SetDef> set_def(const std::string& text) {
    ErrorList errors;
    auto s = SetDef::from_dict(json(text), errors);
    EXPECT_TRUE(s != nullptr) << join(errors, "\n");
    return s;
}

// A quality pool entry.
inline std::shared_ptr<ProgressionConfig::Quality> quality(const std::string& key, double min, double max,
                                                           double step, std::vector<std::string> slots = {}) {
    auto q = std::make_shared<ProgressionConfig::Quality>();
    q->key = key;
    q->min = min;
    q->max = max;
    q->step = step;
    q->slots = std::move(slots);
    return q;
}

// Common definitions the rules tests share.
inline std::shared_ptr<ItemDef> sword() {
    return item(R"({"id": "sword", "slot": "weapon", "tree": "blade", "values": {"dmg_min": 4, "dmg_max": 6}})");
}
inline std::shared_ptr<ItemDef> potion() {
    return item(R"({"id": "potion", "slot": "consumable", "stack_max": 10, "values": {"heal_hp": 30}})");
}

}  // namespace virla::fx
