/*
 * Checks the bag and the worn equipment of Inventory: stacking, moving, equipping, summing
 * bonuses, and saving and loading. Operations such as equip and move return a short error code,
 * with an empty string for success, while add returns the number of units that found no place.
 * Most tests set up a state by writing straight into the bag cells or the equipped map, then run
 * one operation and look at both the code and the cells, because a refused operation must leave
 * the items where they were. Records go out through to_dict, may be cleaned by repair, and come
 * back through from_dict, which collects its messages in a list.
 */
#include "core/rules/inventory.h"

#include <gtest/gtest.h>

#include "core/defs/item_def.h"
#include "core/defs/set_def.h"
#include "rules_fixtures.h"

namespace virla {
namespace {

// The definitions are built anew for every test, so a test may change one, as the set test does
// with the helm and the gloves. Declaration order matters: "items" is built from the definitions
// above it and has to stay below them.
class InventoryTest : public ::testing::Test {
protected:
    ProgressionConfig cfg = fx::config();
    std::shared_ptr<ItemDef> sword = fx::item(
        R"({"id": "sword", "slot": "weapon", "tree": "blade", "req_tree_points": 2,
            "values": {"dmg_min": 4, "dmg_max": 6, "str": 2}, "traits": {"str": 1.25}})");
    std::shared_ptr<ItemDef> greatsword = fx::item(
        R"({"id": "greatsword", "slot": "weapon", "tree": "blade", "two_handed": true,
            "values": {"dmg_min": 8, "dmg_max": 12}})");
    std::shared_ptr<ItemDef> bow =
        fx::item(R"({"id": "bow", "slot": "weapon", "tree": "bow", "values": {"dmg_min": 2, "dmg_max": 6}})");
    std::shared_ptr<ItemDef> axe =
        fx::item(R"({"id": "axe", "slot": "weapon", "tree": "axe", "values": {"dmg_min": 4, "dmg_max": 6}})");
    std::shared_ptr<ItemDef> big_axe = fx::item(
        R"({"id": "big_axe", "slot": "weapon", "tree": "axe", "two_handed": true,
            "values": {"dmg_min": 4, "dmg_max": 6}})");
    std::shared_ptr<ItemDef> shield = fx::item(
        R"({"id": "shield", "slot": "offhand", "tree": "blade", "values": {"armor": 4, "block": 0.15}})");
    // Asks for level 5 but names no tree, so tree points never hold it back.
    std::shared_ptr<ItemDef> helm = fx::item(
        R"({"id": "helm", "slot": "head", "req_level": 5, "values": {"armor": 3, "str": 1}})");
    std::shared_ptr<ItemDef> gloves =
        fx::item(R"({"id": "gloves", "slot": "hands", "tree": "bow", "req_tree_points": 3,
                     "values": {"armor": 2}})");
    std::shared_ptr<ItemDef> potion = fx::potion();
    std::shared_ptr<ItemDef> tome = fx::item(
        R"({"id": "tome", "slot": "technique", "tree": "blade", "teaches": "cleave", "stack_max": 5})");
    ItemDefs items = fx::defs({sword, greatsword, bow, axe, big_axe, shield, helm, gloves, potion, tome});
    Inventory inv;
    // Enough for the requirements above (2 blade for the sword, 3 bow for the gloves), so tests
    // passing these points see only the rule they are about.
    const Inventory::TreePoints points{{"blade", 5}, {"bow", 5}, {"axe", 5}};

    // Overwrites the cell without any stacking or limit check. The returned pointer is the stored
    // instance itself, so changing it changes the bag.
    ItemPtr put(int64_t index, const std::shared_ptr<ItemDef>& def, int64_t count = 1,
                const std::string& rarity = "common") {
        inv.bag[static_cast<size_t>(index)] = ItemInstance::make(def, rarity, count);
        return inv.bag[static_cast<size_t>(index)];
    }
    // Fills only the empty cells and keeps what the test placed before. Helms do not stack, so the
    // bag then has no room for another piece of gear.
    void fill_bag() {
        for (int i = 0; i < Inventory::SIZE; ++i) {
            if (!inv.bag[static_cast<size_t>(i)]) put(i, helm);
        }
    }
    std::string cell_id(int64_t index) const {
        auto p = inv.get_item(index);
        return p ? p->id() : "";
    }
};

