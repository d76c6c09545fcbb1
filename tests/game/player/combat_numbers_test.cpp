// The floating numbers of a fight as the player sees them: every one comes from the
// real hit, heal and reward paths onto the world-text canvas.
#include "game/player/player_fixture.h"

#include "core/defs/quest_def.h"
#include "core/rules/formulas.h"
#include "game/hud/world_text.h"
#include "game/style/ui_theme.h"

using namespace virla;
using virla::test::PlayerWorld;

namespace {

// Each test drives a real combat or quest call and then reads the resulting entries back from a
// WorldText canvas that the fixture hangs under the tree's root. Nothing is drawn: the checks look
// at an entry's text, kind, colour, target and age. Expected numbers come from damage signals or
// from the change in hit points and experience, so balance changes do not break them. The canvas
// must exist and know the player before a test acts, and it goes away before the base fixture is
// torn down.
class Numbers : public PlayerWorld {
protected:
    // The base fixture comes first because it provides the tree. The player is turned towards +z,
    // where the tests place their mobs.
    void SetUp() override {
        PlayerWorld::SetUp();
        canvas = tree.root()->make_child<WorldText>("WorldText");
        add_player();
        canvas->player = player;
        face({0.0f, 0.0f, 1.0f});
    }
    // The reverse of SetUp: the canvas is freed and the deferred work run while the base fixture's
    // tree still stands.
    void TearDown() override {
        canvas->free_now();
        tree.flush_deferred();
        PlayerWorld::TearDown();
    }
    // The live texts whose words are exactly these.
    std::vector<WorldText::Number> with_text(const std::string& text) const {
        std::vector<WorldText::Number> out;
        for (const auto& n : canvas->numbers())
            if (n.text == text) out.push_back(n);
        return out;
    }
    // Entries come back as copies in canvas order, so a test can tell by index which was added
    // first.
    std::vector<WorldText::Number> over(const Node* target) const {
        std::vector<WorldText::Number> out;
        for (const auto& n : canvas->numbers())
            if (n.target == target) out.push_back(n);
        return out;
    }
    WorldText* canvas = nullptr;
};

// Alpha is left out, so a text that differs only in opacity still matches.
bool same(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f;
}

TEST_F(Numbers, ABasicAttackThatLandsShowsItsDamageOverTheMob) {
    Mob* mob = still_mob(player->global_position() + glm::vec3(0.0f, 0.0f, 1.2f));
    std::vector<int64_t> dealt;
    bus.damage_dealt.connect(combat, [&](Node*, int64_t d, bool) { dealt.push_back(d); });
    player->set_target(mob);
    // Stopping at the first landed hit is what lets the test expect exactly one number over the
    // mob.
    ASSERT_GE(run_until([&] { return !dealt.empty(); }, 3.0), 0.0);
    const auto shown = over(mob);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, std::to_string(dealt[0]));
    EXPECT_EQ(shown[0].kind, "hit");
    EXPECT_TRUE(same(shown[0].color, WorldText::HIT_COLOR));
}

TEST_F(Numbers, TwoCriticalHitsOfOneMomentStandApart) {
    Mob* mob = still_mob(player->global_position() + glm::vec3(0.0f, 0.0f, 1.2f));
    rolls.queue = {0.5, 0.0, 0.5, 0.0};  // damage roll, critical roll, twice
    // No frame runs between the two hits, so only the jitter and the drift can separate their
    // texts.
    combat->hit_mob(mob);
    combat->hit_mob(mob);
    const auto shown = over(mob);
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& n : shown) {
        EXPECT_EQ(n.kind, "crit");
        EXPECT_TRUE(same(n.color, WorldText::CRIT_COLOR));
    }
    // Each lands at its own jittered point and drifts its own way.
    EXPECT_GT(glm::length(shown[0].at - shown[1].at), 0.05f);
    EXPECT_NE(shown[0].drift, shown[1].drift);
}

TEST_F(Numbers, DamageTakenShowsAsHurtBlockOrBarrier) {
    character().set_level(cfg(), 20);
    combat->refresh_max();
    // Filled after the maximum is refreshed for level 20, so the player can outlast the three
    // blows below.
    combat->hp = combat->hp_max();
    Mob* mob = still_mob(player->global_position() + glm::vec3(0.0f, 0.0f, 2.0f));
    // A plain hit.
    const int64_t before = combat->hp;
    // The last argument is the block roll: 0.99 lets the blow through. The loss is read from the
    // hit points because 60 is only the incoming damage.
    combat->take_damage(60, mob, 0.99);
    const int64_t lost = before - combat->hp;
    ASSERT_GT(lost, 0);
    ASSERT_EQ(with_text("-" + std::to_string(lost)).size(), 1u);
    EXPECT_EQ(with_text("-" + std::to_string(lost))[0].kind, "hurt");
    // A barrier takes what it can and says how much.
    combat->barrier = 12.7;
    combat->take_damage(60, mob, 0.99);
    // The text shows whole points with the fraction dropped: 12.7 reads "-12", where rounding
    // would give "-13".
    const auto absorbed = with_text("-12");
    ASSERT_EQ(absorbed.size(), 1u);
    EXPECT_EQ(absorbed[0].kind, "gain");
    EXPECT_TRUE(same(absorbed[0].color, PlayerCombat::BARRIER_COLOR));
    // A raised shield blocks: the block text instead of the hurt number.
    talent("blade", "blade_firm");
    character().inventory.equipped["offhand"] = ItemInstance::make(registry->items.get("shield_t0_pine"));
    player->model->set_shield(true);
    int64_t blocked = -1;
    bus.player_blocked.connect(combat, [&](int64_t d) { blocked = d; });
    // Exactly one more entry after the blow proves the block text replaces the hurt number rather
    // than joining it.
    const size_t count = canvas->numbers().size();
    player->guarding = true;
    combat->take_damage(60, mob, 0.0);
    ASSERT_GT(combat->hp, 0);
    ASSERT_GT(blocked, 0);
    ASSERT_EQ(canvas->numbers().size(), count + 1);
    EXPECT_EQ(canvas->numbers().back().text, "Bloqueo -" + std::to_string(blocked));
    EXPECT_TRUE(same(canvas->numbers().back().color, WorldText::BLOCK_COLOR));
}

