/*
 * Checks what kills and finished quests pay out. Some tests emit the kill event on the bus with a
 * mob marked by hand, while others deal real damage and let the mob name its killer. The quest
 * tests take a quest from the data, or a copy with changed rewards, bring it to its goal and hand
 * it in through the combat node. Results are read from the character, from bus signals, from log
 * lines and from the loot nodes in the tree.
 */
#include "game/player/player_fixture.h"

#include <filesystem>

#include "core/defs/mob_def.h"
#include "core/defs/quest_def.h"
#include "core/rules/formulas.h"
#include "game/world/loot_drop.h"
#include "game/world/loot_system.h"

using namespace virla;
using virla::test::PlayerWorld;

namespace {

class Rewards : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        add_player();
    }
    // The mob is marked with a killer but never struck, so it pays nothing until the test emits
    // the kill event itself.
    Mob* dead_mob(const std::string& killer, const std::string& id = "") {
        Mob* m = still_mob(player->global_position() + glm::vec3(3.0f, 0.0f, 0.0f), 10, id);
        m->killer_id = killer;
        return m;
    }
    int64_t xp_of(const Mob* m) {
        return registry->mobs.get(m->mob_id)->xp_for(cfg(), m->level, character().level, m->night);
    }
};

TEST_F(Rewards, OnlyAKnownKillerEarnsOutsideASession) {
    struct Case {
        std::string killer;
        bool earns;
    };
    // The local player's own kill (its blows, burns and companion count as its own), and
    // an empty killer, which never means that anyone may earn.
    for (const Case& c : {Case{Online::get().account_id(), true}, Case{"", false}}) {
        character().xp = 0;
        Mob* m = dead_mob(c.killer);
        // Worked out before the event, because the formula reads the character's level and the
        // reward may raise it.
        const int64_t want = xp_of(m);
        ASSERT_GT(want, 0);
        bus.mob_killed.emit(m);
        EXPECT_EQ(character().xp, c.earns ? want : 0) << c.killer;
        m->free_now();
        tree.flush_deferred();
    }
    // One line for the two cases together: the kill without a killer logs it and the known killer
    // does not.
    EXPECT_EQ(count_lines("sin autor"), 1);
}

TEST_F(Rewards, AKillOfTheLocalPlayersMobIsRecordedAsItsOwn) {
    Mob* m = still_mob(player->global_position() + glm::vec3(1.0f, 0.0f, 0.0f), 1);
    character().xp = 0;
    m->take_damage(5, player);
    EXPECT_TRUE(m->is_dead());
    EXPECT_EQ(m->killer_id, Online::get().account_id());
    EXPECT_GT(character().xp, 0);
}

// Signed in or not, the blow, the burn and the pet of the local player name the one
// identity that the reward compares against, so its kills always pay.
TEST_F(Rewards, TheLocalPlayersKillsPayWhateverItsAccount) {
    const std::string saved = Online::get().user_id;
    // A child of the player, so damage it deals has to be traced up to the player it belongs to.
    auto* pet = player->make_child<Node3D>("Helper");
    for (const std::string& account : {std::string(""), std::string("cuenta-7")}) {
        SCOPED_TRACE(account);
        Online::get().user_id = account;
        // The blow, a burn the player lit, and a body at the player's side.
        for (int how = 0; how < 3; ++how) {
            SCOPED_TRACE(how);
            character().xp = 0;
            Mob* m = still_mob(player->global_position() + glm::vec3(2.0f, 0.0f, 0.0f), 3);
            // still_mob switches this off, and the burn needs it to tick.
            m->set_physics_process(true);
            if (how == 0) m->take_damage(3, player);
            if (how == 1) {
                // Takes 1 of the 3 hit points, so the burn has to do the killing. The 1.1 s that
                // follow give it time to do so.
                m->take_damage(1, player);
                m->apply_burn(5, 3.0, player);
                run(1.1);
            }
            if (how == 2) m->take_damage(3, pet);
            ASSERT_TRUE(m->is_dead());
            EXPECT_EQ(m->killer_id, Online::get().account_id());
            // Holds for the empty account too: a kill without a killer pays nothing, so the local
            // identity must never be an empty string.
            EXPECT_FALSE(m->killer_id.empty());
            EXPECT_GT(character().xp, 0);
        }
    }
    // The account lives in a global service and would otherwise carry over into later tests.
    Online::get().user_id = saved;
}

TEST_F(Rewards, ExperienceOverTwoLevelsRaisesOneLevelUpWithTheFinalLevel) {
    std::vector<int64_t> ups;
    bus.level_up.connect(combat, [&](int64_t l) { ups.push_back(l); });
    // Starts at 1 hit point, so that full health afterwards shows the level-up refilled it.
    combat->hp = 1;
    // The needs of levels 1 and 2 together, plus one point to spare, which takes a new character
    // to level 3 in a single gain. One signal has to report the 3, with none for level 2.
    const int64_t two = Formulas::xp_next(cfg(), 1) + Formulas::xp_next(cfg(), 2) + 1;
    combat->gain_xp(two);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0], 3);
    EXPECT_EQ(character().level, 3);
    EXPECT_EQ(combat->hp, combat->hp_max());
    EXPECT_TRUE(std::filesystem::exists(state->slot_path(0)));  // the level-up saved the game
}

