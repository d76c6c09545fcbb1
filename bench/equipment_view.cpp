// The refresh of a fully geared body, and a frame of 20 animated, dressed kittens with capes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "art/art.h"
#include "art/kitten/kitten_body.h"
#include "core/rules/character_state.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/scene/scene_tree.h"
#include "game/character/character_model.h"
#include "game/character/equipment_view.h"
#include "game/character/kitten_look.h"
#include "game/services/data_registry.h"

namespace virla {
namespace {

// The first call does the whole set-up and later calls return the same registry, because the
// lambda initialises a function-local static. The registry is never deleted, so the reference and
// DataRegistry::instance stay valid until the process ends. Both benches call this before
// make_body, which needs the art installed here.
DataRegistry& data() {
    static DataRegistry* reg = [] {
        Resources::set_root(VIRLA_SOURCE_DIR);
        art::install();
        auto* r = new DataRegistry();
        log::set_sink([](log::Level, const std::string&) {});
        r->load_all();
        DataRegistry::instance = r;
        return r;
    }();
    return *reg;
}

// Builds one kitten under `parent` and joins its parts by hand: the view gets the model, the
// equipment controller and the appearance, and the last two get the model or its skeleton. The
// tree owns all of it, so the returned view is valid only while the tree lives.
EquipmentView* make_body(Node* parent, const glm::vec3& at) {
    auto* root = parent->make_child<Node3D>("Kitten");
    root->set_position(at);
    auto model = std::make_unique<CharacterModel>("Model");
    // The rig goes in before m->skeleton() is read further down, as the skeleton comes with it.
    model->add_child(art::ArtRegistry::instantiate(art::KittenBody::SCENE));
    auto* m = root->add_child(std::move(model));
    auto* view = root->make_child<EquipmentView>("EquipmentView");
    auto* eq = root->make_child<EquipmentController>("EquipmentController");
    auto* look = root->make_child<KittenAppearance>("KittenAppearance");
    view->model = m;
    view->equipment = eq;
    view->kitten = look;
    look->model = m;
    eq->skeleton = m->skeleton();
    return view;
}

// The remainder of i by 4 picks the same column in all three tables, so armour, cape and weapon
// match. With i = 5, k is 1: the t3_moon pieces, cape_t3_moon, staff_t3_star and the "naranja"
// fur.
CharacterPtr geared(int i) {
    static const char* sets[] = {"t3_bastion", "t3_moon", "t2_fury", "t3_falcon"};
    static const char* capes[] = {"cape_t1_sentinel", "cape_t3_moon", "cape_t2_fury", "cape_t3_falcon"};
    static const char* weapons[] = {"sword_t3_diamond", "staff_t3_star", "greataxe_t2_fell", "bow_t3_falcon"};
    auto c = CharacterState::create(*data().progression, "Mishi");
    const int k = i % 4;
    auto wear = [&](const std::string& slot, const std::string& id) {
        c->inventory.equipped[slot] = ItemInstance::make(data().items.get(id), "legendary", 1, 9);
    };
    for (const char* slot : {"head", "chest", "legs", "hands", "feet"}) {
        const std::string s = slot;
        // Slot and item names differ only for the head: with k = 0 it wears helm_t3_bastion, while
        // the chest wears chest_t3_bastion.
        wear(s, (s == "head" ? std::string("helm") : s) + "_" + sets[k]);
    }
    wear("back", capes[k]);
    wear("weapon", weapons[k]);
    if (k == 0) wear("offhand", "shield_t3_bastion");
    c->fur = k % 2 ? "naranja" : "gris";
    c->tuft = "colita";
    return c;
}

void BM_RefreshFullGear(benchmark::State& state) {
    data();
    SceneTree tree;
    EquipmentView* view = make_body(tree.root(), glm::vec3(0.0f));
    tree.frame(1.0 / 60.0);
    auto c = geared(0);
    view->refresh(*c);  // first showing fills the caches
    tree.frame(1.0 / 60.0);
    for (auto _ : state) {
        // Each iteration times the refresh together with the frame after it, so work the refresh
        // leaves to the tree is counted too.
        view->refresh(*c);
        tree.frame(1.0 / 60.0);
    }
}
BENCHMARK(BM_RefreshFullGear)->Unit(benchmark::kMicrosecond);

void BM_TwentyDressedKittensFrame(benchmark::State& state) {
    data();
    SceneTree tree;
    std::vector<EquipmentView*> views;
    // Five columns and four rows 1.2 apart, by remainder and whole division: i = 7 stands at x =
    // 2.4, z = 1.2.
    for (int i = 0; i < 20; ++i) views.push_back(make_body(tree.root(), glm::vec3((i % 5) * 1.2f, 0.0f, (i / 5) * 1.2f)));
    tree.frame(1.0 / 60.0);
    for (int i = 0; i < 20; ++i) {
        views[i]->refresh(*geared(i));
        views[i]->model->set_gait(static_cast<float>(i % 3), true);
    }
    // Half a second of frames runs untimed, so the first showing of the gear stays out of the
    // result.
    for (int f = 0; f < 30; ++f) tree.frame(1.0 / 60.0);
    int frame = 0;
    for (auto _ : state) {
        // All twenty attack together on frames 40, 80 and so on; the frames between carry only the
        // gait and what is left of the attack.
        if (++frame % 40 == 0)
            for (auto* v : views) v->model->attack();
        tree.frame(1.0 / 60.0);
    }
}
BENCHMARK(BM_TwentyDressedKittensFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace virla

BENCHMARK_MAIN();
