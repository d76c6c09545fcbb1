// The shipped data folder: it loads clean, holds every id the game names in code,
// and every text a player meets has its Portuguese and English translation.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/defs/appearance_def.h"
#include "core/defs/item_def.h"
#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/rules/character_state.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "game/services/data_registry.h"

using namespace virla;

namespace {

std::string data_dir() { return std::string(VIRLA_SOURCE_DIR) + "/data"; }

// The shipped folder loaded with no art installed; `texts` collects every source text
// the registry hands to translation.
struct Shipped {
    DataRegistry reg;
    std::set<std::string> texts;
    Shipped() {
        log::set_sink([](log::Level, const std::string&) {});
        reg.set_asset_query([](const std::string&) { return false; });
        reg.set_pack_query([] { return true; });
        reg.set_translator([this](const std::string& s) {
            texts.insert(s);
            return s;
        });
        reg.load_all(data_dir());
        log::set_sink(nullptr);
    }
};

const Shipped& shipped() {
    static Shipped* s = new Shipped();
    return *s;
}

const DataRegistry& reg() { return shipped().reg; }

// Rows of a comma-separated file with double-quote quoting (quoted fields may hold
// commas, line breaks and doubled quotes).
std::vector<std::vector<std::string>> read_csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                field += ch;
            }
            continue;
        }
        if (ch == '"') {
            quoted = true;
            any = true;
        } else if (ch == ',') {
            row.push_back(field);
            field.clear();
            any = true;
        } else if (ch == '\n' || ch == '\r') {
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (any || !field.empty()) {
                row.push_back(field);
                rows.push_back(row);
            }
            row.clear();
            field.clear();
            any = false;
        } else {
            field += ch;
            any = true;
        }
    }
    if (any || !field.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

Json read_json(const std::string& file) {
    std::string text;
    EXPECT_TRUE(read_text_file(data_dir() + "/" + file, &text)) << file;
    return Json::parse(text, nullptr, false);
}

}  // namespace

TEST(ShippedData, LoadsWithoutErrorsAndOnlyMissingArtWarnings) {
    EXPECT_TRUE(reg().is_valid) << reg().error_report();
    EXPECT_TRUE(reg().errors.empty());
    for (const auto& w : reg().warnings) EXPECT_NE(w.find("no se encuentra"), std::string::npos) << w;
    EXPECT_TRUE(reg().progression);
    EXPECT_TRUE(reg().appearance);
    EXPECT_TRUE(reg().talents);
    EXPECT_FALSE(reg().quests.empty());
}

