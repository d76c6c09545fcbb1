// Renders the inventory, shop, stash, forge, inspect, quest dialog and quest log
// windows for a well-geared character through the GL canvas under the offscreen
// driver, writes them as PNGs under the build folder and checks where things are.
#include <gtest/gtest.h>

#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/ui/player_gear_window.h"
#include "game/ui/inventory_window.h"
#include "game/ui/item_tooltip.h"
#include "game/ui/quest_dialog.h"
#include "game/world/interactables.h"
#include "inventory_fixture.h"
#include "render_kit.h"

namespace virla {
namespace {

// Draws real frames into picture_ and mixes two kinds of checks: rectangles taken from the layout,
// and colours read back from the last picture.
class InventoryRender : public test::InventoryFixture {
protected:
    void SetUp() override {
        std::string why;
        if (!test::use_gl(&why)) GTEST_SKIP() << "no GL context: " << why;
        InventoryFixture::SetUp();
        // The meadow lies behind the windows, so a panel that fails to paint shows grass and not a
        // colour close to parchment.
        test::add_meadow(scene);
        geared();
    }

    // A level-22 blade character wearing a silver set, with a full bag and a stash.
    void geared() {
        CharacterState& c = character();
        c.name = "Miso";
        c.set_level(cfg(), 22);
        c.stats["str"] = 60;
        c.stats["vit"] = 25;
        c.stats["agi"] = 20;
        c.apply_build(cfg(), "blade_guard");
        c.gold = 4820;
        c.xp = 6210;
        wear("weapon", "sword_t2_sun", 3);
        wear("offhand", "shield_t2_gold");
        wear("head", "helm_t1_silver", 2);
        wear("chest", "chest_t1_silver", 4);
        wear("legs", "legs_t1_silver");
        wear("hands", "hands_t1_silver");
        wear("feet", "feet_t2_gold");
        wear("back", "cape_t2_gold");
        // wear() makes common items without qualities, so rarity and qualities are set afterwards
        // on the worn instances. The rare chest is the one whose border colour a test samples.
        c.inventory.equipped["chest"]->rarity = "rare";
        c.inventory.equipped["weapon"]->rarity = "legendary";
        c.inventory.equipped["weapon"]->qualities = {{"crit", 0.04}, {"life_steal", 0.03}};
        c.inventory.equipped["head"]->rarity = "magic";
        // Order matters here, since position in this list is the bag cell. The 18 ids fill cells 0
        // to 17, which leaves cell 18 as the first free one, and gem_alba lands in cell 3. Tests
        // below use both numbers, so adding, removing or moving an id means updating them.
        const char* bag[] = {"potion_hp_honey", "potion_mp_star", "jewel_spark", "gem_alba", "tech_shield_charge",
                             "axe_t1_woodcutter", "bow_t2_hunter", "staff_t1_willow", "helm_t3_bastion",
                             "chest_t2_gold", "cape_t1_grove", "companion_t2_owl", "tonic_respec", "harpoon",
                             "greatsword_t2_oak", "legs_t0_leather", "shield_t1_silver", "tech_frost_nova"};
        int i = 0;
        // Ids that start with "potion" get a stack of 12 and the others a single item; the two
        // lines after the loop then give cells 2 and 13 their own counts.
        for (const char* id : bag) put(i++, id, std::string(id).find("potion") == 0 ? 12 : 1);
        c.inventory.bag[2]->count = 3;
        c.inventory.bag[13]->count = 25;
        c.inventory.bag[5]->rarity = "magic";
        c.inventory.bag[6]->rarity = "rare";
        c.inventory.bag[9]->rarity = "legendary";
        // put() only writes to the bag, so the stash is filled by hand. Cells 5 to 8 stay empty
        // before the one in cell 9, which puts a gap in the picture.
        c.stash.bag[0] = make("potion_hp_nectar", 8);
        c.stash.bag[1] = make("gem_ocaso", 2);
        c.stash.bag[2] = make("bow_t3_falcon", 1, "rare");
        c.stash.bag[3] = make("cape_t3_crystal", 1, "magic");
        c.stash.bag[4] = make("axe_t3_glacier");
        c.stash.bag[9] = make("companion_t3_phoenix", 1, "legendary");
    }

