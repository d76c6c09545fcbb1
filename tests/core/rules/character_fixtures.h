/*
 * Supplies the talents, items, skills and small helpers that character tests share. config() hangs
 * the parsed talent trees on the common test config, while items() and skills() build their
 * definitions in code; ids tie the sets together, as when "tech_whirl" teaches the "blade_whirl"
 * of skills(). make, put and wear then turn a definition into an item and place it straight into a
 * character, which lets a test set up states the game rules would refuse. LogCapture takes over
 * the log output while it lives, so it has to exist before the call whose lines are wanted.
 */
#pragma once
// Game data for the character tests: two talent trees with two paths each, a
// handful of items and skills, and a tuning record that links the talents.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/quest_def.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/rules/character_state.h"
#include "core/util/log.h"
#include "rules_fixtures.h"

namespace virla::cfx {

// Blade: oath, path "blade_guard" (opens shields) and "blade_duel" (opens a second
// blade). Bow: oath, path "bow_beast" (opens the companion) and "bow_far".
inline const char* TALENTS_JSON = R"({
  "depths": [0, 3, 6], "mastery_points": 10,
  "trees": [
    {"id": "blade", "name": "Hoja", "title": "La hoja", "role": "Cuerpo a cuerpo", "attribute": "str",
     "icon": "blade", "starter_weapon": "sword", "mastery": {"name": "M", "text": "T"},
     "paths": [
       {"id": "blade_guard", "name": "Guardia", "role": "r", "text": "t", "unlocks": ["offhand"],
        "build": {"str": 2, "vit": 1}},
       {"id": "blade_duel", "name": "Duelo", "role": "r", "text": "t", "unlocks": ["dual"]}
     ],
     "nodes": [
       {"id": "blade_oath", "name": "Juramento", "icon": "i", "text": "t", "root": true,
        "depth": 1, "column": 0, "max_rank": 1, "teaches": ["blade_spin", "blade_lunge"]},
       {"id": "blade_might", "name": "Fuerza", "icon": "i", "text": "t", "path": "blade_guard",
        "depth": 1, "column": 0, "max_rank": 3, "effects": {"str": 2, "dmg": 0.05}},
       {"id": "blade_wall", "name": "Muro", "icon": "i", "text": "t", "path": "blade_guard",
        "depth": 2, "column": 1, "max_rank": 2, "requires": "blade_might",
        "effects": {"block": 0.05, "armor_pct": 0.1, "block_dmg": 0.1}},
       {"id": "blade_flurry", "name": "Ráfaga", "icon": "i", "text": "t", "path": "blade_duel",
        "depth": 1, "column": 2, "max_rank": 2, "effects": {"crit": 0.02, "dmg_2h": 0.1}}
     ]},
    {"id": "bow", "name": "Arco", "title": "El arco", "role": "A distancia", "attribute": "agi",
     "icon": "bow", "starter_weapon": "bow", "mastery": {"name": "M", "text": "T"},
     "paths": [
       {"id": "bow_beast", "name": "Bestia", "role": "r", "text": "t", "unlocks": ["companion"]},
       {"id": "bow_far", "name": "Lejos", "role": "r", "text": "t", "unlocks": ["far_shot"]}
     ],
     "nodes": [
       {"id": "bow_oath", "name": "Juramento", "icon": "i", "text": "t", "root": true,
        "depth": 1, "column": 0, "max_rank": 1, "teaches": ["bow_shot", "bow_roll"]},
       {"id": "bow_pet", "name": "Mascota", "icon": "i", "text": "t", "path": "bow_beast",
        "depth": 1, "column": 0, "max_rank": 2, "effects": {"companion_dmg": 0.5, "companion_cd": 0.8}},
       {"id": "bow_keen", "name": "Ojo", "icon": "i", "text": "t", "path": "bow_far",
        "depth": 1, "column": 2, "max_rank": 3, "effects": {"agi": 1, "dmg": 0.1}}
     ]}
  ]})";

// Parses the text again on each call. A parse failure marks the running test as failed with the
// collected errors and still returns the null.
inline std::shared_ptr<TalentsDef> talents() {
    ErrorList errors;
    auto t = TalentsDef::from_dict(fx::json(TALENTS_JSON), errors);
    EXPECT_TRUE(t != nullptr) << join(errors, "\n");
    return t;
}

