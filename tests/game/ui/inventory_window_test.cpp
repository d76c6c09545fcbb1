// The inventory window: cells and tooltips, clicks and drops, the shop and stash
// panels, the floor drop, the item icons and the shop-size data check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "art/art.h"
#include "art/art_registry.h"
#include "core/defs/vendor_def.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/font.h"
#include "engine/ui/label.h"
#include "game/player/player.h"
#include "game/ui/inventory_window.h"
#include "game/style/item_icons.h"
#include "game/ui/item_tooltip.h"
#include "game/style/ui_theme.h"
#include "game/world/interactables.h"
#include "game/world/loot_drop.h"
#include "game/world/npc_character.h"
#include "inventory_fixture.h"

namespace virla {
namespace {

// Puts one InventoryWindow into the fixture's scene for each test. The tests drive it through key
// and mouse events, through signals on the bus, or by calling use, drop and show_tooltip directly,
// and then read the result from the character, the recorded sounds or the messages in said.
class InventoryWindowTest : public test::InventoryFixture {
protected:
    void SetUp() override {
        InventoryFixture::SetUp();
        // The scene takes over the unique_ptr and hands back a plain pointer, so window is only
        // borrowed and must not be deleted by a test.
        window = scene->add_child(std::make_unique<InventoryWindow>());
        window->on_message = [this](const std::string& t) { said.push_back(t); };
        frame();
    }
    // Adds a vendor whose vendor_id picks the definition, and so the stock, that the shop shows.
    // The scene owns it. The position matters only where the distance to the player is tested.
    Vendor* vendor(const std::string& id, glm::vec3 at = glm::vec3(0.0f)) {
        auto v = std::make_unique<Vendor>("Vendor_" + id);
        v->vendor_id = id;
        v->set_position(at);
        return scene->add_child(std::move(v));
    }
    // Reads the label's text whether or not the tooltip is on screen, so a test that cares about
    // visibility has to check that separately.
    std::string tip() const { return window->tooltip()->label()->text(); }
    bool tip_has(const std::string& s) const { return tip().find(s) != std::string::npos; }