TEST_F(Rewards, KillsCountForQuestsUntilTheGoal) {
    const QuestDef* quest = nullptr;
    for (const auto& [id, q] : registry->quests)
        if (q && !q->mob.empty() && registry->mobs.get(q->mob)) {
            quest = q.get();
            break;
        }
    if (!quest) GTEST_SKIP() << "no kill quest in the data";
    ASSERT_TRUE(character().quests.accept(*quest));
    std::vector<std::string> done;
    bus.quest_completed.connect(combat, [&](const std::string& id) { done.push_back(id); });
    // Goes two kills past the goal, so a completion that was announced again for further kills
    // would show up in the list.
    for (int64_t i = 0; i < quest->count + 2; ++i) {
        Mob* m = dead_mob(Online::get().account_id(), quest->mob);
        bus.mob_killed.emit(m);
        m->free_now();
        tree.flush_deferred();
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], quest->id);
    EXPECT_TRUE(character().quests.is_complete(*quest));
    // Read after the kills, so that the hand-in is the only thing between the two readings.
    const int64_t gold = character().gold;
    EXPECT_TRUE(combat->turn_in_quest(*quest));
    EXPECT_EQ(character().gold, gold + quest->reward_gold);
    // A quest pays once; handing it in again must be refused.
    EXPECT_FALSE(combat->turn_in_quest(*quest));
}

// A reward of 5 potions with room for 3: 3 go to the bag, 2 lie on the ground beside
// the player as a local drop, and the turn-in still succeeds.
TEST_F(Rewards, RewardItemsThatDoNotFitTheBagLieOnTheGroundBesidePlayer) {
    world->make_child<LootSystem>("Loot");
    run(DT);
    const QuestDef* base = nullptr;
    for (const auto& [id, q] : registry->quests)
        if (q && !q->mob.empty() && !q->boss) {
            base = q.get();
            break;
        }
    ASSERT_NE(base, nullptr);
    // A copy, so the changed reward does not reach the registry that other tests use. It keeps the
    // quest's id and kill goal.
    QuestDef quest = *base;
    quest.reward_items = {Json{{"id", "potion_hp_sap"}, {"count", 5}}};
    ASSERT_TRUE(character().quests.accept(quest));
    // Reports the kills straight to the quest log instead of the bus, so no experience is paid
    // along the way.
    for (int64_t i = 0; i < quest.count; ++i) character().quests.on_kill(registry->quests, quest.mob, false);
    ASSERT_TRUE(character().quests.is_complete(quest));
    // Every cell taken by a sword, one by potions 3 short of a full stack.
    auto& cells = character().inventory.bag;
    for (auto& cell : cells) cell = ItemInstance::make(registry->items.get("sword_t1_guard"));
    // The stack goes from 17 to 20 and takes 3 of the 5 potions. With swords in the other cells
    // there is no room for a second stack, so 2 are left over.
    cells[7] = ItemInstance::make(registry->items.get("potion_hp_sap"), "common", 17);
    std::vector<int64_t> picked;
    bus.loot_picked.connect(combat, [&](int64_t, ItemPtr item) {
        // Signals that carry no item are left out, so the list holds item counts only.
        if (item) picked.push_back(item->count);
    });
    ASSERT_TRUE(combat->turn_in_quest(quest));
    EXPECT_EQ(cells[7]->count, 20);
    // The announcement names the 3 that went into the bag, not the 5 that were promised.
    EXPECT_EQ(picked, std::vector<int64_t>{3});
    std::vector<world::LootDrop*> drops;
    for (Node* n : tree.nodes_in_group("loot"))
        if (auto* d = dynamic_cast<world::LootDrop*>(n)) drops.push_back(d);
    ASSERT_EQ(drops.size(), 1u);
    ASSERT_TRUE(drops[0]->item);
    EXPECT_EQ(drops[0]->item->def->id, "potion_hp_sap");
    EXPECT_EQ(drops[0]->item->count, 2);
    EXPECT_TRUE(drops[0]->net_id.empty());
    // The drop is a sibling of the player and not its child, so it stays where it fell when the
    // player walks on.
    EXPECT_EQ(drops[0]->parent(), player->parent());
    const glm::vec3 off = drops[0]->global_position() - player->global_position();
    EXPECT_NEAR(off.x, 0.6f, 1e-3f);
    EXPECT_NEAR(off.z, 0.6f, 1e-3f);
    EXPECT_EQ(count_lines("sin lugar"), 0);
}

// A quest that pays no gold announces none.
TEST_F(Rewards, AQuestWithoutGoldAnnouncesNoGold) {
    const QuestDef* base = nullptr;
    for (const auto& [id, q] : registry->quests)
        if (q && !q->mob.empty() && !q->boss) {
            base = q.get();
            break;
        }
    ASSERT_NE(base, nullptr);
    QuestDef quest = *base;
    quest.reward_gold = 0;
    // The items are removed as well, so that a signal counted below could only be an announcement
    // of gold.
    quest.reward_items.clear();
    ASSERT_TRUE(character().quests.accept(quest));
    for (int64_t i = 0; i < quest.count; ++i) character().quests.on_kill(registry->quests, quest.mob, false);
    int announced = 0;
    bus.loot_picked.connect(combat, [&](int64_t, ItemPtr) { ++announced; });
    const int64_t gold = character().gold;
    ASSERT_TRUE(combat->turn_in_quest(quest));
    EXPECT_EQ(character().gold, gold);
    EXPECT_EQ(announced, 0);
}

}  // namespace
