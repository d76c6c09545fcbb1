// The pet of a worn companion item.
#include <glm/geometric.hpp>

#include "core/defs/talents_def.h"
#include "game/hud/world_text.h"
#include "game/mobs/companion.h"
#include "mob_fixture.h"

namespace virla::test {
namespace {

// Drives a Companion through a stepped test world and checks when a pet is shown, where it stands,
// which mob it bites and what its ability does. SetUp opens a talent node and hangs the pet under
// a player; wear and take_off then change the equipped item and emit item_equipped, and the tests
// step frames before they look at the pet. Mobs used as targets have their physics switched off,
// so they stay put while the pet works on them.
class Pets : public MobWorld {
protected:
    void SetUp() override {
        MobWorld::SetUp();
        // Open the companion slot.
        for (const auto& [id, node] : registry.progression->talents->nodes)
            if (node && node->path == "bow_beast") {
                // One point in the first matching node is enough, so the loop stops there and
                // leaves the other nodes untouched.
                state->character->talents[node->tree][node->id] = 1;
                break;
            }
        player = add_player({100, 0, 0});
        pet = player->make_child<Companion>();
        pet->player = player;
    }
    void wear(const std::string& item_id) {
        auto def = registry.items.get(item_id);
        // A failed ASSERT leaves only this helper: the calling test goes on, with nothing newly
        // equipped.
        ASSERT_TRUE(def) << item_id;
        // The slot is filled before the signal goes out, so a listener that reads the inventory
        // finds the new item.
        state->character->inventory.equipped["companion"] = ItemInstance::make(def);
        bus.item_equipped.emit("companion");
    }
    void take_off() {
        state->character->inventory.equipped.erase("companion");
        bus.item_equipped.emit("companion");
    }
    Foe* player = nullptr;
    Companion* pet = nullptr;
};

TEST_F(Pets, ShowsAPetOnlyWhileOneIsWorn) {
    run(0.6);
    EXPECT_EQ(pet->model(), nullptr);
    wear("companion_t1_ferret");
    tree.frame(DT);
    ASSERT_NE(pet->model(), nullptr);
    EXPECT_EQ(count_lines("acompaña (slow)"), 1);
    EXPECT_LT(glm::length(pet->global_position() - pet->spot()), 0.2f);
    take_off();
    tree.frame(DT);
    EXPECT_EQ(pet->model(), nullptr);
}

TEST_F(Pets, MissingBundleGivesAStandInWithOneWarning) {
    auto a = CompanionModel::create("nadie");
    auto b = CompanionModel::create("nadie");
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(count_lines("'nadie'"), 1);
}

TEST_F(Pets, FollowsAndJumpsBackAfterATeleport) {
    wear("companion_t1_ferret");
    run(0.5);
    player->set_position({100, 0, 10});
    run(3.0);
    EXPECT_LT(Mob::ground_distance(pet->global_position(), pet->spot()), 0.45f);
    // This jump is about 100 m and must be closed within one frame, while the 10 m step above had
    // 3 seconds.
    player->set_position({200, 0, 0});
    tree.frame(DT);
    EXPECT_LT(glm::length(pet->global_position() - pet->spot()), 1e-3f);
}

TEST_F(Pets, FightsTheNearestMobHuntingThePlayer) {
    Foe* other = add_remote({130, 0, 0}, "ana");
    // About 3.2 m from the player, almost as near as hunter at 3 m, but it targets ana, so
    // nearness alone must not make it the foe.
    Mob* elsewhere = add_mob("zorro", 3, {101, 0, 3}, other);
    Mob* hunter = add_mob("zorro", 3, {103, 0, 0}, player);
    Mob* far = add_mob("zorro", 3, {106, 0, 0}, player);
    elsewhere->set_physics_process(false);
    hunter->set_physics_process(false);
    far->set_physics_process(false);
    wear("companion_t1_ferret");
    tree.frame(DT);
    EXPECT_EQ(pet->foe(), hunter);
    int64_t hp = hunter->hp;
    run(2.0);
    EXPECT_LT(hunter->hp, hp);
    // The bites must not draw the mob away from the player.
    EXPECT_EQ(hunter->target.get(), player);
    EXPECT_EQ(elsewhere->hp, elsewhere->max_hp);
    EXPECT_EQ(far->hp, far->max_hp);
}

TEST_F(Pets, EachBiteShowsItsDamageOverTheFoe) {
    auto* canvas = tree.root()->make_child<WorldText>("WorldText");
    Mob* hunter = add_mob("zorro", 3, {103, 0, 0}, player);
    hunter->set_physics_process(false);
    std::vector<int64_t> dealt;
    bus.damage_dealt.connect([&](Node*, int64_t d, bool) { dealt.push_back(d); });
    wear("companion_t1_ferret");
    ASSERT_GE(run_until([&] { return !dealt.empty(); }, 5.0), 0.0);
    ASSERT_FALSE(canvas->numbers().empty());
    const auto& n = canvas->numbers().back();
    EXPECT_EQ(n.target, hunter);
    EXPECT_EQ(n.text, std::to_string(dealt.back()));
    EXPECT_EQ(n.kind, "hit");
    canvas->free_now();
}

TEST_F(Pets, AbilityComesAfterHalfTheCooldown) {
    Mob* m = add_mob("zorro", 3, {102, 0, 0}, player);
    m->set_physics_process(false);
    // So many hit points keep the mob alive through the ordinary bites until the ability comes.
    m->max_hp = m->hp = 100000;
    wear("companion_t1_ferret");
    double cooldown = registry.items.get("companion_t1_ferret")->companion.cooldown;
    tree.frame(DT);
    double t = run_until([&] { return m->is_slowed(); }, 20.0);
    // The first bite after half the cooldown brings it.
    EXPECT_GE(t, cooldown * 0.5 - DT);
    // The ability rides on a bite, so it can be late by one attack interval. With a cooldown of 10
    // s and a bite every 2 s, it would fall between 5 and 7 s, give or take a frame.
    EXPECT_LE(t, cooldown * 0.5 + registry.progression->companion_attack_every + DT);
    EXPECT_DOUBLE_EQ(m->slow().mult, registry.items.get("companion_t1_ferret")->companion.power);
    EXPECT_EQ(count_lines("usa slow"), 1);
}

TEST_F(Pets, DistractedMobReturnsToThePlayerOnlyIfStillOnThePet) {
    Mob* m = add_mob("zorro", 3, {102, 0, 0}, player);
    m->set_physics_process(false);
    m->max_hp = m->hp = 100000;
    wear("companion_t0_chick");
    tree.frame(DT);
    ASSERT_GT(run_until([&] { return m->target.get() == pet; }, 20.0), 0.0);
    double seconds = registry.items.get("companion_t0_chick")->companion.seconds;
    // The extra 0.1 s carries the clock past the end of the distraction before the target is read.
    run(seconds + 0.1);
    EXPECT_EQ(m->target.get(), player);
}

TEST_F(Pets, BurnFromThePetIsThePlayers) {
    Mob* m = add_mob("zorro", 3, {102, 0, 0}, player);
    m->set_physics_process(false);
    m->max_hp = m->hp = 100000;
    wear("companion_t3_phoenix");
    tree.frame(DT);
    ASSERT_GT(run_until([&] { return m->is_burning(); }, 20.0), 0.0);
    EXPECT_GE(m->burn().tick, 1);
}

}  // namespace
}  // namespace virla::test