    InventoryWindow* inventory() {
        auto* w = scene->add_child(std::make_unique<InventoryWindow>());
        frame();
        return w;
    }
    // Puts the pointer over a control (which shows its tooltip).
    void hover(Control* c) {
        // A control's rectangle is only right after a layout pass, so one is forced before the
        // centre is read. Rectangles are in interface units and pointer events in window pixels,
        // hence the scale. The last frame gives the tooltip time to appear and take its place.
        gui.update(0.0);
        gui.layout(true);
        const glm::vec2 p = c->global_rect().center() * gui.scale();
        send(InputEvent::mouse_motion(p, glm::vec2(0.0f)));
        frame();
    }
    // Two frames let rebuilt content and then its layout settle before the picture is taken.
    // take() returns an error text, empty on success. ASSERT leaves only this helper, so after a
    // failure the calling test still goes on to its own checks.
    void render(const std::string& name) {
        frame();
        frame();
        gui.layout(true);
        ASSERT_EQ(picture_.take(gui, name), "");
    }
    Color pixel(glm::vec2 p) const { return picture_.pixel(p); }
    // Parchment: light and warm.
    bool parchment(glm::vec2 p) const {
        // For example (0.95, 0.90, 0.78) passes, while a grass green fails on red and a cool light
        // blue fails because blue exceeds red.
        const Color c = pixel(p);
        return c.r > 0.8f && c.g > 0.75f && c.b > 0.6f && c.r >= c.b;
    }

