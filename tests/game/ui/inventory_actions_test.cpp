// The inventory actions on the shipped data: result codes, messages, cues, the
// change notices and saving.
#include <gtest/gtest.h>

#include "core/defs/progression_config.h"
#include "core/rules/forge.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"
#include "game/ui/inventory_actions.h"
#include "inventory_fixture.h"

namespace virla {
namespace {

// Drives the inventory actions with hooks that only record, so every test can compare the returned
// code with what the player would hear, read and find saved. An empty code means success. fresh()
// swaps in a new character and clears the records, which lets the tables below run many cases in
// one test without one leaking into the next.
class InventoryActionsTest : public test::InventoryFixture {
protected:
    void SetUp() override {
        InventoryFixture::SetUp();
        InventoryActions::Hooks h;
        h.say = [this](const std::string& t) { said.push_back(t); };
        h.cue = [this](const std::string& c) { cues.push_back(c); };
        h.redress = [this] { ++redressed; };
        h.inventory_changed = [this] { ++changed; };
        h.character_changed = [this] { ++character_changes; };
        h.skill_learned = [this](const std::string& id) { learned.push_back(id); };
        h.save = [this] { ++saves; };
        actions = std::make_unique<InventoryActions>(registry, h);
        fresh();
    }
    // A new character and nothing heard yet.
    void fresh() {
        fresh_character();
        // The actions work through the character's address, so they are handed it again after each
        // replacement; otherwise they could go on using the old one.
        actions->set_character(&character());
        said.clear();
        cues.clear();
        learned.clear();
        // Cleared last, so nothing the setup itself triggers is counted.
        redressed = changed = character_changes = saves = 0;
    }
    // Empty when nothing was said, so a missing message fails a comparison instead of reading from
    // an empty list.
    std::string last() const { return said.empty() ? "" : said.back(); }
    // Looks through all cues, for actions where others may sound as well; tests that compare the
    // whole list also prove that nothing else was played.
    bool cued(const std::string& c) const { return std::find(cues.begin(), cues.end(), c) != cues.end(); }

    std::unique_ptr<InventoryActions> actions;
    std::vector<std::string> said, learned;
    int redressed = 0, changed = 0, character_changes = 0, saves = 0;
};

TEST_F(InventoryActionsTest, EquipSucceedsWithTheChangeSteps) {
    put(0, "helm_t0_leather");
    EXPECT_EQ(actions->equip(0), "");
    EXPECT_EQ(character().inventory.equipped_item("head")->id(), "helm_t0_leather");
    // Success is silent in text: the cue and the redressed figure are the whole answer.
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(cues, std::vector<std::string>{"equip"});
    EXPECT_EQ(redressed, 1);
    EXPECT_EQ(changed, 1);
}

TEST_F(InventoryActionsTest, RefusalsSayWhyAndRunNoChangeSteps) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<std::string()> run;
        std::string code;
        std::string message;
    };
    // Each row meets the conditions it is not about, so one reason remains for the refusal. The
    // second row takes a cap that a new character can wear at +0 and raises it to +4, which asks
    // for level 3.
    const Case cases[] = {
        {"level", [this] { put(0, "chest_t1_silver"); }, [this] { return actions->equip(0); }, "level_too_low",
         "Necesitás nivel 8 para usar Coraza de plata"},
        {"upgrade raises the level", [this] { put(0, "helm_t0_leather", 1, 4); }, [this] { return actions->equip(0); },
         "level_too_low", "Necesitás nivel 3 para usar Gorro de cuero +4"},
        {"empty cell", [] {}, [this] { return actions->equip(5); }, "empty", "No se puede"},
        {"not equipment", [this] { put(0, "potion_hp_sap"); }, [this] { return actions->equip(0); }, "not_equippable",
         "No se puede"},
        {"take off nothing", [] {}, [this] { return actions->unequip("head"); }, "empty", "No se puede"},
        {"take off into a full bag",
         [this] {
             wear("head", "helm_t0_leather");
             // Filled once the cap is worn, so there is no cell for it to come back to.
             fill_bag();
         },
         [this] { return actions->unequip("head"); }, "inventory_full", "No hay lugar en la bolsa"},
        {"stats",
         [this] {
             // Level 10 and a point in the blade talents clear the other requirements, which
             // leaves the 20 points of attack as what is missing.
             character().set_level(cfg(), 10);
             character().talents["blade"]["blade_oath"] = 1;
             put(0, "sword_t1_guard");
         },
         [this] { return actions->equip(0); }, "stats_too_low", "Para usar Espada de la guardia necesitás 20 de Ataque (ventana C)"},
    };
    for (const Case& k : cases) {
        fresh();
        k.setup();
        // Setup may leave records of its own, so they are cleared once more and the counts below
        // belong to the refused action alone.
        said.clear();
        cues.clear();
        changed = redressed = 0;
        EXPECT_EQ(k.run(), k.code) << k.name;
        EXPECT_EQ(last(), k.message) << k.name;
        EXPECT_EQ(cues, std::vector<std::string>{"error"}) << k.name;
        EXPECT_EQ(changed, 0) << k.name;
        EXPECT_EQ(redressed, 0) << k.name;
    }
}

