// Drops on the ground and the village's service points: picking up by walking,
// by the interact action and by a click, a nearly full bag, shared drops, glow
// looks, and what every service point does when used.
#include "game/world/world_fixture.h"

#include "engine/input/input.h"

namespace virla::test {
namespace {

// Extends the world fixture with the actions these tests press, a record of the loot and inventory
// signals, and helpers. Tests act through input and frames, then compare picked, changed, the bag
// and the gold.
class Drops : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Input is one shared instance, so an action from an earlier test may still be registered;
        // has_action keeps it from being added twice.
        for (const char* a : {"talent_window", "show_loot"})
            if (!Input::instance().map().has_action(a)) Input::instance().map().add_action(a);
        bus.loot_picked.connect([this](int64_t g, ItemPtr it) { picked.emplace_back(g, it); });
        bus.inventory_changed.connect([this] { ++changed; });
    }
    // Holds the action for one frame and leaves it up for another, so the next call counts as a
    // new press.
    void press(const std::string& action) {
        Input::instance().press_action(action);
        run(DT);
        Input::instance().release_action(action);
        run(DT);
    }
    // Flattens the player's position to y = 0 before adding dx: a player at (4, 1, 2) with dx 3
    // gives (7, 0, 2). Code that moves the player with it must add the height back.
    glm::vec3 beside(float dx) const { return player->global_position() * glm::vec3(1, 0, 1) + glm::vec3(dx, 0, 0); }
    int64_t bag_count(const std::string& id) const {
        int64_t n = 0;
        for (const auto& c : state->character->inventory.bag)
            if (c && c->def->id == id) n += c->count;
        return n;
    }
    std::vector<std::pair<int64_t, ItemPtr>> picked;
    int changed = 0;
};

TEST_F(Drops, GoldIsTakenByWalkingOntoItAndNeverByTheInteractAction) {
    const int64_t before = character().gold;
    auto* g = gold_at(25, beside(3.0f));
    EXPECT_FALSE(g->is_in_group("interactables"));
    press("interact");
    EXPECT_EQ(character().gold, before);
    // The gold lies 3.0 m away, so a step of 1.4 m leaves 1.6 m between them, near enough to be
    // taken.
    player->set_global_position(beside(1.4f) + glm::vec3(0, player->global_position().y, 0));
    g = drops().front();
    run(0.1);
    EXPECT_EQ(character().gold, before + 25);
    EXPECT_TRUE(drops().empty());
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].first, 25);

    // A click on gold walks the player onto it.
    auto* far = gold_at(7, beside(4.0f));
    // Pointing comes before clicking: the motion event puts the cursor on the drop's screen
    // position, and the frame after it lets the world process that before move_click is pressed.
    Input::instance().parse_input_event(InputEvent::mouse_motion(
        camera->unproject_position(far->global_position() + glm::vec3(0, 0.2f, 0), player->viewport), glm::vec2(0)));
    run(DT);
    press("move_click");
    EXPECT_GT(run_until([&] { return drops().empty(); }, 5.0), 0.0);
    EXPECT_EQ(character().gold, before + 32);
}

TEST_F(Drops, ItemsAreTakenByTheInteractActionOrAClick) {
    const std::string id = gear_id();
    const int64_t before = bag_count(id);
    drop_at(item(id), beside(2.0f));  // within 1.3 + 1.2
    press("interact");
    EXPECT_EQ(bag_count(id), before + 1);
    EXPECT_TRUE(drops().empty());

    auto* far = drop_at(item(id), beside(6.0f));
    press("interact");
    EXPECT_EQ(bag_count(id), before + 1);  // beyond its reach + 1.2 m
    Input::instance().parse_input_event(InputEvent::mouse_motion(
        camera->unproject_position(far->global_position() + glm::vec3(0, 0.4f, 0), player->viewport), glm::vec2(0)));
    run(DT);
    press("move_click");
    EXPECT_GT(run_until([&] { return drops().empty(); }, 5.0), 0.0);
    EXPECT_EQ(bag_count(id), before + 2);

    // An item lying inside a gold drop's wide pick-up sphere is still the thing clicked.
    auto* behind_gold = drop_at(item(id), beside(-6.0f));
    // Only 0.4 m from the item and nearer to the player. The wait below therefore watches the bag
    // count and not an empty ground, since the gold is a drop of its own.
    gold_at(5, beside(-5.6f));
    Input::instance().parse_input_event(InputEvent::mouse_motion(
        camera->unproject_position(behind_gold->global_position() + glm::vec3(0, 0.4f, 0), player->viewport),
        glm::vec2(0)));
    run(DT);
    press("move_click");
    EXPECT_GT(run_until([&] { return bag_count(id) == before + 3; }, 5.0), 0.0);
}