// Ids that the game's code and other data name: the starter kit, the save migration's
// renamed items and capes, the harpooner, the test partners, the guide's vendors and
// mob tips, the frost valley's spawns, the goose event, the looks of the lagoon's cats.
TEST(ShippedData, HoldsEveryIdTheGameNames) {
    ASSERT_TRUE(reg().is_valid);
    const std::vector<std::string> items = {
        "rapier_t0_musketeer", "helm_t0_leather", "chest_t0_leather", "legs_t0_leather", "hands_t0_leather",
        "feet_t0_leather", "potion_hp_sap", "potion_mp_moon", "cape_t0_traveler", "cape_t2_gold",
        "helm_t1_silver", "chest_t1_silver", "legs_t1_silver", "hands_t1_silver", "feet_t1_silver",
        "chest_t2_gold", "chest_t2_fury", "chest_t3_diamond", "chest_t3_bastion", "chest_t3_falcon",
        "chest_t3_moon", "cape_t2_fury", "cape_t3_falcon", "cape_t3_moon", "spear_t1_watch",
        "staff_t0_apprentice", "bow_t0_ash", "axe_t0_hatchet", "shield_t0_pine"};
    for (const auto& id : items) EXPECT_TRUE(reg().items.contains(id)) << id;

    // The migration's renamed ids and granted capes name items that exist.
    for (const auto& [old_id, new_id] : CharacterState::RENAMED_ITEMS)
        EXPECT_TRUE(reg().items.contains(new_id)) << new_id;
    for (const auto& [chest, cape] : CharacterState::CAPE_FROM_CHEST) {
        auto c = reg().items.get(chest);
        auto k = reg().items.get(cape);
        ASSERT_TRUE(c && k) << chest << " / " << cape;
        EXPECT_EQ(c->slot, "chest");
        EXPECT_TRUE(k->is_cape()) << cape;
    }
    EXPECT_TRUE(reg().items.get("rapier_t0_musketeer")->is_weapon());
    EXPECT_EQ(reg().items.get("rapier_t0_musketeer")->tree, "blade");
    EXPECT_EQ(reg().items.get("staff_t0_apprentice")->tree, "staff");
    EXPECT_EQ(reg().items.get("bow_t0_ash")->tree, "bow");
    EXPECT_EQ(reg().items.get("axe_t0_hatchet")->tree, "axe");
    EXPECT_TRUE(reg().items.get("shield_t0_pine")->is_shield());

    // The jewels with a glow colour of their own.
    for (const char* id : {"gem_alba", "gem_ocaso"}) {
        ASSERT_TRUE(reg().items.contains(id)) << id;
        EXPECT_TRUE(reg().items.get(id)->is_jewel()) << id;
    }
    // Skills with their own model action, effect colour and skill-bar icon.
    const std::vector<std::string> skills = {
        "whirl_slash", "dash_strike", "multi_shot", "piercing_arrow", "astral_bolt", "roof_drop", "ember_cross",
        "cat_leap", "seed_arrow", "kestrel_eye", "hearth_heart", "lunar_blessing", "moon_mend", "serene_spring",
        "halo_burst", "star_rain", "steel_whirl", "thunder_thrust", "shield_bash", "anvil_voice", "firefly_swarm",
        "tailwind", "wild_roar", "timber_spin", "split_strike", "trunk_fall", "root_breaker", "blood_frenzy",
        "frost_nova", "ember_arrow", "light_seeds", "bramble_knot", "rumble_roar", "mist_edge", "moon_lance",
        "light_veil", "dawn_spear", "arcane_focus", "war_cry", "shield_charge", "twin_arrow", "bear_paw",
        "lick_wounds", "lumber_cry", "wild_spin", "bear_rush"};
    for (const auto& id : skills) EXPECT_TRUE(reg().skills.contains(id)) << id;

    for (const char* id : {"silver", "gold", "diamond"}) EXPECT_TRUE(reg().sets.contains(id)) << id;
    for (const char* id : {"boticario", "armera", "maestro_espada", "maestro_arco", "arponera"})
        EXPECT_TRUE(reg().vendors.contains(id)) << id;

    const std::vector<std::string> mobs = {"rastrero", "zorro", "bruto", "alfa", "lanzador", "ciervo", "sombra",
                                           "espectro", "bruja_luna", "lobo_escarcha", "ciervo_escarcha",
                                           "gansito", "gallina"};
    for (const auto& id : mobs) EXPECT_TRUE(reg().mobs.contains(id)) << id;
    ASSERT_TRUE(reg().mobs.contains("gansito"));
    EXPECT_TRUE(reg().mobs.get("gansito")->has_boss()) << "the goose boss is the gosling's boss";

    // The sea hunt's creatures, boss, prize and harpoon.
    const auto& p = *reg().progression;
    ASSERT_FALSE(p.sea_weights.empty());
    for (const auto& [id, points] : p.sea_points) EXPECT_TRUE(reg().mobs.contains(id)) << id;
    for (const auto& [id, weight] : p.sea_weights) EXPECT_TRUE(p.sea_points.count(id)) << id;
    EXPECT_TRUE(reg().mobs.contains(p.sea_boss)) << p.sea_boss;
    EXPECT_TRUE(p.sea_points.count(p.sea_boss));
    ASSERT_TRUE(reg().items.contains(p.sea_prize_jewel));
    EXPECT_TRUE(reg().items.get(p.sea_prize_jewel)->is_jewel());
    ASSERT_TRUE(reg().items.contains(p.sea_harpoon_item));
    EXPECT_TRUE(reg().items.get(p.sea_harpoon_item)->is_ammo());

    // Looks: the kitten body, both sexes, and the lagoon's harpooner and cat guests.
    const auto& look = *reg().appearance;
    EXPECT_EQ(look.kinds_of("gatito").size(), 5u);
    const std::vector<std::pair<std::string, std::string>> options = {
        {"sex", "macho"},         {"sex", "hembra"},        {"fur", "gris"},          {"fur", "naranja"},
        {"fur", "blanco"},        {"fur", "chocolate"},     {"pattern", "atigrado"},  {"pattern", "manchas"},
        {"pattern", "esmoquin"},  {"eyes", "celeste_gato"}, {"eyes", "violeta_gato"}, {"tuft", "colita"},
        {"tuft", "flequillo"},    {"tuft", "despeinado"}};
    for (const auto& [kind, id] : options) EXPECT_TRUE(look.fits(kind, "gatito", id)) << kind << " " << id;
    EXPECT_FALSE(look.sliders_of("gatito").empty());
}

