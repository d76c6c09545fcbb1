// Loot rolls of a death: tables, rarity and upgrade, night and boss multipliers,
// placement on the floor, and the rare drops' announcements. Rolls are handed in
// order, so every expectation is worked out by hand from the table.
#include <cmath>

#include "game/world/world_fixture.h"

namespace virla::test {
namespace {

// Fixes the loot numbers in the config and registry, then emits a mob's death on the bus and
// checks the gold, items, log lines and announcements that come of it. The fixture registers a
// plain table and a boss table derived from it, and its helpers place a mob ready to die and read
// back what lies on the ground. Random rolls are scripted: each test fills the queue in the order
// the loot code draws from it, before the death is emitted, so one extra draw shifts the meaning
// of all that follow. The announcement tests skip the tables and call the drop methods directly.
class LootRolls : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        cfg().night_gold = 1.5;
        cfg().night_item_chance = 2.0;
        // The weights add up to 4, so an upgrade roll below 0.75 stays within the first one and a
        // higher roll reaches the second.
        cfg().upgrade_drop_weights = {3.0, 1.0};
        cfg().boss_ranks["boss"]->gold = 4.0;
        // Level 3: 10 + 2 × (3 − 1) = 14 gold before multipliers.
        auto t = std::make_shared<LootTableDef>();
        t->id = "test_plain";
        t->gold_chance = 1.0;
        // Equal bounds make the amount roll irrelevant: the base is 10 whatever is drawn.
        t->gold_min = t->gold_max = 10;
        t->gold_per_level = 2;
        // At night the multiplier of 2 lifts this to 1.0, so a roll of 0.7 fails by day and passes
        // by night.
        t->item_chance = 0.5;
        t->rarity_weights = {{"common", 1.0}, {"magic", 1.0}, {"rare", 1.0}, {"legendary", 1.0}};
        t->item_pool = {gear_id()};
        registry->loot_tables.add(t->id, t);
        // Copied only after the plain table is complete, so the boss table shares its gold,
        // weights and pool, and the lines below change only what differs.
        auto b = std::make_shared<LootTableDef>(*t);
        b->id = "test_boss";
        b->item_chance = 1.0;
        b->item_rolls = 3;
        // Leaves two of the four equal weights in play, so a rarity roll is scaled by 2 instead of
        // 4.
        b->min_rarity = "rare";
        registry->loot_tables.add(b->id, b);
        // The gold worked out in the tests assumes no gold find from the character itself.
        ASSERT_DOUBLE_EQ(character().gold_find_mult(), 1.0);
        bus.loot_picked.connect([](int64_t, ItemPtr) {});
    }
    // The mob is only prepared here and nothing drops yet; the test emits mob_killed itself once
    // the rolls are queued. The fields are set after spawning so that they replace whatever the
    // mob started with.
    Mob* dying(const std::string& table, const glm::vec3& at, bool night = false, const std::string& rank = "") {
        Mob* m = add_mob(first_mob_id(), 3, at);
        // Keeps the mob's own physics step from moving it, so it dies exactly where it was put,
        // even in mid-air.
        m->set_physics_process(false);
        m->loot_table = table;
        m->level = 3;
        m->night = night;
        m->boss_rank = rank;
        return m;
    }
    int64_t gold_on_ground() const {
        int64_t g = 0;
        for (auto* d : drops()) g += d->gold;
        return g;
    }
    // Keeps the order of drops(), which the boss test relies on to match each item with its rolls.
    std::vector<world::LootDrop*> items_on_ground() const {
        std::vector<world::LootDrop*> out;
        for (auto* d : drops())
            if (d->item) out.push_back(d);
        return out;
    }
};

TEST_F(LootRolls, OrdinaryDeathFollowsTheTableByDayAndNight) {
    struct Case {
        bool night;
        double item_roll;
        int64_t gold;
        bool item;
    } cases[] = {
        {false, 0.4, 14, true},   // 0.4 < 0.5
        {false, 0.7, 14, false},  // 0.7 ≥ 0.5
        {true, 0.7, 21, true},    // round(14 × 1.5); 0.7 < 0.5 × 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.night ? "night" : "day");
        // Clears the previous case's loot, which would otherwise be counted again.
        for (auto* d : drops()) d->free_now();
        Mob* m = dying("test_plain", player->global_position() + glm::vec3(6, 0, 0), c.night);
        // gold, amount, item, rarity (0.8 × 4 = 3.2: legendary), pick, technique, jewel, upgrade.
        rolls.queue = {0.0, 0.0, c.item_roll, 0.8, 0.0, 1.0, 1.0, 0.9};
        bus.mob_killed.emit(m);
        EXPECT_EQ(gold_on_ground(), c.gold);
        auto items = items_on_ground();
        ASSERT_EQ(items.size(), c.item ? 1u : 0u);
        if (c.item) {
            EXPECT_EQ(items[0]->item->def->id, gear_id());
            EXPECT_EQ(items[0]->item->rarity, "legendary");
            EXPECT_EQ(items[0]->item->upgrade, 2);  // 0.9 × 4 = 3.6 passes the first weight 3
            // At least one, not exactly one, because two of the cases drop a legendary.
            EXPECT_GE(count_lines("[loot] ¡cayó algo legendario!"), 1);
        }
        m->free_now();
    }
}

