// The HUD's share of a frame with 40 name plates and 20 floating numbers alive,
// headless: the CPU time of the HUD's frame pass and its drawing list, and the draw
// calls that list makes. The world's mobs stand still so only the HUD is measured.
#include <benchmark/benchmark.h>

#include "../tests/game/player/fight_scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui.h"
#include "game/hud/hud.h"
#include "game/hud/world_text.h"
#include "game/mobs/nameplate.h"

namespace {

using namespace virla;

struct HudBench {
    fight::FightWorld f{4, glm::vec3(80.0f, 0.0f, 0.0f), 9.0f, false};
    Gui gui{f.tree.get()};
    Canvas canvas;
    HUD* hud = nullptr;
    std::vector<Mob*> mobs;

    HudBench() {
        gui.set_screen_size({1280.0f, 720.0f});
        f.camera->distance = 14.0f;
        f.camera->snap();
        hud = add_hud(f.world, f.player);
        for (Node* n : f.tree->nodes_in_group("mobs"))
            if (auto* m = dynamic_cast<Mob*>(n)) {
                m->set_physics_process(false);
                m->set_process(false);
                if (m->nameplate) m->nameplate->set_health(0.7f);
                mobs.push_back(m);
            }
        f.player->set_physics_process(false);
        for (int i = 0; i < 4; ++i) step();
    }
    void keep_numbers() {
        WorldText* w = hud->world_text();
        size_t i = 0;
        while (w->numbers().size() < 20 && !mobs.empty()) {
            WorldText::damage(mobs[i++ % mobs.size()], 100 + static_cast<int64_t>(i), i % 4 == 0, false);
        }
    }
    void step() {
        keep_numbers();
        f.tree->frame(1.0 / 60.0);
        gui.update(1.0 / 60.0);
        gui.draw(canvas);
    }
};

void BM_HudFrame(benchmark::State& st) {
    HudBench b;
    for (auto _ : st) {
        b.step();
        benchmark::DoNotOptimize(b.canvas.vertices().data());
    }
    int plates = static_cast<int>(b.hud->world_text()->placed().size());
    st.counters["plates_collected"] = static_cast<double>(b.hud->world_text()->collected().size());
    st.counters["plates_drawn"] = plates;
    st.counters["numbers"] = static_cast<double>(b.hud->world_text()->numbers().size());
    st.counters["draw_calls"] = static_cast<double>(b.canvas.draw_call_count());
    st.counters["vertices"] = static_cast<double>(b.canvas.vertices().size());
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

// Only the drawing list of the interface (the world text, bar, frames and minimap).
void BM_HudDraw(benchmark::State& st) {
    HudBench b;
    for (auto _ : st) {
        b.gui.draw(b.canvas);
        benchmark::DoNotOptimize(b.canvas.vertices().data());
    }
    st.counters["draw_calls"] = static_cast<double>(b.canvas.draw_call_count());
}
BENCHMARK(BM_HudDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
