#pragma once
// What a suite of world pictures shares from its first test to its last: the art installed,
// the shipped data, the bus, a world clock, one scene tree, and the errors the renderer logs
// while drawing (each test reports and clears them).
#include <cstdlib>
#include <string>
#include <vector>

#include "art/art.h"
#include "art/art_registry.h"
#include "engine/render/types.h"
#include "engine/scene/scene_tree.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/world_clock.h"

namespace virla::test {

struct SuiteWorld {
    DataRegistry* registry = nullptr;
    EventBus bus;
    WorldClock* clock = nullptr;
    SceneTree* tree = nullptr;
    std::vector<std::string> render_errors;

    // Saves go under `data_folder` in the build folder; the clock runs at `clock_speed`.
    void open(const std::string& data_folder, double clock_speed) {
        render_log::set_sink([this](const std::string& line) { render_errors.push_back(line); });
        art::ArtRegistry::clear();
        art::install();
        setenv("XDG_DATA_HOME", (std::string(VIRLA_BUILD_DIR) + "/" + data_folder).c_str(), 1);
        registry = new DataRegistry();
        registry->load_all(std::string(VIRLA_SOURCE_DIR) + "/data");
        DataRegistry::instance = registry;
        EventBus::instance = &bus;
        clock = new WorldClock(registry->progression);
        clock->speed = clock_speed;
        WorldClock::instance = clock;
        tree = new SceneTree();
    }
    void close() {
        render_log::set_sink(nullptr);
        delete tree;
        tree = nullptr;
        WorldClock::instance = nullptr;
        delete clock;
        clock = nullptr;
        DataRegistry::instance = nullptr;
        delete registry;
        registry = nullptr;
        EventBus::instance = nullptr;
        // The game's art stays registered afresh for the suites that follow in this program.
        art::ArtRegistry::clear();
        art::install();
    }
};

}  // namespace virla::test