    InventoryWindow* window = nullptr;
    std::vector<std::string> said;
};

TEST_F(InventoryWindowTest, OpensOnTheKeyAndShowsTheCharacter) {
    put(0, "potion_hp_sap", 3);
    wear("head", "helm_t0_leather", 2);
    character().gold = 345;
    key(key::I);
    ASSERT_TRUE(window->is_open());
    EXPECT_EQ(cues.back(), "bag");
    EXPECT_EQ(window->gold_label()->text(), "345");
    auto* count = dynamic_cast<Label*>(window->cell(CellRef::bag(0))->find_child("Count"));
    EXPECT_EQ(count->text(), "3");
    auto* up = dynamic_cast<Label*>(window->cell(CellRef::equipment("head"))->find_child("Upgrade"));
    EXPECT_EQ(up->text(), "+2");
    // The slot's name is shown only while the slot is empty: the head wears a helm here and the
    // legs wear nothing.
    EXPECT_FALSE(static_cast<Control*>(window->cell(CellRef::equipment("head"))->find_child("Hint"))->is_visible());
    EXPECT_TRUE(static_cast<Control*>(window->cell(CellRef::equipment("legs"))->find_child("Hint"))->is_visible());
    EXPECT_NE(window->stats_text().find("Nivel 1"), std::string::npos);
    EXPECT_NE(window->sets_text().find("Sets: con 3 piezas del mismo set se activa el primer bono."), std::string::npos);
    // Connected after the window has opened, so the count of 1 belongs to the Escape below.
    int closed = 0;
    bus.inventory_closed.connect([&] { ++closed; });
    esc();
    EXPECT_FALSE(window->is_open());
    EXPECT_EQ(closed, 1);
}

// The title bar names the key bound now: "[I]" by default, the new key after a rebinding.
// Every empty equipment slot names itself inside its border, "Compañero" included.
TEST_F(InventoryWindowTest, EverySlotNameFitsItsSlot) {
    window->open_window();
    frame();
    for (const auto& place : InventoryWindow::EQUIP_LAYOUT) {
        auto* hint = dynamic_cast<Label*>(window->cell(CellRef::equipment(place.slot))->find_child("Hint"));
        ASSERT_NE(hint, nullptr) << place.slot;
        // Measured at the font size the label really uses, so a name that was given smaller type
        // to fit is judged at that size. The text must leave 8 units of the slot's width free: a
        // slot 60 wide would allow a name of 52.
        const float width = Fonts::get()->text_width(hint->text(), hint->get_theme_font_size("font_size"));
        EXPECT_LE(width, place.size.x - 8.0f) << place.slot << ": " << hint->text();
        // Sets a floor for the type size, so that a long name can't pass the width check merely by
        // being shrunk until nobody can read it.
        EXPECT_GE(hint->get_theme_font_size("font_size"), 8) << place.slot;
    }
}

TEST_F(InventoryWindowTest, TheTitleShowsTheKeyBoundNow) {
    InputMap& map = InputMap::instance();
    // A copy of the bindings, put back at the end. The InputMap is a singleton, so the rebinding
    // to B would otherwise carry over into later tests.
    const std::vector<InputBinding> before = map.action_events("inventory");
    key(key::I);
    ASSERT_TRUE(window->is_open());
    EXPECT_EQ(window->main_title()->hint_label()->text(), "[I]");
    // The window is closed before the rebinding, so the press of B has to open it again and the
    // title is read from that new opening.
    esc();
    map.set_action_events("inventory", {InputBinding::key(key::B)});
    key(key::B);
    ASSERT_TRUE(window->is_open());
    EXPECT_EQ(window->main_title()->hint_label()->text(), "[B]");
    map.set_action_events("inventory", before);
}

TEST_F(InventoryWindowTest, CellTooltipHints) {
    put(0, "helm_t0_leather");
    put(1, "jewel_spark");
    put(2, "potion_hp_sap", 2);
    wear("chest", "chest_t0_leather");
    window->open_window();
    window->show_tooltip(CellRef::bag(0));
    EXPECT_TRUE(window->tooltip()->is_visible());
    EXPECT_TRUE(tip_has("Clic derecho: equipar"));
    EXPECT_TRUE(tip_has(strf("Se vende por %d de oro", {Formulas::sell_price(cfg(), 11, "common", 0)})));
    // A jewel has no right-click action, so its tooltip must not offer one.
    window->show_tooltip(CellRef::bag(1));
    EXPECT_FALSE(tip_has("Clic derecho"));
    window->show_tooltip(CellRef::bag(2));
    EXPECT_TRUE(tip_has("Clic derecho: tomar"));
    // The cell holds two potions, and the tooltip quotes the price of the whole stack: twice what
    // a single potion with a price of 8 sells for.
    EXPECT_TRUE(tip_has(strf("Se vende por %d de oro", {2 * Formulas::sell_price(cfg(), 8, "common", 0)})));
    window->show_tooltip(CellRef::equipment("chest"));
    EXPECT_TRUE(tip_has("Clic derecho: sacar"));
    // The comparison with the worn piece makes no sense on the worn piece itself, so that line
    // must be missing here.
    EXPECT_FALSE(tip_has("respecto de lo puesto"));
    // Cell 9 is empty. Asking for its tooltip has to hide the one still showing from the chest
    // slot, not leave the old text up.
    window->show_tooltip(CellRef::bag(9));
    EXPECT_FALSE(window->tooltip()->is_visible());
}

TEST_F(InventoryWindowTest, RightClickUpdatesTheTooltipOfTheSameCell) {
    put(0, "helm_t0_leather");
    window->open_window();
    window->show_tooltip(CellRef::bag(0));
    ASSERT_TRUE(window->tooltip()->is_visible());
    // Equipping moves the helm out of bag cell 0 while the mouse would still be over it. Asking
    // again for the same cell must notice that it is now empty and hide the tooltip.
    window->use(CellRef::bag(0), true);
    window->show_tooltip(CellRef::bag(0));
    EXPECT_EQ(character().inventory.equipped_item("head")->id(), "helm_t0_leather");
    EXPECT_FALSE(window->tooltip()->is_visible());
    EXPECT_EQ(inventory_changes, 1);
    // A right-click on the empty slot now says so, and changes nothing.
    window->use(CellRef::equipment("legs"), true);
    EXPECT_EQ(said.back(), "No se puede");
    EXPECT_EQ(inventory_changes, 1);
}

TEST_F(InventoryWindowTest, DropsOnTheBag) {
    put(0, "helm_t0_leather");
    put(1, "potion_hp_sap", 15);
    put(2, "potion_hp_sap", 10);
    window->open_window();
    // Dropping an item on its own cell must leave it there, neither lost nor doubled.
    window->drop(ItemDrag::from(CellRef::bag(0)), CellRef::bag(0));
    EXPECT_EQ(character().inventory.get_item(0)->id(), "helm_t0_leather");
    // The two stacks make 25 together but a stack holds 20, so the target fills up from 10 to 20
    // and the remaining 5 stay in the source cell.
    window->drop(ItemDrag::from(CellRef::bag(1)), CellRef::bag(2));
    EXPECT_EQ(character().inventory.get_item(2)->count, 20);
    EXPECT_EQ(character().inventory.get_item(1)->count, 5);
    window->drop(ItemDrag::from(CellRef::bag(0)), CellRef::equipment("head"));
    EXPECT_EQ(character().inventory.equipped_item("head")->id(), "helm_t0_leather");
    // The way back: dragging from an equipment slot to a free bag cell takes the piece off and
    // puts it in exactly that cell.
    window->drop(ItemDrag::from(CellRef::equipment("head")), CellRef::bag(30));
    EXPECT_EQ(character().inventory.get_item(30)->id(), "helm_t0_leather");
}

TEST_F(InventoryWindowTest, ShopOpensFillsFiltersAndCloses) {
    Vendor* armera = vendor("armera");
    // The window is still closed at this point. The signal alone must open both the bag and the
    // shop panel.
    bus.shop_opened.emit(armera);
    ASSERT_TRUE(window->is_open());
    ASSERT_TRUE(window->shop_open());
    const auto def = registry->vendors.get("armera");
    EXPECT_EQ(window->shop_title()->title_label()->text(), def->name);
    EXPECT_TRUE(window->tree_picker()->is_visible());
    // The default view lists the whole stock, every item in a visible cell.
    ASSERT_EQ(window->shop_items().size(), def->stock.size());
    for (std::size_t i = 0; i < def->stock.size(); ++i) {
        EXPECT_EQ(window->shop_items()[i]->id(), def->stock[i]);
        EXPECT_TRUE(window->cell(CellRef::shop(static_cast<int64_t>(i)))->is_visible()) << def->stock[i];
    }
    // The test emits item_selected itself to play the part of a user's pick. Entry 1 is expected
    // to be the blade tree.
    window->tree_picker()->select(1);
    window->tree_picker()->item_selected.emit(1);
    // Items that belong to no tree stay listed under a tree's filter, so an empty tree is accepted
    // as well as blade.
    for (const ItemPtr& item : window->shop_items())
        EXPECT_TRUE(item->def->tree.empty() || item->def->tree == "blade") << item->id();
    // Cells count from 0, so 29 is the thirtieth and last place in the shop. The filtered list
    // doesn't reach that far, and the unused cell must be hidden.
    EXPECT_FALSE(window->cell(CellRef::shop(29))->is_visible());
    EXPECT_EQ(window->shop_help()->text(), "Clic derecho compra. Arrastrá ítems de tu bolsa acá para venderlos.");
    // The stash closes the shop.
    auto chest = std::make_unique<StashChest>();
    StashChest* stash = scene->add_child(std::move(chest));
    bus.stash_opened.emit(stash);
    EXPECT_FALSE(window->shop_open());
    EXPECT_TRUE(window->stash_open());
    // A master's shop: techniques are learned on the spot; no picker for one tree.
    bus.shop_opened.emit(vendor("maestro_espada"));
    EXPECT_FALSE(window->stash_open());
    EXPECT_FALSE(window->tree_picker()->is_visible());
    EXPECT_EQ(window->shop_help()->text(),
              "Clic derecho en una técnica: la aprendés en el momento. Arrastrá ítems de tu bolsa acá para venderlos.");
}

// A figure that counts its celebrations.
class CountingNpc : public NpcCharacter {
public:
    int chores = 0;
    void play_chore() override { ++chores; }
};

// Learning from a master: the skill is known, the gold is spent and saved at once, and
// the master celebrates; a refusal neither celebrates nor saves.
TEST_F(InventoryWindowTest, AMastersLessonIsCelebratedAndSaved) {
    strong();
    character().apply_build(cfg(), "blade_guard");
    character().gold = 5000;
    Player* player = scene->add_child(std::make_unique<Player>("Player"));
    // The window and the state must agree on one player: the window gets it directly, the state
    // through a finder that it can call when it needs the player.
    window->set_player(player);
    state->set_player_finder([player]() -> PlayerLink* { return player; });
    Vendor* master = vendor("maestro_espada");
    CountingNpc* npc = scene->add_child(std::make_unique<CountingNpc>());
    // The vendor is what the shop signal carries, and the figure that celebrates is reached
    // through this link.
    master->npc = npc;
    bus.shop_opened.emit(master);
    ASSERT_TRUE(window->shop_open());
    // The first lesson the character can take now, and one more for the refusal.
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < window->shop_items().size(); ++i)
        if (character().can_learn(cfg(), window->shop_items()[i]->def).empty()) open.push_back(i);
    ASSERT_FALSE(open.empty());
    std::size_t at = open.front();
    // Keeps its own pointer to the definition, so the checks after the purchase don't depend on
    // what the shop list holds by then.
    const ItemDefPtr lesson = window->shop_items()[at]->def;
    window->use(CellRef::shop(static_cast<int64_t>(at)), true);
    EXPECT_TRUE(character().knows_skill(cfg(), lesson->teaches)) << lesson->teaches << ": " << join(said, " / ");
    EXPECT_EQ(character().gold, 5000 - lesson->price);
    EXPECT_EQ(npc->chores, 1);
    std::vector<std::string> problems;
    // Reads the character back from slot 0 instead of looking at the one in memory. That proves
    // the purchase itself saved the game, since nothing else in the test asks for a save.
    CharacterPtr saved = state->read_slot(0, problems);
    ASSERT_NE(saved, nullptr) << join(problems, "; ");
    EXPECT_EQ(saved->gold, 5000 - lesson->price);
    EXPECT_TRUE(saved->knows_skill(cfg(), lesson->teaches));
    // Without gold: refused, no celebration and nothing saved.
    if (open.size() > 1) {
        character().gold = 0;
        window->use(CellRef::shop(static_cast<int64_t>(open[1])), true);
        EXPECT_EQ(said.back(), strf("No te alcanza el oro: %s cuesta %d",
                                    {window->shop_items()[open[1]]->def->name, window->shop_items()[open[1]]->def->price}));
        EXPECT_EQ(npc->chores, 1);
        // The character in memory has 0 gold now. If the refusal had saved, the slot would read 0
        // and not the amount left after the first lesson.
        EXPECT_EQ(state->read_slot(0, problems)->gold, 5000 - lesson->price);
    }
}

TEST_F(InventoryWindowTest, ShopTooltipsAndShiftBuying) {
    bus.shop_opened.emit(vendor("boticario"));
    ASSERT_TRUE(window->shop_open());
    // Looks the potion up by id, so the test doesn't depend on its place in the stock. The ASSERT
    // after the loop catches the case where it isn't sold at all.
    std::size_t potion = 0;
    while (potion < window->shop_items().size() && window->shop_items()[potion]->id() != "potion_hp_sap") ++potion;
    ASSERT_LT(potion, window->shop_items().size());
    const CellRef cell = CellRef::shop(static_cast<int64_t>(potion));
    // With no gold the price must be painted in the warning color, which is why the expected text
    // is built with the tooltip's own note helper.
    character().gold = 0;
    window->show_tooltip(cell);
    EXPECT_TRUE(tip_has(ItemTooltip::note(UiTheme::TEXT_BAD, "Precio: 8 de oro")));
    EXPECT_TRUE(tip_has("Clic derecho: comprar (Shift: 10)"));
    // Enough for all the purchases below: 1 + 10 + 10 + 1 potions at 8 gold come to 176, which
    // leaves 24.
    character().gold = 200;
    // A real right-click on the cell: one without Shift, ten with Shift.
    auto right_click = [&](bool shift) {
        // The cell's rectangle is valid only after a layout. It is in the interface's own units,
        // so it is multiplied by the scale to get the screen position that mouse events use.
        gui.update(0.0);
        gui.layout(true);
        const glm::vec2 p = window->cell(cell)->global_rect().center() * gui.scale();
        send(InputEvent::mouse_motion(p, glm::vec2(0.0f)));
        InputEvent press = InputEvent::mouse_button(MouseButton::RIGHT, true, p);
        // A click carries Shift in the event's own modifiers. The drop further down has no event
        // and depends on the held key in Input instead, so both paths need a check.
        press.mods.shift = shift;
        send(press);
        InputEvent release = InputEvent::mouse_button(MouseButton::RIGHT, false, p, 0);
        release.mods.shift = shift;
        send(release);
    };
    right_click(false);
    EXPECT_EQ(character().inventory.count_of("potion_hp_sap"), 1);
    EXPECT_EQ(said.back(), "Compraste Savia curativa");
    right_click(true);
    EXPECT_EQ(character().inventory.count_of("potion_hp_sap"), 11);
    EXPECT_EQ(character().gold, 200 - 11 * 8);
    EXPECT_EQ(said.back(), "Compraste Savia curativa ×10");
    // A shop cell dragged onto the bag while the Shift key is held down buys ten too.
    Input::instance().apply(InputEvent::key(key::LSHIFT, true));
    window->drop(ItemDrag::from(cell), CellRef::bag(5));
    Input::instance().apply(InputEvent::key(key::LSHIFT, false));
    EXPECT_EQ(character().inventory.count_of("potion_hp_sap"), 21);
    // The same drop without Shift adds a single potion, from 21 to 22. The checks count the whole
    // bag, so it doesn't matter which cells the potions end up in.
    window->drop(ItemDrag::from(cell), CellRef::bag(5));
    EXPECT_EQ(character().inventory.count_of("potion_hp_sap"), 22);
    // Starts again with a bag that holds just the ten potions to sell, so the count of 0
    // afterwards means the whole stack went.
    character().inventory = Inventory();
    put(0, "potion_hp_sap", 10);
    character().gold = 20;
    // Selling by dropping a bag item on the shop panel.
    window->drop(ItemDrag::from(CellRef::bag(0)), CellRef::shop(-1));
    EXPECT_EQ(character().inventory.count_of("potion_hp_sap"), 0);
    EXPECT_EQ(character().gold, 20 + 10 * Formulas::sell_price(cfg(), 8, "common", 0));
    // The bag cell's tooltip points at the shop.
    put(3, "helm_t0_leather");
    window->show_tooltip(CellRef::bag(3));
    EXPECT_TRUE(tip_has("Arrastrá a la tienda para vender"));
}

TEST_F(InventoryWindowTest, WalkingAwayClosesOnlyTheSidePanel) {
    auto p = std::make_unique<Player>("Player");
    Player* player = scene->add_child(std::move(p));
    window->set_player(player);
    // The player is later moved to x = 9, which is 7 units from this vendor at x = 2. A frame has
    // to run after the move before the window is checked.
    Vendor* v = vendor("boticario", glm::vec3(2.0f, 0.0f, 0.0f));
    bus.shop_opened.emit(v);
    frame();
    EXPECT_TRUE(window->shop_open());
    player->set_position(glm::vec3(9.0f, 0.0f, 0.0f));
    frame();
    // Only the shop goes away. The bag was opened by the same signal, but it stays open for the
    // player to use.
    EXPECT_FALSE(window->shop_open());
    EXPECT_TRUE(window->is_open());
}

TEST_F(InventoryWindowTest, FloorDropOutsideASessionIsLocal) {
    auto p = std::make_unique<Player>("Player");
    Player* player = scene->add_child(std::move(p));
    player->set_position(glm::vec3(4.0f, 0.0f, 1.0f));
    window->set_player(player);
    window->open_window();
    put(5, "potion_hp_sap", 4);
    window->drop_on_floor(ItemDrag::from(CellRef::bag(5)));
    EXPECT_EQ(character().inventory.get_item(5), nullptr);
    // The drop is a new child of the scene and drop_on_floor doesn't hand it back, so it has to be
    // searched for by type.
    world::LootDrop* drop = nullptr;
    for (int i = 0; i < scene->child_count(); ++i)
        if (auto* d = dynamic_cast<world::LootDrop*>(scene->child(i))) drop = d;
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->item->count, 4);
    // Outside a session the drop has neither a network id nor an owner, so both strings must be
    // empty.
    EXPECT_EQ(drop->net_id, "");
    EXPECT_EQ(drop->net_owner, "");
    const glm::vec3 at = drop->global_position();
    // The item lands 1.3 units in front of the player, measured along the direction the player
    // faces, not on the player's own position.
    EXPECT_NEAR(glm::length(at - (player->global_position() + player->forward() * 1.3f)), 0.0f, 1e-4f);
    // The whole stack of 4 leaves the bag as one change, not one change per potion.
    EXPECT_EQ(inventory_changes, 1);
    // Worn and stash items stay where they are.
    wear("head", "helm_t0_leather");
    window->drop_on_floor(ItemDrag::from(CellRef::equipment("head")));
    EXPECT_NE(character().inventory.equipped_item("head"), nullptr);
}

