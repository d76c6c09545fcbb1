/*
 * Checks how SkillDef turns a JSON record into a skill: the defaults it fills in, the limits it
 * accepts, the messages it gives and the order they come in. Nearly all records are built by
 * patching one valid blade combo, so a test shows just the keys it is about. Accepted patches go
 * through a helper that expects an empty error list, while refused ones are compared with their
 * full list of messages. The last tests need no JSON: they set fields by hand to try the
 * predicates and the lookup by tree and key.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/json_fixtures.h"
#include "core/defs/skill_def.h"
#include "core/util/ordered_map.h"

using namespace virla;

namespace {

// A valid starter combo of the blade; each case patches it.
const char* BASE = R"({"id": "tajo", "name": "Tajo", "type": "combo", "skill_mult": 1.2,
    "mana_cost": 5, "cooldown": 2, "range": 2.5, "radius": 1, "combo_hits": 2,
    "animation": "slash"})";

// The base with a patch applied.
Json skill_json(const char* patch) {
    // Parses the base anew on each call, so patches never pile up. A null in a patch has to arrive
    // as a value and not remove the key: the "animation" case below expects the message for a
    // null, not the one for a missing field. A plain merge_patch would drop the key, so it can't
    // take the place of this helper.
    Json j = Json::parse(BASE);
    virla::test_support::apply_patch(j, Json::parse(patch));
    return j;
}

// Its checks don't stop the test, so a refused record is reported with its patch and first message
// and still comes back as null. Tests that read several fields of the result assert the pointer
// first.
std::shared_ptr<SkillDef> read_ok(const char* patch) {
    ErrorList errors;
    auto s = SkillDef::from_dict(skill_json(patch), errors);
    EXPECT_TRUE(errors.empty()) << patch << "\n" << (errors.empty() ? "" : errors[0]);
    EXPECT_NE(s, nullptr) << patch;
    return s;
}


}  // namespace

TEST(SkillDef, FixtureReadsWithoutMessages) {
    const Json list = virla::test_support::record_fixture("skills.json");
    ASSERT_TRUE(list.is_array());
    OrderedMap<SkillDef> skills;
    ErrorList errors;
    // All records share one error list, as they would when a whole file is loaded. The null check
    // comes before the id is used as the key.
    for (const auto& entry : list) {
        auto s = SkillDef::from_dict(entry, errors);
        ASSERT_NE(s, nullptr) << entry.dump();
        skills.add(s->id, s);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Pins the number of records in skills.json, so adding one to the fixture means changing this
    // number. The ids looked up below must stay in the file too.
    ASSERT_EQ(skills.size(), 8u);

    auto rain = skills.get("lluvia_helada");
    EXPECT_EQ(rain->source, "drop");
    // -1 stands for a skill without a key. A "drop" technique must not carry one, so this is the
    // only value a sound record of that source can have.
    EXPECT_EQ(rain->key, -1);
    EXPECT_EQ(rain->count, 5);
    EXPECT_DOUBLE_EQ(rain->spread, 40.0);
    EXPECT_EQ(rain->pierce, 2);
    EXPECT_DOUBLE_EQ(rain->falloff, 0.8);
    EXPECT_DOUBLE_EQ(rain->homing, 0.3);
    // Follows from the pierce of 2 above: an exploding projectile may not pierce, so a sound
    // record with pierce above 0 has a burst of 0.
    EXPECT_DOUBLE_EQ(rain->burst, 0.0);
    EXPECT_DOUBLE_EQ(rain->slow_mult, 0.5);
    EXPECT_TRUE(rain->slows());
    EXPECT_EQ(rain->path, "bow_hunt");

    auto back = skills.get("salto_atras");
    // A backward dash that also shoots is valid only with "through" off and with a tree other than
    // the blade, so this record covers the combination that the message cases refuse.
    EXPECT_TRUE(back->dash_back);
    EXPECT_TRUE(back->dash_shot);
    EXPECT_TRUE(back->dash_invulnerable);
    EXPECT_DOUBLE_EQ(back->dash_seconds, 0.4);

    auto axe = skills.get("hachazo");
    // No tree has "vit" as its default, so this value can only come from a "scales" key in the
    // record.
    EXPECT_EQ(axe->scales, "vit");
    EXPECT_DOUBLE_EQ(axe->leap_seconds, 0.6);
    EXPECT_DOUBLE_EQ(axe->leap_height, 2.4);
    EXPECT_DOUBLE_EQ(axe->leap_gap, 0.8);
    EXPECT_EQ(axe->burn_seconds, 4);
    EXPECT_TRUE(axe->burns());

    auto moon = skills.get("bendicion_lunar");
    EXPECT_EQ(moon->scales, "ene");
    EXPECT_TRUE(moon->party);
    EXPECT_DOUBLE_EQ(moon->buff_seconds, 20.0);
    // The blessing's effects keep the order of the file.
    const SkillDef::BuffStats want{{"dmg", 0.15}, {"hp_regen", 4.0}};
    EXPECT_EQ(moon->buff_stats, want);

    EXPECT_DOUBLE_EQ(skills.get("curar")->heal_pct, 0.25);
    EXPECT_DOUBLE_EQ(skills.get("tajo")->hit_delay, 0.25);
}

// Looks at a record that no reader has touched. The multipliers start at 1, which changes nothing,
// and the angle starts at the full circle. skill_mult starts at 0, a value the reader refuses, so
// a record built by hand has to set it before it matches what from_dict would return.
TEST(SkillDef, EmptyRecordDefaults) {
    const SkillDef s;
    EXPECT_EQ(s.tree, "blade");
    EXPECT_EQ(s.key, -1);
    EXPECT_EQ(s.source, "starter");
    EXPECT_EQ(s.scales, "str");
    EXPECT_DOUBLE_EQ(s.skill_mult, 0.0);
    EXPECT_EQ(s.count, 1);
    EXPECT_DOUBLE_EQ(s.falloff, 1.0);
    EXPECT_DOUBLE_EQ(s.slow_mult, 1.0);
    EXPECT_DOUBLE_EQ(s.angle, 360.0);
    EXPECT_DOUBLE_EQ(s.dash_seconds, 0.3);
    EXPECT_DOUBLE_EQ(s.leap_seconds, 0.45);
    EXPECT_DOUBLE_EQ(s.leap_height, 1.8);
    EXPECT_DOUBLE_EQ(s.leap_gap, 1.0);
    // The default source is "starter", which is neither the basic attack nor a technique, so both
    // predicates are false here.
    EXPECT_FALSE(s.is_basic());
    EXPECT_FALSE(s.is_technique());
    EXPECT_FALSE(s.is_support());
    EXPECT_FALSE(s.slows());
    EXPECT_FALSE(s.burns());
}

// The same defaults must survive a read that leaves the optional keys out. The "slow" and "burn"
// blocks are missing too, so their seconds stay at 0, which is what makes slows() and burns()
// false.
TEST(SkillDef, OptionalKeysKeepTheirDefaults) {
    auto s = read_ok("{}");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->tree, "blade");
    EXPECT_EQ(s->scales, "str");
    EXPECT_EQ(s->key, -1);
    EXPECT_EQ(s->source, "starter");
    EXPECT_EQ(s->path, "");
    EXPECT_DOUBLE_EQ(s->hit_delay, 0.0);
    EXPECT_DOUBLE_EQ(s->slow_mult, 1.0);
    EXPECT_DOUBLE_EQ(s->slow_seconds, 0.0);
    EXPECT_EQ(s->burn_seconds, 0);
    EXPECT_FALSE(s->party);
    EXPECT_TRUE(s->buff_stats.empty());
    EXPECT_EQ(s->reach, 2.5);  // the file's "range"
    EXPECT_EQ(s->combo_hits, 2);

    // An area without "angle" hits all around.
    auto area = read_ok(R"({"type": "area"})");
    EXPECT_DOUBLE_EQ(area->angle, 360.0);
    // A dash without its block: 0.3 s, stops at the first enemy, not invulnerable.
    auto dash = read_ok(R"({"type": "dash"})");
    EXPECT_DOUBLE_EQ(dash->dash_seconds, 0.3);
    EXPECT_FALSE(dash->dash_through);
    EXPECT_FALSE(dash->dash_invulnerable);
    EXPECT_FALSE(dash->dash_back);
    // A leap without its block keeps its jump.
    auto leap = read_ok(R"({"type": "leap"})");
    EXPECT_DOUBLE_EQ(leap->leap_seconds, 0.45);
    EXPECT_DOUBLE_EQ(leap->leap_height, 1.8);
    EXPECT_DOUBLE_EQ(leap->leap_gap, 1.0);
}

// Two defaults depend on another key. "scales" follows the tree: agi for the bow, ene for the
// staff, str for the blade and the axe. "source" follows the key: key 0 makes the skill "basic",
// and any other valid key, or none, makes it "starter".
TEST(SkillDef, TreeScalesKeyAndSource) {
    struct Case {
        const char* patch;
        const char* tree;
        const char* scales;
        int64_t key;
        const char* source;
    };
    // The bow row with "scales" set to "def" shows that a written value wins over the tree's
    // default. The last three rows name sources whose skills sit on no key, so theirs stays at -1.
    const Case cases[] = {
        {"{}", "blade", "str", -1, "starter"},
        {R"({"tree": "bow"})", "bow", "agi", -1, "starter"},
        {R"({"tree": "staff"})", "staff", "ene", -1, "starter"},
        {R"({"tree": "axe"})", "axe", "str", -1, "starter"},
        {R"({"tree": "bow", "scales": "def"})", "bow", "def", -1, "starter"},
        {R"({"key": 0})", "blade", "str", 0, "basic"},
        {R"({"key": 1})", "blade", "str", 1, "starter"},
        {R"({"key": 2, "source": "starter"})", "blade", "str", 2, "starter"},
        {R"({"key": 0, "source": "basic"})", "blade", "str", 0, "basic"},
        {R"({"source": "master"})", "blade", "str", -1, "master"},
        {R"({"source": "drop"})", "blade", "str", -1, "drop"},
        {R"({"source": "mastery"})", "blade", "str", -1, "mastery"},
    };
    for (const auto& c : cases) {
        auto s = read_ok(c.patch);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->tree, c.tree) << c.patch;
        EXPECT_EQ(s->scales, c.scales) << c.patch;
        EXPECT_EQ(s->key, c.key) << c.patch;
        EXPECT_EQ(s->source, c.source) << c.patch;
    }
}

// Holds values that lie on or near a limit and must pass without a message. Together with the
// faulty cases it marks both sides of a limit: a slow of 0.05 is read and 0.01 is refused, a burn
// of 10 seconds is read and 11 is refused.
TEST(SkillDef, AcceptedEdges) {
    // Some rows pass because of a pair of keys. A spread of 170 goes with three projectiles, since
    // more than one needs a fan. The burst of 8 needs its pierce of 0. The heals and the buff may
    // have radius 0 because "party" is false or absent. The dash with "shot" moves to the bow, as
    // the base is a blade skill and the blade can't shoot.
    const char* accepted[] = {
        // The basic attack may be a projectile.
        R"({"key": 0, "type": "projectile", "range": 15, "radius": 0.3,
            "projectile": {"speed": 20, "count": 1, "spread": 0, "pierce": 0, "falloff": 1, "homing": 0}})",
        // Several projectiles with a fan; an explosion without piercing.
        R"({"type": "projectile", "range": 15, "radius": 0.3,
            "projectile": {"speed": 1, "count": 3, "spread": 170, "pierce": 0, "falloff": 0.01,
                           "homing": 0, "burst": 8}})",
        // A heal for one target needs no radius.
        R"({"type": "heal", "radius": 0, "heal": {"pct": 1}})",
        R"({"type": "heal", "radius": 0, "party": false, "heal": {"pct": 0.01}})",
        R"({"type": "buff", "radius": 0, "buff": {"stats": {"barrier": 0, "crit": 100}, "seconds": 600}})",
        R"({"burn": {"mult": 2, "seconds": 10}})",
        R"({"burn": {"mult": 0.01, "seconds": 1}})",
        R"({"slow": {"mult": 0.05, "seconds": 0.1}})",
        R"({"type": "area", "angle": 10})",
        R"({"type": "dash", "tree": "bow", "dash": {"seconds": 2, "invulnerable": false,
            "through": true, "push": 6, "shot": true}})",
        R"({"type": "leap", "leap": {"seconds": 2, "height": 0, "gap": 3}})",
        R"({"hit_delay": 0, "cooldown": 0, "mana_cost": 0})",
    };
    // The result is dropped on purpose: read_ok itself holds the checks and names the patch that
    // failed.
    for (const char* patch : accepted) read_ok(patch);
}

// Each row is a patch with the complete list of messages it must cause. Rows with several messages
// show that the reader goes on after a fault and where it keeps quiet, so that one mistake does
// not set off others.
TEST(SkillDef, Messages) {
    struct Case {
        const char* patch;
        std::vector<std::string> messages;
    };
    // Prefix for faults of the skill itself. Faults inside a block name the block as well, as in
    // skill 'tajo'.buff, so those rows spell out their prefix.
    const std::string C = "skill 'tajo': ";
    // Rules that are easy to miss: a whole number with two limits gets a different text on each
    // side, so a burn of 0 seconds says ">= 1" and one of 11 says "entre 1 y 10". Unknown effects
    // don't count towards the one effect a blessing needs, so "luck" and "fame" give three
    // messages, while "dmg" at 101 counts and gives just its range message. A written key of -1 is
    // refused, though -1 is also what a missing key reads as. With an unknown source, the tests
    // that pair key and source are skipped.
    const Case cases[] = {
        {R"({"power": 3, "tier": 1})", {C + "campo desconocido 'power'", C + "campo desconocido 'tier'"}},
        {R"({"name": ""})", {C + "'name' no puede estar vacío"}},
        {R"({"type": "laser"})",
         {C + "type 'laser' inválido (válidos: combo, area, dash, projectile, leap, buff, heal)"}},
        {R"({"skill_mult": 0})", {C + "skill_mult tiene que ser mayor que 0"}},
        {R"({"mana_cost": 2.5})", {C + "'mana_cost' tiene que ser un número entero"}},
        {R"({"combo_hits": 0})", {C + "'combo_hits' tiene que ser >= 1 (vale 0)"}},
        {R"({"cooldown": -1})", {C + "'cooldown' tiene que estar entre 0.0 y inf (vale -1.0)"}},
        {R"({"animation": null})", {C + "'animation' no puede ser null"}},
        {R"({"tree": "sword"})", {C + "tree 'sword' inválido (válidos: blade, bow, staff, axe)"}},
        {R"({"scales": "luck"})", {C + "scales 'luck' inválido (válidos: str, agi, ene, vit, def)"}},
        // Support blocks go exactly with their types.
        {R"({"type": "buff"})", {C + "type 'buff' va con su bloque 'buff' (y el bloque, solo con ese type)"}},
        {R"({"buff": {"stats": {"dmg": 0.1}, "seconds": 5}})",
         {C + "type 'buff' va con su bloque 'buff' (y el bloque, solo con ese type)"}},
        {R"({"type": "heal"})", {C + "type 'heal' va con su bloque 'heal' (y el bloque, solo con ese type)"}},
        {R"({"heal": {"pct": 0.2}})",
         {C + "type 'heal' va con su bloque 'heal' (y el bloque, solo con ese type)"}},
        {R"({"type": "buff", "buff": {"stats": {"luck": 1, "fame": 2}, "seconds": 5}})",
         {"skill 'tajo'.buff.stats: efecto 'luck' inválido (válidos: dmg, armor_pct, move_speed, "
          "attack_speed, crit, hp_regen, mp_regen, barrier)",
          "skill 'tajo'.buff.stats: efecto 'fame' inválido (válidos: dmg, armor_pct, move_speed, "
          "attack_speed, crit, hp_regen, mp_regen, barrier)",
          "skill 'tajo'.buff: una bendición necesita al menos un efecto en 'stats'"}},
        {R"({"type": "buff", "buff": {"stats": {}, "seconds": 5}})",
         {"skill 'tajo'.buff: una bendición necesita al menos un efecto en 'stats'"}},
        {R"({"type": "buff", "buff": {"stats": {"dmg": 101}, "seconds": 0.5, "icon": "x"}})",
         {"skill 'tajo'.buff: campo desconocido 'icon'",
          "skill 'tajo'.buff: 'seconds' tiene que estar entre 1.0 y 600.0 (vale 0.5)",
          "skill 'tajo'.buff.stats: 'dmg' tiene que estar entre 0.0 y 100.0 (vale 101.0)"}},
        {R"({"type": "buff", "buff": {"seconds": 5}})",
         {"skill 'tajo'.buff: falta el campo 'stats'",
          "skill 'tajo'.buff: una bendición necesita al menos un efecto en 'stats'"}},
        {R"({"type": "heal", "heal": {"pct": 0}})",
         {"skill 'tajo'.heal: 'pct' tiene que estar entre 0.01 y 1.0 (vale 0.0)"}},
        {R"({"type": "heal", "heal": {"pct": 0.5, "party": true}})",
         {"skill 'tajo'.heal: campo desconocido 'party'"}},
        {R"({"party": false})", {C + "'party' es solo para las de apoyo (buff y heal)"}},
        {R"({"type": "heal", "radius": 0, "party": true, "heal": {"pct": 0.3}})",
         {C + "con 'party' hace falta radius > 0 (hasta dónde llega al grupo)"}},
        {R"({"type": "heal", "party": "yes", "heal": {"pct": 0.3}})",
         {C + "'party' tiene que ser true o false"}},
        {R"({"path": ""})", {C + "'path' no puede estar vacío"}},
        // Keys and sources.
        {R"({"key": 3})", {C + "'key' tiene que estar entre 0 y 2 (vale 3)"}},
        {R"({"key": 1, "source": "master"})", {C + "una técnica 'master' no lleva 'key'"}},
        {R"({"key": 2, "source": "mastery"})", {C + "una técnica 'mastery' no lleva 'key'"}},
        {R"({"key": 0, "source": "starter"})", {C + "el ataque básico va con key 0 y source 'basic' (y solo él)"}},
        {R"({"key": 0, "source": "drop"})", {C + "el ataque básico va con key 0 y source 'basic' (y solo él)"}},
        {R"({"source": "basic"})", {C + "el ataque básico va con key 0 y source 'basic' (y solo él)"}},
        {R"({"key": -1, "source": "starter"})",
         {C + "'key' tiene que ser >= 0 (vale -1)", C + "una técnica de inicio va en la tecla 1 o 2"}},
        // An unknown source skips the key tests.
        {R"({"key": 0, "source": "boss"})",
         {C + "source 'boss' inválido (válidos: basic, starter, master, drop, mastery)"}},
        {R"({"hit_delay": -0.5})", {C + "'hit_delay' tiene que estar entre 0.0 y inf (vale -0.5)"}},
        // What each type needs.
        {R"({"range": 0})", {C + "un combo necesita range > 0"}},
        {R"({"type": "area", "radius": 0})", {C + "un área necesita radius > 0"}},
        {R"({"type": "dash", "radius": 0})", {C + "un avance necesita range y radius > 0"}},
        {R"({"type": "dash", "range": 0})", {C + "un avance necesita range y radius > 0"}},
        {R"({"type": "leap", "range": 0})", {C + "un salto necesita range y radius > 0"}},
        {R"({"type": "leap", "radius": 0})", {C + "un salto necesita range y radius > 0"}},
        {R"({"type": "projectile", "radius": 0,
             "projectile": {"speed": 20, "count": 1, "spread": 0, "pierce": 0, "falloff": 1, "homing": 0}})",
         {C + "un proyectil necesita range y radius > 0"}},
        {R"({"type": "projectile"})", {C + "falta el campo 'projectile'"}},
        {R"({"type": "projectile", "projectile": [1]})", {C + "'projectile' tiene que ser un objeto"}},
        {R"({"type": "projectile",
             "projectile": {"speed": 20, "count": 3, "spread": 0, "pierce": 0, "falloff": 1, "homing": 0}})",
         {"skill 'tajo'.projectile: con count > 1 hace falta spread > 0 (si no, salen todos juntos)"}},
        {R"({"type": "projectile",
             "projectile": {"speed": 20, "count": 1, "spread": 0, "pierce": 1, "falloff": 1, "homing": 0,
                            "burst": 2}})",
         {"skill 'tajo'.projectile: un proyectil que explota ('burst') no atraviesa: 'pierce' tiene que ser 0"}},
        {R"({"type": "projectile",
             "projectile": {"speed": 0.5, "count": 0, "spread": 171, "pierce": -1, "falloff": 0,
                            "homing": -1, "burst": 9, "gravity": 1}})",
         {"skill 'tajo'.projectile: campo desconocido 'gravity'",
          "skill 'tajo'.projectile: 'speed' tiene que estar entre 1.0 y inf (vale 0.5)",
          "skill 'tajo'.projectile: 'count' tiene que ser >= 1 (vale 0)",
          "skill 'tajo'.projectile: 'spread' tiene que estar entre 0.0 y 170.0 (vale 171.0)",
          "skill 'tajo'.projectile: 'pierce' tiene que ser >= 0 (vale -1)",
          "skill 'tajo'.projectile: 'falloff' tiene que estar entre 0.01 y 1.0 (vale 0.0)",
          "skill 'tajo'.projectile: 'homing' tiene que estar entre 0.0 y inf (vale -1.0)",
          "skill 'tajo'.projectile: 'burst' tiene que estar entre 0.0 y 8.0 (vale 9.0)"}},
        {R"({"projectile": {"speed": 20}})", {C + "el bloque 'projectile' es solo para type 'projectile'"}},
        {R"({"key": 0, "type": "area"})", {C + "el ataque básico (key 0) tiene que ser combo o projectile"}},
        {R"({"key": 0, "type": "heal", "heal": {"pct": 0.5}})",
         {C + "el ataque básico (key 0) tiene que ser combo o projectile"}},
        // Side effects.
        {R"({"slow": {"mult": 0.01, "seconds": 1}})",
         {"skill 'tajo'.slow: 'mult' tiene que estar entre 0.05 y 1.0 (vale 0.01)"}},
        {R"({"slow": {"mult": 0.5}})", {"skill 'tajo'.slow: falta el campo 'seconds'"}},
        {R"({"slow": {"mult": 0.5, "seconds": 0.05, "stun": true}})",
         {"skill 'tajo'.slow: campo desconocido 'stun'",
          "skill 'tajo'.slow: 'seconds' tiene que estar entre 0.1 y inf (vale 0.05)"}},
        {R"({"slow": 0.5})", {C + "'slow' tiene que ser un objeto"}},
        {R"({"burn": {"mult": 0.2, "seconds": 11}})",
         {"skill 'tajo'.burn: 'seconds' tiene que estar entre 1 y 10 (vale 11)"}},
        {R"({"burn": {"mult": 0.2, "seconds": 2.5}})", {"skill 'tajo'.burn: 'seconds' tiene que ser un número entero"}},
        {R"({"burn": {"mult": 3, "seconds": 0}})",
         {"skill 'tajo'.burn: 'mult' tiene que estar entre 0.01 y 2.0 (vale 3.0)",
          "skill 'tajo'.burn: 'seconds' tiene que ser >= 1 (vale 0)"}},
        {R"({"type": "dash", "angle": 90})", {C + "'angle' es solo para type 'area'"}},
        {R"({"type": "area", "angle": 5})", {C + "'angle' tiene que estar entre 10.0 y 360.0 (vale 5.0)"}},
        {R"({"dash": {"seconds": 0.3}})", {C + "el bloque 'dash' es solo para type 'dash'"}},
        {R"({"type": "dash", "dash": {"seconds": 0.3, "invulnerable": true, "through": true, "push": 0,
             "back": true}})",
         {"skill 'tajo'.dash: hacia atrás ('back') no atraviesa a nadie: 'through' tiene que ser false"}},
        {R"({"type": "dash", "dash": {"seconds": 0.3, "invulnerable": true, "through": false, "push": 0,
             "back": true, "shot": true}})",
         {"skill 'tajo'.dash: 'shot' suelta el disparo del arma: la Espada no dispara"}},
        {R"({"type": "dash", "dash": {"seconds": 3, "through": 1, "push": 7}})",
         {"skill 'tajo'.dash: 'seconds' tiene que estar entre 0.05 y 2.0 (vale 3.0)",
          "skill 'tajo'.dash: falta el campo 'invulnerable'",
          "skill 'tajo'.dash: 'through' tiene que ser true o false",
          "skill 'tajo'.dash: 'push' tiene que estar entre 0.0 y 6.0 (vale 7.0)"}},
        {R"({"type": "dash", "leap": {"seconds": 0.5, "height": 1, "gap": 1}})",
         {C + "el bloque 'leap' es solo para type 'leap'"}},
        {R"({"type": "leap", "leap": {"seconds": 0.05, "height": 7, "gap": 1, "spin": 1}})",
         {"skill 'tajo'.leap: campo desconocido 'spin'",
          "skill 'tajo'.leap: 'seconds' tiene que estar entre 0.1 y 2.0 (vale 0.05)",
          "skill 'tajo'.leap: 'height' tiene que estar entre 0.0 y 6.0 (vale 7.0)"}},
        {R"({"type": "leap", "leap": {"seconds": 0.5, "height": 1}})", {"skill 'tajo'.leap: falta el campo 'gap'"}},
    };
    // Each row gets its own error list, so the comparison sees the messages of one record only.
    for (const auto& c : cases) {
        ErrorList errors;
        auto s = SkillDef::from_dict(skill_json(c.patch), errors);
        // A single message is enough to refuse the record; the reader does not return a partly
        // filled skill.
        EXPECT_EQ(s, nullptr) << c.patch;
        // The lists must match in order as well as in content, so moving a check inside the reader
        // can break rows that hold more than one message.
        EXPECT_EQ(errors, c.messages) << c.patch;
    }
}

// Fixes the order of the checks as the reader's own and not that of the keys in the file. "extra"
// is written last and reported first, because unknown keys are looked for before any field is
// read, while "leap" is written first and reported last.
TEST(SkillDef, MessagesComeInReadingOrder) {
    // One fault per step, written in the object in reverse order.
    const Json d = Json::parse(R"({
        "leap": {}, "dash": {}, "angle": 90, "burn": {"mult": 1, "seconds": 12},
        "slow": {"mult": 2, "seconds": 1}, "hit_delay": -1, "source": "drop", "key": 1,
        "path": "", "party": true, "heal": {"pct": 1}, "buff": {}, "scales": "x", "tree": "y",
        "animation": "", "combo_hits": 0, "radius": 1, "range": 0, "cooldown": -1, "mana_cost": -1,
        "skill_mult": 0, "type": "combo", "name": "Tajo", "id": "tajo", "extra": 1})");
    ErrorList errors;
    EXPECT_EQ(SkillDef::from_dict(d, errors), nullptr);
    const std::string C = "skill 'tajo': ";
    // The "buff", "dash" and "leap" blocks are empty, yet no missing fields are listed for them: a
    // block that does not belong to the type gets one message and its contents are not read.
    // "slow" and "burn" go with a combo, so their contents are checked.
    const ErrorList want = {
        C + "campo desconocido 'extra'",
        C + "skill_mult tiene que ser mayor que 0",
        C + "'mana_cost' tiene que ser >= 0 (vale -1)",
        C + "'cooldown' tiene que estar entre 0.0 y inf (vale -1.0)",
        C + "'combo_hits' tiene que ser >= 1 (vale 0)",
        C + "'animation' no puede estar vacío",
        C + "tree 'y' inválido (válidos: blade, bow, staff, axe)",
        C + "scales 'x' inválido (válidos: str, agi, ene, vit, def)",
        C + "type 'buff' va con su bloque 'buff' (y el bloque, solo con ese type)",
        C + "type 'heal' va con su bloque 'heal' (y el bloque, solo con ese type)",
        C + "'party' es solo para las de apoyo (buff y heal)",
        C + "'path' no puede estar vacío",
        C + "una técnica 'drop' no lleva 'key'",
        C + "'hit_delay' tiene que estar entre 0.0 y inf (vale -1.0)",
        C + "un combo necesita range > 0",
        "skill 'tajo'.slow: 'mult' tiene que estar entre 0.05 y 1.0 (vale 2.0)",
        "skill 'tajo'.burn: 'seconds' tiene que estar entre 1 y 10 (vale 12)",
        C + "'angle' es solo para type 'area'",
        C + "el bloque 'dash' es solo para type 'dash'",
        C + "el bloque 'leap' es solo para type 'leap'",
    };
    EXPECT_EQ(errors, want);
}

// Messages need a name for the record even when its id can't be used. A null id and a numeric one
// both give '?', and the third patch shows that later faults, such as a skill_mult of 0, carry the
// same prefix.
TEST(SkillDef, ContextWithoutUsableId) {
    const char* cases[] = {R"({"id": null})", R"({"id": 7})", R"({"id": null, "skill_mult": 0})"};
    for (const char* patch : cases) {
        ErrorList errors;
        EXPECT_EQ(SkillDef::from_dict(skill_json(patch), errors), nullptr) << patch;
        // Without this check, an empty list would let the loop below pass without having compared
        // anything.
        ASSERT_FALSE(errors.empty()) << patch;
        // rfind with position 0 can only match at the start of the string, so this tests the
        // prefix and leaves the rest of the message open.
        for (const auto& e : errors) EXPECT_EQ(e.rfind("skill '?': ", 0), 0u) << e;
    }
    // A record that fails leaves earlier messages of the shared list alone.
    ErrorList errors = {"loot_table 'x': antes"};
    // The reader appends to the caller's list and never clears it: the loot_table message stays
    // first and the new one follows.
    EXPECT_EQ(SkillDef::from_dict(skill_json(R"({"range": 0})"), errors), nullptr);
    EXPECT_EQ(errors, (ErrorList{"loot_table 'x': antes", "skill 'tajo': un combo necesita range > 0"}));
    // ... and a sound record is returned even when the list already held messages.
    EXPECT_NE(SkillDef::from_dict(skill_json("{}"), errors), nullptr);
    // Success is judged by the messages of this read alone. The two older ones neither block the
    // sound record nor grow in number, so a caller can't take a non-empty shared list as a sign
    // that the last record failed.
    EXPECT_EQ(errors.size(), 2u);
}

TEST(SkillDef, Predicates) {
    // The patch gives just the key. The reader derives the source "basic" from it, so the record
    // passes the rule that ties the two together.
    EXPECT_TRUE(read_ok(R"({"key": 0})")->is_basic());
    EXPECT_FALSE(read_ok(R"({"key": 1})")->is_basic());
    struct Case {
        const char* source;
        bool technique;
    };
    // Only "master" and "drop" count as techniques. "mastery" does not, although the reader
    // refuses a key for it just as it does for those two.
    for (const Case& c : {Case{"basic", false}, Case{"starter", false}, Case{"master", true},
                          Case{"drop", true}, Case{"mastery", false}}) {
        SkillDef s;
        s.source = c.source;
        EXPECT_EQ(s.is_technique(), c.technique) << c.source;
    }
    // Runs through all the types the reader accepts, so a new type should be added here as well.
    // The type is set by hand, since a record read from JSON would also need the block that goes
    // with it.
    for (const char* type : {"combo", "area", "dash", "projectile", "leap", "buff", "heal"}) {
        SkillDef s;
        s.type = type;
        EXPECT_EQ(s.is_support(), s.type == "buff" || s.type == "heal") << type;
    }
    SkillDef s;
    // Sets just the seconds, at the smallest values the reader accepts. The slow multiplier is
    // still at its default of 1, so slows() goes by the duration and not by how strong the slow
    // is.
    s.slow_seconds = 0.1;
    s.burn_seconds = 1;
    EXPECT_TRUE(s.slows());
    EXPECT_TRUE(s.burns());
    EXPECT_EQ(s.text_field("name"), &s.name);
    EXPECT_EQ(s.text_field("title"), nullptr);
}

// find needs both the tree and the key to match and takes the first match in the order of the map,
// which is the order in which the skills were added.
TEST(SkillDef, FindTakesTheFirstOfTreeAndKey) {
    // Fills in just the three fields that matter here and skips from_dict, which would refuse
    // records this bare.
    auto make = [](const char* id, const char* tree, int64_t key) {
        auto s = std::make_shared<SkillDef>();
        s->id = id;
        s->tree = tree;
        s->key = key;
        return s;
    };
    OrderedMap<SkillDef> skills;
    // "corte" and "estocada" share blade and key 1 on purpose, and "corte" is added first, so it
    // must win. "flecha" stands ahead of "tajo" with the same key 0, so a lookup that ignored the
    // tree would give the wrong skill for the blade.
    for (auto s : {make("flecha", "bow", 0), make("tajo", "blade", 0), make("corte", "blade", 1),
                   make("estocada", "blade", 1), make("tecnica", "blade", -1)})
        skills.add(s->id, s);
    EXPECT_EQ(SkillDef::find(skills, "blade", 1)->id, "corte");
    EXPECT_EQ(SkillDef::find(skills, "blade", 0)->id, "tajo");
    EXPECT_EQ(SkillDef::find(skills, "bow", 0)->id, "flecha");
    // No match gives null, whether the tree has skills but not on that key, has none at all, or
    // the map is empty. Callers have to test the result before using it.
    EXPECT_EQ(SkillDef::find(skills, "bow", 2), nullptr);
    EXPECT_EQ(SkillDef::find(skills, "staff", 0), nullptr);
    EXPECT_EQ(SkillDef::find(OrderedMap<SkillDef>(), "blade", 0), nullptr);
}