TEST_F(InventoryActionsTest, TwoHandedAndShields) {
    // Both halves need the same start, so it is built anew instead of undoing the first attempt.
    auto setup = [this] {
        fresh();
        strong();
        character().apply_build(cfg(), "blade_guard");
        wear("weapon", "rapier_t0_musketeer");
        wear("offhand", "shield_t0_pine");
        put(0, "spear_t1_watch");
    };
    // A full bag cannot take the shield that the two-handed weapon pushes out.
    setup();
    // The spear frees one cell, but the rapier and the shield both have to come off, so a full bag
    // is one cell short.
    fill_bag();
    EXPECT_EQ(actions->equip(0), "inventory_full");
    EXPECT_EQ(last(), "No hay lugar en la bolsa");
    // The refusal comes before anything moves: the rapier must still be in the hand.
    EXPECT_EQ(character().inventory.equipped_item("weapon")->id(), "rapier_t0_musketeer");
    // With room, the shield goes to the bag.
    setup();
    ASSERT_EQ(actions->equip(0), "") << last();
    EXPECT_EQ(character().inventory.equipped_item("offhand"), nullptr);
    EXPECT_EQ(character().inventory.count_of("shield_t0_pine"), 1);
    // A shield while the two-handed weapon is worn: "No se puede".
    EXPECT_EQ(actions->equip(character().inventory.find("shield_t0_pine")), "two_handed");
    EXPECT_EQ(last(), "No se puede");
}

TEST_F(InventoryActionsTest, ExcludedWeaponPathNamesItsOwnPath) {
    // Enough stats for the weapon, so the path is what refuses it, and the message names the path
    // it belongs to rather than the one chosen.
    strong();
    character().apply_build(cfg(), "blade_guard");
    put(0, "greatsword_t2_oak");
    EXPECT_EQ(actions->equip(0), "path_locked");
    EXPECT_EQ(last(), "Para usar Mandoble de roble necesitás un punto en Duelo (ventana T)");
}

TEST_F(InventoryActionsTest, DraggedTakeOffLandsInTheTargetCell) {
    wear("head", "helm_t0_leather");
    EXPECT_EQ(actions->unequip("head", 7), "");
    EXPECT_EQ(character().inventory.get_item(7)->id(), "helm_t0_leather");
    // Cell 0 is free as well, so an item there would mean that the wanted cell was ignored and the
    // first free one used.
    EXPECT_EQ(character().inventory.get_item(0), nullptr);
    EXPECT_EQ(changed, 1);
}

TEST_F(InventoryActionsTest, RespecArmsThenSpendsWithinFourSeconds) {
    character().set_level(cfg(), 10);
    put(0, "tonic_respec", 2);
    // The second argument is the time in milliseconds, passed in so the test need not wait. Armed
    // at 1000, the click at 6000 comes 5000 later and only arms again; the one at 9000 comes 3000
    // after that and spends the tonic.
    EXPECT_EQ(actions->respec(0, 1000), "armed");
    EXPECT_EQ(last(), "Otro clic derecho para tomarlo: te devuelve todos los puntos de talento y de atributo");
    EXPECT_EQ(actions->respec(0, 6000), "armed");  // more than 4 s later: armed again
    // Arming costs nothing: both tonics are still there after two clicks.
    EXPECT_EQ(character().inventory.get_item(0)->count, 2);
    EXPECT_EQ(actions->respec(0, 9000), "");
    EXPECT_EQ(character().inventory.get_item(0)->count, 1);
    EXPECT_EQ(last(), "Volviste a empezar: repartí tus puntos en T y en C");
    EXPECT_EQ(character_changes, 1);
    EXPECT_TRUE(cued("level_up"));
    // Spending disarms, so the tonic that is left needs two clicks again and one click too many
    // cannot use it up.
    EXPECT_FALSE(actions->respec_armed(9000));
}