TEST_F(InventoryWindowTest, DraggingABagItemOntoTheWorldThrowsIt) {
    Player* player = scene->add_child(std::make_unique<Player>("Player"));
    window->set_player(player);
    put(0, "potion_hp_sap", 2);
    window->open_window();
    // The cell needs a frame and a layout before its rectangle can be turned into a screen
    // position.
    frame();
    gui.layout(true);
    const glm::vec2 from = window->cell(CellRef::bag(0))->global_rect().center() * gui.scale();
    const glm::vec2 to(200.0f, 500.0f);
    send(InputEvent::mouse_motion(from, glm::vec2(0.0f)));
    send(InputEvent::mouse_button(MouseButton::LEFT, true, from));
    // The pointer travels in six equal steps, the last landing exactly on the target. Each motion
    // carries the mask of the held left button, as a real drag would.
    for (int i = 1; i <= 6; ++i) {
        InputEvent m = InputEvent::mouse_motion(from + (to - from) * (i / 6.0f), (to - from) / 6.0f);
        m.button_mask = 1;
        send(m);
        frame();
    }
    // Without a running drag the release would be an ordinary click, and the checks below would
    // fail for a misleading reason.
    ASSERT_TRUE(gui.is_dragging());
    send(InputEvent::mouse_button(MouseButton::LEFT, false, to, 0));
    EXPECT_EQ(character().inventory.get_item(0), nullptr);
    EXPECT_TRUE(logged("[loot] tiró al piso Savia curativa"));
    // Without a drag the floor lets the world have the mouse.
    frame();
    // The control called Floor may catch the mouse only during a drag. If it went on doing so
    // afterwards, clicks meant for the world would end in the interface.
    EXPECT_NE(gui.control_at(to / gui.scale()), static_cast<Control*>(window->root()->find_child("Floor")));
}

