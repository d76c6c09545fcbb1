#pragma once
// The player's headless world with the boss director, the mob effects and the goose
// event, a fixed day and a stand-in question that the test answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/defs/progression_config.h"
#include "game/mobs/boss_director.h"
#include "game/mobs/mob_fx.h"
#include "game/player/player_fixture.h"
#include "game/services/lang.h"
#include "game/world/goose_corral.h"
#include "game/world/goose_event.h"
#include "game/world/goose_spot.h"

namespace virla::test {

class GooseWorld : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        GooseEvent::today_source = [this] { return day; };
        GooseEvent::open_question = [this](GooseEvent&) {
            ++questions;
            return true;
        };
        lang.set_tables(Lang::load_tables(std::string(VIRLA_SOURCE_DIR) + "/data/i18n"));
        Lang::instance = &lang;
        // Short, round tuning for the tests.
        cfg().goose_waves = 2;
        cfg().goose_first = 2;
        cfg().goose_grow = 1;
        cfg().goose_forest_from = 1;
        cfg().goose_forest_share = 0.34;
        cfg().goose_pause = 1.0;
        cfg().goose_time_limit = 600.0;
        cfg().goose_return_after = 2.0;
        bus.goose_event_started.connect([this] { ++started; });
        bus.goose_event_ended.connect([this](bool won) { ended.push_back(won); });
        world->make_child<MobFx>();
        director = BossDirector::ensure(world);
        add_player();
        event = GooseEvent::ensure(world);
        run(0.3);
    }
    void TearDown() override {
        GooseEvent::today_source = nullptr;
        GooseEvent::open_question = nullptr;
        Lang::instance = nullptr;
        PlayerWorld::TearDown();
    }
    // Kills a mob as the player's blow would.
    void kill(Mob* m) { m->take_damage(m->hp + m->armor * 10 + 1000000, player); }
    void kill_wave() {
        for (Mob* m : event->wave_mobs()) kill(m);
        run(DT);
    }

    std::string day = "2026-12-31";
    Lang lang;
    GooseEvent* event = nullptr;
    BossDirector* director = nullptr;
    int questions = 0;
    int started = 0;
    std::vector<bool> ended;
};

}  // namespace virla::test
