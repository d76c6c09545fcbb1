/*
 * Exercises item records from reading to use: parsing JSON into instances, the stricter reading
 * bounded by a progression config, repair of saved records in place, and the numbers, names and
 * stacking of a live instance. The tests share one fixture of four definitions and a config, which
 * googletest builds afresh for each test, so a test may edit the config freely. Error and note
 * lists are compared whole and in order, so a reworded, added or moved message fails here. Repair
 * works on raw JSON ahead of reading, and its test ends by feeding repaired records to the reader.
 */
#include "core/rules/item_instance.h"

#include <gtest/gtest.h>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "rules_fixtures.h"

namespace virla {
namespace {

// Member order matters: items is built from the four definitions, and members are initialised in
// the order they are declared, so items has to stay below them.
class ItemInstanceTest : public ::testing::Test {
protected:
    // Damage 4 to 6 and the crit trait of 0.02 are the base of the sums in ValuesNamesAndStacking,
    // so a change here moves the expected numbers there.
    std::shared_ptr<ItemDef> sword = fx::item(
        R"({"id": "sword", "slot": "weapon", "tree": "blade", "req_level": 10,
            "values": {"dmg_min": 4, "dmg_max": 6}, "traits": {"crit": 0.02}})");
    std::shared_ptr<ItemDef> potion = fx::potion();
    // The name is there for the display_name checks, and armor 8 is the base of the armor scaling
    // cases.
    std::shared_ptr<ItemDef> helm =
        fx::item(R"({"id": "helm", "slot": "head", "name": "Yelmo", "values": {"armor": 8}})");
    // Has a tree and damage values just as the sword does, but sits in the companion slot. One
    // case uses it to show that damage values alone do not entitle an item to qualities.
    std::shared_ptr<ItemDef> fox = fx::item(
        R"({"id": "fox", "slot": "companion", "tree": "bow", "values": {"dmg_min": 1, "dmg_max": 2},
            "companion": {"model": "fox", "ability": "slow", "cooldown": 8}})");
    ItemDefs items = fx::defs({sword, potion, helm, fox});
    ProgressionConfig cfg = fx::config();

    // Null bounds select the plain reader, otherwise from_peer reads with the limits of that
    // config. A max_upgrade of -1 is not taken as a cap: with bounds given, the config's own cap
    // still applies, as the case with upgrade 99 shows.
    ErrorList read_errors(const std::string& text, int64_t max_upgrade = -1,
                          const ProgressionConfig* bounds = nullptr) {
        ErrorList errors;
        auto item = bounds ? ItemInstance::from_peer(fx::json(text), items, errors, "trade", *bounds, max_upgrade)
                           : ItemInstance::from_dict(fx::json(text), items, errors, "trade", max_upgrade);
        // Holds both readers to the same contract for every record: the item is null exactly when
        // at least one error was reported. The text is printed because the callers loop over
        // tables.
        EXPECT_EQ(item == nullptr, !errors.empty()) << text;
        return errors;
    }
};