// No set_player call here: with no player there is no place to put the drop, so the stack must
// stay in its cell, all 4 of it.
TEST_F(InventoryWindowTest, FloorDropWithoutAPlayerKeepsTheItem) {
    put(5, "potion_hp_sap", 4);
    window->drop_on_floor(ItemDrag::from(CellRef::bag(5)));
    EXPECT_EQ(character().inventory.get_item(5)->count, 4);
}

TEST_F(InventoryWindowTest, ForgingThroughTheWindowShowsTheNewLevel) {
    put(0, "jewel_spark");
    put(1, "helm_t0_leather");
    // Replaces the random roll with a fixed 0.0. That is below the chance of 0.95, so the forging
    // is certain to succeed.
    window->roll = [] { return 0.0; };
    window->open_window();
    window->drop(ItemDrag::from(CellRef::bag(0)), CellRef::bag(1));
    EXPECT_EQ(character().inventory.get_item(1)->upgrade, 1);
    EXPECT_EQ(cues.back(), "forge_ok");
    // The test never calls show_tooltip: the drop itself must bring up the tooltip of the forged
    // piece with its new level.
    EXPECT_TRUE(window->tooltip()->is_visible());
    EXPECT_TRUE(tip_has("Forjado +1"));
    EXPECT_TRUE(logged("[forge] Chispa de forja sobre Gorro de cuero +0 (tirada 0.000, chance 0.95): ok → +1"));
}

