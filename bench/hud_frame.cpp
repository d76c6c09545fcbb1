// The HUD's share of a frame with 40 name plates and 20 floating numbers alive,
// headless: the CPU time of the HUD's frame pass and its drawing list, and the draw
// calls that list makes. The world's mobs stand still so only the HUD is measured.
// BM_HudGpuFrame draws the interface through GL as well (finished each frame), with the
// minimap's region from its baked picture (1) or painted live by the shader (0).
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include "../tests/game/player/fight_scene.h"
#include "bench_support.h"
#include "engine/render/gl_shaders.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_view.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"
#include "game/hud/hud.h"
#include "game/hud/minimap.h"
#include "game/hud/world_map.h"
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

void BM_HudGpuFrame(benchmark::State& st) {
    auto ctx = bench::offscreen_context(st);
    if (!ctx) return;
    gl_shaders::set_es(false);
    HudBench b;
    GlCanvasRenderer ui;
    const bool baked = st.range(0) == 1;
    const bool open_map = st.range(1) == 1;
    Minimap* map = b.hud->minimap();
    map->live_material()->set_param("has_baked", CanvasMaterial::Value(baked ? 1 : 0));
    if (open_map) map->world_map()->toggle();
    GLuint fbo = 0, color = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, bench::WIDTH, bench::HEIGHT);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    // The live world map paints the region with the bake shader every frame.
    if (!baked && open_map) {
        if (auto* ground = dynamic_cast<Control*>(map->world_map()->picture()->find_child("Ground"))) ground->hide();
        auto* live = map->world_map()->picture()->add_child(std::make_unique<ShaderRect>("LiveGround", map->bake_material()));
        live->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        live->set_mouse_filter(MouseFilter::IGNORE);
    }
    bench::timed_frames(st, [&]() -> std::string {
        b.step();
        std::string err = ui.draw_views(b.f.tree->root());
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glClear(GL_COLOR_BUFFER_BIT);
        if (err.empty()) err = ui.render(b.canvas, {bench::WIDTH, bench::HEIGHT});
        glFinish();
        return err;
    });
    st.counters["bake_draws"] = map->bake_view() ? map->bake_view()->draws() : 0;
    glDeleteRenderbuffers(1, &color);
    glDeleteFramebuffers(1, &fbo);
}
BENCHMARK(BM_HudGpuFrame)
    ->ArgNames({"baked", "world_map"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