TEST_F(Drops, ANearlyFullBagTakesWhatFitsShowsItAndLeavesTheRest) {
    auto& bag = character().inventory.bag;
    for (auto& cell : bag) cell = item(gear_id());
    bag[0] = item("potion_hp_sap", "common", 18);  // room for 2 more in its stack of 20
    auto* d = drop_at(item("potion_hp_sap", "common", 5), beside(1.0f));
    run(DT);
    // False means something is left on the ground, not that nothing was taken: of the 5 potions, 2
    // bring the stack from 18 to 20 and 3 stay in the drop, which must survive.
    EXPECT_FALSE(d->pick_up());
    EXPECT_EQ(bag[0]->count, 20);
    EXPECT_EQ(d->item->count, 3);
    EXPECT_FALSE(d->is_queued_for_deletion());
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(picked.size(), 1u);  // the gain that fit
    EXPECT_EQ(picked[0].second->count, 2);
    EXPECT_EQ(count_lines("[loot] inventario lleno"), 1);
    // A bag with no room at all changes nothing and shows nothing.
    EXPECT_FALSE(d->pick_up());
    EXPECT_EQ(d->item->count, 3);
    EXPECT_EQ(picked.size(), 1u);
}

TEST_F(Drops, SharedDropsAskTheirOwner) {
    // The last two arguments are the drop's shared id and its owner. For a drop owned by someone
    // else, pick_up only sends a "pick" request with the id and returns false; no item is granted
    // at that point.
    auto* other = world::LootDrop::spawn_dropped(world, item(gear_id()), beside(1.0f), "abcdefgh-1", "someone");
    EXPECT_TRUE(other->is_in_group("net_drops"));
    EXPECT_FALSE(other->pick_up());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "pick");
    EXPECT_EQ(sent[0].second, (Json{{"d", "abcdefgh-1"}}));
    EXPECT_TRUE(picked.empty());
    // A drop owned by the local player, here "me", is taken at once, and the "picked" message
    // names the taker in "to".
    auto* own = world::LootDrop::spawn_dropped(world, item(gear_id()), beside(1.0f), "me-2", "me");
    EXPECT_TRUE(own->pick_up());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].first, "picked");
    EXPECT_EQ(sent[1].second, (Json{{"d", "me-2"}, {"to", "me"}}));
}

TEST_F(Drops, GlowsFollowRarityUpgradeAndJewelAndShareTheirMaterials) {
    // Rarity wins over upgrade: rare at +9 glows as rare, while common at +7 falls back to the
    // upgrade glow. The big label is decided apart from the glow: +7, +9 and legendary have it,
    // magic at +0 does not.
    struct Case {
        std::string id, rarity;
        int64_t upgrade;
        std::string glow;
        bool big;
    } cases[] = {
        {gear_id(), "common", 0, "", false},
        {gear_id(), "common", 7, "upgrade", true},
        {gear_id(), "rare", 9, "rare", true},
        {gear_id(), "magic", 0, "magic", false},
        {gear_id(), "legendary", 0, "legendary", true},
        {"gem_alba", "common", 0, "jewel:gem_alba", false},
        {"gem_ocaso", "common", 0, "jewel:gem_ocaso", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id + " " + c.rarity);
        auto* d = drop_at(item(c.id, c.rarity, 1, c.upgrade), beside(8.0f));
        EXPECT_EQ(d->glow_kind(), c.glow);
        EXPECT_EQ(d->big_label(), c.big);
    }
    auto* a = drop_at(item(gear_id(), "legendary"), beside(9.0f));
    auto* b = drop_at(item(gear_id(), "legendary"), beside(10.0f));
    auto beam = [](world::LootDrop* d) { return static_cast<MeshInstance3D*>(d->find_child("Beam"))->material_override; };
    // Compares pointers: two legendary drops must use the very same material object, not equal
    // copies.
    EXPECT_EQ(beam(a), beam(b));
    const auto& mats = world::LootDrop::glow_materials();
    EXPECT_NE(mats.at("jewel:gem_alba").front(), mats.at("jewel:gem_ocaso").front());
}

