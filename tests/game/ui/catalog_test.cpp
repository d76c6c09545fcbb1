// The sample chest: its lists, the copies it hands out and their messages, and the
// test buttons.
#include <gtest/gtest.h>

#include "core/defs/set_def.h"
#include "engine/ui/button.h"
#include "engine/ui/rich_text.h"
#include "game/ui/catalog_lists.h"
#include "game/ui/catalog_window.h"
#include "talent_fixture.h"

namespace virla {
namespace {

// The fixture exercises the copying and listing rules in two ways: directly, on bare inventories
// and the registry's definitions, and through an opened window acting on the fixture's character.
// Window tests set a rarity, an upgrade or a filter, act, then read the result back from the
// status text, the row list or the character.
class CatalogTest : public test::TalentFixture {
protected:
    // The first pass prefers an item that stacks and the second accepts whatever is in the slot,
    // so callers get a stackable item when the data has one. The result is null for a slot with no
    // items.
    std::shared_ptr<ItemDef> first_of(const std::string& slot) const {
        for (const auto& [id, it] : registry->items)
            if (it->slot == slot && it->stack_max > 1) return it;
        for (const auto& [id, it] : registry->items)
            if (it->slot == slot) return it;
        return nullptr;
    }
    // Adds head pieces one by one until the free slots drop to leave_free, which must not be
    // negative or the loop would have no end. A bag that is already that full is left as it is.
    void fill_bag(Inventory& inv, int64_t leave_free) {
        auto filler = first_of("head");
        while (inv.free_slots() > leave_free) inv.add(ItemInstance::make(filler));
    }
    // The scene owns the window and the pointer is borrowed. A frame runs after the window joins
    // the tree and before it is opened.
    CatalogWindow* open_window() {
        auto* w = scene->add_child(std::make_unique<CatalogWindow>());
        frame();
        w->open(nullptr);
        return w;
    }
};

TEST_F(CatalogTest, CategoriesListTheirSlotsInCatalogOrder) {
    auto consumables = CatalogLists::items_in("consumable", registry->items);
    bool ammo = false;
    for (const auto& it : consumables) {
        EXPECT_TRUE(it->slot == "consumable" || it->slot == "ammo") << it->id;
        ammo = ammo || it->slot == "ammo";
    }
    EXPECT_TRUE(ammo);
    for (const auto& tab : CatalogLists::TABS) {
        // This tab lists sets rather than items, so the item order does not apply to it.
        if (std::string(tab.key) == "sets") continue;
        auto list = CatalogLists::items_in(tab.key, registry->items);
        // Neighbours compare as a tuple, so tier decides before level and level before name: tier
        // 1 at level 9 comes before tier 2 at level 1. Equal neighbours pass, and lists of fewer
        // than two items have nothing to compare.
        for (std::size_t i = 1; i < list.size(); ++i)
            EXPECT_LE(std::tie(list[i - 1]->tier, list[i - 1]->req_level, list[i - 1]->name),
                      std::tie(list[i]->tier, list[i]->req_level, list[i]->name))
                << tab.key;
    }
    auto sets = CatalogLists::sorted_sets(registry->sets, registry->items, registry->talents.get());
    // Sorting must not drop a set, not even one whose family has no title of its own; those go
    // under the last heading below.
    EXPECT_EQ(sets.size(), registry->sets.size());
    EXPECT_EQ(CatalogLists::family_title(""), "Para todas las virlas");
    EXPECT_EQ(CatalogLists::family_title("bow"), "Virla del Arco · cuero");
    EXPECT_EQ(CatalogLists::family_title("hammer"), "Otros sets");
}

TEST_F(CatalogTest, CopiesComeAsFullStacksAtTheirRarity) {
    Inventory inv;
    auto potion = item("potion_hp_sap");
    ASSERT_NE(potion, nullptr);
    // Two potions go in first so the copy meets a part-filled stack. If a stack held 20, the
    // copy's 20 would split into 18 that fill slot 0 and 2 that start slot 1.
    inv.add(ItemInstance::make(potion, "common", 2));
    const int64_t placed = CatalogLists::take_copy(inv, potion, "legendary", 3);
    EXPECT_EQ(placed, potion->stack_max);
    EXPECT_EQ(inv.count_of(potion->id), potion->stack_max + 2);
    EXPECT_EQ(inv.get_item(0)->count, potion->stack_max);  // topped up first
    // Potions stack, so the requested "legendary" and +3 are ignored; gear further down keeps
    // both.
    EXPECT_EQ(inv.get_item(1)->rarity, "common");
    EXPECT_EQ(inv.get_item(1)->upgrade, 0);

    Inventory gear;
    auto weapon = first_of("weapon");
    EXPECT_EQ(CatalogLists::take_copy(gear, weapon, "rare", 4), 1);
    EXPECT_EQ(gear.get_item(0)->rarity, "rare");
    EXPECT_EQ(gear.get_item(0)->upgrade, 4);

    Inventory full;
    fill_bag(full, 0);
    // The filler is head gear, so there is no potion stack to top up and the answer is 0 placed.
    EXPECT_EQ(CatalogLists::take_copy(full, potion, "common"), 0);
}

TEST_F(CatalogTest, ASetIsTakenWholeOrNotAtAll) {
    std::shared_ptr<SetDef> set;
    for (const auto& [id, s] : registry->sets)
        if (s->pieces.size() >= 2) set = s;
    ASSERT_NE(set, nullptr);
    Inventory inv;
    fill_bag(inv, static_cast<int64_t>(set->pieces.size()) - 1);
    const int64_t free = inv.free_slots();
    EXPECT_FALSE(CatalogLists::take_set(inv, *set, registry->items, "magic", 2));
    EXPECT_EQ(inv.free_slots(), free);
    Inventory room;
    EXPECT_TRUE(CatalogLists::take_set(room, *set, registry->items, "magic", 2));
    // Pieces land from slot 0 in the set's own order, each with the requested upgrade.
    for (std::size_t i = 0; i < set->pieces.size(); ++i) {
        EXPECT_EQ(room.get_item(static_cast<int64_t>(i))->id(), set->pieces[i]);
        EXPECT_EQ(room.get_item(static_cast<int64_t>(i))->upgrade, 2);
    }
}

TEST_F(CatalogTest, TakingSaysWhatCameAndWhatDidNot) {
    CatalogWindow* w = open_window();
    w->set_rarity("legendary");
    w->set_upgrade(3);
    // Empties the character's bag so that the first two takes cannot fail for lack of room.
    ch().inventory.bag.fill(nullptr);
    auto jewel = first_of("jewel");
    w->take_item(jewel);
    // The jewel's message gives a count if it stacks, but neither rarity nor upgrade, although
    // both are set on the window.
    std::string expected = "Tomaste " + jewel->name;
    if (jewel->stack_max > 1) expected += " ×" + std::to_string(jewel->stack_max);
    EXPECT_EQ(w->status()->text(), expected);
    EXPECT_EQ(cues.back(), "pickup");
    auto weapon = first_of("weapon");
    w->take_item(weapon);
    EXPECT_EQ(w->status()->text(), "Tomaste " + weapon->name + " +3 (Legendario)");
    EXPECT_TRUE(logged("[ui] cofre de muestras: Tomaste " + weapon->name + " +3 (Legendario)"));
    fill_bag(ch().inventory, 0);
    w->take_item(jewel);
    EXPECT_EQ(w->status()->text(), "No hay lugar en la bolsa");
    EXPECT_EQ(cues.back(), "error");
    std::shared_ptr<SetDef> set;
    // Keeps the last set of the registry. The refusal below names the full number of pieces, not
    // how many slots are still lacking.
    for (const auto& [id, s] : registry->sets) set = s;
    w->take_set(set);
    EXPECT_EQ(w->status()->text(), "Hacen falta " + std::to_string(set->pieces.size()) + " lugares libres en la bolsa");
}

TEST_F(CatalogTest, ListsFollowTheFilterWithHeaders) {
    CatalogWindow* w = open_window();
    w->show_tab("weapon");
    auto all = w->listed();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().first, "family");
    // Each row is a pair of a kind and a key. The empty filter gives a list without family
    // headers, and an "empty" row is allowed where nothing matches.
    w->set_filter("");
    for (const auto& [kind, what] : w->listed()) EXPECT_TRUE(kind == "item" || kind == "empty") << kind << what;
    w->set_filter("all");
    w->show_tab("sets");
    ASSERT_FALSE(w->listed().empty());
    EXPECT_EQ(w->listed().front().first, "family");
    w->set_filter("bow");
    // For a "set" row the second value is the set's id, which is looked up to check its tree.
    for (const auto& [kind, what] : w->listed())
        if (kind == "set") EXPECT_EQ(CatalogLists::set_tree(*registry->sets.get(what), registry->items), "bow");
    EXPECT_TRUE(w->test_row()->is_visible() == false);
    w->show_tab("technique");
    EXPECT_TRUE(w->test_row()->is_visible());
}

TEST_F(CatalogTest, TestButtonsChangeTheRealCharacter) {
    CatalogWindow* w = open_window();
    w->swear_all();
    EXPECT_EQ(w->status()->text(), "Juraste las cuatro virlas: teclas 1 y 2 de cada una");
    for (const char* t : {"blade", "bow", "staff", "axe"}) EXPECT_EQ(rank(std::string(t) + "_oath"), 1) << t;
    // Swearing all four still leaves the blade as the character's path.
    EXPECT_EQ(ch().path, "blade");
    w->swear_all();
    EXPECT_EQ(w->status()->text(), "Ya habías jurado las cuatro virlas");

    // The expected number comes from the registry, so adding a technique needs no change here. It
    // matches because the character starts out knowing none of them.
    int techniques = 0;
    for (const auto& [id, s] : registry->skills)
        if (s->is_technique()) ++techniques;
    w->learn_all();
    EXPECT_EQ(w->status()->text(), "Aprendiste las " + std::to_string(techniques) + " técnicas: teclas 3 a 5");
    // Again: the press learns nothing more, and says so; none is learned twice.
    const size_t known = ch().learned_skills.size();
    w->learn_all();
    EXPECT_EQ(w->status()->text(), "Aprendiste las 0 técnicas: teclas 3 a 5");
    EXPECT_EQ(ch().learned_skills.size(), known);

    // Aims for level 31 but stays within the level cap. With a cap below 30 the message is not
    // checked.
    ch().set_level(cfg(), 31 <= cfg().max_level ? 31 : cfg().max_level);
    const int64_t level = ch().level;
    w->level_30();
    if (level >= 30) EXPECT_EQ(w->status()->text(), "Ya estás en nivel " + std::to_string(level) + " o más");
}

TEST_F(CatalogTest, ThePreviewWearsThePickWithoutTouchingTheCharacter) {
    CatalogWindow* w = open_window();
    // A full snapshot of the record catches a change to any saved field, not just to the
    // equipment.
    const Json before = ch().to_dict();
    auto helm = first_of("head");
    w->set_rarity("rare");
    w->pick_item(helm);
    EXPECT_EQ(ch().to_dict(), before);
    EXPECT_NE(w->picked_label()->text().find(helm->name), std::string::npos);
    // The copy is a separate object: renaming it leaves the character called "Miso".
    CharacterPtr copy = CatalogWindow::copy_of(ch());
    copy->name = "other";
    EXPECT_EQ(ch().name, "Miso");
    EXPECT_TRUE(w->take_button()->is_disabled() == false);
}

}  // namespace
}  // namespace virla
