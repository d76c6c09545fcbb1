/*
 * Checks how ProgressionConfig::from_dict turns a JSON document into a config, and which messages
 * it appends when the document breaks a rule. One valid record is parsed once and shared; the
 * tests read it as it stands or work on an edited copy, so a case states just the difference it is
 * about. Outcomes are judged in two ways: whether the returned value tests true, and what the
 * ErrorList holds, where both the wording and the order of messages count. Many expectations and
 * edge cases lean on numbers stored in progression.json, so a change there has to be matched here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/defs/progression_config.h"

using namespace virla;

namespace {

// Returns a const reference to the one shared document, so a test cannot alter what the next one
// sees. Code that wants a different document has to copy it first, as patched does.
const Json& fixture() {
    // The lambda runs once, on the first call, and its result lives until the program ends. If it
    // throws, the static stays uninitialised and the next call tries again, so a broken record
    // makes each test that needs it fail, not just the first.
    static const Json j = [] {
        std::ifstream in(std::string(VIRLA_FIXTURES_DIR) + "/records/progression.json");
        std::stringstream ss;
        // A file that could not be opened puts no characters into the stream. The empty text then
        // makes Json::parse throw, so a wrong directory shows up as a parse error and not as an
        // empty config.
        ss << in.rdbuf();
        return Json::parse(ss.str());
    }();
    return j;
}

// One change to the fixture: set the value at a JSON pointer, or remove the key when value is null.
struct Edit {
    // A JSON pointer with a leading slash. A number steps into a list, so "/upgrade/mult/3" is the
    // fourth entry of mult. The pointers here refer to string literals, and Edit owns neither of
    // them.
    const char* path;
    // A null pointer and the text "null" are different edits: the first leads to "falta el campo",
    // the second stores a JSON null and leads to "no puede ser null". A text value needs its own
    // quotes inside the literal, as in R"("dmg")".
    const char* value;  // JSON text; nullptr removes the key
};

// Builds a changed document for one case. Edits run in the order given, each on the result of the
// ones before it, and the shared document stays untouched because the work is done on a copy.
Json patched(const std::vector<Edit>& edits) {
    Json j = fixture();
    for (const Edit& e : edits) {
        Json::json_pointer ptr(e.path);
        if (e.value) {
            // Indexing a non-const Json by pointer creates an object key that is not there yet.
            // That is how the "unknown key" cases add entries such as "/extra", while an existing
            // key or list entry is simply overwritten.
            j[ptr] = Json::parse(e.value);
        } else {
            // Erasing needs the container, so the pointer is split: "/armor/per_def" becomes the
            // object at "/armor" and the key "per_def". back() yields a string, so this branch
            // removes object keys and not list entries. Removing a key that is absent changes
            // nothing and raises no error here.
            j[ptr.parent_pointer()].erase(ptr.back());
        }
    }
    return j;
}

// Formats the messages for a failure report. The line break comes before each message, so the list
// starts below the case name and an empty list adds nothing to the output.
std::string joined(const ErrorList& errors) {
    std::string out;
    for (const auto& e : errors) out += "\n  " + e;
    return out;
}

}  // namespace

// Reads the unedited record and pins values from its sections. The other tests depend on this one
// holding: if the record itself raised a message, the exact lists expected further down would be
// off as well.
TEST(ProgressionConfig, FixtureReadsWithoutMessages) {
    ErrorList errors;
    auto c = ProgressionConfig::from_dict(fixture(), errors);
    // ASSERT and not EXPECT, because the lines below dereference c. Stopping here also prints the
    // messages that explain why no config came back.
    ASSERT_TRUE(c) << joined(errors);
    EXPECT_TRUE(errors.empty()) << joined(errors);

    EXPECT_EQ(c->max_level, 40);
    // Reals are compared with EXPECT_DOUBLE_EQ, which allows a few units in the last place, since
    // decimals such as 1.6 have no exact binary form. Integer fields use plain equality.
    EXPECT_DOUBLE_EQ(c->xp_next_exponent, 1.6);
    EXPECT_EQ(c->stat_points_per_level, 5);
    EXPECT_DOUBLE_EQ(c->armor_per_def, 1.0);
    EXPECT_DOUBLE_EQ(c->dual_mult, 0.5);
    EXPECT_DOUBLE_EQ(c->rarity_mult.at("legendary"), 1.8);
    EXPECT_DOUBLE_EQ(c->rarity_value.at("magic"), 2.0);
    EXPECT_TRUE(c->tree_requirements_enabled);
    EXPECT_DOUBLE_EQ(c->dodge_time, 0.25);
    // The four difficulty bands must grow strictly, easy < even < hard < deadly. The checks here
    // pin the two outer ones, -5 and 6.
    EXPECT_EQ(c->difficulty_easy, -5);
    EXPECT_EQ(c->difficulty_deadly, 6);
    EXPECT_DOUBLE_EQ(c->day_cycle_seconds, 1440.0);
    // Weather ranges are kept as pairs of floats, hence the f suffixes. Exact equality works
    // because whole numbers of this size are held exactly in a float.
    EXPECT_EQ(c->weather_clear_seconds, std::make_pair(240.0f, 600.0f));
    EXPECT_EQ(c->weather_fog_seconds, std::make_pair(90.0f, 240.0f));
    EXPECT_DOUBLE_EQ(c->weather_fog_check_seconds, 60.0);
    EXPECT_DOUBLE_EQ(c->night_item_chance, 1.2);
    EXPECT_EQ(c->mobs_max_awake, 24);
    EXPECT_EQ(c->bosses_super_every, 5);
    EXPECT_EQ(c->mood_afraid_diff, -6);
    EXPECT_DOUBLE_EQ(c->block_guard_pass, 0.5);
    EXPECT_DOUBLE_EQ(c->block_arc_deg, 120.0);
    EXPECT_DOUBLE_EQ(c->attack_speed_max, 2.0);
    EXPECT_DOUBLE_EQ(c->path_attributes.at("axe").at("vit"), 1.4);
    EXPECT_DOUBLE_EQ(c->path_attributes.at("none").at("agi_speed"), 0.005);
    EXPECT_EQ(c->hybrid_paths, std::vector<std::string>{"staff"});
    EXPECT_DOUBLE_EQ(c->barrier_regen, 0.2);
    EXPECT_DOUBLE_EQ(c->party_radius, 40.0);
    EXPECT_DOUBLE_EQ(c->companion_teleport, 30.0);
    // The "talents" section of the document fills plain fields such as tree_requirements_enabled.
    // The talents pointer is something else, and it is still null after from_dict returns.
    EXPECT_EQ(c->talents, nullptr);

    EXPECT_EQ(c->upgrade_max, 9);
    // The list lengths follow from upgrade_max. With max 9, mult and req_level_add hold max + 1 =
    // 10 entries, while success and drop_weights hold max = 9. Changing max in the record
    // therefore means resizing all four lists.
    EXPECT_EQ(c->upgrade_mult.size(), 10u);
    EXPECT_EQ(c->upgrade_success.size(), 9u);
    EXPECT_EQ(c->upgrade_req_level_add, (std::vector<int64_t>{0, 0, 1, 1, 2, 2, 3, 4, 5, 6}));
    EXPECT_DOUBLE_EQ(c->upgrade_drop_weights.back(), 0.25);

    // Ranks are held through pointers in a map, so the entry is dereferenced into a reference.
    // at() throws on a missing rank, which fails the test instead of reading a rank that does not
    // exist.
    const auto& boss = *c->boss_ranks.at("boss");
    EXPECT_EQ(boss.level_bonus, 2);
    EXPECT_DOUBLE_EQ(boss.sight, 1.5);
    EXPECT_DOUBLE_EQ(boss.glow, 1.5);
    const auto& super = *c->boss_ranks.at("super");
    // The flag records that the document wrote a colour. The colour alone cannot show this,
    // because its default, opaque white, is also a value a document may write.
    EXPECT_TRUE(super.has_aura_color);
    EXPECT_EQ(super.aura_color, (DataColor{1.0f, 0.76f, 0.3f, 1.0f}));
    EXPECT_DOUBLE_EQ(super.spell_radius, 1.5);
    EXPECT_DOUBLE_EQ(super.beam, 24.0);

    // int64_t is spelled out because a pair made of plain ints would be a different type from the
    // stored one. The order is min, then max, and both must be whole numbers from 0 to 5.
    EXPECT_EQ(c->quality_counts.at("legendary"), std::make_pair(int64_t{3}, int64_t{5}));
    // The size is asserted before the entries are indexed, as operator[] on a vector does no
    // bounds check. The armor pool below gets the same guard before entry 8 is read.
    ASSERT_EQ(c->quality_weapon.size(), 10u);
    EXPECT_EQ(c->quality_weapon[0]->key, "dmg");
    EXPECT_DOUBLE_EQ(c->quality_weapon[1]->step, 0.005);
    // No slots means that the entry has no "slots" key. A written empty list cannot be the cause,
    // because the reader rejects it with "'slots' no puede estar vacía".
    EXPECT_TRUE(c->quality_weapon[0]->slots.empty());
    ASSERT_EQ(c->quality_armor.size(), 11u);
    EXPECT_EQ(c->quality_armor[8]->slots, (std::vector<std::string>{"feet", "back"}));

    EXPECT_DOUBLE_EQ(c->duel_seconds, 90.0);
    EXPECT_EQ(c->trait_fury_stacks, 5);
    EXPECT_DOUBLE_EQ(c->trait_fell_stun, 1.5);

    EXPECT_EQ(c->goose_waves, 5);
    EXPECT_EQ(c->goose_feather_count, 12);
    EXPECT_DOUBLE_EQ(c->goose_rage_every, 0.65);
    // The record has tiredness switched on, with values that differ from the defaults 0 and 1.0.
    // That difference is what lets the next test see the defaults come back once tired_after is
    // removed.
    EXPECT_EQ(c->goose_tired_after, 4);
    EXPECT_DOUBLE_EQ(c->goose_tired_damage, 1.5);

    EXPECT_EQ(c->sea_alive_per_player, 2);
    EXPECT_EQ(c->sea_points.at("kraken"), 25);
    EXPECT_EQ(c->sea_weights.size(), 3u);
    // The boss has points, 25, but no weight. Points and weights are thus separate tables that
    // need not list the same ids, and sea_boss may name an id that is absent from weights.
    EXPECT_EQ(c->sea_weights.count("kraken"), 0u);
    EXPECT_EQ(c->sea_boss, "kraken");
    EXPECT_EQ(c->sea_prize_gold, 150);
    EXPECT_EQ(c->sea_harpoon_item, "harpoon");
    EXPECT_DOUBLE_EQ(c->sea_harpoon_homing, 0.35);
}

// Removes optional sections and optional keys, then checks the value each field falls back to. A
// default can be told from a read value only where the two differ, so keep the values in the
// record away from the defaults.
TEST(ProgressionConfig, OptionalSectionsAndKeysKeepTheirDefaults) {
    // Two kinds of removal are mixed here: whole sections such as "/duel", and single keys inside
    // sections that must stay, such as "/armor/per_def". The super rank is replaced by an object
    // without its optional keys, which is shorter than removing them one by one.
    Json j = patched({{"/sea_hunt", nullptr}, {"/duel", nullptr}, {"/traits", nullptr},
                      {"/qualities", nullptr}, {"/armor/per_def", nullptr}, {"/damage/dual_mult", nullptr},
                      {"/block/per_def", nullptr}, {"/block/guard_pass", nullptr},
                      {"/path_attributes/axe", nullptr}, {"/goose/tired_after", nullptr},
                      {"/bosses/super", R"({"level_bonus": 4, "hp": 12, "dmg": 2, "armor": 2, "xp": 20,
                        "gold": 15, "scale": 2, "speed": 1, "sight": 2})"}});
    ErrorList errors;
    auto c = ProgressionConfig::from_dict(j, errors);
    ASSERT_TRUE(c) << joined(errors);

    // The record holds 1.0 for armor_per_def, 0.5 for dual_mult and 0.5 for block_guard_pass, so
    // 0.0, 0.0 and 1.0 here can come only from the defaults.
    EXPECT_DOUBLE_EQ(c->armor_per_def, 0.0);
    EXPECT_DOUBLE_EQ(c->dual_mult, 0.0);
    EXPECT_DOUBLE_EQ(c->block_per_def, 0.0);
    EXPECT_DOUBLE_EQ(c->block_guard_pass, 1.0);
    // A missing axe row leaves no empty row behind in the map. Not every row is optional, though:
    // leaving out "bow" is rejected with "falta el campo 'bow'".
    EXPECT_EQ(c->path_attributes.count("axe"), 0u);
    EXPECT_EQ(c->path_attributes.size(), 4u);

    // Tiredness is off even though tired_seconds and tired_damage are still written.
    EXPECT_EQ(c->goose_tired_after, 0);
    // tired_after acts as the switch for its group. Without it the other two keys are accepted but
    // their values are not used; with it both become required, as the "tired_after without its
    // group" case shows.
    EXPECT_DOUBLE_EQ(c->goose_tired_seconds, 0.0);
    EXPECT_DOUBLE_EQ(c->goose_tired_damage, 1.0);

    const auto& super = *c->boss_ranks.at("super");
    EXPECT_DOUBLE_EQ(super.spell_radius, 1.0);
    EXPECT_FALSE(super.has_aura_color);
    // Without a colour in the document the field still holds a usable value, opaque white, so code
    // that needs to know whether one was written must look at has_aura_color.
    EXPECT_EQ(super.aura_color, (DataColor{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_DOUBLE_EQ(super.glow, 1.0);
    EXPECT_DOUBLE_EQ(super.sheen, 0.0);
    EXPECT_DOUBLE_EQ(super.beam, 0.0);

    // A missing duel section gives working values and not zeros: 60 seconds, a countdown of 3 and
    // half damage. The sea hunt fields below behave differently and fall back to zero or empty.
    EXPECT_DOUBLE_EQ(c->duel_seconds, 60.0);
    EXPECT_DOUBLE_EQ(c->duel_countdown, 3.0);
    EXPECT_DOUBLE_EQ(c->duel_damage_mult, 0.5);

    EXPECT_DOUBLE_EQ(c->trait_far_shot_max, 0.0);
    // Zero stacks can come only from the default. A document that writes fury_stacks as 0 is
    // rejected, because a written value has to be at least 1.
    EXPECT_EQ(c->trait_fury_stacks, 0);
    EXPECT_DOUBLE_EQ(c->trait_fury_speed, 0.0);
    EXPECT_DOUBLE_EQ(c->trait_fury_steal, 0.0);
    EXPECT_DOUBLE_EQ(c->trait_fury_decay, 0.0);
    EXPECT_DOUBLE_EQ(c->trait_fell_mult, 1.0);
    EXPECT_DOUBLE_EQ(c->trait_fell_slow, 1.0);
    EXPECT_DOUBLE_EQ(c->trait_fell_stun, 0.0);

    EXPECT_TRUE(c->quality_counts.empty());
    EXPECT_TRUE(c->quality_weapon.empty());
    EXPECT_TRUE(c->quality_armor.empty());

    EXPECT_DOUBLE_EQ(c->sea_round_seconds, 0.0);
    // These zeros and empty texts mark a missing section. A document cannot write them itself:
    // alive must be at least 1, round_seconds at least 30, and boss must not be empty.
    EXPECT_EQ(c->sea_alive, 0);
    EXPECT_TRUE(c->sea_points.empty());
    EXPECT_TRUE(c->sea_weights.empty());
    EXPECT_EQ(c->sea_boss, "");
    EXPECT_EQ(c->sea_prize_jewel, "");
    EXPECT_EQ(c->sea_harpoon_item, "");
    EXPECT_DOUBLE_EQ(c->sea_harpoon_range, 0.0);
}

// An empty section takes a different path from a missing one, since it is present and gets read,
// yet it must end in the same defaults. It also shows that no single key of duel or traits is
// required, whereas a sea_hunt section that is present must carry keys such as pvp_steal.
TEST(ProgressionConfig, EmptyOptionalSectionsKeepDefaults) {
    ErrorList errors;
    auto c = ProgressionConfig::from_dict(patched({{"/duel", "{}"}, {"/traits", "{}"}}), errors);
    ASSERT_TRUE(c) << joined(errors);
    EXPECT_DOUBLE_EQ(c->duel_seconds, 60.0);
    EXPECT_DOUBLE_EQ(c->duel_damage_mult, 0.5);
    EXPECT_DOUBLE_EQ(c->trait_fell_mult, 1.0);
    EXPECT_EQ(c->trait_fury_stacks, 0);
}

// Edits that must still read without a message.
TEST(ProgressionConfig, AcceptedEdgeValues) {
    struct Case {
        // Printed when a check fails. All rows run inside one test, so the name is the only thing
        // that tells which row broke.
        const char* name;
        std::vector<Edit> edits;
    };
    // Bounds are inclusive and equal ends are allowed. Some rows move one end and rely on the
    // record for the other: max_awake 60 meets max_alive, and pass_min 0.35 meets pass. A number
    // written as 40.0 counts as whole because it has no fraction. In the upgrade rows max 3 needs
    // lists of 4, 3, 4 and 3 entries, and max 0 needs 1, 0, 1 and 0, so empty lists are valid
    // there.
    const std::vector<Case> cases = {
        {"max_level written as a float", {{"/max_level", "40.0"}}},
        {"equal mob factors", {{"/xp/mob_factor_min", "1.2"}, {"/xp/mob_factor_max", "1.2"}}},
        {"crit_base at its top", {{"/damage/crit_base", "1.0"}}},
        {"equal unarmed ends", {{"/damage/unarmed_min", "3"}}},
        {"equal pass and pass_min", {{"/block/pass_min", "0.35"}}},
        {"max_awake equal to max_alive", {{"/mobs/max_awake", "60"}}},
        {"weather pair of equal ends at the bound", {{"/world/weather/rain_seconds", "[1, 1]"}}},
        {"upgrade with max 3",
         {{"/upgrade", R"({"max": 3, "mult": [1, 1.1, 1.2, 1.3], "success": [1, 0.5, 0.25],
                          "req_level_add": [0, 1, 2, 3], "drop_weights": [3, 2, 1]})"}}},
        {"upgrade with max 0",
         {{"/upgrade", R"({"max": 0, "mult": [1], "success": [], "req_level_add": [0], "drop_weights": []})"}}},
        {"quality counts at the limits", {{"/qualities/count/legendary", "[0, 5]"}, {"/qualities/count/common", "[0.0, 0.0]"}}},
        {"same quality key in both pools", {{"/qualities/armor/0/key", R"("dmg")"}}},
        {"aura colour of whole numbers", {{"/bosses/boss/aura_color", "[1, 0, 0, 1]"}}},
        {"goose without tiredness", {{"/goose/tired_after", nullptr}, {"/goose/tired_seconds", nullptr},
                                     {"/goose/tired_damage", nullptr}}},
        {"sea hunt points of zero", {{"/sea_hunt/points/medusa", "0"}}},
        {"sea hunt ids outside the mob data", {{"/sea_hunt/weights", R"({"nadie": 1})"}}},
    };
    for (const auto& tc : cases) {
        // A fresh list for each row. from_dict appends, so a shared list would carry the messages
        // of one failing row into the check of the next.
        ErrorList errors;
        auto c = ProgressionConfig::from_dict(patched(tc.edits), errors);
        // EXPECT lets the loop go on after a failure, so one run reports all broken rows. Nothing
        // below dereferences c, so there is no need to stop.
        EXPECT_TRUE(c) << tc.name << joined(errors);
        EXPECT_TRUE(errors.empty()) << tc.name << joined(errors);
    }
}

// One fault or a few, and the exact messages in the order they are raised.
TEST(ProgressionConfig, RejectsWithExactMessages) {
    struct Case {
        const char* name;
        // Some rows need extra edits to silence side effects. With upgrade max -1, mult and
        // req_level_add should hold -1 + 1 = 0 entries, so emptying them satisfies their length
        // check and leaves messages only for max, success and drop_weights.
        std::vector<Edit> edits;
        // Full texts in the order raised. Real bounds and values print with a decimal part, so a
        // written 5 shows as "5.0" and an open upper end as "inf", while integer fields print
        // plain numbers such as "(vale 0)".
        std::vector<std::string> messages;
    };
    // How far one mistake spreads is part of what is pinned. A missing section is reported once,
    // not once for each of its keys, and max_alive 0 gives its bound but no complaint about
    // max_awake. A missing mult, however, also fails its length check, while a missing success
    // with max 0 does not, since zero entries are wanted. At the top of the 64-bit range the
    // wanted length max + 1 is 9223372036854775808, which no int64_t can hold, so that sum must
    // not be done in signed 64-bit arithmetic.
    const std::vector<Case> cases = {
        // top level
        {"missing party", {{"/party", nullptr}}, {"progression: falta el campo 'party'"}},
        {"unknown top key", {{"/extra", "1"}}, {"progression: campo desconocido 'extra'"}},
        {"max_level 0", {{"/max_level", "0"}}, {"progression: 'max_level' tiene que ser >= 1 (vale 0)"}},
        {"max_level with a fraction", {{"/max_level", "40.5"}},
         {"progression: 'max_level' tiene que ser un número entero"}},
        {"max_level beyond 64 bits", {{"/max_level", "1e20"}},
         {"progression: 'max_level' tiene que ser un número entero"}},
        {"section null", {{"/difficulty", "null"}}, {"progression: 'difficulty' no puede ser null"}},
        {"section not an object", {{"/difficulty", "[]"}}, {"progression: 'difficulty' tiene que ser un objeto"}},
        {"missing section reports once", {{"/difficulty", nullptr}}, {"progression: falta el campo 'difficulty'"}},
        {"null optional section", {{"/duel", "null"}}, {"progression: 'duel' no puede ser null"}},

        // growth and combat
        {"unknown key in xp", {{"/xp/extra", "1"}}, {"progression.xp: campo desconocido 'extra'"}},
        {"mob factors crossed", {{"/xp/mob_factor_min", "1.5"}, {"/xp/mob_factor_max", "1.2"}},
         {"progression.xp: mob_factor_min no puede ser mayor que mob_factor_max"}},
        {"death penalty above 1", {{"/xp/death_penalty", "1.5"}},
         {"progression.xp: 'death_penalty' tiene que estar entre 0.0 y 1.0 (vale 1.5)"}},
        {"attribute base negative", {{"/attributes/base", "-1"}},
         {"progression.attributes: 'base' tiene que ser >= 0 (vale -1)"}},
        {"hp base below 1", {{"/hp/base", "0.5"}}, {"progression.hp: 'base' tiene que estar entre 1.0 y inf (vale 0.5)"}},
        {"mp per_ene a text", {{"/mp/per_ene", R"("5")"}}, {"progression.mp: 'per_ene' tiene que ser un número"}},
        {"armor per_def negative", {{"/armor/per_def", "-1"}},
         {"progression.armor: 'per_def' tiene que estar entre 0.0 y inf (vale -1.0)"}},
        {"crit_max above 1", {{"/damage/crit_max", "1.2"}},
         {"progression.damage: 'crit_max' tiene que estar entre 0.0 y 1.0 (vale 1.2)"}},
        {"dual_mult above 2", {{"/damage/dual_mult", "2.5"}},
         {"progression.damage: 'dual_mult' tiene que estar entre 0.0 y 2.0 (vale 2.5)"}},
        {"unarmed ends crossed", {{"/damage/unarmed_min", "4"}},
         {"progression.damage: unarmed_min no puede ser mayor que unarmed_max"}},
        {"armor constant missing", {{"/mitigation/armor_constant", nullptr}},
         {"progression.mitigation: falta el campo 'armor_constant'"}},
        {"rarity missing", {{"/rarity_mult/rare", nullptr}}, {"progression.rarity_mult: falta el campo 'rare'"}},
        {"rarity unknown", {{"/rarity_mult/epic", "2"}}, {"progression.rarity_mult: campo desconocido 'epic'"}},
        {"rarity value missing", {{"/economy/rarity_value/magic", nullptr}},
         {"progression.economy.rarity_value: falta el campo 'magic'"}},
        {"sell ratio above 1", {{"/economy/sell_ratio", "1.1"}},
         {"progression.economy: 'sell_ratio' tiene que estar entre 0.0 y 1.0 (vale 1.1)"}},
        {"tree requirements not a boolean", {{"/talents/tree_requirements_enabled", "1"}},
         {"progression.talents: 'tree_requirements_enabled' tiene que ser true o false"}},
        {"burn seconds below 1", {{"/talents/burn_seconds", "0.5"}},
         {"progression.talents: 'burn_seconds' tiene que estar entre 1.0 y 30.0 (vale 0.5)"}},
        {"dodge time too short", {{"/player/dodge_time", "0.01"}},
         {"progression.player: 'dodge_time' tiene que estar entre 0.05 y inf (vale 0.01)"}},
        {"bands not growing", {{"/difficulty/easy", "-5"}, {"/difficulty/even", "-2"}, {"/difficulty/hard", "-2"},
                               {"/difficulty/deadly", "4"}},
         {"progression.difficulty: las bandas tienen que crecer: easy < even < hard < deadly"}},
        {"band below -1000", {{"/difficulty/easy", "-1001"}},
         {"progression.difficulty: 'easy' tiene que ser >= -1000 (vale -1001)"}},
        {"path row missing", {{"/path_attributes/bow", nullptr}},
         {"progression.path_attributes: falta el campo 'bow'"}},
        {"path row key unknown and out of range", {{"/path_attributes/staff/str", "1"}, {"/path_attributes/staff/agi_speed", "2"}},
         {"progression.path_attributes.staff: campo desconocido 'str'",
          "progression.path_attributes.staff: 'agi_speed' tiene que estar entre 0.0 y 1.0 (vale 2.0)"}},
        {"speed_max below 1", {{"/path_attributes/speed_max", "0.5"}},
         {"progression.path_attributes: 'speed_max' tiene que estar entre 1.0 y 5.0 (vale 0.5)"}},
        {"hybrid paths empty", {{"/hybrid/paths", "[]"}}, {"progression.hybrid: 'paths' no puede estar vacía"}},
        {"hybrid paths with an empty text", {{"/hybrid/paths", R"(["staff", ""])"}},
         {"progression.hybrid: 'paths' tiene que ser una lista de textos no vacíos"}},
        {"barrier delay too long", {{"/barrier/delay", "121"}},
         {"progression.barrier: 'delay' tiene que estar entre 0.0 y 120.0 (vale 121.0)"}},
        {"party bonus negative", {{"/party/bonus", "-0.1"}},
         {"progression.party: 'bonus' tiene que estar entre 0.0 y inf (vale -0.1)"}},

        // world
        {"weather missing", {{"/world/weather", nullptr}}, {"progression.world: falta el campo 'weather'"}},
        {"weather pair crossed", {{"/world/weather/clear_seconds", "[30, 10]"}},
         {"progression.world.weather: 'clear_seconds' tiene que cumplir 1.0 <= min <= max (vale [30.0, 10.0])"}},
        {"weather pair below 1", {{"/world/weather/fog_seconds", "[0.5, 10]"}},
         {"progression.world.weather: 'fog_seconds' tiene que cumplir 1.0 <= min <= max (vale [0.5, 10.0])"}},
        {"weather pair of one number", {{"/world/weather/rain_seconds", "[30]"}},
         {"progression.world.weather: 'rain_seconds' tiene que ser una lista [min, max]"}},
        {"weather chance above 1", {{"/world/weather/rain_chance", "1.5"}},
         {"progression.world.weather: 'rain_chance' tiene que estar entre 0.0 y 1.0 (vale 1.5)"}},
        {"weather transition too short", {{"/world/weather/transition_seconds", "0.05"}},
         {"progression.world.weather: 'transition_seconds' tiene que estar entre 0.1 y inf (vale 0.05)"}},
        {"fog check too short", {{"/world/weather/fog_check_seconds", "0.5"}},
         {"progression.world.weather: 'fog_check_seconds' tiene que estar entre 1.0 y inf (vale 0.5)"}},
        {"weather unknown key", {{"/world/weather/snow_seconds", "[1, 2]"}},
         {"progression.world.weather: campo desconocido 'snow_seconds'"}},
        {"day too short", {{"/world/day_cycle_seconds", "5"}},
         {"progression.world: 'day_cycle_seconds' tiene que estar entre 10.0 y inf (vale 5.0)"}},
        {"night factor too low", {{"/night/gold", "0"}},
         {"progression.night: 'gold' tiene que estar entre 0.1 y inf (vale 0.0)"}},

        // mobs and bosses
        {"awake above alive", {{"/mobs/max_awake", "61"}},
         {"progression.mobs: max_awake no puede ser mayor que max_alive"}},
        {"alive 0 gives only its bound", {{"/mobs/max_alive", "0"}},
         {"progression.mobs: 'max_alive' tiene que ser >= 1 (vale 0)"}},
        {"aura colour of three", {{"/bosses/boss/aura_color", "[1, 0.5, 0]"}},
         {"progression.bosses.boss: 'aura_color' tiene que ser [r, g, b, a] entre 0 y 1"}},
        {"aura colour above 1", {{"/bosses/super/aura_color", "[1, 1, 1, 1.5]"}},
         {"progression.bosses.super: 'aura_color' tiene que ser [r, g, b, a] entre 0 y 1"}},
        {"aura colour not a list", {{"/bosses/boss/aura_color", R"("red")"}},
         {"progression.bosses.boss: 'aura_color' tiene que ser una lista",
          "progression.bosses.boss: 'aura_color' tiene que ser [r, g, b, a] entre 0 y 1"}},
        {"rank missing", {{"/bosses/super", nullptr}}, {"progression.bosses: falta el campo 'super'"}},
        {"rank unknown key", {{"/bosses/boss/color", "1"}}, {"progression.bosses.boss: campo desconocido 'color'"}},
        {"rank glow too strong", {{"/bosses/boss/glow", "5"}},
         {"progression.bosses.boss: 'glow' tiene que estar entre 0.0 y 4.0 (vale 5.0)"}},
        {"rank factor too low", {{"/bosses/super/hp", "0"}},
         {"progression.bosses.super: 'hp' tiene que estar entre 0.1 y inf (vale 0.0)"}},
        {"every 0", {{"/bosses/every", "0"}}, {"progression.bosses: 'every' tiene que ser >= 1 (vale 0)"}},
        {"mood pack max negative", {{"/mood/pack_max", "-1"}},
         {"progression.mood: 'pack_max' tiene que ser >= 0 (vale -1)"}},

        // upgrade
        {"mult holding a text", {{"/upgrade/mult/3", R"("x")"}},
         {"progression.upgrade: 'mult' tiene que ser una lista de 10 números"}},
        {"success too short", {{"/upgrade/success", "[0.9, 0.8]"}},
         {"progression.upgrade: 'success' tiene que ser una lista de 9 números"}},
        {"success of 0", {{"/upgrade/success/0", "0"}}, {"progression.upgrade: 'success' va de 0 (sin incluir) a 1"}},
        {"success above 1", {{"/upgrade/success/0", "1.01"}}, {"progression.upgrade: 'success' va de 0 (sin incluir) a 1"}},
        {"mult of 0 and below", {{"/upgrade/mult/0", "0"}, {"/upgrade/mult/1", "-1"}},
         {"progression.upgrade: 'mult' tiene que ser positivo", "progression.upgrade: 'mult' tiene que ser positivo"}},
        {"req_level_add with a fraction", {{"/upgrade/req_level_add/2", "1.5"}},
         {"progression.upgrade: 'req_level_add' tiene que ser un entero >= 0"}},
        {"req_level_add negative", {{"/upgrade/req_level_add/2", "-1"}},
         {"progression.upgrade: 'req_level_add' tiene que ser un entero >= 0"}},
        {"drop weight of 0", {{"/upgrade/drop_weights/8", "0"}},
         {"progression.upgrade: 'drop_weights' tiene que ser positivo"}},
        {"list missing besides its length", {{"/upgrade/mult", nullptr}},
         {"progression.upgrade: falta el campo 'mult'",
          "progression.upgrade: 'mult' tiene que ser una lista de 10 números"}},
        {"max 0 without success", {{"/upgrade", R"({"max": 0, "mult": [1], "req_level_add": [0], "drop_weights": []})"}},
         {"progression.upgrade: falta el campo 'success'"}},
        {"max negative", {{"/upgrade/max", "-1"}, {"/upgrade/mult", "[]"}, {"/upgrade/req_level_add", "[]"}},
         {"progression.upgrade: 'max' tiene que ser >= 0 (vale -1)",
          "progression.upgrade: 'success' tiene que ser una lista de -1 números",
          "progression.upgrade: 'drop_weights' tiene que ser una lista de -1 números"}},
        {"max at the top of the 64-bit range", {{"/upgrade/max", "9223372036854775807"}},
         {"progression.upgrade: 'mult' tiene que ser una lista de 9223372036854775808 números",
          "progression.upgrade: 'success' tiene que ser una lista de 9223372036854775807 números",
          "progression.upgrade: 'req_level_add' tiene que ser una lista de 9223372036854775808 números",
          "progression.upgrade: 'drop_weights' tiene que ser una lista de 9223372036854775807 números"}},
        {"max at the bottom of the 64-bit range", {{"/upgrade/max", "-9223372036854775808"}},
         {"progression.upgrade: 'max' tiene que ser >= 0 (vale -9223372036854775808)",
          "progression.upgrade: 'mult' tiene que ser una lista de -9223372036854775807 números",
          "progression.upgrade: 'success' tiene que ser una lista de -9223372036854775808 números",
          "progression.upgrade: 'req_level_add' tiene que ser una lista de -9223372036854775807 números",
          "progression.upgrade: 'drop_weights' tiene que ser una lista de -9223372036854775808 números"}},

        // qualities
        {"count above 5", {{"/qualities/count/magic", "[1, 6]"}},
         {"progression.qualities.count: 'magic' tiene que ser [min, max] enteros de 0 a 5"}},
        {"count with a fraction", {{"/qualities/count/magic", "[2.5, 3]"}},
         {"progression.qualities.count: 'magic' tiene que ser [min, max] enteros de 0 a 5"}},
        {"count crossed", {{"/qualities/count/magic", "[3, 1]"}},
         {"progression.qualities.count: 'magic' tiene que cumplir 0.0 <= min <= max (vale [3.0, 1.0])"}},
        {"count rarity missing", {{"/qualities/count/rare", nullptr}},
         {"progression.qualities.count: falta el campo 'rare'"}},
        {"quality entry that is a number", {{"/qualities/weapon/0", "7"}},
         {"progression.qualities.weapon[0]: falta el campo 'key'", "progression.qualities.weapon[0]: falta el campo 'min'",
          "progression.qualities.weapon[0]: falta el campo 'max'", "progression.qualities.weapon[0]: falta el campo 'step'",
          "progression.qualities.weapon[0]: cualidad '' desconocida (Qualities.EFFECTS)"}},
        {"quality twice in a pool", {{"/qualities/weapon/1/key", R"("dmg")"}},
         {"progression.qualities.weapon[1]: 'dmg' ya está en la lista"}},
        {"quality key unknown", {{"/qualities/armor/2/key", R"("speed")"}},
         {"progression.qualities.armor[2]: cualidad 'speed' desconocida (Qualities.EFFECTS)"}},
        {"quality min above max", {{"/qualities/armor/4/min", "7"}},
         {"progression.qualities.armor[4]: 'min' no puede ser mayor que 'max'"}},
        {"quality step too small", {{"/qualities/armor/4/step", "0"}},
         {"progression.qualities.armor[4]: 'step' tiene que estar entre 0.001 y inf (vale 0.0)"}},
        {"quality slots empty", {{"/qualities/armor/8/slots", "[]"}},
         {"progression.qualities.armor[8]: 'slots' no puede estar vacía"}},
        {"quality slots outside the equipment", {{"/qualities/armor/8/slots", R"(["feet", "tail", "consumable"])"}},
         {"progression.qualities.armor[8]: ranura 'tail' desconocida",
          "progression.qualities.armor[8]: ranura 'consumable' desconocida"}},
        {"quality unknown key", {{"/qualities/weapon/2/weight", "1"}},
         {"progression.qualities.weapon[2]: campo desconocido 'weight'"}},
        {"quality pool not a list", {{"/qualities/armor", "{}"}},
         {"progression.qualities: 'armor' tiene que ser una lista"}},
        {"qualities without weapon", {{"/qualities/weapon", nullptr}},
         {"progression.qualities: falta el campo 'weapon'"}},

        // block and companion
        {"pass_min above pass", {{"/block/pass_min", "0.5"}},
         {"progression.block: pass_min no puede ser mayor que pass"}},
        {"block arc beyond a turn", {{"/block/arc_deg", "361"}},
         {"progression.block: 'arc_deg' tiene que estar entre 0.0 y 360.0 (vale 361.0)"}},
        {"guard pass above 1", {{"/block/guard_pass", "1.5"}},
         {"progression.block: 'guard_pass' tiene que estar entre 0.0 y 1.0 (vale 1.5)"}},
        {"companion sight too short", {{"/companion/sight", "0.5"}},
         {"progression.companion: 'sight' tiene que estar entre 1.0 y 100.0 (vale 0.5)"}},
        {"companion teleport too far", {{"/companion/teleport", "250"}},
         {"progression.companion: 'teleport' tiene que estar entre 1.0 y 200.0 (vale 250.0)"}},

        // goose
        {"goose missing", {{"/goose", nullptr}}, {"progression: falta el campo 'goose'"}},
        {"goose unknown key", {{"/goose/quack", "1"}}, {"progression.goose: campo desconocido 'quack'"}},
        {"goose time limit too short", {{"/goose/time_limit", "5"}},
         {"progression.goose: 'time_limit' tiene que estar entre 10.0 y 3600.0 (vale 5.0)"}},
        {"goose waves 0", {{"/goose/waves", "0"}}, {"progression.goose: 'waves' tiene que ser >= 1 (vale 0)"}},
        {"goose rage factor too low", {{"/goose/rage_every", "0.05"}},
         {"progression.goose: 'rage_every' tiene que estar entre 0.1 y 1.0 (vale 0.05)"}},
        {"tired_after without its group", {{"/goose/tired_seconds", nullptr}, {"/goose/tired_damage", nullptr}},
         {"progression.goose: falta el campo 'tired_seconds'", "progression.goose: falta el campo 'tired_damage'"}},
        {"tired damage below 1", {{"/goose/tired_damage", "0.5"}},
         {"progression.goose: 'tired_damage' tiene que estar entre 1.0 y 10.0 (vale 0.5)"}},

        // duel and traits
        {"duel too short", {{"/duel/seconds", "4"}},
         {"progression.duel: 'seconds' tiene que estar entre 5.0 y 600.0 (vale 4.0)"}},
        {"duel damage too high", {{"/duel/damage_mult", "6"}},
         {"progression.duel: 'damage_mult' tiene que estar entre 0.0 y 5.0 (vale 6.0)"}},
        {"duel unknown key", {{"/duel/rounds", "3"}}, {"progression.duel: campo desconocido 'rounds'"}},
        {"fury stacks 0", {{"/traits/fury_stacks", "0"}},
         {"progression.traits: 'fury_stacks' tiene que ser >= 1 (vale 0)"}},
        {"fell mult below 1", {{"/traits/fell_mult", "0.5"}},
         {"progression.traits: 'fell_mult' tiene que estar entre 1.0 y 10.0 (vale 0.5)"}},

        // sea hunt
        {"weights empty", {{"/sea_hunt/weights", "{}"}}, {"progression.sea_hunt: 'weights' no puede estar vacío"}},
        {"weights not an object", {{"/sea_hunt/weights", "[1]"}},
         {"progression.sea_hunt: 'weights' tiene que ser un objeto"}},
        {"weight of 0", {{"/sea_hunt/weights/medusa", "0"}},
         {"progression.sea_hunt.weights: 'medusa' tiene que ser >= 1 (vale 0)"}},
        {"points negative and fractional", {{"/sea_hunt/points/medusa", "-1"}, {"/sea_hunt/points/kraken", "2.5"}},
         {"progression.sea_hunt.points: 'medusa' tiene que ser >= 0 (vale -1)",
          "progression.sea_hunt.points: 'kraken' tiene que ser un número entero"}},
        {"harpoon missing", {{"/sea_hunt/harpoon", nullptr}}, {"progression.sea_hunt: falta el campo 'harpoon'"}},
        {"harpoon radius too wide", {{"/sea_hunt/harpoon/radius", "5"}},
         {"progression.sea_hunt.harpoon: 'radius' tiene que estar entre 0.05 y 3.0 (vale 5.0)"}},
        {"harpoon item empty", {{"/sea_hunt/harpoon/item", R"("")"}},
         {"progression.sea_hunt.harpoon: 'item' no puede estar vacío"}},
        {"harpoon unknown key", {{"/sea_hunt/harpoon/ammo", "3"}},
         {"progression.sea_hunt.harpoon: campo desconocido 'ammo'"}},
        {"sea boss empty", {{"/sea_hunt/boss", R"("")"}}, {"progression.sea_hunt: 'boss' no puede estar vacío"}},
        {"sea round too short", {{"/sea_hunt/round_seconds", "20"}},
         {"progression.sea_hunt: 'round_seconds' tiene que estar entre 30.0 y inf (vale 20.0)"}},
        {"sea key missing", {{"/sea_hunt/pvp_steal", nullptr}}, {"progression.sea_hunt: falta el campo 'pvp_steal'"}},
        {"sea unknown key", {{"/sea_hunt/fish", "1"}}, {"progression.sea_hunt: campo desconocido 'fish'"}},
    };
    for (const auto& tc : cases) {
        ErrorList errors;
        auto c = ProgressionConfig::from_dict(patched(tc.edits), errors);
        // Any message of its own makes from_dict return a value that tests false, even for a small
        // mistake such as an unknown key. There is no partly valid config.
        EXPECT_FALSE(c) << tc.name;
        // Compares the whole list, so an extra, missing or reordered message fails as much as a
        // wrong word. The accented Spanish letters take part in the comparison too, which ties the
        // encoding of this source to that of the reader.
        EXPECT_EQ(errors, tc.messages) << tc.name << joined(errors);
    }
}

// Puts one mistake in each of many places and expects one message for each. The edits are listed
// mostly backwards, and the last two, "/sea_hunt/alive" and "/aaa", yield the last and the first
// message, so a result in edit order could not pass.
TEST(ProgressionConfig, MessagesFollowTheReadingOrder) {
    // Sections are read in their own order (bosses before mood before upgrade, traits before
    // duel, ...), not in the order of the file's keys; inside a section unknown keys come
    // first, then the keys in table order, then the checks between keys.
    Json j = patched({
        {"/companion", nullptr},
        {"/goose/waves", "0"},
        {"/duel/seconds", "1"},
        {"/traits/fury_stacks", "0"},
        {"/barrier", nullptr},
        {"/hybrid", nullptr},
        {"/block/pass_min", "0.9"},
        {"/qualities/count/common", "[0, 9]"},
        {"/upgrade/success/0", "0"},
        {"/mood", nullptr},
        {"/bosses/every", "0"},
        {"/xp/mob_factor_min", "2"},
        {"/xp/death_penalty", "2"},
        {"/xp/zzz", "1"},
        {"/max_level", "0"},
        {"/sea_hunt/alive", "0"},
        {"/aaa", "1"},
    });
    ErrorList errors;
    // Reading has to carry on after a mistake, otherwise the list would end at its first message.
    // The returned config is of no interest here, only that none is given.
    EXPECT_FALSE(ProgressionConfig::from_dict(j, errors));
    // The xp lines show the three stages within a section: the unknown key zzz, then death_penalty
    // out of range, then mob_factor_min 2 against mob_factor_max. A missing section is reported at
    // its own turn, so 'mood' stands between bosses and upgrade and is not gathered with the other
    // missing ones.
    const std::vector<std::string> expected = {
        "progression: campo desconocido 'aaa'",
        "progression: 'max_level' tiene que ser >= 1 (vale 0)",
        "progression.xp: campo desconocido 'zzz'",
        "progression.xp: 'death_penalty' tiene que estar entre 0.0 y 1.0 (vale 2.0)",
        "progression.xp: mob_factor_min no puede ser mayor que mob_factor_max",
        "progression.bosses: 'every' tiene que ser >= 1 (vale 0)",
        "progression: falta el campo 'mood'",
        "progression.upgrade: 'success' va de 0 (sin incluir) a 1",
        "progression.qualities.count: 'common' tiene que ser [min, max] enteros de 0 a 5",
        "progression.block: pass_min no puede ser mayor que pass",
        "progression: falta el campo 'hybrid'",
        "progression: falta el campo 'barrier'",
        "progression.traits: 'fury_stacks' tiene que ser >= 1 (vale 0)",
        "progression.duel: 'seconds' tiene que estar entre 5.0 y 600.0 (vale 1.0)",
        "progression.goose: 'waves' tiene que ser >= 1 (vale 0)",
        "progression: falta el campo 'companion'",
        "progression.sea_hunt: 'alive' tiene que ser >= 1 (vale 0)",
    };
    EXPECT_EQ(errors, expected) << joined(errors);
}

// One ErrorList can be handed through several reads. from_dict adds to the end and decides success
// by the messages it added itself, so a caller must not take a non-empty list as proof that this
// config failed.
TEST(ProgressionConfig, KeepsEarlierMessagesAndJudgesOnlyItsOwn) {
    // A message left by some earlier reader. Were success judged by an empty list, the valid
    // record below would be refused because of it.
    ErrorList errors = {"items.json: item 'x': falta el campo 'name'"};
    auto c = ProgressionConfig::from_dict(fixture(), errors);
    EXPECT_TRUE(c);
    EXPECT_EQ(errors.size(), 1u);

    // The same list goes in again without being cleared. It now holds the old message plus one for
    // the missing party, so the size goes from 1 to 2.
    auto bad = ProgressionConfig::from_dict(patched({{"/party", nullptr}}), errors);
    EXPECT_FALSE(bad);
    // Stops the test if the count is off, so that errors[0] below is not read from a list that may
    // be empty.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "items.json: item 'x': falta el campo 'name'");
}

// Pins which top-level entries are required. The keys qualities, traits, duel and sea_hunt are not
// in the list, because a document may leave them out without a message.
TEST(ProgressionConfig, EmptyObjectReportsEveryRequiredSection) {
    ErrorList errors;
    // Json::object() is an empty object, whereas a default-built Json would be null and so a
    // different input.
    EXPECT_FALSE(ProgressionConfig::from_dict(Json::object(), errors));
    std::vector<std::string> expected;
    // The keys stand in reading order, which the comparison below enforces. A new required section
    // has to be added at the position where from_dict reads it, not at the end; a new optional one
    // does not belong here at all.
    for (const char* key : {"max_level", "xp", "attributes", "hp", "mp", "armor", "damage", "mitigation",
                            "mob_growth", "rarity_mult", "talents", "player", "difficulty", "economy", "world",
                            "night", "mobs", "bosses", "mood", "upgrade", "block", "path_attributes", "hybrid",
                            "barrier", "party", "goose", "companion"})
        expected.push_back(std::string("progression: falta el campo '") + key + "'");
    EXPECT_EQ(errors, expected) << joined(errors);
}