// Faults in the fields are collected rather than stopping at the first: the record with five
// messages lists unknown fields, then id, rarity and count. An id without a definition ends the
// matter differently: 'ghost' has count 999 but yields one message, since there is no stack_max to
// hold the count against.
TEST_F(ItemInstanceTest, RecordMessagesInOrder) {
    struct Case {
        const char* text;
        int64_t max_upgrade;
        ErrorList want;
    };
    // An upgrade of 0 is an error because an unforged item leaves the key out. Entries inside
    // 'qualities' report under the path trade.qualities, while faults of the list itself, such as
    // a wrong type or more than 5 entries, report under trade.
    const Case cases[] = {
        {R"({"id": "sword", "rarity": "rare", "count": 1, "upgrade": 0})", -1,
         {"trade: 'upgrade' tiene que ser >= 1 (vale 0)"}},
        {R"({"id": "potion", "rarity": "common", "count": 2, "upgrade": 2})", -1,
         {"trade: solo las armas y armaduras se forjan ('potion' tiene 'upgrade')"}},
        {R"({"id": "potion", "rarity": "common", "count": 1, "qualities": [{"key": "dmg", "value": 0.1}]})", -1,
         {"trade: solo las armas, las armaduras y los escudos traen cualidades ('potion')"}},
        {R"({"id": "fox", "rarity": "common", "count": 1, "qualities": [{"key": "dmg", "value": 0.1}]})", -1,
         {"trade: solo las armas, las armaduras y los escudos traen cualidades ('fox')"}},
        {R"({"id": "ghost", "rarity": "common", "count": 999})", -1,
         {"trade: el ítem 'ghost' no existe en items.json"}},
        {R"({"id": "potion", "rarity": "common", "count": 11})", -1,
         {"trade: 11 unidades superan el stack_max de 'potion' (10)"}},
        {R"({"id": "sword", "rarity": "rare", "count": 1, "upgrade": 5})", 3,
         {"trade: 'upgrade' 5 supera el máximo (+3)"}},
        {R"({"id": "sword", "rarity": "mythic", "count": 1})", -1, {"trade: rareza 'mythic' inválida"}},
        {R"({"rarity": "", "count": 0, "extra": 1, "index": 2})", -1,
         {"trade: campo desconocido 'extra'", "trade: campo desconocido 'index'", "trade: falta el campo 'id'",
          "trade: 'rarity' no puede estar vacío", "trade: 'count' tiene que ser >= 1 (vale 0)"}},
        {R"({"id": "sword", "rarity": "rare", "count": 1, "qualities": [1]})", -1,
         {"trade.qualities: falta el campo 'key'", "trade.qualities: falta el campo 'value'"}},
        {R"({"id": "sword", "rarity": "rare", "count": 1,
             "qualities": [{"key": "luck", "value": 1, "x": 0}, {"key": "", "value": "a"}]})", -1,
         {"trade.qualities: campo desconocido 'x'", "trade.qualities: cualidad 'luck' desconocida",
          "trade.qualities: 'key' no puede estar vacío", "trade.qualities: 'value' tiene que ser un número"}},
        {R"({"id": "sword", "rarity": "rare", "count": 1, "qualities": {"key": "dmg"}})", -1,
         {"trade: 'qualities' tiene que ser una lista"}},
        {R"({"id": "sword", "rarity": "rare", "count": 1, "qualities": [
             {"key": "dmg", "value": 1}, {"key": "dmg", "value": 1}, {"key": "dmg", "value": 1},
             {"key": "dmg", "value": 1}, {"key": "dmg", "value": 1}, {"key": "dmg", "value": 1}]})", -1,
         {"trade: más de 5 cualidades"}},
    };
    // Only the row that tests the cap passes a max_upgrade other than -1: upgrade 5 is read
    // against 3.
    for (const auto& k : cases) EXPECT_EQ(read_errors(k.text, k.max_upgrade), k.want) << k.text;
}

// The counterpart of the message table: input that looks odd but has to be accepted.
TEST_F(ItemInstanceTest, ReadsWellFormedRecords) {
    ErrorList errors;
    auto item = ItemInstance::from_dict(
        fx::json(R"({"count": 3.0, "rarity": "magic", "id": "potion"})"), items, errors, "drop");
    // The count was written as 3.0, which is accepted because it is a whole number, and the keys
    // stand in another order than to_dict writes them. The joined errors explain a failure here.
    ASSERT_TRUE(item) << join(errors, "\n");
    EXPECT_EQ(item->count, 3);
    // Compares shared pointers, so the instance has to refer to the very definition held in items,
    // not to an equal one.
    EXPECT_EQ(item->def, potion);

    // Duplicate keys and any value are accepted from the player's own records.
    auto forged = ItemInstance::from_dict(
        fx::json(R"({"id": "sword", "rarity": "rare", "count": 1, "upgrade": 2,
                     "qualities": [{"key": "dmg", "value": -4}, {"key": "dmg", "value": 1e6}]})"),
        items, errors, "inventory.bag[0]", 3);
    ASSERT_TRUE(forged) << join(errors, "\n");
    EXPECT_EQ(forged->upgrade, 2);
    ASSERT_EQ(forged->qualities.size(), 2u);
    // from_dict is given no config, so it has no range to hold 1e6 against. The range check
    // belongs to from_peer.
    EXPECT_DOUBLE_EQ(forged->qualities[1].value, 1e6);
}

