// The drag-and-drop and click rule tables of the inventory window.
#include <gtest/gtest.h>

#include "character_fixtures.h"
#include "core/rules/inventory_drops.h"

namespace virla {
namespace {

using Drop = InventoryDrops::Drop;
using Use = InventoryDrops::Use;

// Each test gets a new fixture object, so changes to the character never leak from one test to the
// next. The tables below address items by the cell numbers filled in SetUp; moving an item to
// another cell changes what the rows mean.
class InventoryDropsTest : public ::testing::Test {
protected:
    void SetUp() override {
        c = CharacterState::create(cfg, "Miso");
        c->level = 10;
        // Starts from an empty bag and no worn gear, whatever the new character came with. The
        // rows need cells 9 and 30 to be empty, and the head slot too.
        c->inventory = Inventory();
        cfx::put(*c, defs, 0, "sword");
        cfx::put(*c, defs, 1, "jewel");
        cfx::put(*c, defs, 2, "helm");
        cfx::put(*c, defs, 3, "shield");
        cfx::put(*c, defs, 4, "hatchet");
        cfx::put(*c, defs, 5, "potion", 3);
        cfx::put(*c, defs, 6, "jewel");
        cfx::put(*c, defs, 7, "tech_whirl");
        cfx::put(*c, defs, 8, "respec");
        // The chest is the one worn piece. It serves as the source for drags from the doll and as
        // the worn target for a jewel.
        cfx::wear(*c, defs, "chest", "chest_t3_falcon");
        c->stash.bag[0] = cfx::make(defs, "potion");
        // The view holds plain pointers to the character and the config. Gear changed later
        // through c is seen by the view, but assigning another character to c would need this line
        // again.
        view.character = c.get();
        view.cfg = &cfg;
        // Two wares, so shop cells 0 and 1 exist and shop(9) in the use table lies past the end.
        view.shop = {cfx::make(defs, "sword"), cfx::make(defs, "tech_whirl")};
    }
    ProgressionConfig cfg = cfx::config();
    ItemDefs defs = cfx::items();
    CharacterPtr c;
    InventoryView view;
};

// One drag and its expected answer. An index of -1 in the target means the shop or stash panel
// itself, not one of its cells. The name is printed when the row fails.
struct DropCase {
    const char* name;
    bool shop_open, stash_open;
    ItemDrag drag;
    CellRef target;
    Drop expected;
};

TEST_F(InventoryDropsTest, DropTable) {
    // A default drag, neither a take nor one started from a cell; it must be refused even over an
    // empty bag cell.
    const ItemDrag none{};
    // The source, the target and the open windows decide together. A jewel forges only on gear: on
    // the sword in cell 0 or the worn chest it gives FORGE, on the empty head slot REFUSED, and on
    // a potion or another jewel a plain MOVE. In the off hand a shield is in its own slot and
    // gives EQUIP, while the hatchet is a weapon and gives EQUIP_OFFHAND. A window closed during
    // the drag turns BUY or FROM_STASH into REFUSED, so the flags have to be read at the drop, not
    // when the drag starts.
    const DropCase cases[] = {
        {"not a payload", false, false, none, CellRef::bag(9), Drop::REFUSED},
        {"take on bag", false, false, ItemDrag::take(), CellRef::bag(9), Drop::TAKE},
        {"take on slot", false, false, ItemDrag::take(), CellRef::equipment("head"), Drop::REFUSED},
        {"take on stash", false, true, ItemDrag::take(), CellRef::stash(1), Drop::REFUSED},
        {"bag to bag", false, false, ItemDrag::from(CellRef::bag(0)), CellRef::bag(9), Drop::MOVE},
        {"bag on itself", false, false, ItemDrag::from(CellRef::bag(0)), CellRef::bag(0), Drop::MOVE},
        {"bag to its slot", false, false, ItemDrag::from(CellRef::bag(2)), CellRef::equipment("head"), Drop::EQUIP},
        {"bag to wrong slot", false, false, ItemDrag::from(CellRef::bag(2)), CellRef::equipment("legs"), Drop::REFUSED},
        {"shield to offhand", false, false, ItemDrag::from(CellRef::bag(3)), CellRef::equipment("offhand"), Drop::EQUIP},
        {"axe to offhand", false, false, ItemDrag::from(CellRef::bag(4)), CellRef::equipment("offhand"),
         Drop::EQUIP_OFFHAND},
        {"sword to weapon", false, false, ItemDrag::from(CellRef::bag(0)), CellRef::equipment("weapon"), Drop::EQUIP},
        {"potion to a slot", false, false, ItemDrag::from(CellRef::bag(5)), CellRef::equipment("head"), Drop::REFUSED},
        {"doll to bag", false, false, ItemDrag::from(CellRef::equipment("chest")), CellRef::bag(9), Drop::UNEQUIP},
        {"doll to doll", false, false, ItemDrag::from(CellRef::equipment("chest")), CellRef::equipment("chest"),
         Drop::REFUSED},
        {"jewel on bag gear", false, false, ItemDrag::from(CellRef::bag(1)), CellRef::bag(0), Drop::FORGE},
        {"jewel on worn gear", false, false, ItemDrag::from(CellRef::bag(1)), CellRef::equipment("chest"), Drop::FORGE},
        {"jewel on empty slot", false, false, ItemDrag::from(CellRef::bag(1)), CellRef::equipment("head"), Drop::REFUSED},
        {"jewel on jewel", false, false, ItemDrag::from(CellRef::bag(1)), CellRef::bag(6), Drop::MOVE},
        {"jewel on itself", false, false, ItemDrag::from(CellRef::bag(1)), CellRef::bag(1), Drop::MOVE},
        {"jewel on potion", false, false, ItemDrag::from(CellRef::bag(1)), CellRef::bag(5), Drop::MOVE},
        {"bag to shop cell", true, false, ItemDrag::from(CellRef::bag(0)), CellRef::shop(0), Drop::SELL},
        {"bag to shop panel", true, false, ItemDrag::from(CellRef::bag(5)), CellRef::shop(-1), Drop::SELL},
        {"bag to closed shop", false, false, ItemDrag::from(CellRef::bag(0)), CellRef::shop(-1), Drop::REFUSED},
        {"doll to shop", true, false, ItemDrag::from(CellRef::equipment("chest")), CellRef::shop(0), Drop::REFUSED},
        {"shop to bag", true, false, ItemDrag::from(CellRef::shop(0)), CellRef::bag(9), Drop::BUY},
        {"shop closed mid-drag", false, false, ItemDrag::from(CellRef::shop(0)), CellRef::bag(9), Drop::REFUSED},
        {"shop to slot", true, false, ItemDrag::from(CellRef::shop(0)), CellRef::equipment("weapon"), Drop::REFUSED},
        {"shop to shop", true, false, ItemDrag::from(CellRef::shop(0)), CellRef::shop(1), Drop::REFUSED},
        {"bag to stash cell", false, true, ItemDrag::from(CellRef::bag(0)), CellRef::stash(3), Drop::TO_STASH},
        {"bag to stash panel", false, true, ItemDrag::from(CellRef::bag(0)), CellRef::stash(-1), Drop::STASH_PANEL},
        {"stash to stash", false, true, ItemDrag::from(CellRef::stash(0)), CellRef::stash(4), Drop::TO_STASH},
        {"stash to panel", false, true, ItemDrag::from(CellRef::stash(0)), CellRef::stash(-1), Drop::STASH_PANEL},
        {"stash to bag", false, true, ItemDrag::from(CellRef::stash(0)), CellRef::bag(9), Drop::FROM_STASH},
        {"stash closed mid-drag", false, false, ItemDrag::from(CellRef::stash(0)), CellRef::bag(9), Drop::REFUSED},
        {"bag to closed stash", false, false, ItemDrag::from(CellRef::bag(0)), CellRef::stash(3), Drop::REFUSED},
        {"doll to stash", false, true, ItemDrag::from(CellRef::equipment("chest")), CellRef::stash(3), Drop::REFUSED},
        {"stash to slot", false, true, ItemDrag::from(CellRef::stash(0)), CellRef::equipment("head"), Drop::REFUSED},
        {"stash to shop", true, true, ItemDrag::from(CellRef::stash(0)), CellRef::shop(0), Drop::REFUSED},
    };
    for (const DropCase& k : cases) {
        // Both flags are written for every row, so no row inherits an open window from the one
        // before it.
        view.shop_open = k.shop_open;
        view.stash_open = k.stash_open;
        // The rows reuse the same cells: bag(0) answers MOVE first and later EQUIP and SELL. This
        // works only while drop names the action and leaves the items where they are.
        EXPECT_EQ(InventoryDrops::drop(view, k.drag, k.target), k.expected) << k.name;
        // The hover check has to agree with the drop itself. Dropping a bag item on its own cell
        // counts as allowed, since it answers MOVE.
        EXPECT_EQ(InventoryDrops::can_drop(view, k.drag, k.target), k.expected != Drop::REFUSED) << k.name;
    }
}

// The flag "right" tells a right-click (true) from a double-click (false). It changes the answer
// for a bag item while the stash is open: a right-click transfers the sword, a double-click still
// equips it.
TEST_F(InventoryDropsTest, UseTable) {
    struct UseCase {
        const char* name;
        bool shop_open, stash_open;
        CellRef ref;
        bool right;
        Use expected;
    };
    // A jewel does nothing when clicked, because forging needs a target that only a drag can give.
    // An empty equipment slot still answers UNEQUIP: this table does not look at whether something
    // is worn there. An empty bag cell and a shop index past the list give NOTHING.
    const UseCase cases[] = {
        {"empty bag cell", false, false, CellRef::bag(30), true, Use::NOTHING},
        {"jewel", false, false, CellRef::bag(1), true, Use::NOTHING},
        {"gear", false, false, CellRef::bag(0), true, Use::EQUIP},
        {"potion", false, false, CellRef::bag(5), true, Use::DRINK},
        {"technique", false, false, CellRef::bag(7), false, Use::LEARN},
        {"respec", false, false, CellRef::bag(8), true, Use::RESPEC},
        {"worn", false, false, CellRef::equipment("chest"), true, Use::UNEQUIP},
        {"empty slot", false, false, CellRef::equipment("head"), true, Use::UNEQUIP},
        {"shop item", true, false, CellRef::shop(1), true, Use::BUY},
        {"shop past the list", true, false, CellRef::shop(9), true, Use::NOTHING},
        {"stash cell", false, true, CellRef::stash(0), false, Use::TRANSFER},
        {"bag right-click with stash", false, true, CellRef::bag(0), true, Use::TRANSFER},
        {"bag double-click with stash", false, true, CellRef::bag(0), false, Use::EQUIP},
    };
    for (const UseCase& k : cases) {
        view.shop_open = k.shop_open;
        view.stash_open = k.stash_open;
        EXPECT_EQ(InventoryDrops::use(view, k.ref, k.right), k.expected) << k.name;
    }
}

// Walks through the conditions one at a time, so each result can be traced to the single thing
// changed just before it.
TEST_F(InventoryDropsTest, OffhandNeedsDualWieldAFreeOffhandAndAOneHandedMainWeapon) {
    ItemPtr sword = c->inventory.bag[0];
    EXPECT_FALSE(InventoryDrops::goes_to_offhand(*sword, *c, cfg));  // no main weapon, no dual wield
    ItemPtr main = cfx::wear(*c, defs, "weapon", "sword");
    EXPECT_FALSE(InventoryDrops::goes_to_offhand(*sword, *c, cfg));  // blades not unlocked
    // This talent rank is the only difference from the check above, so it alone turns the answer
    // to true.
    c->talents["blade"]["blade_flurry"] = 1;
    EXPECT_TRUE(InventoryDrops::goes_to_offhand(*sword, *c, cfg));
    EXPECT_FALSE(InventoryDrops::goes_to_offhand(*c->inventory.bag[3], *c, cfg));  // a shield
    cfx::wear(*c, defs, "offhand", "sword");
    EXPECT_FALSE(InventoryDrops::goes_to_offhand(*sword, *c, cfg));  // off hand taken
    // The off hand has to be emptied first. Otherwise the next refusal could come from the taken
    // slot and would prove nothing about the two-handed weapon.
    c->inventory.equipped.erase("offhand");
    cfx::wear(*c, defs, "weapon", "greatsword");
    EXPECT_FALSE(InventoryDrops::goes_to_offhand(*sword, *c, cfg));  // two-handed main weapon
    // With dual wield the right-click puts it in the off hand.
    cfx::wear(*c, defs, "weapon", "sword");
    // The same click on the same cell gives EQUIP in the use table, where the character has
    // neither the talent nor a main weapon. The stash has to be closed here, since an open one
    // claims the right-click for a transfer.
    EXPECT_EQ(InventoryDrops::use(view, CellRef::bag(0), true), Use::OFFHAND);
}

// Two things are needed: the drag starts in the bag, and the cell it names holds an item.
TEST_F(InventoryDropsTest, OnlyBagItemsAreThrown) {
    EXPECT_TRUE(InventoryDrops::can_throw(view, ItemDrag::from(CellRef::bag(0))));
    // Cell 30 is empty, so coming from the bag is not enough.
    EXPECT_FALSE(InventoryDrops::can_throw(view, ItemDrag::from(CellRef::bag(30))));
    // The chest slot and stash cell 0 both hold an item, so these refusals come from where the
    // drag starts and not from a missing item.
    EXPECT_FALSE(InventoryDrops::can_throw(view, ItemDrag::from(CellRef::equipment("chest"))));
    EXPECT_FALSE(InventoryDrops::can_throw(view, ItemDrag::from(CellRef::stash(0))));
    EXPECT_FALSE(InventoryDrops::can_throw(view, ItemDrag::take()));
}

}  // namespace
}  // namespace virla