// Gold find on worn gear raises the gold of ordinary deaths and of bosses alike.
TEST_F(LootRolls, GoldFindOnWornGearRaisesTheGold) {
    ItemPtr ring = item(gear_id());
    ring->qualities.push_back({"gold_find", 0.5});
    const std::string slot = ring->def->slot;
    character().inventory.equipped[slot] = ring;
    ASSERT_DOUBLE_EQ(character().gold_find_mult(), 1.5);
    struct Case {
        const char* table;
        const char* rank;
        int64_t gold;
    } cases[] = {{"test_plain", "", 21}, {"test_boss", "boss", 84}};  // 14 × 1.5; 14 × 4 × 1.5
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        for (auto* d : drops()) d->free_now();
        Mob* m = dying(c.table, player->global_position() + glm::vec3(6, 0, 0), false, c.rank);
        // Assigning a new queue also discards rolls left over from the case before. The two zeros
        // pass the gold chance and pick the amount; only gold is checked, so the ones after them
        // are just there to be drawn.
        rolls.queue = {0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
        for (int i = 0; i < 12; ++i) rolls.queue.push_back(1.0);
        bus.mob_killed.emit(m);
        EXPECT_EQ(gold_on_ground(), c.gold);
        m->free_now();
    }
    character().inventory.equipped.erase(slot);
}

TEST_F(LootRolls, AnUnknownTableDropsNothing) {
    Mob* m = dying("no_such_table", player->global_position() + glm::vec3(6, 0, 0));
    // Zeros would pass any chance above zero, so an empty ground is due to the missing table and
    // not to unlucky rolls.
    rolls.queue = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    bus.mob_killed.emit(m);
    EXPECT_TRUE(drops().empty());
}

TEST_F(LootRolls, BossTakesThreeItemRollsPerItemAndSpreadsItemsWider) {
    const glm::vec3 at = player->global_position() + glm::vec3(10, 0, 0);
    Mob* m = dying("test_boss", at, false, "boss");
    m->hit_radius = 1.5f;
    // gold, amount; nine item rolls (three pass, rare from the weights above "rare");
    // technique, jewel; three upgrade rolls; then the scatter rolls, all at the far edge.
    rolls.queue = {0.0, 0.0, 0.0, 0.0, 0.0, 0.5, 0.9, 0.0, 0.99, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 8; ++i) rolls.queue.push_back(1.0);
    bus.mob_killed.emit(m);
    EXPECT_EQ(gold_on_ground(), 56);  // 14 × the rank's 4
    auto items = items_on_ground();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->item->rarity, "rare");       // 0.0 of rare + legendary
    EXPECT_EQ(items[1]->item->rarity, "legendary");  // 0.9 × 2 = 1.8
    EXPECT_EQ(items[2]->item->rarity, "rare");
    for (auto* d : drops()) {
        // A scatter roll of 1.0 puts a drop at full reach along +x, so the x offset alone gives
        // the radius.
        const float dx = d->global_position().x - at.x;
        EXPECT_NEAR(dx, d->gold > 0 ? 0.8f : 2.5f, 1e-3f);  // SCATTER, 1.0 + hit radius
    }
    EXPECT_EQ(count_lines("[loot] botín de"), 1);
}

TEST_F(LootRolls, BossWithoutItemsStillLogsTheGold) {
    auto t = std::make_shared<LootTableDef>(*registry->loot_tables.get("test_boss"));
    t->id = "test_boss_empty";
    // The item chance stays at 1.0, so only the empty pool keeps items from falling.
    t->item_pool.clear();
    registry->loot_tables.add(t->id, t);
    Mob* m = dying("test_boss_empty", player->global_position() + glm::vec3(10, 0, 0), true, "boss");
    rolls.queue = {0.0, 0.0};
    bus.mob_killed.emit(m);
    EXPECT_EQ(gold_on_ground(), 84);  // 14 × 1.5 × 4
    EXPECT_TRUE(items_on_ground().empty());
    EXPECT_EQ(count_lines(": 84 de oro y "), 1);
}

