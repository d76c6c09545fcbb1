// The night switch and the boss director.
#include <cmath>

#include <glm/geometric.hpp>

#include "art/art.h"
#include "core/defs/quest_def.h"
#include "engine/anim/skin.h"
#include "engine/render/nodes.h"
#include "game/mobs/notices.h"
#include "game/mobs/nameplate.h"
#include "game/world/birthday_party.h"
#include "game/world/goose_event.h"
#include "mob_fixture.h"

namespace virla::test {
namespace {

// Tests two things that meet at nightfall: the day/night switch, and the director that brings a
// species' boss once enough of its kind are killed. Tests flip a local bool that the switch reads
// as its clock, then step the world so the change can reach the static night state, the bus
// signals and the mobs. Boss tests feed kills to the character's record and step a frame, after
// which the director may have a boss standing. The first switch in a world also creates the
// director, so a test needs one or the other, not both.
class NightSwitch : public MobWorld {
protected:
    // The clock keeps the pointer, not the value, so the caller's bool must outlive the switch;
    // assigning to it is how a test makes night fall or day break.
    MobNight* add_switch(bool* night) {
        auto n = std::make_unique<MobNight>();
        n->clock_night = [night] { return *night; };
        return world->add_child(std::move(n));
    }
};

TEST_F(NightSwitch, MakesSureOfTheDirectorAndTheEvents) {
    bool night = false;
    MobNight* n = add_switch(&night);
    EXPECT_NE(BossDirector::instance, nullptr);
    EXPECT_EQ(BossDirector::instance->parent(), n);
    EXPECT_NE(GooseEvent::instance, nullptr);
    EXPECT_NE(BirthdayParty::instance, nullptr);
    EXPECT_FALSE(GooseEvent::instance->is_running());
    // Each switch carries its own night banner, and the director its boss banner.
    auto* notice = dynamic_cast<NightNotice*>(n->find_child("NightNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->night, n);
    EXPECT_NE(dynamic_cast<BossNotice*>(BossDirector::instance->find_child("BossNotice")), nullptr);
    // A second switch finds the director and the events there.
    auto* again = world->make_child<MobNight>();
    // The one child is the banner. Had the second switch made its own director, that would hang
    // under it too, as the first one does.
    EXPECT_EQ(again->child_count(), 1);
    EXPECT_NE(again->find_child("NightNotice"), nullptr);
}

// Gives -1 both when the uniform is missing and when it is not a float. The night value is
// compared with 0 and 1, so neither case can pass for a real reading.
float instance_float(const MeshInstance3D* m, const std::string& name) {
    auto it = m->instance_uniforms().find(name);
    if (it == m->instance_uniforms().end()) return -1.0f;
    const float* f = std::get_if<float>(&it->second);
    return f ? *f : -1.0f;
}

// Every shipped species' skinned art body carries the night value of the switch, and
// the bodies whose mesh names eyes have them to light.
TEST_F(NightSwitch, NightfallReachesTheBodyOfEveryShippedSpecies) {
    art::install();  // the real bodies
    bool night = false;
    add_switch(&night);
    std::vector<Mob*> mobs;
    float x = 60.0f;
    for (const auto& [id, d] : registry.mobs) {
        if (!d) continue;
        // A species whose range starts below 1 is still made at level 1.
        mobs.push_back(add_mob(id, std::max(1, d->level_range.first), {x, 0, 0}));
        x += 6.0f;
    }
    // With the mobs' own physics step off, the night value has to arrive without it.
    for (Mob* m : mobs) m->set_physics_process(false);
    run(0.3);
    int with_eyes = 0;
    for (Mob* m : mobs) {
        SCOPED_TRACE(m->mob_id);
        ASSERT_NE(m->body, nullptr);
        EXPECT_FLOAT_EQ(instance_float(m->body, "night"), 0.0f);
        // A species may have no eyes, so only the total over all of them has to be above zero.
        with_eyes += m->eye_positions().empty() ? 0 : 1;
    }
    EXPECT_GT(with_eyes, 0);
    night = true;
    // The half second on top of the fade leaves time for the switch to notice the clock, so the
    // value has reached exactly 1.
    run(MobNight::FADE + 0.5);
    for (Mob* m : mobs) {
        SCOPED_TRACE(m->mob_id);
        EXPECT_FLOAT_EQ(instance_float(m->body, "night"), 1.0f);
    }
}

TEST_F(NightSwitch, DuskFadesTheGlowAndDawnTurnsItBack) {
    bool night = false;
    int fell = 0, broke = 0;
    bus.night_fell.connect([&] { ++fell; });
    bus.dawn_broke.connect([&] { ++broke; });
    Mob* m = add_mob("zorro", 3, {100, 0, 0});
    int64_t day_max = m->max_hp;
    add_switch(&night);
    run(1.0);
    EXPECT_FALSE(MobNight::active);
    // Starting in daylight is not a dawn: neither signal fires until the clock changes.
    EXPECT_EQ(fell + broke, 0);
    night = true;
    run(0.25);
    EXPECT_TRUE(MobNight::active);
    EXPECT_EQ(fell, 1);
    EXPECT_TRUE(m->night);
    EXPECT_GT(m->max_hp, day_max);
    run(1.0);
    // The full fade takes 2.5 s. Depending on when within the first 0.25 s the switch noticed, it
    // has faded for 1.0 to 1.25 s, so the glow is between 0.4 and 0.5; the tolerance of 0.12
    // covers both ends.
    EXPECT_NEAR(MobNight::glow, 1.0f / 2.5f, 0.12f);
    night = false;
    run(0.25);
    EXPECT_EQ(broke, 1);
    // Dawn came before the glow was full, so the fade back starts from where it stood: another 0.5
    // s takes off 0.2 at the same rate.
    float from = MobNight::glow;
    EXPECT_GT(from, 0.3f);
    run(0.5);
    EXPECT_NEAR(MobNight::glow, from - 0.5f / 2.5f, 0.02f);
    run(3.0);
    EXPECT_FLOAT_EQ(MobNight::glow, 0.0f);
    EXPECT_EQ(m->max_hp, day_max);
    EXPECT_EQ(count_lines("[night]"), 2);
}

TEST_F(NightSwitch, EnteringAtNightStartsAtFullGlowWithOneNightfall) {
    bool night = true;
    int fell = 0;
    bus.night_fell.connect([&] { ++fell; });
    Mob* m = add_mob("zorro", 3, {100, 0, 0});
    add_switch(&night);
    // A single frame is enough: night already present on entry is taken at once, with no fade, and
    // it reaches a mob that was there before the switch.
    tree.frame(DT);
    EXPECT_TRUE(MobNight::active);
    EXPECT_FLOAT_EQ(MobNight::glow, 1.0f);
    EXPECT_TRUE(m->night);
    run(2.0);
    EXPECT_EQ(fell, 1);
}

TEST_F(NightSwitch, DisabledStaysDayAndLeavingResets) {
    bool night = true;
    MobNight* n = add_switch(&night);
    n->enabled = false;
    run(1.0);
    EXPECT_FALSE(MobNight::active);
    n->enabled = true;
    run(0.3);
    EXPECT_TRUE(MobNight::active);
    // The night state is static and would outlive the switch, so leaving the tree has to put it
    // back to day with no glow.
    n->free_now();
    EXPECT_FALSE(MobNight::active);
    EXPECT_FLOAT_EQ(MobNight::glow, 0.0f);
}

class Bosses_ : public MobWorld {
protected:
    void SetUp() override {
        MobWorld::SetUp();
        // Fixed here so the counts below hold: a boss is due at every 20 kills, and every third
        // one is a super.
        registry.progression->bosses_every = 20;
        registry.progression->bosses_super_every = 3;
        player = add_player({100, 0, 0});
        auto s = std::make_unique<MobSpawner>("Spawner");
        s->mob_id = "zorro";
        // Makes no mobs of its own, but gives the director a place for the species; without a
        // spawner a summon that names no place is refused.
        s->count = 0;
        s->set_position({100, 0, 20});
        world->add_child(std::move(s));
    }
    BossDirector* add_director() {
        auto* d = world->make_child<BossDirector>();
        tree.frame(DT);
        return d;
    }
    // All the kills land without a step between them; the one frame at the end lets the director
    // act on the new total.
    void kill(const std::string& id, int n) {
        for (int i = 0; i < n; ++i) {
            Mob* m = add_mob(id, 3, {120, 0, 0});
            m->take_damage(m->hp, player);
        }
        tree.frame(DT);
    }
    // Looks the species up with find, so asking about one with no bosses yet adds no entry to the
    // character.
    int64_t counted(const std::string& id) const {
        auto& c = state->character->bosses_summoned;
        auto it = c.find(id);
        return it == c.end() ? 0 : it->second;
    }
    // kill() names this foe as the killer, so it must still exist whenever that is called.
    Foe* player = nullptr;
};

TEST_F(Bosses_, BossesComeAtTheirKillCounts) {
    BossDirector* d = add_director();
    kill("zorro", 19);
    EXPECT_EQ(d->alive_boss("zorro"), nullptr);
    kill("zorro", 1);
    Mob* first = d->alive_boss("zorro");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->boss_rank, "boss");
    EXPECT_TRUE(first->appear_in_mist);
    EXPECT_EQ(first->target.get(), player);
    EXPECT_GE(Mob::ground_distance(first->global_position(), glm::vec3(0.0f)), 37.0f - 1e-3f);
    // While it lives, kills only count.
    kill("zorro", 20);
    EXPECT_EQ(d->alive_boss("zorro"), first);
    // A boss is counted when it dies, not when it appears: the second is already standing after
    // this frame, yet the count is 1.
    first->take_damage(first->hp, player);
    tree.frame(DT);
    EXPECT_EQ(counted("zorro"), 1);
    // 40 kills, one counted: the second comes at once.
    Mob* second = d->alive_boss("zorro");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->boss_rank, "boss");
    second->take_damage(second->hp, player);
    tree.frame(DT);
    EXPECT_EQ(counted("zorro"), 2);
    EXPECT_EQ(d->alive_boss("zorro"), nullptr);
    kill("zorro", 20);
    Mob* third = d->alive_boss("zorro");
    ASSERT_NE(third, nullptr);
    // Two bosses are counted, so this is number three, and with a super every 3 it gets that rank.
    EXPECT_EQ(third->boss_rank, "super");
    EXPECT_EQ(third->display_name, def("zorro").super_name);
    // 19 + 1 + 20 + 20 from kill(); the two bosses that died added nothing.
    EXPECT_EQ(state->character->kills["zorro"], 60);
}

TEST_F(Bosses_, KillsOwedFromBeforeBringTheBossAtStart) {
    // Set before the director exists, so no new kill prompts it. 45 kills at 20 each owe two
    // bosses, which come one after the other; a third would need 60.
    state->character->kills["zorro"] = 45;
    BossDirector* d = add_director();
    tree.frame(DT);
    Mob* first = d->alive_boss("zorro");
    ASSERT_NE(first, nullptr);
    first->take_damage(first->hp, player);
    tree.frame(DT);
    ASSERT_NE(d->alive_boss("zorro"), nullptr);
    d->alive_boss("zorro")->take_damage(1 << 30, player);
    tree.frame(DT);
    EXPECT_EQ(d->alive_boss("zorro"), nullptr);
    EXPECT_EQ(counted("zorro"), 2);
}

TEST_F(Bosses_, AQuestBossComesWithTheNextKillAndIsNotCounted) {
    auto q = std::make_shared<QuestDef>();
    q->id = "jefe_zorro";
    q->mob = "zorro";
    q->boss = true;
    q->count = 1;
    registry.quests.add(q->id, q);
    state->character->quests.active[q->id] = 0;
    state->character->level = 7;
    BossDirector* d = add_director();
    // An active quest alone brings nobody. One kill is far short of 20, so the boss that follows
    // can only come from the quest.
    EXPECT_EQ(d->alive_boss("zorro"), nullptr);
    kill("zorro", 1);
    Mob* boss = d->alive_boss("zorro");
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->boss_rank, "boss");
    boss->take_damage(boss->hp, player);
    tree.frame(DT);
    EXPECT_EQ(counted("zorro"), 0);
}

TEST_F(Bosses_, SeasonalBossLeavesAtDawnAndStaysDue) {
    bool night = true;
    auto* sw = world->make_child<MobNight>();
    sw->clock_night = [&] { return night; };
    auto s = std::make_unique<MobSpawner>("Shadows");
    s->mob_id = "sombra";
    s->count = 0;
    s->set_position({100, 0, -20});
    world->add_child(std::move(s));
    // Exactly one boss is due. The switch makes the director, which finds these kills already
    // recorded.
    state->character->kills["sombra"] = 20;
    run(0.1);
    BossDirector* d = BossDirector::instance;
    ASSERT_NE(d, nullptr);
    Mob* boss = d->alive_boss("sombra");
    ASSERT_NE(boss, nullptr);
    night = false;
    run(0.3);
    EXPECT_EQ(d->alive_boss("sombra"), nullptr);
    // It left without dying, so it was not counted and the same 20 kills bring it back the next
    // night.
    EXPECT_EQ(counted("sombra"), 0);
    EXPECT_EQ(count_lines("queda pendiente"), 1);
    night = true;
    run(0.3);
    EXPECT_NE(d->alive_boss("sombra"), nullptr);
}

TEST_F(Bosses_, SpawnPointKeepsOutOfTheVillage) {
    BossDirector* d = add_director();
    struct Row {
        glm::vec3 at;
        float radius;
    };
    for (const Row& r : {Row{{30, 0, 0}, 4.0f}, Row{{0, 0, 60}, 4.0f}}) {
        // Leaves only this row's spawner in the group, so the point cannot come from the fixture's
        // spawner or the previous row's.
        for (Node* n : tree.nodes_in_group(MobSpawner::GROUP)) n->remove_from_group(MobSpawner::GROUP);
        auto s = std::make_unique<MobSpawner>("Near");
        s->mob_id = "zorro";
        s->count = 0;
        s->radius = r.radius;
        s->set_position(r.at);
        MobSpawner* sp = world->add_child(std::move(s));
        for (int i = 0; i < 20; ++i) {
            auto p = d->spawn_point("zorro");
            ASSERT_TRUE(p);
            float from_origin = Mob::ground_distance(*p, glm::vec3(0.0f));
            // At 30 from the origin the spawner is inside the 37 limit, so the point is moved out
            // onto that circle. At 60 nothing is moved, and the point lies half the radius, 2,
            // from the spawner.
            if (glm::length(r.at) < 37.0f) EXPECT_NEAR(from_origin, 37.0f, 1e-3f);
            else EXPECT_NEAR(Mob::ground_distance(*p, sp->global_position()), r.radius * 0.5f, 1e-3f);
        }
    }
}

TEST_F(Bosses_, SummonRefusalsWarn) {
    BossDirector* d = add_director();
    EXPECT_EQ(d->summon("nadie", "boss"), nullptr);
    EXPECT_EQ(count_lines("'nadie' no tiene jefe"), 1);
    EXPECT_EQ(d->summon("lanzador", "boss"), nullptr);
    EXPECT_EQ(count_lines("ningún spawner de su especie"), 1);
    // A given place replaces the spawner that the species lacks, so the same summon now succeeds.
    Mob* at = d->summon("lanzador", "super", glm::vec3(80, 0, 80));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->nameplate ? at->nameplate->marks : 0, 2);
    EXPECT_EQ(count_lines("[boss] aparece"), 1);
}

TEST_F(Bosses_, ReplacingThePlayerLeavesNothingDangling) {
    BossDirector* d = add_director();
    kill("zorro", 20);
    Mob* boss = d->alive_boss("zorro");
    ASSERT_NE(boss, nullptr);
    player->free_now();
    run(0.5);
    // The handle reports that its foe is gone instead of keeping a dead pointer, and the boss
    // keeps stepping without a target.
    EXPECT_FALSE(boss->target.valid());
    Foe* again = add_player({100, 0, 0});
    boss->target = again;
    run(0.5);
    EXPECT_EQ(boss->target.get(), again);
    boss->take_damage(boss->hp, again);
    run(3.0);
    EXPECT_EQ(d->alive_boss("zorro"), nullptr);
}

}  // namespace
}  // namespace virla::test