// The talent trees: all four weapon trees, oaths whose ids the save migration keeps,
// every unlock in some path, and on each tree a basic attack and two oath skills.
TEST(ShippedData, TalentTreesCoverTheWeaponTrees) {
    ASSERT_TRUE(reg().is_valid);
    const auto& t = *reg().talents;
    ASSERT_EQ(t.trees.size(), 4u);
    for (const auto& unlock : TalentPathDef::UNLOCKABLE_SLOTS)
        EXPECT_TRUE(t.path_unlocking(std::string(unlock))) << unlock;
    for (const char* tree : {"blade", "bow", "staff", "axe"}) {
        SCOPED_TRACE(tree);
        auto def = t.trees.get(tree);
        ASSERT_TRUE(def);
        ASSERT_TRUE(def->root);
        EXPECT_EQ(def->root->id, std::string(tree) + "_oath");
        EXPECT_EQ(def->paths.size(), 2u);
        auto basic = SkillDef::find(reg().skills, tree, 0);
        auto first = SkillDef::find(reg().skills, tree, 1);
        auto second = SkillDef::find(reg().skills, tree, 2);
        ASSERT_TRUE(basic && first && second);
        EXPECT_EQ(def->root->teaches, (std::vector<std::string>{first->id, second->id}));
        // Techniques of both kinds on the tree, each with its teaching item.
        int master = 0, drop = 0;
        for (const auto& [id, s] : reg().skills) {
            if (s->tree != tree || !s->is_technique()) continue;
            (s->source == "master" ? master : drop)++;
            EXPECT_TRUE(reg().items.contains("tech_" + id)) << id;
        }
        EXPECT_GE(master, 2);
        EXPECT_GE(drop, 2);
    }
}