// The test tuning with the talents linked and a walking speed of its own.
inline ProgressionConfig config() {
    ProgressionConfig c = fx::config();
    // node() looks talents up through this pointer, so a config without it can't be used with that
    // helper.
    c.talents = talents();
    c.unarmed_min = 1.0;
    c.unarmed_max = 2.0;
    c.dual_mult = 0.5;
    c.hp_regen_per_sec = 1.0;
    c.mp_regen_per_sec = 2.0;
    return c;
}

// Returns a plain pointer that owns nothing: the local handle ends with the call, so the result is
// good only while the trees in cfg.talents keep the node. An unknown id fails the test and shows
// the id.
inline const TalentNodeDef* node(const ProgressionConfig& cfg, const std::string& id) {
    auto n = cfg.talents->node(id);
    EXPECT_TRUE(n != nullptr) << id;
    return n.get();
}

// An item definition built in code (the model block plays no part in the rules).
struct Def {
    // The fields have defaults so that items() can name just those it needs. Designated
    // initialisers must follow the order of declaration, so moving a field here means reordering
    // the entries of items() that use it.
    std::string id{};
    std::string slot{};
    std::string tree{};
    NumberMap values{};
    // One per cell unless an item says otherwise; "potion" raises it to 10, and the save tests
    // count on that limit when they trim 25 or 40 units.
    int64_t stack_max = 1;
    int64_t price = 10;
    std::string teaches{};
    IntMap req_stats{};
    int64_t req_tree_points = 0;
    bool two_handed = false;
    std::string path{};
    int64_t req_level = 1;
};

// The id also serves as the name, so a message that shows an item's name reads "guard_sword" in
// these tests.
inline std::shared_ptr<ItemDef> def(const Def& d) {
    auto item = std::make_shared<ItemDef>();
    item->id = d.id;
    item->name = d.id;
    item->slot = d.slot;
    item->tree = d.tree;
    item->values = NumberMap(d.values);
    item->stack_max = d.stack_max;
    item->price = d.price;
    item->teaches = d.teaches;
    item->req_stats = IntMap(d.req_stats);
    item->req_tree_points = d.req_tree_points;
    item->two_handed = d.two_handed;
    item->path = d.path;
    item->req_level = d.req_level;
    return item;
}

// The items of the tests, by id.
inline ItemDefs items() {
    // The save tests lean on some of these ids. "cape_t3_falcon" must exist for the chest with the
    // same ending, because the step from schema 11 hands out that cape, and "cape_t0_traveler" is
    // what the old "cape_t1_forest" turns into. Ids such as "gone_sword" must stay absent, since
    // tests use them as items that no longer exist.
    std::vector<Def> list = {
        {.id = "sword", .slot = "weapon", .tree = "blade", .values = {{"dmg_min", 4}, {"dmg_max", 6}}},
        {.id = "potion", .slot = "consumable", .values = {{"heal_hp", 30}}, .stack_max = 10, .price = 3},
        {.id = "greatsword", .slot = "weapon", .tree = "blade", .values = {{"dmg_min", 10}, {"dmg_max", 20}},
         .two_handed = true},
        {.id = "hatchet", .slot = "weapon", .tree = "axe", .values = {{"dmg_min", 2}, {"dmg_max", 4}}},
        {.id = "bigaxe", .slot = "weapon", .tree = "axe", .values = {{"dmg_min", 8}, {"dmg_max", 12}},
         .two_handed = true},
        {.id = "bow", .slot = "weapon", .tree = "bow", .values = {{"dmg_min", 3}, {"dmg_max", 5}}},
        {.id = "guard_sword", .slot = "weapon", .tree = "blade", .values = {{"dmg_min", 5}, {"dmg_max", 7}},
         .path = "blade_guard"},
        {.id = "shield", .slot = "offhand", .tree = "blade", .values = {{"armor", 10}, {"block", 0.2}}},
        {.id = "pet", .slot = "companion", .tree = "bow", .values = {{"dmg_min", 10}, {"dmg_max", 20}}},
        {.id = "helm", .slot = "head", .values = {{"armor", 4}, {"vit", 2}}, .req_stats = {{"str", 12}}},
        {.id = "ring_helm", .slot = "head", .values = {{"armor", 1}, {"str", 3}}},
        {.id = "chest_t3_falcon", .slot = "chest", .values = {{"armor", 8}}},
        {.id = "cape_t3_falcon", .slot = "back", .values = {{"armor", 1}}},
        {.id = "cape_t0_traveler", .slot = "back", .values = {{"armor", 1}}},
        {.id = "respec", .slot = "consumable", .values = {{"respec", 1}}, .stack_max = 5},
        {.id = "jewel", .slot = "jewel", .values = {{"upgrade_from", 0}, {"upgrade_to", 3}}, .stack_max = 10},
        {.id = "tech_whirl", .slot = "technique", .tree = "blade", .stack_max = 5, .price = 30,
         .teaches = "blade_whirl"},
        {.id = "tech_cleave", .slot = "technique", .tree = "blade", .teaches = "blade_cleave"},
        {.id = "tech_rush", .slot = "technique", .tree = "blade", .teaches = "blade_rush"},
        {.id = "tech_roar", .slot = "technique", .tree = "blade", .teaches = "blade_roar"},
        {.id = "tech_wall", .slot = "technique", .tree = "blade", .teaches = "blade_bulwark",
         .req_stats = {{"str", 8}}, .req_tree_points = 2, .req_level = 3},
        {.id = "tech_mend", .slot = "technique", .tree = "staff", .teaches = "staff_mend"},
        {.id = "tech_bolt", .slot = "technique", .tree = "staff", .teaches = "staff_bolt"},
    };
    ItemDefs out;
    // Each call makes new definitions, so a test can change its set without touching another.
    // Tests that compare definitions by pointer have to read the character with the same set they
    // compare against.
    for (const Def& d : list) out.add(d.id, def(d));
    // Linked by the registry from the skill data.
    out.get("tech_wall")->teaches_path = "blade_guard";
    return out;
}

