// CPU time of one frame of 20 animated kittens: the model's own pass, the
// blend graph (gait blend with the guard layer, state machine with its fades),
// the skeleton modifiers, bone attachments and the skin palettes. The kittens
// walk and run at different gaits; in the second case they also attack and
// dodge whenever they are free.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "art/art.h"
#include "art/art_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/character/character_model.h"

namespace {

using namespace virla;

constexpr int KITTENS = 20;
constexpr double FRAME = 1.0 / 60.0;

struct Herd {
    SceneTree tree;
    std::vector<CharacterModel*> models;

    Herd() {
        static bool installed = false;
        if (!installed) {
            art::install();
            installed = true;
        }
        const char* kinds[] = {"sword", "bow", "staff", "axe"};
        for (int i = 0; i < KITTENS; ++i) {
            auto body = std::make_unique<Node3D>("Kitten");
            body->set_position(glm::vec3(static_cast<float>(i % 5) * 2.0f, 0.0f, static_cast<float>(i / 5) * 2.0f));
            auto model = std::make_unique<CharacterModel>();
            if (auto rig = art::ArtRegistry::instantiate("res://assets/third_party/chatte/chatte.fbx"))
                model->add_child(std::move(rig));
            CharacterModel* m = body->add_child(std::move(model));
            tree.root()->add_child(std::move(body));
            m->set_weapon(kinds[i % 4]);
            m->set_shield(i % 8 == 0);
            m->set_feminine(i % 2 == 1);
            m->set_gait(static_cast<float>(i % 5) * 0.5f);
            models.push_back(m);
        }
        for (int i = 0; i < 120; ++i) tree.frame(FRAME);
    }
};

void BM_TwentyKittensWalking(benchmark::State& state) {
    Herd herd;
    if (!herd.models.front()->skeleton()) {
        state.SkipWithError("no kitten rig registered");
        return;
    }
    for (auto _ : state) herd.tree.frame(FRAME);
    state.counters["kittens"] = KITTENS;
}
BENCHMARK(BM_TwentyKittensWalking)->Unit(benchmark::kMicrosecond);

void BM_TwentyKittensFighting(benchmark::State& state) {
    Herd herd;
    if (!herd.models.front()->skeleton()) {
        state.SkipWithError("no kitten rig registered");
        return;
    }
    long n = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < herd.models.size(); ++i) {
            CharacterModel* m = herd.models[i];
            if (m->is_busy()) continue;
            if ((n + static_cast<long>(i)) % 7 == 0)
                m->play_action("dodge");
            else
                m->attack();
        }
        herd.tree.frame(FRAME);
        ++n;
    }
    state.counters["kittens"] = KITTENS;
}
BENCHMARK(BM_TwentyKittensFighting)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