TEST_F(InventoryTest, AddTopsUpStacksThenFillsCells) {
    put(5, potion, 8);
    // Stacks hold 10. Cell 5 has 8 and takes 2, and the other 23 go into the first empty cells as
    // 10, 10 and 3. The result 0 means nothing was left over.
    EXPECT_EQ(inv.add(*ItemInstance::make(potion, "common", 25)), 0);
    EXPECT_EQ(inv.get_item(5)->count, 10);
    EXPECT_EQ(inv.get_item(0)->count, 10);
    EXPECT_EQ(inv.get_item(1)->count, 10);
    EXPECT_EQ(inv.get_item(2)->count, 3);
    EXPECT_EQ(inv.count_of("potion"), 33);
    // The lowest cell wins, not the stack that was there first.
    EXPECT_EQ(inv.find("potion"), 0);
    EXPECT_EQ(inv.find("sword"), -1);
    // Cells 0, 1, 2 and 5 are taken, which leaves 36 of 40.
    EXPECT_EQ(inv.free_slots(), 36);

    // a different rarity never joins a stack
    EXPECT_EQ(inv.add(*ItemInstance::make(potion, "magic", 2)), 0);
    // Cell 2 still has room for 7, yet the magic potions open cell 3.
    EXPECT_EQ(inv.get_item(3)->rarity, "magic");
    EXPECT_EQ(inv.add(nullptr), 0);
    EXPECT_EQ(inv.add(*ItemInstance::make(potion, "common", 0)), 0);
}

TEST_F(InventoryTest, AddIntoAFullBag) {
    fill_bag();
    auto s = ItemInstance::make(sword);
    EXPECT_EQ(inv.add(s), 1);
    EXPECT_EQ(s->count, 1);
    EXPECT_EQ(inv.count_of("sword"), 0);

    // Replaces one of the helms, so the bag stays full but has room for 2 more potions in this
    // stack.
    put(7, potion, 8);
    auto three = ItemInstance::make(potion, "common", 3);
    // Two of the three fit and one is returned. As the given instance keeps its count, a caller
    // has to work out the rest from the return value.
    EXPECT_EQ(inv.add(three), 1);  // tops the stack up, keeps no roll-back
    EXPECT_EQ(inv.get_item(7)->count, 10);
    EXPECT_EQ(three->count, 3);  // the given instance is never changed
}

TEST_F(InventoryTest, AddPlacesCopies) {
    auto s = ItemInstance::make(sword, "rare");
    s->qualities = {{"dmg", 0.1}};
    inv.add(s);
    ASSERT_TRUE(inv.get_item(0));
    EXPECT_NE(inv.get_item(0), s);
    // The qualities have to be copied as well: if the list were shared, this change would show up
    // in the bag.
    s->qualities[0].value = 5.0;
    EXPECT_DOUBLE_EQ(inv.get_item(0)->qualities[0].value, 0.1);
}

TEST_F(InventoryTest, RemoveWholeOrPart) {
    auto stored = put(2, potion, 6);
    // An empty cell, an index past the end and a count of zero all give a null result and leave
    // the stack alone.
    EXPECT_FALSE(inv.remove(1));
    EXPECT_FALSE(inv.remove(40));
    EXPECT_FALSE(inv.remove(2, 0));
    // Taking part of a stack splits it: a new instance carries the 2, and the stored one stays in
    // its cell with 4.
    auto part = inv.remove(2, 2);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->count, 2);
    EXPECT_NE(part, stored);
    EXPECT_EQ(stored->count, 4);
    EXPECT_EQ(inv.remove(2, 4), stored);  // the whole stack: the stored instance itself
    EXPECT_FALSE(inv.get_item(2));
    put(3, potion, 6);
    // Without a count the whole stack is taken.
    EXPECT_EQ(inv.remove(3)->count, 6);
}