// Every technique item can be learned by a character of its level who put all its talent
// points into the path of the taught skill: its level gives enough points for the oath and
// the path points it asks, and the path holds that many ranks.
TEST(ShippedData, EveryTechniqueIsLearnableAtItsLevel) {
    ASSERT_TRUE(reg().is_valid);
    const auto& cfg = *reg().progression;
    int checked = 0;
    for (const auto& [id, item] : reg().items) {
        if (!item->is_technique()) continue;
        SCOPED_TRACE(id);
        auto skill = reg().skills.get(item->teaches);
        ASSERT_TRUE(skill);
        ASSERT_FALSE(item->teaches_path.empty()) << "technique without a talent path";
        EXPECT_EQ(item->teaches_path, skill->path);
        auto c = CharacterState::create(cfg, "Prueba");
        c->set_level(cfg, item->req_level);
        c->apply_build(cfg, item->teaches_path);
        EXPECT_EQ(c->can_learn(cfg, item), "") << "level " << item->req_level << ", path points asked "
                                                << item->req_tree_points;
        // One level below it still has to wait.
        if (item->req_level > 1) {
            c->set_level(cfg, item->req_level - 1);
            EXPECT_EQ(c->can_learn(cfg, item), "level");
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Gear of every tier for every equipment slot, capes of every emblem style and forge
// jewels that cover every upgrade step.
TEST(ShippedData, GearCoversEveryTierSlotStyleAndForgeStep) {
    ASSERT_TRUE(reg().is_valid);
    std::map<std::string, std::set<int64_t>> tiers;
    std::set<std::string> styles;
    std::set<int64_t> steps;
    for (const auto& [id, def] : reg().items) {
        if (def->is_equippable()) tiers[def->slot].insert(def->tier);
        if (def->is_cape()) styles.insert(def->model_style);
        if (def->is_jewel())
            for (auto s = static_cast<int64_t>(def->value("upgrade_from")); s < def->value("upgrade_to"); ++s)
                steps.insert(s);
    }
    for (const auto& slot : ItemDef::EQUIP_SLOTS)
        EXPECT_EQ(tiers[std::string(slot)], (std::set<int64_t>{0, 1, 2, 3})) << slot;
    for (const auto& style : ItemDef::CAPE_STYLES) EXPECT_TRUE(styles.count(std::string(style))) << style;
    for (int64_t s = 0; s < reg().progression->upgrade_max; ++s) EXPECT_TRUE(steps.count(s)) << "+" << s;
}

// Every text the registry collects from the data has a Portuguese and an English row in
// the data translation table, whose header is exactly es,pt,en.
TEST(ShippedData, TranslationTableCoversEveryDataText) {
    ASSERT_TRUE(reg().is_valid);
    std::string text;
    ASSERT_TRUE(read_text_file(data_dir() + "/i18n/data.csv", &text));
    const auto rows = read_csv(text);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"es", "pt", "en"}));
    std::map<std::string, std::vector<std::string>> table;
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].size(), 3u) << "row " << i;
        if (!rows[i].empty()) table[rows[i][0]] = rows[i];
    }
    ASSERT_FALSE(shipped().texts.empty());
    for (const auto& es : shipped().texts) {
        auto it = table.find(es);
        ASSERT_NE(it, table.end()) << "sin traducción: " << es;
        ASSERT_EQ(it->second.size(), 3u) << es;
        EXPECT_FALSE(it->second[1].empty()) << "pt: " << es;
        EXPECT_FALSE(it->second[2].empty()) << "en: " << es;
    }
    // The birthday letter's body is shown to every player too.
    const Json letter = read_json("birthday.json");
    ASSERT_TRUE(letter.is_object());
    ASSERT_TRUE(letter.contains("letter") && letter["letter"].is_string());
    EXPECT_TRUE(table.count(letter["letter"].get<std::string>()));
}

// The birthday letter has its three texts; the online setup has no backend address or
// key, so the game runs offline until one is configured.
TEST(ShippedData, BirthdayLetterAndOfflineOnlineSetup) {
    const Json letter = read_json("birthday.json");
    ASSERT_TRUE(letter.is_object());
    for (const char* key : {"to", "from", "letter"}) {
        ASSERT_TRUE(letter.contains(key) && letter[key].is_string()) << key;
        EXPECT_FALSE(letter[key].get<std::string>().empty()) << key;
    }
    const Json online = read_json("online.json");
    ASSERT_TRUE(online.is_object());
    EXPECT_EQ(online.value("supabase_url", std::string("x")), "");
    EXPECT_EQ(online.value("publishable_key", std::string("x")), "");
    ASSERT_TRUE(online.contains("send_hz") && online["send_hz"].is_number());
    EXPECT_GT(online["send_hz"].get<double>(), 0.0);
}