TEST_F(Drops, LabelsShowNearThePlayerOrWhileShowLootIsHeld) {
    // Names show within 9 m of the player.
    auto* near = drop_at(item(gear_id()), beside(8.7f));
    auto* edge = drop_at(item(gear_id()), beside(9.4f));
    auto* far = drop_at(item(gear_id()), beside(12.0f));
    run(DT);
    EXPECT_TRUE(near->label()->visible());
    EXPECT_FALSE(edge->label()->visible());
    EXPECT_FALSE(far->label()->visible());
    // Pressed directly because press() would release it again before the label is checked. It is
    // released at the end so that the shared Input does not carry it into another test.
    Input::instance().press_action("show_loot");
    run(DT);
    EXPECT_TRUE(far->label()->visible());
    Input::instance().release_action("show_loot");
}

// --- Service points ---

TEST_F(Drops, ServicePointsKeepTheContract) {
    std::vector<InteractArea*> points = {
        world->make_child<QuestGiver>(), world->make_child<Vendor>(),     world->make_child<StashChest>(),
        world->make_child<CatalogChest>(), world->make_child<GuideSpot>(), world->make_child<PathAltar>()};
    // Matched to points by index, so the two lists must keep the same order: giver and vendor 3.5,
    // both chests 2.4, guide 3.0, altar 2.6.
    const float reach[] = {3.5f, 3.5f, 2.4f, 2.4f, 3.0f, 2.6f};
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(points[i]->name());
        EXPECT_TRUE(points[i]->is_in_group("interactables"));
        // A point is there to be found, not to detect: it sits on the layer with bit value 8,
        // looks for no layer and has monitoring off.
        EXPECT_EQ(points[i]->collision_layer(), 8u);
        EXPECT_EQ(points[i]->collision_mask(), 0u);
        EXPECT_FALSE(points[i]->monitoring());
        EXPECT_FLOAT_EQ(points[i]->reach(), reach[i]);
        EXPECT_EQ(points[i]->shape_nodes().size(), 1u);
    }
}

TEST_F(Drops, AltarPedestalsAndTheSampleChestGiveOffMotesInTheirColours) {
    auto* altar = world->make_child<PathAltar>();
    for (int i = 0; i < 4; ++i) {
        auto* motes = dynamic_cast<CpuParticles3D*>(altar->find_child("Motas" + std::to_string(i)));
        ASSERT_NE(motes, nullptr) << i;
        const Color want = world::LootDrop::TREE_COLORS.at(std::string(PathAltar::TREES[i]));
        const Color seen = motes->system.color_ramp.sample(0.3f);
        EXPECT_NEAR(seen.r, want.r, 1e-4f) << PathAltar::TREES[i];
        EXPECT_NEAR(seen.g, want.g, 1e-4f) << PathAltar::TREES[i];
        EXPECT_NEAR(seen.b, want.b, 1e-4f) << PathAltar::TREES[i];
        const glm::vec3 top = PathAltar::pedestal_spot(i) + glm::vec3(0.0f, PathAltar::PEDESTAL_TOP, 0.0f);
        EXPECT_NEAR(glm::distance(motes->position(), top), 0.0f, 1e-5f);
        // The held weapon bobs, so its distance from the pedestal top is checked as FLOAT_HEIGHT
        // give or take BOB, with 1e-4 more for rounding.
        EXPECT_NEAR(glm::distance(altar->holder(i)->position(), top), PathAltar::FLOAT_HEIGHT, PathAltar::BOB + 1e-4f);
    }
    auto* chest = world->make_child<CatalogChest>();
    auto* mint = dynamic_cast<CpuParticles3D*>(chest->find_child("Motas"));
    ASSERT_NE(mint, nullptr);
    const Color mint_seen = mint->system.color_ramp.sample(0.3f);
    EXPECT_NEAR(mint_seen.r, 0.56f, 1e-4f);
    EXPECT_NEAR(mint_seen.g, 1.0f, 1e-4f);
}