TEST_F(InventoryTest, MoveAndMoveTo) {
    put(3, sword);
    EXPECT_EQ(inv.move(3, 3), "");
    EXPECT_EQ(cell_id(3), "sword");
    // An empty source is reported even when source and target are the same cell, so that check has
    // to come before the shortcut for moving an item onto itself.
    EXPECT_EQ(inv.move(4, 4), "empty");
    EXPECT_EQ(inv.move(-1, 2), "invalid_index");
    EXPECT_EQ(inv.move(3, 40), "invalid_index");
    // Cell 3 holds the sword. An empty source is an error and does not pull the target's item
    // over.
    EXPECT_EQ(inv.move(4, 3), "empty");
    EXPECT_EQ(inv.move(3, 9), "");  // onto an empty cell
    EXPECT_EQ(cell_id(9), "sword");
    EXPECT_EQ(cell_id(3), "");

    put(0, potion, 10);
    put(1, potion, 4);
    EXPECT_EQ(inv.move(1, 0), "");  // onto a full stack: nothing moves
    EXPECT_EQ(inv.get_item(0)->count, 10);
    EXPECT_EQ(inv.get_item(1)->count, 4);
    // Set through the stored instance. With 8 in the target and 4 in the source, 2 move over and 2
    // stay behind.
    inv.get_item(0)->count = 8;
    EXPECT_EQ(inv.move(1, 0), "");
    EXPECT_EQ(inv.get_item(0)->count, 10);
    EXPECT_EQ(inv.get_item(1)->count, 2);
    // Now the 2 left in the source fit completely: 7 + 2 = 9, and the emptied source cell is
    // cleared instead of keeping a stack of zero.
    inv.get_item(0)->count = 7;
    EXPECT_EQ(inv.move(1, 0), "");
    EXPECT_EQ(inv.get_item(0)->count, 9);
    EXPECT_FALSE(inv.get_item(1));
    EXPECT_EQ(inv.move(0, 9), "");  // different items swap
    EXPECT_EQ(cell_id(0), "sword");
    EXPECT_EQ(cell_id(9), "potion");

    Inventory stash;
    // 39 is the last valid cell of the other inventory; 40, tried below, is one past it.
    EXPECT_EQ(inv.move_to(9, stash, 39), "");
    EXPECT_EQ(stash.get_item(39)->count, 9);
    EXPECT_FALSE(inv.get_item(9));
    EXPECT_EQ(inv.move_to(0, stash, 40), "invalid_index");
}

TEST_F(InventoryTest, StoreIntoAnotherInventory) {
    Inventory stash;
    put(0, potion, 7);
    stash.bag[4] = ItemInstance::make(potion, "common", 6);
    // Unlike move_to, store picks the cells itself. Of the 7 potions, 4 top up the stack of 6 in
    // cell 4 and the other 3 go to the first empty cell.
    EXPECT_EQ(inv.store(0, stash), "");
    EXPECT_EQ(stash.get_item(4)->count, 10);
    EXPECT_EQ(stash.get_item(0)->count, 3);
    EXPECT_FALSE(inv.get_item(0));
    EXPECT_EQ(inv.store(0, stash), "empty");
    // An index out of range counts as "empty" here, whereas move answers "invalid_index".
    EXPECT_EQ(inv.store(99, stash), "empty");

    put(1, sword);
    // Storing into the same inventory succeeds and changes nothing. Cell 0 is empty at this point,
    // so a real store would have moved the sword there.
    EXPECT_EQ(inv.store(1, inv), "");
    EXPECT_EQ(cell_id(1), "sword");

    for (auto& c : stash.bag) {
        if (!c) c = ItemInstance::make(helm);
    }
    // Not one unit could be placed, which is the case that counts as an error; the sword stays in
    // its cell.
    EXPECT_EQ(inv.store(1, stash), "inventory_full");
    EXPECT_EQ(cell_id(1), "sword");
    stash.get_item(0)->count = 9;  // room for one potion in the full stash
    stash.get_item(4)->count = 10;
    put(2, potion, 4);
    // One of the 4 potions fits. A partial store is still a success, so a caller cannot take the
    // empty code to mean that the source cell is now empty.
    EXPECT_EQ(inv.store(2, stash), "");
    EXPECT_EQ(inv.get_item(2)->count, 3);  // the rest stays behind
}

