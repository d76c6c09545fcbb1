#pragma once
// A headless world for the HUD tests: the fight world with its player and camera and no
// mobs, an interface laid out on a 1280 × 720 screen and fixed 60 Hz frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ui/gui.h"
#include "game/hud/hud.h"
#include "game/hud/world_text.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_spawner.h"
#include "game/mobs/nameplate.h"
#include "game/player/fight_scene.h"
#include "game/world/snow_land.h"

namespace virla::test {

class HudWorld : public ::testing::Test {
protected:
    static constexpr double DT = 1.0 / 60.0;

    void SetUp() override {
        f = std::make_unique<fight::FightWorld>(0, glm::vec3(0.0f, 0.0f, 0.0f), 14.0f, false);
        ASSERT_TRUE(f->ok);
        gui = std::make_unique<Gui>(f->tree.get());
        gui->set_screen_size({1280.0f, 720.0f});
        f->camera->distance = 11.0f;
        f->camera->snap();
    }
    void TearDown() override {
        gui.reset();
        f.reset();
    }
    void frame() {
        f->tree->frame(DT);
        gui->update(DT);
    }
    void run(double seconds) {
        const int n = static_cast<int>(seconds / DT + 0.5);
        for (int i = 0; i < n; ++i) frame();
    }
    Mob* add_mob(const std::string& id, int64_t level, const glm::vec3& at) {
        auto m = MobSpawner::create_mob(*f->registry.mobs.get(id), level);
        m->set_position(at);
        m->set_physics_process(false);
        return f->world->add_child(std::move(m));
    }
    // The oath skills of the blade tree (keys 1 and 2) become known.
    void teach_blade() {
        for (const auto& [id, s] : f->registry.skills)
            if (s->tree == "blade" && (s->key == 1 || s->key == 2)) f->state->character->learned_skills.push_back(id);
        f->bus.character_changed.emit();
    }
    // A world-text canvas with the player set, filling the screen.
    WorldText* add_canvas() {
        auto* layer = f->world->make_child<CanvasLayer>("Layer", 2);
        auto w = std::make_unique<WorldText>();
        w->player = f->player;
        w->roll = [] { return 0.5; };
        WorldText* out = layer->add_child(std::move(w));
        frame();
        return out;
    }

    std::unique_ptr<fight::FightWorld> f;
    std::unique_ptr<Gui> gui;
};

}  // namespace virla::test
