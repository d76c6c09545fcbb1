// Writing and reading back a full character: 40 bag items with qualities, worn
// gear and a full stash.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "core/rules/item_instance.h"

namespace virla {
namespace {

// The id also serves as the name; level and price are the same for all items, so only slot, tree
// and stack size vary.
std::shared_ptr<ItemDef> make_def(const std::string& id, const std::string& slot, const std::string& tree,
                                  int64_t stack_max) {
    auto d = std::make_shared<ItemDef>();
    d->id = id;
    d->name = id;
    d->slot = slot;
    d->tree = tree;
    d->req_level = 1;
    d->stack_max = stack_max;
    d->price = 10;
    return d;
}

// Builds the character in order of need: the config first, then the item definitions, then the
// character whose bag, stash and gear refer to those definitions.
struct World {
    ProgressionConfig cfg;
    ItemDefs items;
    CharacterPtr character;

    World() {
        cfg.max_level = 60;
        cfg.upgrade_max = 9;
        const char* slots[] = {"head", "chest", "legs", "hands", "feet", "weapon", "back"};
        for (int i = 0; i < 200; ++i) {
            // Slots repeat every seven items, so item_5, item_12 and so on are weapons, and only
            // these get the blade tree.
            std::string slot = slots[i % 7];
            items.add("item_" + std::to_string(i),
                      make_def("item_" + std::to_string(i), slot, slot == "weapon" ? "blade" : "", 1));
        }
        items.add("potion", make_def("potion", "consumable", "", 20));
        character = CharacterState::create(cfg, "Banco");
        CharacterState& c = *character;
        c.level = 40;
        c.gold = 123456;
        c.shape["ears"] = 0.3;
        // Bag place i holds item i * 3, so 40 places end at item_117. With 200 definitions, more
        // than 67 places would ask for ids that do not exist. The stash is filled by the same
        // index and needs at least as many places.
        for (int i = 0; i < Inventory::SIZE; ++i) {
            auto it = ItemInstance::make(items.get("item_" + std::to_string(i * 3)), "rare", 1, i % 5);
            it->qualities = {{"crit", 0.03}, {"str", 4.0}, {"hp_pct", 0.05}, {"dmg", 0.04}, {"gold_find", 0.1}};
            c.inventory.bag[static_cast<size_t>(i)] = it;
            c.stash.bag[static_cast<size_t>(i)] = ItemInstance::make(items.get("potion"), "common", 15);
        }
        // The picks match their slots: 5 % 7 is the weapon entry and 0 % 7 the head.
        c.inventory.equipped["weapon"] = ItemInstance::make(items.get("item_5"), "legendary", 1, 7);
        c.inventory.equipped["head"] = ItemInstance::make(items.get("item_0"), "magic", 1, 2);
        for (int i = 0; i < 30; ++i) c.kills["mob_" + std::to_string(i)] = i * 7;
    }
};

void BM_CharacterToDictFromDict(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        Json d = w.character->to_dict();
        ErrorList errors;
        // Reading back takes the same config and item definitions the character was built with; a
        // null result marks the bench as failed.
        CharacterPtr back = CharacterState::from_dict(d, w.cfg, w.items, errors);
        if (!back) state.SkipWithError("the character did not read back");
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_CharacterToDictFromDict)->Unit(benchmark::kMicrosecond);

// Writing alone; set against the round trip above, it shows how much of that time goes to reading.
void BM_CharacterToDict(benchmark::State& state) {
    World w;
    for (auto _ : state) benchmark::DoNotOptimize(w.character->to_dict());
}
BENCHMARK(BM_CharacterToDict)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace virla

BENCHMARK_MAIN();