// A key of -1 leaves the skill without a fixed key. The type defaults to "combo", so in skills()
// just the two staff skills pass their own.
inline std::shared_ptr<SkillDef> skill(const std::string& id, const std::string& tree, int64_t key,
                                       const std::string& type = "combo") {
    auto s = std::make_shared<SkillDef>();
    s->id = id;
    s->tree = tree;
    s->key = key;
    s->type = type;
    return s;
}

// Starter skills on keys 1 and 2 of blade and bow, and techniques without keys.
inline SkillMap skills() {
    SkillMap m;
    for (auto s : {skill("blade_basic", "blade", 0), skill("blade_spin", "blade", 1), skill("blade_lunge", "blade", 2),
                   skill("bow_shot", "bow", 1), skill("bow_roll", "bow", 2), skill("blade_whirl", "blade", -1),
                   skill("blade_cleave", "blade", -1), skill("blade_rush", "blade", -1),
                   skill("blade_roar", "blade", -1), skill("staff_mend", "staff", -1, "heal"),
                   skill("staff_bolt", "staff", -1, "projectile")}) {
        // Filed under the skill's own id, so map key and id can't differ.
        m.add(s->id, s);
    }
    return m;
}

// Captures the log lines of a test; restores the console when it goes.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        // The sink holds this object's address, so the capture must stay where it was built while
        // it is active.
        log::set_sink([this](log::Level, const std::string& line) { lines.push_back(line); });
    }
    // Goes back to the console, not to a sink set earlier, so use one capture at a time and don't
    // nest them.
    ~LogCapture() { log::set_sink(nullptr); }
    // Compares whole lines, with the leading "[save] " or "[online] " tag included; part of a
    // message doesn't match.
    bool has(const std::string& line) const {
        for (const auto& l : lines) {
            if (l == line) return true;
        }
        return false;
    }
};

// A bag item.
inline ItemPtr make(const ItemDefs& defs, const std::string& id, int64_t count = 1, const std::string& rarity = "common",
                    int64_t upgrade = 0) {
    auto def = defs.get(id);
    EXPECT_TRUE(def != nullptr) << id;
    return ItemInstance::make(def, rarity, count, upgrade);
}

// Puts an item in a given bag cell.
inline ItemPtr put(CharacterState& c, const ItemDefs& defs, int64_t cell, const std::string& id, int64_t count = 1) {
    ItemPtr it = make(defs, id, count);
    c.inventory.bag[static_cast<size_t>(cell)] = it;
    return it;
}

// Wears an item directly (no checks).
inline ItemPtr wear(CharacterState& c, const ItemDefs& defs, const std::string& slot, const std::string& id) {
    ItemPtr it = make(defs, id);
    c.inventory.equipped[slot] = it;
    return it;
}

}  // namespace virla::cfx