TEST_F(InventoryTest, EquipChecksInOrder) {
    put(0, helm);
    put(1, potion);
    put(2, gloves);
    put(3, sword);
    struct Case {
        int64_t index, level;
        Inventory::TreePoints pts;
        bool check;
        const char* want;
    };
    // The first rows fail one check each, in the order the checks run: index, empty cell, kind of
    // item, level, tree points. The last two rows succeed and take their items out of the bag, so
    // they have to stay behind the row that needs the gloves still in cell 2. The sword asks for 2
    // blade points and gets 1, which passes because the check is off.
    const Case cases[] = {
        {40, 99, points, true, "invalid_index"},
        {9, 99, points, true, "empty"},
        {1, 99, points, true, "not_equippable"},
        {0, 4, points, true, "level_too_low"},
        {2, 10, {{"bow", 2}}, true, "tree_points_too_low"},
        {2, 10, {{"bow", 2}}, false, ""},     // tree requirements off
        {3, 10, {{"blade", 1}}, false, ""},
    };
    for (const auto& k : cases) EXPECT_EQ(inv.equip(k.index, k.level, k.pts, k.check), k.want) << k.index;
    EXPECT_EQ(cell_id(2), "");
    EXPECT_EQ(inv.equipped_item("hands")->id(), "gloves");

    // An any-path helm asks no tree points; its level rises with the forge level.
    inv.bag[5] = ItemInstance::make(helm, "common", 1, 3);  // +3: level 5 + 4
    // The tuning adds 4 levels for +3, so the helm asks for 9 and level 8 is too low.
    EXPECT_EQ(inv.equip(5, 8, {}, true, &cfg), "level_too_low");
    EXPECT_EQ(inv.equip(5, 8, {}, true), "");  // without tuning the plain level counts
}

TEST_F(InventoryTest, EquipSwapsWithTheWornItem) {
    put(0, sword);
    put(1, axe);
    EXPECT_EQ(inv.equip(0, 10, points), "");
    EXPECT_EQ(inv.equip(1, 10, points), "");
    EXPECT_EQ(inv.equipped_item("weapon")->id(), "axe");
    // The worn item goes into the cell the new one came from, although cell 0 is empty and comes
    // first. This is why a plain swap works even with a full bag.
    EXPECT_EQ(cell_id(1), "sword");
    EXPECT_EQ(inv.equipped_item("offhand"), nullptr);  // a one-handed weapon goes to "weapon"
}

// Covers what happens to the off hand when a main weapon or a shield is put on. Each part resets
// the inventory, because the starting state is written straight into the equipped map and would
// otherwise carry over.
TEST_F(InventoryTest, HandRules) {
    // A bow over a worn shield with no weapon: the shield takes the bow's cell.
    inv.equipped["offhand"] = ItemInstance::make(shield);
    put(6, bow);
    EXPECT_EQ(inv.equip(6, 10, points), "");
    EXPECT_EQ(cell_id(6), "shield");
    EXPECT_FALSE(inv.equipped_item("offhand"));

    // With a sword worn: the sword takes the bow's cell, the shield the first empty one.
    inv = Inventory();
    inv.equipped["weapon"] = ItemInstance::make(sword);
    inv.equipped["offhand"] = ItemInstance::make(shield);
    // Takes cell 0, so the first empty cell for the displaced shield is 1.
    put(0, potion);
    put(6, bow);
    EXPECT_EQ(inv.equip(6, 10, points), "");
    EXPECT_EQ(cell_id(6), "sword");
    EXPECT_EQ(cell_id(1), "shield");

    // And with no empty cell nothing moves.
    inv = Inventory();
    inv.equipped["weapon"] = ItemInstance::make(sword);
    inv.equipped["offhand"] = ItemInstance::make(shield);
    put(6, bow);
    fill_bag();
    // Two items come off but the bow frees only one cell. The room has to be checked before
    // anything moves, or the sword would already be off when the shield finds no place.
    EXPECT_EQ(inv.equip(6, 10, points), "inventory_full");
    EXPECT_EQ(cell_id(6), "bow");
    EXPECT_EQ(inv.equipped_item("offhand")->id(), "shield");

    // Shields: refused beside a two-handed weapon, worn beside a one-handed sword.
    for (auto def : {axe, bow, greatsword}) {
        inv = Inventory();
        inv.equipped["weapon"] = ItemInstance::make(def);
        put(0, shield);
        // The shield is refused with the same code beside all three weapons, even though the axe
        // and the bow are defined without the two-handed flag.
        EXPECT_EQ(inv.equip(0, 10, points), "two_handed") << def->id;
        // The refused shield never reached the off hand, so nothing there breaks the rules.
        EXPECT_TRUE(inv.offhand_allowed());
    }
    inv = Inventory();
    inv.equipped["weapon"] = ItemInstance::make(sword);
    put(0, shield);
    EXPECT_EQ(inv.equip(0, 10, points), "");
    EXPECT_TRUE(inv.offhand_allowed());
    // Writing into the map skips the checks in equip and leaves the shield beside a two-handed
    // weapon. offhand_allowed is what detects such a state afterwards.
    inv.equipped["weapon"] = ItemInstance::make(greatsword);
    EXPECT_FALSE(inv.offhand_allowed());
}