TEST_F(InventoryActionsTest, TechniqueMessages) {
    character().set_level(cfg(), 2);
    put(0, "tech_shield_bash");
    // The level is checked before the talents: at level 2 the answer is the level, and the missing
    // oath is reported once the level is high enough.
    EXPECT_EQ(actions->learn_technique(0), "level");
    EXPECT_EQ(last(), strf("%s pide nivel 4", {registry->skills.get("shield_bash")->name}));
    character().set_level(cfg(), 10);
    EXPECT_EQ(actions->learn_technique(0), "tree_points");
    EXPECT_EQ(last(), strf("%s pide el juramento de la Virla de la Espada (talentos, T)",
                           {registry->skills.get("shield_bash")->name}));
    EXPECT_TRUE(cued("error"));
    EXPECT_NE(character().inventory.get_item(0), nullptr);  // the item stays
}

TEST_F(InventoryActionsTest, BuyingCountsGoldRoomAndSaves) {
    ItemPtr potion = make("potion_hp_sap");  // 8 gold, stacks to 20
    character().gold = 72;                    // gold for nine
    // The flag asks for a whole stack. Twenty potions cost 160, and 72 gold does not buy nine of
    // them instead: too little gold refuses the purchase outright.
    EXPECT_EQ(actions->buy(potion, true), "not_enough_gold");
    EXPECT_EQ(last(), "No te alcanza el oro");
    EXPECT_EQ(character().gold, 72);
    EXPECT_EQ(character().inventory.count_of("potion_hp_sap"), 0);
    EXPECT_EQ(changed, 0);

    character().gold = 1000;
    // Helmets do not stack with potions, so the open stack placed in cell 3 is the only room left.
    fill_bag("helm_t0_leather");
    character().inventory.bag[3] = make("potion_hp_sap", 16);  // room for four
    EXPECT_EQ(actions->buy(potion, true), "");
    EXPECT_EQ(character().inventory.get_item(3)->count, 20);
    // Unlike gold, room shortens the purchase: four fit, four are paid for, and 1000 becomes 968.
    EXPECT_EQ(character().gold, 1000 - 4 * 8);
    EXPECT_EQ(last(), "Compraste Savia curativa ×4");
    EXPECT_TRUE(cued("coins"));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(saves, 1);

    // The stack in cell 3 is now full at 20, so not even a single potion fits.
    EXPECT_EQ(actions->buy(potion, false), "inventory_full");
    EXPECT_EQ(last(), "No hay lugar en la bolsa");
}

TEST_F(InventoryActionsTest, SellingSellsTheWholeStack) {
    put(2, "potion_hp_sap", 5);
    const int64_t earned = actions->sell(2);
    // The price is worked out for one piece, from its base of 8 gold, and then multiplied by the
    // five in the stack.
    EXPECT_EQ(earned, 5 * Formulas::sell_price(cfg(), 8, "common", 0));
    EXPECT_EQ(character().inventory.get_item(2), nullptr);
    EXPECT_EQ(last(), strf("Vendiste Savia curativa por %d de oro", {earned}));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(saves, 1);
}

TEST_F(InventoryActionsTest, StashMoves) {
    put(0, "potion_hp_sap", 3);
    // The cell decides the direction: a bag cell sends its item to the stash, a stash cell to the
    // bag.
    EXPECT_EQ(actions->transfer(CellRef::bag(0)), "");
    EXPECT_EQ(character().stash.count_of("potion_hp_sap"), 3);
    EXPECT_TRUE(cued("pickup"));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(saves, 1);
    // Towards a full bag.
    fill_bag("helm_t0_leather");
    EXPECT_EQ(actions->transfer(CellRef::stash(0)), "inventory_full");
    // The message names the side that is full, so the same code reads differently depending on
    // where the item was going.
    EXPECT_EQ(last(), "No hay lugar en la bolsa");
    // Towards a full stash.
    for (int i = 0; i < Inventory::SIZE; ++i) character().stash.bag[static_cast<std::size_t>(i)] = make("helm_t0_leather");
    EXPECT_EQ(actions->transfer(CellRef::bag(5)), "inventory_full");
    EXPECT_EQ(last(), "No hay lugar en el baúl");
    // A stash item dropped on a bag cell swaps the two.
    actions->move_between(CellRef::stash(0), CellRef::bag(1));
    // One notice for the first transfer and one for the swap; the two refused transfers add none.
    EXPECT_EQ(changed, 2);
}