TEST_F(InventoryWindowTest, RespecThroughTheWindowClock) {
    character().set_level(cfg(), 10);
    put(0, "tonic_respec", 2);
    // A clock the test moves by hand, captured by reference so that each change to now is seen at
    // the next use.
    int64_t now = 100;
    window->clock_ms = [&] { return now; };
    window->open_window();
    window->use(CellRef::bag(0), true);
    // One millisecond past the time allowed for confirming. The second use comes too late to
    // confirm the first and counts as a new first use, so both tonics are still there.
    now += InventoryWindow::RESPEC_CONFIRM_MS + 1;
    window->use(CellRef::bag(0), true);
    EXPECT_EQ(character().inventory.get_item(0)->count, 2);
    // The third use follows the second by 1000 ms, inside the time allowed, so it confirms and one
    // tonic is spent.
    now += 1000;
    window->use(CellRef::bag(0), true);
    EXPECT_EQ(character().inventory.get_item(0)->count, 1);
}

TEST_F(InventoryWindowTest, EveryItemHasItsOwnIconAndTheFallbacksExist) {
    ItemIcons::install();
    for (const auto& [id, def] : registry->items) {
        EXPECT_EQ(InventoryWindow::icon_path(*def), "assets/game/icons/" + id + ".png");
        EXPECT_NE(InventoryWindow::icon_for(*def), nullptr) << id;
    }
    for (const auto& [slot, file] : InventoryWindow::SLOT_ICONS) {
        // An entry is either a full path that starts with assets/ or a bare file name inside
        // ICON_DIR. Finding the prefix at position 0 tells the two apart.
        const std::string path = file.rfind("assets/", 0) == 0 ? file : std::string(InventoryWindow::ICON_DIR) + file;
        EXPECT_TRUE(Resources::exists(path)) << path;
    }
    for (const auto& [tree, file] : InventoryWindow::TECHNIQUE_ICONS)
        EXPECT_TRUE(Resources::exists(std::string(InventoryWindow::ICON_DIR) + file)) << file;
    EXPECT_TRUE(Resources::exists(InventoryWindow::COIN));
    // An item without a picture of its own falls back along the chain.
    ItemDef odd;
    odd.id = "no_such_item";
    odd.slot = "hands";
    EXPECT_EQ(InventoryWindow::icon_path(odd), std::string(InventoryWindow::ICON_DIR) + "Glove.png");
    odd.slot = "technique";
    odd.tree = "staff";
    EXPECT_EQ(InventoryWindow::icon_path(odd), std::string(InventoryWindow::ICON_DIR) + "Book3_Closed.png");
    // The tree is still staff here, yet the result is the sword: the tree counts only when the
    // slot is technique.
    odd.slot = "mystery";
    EXPECT_EQ(InventoryWindow::icon_path(odd), std::string(InventoryWindow::ICON_DIR) + "Sword.png");
}