TEST_F(InventoryTest, SecondWeapon) {
    inv.equipped["weapon"] = ItemInstance::make(sword);
    put(0, axe);
    put(1, big_axe);
    put(2, shield);
    // Only one-handed weapons go in as a second weapon: the big axe needs both hands, and a shield
    // is worn through equip instead.
    EXPECT_EQ(inv.equip_offhand(1, 10, points), "not_equippable");
    EXPECT_EQ(inv.equip_offhand(2, 10, points), "not_equippable");
    EXPECT_EQ(inv.equip_offhand(3, 10, points), "empty");
    EXPECT_EQ(inv.equip_offhand(0, 10, {{"axe", 0}}, true, nullptr), "");  // axe asks no points here
    EXPECT_EQ(inv.equipped_item("offhand")->id(), "axe");
    EXPECT_TRUE(inv.offhand_allowed());

    inv = Inventory();
    inv.equipped["weapon"] = ItemInstance::make(bow);
    put(0, axe);
    // The bow in the main hand blocks the second weapon. The axe stays in cell 0 and is used again
    // below.
    EXPECT_EQ(inv.equip_offhand(0, 10, points), "two_handed");
    inv.equipped.erase("weapon");
    inv.equipped["offhand"] = ItemInstance::make(shield);
    EXPECT_EQ(inv.equip_offhand(0, 10, points), "");  // no main weapon needed; the shield goes to the cell
    EXPECT_EQ(cell_id(0), "shield");
}

TEST_F(InventoryTest, UnequipAndPotions) {
    // An unknown slot name is told apart from a known slot with nothing in it.
    EXPECT_EQ(inv.unequip("tails"), "invalid_slot");
    EXPECT_EQ(inv.unequip("head"), "empty");
    inv.equipped["head"] = ItemInstance::make(helm);
    put(0, potion, 2);
    EXPECT_EQ(inv.unequip("head"), "");
    EXPECT_EQ(cell_id(1), "helm");
    inv.equipped["head"] = ItemInstance::make(helm);
    fill_bag();
    // Taking off gear needs an empty cell; the helm stays worn when there is none.
    EXPECT_EQ(inv.unequip("head"), "inventory_full");

    // Returns the definition of the potion, so the caller can still read its effect after the last
    // unit is gone and the cell is cleared.
    EXPECT_EQ(inv.use_potion(0), potion);
    EXPECT_EQ(inv.get_item(0)->count, 1);
    EXPECT_EQ(inv.use_potion(0), potion);
    EXPECT_FALSE(inv.get_item(0));
    EXPECT_EQ(inv.use_potion(0), nullptr);
    EXPECT_EQ(inv.use_potion(1), nullptr);  // a helm is no potion
    EXPECT_EQ(cell_id(1), "helm");
}

// The equipped map keeps the order in which slots were filled, and the saved record follows it.
// The gloves start out first; taking them off and putting them on again moves "hands" to the end.
TEST_F(InventoryTest, EquipmentKeepsFillOrder) {
    put(0, helm);
    put(1, sword);
    inv.equipped["hands"] = ItemInstance::make(gloves);
    EXPECT_EQ(inv.equip(0, 10, points), "");
    EXPECT_EQ(inv.equip(1, 10, points), "");
    EXPECT_EQ(inv.unequip("hands"), "");
    // unequip chose the cell for the gloves, so the test looks it up instead of assuming one.
    EXPECT_EQ(inv.equip(inv.find("gloves"), 10, points), "");
    std::vector<std::string> order;
    for (const auto& [slot, item] : inv.equipped) order.push_back(slot);
    EXPECT_EQ(order, (std::vector<std::string>{"head", "weapon", "hands"}));
}