TEST_F(Drops, TheInteractActionUsesTheNearestPointWithinItsReachPlusSlack) {
    int dialogs = 0, shops = 0;
    QuestGiver::dialog_requested.connect(world, [&](QuestGiver*) { ++dialogs; });
    bus.shop_opened.connect(world, [&](Node*) { ++shops; });
    auto* giver = world->make_child<QuestGiver>();
    auto* vendor = world->make_child<Vendor>();
    giver->set_position(beside(3.0f));
    // Both points are within reach, the vendor at 2 m and the giver at 3 m; one press must use the
    // nearer and leave the other alone.
    vendor->set_position(beside(-2.0f));
    press("interact");
    EXPECT_EQ(shops, 1);
    EXPECT_EQ(dialogs, 0);
    vendor->free_now();
    struct Case {
        float at;
        int used;
    } cases[] = {{4.6f, 1}, {4.69f, 1}, {4.72f, 0}};  // 3.5 + 1.2, with float slack at the edge
    for (const auto& c : cases) {
        dialogs = 0;
        giver->set_position(beside(c.at));
        press("interact");
        EXPECT_EQ(dialogs, c.used) << c.at;
    }
}

TEST_F(Drops, EveryServicePointSaysWhatItOpens) {
    std::vector<std::string> said;
    bus.shop_opened.connect(world, [&](Node* n) { said.push_back("shop:" + n->name()); });
    bus.stash_opened.connect(world, [&](Node* n) { said.push_back("stash:" + n->name()); });
    bus.catalog_opened.connect(world, [&](Node* n) { said.push_back("catalog:" + n->name()); });
    bus.guide_opened.connect(world, [&](const std::string& topic) { said.push_back("guide:" + topic); });
    QuestGiver::dialog_requested.connect(world, [&](QuestGiver* g) { said.push_back("dialog:" + g->giver_id); });
    auto* giver = world->make_child<QuestGiver>();
    giver->giver_id = "elder";
    std::vector<InteractArea*> points = {world->make_child<Vendor>(), world->make_child<StashChest>(),
                                         world->make_child<CatalogChest>(), world->make_child<GuideSpot>(), giver};
    for (auto* p : points) p->interact();
    EXPECT_EQ(said, (std::vector<std::string>{"shop:Vendor", "stash:StashChest", "catalog:CatalogChest", "guide:",
                                              "dialog:elder"}));
}

// Listens for talent_window as an input event and counts its presses, so a test can tell that the
// action really went through the input path.
struct ActionSeen : Node {
    ActionSeen() : Node("Seen") {}
    void unhandled_input(InputEvent& e) override {
        if (e.is_action_pressed("talent_window")) ++presses;
    }
    int presses = 0;
};