// The gold row's coin is a painted picture: a window built on a fresh art registry,
// before any item icon was asked for, still shows it.
TEST_F(InventoryWindowTest, TheGoldRowHasItsCoin) {
    // Empties the shared registry and sets it up again, so no picture painted for an earlier test
    // or for the fixture's own window can hide a missing one.
    art::ArtRegistry::clear();
    art::install();
    auto* fresh = scene->add_child(std::make_unique<InventoryWindow>());
    frame();
    auto* coin = dynamic_cast<TextureRect*>(fresh->root()->find_child("Coin", true));
    ASSERT_NE(coin, nullptr);
    ASSERT_NE(coin->texture(), nullptr);
    EXPECT_GT(coin->texture()->width(), 0);
    // The item icons come back as well.
    EXPECT_NE(InventoryWindow::icon_for(*registry->items.get("sword_t1_guard")), nullptr);
    EXPECT_EQ(InventoryWindow::icon_path(*registry->items.get("sword_t1_guard")), "assets/game/icons/sword_t1_guard.png");
}

TEST_F(InventoryWindowTest, IconsDifferByKindAndGrade) {
    // Compares the painted pixels and not the paths, since two different files could still hold
    // the same picture.
    auto pixels = [](const std::string& id) {
        return art::ArtRegistry::texture("assets/game/icons/" + id + ".png")->pixels();
    };
    ItemIcons::install();
    EXPECT_NE(pixels("sword_t1_guard"), pixels("bow_t1_yew"));
    EXPECT_NE(pixels("helm_t0_leather"), pixels("helm_t2_gold"));
    EXPECT_NE(pixels("potion_hp_sap"), pixels("potion_mp_moon"));
    // Painted on a clear background: the corners stay transparent.
    auto t = art::ArtRegistry::texture("assets/game/icons/helm_t0_leather.png");
    // With four bytes to a pixel, byte 3 is the alpha of the first pixel, the one in the corner.
    EXPECT_EQ(t->pixels()[3], 0);
}