TEST_F(InventoryTest, SumsOverWornItemsAndSets) {
    auto set = fx::set_def(R"({"id": "iron", "name": "Hierro", "pieces": ["helm", "gloves"],
        "bonuses": [{"pieces": 2, "values": {"armor": 10, "str": 1.5}}]})");
    // Written into the shared definitions, so instances made from them belong to the set, however
    // they are created.
    helm->item_set = set;
    gloves->item_set = set;
    auto s = ItemInstance::make(sword, "rare");
    s->qualities = {{"str", 1.0}, {"crit", 0.05}};
    inv.equipped["weapon"] = s;
    inv.equipped["head"] = ItemInstance::make(helm, "magic");
    EXPECT_DOUBLE_EQ(inv.set_value("armor"), 0.0);  // one piece: no tier
    inv.equipped["hands"] = ItemInstance::make(gloves);
    auto sets = inv.set_pieces();
    ASSERT_EQ(sets.size(), 1u);
    // The count of worn pieces; 2 reaches the lowest tier and unlocks the armor and str bonus.
    EXPECT_EQ(sets[0].second, 2);
    EXPECT_DOUBLE_EQ(inv.set_value("armor"), 10.0);
    EXPECT_DOUBLE_EQ(inv.set_value("barrier"), 0.0);
    // helm 3 x 1.2 + gloves 2 + set 10
    EXPECT_DOUBLE_EQ(inv.equipped_armor(cfg), 15.6);
    // set 1.5 + sword 2 + trait 1.25 + quality 1 + helm 1 = 6.75 -> 7
    EXPECT_EQ(inv.equipped_attribute("str"), 7);
    EXPECT_DOUBLE_EQ(inv.equipped_quality("crit"), 0.05);
    // Trait 1.25 plus rolled quality 1.0. The plain str values of the sword and the helm are left
    // out of this sum.
    EXPECT_DOUBLE_EQ(inv.equipped_quality("str"), 2.25);
}

TEST_F(InventoryTest, RecordRoundTrip) {
    put(3, potion, 4);
    auto s = put(7, sword, 1, "rare");
    s->upgrade = 2;
    s->qualities = {{"dmg", 0.1}};
    inv.equipped["head"] = ItemInstance::make(helm);
    inv.equipped["offhand"] = ItemInstance::make(axe);
    const Json d = inv.to_dict();
    // Only filled cells are written, each with its own index, so the position in the list says
    // nothing about the cell. A potion without upgrade or qualities has no such fields.
    EXPECT_EQ(d["bag"][0].dump(), R"({"id":"potion","rarity":"common","count":4,"index":3})");
    EXPECT_EQ(d["bag"][1]["index"], 7);
    EXPECT_EQ(d["equipment"].begin().key(), "head");
    ErrorList errors;
    // Goes through text and back, so the comparison also covers what printing and parsing do to
    // the numbers. The last argument is the highest upgrade allowed.
    auto back = Inventory::from_dict(parse_json(d.dump()).value, items, errors, 3);
    ASSERT_TRUE(back) << join(errors, "\n");
    EXPECT_EQ(back->to_dict(), d);
    // A one-handed weapon is accepted in the off hand although its definition names the weapon
    // slot; the table below shows the big axe being turned down there.
    EXPECT_EQ(back->equipped_item("offhand")->id(), "axe");
    EXPECT_EQ(Inventory().to_dict().dump(), R"({"bag":[],"equipment":{}})");
}