// Writing and reading have to agree field by field, or a stored item would change on its way
// through a record.
TEST_F(ItemInstanceTest, RecordRoundTrip) {
    ItemInstance a(sword, "legendary", 1, 3);
    a.qualities = {{"dmg", 0.1}, {"str", 2.0}};
    const Json d = a.to_dict();
    // Pins the exact text, key order included. The quality 2.0 keeps its decimal point, so it
    // stays a floating-point number in the record.
    EXPECT_EQ(d.dump(), R"({"id":"sword","rarity":"legendary","count":1,"upgrade":3,"qualities":[{"key":"dmg","value":0.1},{"key":"str","value":2.0}]})");
    ErrorList errors;
    // Parses the dumped text again instead of passing d on, so number formatting and parsing are
    // part of the trip.
    auto b = ItemInstance::from_dict(parse_json(d.dump()).value, items, errors, "drop");
    ASSERT_TRUE(b) << join(errors, "\n");
    EXPECT_EQ(b->def, a.def);
    EXPECT_EQ(b->rarity, a.rarity);
    EXPECT_EQ(b->count, a.count);
    EXPECT_EQ(b->upgrade, a.upgrade);
    EXPECT_EQ(b->qualities, a.qualities);
    // With no forge level and no qualities both keys are left out. Writing "upgrade": 0 would
    // produce a record that the reader refuses.
    EXPECT_EQ(ItemInstance(potion, "common", 4).to_dict().dump(), R"({"id":"potion","rarity":"common","count":4})");
}

// On top of the plain reading, from_peer asks whether rolling could have produced the item: each
// quality has to come from the item's pool, appear once, lie in range and on the step grid, and
// the number of them has to fit the rarity.
TEST_F(ItemInstanceTest, PeerBoundsRefuseWhatTheGameCannotMake) {
    // dmg can take 0.02, 0.04 and so on up to 0.10. The crit bounds lie off the grid of 0.01, so
    // its highest value is 0.04, past the max of 0.035, and a record with crit 0.04 has to pass.
    cfg.quality_weapon = {fx::quality("dmg", 0.02, 0.10, 0.02), fx::quality("crit", 0.015, 0.035, 0.01),
                          fx::quality("block", 0.1, 0.2, 0.1, {"offhand"})};
    // With steps of 1 from 1 to 5, 2.5 is in range but off the grid. 5.5 fails both tests, yet
    // only the range is reported.
    cfg.quality_armor = {fx::quality("vit", 1, 5, 1)};
    // Only the upper end of a span limits a record. The span of "rare" starts at 1, but a rare
    // sword without qualities draws no message about it.
    cfg.quality_counts = {{"common", {0, 0}}, {"magic", {1, 1}}, {"rare", {1, 2}}, {"legendary", {2, 3}}};
    struct Case {
        const char* text;
        ErrorList want;
    };
    // A quality at fault does not stop the count check: the legendary helm with two 'vit' entries
    // reports the repetition first and then the excess. An empty list marks a record that has to
    // be read without errors.
    const Case cases[] = {
        {R"({"id": "sword", "rarity": "rare", "count": 1, "upgrade": 99})",
         {"trade: 'upgrade' 99 supera el máximo (+3)"}},
        {R"({"id": "sword", "rarity": "rare", "count": 1, "qualities": [{"key": "vit", "value": 2}]})",
         {"trade.qualities: cualidad 'vit' no sale en 'sword'"}},
        {R"({"id": "sword", "rarity": "rare", "count": 1, "qualities": [{"key": "block", "value": 0.1}]})",
         {"trade.qualities: cualidad 'block' no sale en 'sword'"}},  // limited to shields
        {R"({"id": "sword", "rarity": "rare", "count": 1,
             "qualities": [{"key": "dmg", "value": 0.04}, {"key": "dmg", "value": 0.06}]})",
         {"trade.qualities: cualidad 'dmg' repetida"}},
        {R"({"id": "sword", "rarity": "rare", "count": 1, "qualities": [{"key": "dmg", "value": 9}]})",
         {"trade.qualities: cualidad 'dmg' fuera de rango (vale 9.0)"}},
        {R"({"id": "sword", "rarity": "rare", "count": 1, "qualities": [{"key": "dmg", "value": 0.0}]})",
         {"trade.qualities: cualidad 'dmg' fuera de rango (vale 0.0)"}},
        {R"({"id": "helm", "rarity": "rare", "count": 1, "qualities": [{"key": "vit", "value": 5.5}]})",
         {"trade.qualities: cualidad 'vit' fuera de rango (vale 5.5)"}},
        // What the rolls can give passes, up to the half step past max.
        {R"({"id": "sword", "rarity": "rare", "count": 1, "upgrade": 3,
             "qualities": [{"key": "dmg", "value": 0.1}, {"key": "crit", "value": 0.04}]})",
         {}},
        {R"({"id": "helm", "rarity": "rare", "count": 1, "qualities": [{"key": "vit", "value": 5.0}]})", {}},
        // Off the step grid, and more than the rarity rolls.
        {R"({"id": "sword", "rarity": "rare", "count": 1, "qualities": [{"key": "dmg", "value": 0.05}]})",
         {"trade.qualities: cualidad 'dmg' fuera de los pasos de 0.02 (vale 0.05)"}},
        {R"({"id": "helm", "rarity": "rare", "count": 1, "qualities": [{"key": "vit", "value": 2.5}]})",
         {"trade.qualities: cualidad 'vit' fuera de los pasos de 1.0 (vale 2.5)"}},
        {R"({"id": "sword", "rarity": "magic", "count": 1,
             "qualities": [{"key": "dmg", "value": 0.04}, {"key": "crit", "value": 0.02}]})",
         {"trade: un ítem 'magic' trae como mucho 1 cualidades (tiene 2)"}},
        {R"({"id": "sword", "rarity": "common", "count": 1, "qualities": [{"key": "dmg", "value": 0.04}]})",
         {"trade: un ítem 'common' trae como mucho 0 cualidades (tiene 1)"}},
        // The pool caps the count too: a helm's pool holds one quality.
        {R"({"id": "helm", "rarity": "legendary", "count": 1,
             "qualities": [{"key": "vit", "value": 2}, {"key": "vit", "value": 3}]})",
         {"trade.qualities: cualidad 'vit' repetida", "trade: un ítem 'legendary' trae como mucho 1 cualidades (tiene 2)"}},
        {R"({"id": "sword", "rarity": "legendary", "count": 1,
             "qualities": [{"key": "dmg", "value": 0.04}, {"key": "crit", "value": 0.02}]})", {}},
    };
    // Passing -1 leaves the upgrade cap to the config, which is 3 here.
    for (const auto& k : cases) EXPECT_EQ(read_errors(k.text, -1, &cfg), k.want) << k.text;
    // A tighter cap of the caller wins over the tuning's.
    EXPECT_EQ(read_errors(R"({"id": "sword", "rarity": "rare", "count": 1, "upgrade": 3})", 2, &cfg),
              ErrorList{"trade: 'upgrade' 3 supera el máximo (+2)"});
}