TEST_F(InventoryActionsTest, ForgingResultsMessagesAndJewels) {
    // The roll is handed in where the game would draw one, so success and failure are fixed per
    // row. Each row starts with two jewels.
    struct Case {
        const char* name;
        int64_t upgrade;
        bool worn;
        int64_t level;
        double roll;
        std::string code;
        std::string message;
        std::string cue;
        int64_t jewels_left;
        int64_t upgrade_after;
    };
    // A failed try uses up its jewel but leaves the upgrade alone, while a refusal keeps both
    // jewels. The spark's upper bound is the upgrade it can reach, so an item already at +3 is
    // refused. The last two rows differ only in where the cap is: going to +2 needs level 2, which
    // stops a worn piece but not one in the bag.
    const Case cases[] = {
        {"ok", 0, false, 1, 0.10, "ok", "¡Gorro de cuero quedó en +1!", "forge_ok", 1, 1},
        {"fail", 2, false, 1, 0.85, "fail", "La Chispa de forja se quebró: Gorro de cuero sigue en +2", "forge_fail", 1, 2},
        {"wrong jewel", 3, false, 30, 0.10, "wrong_jewel", "La Chispa de forja sirve de +0 a +3", "error", 2, 3},
        {"bag item past the level", 1, false, 1, 0.10, "ok", "¡Gorro de cuero quedó en +2!", "forge_ok", 1, 2},
        {"worn item past the level", 1, true, 1, 0.10, "level_too_high", "Necesitás nivel 2", "error", 2, 1},
    };
    for (const Case& k : cases) {
        fresh();
        character().set_level(cfg(), k.level);
        put(0, "jewel_spark", 2);
        CellRef target = CellRef::bag(1);
        // Keeps hold of the item itself, so its upgrade can be read afterwards whether it lies in
        // the bag or is worn.
        ItemPtr aim;
        if (k.worn) {
            aim = wear("head", "helm_t0_leather", k.upgrade);
            target = CellRef::equipment("head");
        } else {
            aim = put(1, "helm_t0_leather", 1, k.upgrade);
        }
        cues.clear();
        EXPECT_EQ(actions->forge(0, target, k.roll), k.code) << k.name;
        EXPECT_EQ(last(), k.message) << k.name;
        EXPECT_EQ(cues.back(), k.cue) << k.name;
        EXPECT_EQ(character().inventory.count_of("jewel_spark"), k.jewels_left) << k.name;
        EXPECT_EQ(aim->upgrade, k.upgrade_after) << k.name;
        // Refused forging sends the change notice too, unlike refused equipping, so one notice is
        // right for every row.
        EXPECT_EQ(changed, 1) << k.name;
    }
}

TEST_F(InventoryActionsTest, ForgingAtTheMaximumKeepsTheJewel) {
    put(0, "jewel_pearl");
    ItemPtr aim = put(1, "helm_t0_leather", 1, cfg().upgrade_max);
    // A low roll is a winning one, so the refusal here cannot come from bad luck.
    EXPECT_EQ(actions->forge(0, CellRef::bag(1), 0.0), "max");
    EXPECT_EQ(last(), strf("Gorro de cuero ya está en +%d, el máximo", {cfg().upgrade_max}));
    EXPECT_EQ(character().inventory.count_of("jewel_pearl"), 1);
}

TEST_F(InventoryActionsTest, TheFloorTakesTheWholeStack) {
    put(4, "potion_hp_sap", 6);
    ItemPtr item = actions->take_for_floor(4);
    ASSERT_NE(item, nullptr);
    // The returned item carries the full count, and its cell is empty, so the stack exists in one
    // place only.
    EXPECT_EQ(item->count, 6);
    EXPECT_EQ(character().inventory.get_item(4), nullptr);
    EXPECT_TRUE(cued("drop"));
    EXPECT_TRUE(logged("[loot] tiró al piso Savia curativa"));
    // The cell is empty now, so dropping again gives null instead of a second copy of the stack.
    EXPECT_EQ(actions->take_for_floor(4), nullptr);
}

}  // namespace
}  // namespace virla
