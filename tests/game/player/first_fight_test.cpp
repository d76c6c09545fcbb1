// The first fight of a new player: a level-1 kitten walks out of a gate of the village
// among the region's own spawners and clicks the nearest mob it meets. It should win.
#include "game/player/player_fixture.h"

#include <algorithm>
#include <cstdio>

#include "game/world/region_scene.h"

using namespace virla;
using virla::test::PlayerWorld;

namespace {

class FirstFight : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        ASSERT_EQ(character().level, 1);
    }
    // The region's spawners as the world places them, their rolls seeded.
    void place_spawners(unsigned seed) {
        unsigned n = 0;
        for (const auto& row : RegionScene::spawns()) {
            auto sp = std::make_unique<MobSpawner>("Spawner_" + std::to_string(n));
            sp->mob_id = row.mob_id;
            sp->count = row.count;
            sp->radius = row.radius;
            sp->level_min = row.level_min;
            sp->level_max = row.level_max;
            sp->set_position(row.position);
            sp->rng().seed(seed * 7919u + n++);
            world->add_child(std::move(sp));
        }
    }
    void point_at(const glm::vec3& p) {
        Input::instance().parse_input_event(
            InputEvent::mouse_motion(camera->unproject_position(p, player->viewport), glm::vec2(0.0f)));
    }
    void click_at(const glm::vec3& p) {
        point_at(p);
        run(DT);
        Input::instance().press_action("move_click");
        Input::instance().release_action("move_click");
        run(DT);
    }
    Mob* nearest_mob(float within) {
        Mob* best = nullptr;
        float bd = within;
        for (Node* n : tree.nodes_in_group("mobs")) {
            auto* m = dynamic_cast<Mob*>(n);
            if (!m || m->is_dead() || !m->is_visible_in_tree()) continue;
            const float d = glm::length(m->global_position() - player->global_position());
            if (d < bd) {
                bd = d;
                best = m;
            }
        }
        return best;
    }
    // One fight out of a gate: true when the kitten kills the first mob it clicks.
    bool fight_out_of(float gate, unsigned seed) {
        const glm::vec3 out(std::sin(gate), 0.0f, std::cos(gate));
        add_player(out * (RegionScene::PALISADE_RADIUS - 3.0f));
        unsigned s = seed * 2654435761u + 1u;
        combat->roll = [s]() mutable {
            s = s * 1664525u + 1013904223u;
            return static_cast<double>(s >> 8) / static_cast<double>(1u << 24);
        };
        MobNight::active = night;
        MobNight::glow = night ? 1.0f : 0.0f;
        place_spawners(seed);
        run(0.5);
        // Walk out along the path until a mob is in sight, then click it.
        Mob* foe = nullptr;
        for (double walked = 0.0; walked < 40.0 && !foe; walked += 1.0) {
            if (Mob* m = nearest_mob(16.0f)) {
                foe = m;
                break;
            }
            click_at(player->global_position() + out * 4.0f);
            run(1.0);
        }
        if (!foe) return false;
        first_level = foe->level;
        first_pack.clear();
        // The fight lasts until nothing hunts the kitten any more: every mob that turned on
        // it is clicked in turn, nearest first.
        double quiet = 0.0;
        for (double t = 0.0; t < 120.0; t += 0.5) {
            if (player->is_dead()) {
                hp_left = 0;
                return false;
            }
            for (Node* n : tree.nodes_in_group("mobs"))
                if (auto* m = dynamic_cast<Mob*>(n); m && !m->is_dead() && m->target.get() == player &&
                                                     (m->state == Mob::State::CHASE || m->state == Mob::State::ATTACK))
                    if (std::find(first_pack.begin(), first_pack.end(), m) == first_pack.end()) first_pack.push_back(m);
            Mob* hunter = foe && !foe->is_dead() ? foe : nearest_hunter(20.0f);
            foe = nullptr;
            if (!hunter) {
                quiet += 0.5;
                if (quiet >= 3.0) {
                    hp_left = combat->hp;
                    return true;
                }
            } else {
                quiet = 0.0;
                if (player->target.get() != hunter) click_at(hunter->global_position() + glm::vec3(0.0f, 0.7f, 0.0f));
                WeakRef<Mob> keep(hunter);
                run(0.5);
                if (Mob* h = keep.get(); h && !h->is_dead()) foe = h;
                continue;
            }
            run(0.5);
        }
        return false;
    }
    // The nearest live mob that is after the kitten.
    Mob* nearest_hunter(float within) {
        Mob* best = nullptr;
        float bd = within;
        for (Node* n : tree.nodes_in_group("mobs")) {
            auto* m = dynamic_cast<Mob*>(n);
            if (!m || m->is_dead() || m->target.get() != player) continue;
            if (m->state != Mob::State::CHASE && m->state != Mob::State::ATTACK && m->state != Mob::State::HIT) continue;
            const float d = glm::length(m->global_position() - player->global_position());
            if (d < bd) {
                bd = d;
                best = m;
            }
        }
        return best;
    }
    int64_t first_level = 0;
    bool night = false;
    int64_t hp_left = 0;
    // Every mob that came for the kitten in its first fight (compared only).
    std::vector<const Mob*> first_pack;
};

// One first fight: by day or by night, out of one gate, with one seed for every roll.
struct Outing {
    bool night;
    int gate;  // index of the path
    unsigned seed;
};

class FirstFightOut : public FirstFight, public ::testing::WithParamInterface<Outing> {};

TEST_P(FirstFightOut, ALevelOneKittenMeetsALevelOnePairAndWins) {
    const Outing o = GetParam();
    night = o.night;
    const float gate = RegionScene::path_angles()[o.gate];
    const bool win = fight_out_of(gate, o.seed);
    std::printf("%s, gate %.0f, seed %u: %s (first foe level %lld, %zu came, hit points left %lld of %lld)\n",
                o.night ? "night" : "day", gate * 57.2958f, o.seed, win ? "won" : "lost",
                static_cast<long long>(first_level), first_pack.size(), static_cast<long long>(hp_left),
                static_cast<long long>(combat->hp_max()));
    EXPECT_TRUE(win);
    // The first mobs out of a gate are level 1, alone or in a pair.
    EXPECT_EQ(first_level, 1);
    EXPECT_LE(first_pack.size(), 2u);
}

std::vector<Outing> outings() {
    std::vector<Outing> out;
    for (bool night : {false, true})
        for (int gate = 0; gate < 4; ++gate)
            for (unsigned seed = 1; seed <= 5; ++seed) out.push_back({night, gate, seed});
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryGateDayAndNight, FirstFightOut, ::testing::ValuesIn(outings()),
                         [](const ::testing::TestParamInfo<Outing>& i) {
                             return std::string(i.param.night ? "Night" : "Day") + "Gate" +
                                    std::to_string(i.param.gate) + "Seed" + std::to_string(i.param.seed);
                         });

}  // namespace