// repair edits the record it is given and returns false when the record has to be dropped. The
// notes pile up over all the calls and are compared once at the end, which also checks their
// order.
TEST_F(ItemInstanceTest, RepairDropsMissingItemsAndClamps) {
    std::vector<std::string> notes;
    Json gone = fx::json(R"({"id": "ghost", "rarity": "common", "count": 1})");
    // A definition that is gone cannot be mended, so the caller is told to drop the record, and
    // the note names the place it was in.
    EXPECT_FALSE(ItemInstance::repair(gone, items, "inventory.bag[3]", 3, notes));
    Json many = fx::json(R"({"id": "potion", "rarity": "common", "count": 40})");
    EXPECT_TRUE(ItemInstance::repair(many, items, "inventory.bag[4]", 3, notes));
    // Cut to the potion's stack_max of 10. The old count survives only in the note.
    EXPECT_EQ(many["count"], 10);
    Json forged = fx::json(R"({"id": "sword", "rarity": "rare", "count": 1, "upgrade": 7})");
    EXPECT_TRUE(ItemInstance::repair(forged, items, "inventory.equipment.weapon", 3, notes));
    EXPECT_EQ(forged["upgrade"], 3);
    Json unforgeable = fx::json(R"({"id": "sword", "rarity": "rare", "count": 1, "upgrade": 2})");
    // A cap of 0 brings +2 down to no forge level at all. The key then has to go, because the
    // reader refuses an 'upgrade' of 0.
    EXPECT_TRUE(ItemInstance::repair(unforgeable, items, "stash", 0, notes));
    EXPECT_FALSE(unforgeable.contains("upgrade"));
    Json fine = fx::json(R"({"id": "sword", "rarity": "rare", "count": 1, "upgrade": 2})");
    // +2 is within the cap of 3, so no note is added: five calls leave four notes.
    EXPECT_TRUE(ItemInstance::repair(fine, items, "stash", 3, notes));
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "[save] inventory.bag[3]: el ítem 'ghost' ya no existe, se descarta",
                         "[save] inventory.bag[4]: 40 unidades de 'potion' recortadas a 10",
                         "[save] inventory.equipment.weapon: 'sword' +7 bajado a +3",
                         "[save] stash: 'sword' +2 bajado a +0",
                     }));
    ErrorList errors;
    // Both records broke a limit before the repair. Reading them with the same cap of 3 shows that
    // the repair and the reader agree on the limits.
    EXPECT_TRUE(ItemInstance::from_dict(many, items, errors, "x", 3));
    EXPECT_TRUE(ItemInstance::from_dict(forged, items, errors, "x", 3));
    EXPECT_TRUE(errors.empty()) << join(errors, "\n");
}