TEST_F(Drops, ThePathAltarTogglesTheTalentWindowAndFloatsItsWeapons) {
    auto* seen = tree.root()->make_child<ActionSeen>();
    auto* altar = world->make_child<PathAltar>();
    altar->interact();
    run(DT);
    EXPECT_EQ(seen->presses, 1);
    EXPECT_FALSE(Input::instance().is_action_pressed("talent_window"));
    const glm::vec3 first = PathAltar::pedestal_spot(0);
    // Pedestal 0 sits at -66 degrees on a circle of 0.95 m, with angle 0 pointing to -z: x is
    // about -0.87 and z about -0.39.
    EXPECT_NEAR(first.x, std::sin(glm::radians(-66.0f)) * 0.95f, 1e-5f);
    EXPECT_NEAR(first.z, -std::cos(glm::radians(-66.0f)) * 0.95f, 1e-5f);
    for (int i = 0; i < 4; ++i) {
        // Each weapon stands upright at its tree's length.
        auto* fit = dynamic_cast<Node3D*>(altar->holder(i)->find_child("Fit"));
        ASSERT_NE(fit, nullptr) << PathAltar::WEAPONS[i].model;
        const float y = altar->holder(i)->position().y;
        EXPECT_NEAR(y, 1.84f, 0.06f + 1e-4f);
    }
    seen->free_now();
}

TEST_F(Drops, ADisabledSampleChestRemovesItself) {
    // A static switch shared by every chest. It is off only while this one is created and is set
    // back before the frame runs; the EXPECT in between does not stop the test, so the reset is
    // reached even on failure.
    CatalogChest::ENABLED = false;
    auto* chest = world->make_child<CatalogChest>();
    EXPECT_TRUE(chest->is_queued_for_deletion());
    CatalogChest::ENABLED = true;
    run(DT);
    EXPECT_EQ(world->find_child("CatalogChest"), nullptr);
}

TEST_F(Drops, AGiversMarkPrefersAQuestReadyToHandIn) {
    // The giver with the most quests open to a high-level character in the shipped data.
    character().level = 60;
    std::string giver;
    std::vector<std::shared_ptr<QuestDef>> open;
    for (const auto& [gid, g] : registry->quest_givers) {
        auto here = character().quests.available(registry->quests, gid, character().level);
        if (here.size() > open.size()) {
            open = here;
            giver = gid;
        }
    }
    ASSERT_GE(open.size(), 1u);
    // A second open quest of the same giver.
    auto second = std::make_shared<QuestDef>(*open[0]);
    // The copy needs its own id to be a separate quest, and an empty after list so that no earlier
    // quest holds it back.
    second->id = "test_second_quest";
    second->after.clear();
    registry->quests.add(second->id, second);
    open = character().quests.available(registry->quests, giver, character().level);
    // Two open quests are needed: after one is accepted the other would still earn "!", so a "?"
    // proves that the finished quest takes precedence.
    ASSERT_GE(open.size(), 2u);
    ASSERT_FALSE(giver.empty());
    auto g = std::make_unique<QuestGiver>();
    // The id is set before add_child, so the giver already has it when it enters the world;
    // make_child would add it first.
    g->giver_id = giver;
    auto* placed = world->add_child(std::move(g));
    EXPECT_EQ(placed->mark(), "!");
    EXPECT_EQ(placed->mark_label()->text(), "!");
    EXPECT_EQ(placed->name_label()->text(), registry->quest_givers.get(giver)->name);
    ASSERT_TRUE(character().quests.accept(*open[0]));
    // Progress equal to the quest's count makes it ready to hand in. It is written directly, so
    // quests_changed is emitted by hand to refresh the mark.
    character().quests.active[open[0]->id] = open[0]->count;
    bus.quests_changed.emit();
    EXPECT_EQ(placed->mark(), "?");
    EXPECT_EQ(placed->mark_label()->text(), "?");
}

TEST_F(Drops, AGiverTheDataLacksShowsItsIdWithoutAMark) {
    auto* giver = world->make_child<QuestGiver>();
    EXPECT_EQ(giver->mark(), "");
    auto g = std::make_unique<QuestGiver>();
    g->giver_id = "nobody_here";
    auto* placed = world->add_child(std::move(g));
    EXPECT_EQ(placed->shown_name(), "nobody_here");
    EXPECT_EQ(placed->name_label()->text(), "nobody_here");
    EXPECT_FALSE(placed->mark_label()->visible());
}

}  // namespace
}  // namespace virla::test