TEST_F(Numbers, AKillShowsItsExperienceThenTheQuestCountOverTheMob) {
    const QuestDef* quest = nullptr;
    // The count must be above one so that a single kill leaves the quest at "1/count", still
    // unfinished.
    for (const auto& [id, q] : registry->quests)
        if (q && !q->mob.empty() && registry->mobs.get(q->mob) && !q->boss && q->count > 1) {
            quest = q.get();
            break;
        }
    ASSERT_NE(quest, nullptr);
    ASSERT_TRUE(character().quests.accept(*quest));
    Mob* mob = still_mob(player->global_position() + glm::vec3(0.0f, 0.0f, 1.2f), 1, quest->mob);
    const int64_t xp_before = character().xp;
    mob->take_damage(1, player);
    ASSERT_TRUE(mob->is_dead());
    const int64_t xp = character().xp - xp_before;
    ASSERT_GT(xp, 0);
    const auto shown = over(mob);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "+" + std::to_string(xp) + " XP");
    EXPECT_TRUE(same(shown[0].color, UiTheme::MINT));
    // A negative age is a wait still to run: no frame has passed since the kill, so the full 0.3 s
    // remains.
    EXPECT_NEAR(shown[0].age, -0.3, 1e-9);
    EXPECT_EQ(shown[1].text, quest->name + " 1/" + std::to_string(quest->count));
    EXPECT_TRUE(same(shown[1].color, UiTheme::GOLD));
    // Its own wait of 0.6 s, stretched to keep the gain gap after the experience.
    EXPECT_NEAR(shown[1].age, -std::max(0.6, 0.3 + WorldText::GAIN_GAP), 1e-9);
}

TEST_F(Numbers, ABurnShowsEachTickInTheBurnColour) {
    Mob* mob = still_mob(player->global_position() + glm::vec3(0.0f, 0.0f, 3.0f));
    mob->set_physics_process(true);
    mob->apply_burn(7, 2.0, player);
    // Just past the first tick at one second; the next run ends at 2.05 s, just past the second.
    // The first text must still be on the canvas then.
    run(1.05);
    auto ticks = with_text("7");
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_TRUE(same(ticks[0].color, Mob::BURN_COLOR));
    EXPECT_EQ(ticks[0].target, mob);
    run(1.0);
    EXPECT_EQ(with_text("7").size(), 2u);
}

TEST_F(Numbers, AHealOnTheKittenShowsTheSkillAndThePointsGained) {
    SkillDef heal;
    heal.id = "test_heal";
    heal.name = "Prueba";
    heal.type = "heal";
    heal.tree = "staff";
    heal.source = "master";
    heal.heal_pct = 0.1;
    heal.hit_delay = 0.0;
    // Starting from 1 leaves room for the whole heal, so the maximum does not cut it short.
    combat->hp = 1;
    combat->use_skill(&heal);
    run(0.1);
    const int64_t healed = combat->hp - 1;
    ASSERT_GT(healed, 0);
    const auto up = with_text("+" + std::to_string(healed));
    ASSERT_EQ(up.size(), 1u);
    EXPECT_TRUE(same(up[0].color, PlayerCombat::HEAL_COLOR));
    EXPECT_EQ(up[0].target, player);
    const auto name = with_text("Prueba");
    ASSERT_EQ(name.size(), 1u);
    EXPECT_TRUE(same(name[0].color, PlayerCombat::HEAL_COLOR));
}

TEST_F(Numbers, AHandedInQuestShowsItsExperienceOverTheKitten) {
    const QuestDef* quest = nullptr;
    for (const auto& [id, q] : registry->quests)
        if (q && q->reward_xp > 0 && !q->mob.empty()) {
            quest = q.get();
            break;
        }
    ASSERT_NE(quest, nullptr);
    ASSERT_TRUE(character().quests.accept(*quest));
    // The kills are reported straight to the quest log with no mob dying, so no kill experience
    // reaches the canvas.
    for (int64_t i = 0; i < quest->count; ++i) character().quests.on_kill(registry->quests, quest->mob, quest->boss);
    const int64_t before = character().xp;
    const int64_t level = character().level;
    ASSERT_TRUE(combat->turn_in_quest(*quest));
    // The experience difference is compared with the text only if the level has not moved.
    ASSERT_EQ(character().level, level);
    const auto shown = with_text("+" + std::to_string(character().xp - before) + " XP");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].target, player);
    EXPECT_TRUE(same(shown[0].color, UiTheme::MINT));
}

}  // namespace
