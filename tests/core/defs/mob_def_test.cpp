/*
 * Checks how a mob species is read from JSON and what the resulting object computes from its
 * fields. The reading tests patch one valid melee record, optionally turn it into a ranged one
 * first, and pass it to from_dict, which gives either a mob and no messages or null and an exact,
 * ordered list of them. The last tests work on the object itself: boss names and loot by rank,
 * text fields looked up by name, and health, damage, armor, speed and experience scaled by level
 * and night. Those scaled values take their factors from a ProgressionConfig filled in by the
 * test, so they do not depend on any data file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/json_fixtures.h"
#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"

using namespace virla;

namespace {

// A valid melee species; each case patches it.
const char* BASE = R"({"id": "zorro", "name": "Zorro", "hp_base": 30, "dmg_base": 5, "armor_base": 1,
    "base_xp": 10, "detection_radius": 8, "leash_distance": 20, "move_speed": 3,
    "attack_range": 1.5, "attack_cooldown": 1.2, "level_range": [2, 4], "behavior": "melee",
    "staggerable": true, "respawn_seconds": [10, 20], "loot_table": "zorro",
    "model": {"scene": "res://assets/mobs/zorro.glb", "scale": 1,
              "anims": {"idle": "i", "walk": "w", "run": "r", "attack": "a", "hit": "h", "death": "d"}}})";

// The smallest patch that makes the base a valid ranged mob: such a mob needs both numbers above
// 0, while a melee one may not carry them.
const char* RANGED = R"({"behavior": "ranged", "projectile_speed": 10, "preferred_distance": 6})";

// The base with patches applied in order.
Json mob_json(const char* patch, const char* first = "{}") {
    Json j = Json::parse(BASE);
    // The order matters: a case that deletes projectile_speed works on what RANGED has just added.
    // Applied the other way round, RANGED would put the key back and the fault would vanish.
    virla::test_support::apply_patch(j, Json::parse(first));
    virla::test_support::apply_patch(j, Json::parse(patch));
    return j;
}

// Reads a record that must be accepted, with the same two patches as mob_json. Its checks do not
// stop the calling test, so the result can be null after a failure.
std::shared_ptr<MobDef> read_ok(const char* patch, const char* first = "{}") {
    ErrorList errors;
    auto m = MobDef::from_dict(mob_json(patch, first), errors);
    EXPECT_TRUE(errors.empty()) << patch << "\n" << (errors.empty() ? "" : errors[0]);
    EXPECT_NE(m, nullptr) << patch;
    return m;
}


}  // namespace

TEST(MobDef, FixtureReadsWithoutMessages) {
    const Json list = virla::test_support::record_fixture("mobs.json");
    // Iterating over a JSON object would walk its values, so a fixture of the wrong shape is
    // stopped here and not reported as a series of bad mobs.
    ASSERT_TRUE(list.is_array());
    ErrorList errors;
    std::vector<std::shared_ptr<MobDef>> mobs;
    for (const auto& entry : list) {
        auto m = MobDef::from_dict(entry, errors);
        // Ends the test with the offending record printed, before a null pointer gets into the
        // list.
        ASSERT_NE(m, nullptr) << entry.dump();
        mobs.push_back(m);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The two mobs are taken by position below, so their order in the fixture matters.
    ASSERT_EQ(mobs.size(), 2u);

    const MobDef& crawler = *mobs[0];
    // Levels are held as whole numbers, the respawn times as floats, although both are written as
    // a [min, max] list.
    EXPECT_EQ(crawler.level_range, (std::pair<int, int>{1, 3}));
    EXPECT_EQ(crawler.respawn_seconds, (std::pair<float, float>{20.0f, 40.0f}));
    EXPECT_DOUBLE_EQ(crawler.courage, 0.4);
    EXPECT_TRUE(crawler.pack);
    EXPECT_DOUBLE_EQ(crawler.flee_hp, 0.2);
    // This record carries a boss block; the second one does not, and has_boss() is false there.
    EXPECT_TRUE(crawler.has_boss());
    EXPECT_EQ(crawler.aura_color, (DataColor{0.9f, 0.3f, 0.2f, 1.0f}));
    EXPECT_EQ(crawler.boss_loot_table, "jefe");
    EXPECT_EQ(crawler.super_loot_table, "super_jefe");
    EXPECT_EQ(crawler.anims.size(), 6u);
    EXPECT_EQ(crawler.anims.at("attack"), "Bite");
    // The map holds just the clips the record names: six are required and "cast" is optional. Test
    // with count() before reading "cast", as at() throws when the key is absent.
    EXPECT_EQ(crawler.anims.count("cast"), 0u);

    const MobDef& witch = *mobs[1];
    // The second record covers the ranged side: the spell, its wind-up and the optional model
    // keys, which the first test record leaves unchecked.
    EXPECT_TRUE(witch.has_spell());
    EXPECT_EQ(witch.spell_name, "Charco venenoso");
    EXPECT_DOUBLE_EQ(witch.spell_dmg_mult, 1.5);
    EXPECT_DOUBLE_EQ(witch.spell_delay, 1.2);
    EXPECT_DOUBLE_EQ(witch.spell_range, 15.0);
    EXPECT_DOUBLE_EQ(witch.cast_time, 0.8);
    EXPECT_DOUBLE_EQ(witch.knockback, 1.5);
    EXPECT_TRUE(witch.telegraph);
    EXPECT_TRUE(witch.night_only);
    EXPECT_FALSE(witch.day_only);
    EXPECT_EQ(witch.model_mesh, "res://assets/mobs/bruja.mesh");
    EXPECT_EQ(witch.model_material, "res://assets/mobs/bruja.material");
    EXPECT_EQ(witch.model_library, "res://assets/anims/mob.lib");
    EXPECT_TRUE(witch.model_mist);
    EXPECT_EQ(witch.model_mist_color, (DataColor{0.3f, 0.9f, 0.4f, 0.5f}));
    EXPECT_EQ(witch.model_fx_color, (DataColor{0.4f, 1.0f, 0.3f, 1.0f}));
    EXPECT_EQ(witch.model_cast_bone, "RightHand");
    // Unlike the scale, the lift may be negative; its range runs from -5 to 5.
    EXPECT_DOUBLE_EQ(witch.model_lift, -0.2);
    EXPECT_DOUBLE_EQ(witch.model_scale, 0.9);
    EXPECT_EQ(witch.anims.at("cast"), "Cast");
    EXPECT_FALSE(witch.has_boss());
}

TEST(MobDef, OptionalKeysKeepTheirDefaults) {
    // The base has none of the optional blocks, so whatever is checked below, apart from the level
    // range, comes from the defaults.
    auto m = read_ok("{}");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->level_range, (std::pair<int, int>{2, 4}));
    EXPECT_DOUBLE_EQ(m->courage, 1.0);
    EXPECT_FALSE(m->pack);
    EXPECT_DOUBLE_EQ(m->flee_hp, 0.0);
    EXPECT_FALSE(m->has_boss());
    EXPECT_FALSE(m->has_spell());
    EXPECT_EQ(m->boss_name, "");
    // Colours keep visible, non-zero defaults even when the boss block or the mist is missing, so
    // a colour does not tell whether its feature is on; has_boss() and model_mist do.
    EXPECT_EQ(m->aura_color, (DataColor{0.7f, 0.4f, 1.0f, 1.0f}));
    EXPECT_EQ(m->model_mist_color, (DataColor{0.8f, 0.86f, 1.0f, 0.42f}));
    EXPECT_EQ(m->model_fx_color, (DataColor{0.55f, 1.0f, 0.4f, 1.0f}));
    EXPECT_FALSE(m->model_mist);
    EXPECT_DOUBLE_EQ(m->model_lift, 0.0);
    EXPECT_EQ(m->model_mesh, "");
    EXPECT_EQ(m->model_cast_bone, "");
    EXPECT_DOUBLE_EQ(m->knockback, 0.0);
    EXPECT_FALSE(m->telegraph);
    EXPECT_FALSE(m->night_only);
    EXPECT_FALSE(m->day_only);
    EXPECT_DOUBLE_EQ(m->projectile_speed, 0.0);
    EXPECT_DOUBLE_EQ(m->cast_time, 0.0);

    // A mob that was never read has level range 0 to 0, which from_dict would refuse because
    // levels start at 1. The other defaults agree with those of a record that was read.
    const MobDef empty;
    EXPECT_EQ(empty.level_range, (std::pair<int, int>{0, 0}));
    EXPECT_DOUBLE_EQ(empty.courage, 1.0);
    EXPECT_EQ(empty.aura_color, (DataColor{0.7f, 0.4f, 1.0f, 1.0f}));
}

TEST(MobDef, AcceptedEdges) {
    // The patch under test, and the one applied before it: "{}" keeps the melee base, RANGED
    // switches it.
    struct Case {
        const char* patch;
        const char* first;
    };
    // Limits that still count as valid. 5.0 passes as a level because it has no fraction, a range
    // may have equal ends, and the detection radius may equal the leash distance. Health needs at
    // least 1, while damage, armor and experience may be 0. The upper ends tried include a
    // cast_time of 3, a flee_hp of 0.9 and a lift of 5; a scale of 0.01 is fine because it only
    // has to be above 0.
    const Case cases[] = {
        {R"({"level_range": [3, 5]})", "{}"},
        {R"({"level_range": [5, 5.0]})", "{}"},
        {R"({"detection_radius": 10, "leash_distance": 10})", "{}"},
        {R"({"respawn_seconds": [0, 0]})", "{}"},
        {R"({"hp_base": 1, "dmg_base": 0, "armor_base": 0, "base_xp": 0})", "{}"},
        // A spell may strike without delay; a ranged mob may skip its wind-up and its spell.
        {R"({"cast_time": 3, "spell": {"name": "Rayo", "dmg_mult": 10, "radius": 10, "delay": 0,
             "cooldown": 120, "range": 40}})",
         RANGED},
        {R"({"cast_time": 0})", RANGED},
        {"{}", RANGED},
        {R"({"knockback": 3, "telegraph": false, "night_only": false, "day_only": true})", "{}"},
        {R"({"temperament": {"courage": 0, "pack": false, "flee_hp": 0.9}})", "{}"},
        {R"({"boss": {"name": "Zorro Rey", "super_name": "Zorro Sumo", "aura_color": [0, 0, 0, 0],
             "loot_table": "j", "super_loot_table": "s"}})",
         "{}"},
        {R"({"model": {"lift": -5, "mist": false, "mist_color": [1, 1, 1, 1], "scale": 0.01,
             "anims": {"cast": "c"}}})",
         "{}"},
        {R"({"model": {"lift": 5}})", "{}"},
    };
    for (const auto& c : cases) read_ok(c.patch, c.first);

    // Being ranged does not imply a spell, nor does it add or demand a "cast" clip: the six clips
    // of the base are enough.
    auto plain = read_ok("{}", RANGED);
    EXPECT_FALSE(plain->has_spell());
    EXPECT_EQ(plain->anims.size(), 6u);
}

TEST(MobDef, Messages) {
    // As in the accepted cases, first is applied before patch; messages is the full expected list,
    // not a selection from it.
    struct Case {
        const char* patch;
        const char* first;
        std::vector<std::string> messages;
    };
    // Prefix for faults in the mob's own keys; faults inside a block carry the block's path after
    // the id, as with M for the model.
    const std::string C = "mob 'zorro': ";
    const std::string M = "mob 'zorro'.model: ";
    // Some faults bring a second message, because later checks still run on the value as it
    // stands. A leash_distance of -1 is out of range and also smaller than the detection radius of
    // 8; a missing projectile_speed stays 0 and then fails the ranged rule; a scale of -1 fails
    // both its range and the above-0 check. Other checks stop at the first fault: a spell on a
    // melee mob gives one message and its missing keys are not listed. A level of 1e12 is reported
    // as not being a whole number, although it has no fraction.
    const Case cases[] = {
        {R"({"speed": 3})", "{}", {C + "campo desconocido 'speed'"}},
        {R"({"hp_base": 0})", "{}", {C + "'hp_base' tiene que ser >= 1 (vale 0)"}},
        {R"({"base_xp": 1.5})", "{}", {C + "'base_xp' tiene que ser un número entero"}},
        {R"({"leash_distance": -1})", "{}",
         {C + "'leash_distance' tiene que estar entre 0.0 y inf (vale -1.0)",
          C + "detection_radius no puede ser mayor que leash_distance"}},
        // Levels are whole numbers from 1 up, lowest first.
        {R"({"level_range": [3.5, 5]})", "{}", {C + "level_range tiene que tener enteros"}},
        {R"({"level_range": [5, 3]})", "{}",
         {C + "'level_range' tiene que cumplir 1.0 <= min <= max (vale [5.0, 3.0])"}},
        {R"({"level_range": [0, 2]})", "{}",
         {C + "'level_range' tiene que cumplir 1.0 <= min <= max (vale [0.0, 2.0])"}},
        {R"({"level_range": [3]})", "{}", {C + "'level_range' tiene que ser una lista [min, max]"}},
        {R"({"level_range": [1, 1e12]})", "{}", {C + "level_range tiene que tener enteros"}},
        {R"({"level_range": null})", "{}",
         {C + "'level_range' no puede ser null", C + "'level_range' tiene que ser una lista [min, max]"}},
        {R"({"behavior": "flying"})", "{}", {C + "behavior 'flying' inválido (válidos: melee, ranged)"}},
        {R"({"staggerable": null})", "{}", {C + "'staggerable' no puede ser null"}},
        {R"({"respawn_seconds": [30, 10]})", "{}",
         {C + "'respawn_seconds' tiene que cumplir 0.0 <= min <= max (vale [30.0, 10.0])"}},
        // What only ranged mobs carry.
        {R"({"spell": {"name": "Rayo"}})", "{}",
         {C + "projectile_speed, preferred_distance, cast_time y spell son solo para behavior 'ranged'"}},
        {R"({"cast_time": 1, "projectile_speed": 3})", "{}",
         {C + "projectile_speed, preferred_distance, cast_time y spell son solo para behavior 'ranged'"}},
        {R"({"projectile_speed": "<del>"})", RANGED,
         {C + "falta el campo 'projectile_speed'",
          C + "un enemigo a distancia necesita projectile_speed y preferred_distance > 0"}},
        {R"({"preferred_distance": 0})", RANGED,
         {C + "un enemigo a distancia necesita projectile_speed y preferred_distance > 0"}},
        {R"({"cast_time": 3.5})", RANGED, {C + "'cast_time' tiene que estar entre 0.0 y 3.0 (vale 3.5)"}},
        {R"({"spell": {"name": "Rayo", "dmg_mult": 1, "radius": 2, "delay": 0, "cooldown": 5, "range": 0}})",
         RANGED,
         {"mob 'zorro'.spell: dmg_mult, radius, cooldown y range del hechizo tienen que ser mayores que 0"}},
        {R"({"spell": {"name": "", "dmg_mult": 11, "radius": 2, "delay": 6, "cooldown": 5, "range": 41,
             "color": 1}})",
         RANGED,
         {"mob 'zorro'.spell: campo desconocido 'color'", "mob 'zorro'.spell: 'name' no puede estar vacío",
          "mob 'zorro'.spell: 'dmg_mult' tiene que estar entre 0.0 y 10.0 (vale 11.0)",
          "mob 'zorro'.spell: 'delay' tiene que estar entre 0.0 y 5.0 (vale 6.0)",
          "mob 'zorro'.spell: 'range' tiene que estar entre 0.0 y 40.0 (vale 41.0)"}},
        {R"({"spell": {"name": "Rayo", "dmg_mult": 1, "radius": 2, "delay": 0, "cooldown": 5}})", RANGED,
         {"mob 'zorro'.spell: falta el campo 'range'",
          "mob 'zorro'.spell: dmg_mult, radius, cooldown y range del hechizo tienen que ser mayores que 0"}},
        {R"({"loot_table": ""})", "{}", {C + "'loot_table' no puede estar vacío"}},
        {R"({"knockback": 3.5})", "{}", {C + "'knockback' tiene que estar entre 0.0 y 3.0 (vale 3.5)"}},
        {R"({"telegraph": 1})", "{}", {C + "'telegraph' tiene que ser true o false"}},
        {R"({"night_only": true, "day_only": true})", "{}", {C + "day_only y night_only no pueden ir juntos"}},
        {R"({"detection_radius": 12, "leash_distance": 10})", "{}",
         {C + "detection_radius no puede ser mayor que leash_distance"}},
        {R"({"move_speed": 0})", "{}", {C + "move_speed, attack_range y attack_cooldown tienen que ser mayores que 0"}},
        {R"({"attack_range": 0, "attack_cooldown": 0})", "{}",
         {C + "move_speed, attack_range y attack_cooldown tienen que ser mayores que 0"}},
        // Temperament and boss blocks.
        {R"({"temperament": {"courage": 1, "pack": true, "flee_hp": 0.95}})", "{}",
         {"mob 'zorro'.temperament: 'flee_hp' tiene que estar entre 0.0 y 0.9 (vale 0.95)"}},
        {R"({"temperament": {"courage": 1.5, "mood": 1}})", "{}",
         {"mob 'zorro'.temperament: campo desconocido 'mood'",
          "mob 'zorro'.temperament: 'courage' tiene que estar entre 0.0 y 1.0 (vale 1.5)",
          "mob 'zorro'.temperament: falta el campo 'pack'", "mob 'zorro'.temperament: falta el campo 'flee_hp'"}},
        {R"({"boss": {"name": "Rey", "super_name": "Sumo", "aura_color": [1, 0, 0],
             "loot_table": "j", "super_loot_table": "s"}})",
         "{}", {"mob 'zorro'.boss: 'aura_color' tiene que ser [r, g, b, a] entre 0 y 1"}},
        {R"({"boss": {"name": "Rey", "super_name": "Sumo", "aura_color": [1.2, 0, 0, 1],
             "loot_table": "j", "super_loot_table": "s"}})",
         "{}", {"mob 'zorro'.boss: 'aura_color' tiene que ser [r, g, b, a] entre 0 y 1"}},
        {R"({"boss": {"name": "Rey", "super_name": "Sumo", "aura_color": "red",
             "loot_table": "j", "super_loot_table": "s"}})",
         "{}", {"mob 'zorro'.boss: 'aura_color' tiene que ser [r, g, b, a] entre 0 y 1"}},
        {R"({"boss": {"name": "Rey", "aura": 1}})", "{}",
         {"mob 'zorro'.boss: campo desconocido 'aura'", "mob 'zorro'.boss: falta el campo 'super_name'",
          "mob 'zorro'.boss: falta el campo 'loot_table'", "mob 'zorro'.boss: falta el campo 'super_loot_table'",
          "mob 'zorro'.boss: falta el campo 'aura_color'"}},
        {R"({"boss": []})", "{}", {C + "'boss' tiene que ser un objeto"}},
        // The model block.
        {R"({"model": "<del>"})", "{}", {C + "falta el campo 'model'"}},
        {R"({"model": {"anims": "<del>"}})", "{}", {M + "falta el campo 'anims'"}},
        {R"({"model": {"anims": {"death": "<del>"}}})", "{}", {"mob 'zorro'.model.anims: falta el campo 'death'"}},
        {R"({"model": {"anims": {"dance": "x", "idle": ""}}})", "{}",
         {"mob 'zorro'.model.anims: campo desconocido 'dance'", "mob 'zorro'.model.anims: 'idle' no puede estar vacío"}},
        {R"({"model": {"scene": "assets/mobs/zorro.glb"}})", "{}", {M + "'scene' tiene que ser una ruta res://"}},
        {R"({"model": {"scene": "<del>"}})", "{}",
         {M + "falta el campo 'scene'", M + "'scene' tiene que ser una ruta res://"}},
        {R"({"model": {"mesh": "/tmp/zorro.mesh", "material": "res://m.material", "library": "lib"}})", "{}",
         {M + "'mesh' tiene que ser una ruta res://", M + "'library' tiene que ser una ruta res://"}},
        {R"({"model": {"mesh": ""}})", "{}",
         {M + "'mesh' no puede estar vacío", M + "'mesh' tiene que ser una ruta res://"}},
        {R"({"model": {"mist_color": [1, 1, 1], "fx_color": [0, 0, 0, -0.1]}})", "{}",
         {M + "'mist_color' tiene que ser [r, g, b, a] entre 0 y 1",
          M + "'fx_color' tiene que ser [r, g, b, a] entre 0 y 1"}},
        {R"({"model": {"cast_bone": ""}})", "{}", {M + "'cast_bone' no puede estar vacío"}},
        {R"({"model": {"scale": 0}})", "{}", {M + "'scale' tiene que ser mayor que 0"}},
        {R"({"model": {"scale": -1}})", "{}",
         {M + "'scale' tiene que estar entre 0.0 y inf (vale -1.0)", M + "'scale' tiene que ser mayor que 0"}},
        {R"({"model": {"lift": 6}})", "{}", {M + "'lift' tiene que estar entre -5.0 y 5.0 (vale 6.0)"}},
        {R"({"model": {"mist": "yes", "tint": 1}})", "{}",
         {M + "campo desconocido 'tint'", M + "'mist' tiene que ser true o false"}},
    };
    for (const auto& c : cases) {
        ErrorList errors;
        auto m = MobDef::from_dict(mob_json(c.patch, c.first), errors);
        // Even a fault in an optional block rejects the whole mob.
        EXPECT_EQ(m, nullptr) << c.patch;
        // Comparing the entire list catches surplus follow-up messages as well as missing ones.
        EXPECT_EQ(errors, c.messages) << c.patch;
    }
}

TEST(MobDef, MessagesComeInReadingOrder) {
    // One fault per step, written in the object in reverse order.
    const Json d = Json::parse(R"({
        "model": {"scale": 0, "lift": 9, "extra": 1,
                  "anims": {"idle": "i", "walk": "w", "run": "r", "attack": "a", "hit": "h", "death": "d"},
                  "scene": "x"},
        "boss": {"name": "Rey", "super_name": "Sumo", "aura_color": [2, 0, 0, 1], "loot_table": "j",
                 "super_loot_table": "s"},
        "temperament": {"courage": 2, "pack": false, "flee_hp": 0},
        "day_only": true, "night_only": true, "loot_table": "zorro", "spell": {},
        "respawn_seconds": [5, 1], "staggerable": false, "behavior": "melee", "level_range": [1.5, 2],
        "attack_cooldown": 0, "attack_range": 1, "move_speed": 1, "leash_distance": 5,
        "detection_radius": 6, "base_xp": 1, "armor_base": -1, "dmg_base": 1, "hp_base": 1,
        "name": "Zorro", "id": "zorro", "color": 1})");
    ErrorList errors;
    EXPECT_EQ(MobDef::from_dict(d, errors), nullptr);
    const std::string C = "mob 'zorro': ";
    const std::string M = "mob 'zorro'.model: ";
    // Unknown keys come first, then the mob's own values, then the rules that compare several of
    // them, and after those the temperament, boss and model blocks. Inside the model the lift is
    // reported before the scene, and the above-0 check on the scale comes last. Moving a check in
    // the reader changes this list.
    const ErrorList want = {
        C + "campo desconocido 'color'",
        C + "'armor_base' tiene que ser >= 0 (vale -1)",
        C + "level_range tiene que tener enteros",
        C + "'respawn_seconds' tiene que cumplir 0.0 <= min <= max (vale [5.0, 1.0])",
        C + "projectile_speed, preferred_distance, cast_time y spell son solo para behavior 'ranged'",
        C + "day_only y night_only no pueden ir juntos",
        C + "detection_radius no puede ser mayor que leash_distance",
        C + "move_speed, attack_range y attack_cooldown tienen que ser mayores que 0",
        "mob 'zorro'.temperament: 'courage' tiene que estar entre 0.0 y 1.0 (vale 2.0)",
        "mob 'zorro'.boss: 'aura_color' tiene que ser [r, g, b, a] entre 0 y 1",
        M + "campo desconocido 'extra'",
        M + "'lift' tiene que estar entre -5.0 y 5.0 (vale 9.0)",
        M + "'scene' tiene que ser una ruta res://",
        M + "'scale' tiene que ser mayor que 0",
    };
    EXPECT_EQ(errors, want);
}

TEST(MobDef, ContextWithoutUsableId) {
    // One id is null and the other a list that contains a text; neither is accepted as a name, not
    // even the list with one usable entry.
    for (const char* patch : {R"({"id": null})", R"({"id": ["zorro"]})"}) {
        ErrorList errors;
        EXPECT_EQ(MobDef::from_dict(mob_json(patch), errors), nullptr) << patch;
        ASSERT_FALSE(errors.empty()) << patch;
        // Only the id is broken here, so no block path can appear and the full prefix, colon
        // included, must open each message.
        for (const auto& e : errors) EXPECT_EQ(e.rfind("mob '?': ", 0), 0u) << e;
    }
}

// The rank is a plain text, and only "super" selects the super form's name and loot table.
TEST(MobDef, BossFormsByRank) {
    auto m = read_ok(R"({"boss": {"name": "Zorro Rey", "super_name": "Zorro Sumo",
        "aura_color": [0.1, 0.2, 0.3, 0.4], "loot_table": "jefe", "super_loot_table": "super"}})");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->has_boss());
    EXPECT_EQ(m->aura_color, (DataColor{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(m->boss_name_of("super"), "Zorro Sumo");
    EXPECT_EQ(m->boss_loot_of("super"), "super");
    // An empty or unknown rank falls back to the ordinary boss form instead of failing, so a
    // misspelt "super" would quietly give the ordinary name and loot.
    for (const char* rank : {"boss", "", "jefe"}) {
        EXPECT_EQ(m->boss_name_of(rank), "Zorro Rey") << rank;
        EXPECT_EQ(m->boss_loot_of(rank), "jefe") << rank;
    }
}

// text_field turns a field name into a pointer to the member itself. Comparing addresses proves
// that no copy is handed out, so the pointer is good only as long as the mob lives.
TEST(MobDef, TextFields) {
    MobDef m;
    EXPECT_EQ(m.text_field("name"), &m.name);
    EXPECT_EQ(m.text_field("spell_name"), &m.spell_name);
    EXPECT_EQ(m.text_field("boss_name"), &m.boss_name);
    EXPECT_EQ(m.text_field("super_name"), &m.super_name);
    EXPECT_EQ(m.text_field("title"), nullptr);
    // loot_table is a text member too, yet it cannot be reached by name; callers have to expect
    // null for a real member as well as for an unknown name.
    EXPECT_EQ(m.text_field("loot_table"), nullptr);
}

TEST(MobDef, ValuesAtALevel) {
    // The factors are round numbers, so the results below can be worked out by hand. Damage growth
    // is 0 to show a value that stays the same at any level, leaving the night factor as its only
    // change.
    ProgressionConfig cfg;
    cfg.mob_hp_growth = 0.1;
    cfg.mob_dmg_growth = 0.0;
    cfg.mob_armor_growth = 0.5;
    cfg.night_hp = 1.5;
    cfg.night_dmg = 2.0;
    cfg.night_speed = 1.25;
    cfg.night_xp = 2.0;
    cfg.xp_mob_diff_step = 0.1;
    cfg.xp_mob_factor_min = 0.5;
    cfg.xp_mob_factor_max = 1.5;

    MobDef m;
    m.hp_base = 30;
    m.dmg_base = 7;
    m.armor_base = 4;
    m.base_xp = 10;
    m.move_speed = 2.0;
    m.spell_dmg_mult = 1.5;

    EXPECT_EQ(m.hp_at(cfg, 1), 30);
    // Growth counts the levels above the first: 30 x (1 + 0.1 x 2) = 36, and night multiplies that
    // by 1.5 to give 54.
    EXPECT_EQ(m.hp_at(cfg, 3), 36);
    EXPECT_EQ(m.hp_at(cfg, 3, true), 54);
    EXPECT_EQ(m.dmg_at(cfg, 5), 7);
    EXPECT_EQ(m.dmg_at(cfg, 5, true), 14);
    // Growth is linear, not compound: 4 x (1 + 0.5 x 2) = 8, where compounding would give 4 x 1.5
    // x 1.5 = 9. The health values above would round to the same numbers either way, so this line
    // is the one that tells them apart.
    EXPECT_EQ(m.armor_at(cfg, 3), 8);
    // Speed takes no level; only night changes it, 2.0 x 1.25 = 2.5.
    EXPECT_DOUBLE_EQ(m.speed_at(cfg), 2.0);
    EXPECT_DOUBLE_EQ(m.speed_at(cfg, true), 2.5);
    // The mob's level comes first, then the level it is compared with. Equal levels give 10 x 3 =
    // 30; a mob two levels higher adds 2 x 0.1, so 30 x 1.2 = 36. The factor 1.2 lies between the
    // configured 0.5 and 1.5, so neither bound takes part. Night doubles the 30 to 60.
    EXPECT_EQ(m.xp_for(cfg, 3, 3), 30);
    EXPECT_EQ(m.xp_for(cfg, 3, 1), 36);
    EXPECT_EQ(m.xp_for(cfg, 3, 3, true), 60);

    // Without a spell there is no spell damage, whatever the multiplier.
    EXPECT_EQ(m.spell_dmg_at(cfg, 1), 0);
    // The name alone marks the spell as present; the multiplier was already set when the damage
    // above came out as 0.
    m.spell_name = "Rayo";
    // Rounded once: 7 x 1.5 = 10.5 gives 11.
    EXPECT_EQ(m.spell_dmg_at(cfg, 1), 11);
    // 7 x 1.5 x 2 = 21. Rounding the daytime value first would give 11 x 2 = 22, so the night
    // factor has to go in before the rounding.
    EXPECT_EQ(m.spell_dmg_at(cfg, 1, true), 21);
}