TEST_F(ItemInstanceTest, ValuesNamesAndStacking) {
    ItemInstance a(sword, "rare", 1, 2);  // rare x 1.5, +2 x 1.25
    // The two crit entries are kept apart by a dmg entry, so quality has to go through the whole
    // list and not stop at its first match.
    a.qualities = {{"crit", 0.03}, {"dmg", 0.1}, {"crit", 0.01}};
    // 0.02 from the definition, plus 0.03 and 0.01.
    EXPECT_DOUBLE_EQ(a.quality("crit"), 0.06);  // trait plus both entries
    // A key that neither the traits nor the qualities hold counts 0, so a caller can add the
    // result without asking first.
    EXPECT_DOUBLE_EQ(a.quality("vit"), 0.0);
    // 4 x 1.5 x 1.25 = 7.5. The dmg quality of 0.1 on this item is not part of the figure.
    EXPECT_DOUBLE_EQ(a.dmg_min(cfg), 7.5);
    EXPECT_DOUBLE_EQ(a.dmg_max(cfg), 11.25);
    EXPECT_DOUBLE_EQ(ItemInstance(helm, "mythic").armor(cfg), 8.0);
    // The upgrade table ends at x 1.5, so +9 takes that factor: 8 x 1.2 x 1.5 = 14.4.
    EXPECT_DOUBLE_EQ(ItemInstance(helm, "magic", 1, 9).armor(cfg), 8.0 * 1.2 * 1.5);
    // Rarity and upgrade scale the definition's values; an upgrade beyond the table takes its
    // last factor, a rarity the tuning lacks counts 1.
    struct Scaled {
        const char* rarity;
        int64_t upgrade;
        double min, max, armor;
    };
    // The third row works out at 4 x 2 x 1.5 = 12 for the minimum, 18 for the maximum and 24 for
    // armor.
    for (const Scaled& k : {Scaled{"common", 0, 4.0, 6.0, 8.0}, Scaled{"magic", 1, 4.0 * 1.2 * 1.1, 6.0 * 1.2 * 1.1, 8.0 * 1.2 * 1.1},
                            Scaled{"legendary", 7, 4.0 * 2.0 * 1.5, 6.0 * 2.0 * 1.5, 8.0 * 2.0 * 1.5},
                            Scaled{"mythic", 0, 4.0, 6.0, 8.0}}) {
        // Names the row in the output, since the three checks below look the same for each of
        // them.
        SCOPED_TRACE(std::string(k.rarity) + " +" + std::to_string(k.upgrade));
        EXPECT_DOUBLE_EQ(ItemInstance(sword, k.rarity, 1, k.upgrade).dmg_min(cfg), k.min);
        EXPECT_DOUBLE_EQ(ItemInstance(sword, k.rarity, 1, k.upgrade).dmg_max(cfg), k.max);
        EXPECT_DOUBLE_EQ(ItemInstance(helm, k.rarity, 1, k.upgrade).armor(cfg), k.armor);
    }
    EXPECT_DOUBLE_EQ(ItemInstance(helm, "rare", 1, 2).dmg_min(cfg), 0.0);  // no damage of its own
    // The definition asks for level 10 but this instance for 12, so a level check has to ask the
    // instance.
    EXPECT_EQ(a.req_level(cfg), 12);
    EXPECT_EQ(ItemInstance(helm).display_name(), "Yelmo");
    // The suffix appears only with a forge level: the plain helm above shows no "+0".
    EXPECT_EQ(ItemInstance(helm, "common", 1, 2).display_name(), "Yelmo +2");

    // The optional argument of copy sets the count of the new instance. 0 is a real count and is
    // kept, while a negative one keeps the original's.
    auto b = a.copy();
    b->qualities[0].value = 9.0;
    EXPECT_DOUBLE_EQ(a.qualities[0].value, 0.03);  // deep copy
    EXPECT_EQ(a.copy(0)->count, 0);
    EXPECT_EQ(a.copy(-1)->count, 1);

    // p3 differs from p2 in rarity alone, which is enough to keep it from stacking with p1.
    ItemInstance p1(potion, "common", 3), p2(potion, "common", 2), p3(potion, "magic", 2);
    EXPECT_TRUE(p1.can_stack_with(&p2));
    EXPECT_FALSE(p1.can_stack_with(&p3));
    EXPECT_FALSE(p1.can_stack_with(nullptr));
    // Equal in definition, rarity and forge level, so only the stack limit can refuse them.
    ItemInstance s1(sword), s2(sword);
    EXPECT_FALSE(s1.can_stack_with(&s2));  // stack_max 1
}

}  // namespace
}  // namespace virla