TEST_F(LootRolls, DropsLieOnTheFloorBelowTheMob) {
    auto* ledge = world->make_child<StaticBody3D>("Ledge");
    // The box is 2 m high around a centre at 1 m and reaches 3 m to each side, so it covers x from
    // 17 to 23: the first case dies above it, the second at 30 misses it.
    ledge->make_child<CollisionShape3D>("Shape", Shape3D::box(glm::vec3(6.0f, 2.0f, 6.0f)));
    ledge->set_position(player->global_position() + glm::vec3(20, 1, 0));  // top at 2 m
    struct Case {
        glm::vec3 offset;
        float floor;
    } cases[] = {
        {{20, 6, 0}, 2.0f},   // died in the air above the ledge
        {{30, 4, 0}, 0.0f},   // above the open ground
        {{300, 3, 0}, 0.0f},  // beyond every floor: the world's ground height
    };
    for (const auto& c : cases) {
        for (auto* d : drops()) d->free_now();
        Mob* m = dying("test_plain", player->global_position() + c.offset);
        // The 1.0 misses the item chance of 0.5, leaving the gold as the single drop asserted
        // below.
        rolls.queue = {0.0, 0.0, 1.0};
        bus.mob_killed.emit(m);
        auto ds = drops();
        ASSERT_EQ(ds.size(), 1u);
        EXPECT_NEAR(ds[0]->global_position().y, c.floor, 0.01f);  // the shape margin
        m->free_now();
    }
}

TEST_F(LootRolls, RareDropsAreAnnounced) {
    struct Said {
        std::string text;
        Color color;
    };
    std::vector<Said> announced;
    loot->announced.connect([&](Node3D*, const std::string& t, Color c, double delay) {
        EXPECT_DOUBLE_EQ(delay, 0.6);
        announced.push_back({t, c});
    });
    // A copy, so the registry's own technique keeps its tree. With a tree that has no object name
    // of its own, the announcement falls back to the general wording and a plain colour.
    auto odd = std::make_shared<ItemDef>(*registry->items.get(first_of(&ItemDef::is_technique)));
    odd->id = "test_odd_technique";
    odd->tree = "lute";
    Mob* m = dying("test_plain", player->global_position() + glm::vec3(6, 0, 0));
    loot->drop_technique(odd, m);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].text, "¡Cayó una técnica!");
    EXPECT_EQ(announced[0].color, Color(1.0f));
    auto gem = registry->items.get("gem_alba");
    loot->drop_jewel(gem, m);
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[1].text, "¡" + gem->name + "!");
    EXPECT_EQ(announced[1].color, world::LootDrop::jewel_color("gem_alba"));
    // Wrong kinds fall silently.
    loot->drop_jewel(odd, m);
    loot->drop_technique(gem, m);
    loot->drop_companion("gem_alba", m);
    loot->drop_companion("", m);
    EXPECT_EQ(announced.size(), 2u);
    // Only the two accepted drops lie on the ground, so the mismatched calls place nothing as well
    // as announcing nothing.
    EXPECT_EQ(items_on_ground().size(), 2u);
}

// A fallen technique also tells the player, on the short-message line, what it teaches.
TEST_F(LootRolls, AFallenTechniqueSaysWhatItTeaches) {
    std::vector<std::string> said;
    ASSERT_NE(player->combat, nullptr);
    player->combat->message.connect([&](const std::string& t) { said.push_back(t); });
    auto def = registry->items.get(first_of(&ItemDef::is_technique));
    ASSERT_FALSE(def->teaches.empty());
    auto skill = registry->skills.get(def->teaches);
    ASSERT_NE(skill, nullptr);
    auto obj = world::LootDrop::TECHNIQUE_OBJECTS.find(def->tree);
    // The expected text is built from this entry, so the technique's tree must have one.
    ASSERT_NE(obj, world::LootDrop::TECHNIQUE_OBJECTS.end());
    Mob* m = dying("test_plain", player->global_position() + glm::vec3(6, 0, 0));
    loot->drop_technique(def, m);
    // Comparing the whole list also demands that exactly one message was sent.
    EXPECT_EQ(said, std::vector<std::string>{"¡Cayó " + obj->second + "! Enseña " + skill->name});
}

}  // namespace
}  // namespace virla::test