TEST_F(InventoryWindowTest, UnusableItemsAreTinted) {
    put(0, "chest_t1_silver");  // needs level 8
    window->open_window();
    auto* icon = dynamic_cast<TextureRect*>(window->cell(CellRef::bag(0))->find_child("Icon"));
    EXPECT_LT(icon->self_modulate().a, 1.0f);
    character().set_level(cfg(), 8);
    // The signal is sent by hand after the level has been changed. The icon pointer taken before
    // is read again, so the window has to update the same control.
    bus.level_up.emit(8);
    EXPECT_FLOAT_EQ(icon->self_modulate().a, 1.0f);
}

// The shop opens on the whole stock: a stock of more than 30 items is a data error
// even when each tree's share would fit.
TEST(VendorShopSizeCheck, AStockOverThirtyIsADataError) {
    std::ifstream items_in(std::string(VIRLA_SOURCE_DIR) + "/data/items.json");
    const Json items = Json::parse(items_in);
    // Ids of `count` items of a tree ("" for items of no tree).
    auto of_tree = [&](const std::string& tree, int count) {
        std::vector<std::string> ids;
        for (const Json& it : items)
            if (it.value("tree", std::string()) == tree && static_cast<int>(ids.size()) < count)
                ids.push_back(it["id"].get<std::string>());
        EXPECT_EQ(static_cast<int>(ids.size()), count) << tree;
        return ids;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> parts;
        int shown;  // 0: no error
    };
    // In the third case each tree's view would hold 10 + 11 = 21 items and fit, but the opening
    // view shows 10 + 11 + 11 = 32. The last case sits exactly on the limit of 30 and must load.
    const Case cases[] = {
        {"31 of no tree", {{"", 31}}, 31},
        {"two trees of 16 each", {{"blade", 16}, {"bow", 16}}, 32},
        {"10 of no tree and 11 of two trees", {{"", 10}, {"blade", 11}, {"staff", 11}}, 32},
        {"30 in all", {{"", 10}, {"blade", 10}, {"bow", 10}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir dir{"vendor-check"};
        // Works on a copy in a temporary folder, so the added vendor never reaches the data in the
        // source tree.
        std::filesystem::copy(std::string(VIRLA_SOURCE_DIR) + "/data", dir.path() / "data",
                              std::filesystem::copy_options::recursive);
        Json vendors;
        {
            std::ifstream in(dir.path() / "data" / "vendors.json");
            vendors = Json::parse(in);
        }
        // The file may be a bare list or an object that holds the list under vendors. The
        // reference matters: the new vendor has to go into the document that is written back.
        Json& list = vendors.is_array() ? vendors : vendors["vendors"];
        Json big = {{"id", "mercado"}, {"name", "Mercado"}, {"stock", Json::array()}};
        for (const auto& [tree, count] : c.parts)
            for (const std::string& id : of_tree(tree, count)) big["stock"].push_back(id);
        list.push_back(big);
        {
            std::ofstream out(dir.path() / "data" / "vendors.json");
            out << vendors.dump(2);
        }
        // Only the data folder was copied, so resource paths go on pointing at the source tree
        // while the definitions come from the copy.
        Resources::set_root(VIRLA_SOURCE_DIR);
        DataRegistry r;
        const bool loaded = r.load_all((dir.path() / "data").string());
        EXPECT_EQ(loaded, c.shown == 0) << r.error_report();
        bool found = false;
        const std::string want = "vendor 'mercado': la tienda muestra " + std::to_string(c.shown) + " ítems y tiene lugar para 30";
        for (const std::string& e : r.errors)
            if (e.find(want) != std::string::npos) found = true;
        // Looks for the exact complaint as well as the failed load, so that a case can't pass
        // because of some other error in the data.
        EXPECT_EQ(found, c.shown != 0) << r.error_report();
    }
    // The shipped data must load as it stands. This shows that the failures above come from the
    // added vendor.
    DataRegistry shipped;
    EXPECT_TRUE(shipped.load_all(std::string(VIRLA_SOURCE_DIR) + "/data")) << shipped.error_report();
}

}  // namespace
}  // namespace virla