TEST_F(InventoryTest, RecordMessages) {
    struct Case {
        const char* text;
        ErrorList want;
    };
    // Reading does not stop at the first problem, so the rows expect the full list in record
    // order. An index of 4.0 counts as the whole number 4 and therefore repeats the entry before
    // it; only the second use of a cell is reported. For equipment, an unknown slot name and a
    // value that is no object share one message.
    const Case cases[] = {
        {R"({"bag": [], "equipment": {}, "gold": 1})", {"inventory: campo desconocido 'gold'"}},
        {R"({"equipment": {}})", {"inventory: falta el campo 'bag'"}},
        {R"({"bag": {}, "equipment": []})",
         {"inventory: 'bag' tiene que ser una lista", "inventory: 'equipment' tiene que ser un objeto"}},
        {R"({"bag": [1, {"id": "potion", "rarity": "common", "count": 1, "index": "a"}], "equipment": {}})",
         {"inventory: cada casillero necesita un 'index' entero",
          "inventory: cada casillero necesita un 'index' entero"}},
        {R"({"bag": [{"id": "potion", "rarity": "common", "count": 1, "index": 4},
                     {"id": "potion", "rarity": "common", "count": 1, "index": 4.0},
                     {"id": "potion", "rarity": "common", "count": 1, "index": 40}], "equipment": {}})",
         {"inventory.bag[4]: casillero fuera de rango o repetido",
          "inventory.bag[40]: casillero fuera de rango o repetido"}},
        {R"({"bag": [{"id": "potion", "rarity": "common", "count": 11, "index": 2}], "equipment": {}})",
         {"inventory.bag[2]: 11 unidades superan el stack_max de 'potion' (10)"}},
        {R"({"bag": [], "equipment": {"tails": {}, "head": 3,
             "back": {"id": "sword", "rarity": "common", "count": 1},
             "offhand": {"id": "big_axe", "rarity": "common", "count": 1},
             "weapon": {"id": "sword", "rarity": "common", "count": 1, "upgrade": 4}}})",
         {"inventory.equipment.tails: ranura inválida", "inventory.equipment.head: ranura inválida",
          "inventory.equipment.back: 'sword' va en la ranura 'weapon'",
          "inventory.equipment.offhand: 'big_axe' va en la ranura 'weapon'",
          "inventory.equipment.weapon: 'upgrade' 4 supera el máximo (+3)"}},
    };
    for (const auto& k : cases) {
        ErrorList errors;
        auto inv2 = Inventory::from_dict(fx::json(k.text), items, errors, 3);
        EXPECT_EQ(errors, k.want) << k.text;
        // A single message is enough to get no inventory at all; there is no partly filled result.
        EXPECT_FALSE(inv2) << k.text;
    }
    // The hand rules and requirements are not checked when reading.
    ErrorList errors;
    auto ok = Inventory::from_dict(fx::json(R"({"bag": [], "equipment": {
        "weapon": {"id": "greatsword", "rarity": "common", "count": 1},
        "offhand": {"id": "shield", "rarity": "common", "count": 1}}})"), items, errors);
    ASSERT_TRUE(ok) << join(errors, "\n");
    // A greatsword with a shield loads without a message, so whoever uses a loaded inventory has
    // to ask offhand_allowed.
    EXPECT_FALSE(ok->offhand_allowed());
}

// repair changes the record in place before it is read, so that items which no longer exist or
// values over a limit do not make the whole load fail.
TEST_F(InventoryTest, RepairDropsAndClampsRecords) {
    Json d = fx::json(R"({"bag": [{"id": "ghost", "rarity": "common", "count": 1, "index": 0},
                                  {"id": "potion", "rarity": "common", "count": 15, "index": 5}],
                         "equipment": {"weapon": {"id": "sword", "rarity": "rare", "count": 1, "upgrade": 9},
                                       "head": {"id": "old_helm", "rarity": "common", "count": 1}}})");
    std::vector<std::string> notes;
    Inventory::repair(d, items, 3, notes);
    // One note for each change: the ghost dropped, 15 potions cut to 10, upgrade 9 cut to 3, and
    // the old helm dropped.
    EXPECT_EQ(notes.size(), 4u);
    ErrorList errors;
    auto got = Inventory::from_dict(d, items, errors, 3);
    ASSERT_TRUE(got) << join(errors, "\n");
    EXPECT_FALSE(got->get_item(0));
    EXPECT_EQ(got->get_item(5)->count, 10);
    EXPECT_EQ(got->equipped_item("weapon")->upgrade, 3);
    EXPECT_FALSE(got->equipped_item("head"));

    // A record with a bag alone (and an entry that is no item record, left for the read to
    // report) is repaired as far as it goes, under the label it is given.
    Json bag_only = fx::json(R"({"bag": [7, {"id": "ghost", "rarity": "common", "count": 1, "index": 2}]})");
    notes.clear();
    Inventory::repair(bag_only, items, 3, notes, "stash");
    // The 7 stays in the list, and no equipment field is added to a record that came without one.
    EXPECT_EQ(bag_only, fx::json(R"({"bag": [7]})"));
    // The 2 in the note is the entry's own index field; in the list it stood at position 1.
    EXPECT_EQ(notes, std::vector<std::string>{"[save] stash.bag[2]: el ítem 'ghost' ya no existe, se descarta"});
}

}  // namespace
}  // namespace virla