    // Holds the picture from the latest render(), so pixel() and parchment() need a render() first
    // and see nothing that changed after it.
    test::GuiPicture picture_;
};

TEST_F(InventoryRender, InventoryWithTheDollDressedAndATooltip) {
    InventoryWindow* w = inventory();
    w->open_window();
    hover(w->cell(CellRef::equipment("chest")));
    ASSERT_TRUE(w->tooltip()->is_visible());
    render("inventory_window.png");
    // The main panel hugs the top right corner; the tooltip opens left of the pointer.
    const Rect2 panel = w->main_panel()->global_rect();
    // The screen is 1280 wide and the margin is 12, so the right edge should be at 1268, within
    // one unit for rounding.
    EXPECT_NEAR(panel.position.x + panel.size.x, 1280.0f - 12.0f, 1.0f);
    EXPECT_NEAR(panel.position.y, 12.0f, 1.0f);
    const Rect2 tip = w->tooltip()->global_rect();
    // The pointer rests on the centre of the chest cell, so the tooltip's right edge must end
    // before that x and not cover the pointer.
    EXPECT_LT(tip.position.x + tip.size.x, w->cell(CellRef::equipment("chest"))->global_rect().center().x);
    // The rare chest piece has the rare border on its cell.
    const Rect2 chest = w->cell(CellRef::equipment("chest"))->global_rect();
    // Samples halfway along the top edge, one unit down, which is inside the border line and clear
    // of the corners. The tolerance leaves room for blending with what lies beside the line.
    const Color border = pixel(chest.position + glm::vec2(chest.size.x * 0.5f, 1.0f));
    const Color rare = UiTheme::RARITY_BORDER.at("rare");
    EXPECT_NEAR(border.r, rare.r, 0.12f);
    EXPECT_NEAR(border.b, rare.b, 0.12f);
    // The tooltip is dark parchment: warm and lighter than the meadow behind it.
    const Color t = pixel(tip.position + glm::vec2(tip.size.x - 8.0f, tip.size.y * 0.5f));
    EXPECT_GT(t.r, t.b);
    EXPECT_GT(t.r, 0.7f);
}

TEST_F(InventoryRender, ShopBesideTheBag) {
    InventoryWindow* w = inventory();
    auto v = std::make_unique<Vendor>("Armera");
    v->vendor_id = "armera";
    Vendor* vendor = scene->add_child(std::move(v));
    // The signal alone opens the window in shop mode, which is why open_window() is not called.
    // The scene owns the vendor, so the raw pointer stays good for the whole test.
    bus.shop_opened.emit(vendor);
    hover(w->cell(CellRef::shop(7)));
    render("inventory_shop.png");
    const Rect2 shop = w->shop_panel()->global_rect();
    const Rect2 main = w->main_panel()->global_rect();
    EXPECT_NEAR(shop.position.x + shop.size.x, main.position.x - InventoryWindow::SIDE_GAP, 1.0f);
    // Seven units in from the bottom right corner is past the border but still outside the cells,
    // so this pixel should be bare panel. The streamed values show the real colour when it is not.
    const glm::vec2 corner = shop.position + glm::vec2(shop.size.x - 7.0f, shop.size.y - 7.0f);
    EXPECT_TRUE(parchment(corner)) << pixel(corner).r << " " << pixel(corner).g << " " << pixel(corner).b << " at " << corner.x << "," << corner.y;
}

TEST_F(InventoryRender, ShopAfterAShiftBuy) {
    InventoryWindow* w = inventory();
    auto v = std::make_unique<Vendor>("Boticario");
    v->vendor_id = "boticario";
    Vendor* vendor = scene->add_child(std::move(v));
    bus.shop_opened.emit(vendor);
    // The potion's place in the shop depends on the shipped stock, so it is searched for. If it is
    // missing, the index ends equal to the size and the ASSERT stops the test before a bad cell is
    // used.
    std::size_t potion = 0;
    while (potion < w->shop_items().size() && w->shop_items()[potion]->id() != "potion_hp_sap") ++potion;
    ASSERT_LT(potion, w->shop_items().size());
    Control* cell = w->cell(CellRef::shop(static_cast<int64_t>(potion)));
    hover(cell);
    const glm::vec2 p = cell->global_rect().center() * gui.scale();
    InputEvent press = InputEvent::mouse_button(MouseButton::RIGHT, true, p);
    // Shift is set on the press alone, and the release carries none, so the bulk purchase is
    // decided when the button goes down. The bag holds other potions but none of this kind, so the
    // count of 10 comes entirely from this one click.
    press.mods.shift = true;
    send(press);
    send(InputEvent::mouse_button(MouseButton::RIGHT, false, p, 0));
    EXPECT_EQ(character().inventory.count_of("potion_hp_sap"), 10);
    render("inventory_shop_shift_buy.png");
    // The ten potions sit in the first free bag cell.
    auto* count = dynamic_cast<Label*>(w->cell(CellRef::bag(18))->find_child("Count"));
    // The cast gives null both when the child is missing and when it is not a Label, so the test
    // stops here before reading the text.
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "10");
}

TEST_F(InventoryRender, StashBesideTheBag) {
    InventoryWindow* w = inventory();
    StashChest* chest = scene->add_child(std::make_unique<StashChest>());
    bus.stash_opened.emit(chest);
    hover(w->cell(CellRef::stash(2)));
    render("inventory_stash.png");
    const Rect2 stash = w->stash_panel()->global_rect();
    // The width follows from the bag's own column count and cell size, so the check holds the
    // stash to the same grid as the bag. Changing either constant moves both sides together.
    EXPECT_NEAR(stash.size.x, InventoryWindow::BAG_COLUMNS * (InventoryWindow::CELL + 4.0f) + 20.0f, 2.0f);
    EXPECT_LT(stash.position.x + stash.size.x, w->main_panel()->global_rect().position.x);
}

TEST_F(InventoryRender, ForgeWithAJewelInPlace) {
    InventoryWindow* w = inventory();
    w->open_window();
    // The dawn gem (+3 to +6) dragged over the worn +3 sword: the preview follows the pointer.
    gui.update(0.0);
    gui.layout(true);
    // Both ends of the drag are measured before the press, so the path does not depend on anything
    // the drag itself may move.
    const glm::vec2 from = w->cell(CellRef::bag(3))->global_rect().center() * gui.scale();
    const glm::vec2 to = w->cell(CellRef::equipment("weapon"))->global_rect().center() * gui.scale();
    send(InputEvent::mouse_motion(from, glm::vec2(0.0f)));
    send(InputEvent::mouse_button(MouseButton::LEFT, true, from));
    // A drag starts from movement with the button held, so the pointer travels in eight equal
    // steps: i = 1 is an eighth of the way and i = 8 is exactly on the sword.
    for (int i = 1; i <= 8; ++i) {
        const glm::vec2 p = from + (to - from) * (static_cast<float>(i) / 8.0f);
        InputEvent m = InputEvent::mouse_motion(p, (to - from) / 8.0f);
        // Tells the window that the left button is still down during the move; without it the
        // motion would look like plain hovering.
        m.button_mask = 1;
        send(m);
    }
    frame();
    render("inventory_forge.png");
    EXPECT_TRUE(gui.is_dragging());
    // Letting go forges the sword with the injected roll.
    w->roll = [] { return 0.1; };
    send(InputEvent::mouse_button(MouseButton::LEFT, false, to, 0));
    frame();
    EXPECT_EQ(character().inventory.equipped_item("weapon")->upgrade, 4);
    EXPECT_EQ(character().inventory.count_of("gem_alba"), 0);
    render("inventory_forged.png");
    EXPECT_TRUE(w->tooltip()->is_visible());
}

TEST_F(InventoryRender, InspectWindow) {
    // Shows the test's own character under another player's name, so the window has the full set
    // of gear to draw without any network.
    InspectWindow* w = InspectWindow::show_for(scene, "Pimienta", state->character);
    ASSERT_NE(w, nullptr);
    frame();
    hover(w->cell("weapon"));
    render("player_gear_window.png");
    EXPECT_TRUE(w->tooltip()->is_visible());
    // Centred on the screen.
    const Rect2 panel = static_cast<Control*>(w->root()->find_child("Panel"))->global_rect();
    // Half of the 1280 by 720 screen, with two units of slack for rounding when the panel's size
    // is odd.
    EXPECT_NEAR(panel.center().x, 640.0f, 2.0f);
    EXPECT_NEAR(panel.center().y, 360.0f, 2.0f);
    EXPECT_TRUE(logged("[online] ver equipo de Pimienta"));
}

TEST_F(InventoryRender, QuestDialogAndLog) {
    CharacterState& c = character();
    // The finished quests are written straight into the list, and the two accepted after them get
    // kill counts, so both windows have progress to draw.
    c.quests.done = {"ratas_del_granero", "zorros_gallinero"};
    c.quests.accept(*registry->quests.get("brutos_en_la_cerca"));
    c.quests.active["brutos_en_la_cerca"] = 6;
    c.quests.accept(*registry->quests.get("sombras_del_camino"));
    c.quests.active["sombras_del_camino"] = 2;
    auto d = std::make_unique<QuestDialog>();
    d->set_giver_id("guardia_roble");
    QuestDialog* giver = scene->add_child(std::move(d));
    frame();
    frame();
    render("quest_dialog.png");
    const Rect2 panel = static_cast<Control*>(giver->root()->find_child("Panel", true))->global_rect();
    EXPECT_NEAR(panel.center().x, 640.0f, 2.0f);
    // WIDTH is a minimum: longer content may make the panel wider, and it has to stay centred then
    // too.
    EXPECT_GE(panel.size.x, QuestDialog::WIDTH);
    giver->close_dialog();
    // Runs what close_dialog() left for later, so the giver's dialog is out of the way before the
    // log opens and shown() can only mean the log.
    tree.flush_deferred();
    QuestDialog::toggle_log(scene);
    frame();
    frame();
    ASSERT_NE(QuestDialog::shown(), nullptr);
    render("quest_log.png");
    EXPECT_TRUE(QuestDialog::shown()->is_log());
}

TEST_F(InventoryRender, EveryItemIconAtCellSize) {
    auto* layer = scene->add_child(std::make_unique<CanvasLayer>("Sheet", 5));
    int i = 0;
    std::vector<Control*> cells;
    for (const auto& [id, def] : registry->items) {
        auto cell = InventoryWindow::make_slot({InventoryWindow::CELL, InventoryWindow::CELL});
        // A grid of 24 columns, 50 units apart: item 25 goes to column 1 of row 1, at (70, 70).
        // The last column starts at 1170, which still fits the 1280 screen.
        cell->set_position({20.0f + (i % 24) * 50.0f, 20.0f + (i / 24) * 50.0f});
        Control* c = layer->add_child(std::move(cell));
        // The first match wins: 0 and 35 are legendary, 15 is rare although it divides by 3 too, 3
        // is magic and 1 is common. This mixes the rarity looks over the sheet.
        ItemPtr item = make(id, 1, i % 7 == 0 ? "legendary" : i % 5 == 0 ? "rare" : i % 3 == 0 ? "magic" : "common");
        InventoryWindow::show_item(c, item.get(), true);
        cells.push_back(c);
        ++i;
    }
    render("item_icons.png");
    // Every icon paints something in the middle of its cell, over the slot's parchment.
    for (Control* c : cells) {
        // Tests a 5 by 5 grid of points, from -8 to 8 around the centre in steps of 4. One point
        // that is not parchment is enough, so thin icons pass and only an icon that leaves the
        // middle blank fails; the message names its cell.
        const Rect2 r = c->global_rect();
        int painted = 0;
        for (float dy = -8.0f; dy <= 8.0f; dy += 4.0f)
            for (float dx = -8.0f; dx <= 8.0f; dx += 4.0f)
                if (!parchment(r.center() + glm::vec2(dx, dy))) ++painted;
        EXPECT_GT(painted, 0) << c->name();
    }
}

}  // namespace
}  // namespace virla
